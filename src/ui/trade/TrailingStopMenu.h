// The "Trailing Stop" submenu of a position: Off, a list of distances and a custom one. The Trade
// tab's desktop menu shows it, and so may any window with a position under the mouse (the chart).
// UI thread only.
#pragma once

#include <QMenu>
#include <QWidget>
#include <cstdint>

#include "ui/base/TerminalContext.h"

namespace fw::ui {

// The distances the submenu lists, in points.
inline constexpr int32_t kTrailingChoices[] = {10, 15, 20, 30, 50, 100};

// Adds the submenu for position `ticket` to `menu`; a choice goes to the context's trailing stops,
// and "Custom..." opens a small dialog (objectName "trailingStopDialog") on `parent` without
// waiting for it. Disabled when the context keeps no trailing stops. Returns the submenu.
QMenu* AddTrailingStopMenu(QMenu& menu, const TerminalContext& context, QWidget* parent, int32_t ticket);

}  // namespace fw::ui
