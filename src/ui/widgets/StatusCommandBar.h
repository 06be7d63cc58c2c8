// The command bar at the bottom of a window: the "Tools" menu button, New Order, Chart and the
// network indicator (green dots growing smaller with silence, red when not connected).
// UI thread only.
#pragma once

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <cstdint>
#include <functional>

#include "ui/base/UiLink.h"

namespace fw::ui {

inline constexpr int kCmdNewOrder = 32842;
inline constexpr int kCmdViewChart = 32781;
inline constexpr int kCmdIndicator = 32865;

class StatusCommandBar : public QToolBar {
  Q_OBJECT
 public:
  // The indicator follows `link` (its state, counter and clock).
  StatusCommandBar(QMenu* tools, int indicatorCommand, int baseImage, UiLink link, QWidget* parent);

  // Chooses the indicator image from the connection state and the received-bytes counter;
  // true when it changed.
  bool UpdateIndicator();
  int CurrentImage() const { return image_; }
  QAction* NewOrderAction() const { return newOrder_; }
  QAction* ChartAction() const { return chart_; }
  QAction* IndicatorAction() const { return indicator_; }
  QToolButton* ToolsButton() const { return toolsButton_; }
  int IndicatorCommand() const { return indicatorCommand_; }

 private:
  UiLink link_;
  QToolButton* toolsButton_;
  QAction* newOrder_;
  QAction* chart_;
  QAction* indicator_;
  int indicatorCommand_;
  int baseImage_;
  int image_ = -1;
};

}  // namespace fw::ui
