#include "ui/chart/ChartArea.h"

#include <QPointer>
#include <QTabBar>

#include "ui/base/Icons.h"
#include "ui/chart/ChartWindow.h"

namespace fw::ui {

ChartArea::ChartArea(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("chartArea"));
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  hint_ = new QLabel(QStringLiteral("No chart is open.\nDouble-click a symbol in Market Watch, "
                                    "or choose File \u2192 New Chart."),
                     this);
  hint_->setObjectName(QStringLiteral("chartAreaHint"));
  hint_->setAlignment(Qt::AlignCenter);
  hint_->setWordWrap(true);
  hint_->setForegroundRole(QPalette::PlaceholderText);
  mdi_ = new QMdiArea(this);
  mdi_->setObjectName(QStringLiteral("chartMdi"));
  mdi_->setViewMode(QMdiArea::TabbedView);
  mdi_->setTabsClosable(true);
  mdi_->setTabsMovable(true);
  mdi_->setDocumentMode(true);
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  stack_->addWidget(hint_);
  stack_->addWidget(mdi_);
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) { emit activeChanged(Active()); });
  ShowHintOrCharts();
}

ChartArea::~ChartArea() {
  // The sub-windows go with the area; their last signals must not reach it half destroyed.
  for (QMdiSubWindow* sub : mdi_->subWindowList()) {
    disconnect(sub, nullptr, this, nullptr);
    if (QWidget* chart = sub->widget()) disconnect(chart, nullptr, this, nullptr);
  }
}

QMdiSubWindow* ChartArea::Add(ChartWindow* chart) {
  QMdiSubWindow* sub = mdi_->addSubWindow(chart);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setObjectName(QStringLiteral("chartSubWindow"));
  sub->setWindowIcon(QIcon(BarImage(1)));
  // A chart that closes itself (its own menu, a test) takes its sub-window with it.
  connect(chart, &ChartWindow::closing, sub, [this, sub = QPointer<QMdiSubWindow>(sub)] {
    if (!sub) return;
    closing_.insert(sub.data());
    sub->deleteLater();
    UpdateHint();
  });
  connect(chart, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
  sub->setWindowTitle(chart->windowTitle());
  connect(sub, &QObject::destroyed, this, [this](QObject* gone) {
    closing_.remove(gone);
    UpdateHint();
  });
  stack_->setCurrentWidget(mdi_);
  sub->resize(std::max(mdi_->width() * 2 / 3, 480), std::max(mdi_->height() * 2 / 3, 360));
  sub->show();
  mdi_->setActiveSubWindow(sub);
  return sub;
}

ChartWindow* ChartArea::Active() const {
  // The current one stays while the main window is not active (a dialog over it).
  QMdiSubWindow* sub = mdi_->currentSubWindow();
  return sub ? qobject_cast<ChartWindow*>(sub->widget()) : nullptr;
}

QMdiSubWindow* ChartArea::WindowOf(const ChartWindow* chart) const {
  for (QMdiSubWindow* sub : mdi_->subWindowList())
    if (sub->widget() == chart) return sub;
  return nullptr;
}

void ChartArea::Activate(ChartWindow* chart) {
  if (QMdiSubWindow* sub = WindowOf(chart)) {
    if (sub->isMinimized()) sub->showNormal();
    mdi_->setActiveSubWindow(sub);
  }
}

void ChartArea::SetTabbed(bool tabbed) {
  mdi_->setViewMode(tabbed ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
  emit tabbedChanged(tabbed);
  if (tabbed) return;
  // Sub-windows come back in their last shape; a maximised one would hide the others.
  for (QMdiSubWindow* sub : mdi_->subWindowList())
    if (sub->isMaximized()) sub->showNormal();
}

void ChartArea::Tile() {
  SetTabbed(false);
  mdi_->tileSubWindows();
}

void ChartArea::Cascade() {
  SetTabbed(false);
  mdi_->cascadeSubWindows();
}

void ChartArea::UpdateHint() {
  // Called while a sub-window is being destroyed it is still listed, half gone: look later.
  if (hintPending_) return;
  hintPending_ = true;
  QMetaObject::invokeMethod(this, &ChartArea::ShowHintOrCharts, Qt::QueuedConnection);
}

void ChartArea::ShowHintOrCharts() {
  hintPending_ = false;
  // A closing chart leaves its sub-window empty until the sub-window is gone.
  bool any = false;
  for (QMdiSubWindow* sub : mdi_->subWindowList())
    if (qobject_cast<ChartWindow*>(sub->widget()) && !closing_.contains(sub)) any = true;
  stack_->setCurrentWidget(any ? static_cast<QWidget*>(mdi_) : hint_);
}

}  // namespace fw::ui
