// Tahoma everywhere: the Tahoma-metric fonts of fonts-wine are registered once at start-up;
// without them the system sans font stands in. UI thread only.
#pragma once

#include <QFont>

namespace fw::ui {

// Registers the fonts found; true when Tahoma is available afterwards.
bool RegisterTahoma();
QFont Tahoma(double points, bool bold = false);

}  // namespace fw::ui
