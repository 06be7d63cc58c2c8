// The offscreen GUI application the benchmarks that paint through the Qt canvas need.
#pragma once

#include <QGuiApplication>

#include "ui/base/UiFonts.h"

namespace fw::bench {

inline void StartGui() {
  if (QGuiApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fw_bench";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);  // lives until the process ends
  ui::RegisterTahoma();
}

}  // namespace fw::bench
