#include "ui/widgets/StatusCommandBar.h"

#include <chrono>

#include "ui/base/Icons.h"
#include "ui/base/UiLink.h"

namespace fw::ui {

namespace {
// Shared by every command bar of the process, as the indicators of all windows follow one link.
uint32_t g_lastBytes = 0;
int64_t g_lastTick = 0;

StatusCommandBar::TickClock& Clock() {
  static StatusCommandBar::TickClock clock;
  return clock;
}

int64_t NowMs() {
  if (Clock()) return Clock()();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

void StatusCommandBar::SetTickClock(TickClock clock) { Clock() = std::move(clock); }
void StatusCommandBar::ResetIndicatorMemory() { g_lastBytes = 0, g_lastTick = 0; }

StatusCommandBar::StatusCommandBar(QMenu* tools, int indicatorCommand, int baseImage, QWidget* parent)
    : QToolBar(parent), indicatorCommand_(indicatorCommand), baseImage_(baseImage) {
  setObjectName(QStringLiteral("commandBar"));
  setMovable(false);
  setFloatable(false);
  setIconSize(QSize(16, 16));
  toolsButton_ = new QToolButton(this);
  toolsButton_->setObjectName(QStringLiteral("toolsButton"));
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
  if (Connected()) {
    const uint32_t bytes = BytesReceived();
    const int64_t now = NowMs();
    if (bytes != g_lastBytes) {
      g_lastBytes = bytes;
      g_lastTick = now;
      chosen = baseImage_;
    } else {
      const int64_t e = now - g_lastTick;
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
