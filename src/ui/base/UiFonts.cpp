/*
 * Loads two font files from fixed paths and builds Tahoma fonts by family name, with a sans-serif
 * hint for systems on which that family is missing.
 */
#include "ui/base/UiFonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace fw::ui {

bool RegisterTahoma() {
  for (const char* file : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
    QFontDatabase::addApplicationFont(QString::fromLatin1(file));
  return QFontDatabase::families().contains(QStringLiteral("Tahoma"));
}

QFont Tahoma(double points, bool bold) {
  QFont font(QStringLiteral("Tahoma"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

}  // namespace fw::ui
