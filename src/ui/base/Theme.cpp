/*
 * Switches the whole application between the desktop's own look and two fixed palettes drawn by
 * the Fusion style. ApplyTheme first has Start record the palette and style in use, then changes
 * them, so System can later put them back. Applying and keeping are separate steps: ApplyTheme
 * does not write the settings and SaveTheme does not change the look, so a lasting choice needs
 * both calls.
 */
#include "ui/base/Theme.h"

#include <QApplication>
#include <QPalette>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>

namespace fw::ui {

namespace {

const QString kThemeKey = QStringLiteral("Appearance/Theme");

struct StartState {
  QPalette palette;
  QString style;
};

// What the desktop gave the program before any theme was applied.
const StartState& Start() {
  // Filled once, on the first call. That call has to come before the palette or style is changed,
  // or the changed values would be taken for the desktop's.
  static const StartState state{QApplication::palette(), QApplication::style()->name()};
  return state;
}

Theme g_current = Theme::System;

QPalette LightPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(240, 240, 240));
  p.setColor(QPalette::WindowText, Qt::black);
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::AlternateBase, QColor(245, 245, 245));
  p.setColor(QPalette::Text, Qt::black);
  p.setColor(QPalette::Button, QColor(240, 240, 240));
  p.setColor(QPalette::ButtonText, Qt::black);
  p.setColor(QPalette::Highlight, QColor(0, 120, 215));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::ToolTipBase, QColor(255, 255, 220));
  p.setColor(QPalette::ToolTipText, Qt::black);
  p.setColor(QPalette::PlaceholderText, QColor(110, 110, 110));
  p.setColor(QPalette::Link, QColor(0, 0, 238));
  // The two-argument setColor above sets a role for all colour groups, so the Disabled shades must
  // come after it or they would be overwritten.
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(150, 150, 150));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(150, 150, 150));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(150, 150, 150));
  return p;
}

QPalette DarkPaletteColours() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(45, 45, 48));
  p.setColor(QPalette::WindowText, QColor(230, 230, 230));
  p.setColor(QPalette::Base, QColor(30, 30, 32));
  p.setColor(QPalette::AlternateBase, QColor(40, 40, 43));
  p.setColor(QPalette::Text, QColor(230, 230, 230));
  p.setColor(QPalette::Button, QColor(55, 55, 58));
  p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  p.setColor(QPalette::BrightText, QColor(255, 90, 90));
  p.setColor(QPalette::Highlight, QColor(38, 110, 190));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::ToolTipBase, QColor(60, 60, 64));
  p.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
  p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
  p.setColor(QPalette::Link, QColor(110, 170, 255));
  p.setColor(QPalette::Light, QColor(75, 75, 80));
  p.setColor(QPalette::Midlight, QColor(62, 62, 66));
  p.setColor(QPalette::Mid, QColor(38, 38, 40));
  p.setColor(QPalette::Dark, QColor(25, 25, 27));
  p.setColor(QPalette::Shadow, Qt::black);
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
  return p;
}

}  // namespace

void ApplyTheme(Theme theme) {
  // Called for every theme, not just System: going straight to Dark must still record the
  // desktop's state while it is in place.
  const StartState& start = Start();
  g_current = theme;
  if (theme == Theme::System) {
    QApplication::setStyle(QStyleFactory::create(start.style));
    QApplication::setPalette(start.palette);
    return;
  }
  // Fusion draws every control from the palette, so both themes look alike in all windows.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setPalette(theme == Theme::Dark ? DarkPaletteColours() : LightPalette());
}

Theme CurrentTheme() { return g_current; }

bool DarkPalette() {
  // Judged from the colours themselves, so it also holds for System on a dark desktop. The dark
  // palette compares a window lightness of about 46 with a text lightness of 230 and gives true;
  // the light one compares 240 with 0 and gives false.
  const QPalette p = QApplication::palette();
  return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
}

Theme SavedTheme() {
  // A missing key reads as an empty string. That, "system" and unknown words all fall through to
  // System.
  const QString kept = QSettings().value(kThemeKey).toString();
  if (kept == QLatin1String("light")) return Theme::Light;
  if (kept == QLatin1String("dark")) return Theme::Dark;
  return Theme::System;
}

void SaveTheme(Theme theme) {
  QSettings().setValue(kThemeKey, theme == Theme::Light  ? QStringLiteral("light")
                                  : theme == Theme::Dark ? QStringLiteral("dark")
                                                         : QStringLiteral("system"));
}

}  // namespace fw::ui
