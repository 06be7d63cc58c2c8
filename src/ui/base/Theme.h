// Light and dark for the whole program: lists, dialogs and menus (the charts keep their own
// colour schemes). "System" follows the desktop's palette as it was when the program started.
// The choice is kept in the framework's settings. UI thread only, with a QApplication alive.
#pragma once

#include <QString>

namespace fw::ui {

enum class Theme { System, Light, Dark };

// Applies `theme` to the application's style and palette.
void ApplyTheme(Theme theme);
Theme CurrentTheme();
// Whether the palette in use is a dark one (light text on a dark window).
bool DarkPalette();

// The choice kept in the settings ("Appearance/Theme"); System when none is kept.
Theme SavedTheme();
void SaveTheme(Theme theme);

}  // namespace fw::ui
