/*
 * Builds the toolbar and picks the picture of its network indicator. UpdateIndicator compares the
 * link's byte counter with the remembered one, turns the time since the last change into one of
 * five images, or takes a sixth when disconnected, and replaces the icon only when the choice
 * differs. It has to be called repeatedly, as silence raises no event here.
 */
#include "ui/widgets/StatusCommandBar.h"

#include <utility>

#include "ui/base/Icons.h"

namespace fw::ui {

StatusCommandBar::StatusCommandBar(QMenu* tools, int indicatorCommand, int baseImage, UiLink link, QWidget* parent)
    : QToolBar(parent), link_(std::move(link)), indicatorCommand_(indicatorCommand), baseImage_(baseImage) {
  setObjectName(QStringLiteral("commandBar"));
  setMovable(false);
  setFloatable(false);
  setIconSize(QSize(16, 16));
  toolsButton_ = new QToolButton(this);
  toolsButton_->setObjectName(QStringLiteral("toolsButton"));
  // Drops the menu title's mnemonic marker so that the button shows plain text.
  toolsButton_->setText(tools->title().remove(QLatin1Char('&')));
  toolsButton_->setMenu(tools);
  toolsButton_->setPopupMode(QToolButton::InstantPopup);
  toolsButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  addWidget(toolsButton_);
  newOrder_ = addAction(QIcon(BarImage(0)), QStringLiteral("New Order"));
  newOrder_->setObjectName(QStringLiteral("newOrder"));
  newOrder_->setToolTip(QStringLiteral("New Order"));
  chart_ = addAction(QIcon(BarImage(1)), QStringLiteral("View Chart"));
  chart_->setObjectName(QStringLiteral("viewChart"));
  chart_->setToolTip(QStringLiteral("Chart"));
  indicator_ = addAction(QIcon(BarImage(baseImage_ + 5)), QStringLiteral("Network Status"));
  indicator_->setObjectName(QStringLiteral("indicator"));
  indicator_->setToolTip(QStringLiteral("Network Status"));
  image_ = baseImage_ + 5;
}

bool StatusCommandBar::UpdateIndicator() {
  int chosen;
  if (link_.Connected()) {
    const uint32_t bytes = link_.BytesReceived();
    const int64_t now = link_.NowMs();
    // The memory lives behind the link's pointer, not in the bar, and a disconnected spell leaves
    // it untouched.
    UiLink::IndicatorMemory& seen = *link_.indicator;
    // Any difference counts as traffic, so a counter that wraps or restarts does too.
    if (bytes != seen.lastBytes) {
      seen.lastBytes = bytes;
      seen.lastTick = now;
      chosen = baseImage_;
    } else {
      const int64_t e = now - seen.lastTick;
      // Milliseconds of silence: 5000 still gives image 0, 5001 gives 1, and 120001 or more gives
      // 4.
      chosen = baseImage_ + (e < 5001 ? 0 : e < 20001 ? 1 : e < 60001 ? 2 : e < 120001 ? 3 : 4);
    }
  } else {
    chosen = baseImage_ + 5;
  }
  if (chosen == image_) return false;
  image_ = chosen;
  indicator_->setIcon(QIcon(BarImage(image_)));
  return true;
}

}  // namespace fw::ui
