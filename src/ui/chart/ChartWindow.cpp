/*
 * Shows one chart in a window: a drawing surface, a scroll bar and a command bar around model_,
 * which holds the chart's state. ChartSurface turns Qt input into InputEffects and Apply carries
 * them out; menus and buttons send command ids to OnCommand; the program's notifications arrive as
 * internal events in OnInternal. All three ways change the model first, then bring the scroll bar,
 * buttons or title into line, and ask for a repaint last. Painting happens later, in the surface's
 * paintEvent. The profile is loaded by the constructor and saved by the destructor.
 */
#include "ui/chart/ChartWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QWheelEvent>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/Files.h"
#include "core/Notify.h"
#include "core/ServerSettings.h"
#include "inds/ChartFont.h"
#include "inds/ChartInput.h"
#include "inds/ChartProfile.h"
#include "inds/PenCollector.h"
#include "ui/base/FeedLine.h"
#include "ui/base/LayeredPicture.h"
#include "ui/base/Icons.h"
#include "ui/base/InternalMessage.h"
#include "ui/base/MessageBox.h"
#include "ui/base/QueuedCall.h"
#include "ui/base/QtCanvas.h"
#include "ui/widgets/StatusCommandBar.h"
#include "ui/base/UiFonts.h"
#include "ui/base/UiLink.h"
#include "ui/base/UiText.h"
#include "ui/chart/ChartTradeSource.h"
#include "ui/chart/ChartDrawings.h"
#include "ui/chart/ChartTrading.h"
#include "ui/chart/OneClickPanel.h"

namespace fw::ui {

namespace {
constexpr int32_t kDesktopChartFont = 90;  // tenths of a point
// The entries stand in the order of inds::kChartPeriods: one index picks the menu text, the short
// name, the command id and the period, so the tables must change together.
constexpr const char* kPeriodItems[8] = {"1 Minute (M1)", "5 Minutes (M5)", "15 Minutes (M15)", "30 Minutes (M30)",
                                         "1 Hour (H1)",   "4 Hours (H4)",   "Daily (D1)",       "Weekly (W1)"};
constexpr const char* kPeriodNames[8] = {"M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1"};
// Indexed by chart type, which is also the command's distance from kCmdBarChart.
constexpr const char* kTypeItems[3] = {"Bar Chart", "Candlesticks", "Line Chart"};
constexpr const char* kTypeNames[3] = {"Bars", "Candles", "Line"};

// Gives -1 for a period outside the table; callers then show the plain number and check no menu
// item.
int PeriodIndex(int32_t period) {
  for (int i = 0; i < 8; ++i)
    if (inds::kChartPeriods[i] == period) return i;
  return -1;
}

int32_t Flag(inds::ChartRecord& r, int id) {
  switch (id) {
    case kCmdGridToggle: return r.grid;
    case kCmdVolumes: return r.volumes;
    case kCmdAutoScroll: return r.autoScroll;
    case kCmdChartShift: return r.chartShift;
    case kCmdShowDays: return r.showDays;
    default: return 0;
  }
}

}  // namespace

// The drawing area: paints the model in two layers, the chart and the crosshair layer over it,
// and hands mouse and keys to the chart's input rules. A pointer move in crosshair mode repaints only
// the crosshair layer.
class ChartSurface : public QWidget {
 public:
  explicit ChartSurface(ChartWindow* window)
      : QWidget(window), window_(window), input_(window->model_, QApplication::startDragDistance()) {
    setObjectName(QStringLiteral("chartSurface"));
    setAttribute(Qt::WA_OpaquePaintEvent);  // the back buffer covers everything: no erase
    // Tracked always: the pointer's shape tells a trade line that can be dragged.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
  }

  inds::PaneRect Client() const { return {0, 0, width(), height()}; }
  // Everything is to be painted again at the next paint.
  void ChartChanged() {
    // Sets chartPending_ so that a crosshair move arriving before the paint can't turn this
    // request into an overlay-only one.
    overlayOnly_ = false;
    chartPending_ = true;
    update();
  }
  // The order of a dragged level was closed on the server.
  void TradeGone(int32_t ticket) { Apply(input_.TradeGone(ticket), {}); }

  // Only the crosshair layer moved.
  void OverlayChanged() {
    // A pending chart change wins. If a quote asks for the whole chart and the pointer moves
    // before Qt paints, the single paint that follows must still draw both layers.
    if (!chartPending_) overlayOnly_ = true;
    update();
  }

  // `paints` counts every paint event, `chartPaints` those that drew the chart layer with bars in
  // it. A crosshair move alone should raise only the first.
  int paints = 0;
  int chartPaints = 0;
  // Gets the model's drawing calls as well as the screen when set. It isn't owned, so it must stay
  // alive until it is set back to null.
  inds::Canvas* probe = nullptr;
  LayeredPicture layers;
  QRegion lastArea;  // the part of the picture the last paint changed

 protected:
  void paintEvent(QPaintEvent*) override {
    ++paints;
    inds::ChartModel& model = window_->model_;
    const QSize size(std::max(width(), 1), std::max(height(), 1));
    // At the screen's pixel ratio, so a HiDPI screen gets lines as sharp as its pixels.
    const bool chart = layers.Resize(size, devicePixelRatioF()) || !overlayOnly_;
    // Cleared before anything is drawn, so a change asked for during the paint is kept for the
    // next one.
    overlayOnly_ = chartPending_ = false;
    // Without bars there is nothing to put in layers; the model draws its empty picture, which
    // depends on whether the link is connected.
    if (model.SeriesBarCount() <= 0) {
      lastArea = layers.PaintPlain([&](QImage& image) {
        QtCanvas canvas(image);
        model.PaintEmpty(canvas, Client(), window_->context_.link.Connected());
      });
    } else {
      if (chart) ++chartPaints;
      lastArea = layers.Paint(
          chart,
          [&](inds::Canvas& canvas) {
            Watched(canvas, &inds::ChartModel::PaintChart);
            // Drawings over the trades, under the crosshair layer.
            if (window_->drawings_) window_->drawings_->Paint(canvas);
          },
          [&](inds::Canvas& canvas) { Watched(canvas, &inds::ChartModel::PaintOverlay); });
    }
    QPainter(this).drawImage(0, 0, layers.Picture());
    // Painting clamps the first visible bar; the scroll bar follows.
    window_->UpdateScrollBar();
  }

  void mousePressEvent(QMouseEvent* e) override {
    const QPoint p = e->position().toPoint();
    Apply(input_.Press(Button(e->button()), p.x(), p.y()), p);
  }

  void mouseMoveEvent(QMouseEvent* e) override {
    const QPoint p = e->position().toPoint();
    Apply(input_.Move(p.x(), p.y()), p);
  }

  void mouseReleaseEvent(QMouseEvent* e) override {
    const QPoint p = e->position().toPoint();
    Apply(input_.Release(Button(e->button()), p.x(), p.y()), p);
  }

  void mouseDoubleClickEvent(QMouseEvent* e) override {
    const QPoint p = e->position().toPoint();
    Apply(input_.DoubleClick(Button(e->button()), p.x(), p.y()), p);
  }

  void leaveEvent(QEvent* e) override {
    QWidget::leaveEvent(e);
    Apply(input_.Leave(), {});
  }

  // A plain wheel turn of (0, 120) goes on as 120 without scrolling. Control, or any sideways
  // movement, makes it a scroll: Control with (0, 120) scrolls by 120, and (-120, 0) scrolls by
  // -120, the sideways part being preferred when there is one.
  void wheelEvent(QWheelEvent* e) override {
    const QPoint delta = e->angleDelta();
    const bool scroll = (e->modifiers() & Qt::ControlModifier) || delta.x() != 0;
    Apply(input_.Wheel(scroll && delta.x() != 0 ? delta.x() : delta.y(), scroll, int32_t(e->position().x())), {});
    e->accept();
  }

  void contextMenuEvent(QContextMenuEvent* e) override {
    // A menu opened in the middle of a drag would take the mouse away from it.
    if (input_.DraggingTrade()) return;
    window_->trading_->ShowMenu(e->pos(), e->globalPos());
  }

  // Keys without a meaning here still go to the input rules as Other. What the rules don't handle
  // is passed to QWidget, so the parent gets its chance at it.
  void keyPressEvent(QKeyEvent* e) override {
    inds::ChartKey key = inds::ChartKey::Other;
    switch (e->key()) {
      case Qt::Key_Left: key = inds::ChartKey::Left; break;
      case Qt::Key_Right: key = inds::ChartKey::Right; break;
      case Qt::Key_PageUp: key = inds::ChartKey::PageUp; break;
      case Qt::Key_PageDown: key = inds::ChartKey::PageDown; break;
      case Qt::Key_Home: key = inds::ChartKey::Home; break;
      case Qt::Key_End: key = inds::ChartKey::End; break;
      case Qt::Key_Plus:
      // The equals key counts as plus, so zooming in needs no Shift on keyboards where the two
      // share a key.
      case Qt::Key_Equal: key = inds::ChartKey::ZoomIn; break;
      case Qt::Key_Minus: key = inds::ChartKey::ZoomOut; break;
      case Qt::Key_Escape: key = inds::ChartKey::Escape; break;
      default: break;
    }
    const inds::InputEffect effect = input_.Key(key);
    if (!effect.handled) return QWidget::keyPressEvent(e);
    Apply(effect, {});
  }

  // The chart shows no focus frame: gaining or losing the keyboard repaints nothing.
  void focusInEvent(QFocusEvent*) override {}
  void focusOutEvent(QFocusEvent*) override {}

  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    // A wider window shows more bars: the newest stays at the right edge when it was in sight,
    // rather than leaving the new room empty.
    const bool follow = window_->model_.NewestVisible();
    // `follow` has to be read before this line: the new layout changes how many bars fit, and with
    // it whether the newest is in sight.
    window_->model_.Layout(Client(), false);
    if (follow) window_->model_.ScrollTo(inds::ChartModel::kNewestAlways);
    window_->UpdateScrollBar();
    ChartChanged();
  }

 private:
  using PaintPass = void (inds::ChartModel::*)(inds::Canvas&);
  void Watched(inds::Canvas& canvas, PaintPass pass) {
    inds::ChartModel& model = window_->model_;
    // Both layers' passes have the same signature, so one helper serves them; without a probe the
    // model draws straight to the canvas.
    if (!probe) return (model.*pass)(canvas);
    inds::TeeCanvas tee(canvas, *probe);
    (model.*pass)(tee);
  }

  static inds::PointerButton Button(Qt::MouseButton b) {
    return b == Qt::LeftButton     ? inds::PointerButton::Left
           : b == Qt::MiddleButton ? inds::PointerButton::Middle
                                   : inds::PointerButton::Other;
  }
  // What the input rules decided, done through the window (scroll bar, zoom commands, the
  // crosshair's menu item); `at` is where the pointer is.
  void Apply(const inds::InputEffect& e, QPoint at) {
    // Each field has its own value for "nothing", so one effect can carry several decisions at
    // once. A chart repaint includes the crosshair layer, which is why `overlay` counts only
    // without `chart`.
    if (e.crosshair != inds::InputEffect::Crosshair::Keep)
      window_->SetCrosshair(e.crosshair == inds::InputEffect::Crosshair::On, at);
    if (e.scrollTo != inds::InputEffect::kNoScroll) window_->ScrollChart(e.scrollTo);
    if (e.zoomAround > 0) window_->ZoomAround(e.zoomAround, e.zoomX);
    if (e.zoomStep != 0) window_->OnCommand(e.zoomStep > 0 ? kCmdZoomIn : kCmdZoomOut);
    switch (e.pointer) {
      case inds::InputEffect::Pointer::Keep: break;
      case inds::InputEffect::Pointer::Arrow: unsetCursor(); break;
      case inds::InputEffect::Pointer::Level: setCursor(Qt::SizeVerCursor); break;
      case inds::InputEffect::Pointer::Button: setCursor(Qt::PointingHandCursor); break;
    }
    if (e.note) window_->trading_->ShowNote(QString::fromStdString(*e.note));
    if (e.modify) window_->trading_->Modify(*e.modify);
    if (e.closeTicket) window_->trading_->CloseFromLabel(*e.closeTicket);
    if (e.chart) ChartChanged();
    else if (e.overlay) OverlayChanged();
  }

  ChartWindow* window_;
  inds::ChartInput input_;
  // Means something only while chartPending_ is false; both are reset by each paint.
  bool overlayOnly_ = false;
  // Starts true, so a crosshair move before the first paint can't skip the chart layer.
  bool chartPending_ = true;
};

ChartWindow::ChartWindow(const TerminalContext& context, const std::string& symbol, int32_t period, QWidget* owner,
                         std::filesystem::path profile)
    : QWidget(owner, Qt::Window),
      context_(context),
      profile_(std::move(profile)),
      model_(context.history, context.securities) {
  setObjectName(QStringLiteral("chartWindow"));
  // The window deletes itself when closed, so whoever opened it must not keep a plain pointer past
  // that.
  setAttribute(Qt::WA_DeleteOnClose);
  setFont(Tahoma(8.5));
  resize(480, 360);
  model_.InitModel(symbol, period);
  model_.SetTradeLineSource(ChartTradeSource(context_));
  // A small file read once per chart, as the profile beside it is.
  chosenFont_ = inds::LoadChartFontSize(inds::ChartFontPathBeside(profile_));
  // kScreenChartFont stands for "no size chosen" and is resolved by ScreenFont; chosenFont_ keeps
  // the choice itself, for the menu's check mark.
  model_.SetFontSize(chosenFont_ != inds::kScreenChartFont ? chosenFont_ : ScreenFont());

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The order of construction matters from here on. The surface comes first because the trading
  // callback and the one-click panel use it, the panel before BuildCommandBar because the menu
  // takes its action, and the bar before the drawings because their button and menu are put into
  // it.
  surface_ = new ChartSurface(this);
  layout->addWidget(surface_, 1);
  trading_ = new ChartTrading(context_, model_, this, [this](bool chart) {
    if (chart) surface_->ChartChanged();
    else surface_->OverlayChanged();
  });
  // The path is asked for through a function rather than passed as a value, so it follows profile_
  // when SetProfile changes it.
  oneClick_ = new OneClickPanel(
      context_, model_, *trading_, [this] { return inds::OneClickPathBeside(profile_); }, surface_);
  scrollBar_ = new QScrollBar(Qt::Horizontal, this);
  scrollBar_->setObjectName(QStringLiteral("chartScrollBar"));
  layout->addWidget(scrollBar_);
  connect(scrollBar_, &QScrollBar::valueChanged, this, &ChartWindow::Scrolled);
  BuildCommandBar();
  layout->addWidget(bar_);
  // The drawings layer filters the surface's events before the chart's own rules see them.
  drawings_ = new ChartDrawings(
      model_, context_.drawings, surface_, [this] { Repaint(); }, context_.drawingAlerts.get(), this);
  bar_->insertWidget(bar_->IndicatorAction(), drawings_->MakeButton(bar_));
  chartMenu_->addMenu(drawings_->Menu());
  if (context_.layout == FrameLayout::Compact) drawings_->UseShortcuts(this);

  // The profile is read before the layout and the button texts, so that these show what it set and
  // not the defaults from InitModel.
  model_.LoadProfile(profile_);
  model_.Layout(surface_->Client(), true);
  UpdateButtons();
  UpdateScrollBar();
  UpdateIndicator();
  UpdateTitle();
  // A refusal's reason arrives after the state's notification; the timer catches it.
  feedTimer_.setInterval(500);
  connect(&feedTimer_, &QTimer::timeout, this, &ChartWindow::UpdateFeed);
  feedTimer_.start();
  UpdateFeed();
}

ChartWindow::~ChartWindow() {
  // The dialog holds the model, which goes before the base class deletes the children.
  delete indicators_.data();
  // Written to the current profile_, which SetProfile may have changed since the chart was opened.
  model_.SaveProfile(profile_);
}

QMenu* ChartWindow::NewMenu(const QString& title, const QString& name) {
  auto* menu = new QMenu(title, this);
  menu->setObjectName(name);
  return menu;
}

// The id is stored in the action too, because UpdateChartMenu finds out from it what to check.
// `triggered` is used and not `toggled`: setChecked doesn't emit it, so refreshing the check marks
// runs no command.
QAction* ChartWindow::AddCommand(QMenu* menu, const QString& text, int id, bool checkable) {
  QAction* a = menu->addAction(text);
  a->setData(id);
  a->setCheckable(checkable);
  connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
  return a;
}

void ChartWindow::BuildCommandBar() {
  chartMenu_ = NewMenu(QStringLiteral("Chart"), QStringLiteral("chartMenu"));
  // The Indicators dialog is a window of its own that reports its end with command 139.
  AddCommand(chartMenu_, QStringLiteral("Indicators..."), kCmdIndicators);
  chartMenu_->addSeparator();
  // The items take consecutive ids: kCmdBarChart + 1 is Candlesticks. OnCommand subtracts the base
  // again to get the type.
  for (int i = 0; i < 3; ++i) AddCommand(chartMenu_, QString::fromLatin1(kTypeItems[i]), kCmdBarChart + i, true);
  chartMenu_->addSeparator();
  QMenu* periodicity = chartMenu_->addMenu(QStringLiteral("Periodicity"));
  periodicity->setObjectName(QStringLiteral("periodicityMenu"));
  for (int i = 0; i < 8; ++i) AddCommand(periodicity, QString::fromLatin1(kPeriodItems[i]), kCmdFirstPeriod + i, true);
  AddCommand(chartMenu_, QStringLiteral("Zoom In"), kCmdZoomIn);
  AddCommand(chartMenu_, QStringLiteral("Zoom Out"), kCmdZoomOut);
  // Not made by AddCommand, since its handler needs the new state and the pointer's position,
  // which a command id can't carry.
  crosshairAction_ = chartMenu_->addAction(QStringLiteral("Crosshair"));
  crosshairAction_->setObjectName(QStringLiteral("crosshairAction"));
  crosshairAction_->setCheckable(true);
  crosshairAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  crosshairAction_->setShortcutContext(Qt::WindowShortcut);
  addAction(crosshairAction_);  // the shortcut works with the menu closed
  connect(crosshairAction_, &QAction::triggered, this,
          [this](bool on) { SetCrosshair(on, surface_->mapFromGlobal(QCursor::pos())); });
  fontMenu_ = chartMenu_->addMenu(QStringLiteral("Font Size"));
  fontMenu_->setObjectName(QStringLiteral("fontSizeMenu"));
  for (const auto& [text, size] : {std::pair{"Screen's Size", inds::kScreenChartFont}, std::pair{"7 Points", 70},
                                   std::pair{"9 Points", 90}, std::pair{"11 Points", 110}}) {
    QAction* a = fontMenu_->addAction(QString::fromLatin1(text));
    a->setCheckable(true);
    a->setData(size);
    // The size travels in the action's data, so a further size needs only another pair in the list
    // above.
    connect(a, &QAction::triggered, this, [this, a] { ChooseFont(a->data().toInt()); });
  }
  connect(fontMenu_, &QMenu::aboutToShow, this, [this] {
    // Set at each opening from chosenFont_: Qt flips a checkable item on a click, so choosing the
    // current size again would otherwise leave it unchecked.
    for (QAction* a : fontMenu_->actions()) a->setChecked(a->data().toInt() == chosenFont_);
  });
  chartMenu_->addSeparator();
  AddCommand(chartMenu_, QStringLiteral("Grid"), kCmdGridToggle, true);
  AddCommand(chartMenu_, QStringLiteral("Volumes"), kCmdVolumes, true);
  AddCommand(chartMenu_, QStringLiteral("Auto Scroll"), kCmdAutoScroll, true);
  AddCommand(chartMenu_, QStringLiteral("Chart Shift"), kCmdChartShift, true);
  AddCommand(chartMenu_, QStringLiteral("Show Days"), kCmdShowDays, true);
  chartMenu_->addSeparator();
  AddCommand(chartMenu_, QStringLiteral("Green On Black"), kCmdSchemeGreenOnBlack, true);
  AddCommand(chartMenu_, QStringLiteral("Black On White"), kCmdSchemeBlackOnWhite, true);
  chartMenu_->addSeparator();
  AddCommand(chartMenu_, QStringLiteral("Refresh Chart"), kCmdRefreshChart);
  chartMenu_->addAction(oneClick_->ShowAction());
  QAction* save = chartMenu_->addAction(QStringLiteral("Save as Picture..."));
  save->setObjectName(QStringLiteral("savePictureAction"));
  connect(save, &QAction::triggered, this, &ChartWindow::SaveAsPicture);
  connect(chartMenu_, &QMenu::aboutToShow, this, &ChartWindow::UpdateChartMenu);
  connect(periodicity, &QMenu::aboutToShow, this, &ChartWindow::UpdateChartMenu);

  typeMenu_ = NewMenu(QStringLiteral("Graph"), QStringLiteral("chartTypeMenu"));
  // The same ids as in the Chart menu, so both menus run the same branch of OnCommand and get
  // their check marks from the same code.
  for (int i = 0; i < 3; ++i) AddCommand(typeMenu_, QString::fromLatin1(kTypeItems[i]), kCmdBarChart + i, true);
  connect(typeMenu_, &QMenu::aboutToShow, this, &ChartWindow::UpdateChartMenu);
  periodMenu_ = NewMenu(QStringLiteral("Period"), QStringLiteral("periodMenu"));
  for (int i = 0; i < 8; ++i) AddCommand(periodMenu_, QString::fromLatin1(kPeriodItems[i]), kCmdFirstPeriod + i, true);
  connect(periodMenu_, &QMenu::aboutToShow, this, &ChartWindow::UpdateChartMenu);
  symbolMenu_ = NewMenu(QStringLiteral("Symbol"), QStringLiteral("symbolMenu"));
  connect(symbolMenu_, &QMenu::aboutToShow, this, &ChartWindow::FillSymbolMenu);

  bar_ = new StatusCommandBar(chartMenu_, kCmdIndicator, 2, context_.link, this);
  bar_->ToolsButton()->setObjectName(QStringLiteral("chartMenuButton"));
  // The chart's bar has no order or chart button of its own.
  bar_->NewOrderAction()->setVisible(false);
  bar_->ChartAction()->setVisible(false);

  // Inserts before the indicator, so buttons stand in the order of the calls and the indicator
  // stays after them. Only the symbol button shows its text; the others show an image.
  auto dropDown = [this](QMenu* menu, const QString& name, const QString& tip) {
    auto* b = new QToolButton(bar_);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setToolButtonStyle(name == QLatin1String("symbolButton") ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    bar_->insertWidget(bar_->IndicatorAction(), b);
    return b;
  };
  symbolButton_ = dropDown(symbolMenu_, QStringLiteral("symbolButton"), QStringLiteral("Symbol"));
  periodButton_ = dropDown(periodMenu_, QStringLiteral("periodButton"), QStringLiteral("Chart Scale"));
  typeButton_ = dropDown(typeMenu_, QStringLiteral("chartTypeButton"), QStringLiteral("Chart Type"));
  auto button = [this](const QString& text, const QString& name, const QString& tip, int id) {
    auto* b = new QToolButton(bar_);
    b->setObjectName(name);
    b->setText(text);
    b->setIcon(ChartBarImage(id == kCmdZoomIn ? 0 : 1));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setToolTip(tip);
    connect(b, &QToolButton::clicked, this, [this, id] { OnCommand(id); });
    bar_->insertWidget(bar_->IndicatorAction(), b);
  };
  button(QStringLiteral("+"), QStringLiteral("zoomInButton"), QStringLiteral("Zoom In"), kCmdZoomIn);
  button(QStringLiteral("\u2212"), QStringLiteral("zoomOutButton"), QStringLiteral("Zoom Out"), kCmdZoomOut);
  auto* crosshair = new QToolButton(bar_);
  crosshair->setObjectName(QStringLiteral("crosshairButton"));
  // The button shares the action's checked state, so menu, shortcut and button agree. Qt also
  // copies the action's tool tip here, which is why the button's own tip is set afterwards.
  crosshair->setDefaultAction(crosshairAction_);
  crosshair->setToolButtonStyle(Qt::ToolButtonTextOnly);
  crosshair->setToolTip(QStringLiteral("Crosshair (Ctrl+F)"));
  bar_->insertWidget(bar_->IndicatorAction(), crosshair);
}

// Check marks are brought up to date when a menu is about to open, not after each command, so
// OnCommand need not know which menus show an id.
void ChartWindow::UpdateChartMenu() {
  inds::ChartRecord r = model_.Record();
  const auto colours = model_.Colors().values;
  const uint32_t background = colours[inds::ChartColors::kBackground];
  const uint32_t bars = colours[inds::ChartColors::kBars];
  // Looks only at the menu's own actions and does not go down into submenus; Periodicity therefore
  // has a call of its own below.
  auto update = [&](QMenu* menu) {
    for (QAction* a : menu->actions()) {
      const int id = a->data().toInt();
      if (id == kCmdGridToggle || id == kCmdVolumes || id == kCmdAutoScroll || id == kCmdChartShift ||
          id == kCmdShowDays)
        a->setChecked(Flag(r, id) == 1);
      else if (id == kCmdSchemeGreenOnBlack) a->setChecked(background == 0x000000 && bars == 0x00FF00);
      else if (id == kCmdSchemeBlackOnWhite) a->setChecked(background == 0xFFFFFF && bars == 0x000000);
      else if (id >= kCmdBarChart && id < kCmdBarChart + 3) a->setChecked(id - kCmdBarChart == r.chartType);
      else if (id >= kCmdFirstPeriod && id < kCmdFirstPeriod + 8)
        a->setChecked(id - kCmdFirstPeriod == PeriodIndex(r.period));
    }
  };
  update(chartMenu_);
  // Found by the object name given in BuildCommandBar. The two must stay the same, as `update`
  // uses the pointer without a check.
  update(chartMenu_->findChild<QMenu*>(QStringLiteral("periodicityMenu")));
  update(typeMenu_);
  update(periodMenu_);
}

// Rebuilt at each opening, so it follows the market watch. An item's id is the entry's position:
// the third symbol has kCmdFirstSymbol + 2, which OnCommand turns back into an entry.
void ChartWindow::FillSymbolMenu() {
  symbolMenu_->clear();
  const std::string current = model_.Symbol();
  market::MarketWatchEntry e;
  for (int i = 0; context_.securities.EntryAt(i, e); ++i) {
    QAction* a = AddCommand(symbolMenu_, FromAnsi(e.Symbol()), kCmdFirstSymbol + i, true);
    a->setChecked(e.Symbol() == current);
  }
}

void ChartWindow::UpdateButtons() {
  const inds::ChartRecord r = model_.Record();
  symbolButton_->setText(FromAnsi(r.symbol));
  const int p = PeriodIndex(r.period);
  // The text stays beside the image: screen readers and the tool tip's neighbours read it.
  periodButton_->setText(p >= 0 ? QString::fromLatin1(kPeriodNames[p]) : QString::number(r.period));
  // Keeps the index inside the name table: a chart type of 5 is shown as 2, Line.
  const int type = std::clamp(r.chartType, 0, 2);
  typeButton_->setText(QString::fromLatin1(kTypeNames[type]));
  // UpdateButtons runs after many commands, so an image is drawn again only when its index has
  // changed.
  if (p != shownPeriodImage_) {
    shownPeriodImage_ = p;
    // Period images start at 7, so H1 with index 4 takes image 11. A period outside the table has
    // no image, and the button shows its number instead.
    periodButton_->setIcon(p >= 0 ? QIcon(ChartBarImage(7 + p)) : QIcon());
    periodButton_->setToolButtonStyle(p >= 0 ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
  }
  if (type != shownTypeImage_) {
    shownTypeImage_ = type;
    // Type images start at 4, so Candles, type 1, takes image 5.
    typeButton_->setIcon(ChartBarImage(4 + type));
  }
}

void ChartWindow::UpdateScrollBar() {
  const inds::ChartRecord r = model_.Record();
  // Setting the range or the value makes the scroll bar emit valueChanged. The flag makes Scrolled
  // ignore that, or the bar's own update would be taken for the user's.
  settingScrollBar_ = true;
  // Range 0 .. bar count with a page of the visible capacity: the thumb's last position is
  // bar count - page + 1, which is Qt's maximum. Only the parts that changed are set.
  const int page = std::max(r.visibleCapacity, 1);
  // With 100 bars and room for 30 the maximum is 71. With 10 bars and room for 30 the difference
  // is negative, and the range becomes 0 to 0.
  const int maximum = std::max(r.barCount - page + 1, 0);
  if (scrollBar_->minimum() != 0 || scrollBar_->maximum() != maximum) scrollBar_->setRange(0, maximum);
  if (scrollBar_->pageStep() != page) scrollBar_->setPageStep(page);
  if (scrollBar_->value() != r.firstVisible) scrollBar_->setValue(r.firstVisible);
  settingScrollBar_ = false;
}

// The model may settle on another bar than the one asked for; the thumb is then moved to where the
// chart really is. Nothing is repainted when the first bar stays the same.
void ChartWindow::Scrolled(int value) {
  if (settingScrollBar_) return;
  const int32_t before = model_.Record().firstVisible;
  const int32_t first = model_.ScrollTo(value);
  if (first != value) UpdateScrollBar();
  if (first != before) Repaint();
}

// Gives "EURUSD,H1", followed by " - " and the account while connected. SaveAsPicture takes its
// file name from the part before the first space, so a change of format reaches that name too.
void ChartWindow::UpdateTitle() {
  const inds::ChartRecord r = model_.Record();
  const int p = PeriodIndex(r.period);
  QString title = QStringLiteral("%1,%2").arg(
      FromAnsi(r.symbol), p >= 0 ? QString::fromLatin1(kPeriodNames[p]) : QString::number(r.period));
  if (context_.link.Connected()) title += QStringLiteral(" - %1").arg(context_.settings.Get().Account());
  setWindowTitle(title);
}

void ChartWindow::SaveAsPicture() {
  auto* dialog =
      new QFileDialog(this, QStringLiteral("Save as Picture"), QString(), QStringLiteral("PNG image (*.png)"));
  dialog->setObjectName(QStringLiteral("savePictureDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setDefaultSuffix(QStringLiteral("png"));
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  // Cuts the title at its first space: "EURUSD,H1 - 1000" suggests "EURUSD,H1.png".
  dialog->selectFile(windowTitle().section(QLatin1Char(' '), 0, 0) + QStringLiteral(".png"));
  connect(dialog, &QFileDialog::fileSelected, this, &ChartWindow::WritePicture);
  // Returns at once; the choice arrives later through fileSelected, and the chart goes on updating
  // behind the dialog.
  dialog->open();
}

void ChartWindow::WritePicture(const QString& file) {
  QByteArray png;
  {
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    // The chart layer alone, so the crosshair is not in the picture. It is encoded here on the UI
    // thread, since painting changes the layers.
    const QImage& chart = surface_->layers.Chart();
    if (chart.isNull() || !chart.save(&out, "PNG")) png.clear();
  }
  // Runs on the UI thread for success and failure alike, so the message box and the signal are
  // never used from the writing thread.
  auto done = QueuedCall<bool>(this, [this, file](bool ok) {
    if (!ok)
      ShowMessage(this, QStringLiteral("The picture could not be written to %1.").arg(file),
                  QStringLiteral("Save as Picture"), QMessageBox::Warning);
    emit pictureWritten(file, ok);
  });
  // An image that could not be encoded reports failure in the same way as a failed write, and no
  // file is touched.
  if (png.isEmpty()) return done(false);
  // The disk may be slow: the file is written away from the window, whole or not at all.
  std::vector<uint8_t> bytes(png.begin(), png.end());
  // The thread owns copies of the path and the bytes and uses no member of the window, so the
  // window may close while the disk is still busy.
  std::thread([path = std::filesystem::path(file.toStdString()), bytes = std::move(bytes), done] {
    done(core::WriteFileAtomically(path, bytes));
  }).detach();
}

int32_t ChartWindow::ScreenFont() const {
  // The handheld's 7 points; a desktop screen is read from further away.
  return context_.layout == FrameLayout::Desktop ? kDesktopChartFont : inds::kChartFontSize;
}

void ChartWindow::ChooseFont(int32_t size) {
  chosenFont_ = size;
  // Read before the font changes, because another size can change how many bars fit.
  const bool follow = model_.NewestVisible();
  if (model_.SetFontSize(size != inds::kScreenChartFont ? size : ScreenFont())) {
    if (follow) model_.ScrollTo(inds::ChartModel::kNewestAlways);
    UpdateScrollBar();
    Repaint();
  }
  // Written away from the window; of several quick choices the last one is what stays.
  static std::atomic<uint64_t> latest{0};
  static std::mutex writing;
  // Each choice takes a number. If choice 2 is made before thread 1 gets the lock, thread 1 finds
  // `latest` at 2 and writes nothing; if thread 1 is already writing, thread 2 waits and then
  // writes over it.
  const uint64_t mine = ++latest;
  // Saves the choice and not the resolved size, so a chart left at the screen's size keeps
  // following the screen. The path is worked out here, before the thread starts, so the thread
  // doesn't read profile_.
  std::thread([path = inds::ChartFontPathBeside(profile_), size, mine] {
    std::lock_guard<std::mutex> hold(writing);
    if (latest.load() == mine) inds::SaveChartFontSize(path, size);
  }).detach();
}

void ChartWindow::UpdateIndicator() {
  bar_->UpdateIndicator();
  bar_->IndicatorAction()->setToolTip(QString::fromLatin1(ConnectionStateText(context_.link.State())));
}

// Called twice a second by feedTimer_ as well as on notifications, so it repaints only when the
// text has changed.
void ChartWindow::UpdateFeed() {
  if (model_.SetFeedLine(FeedLineText(context_.link.Status()).toStdString())) Repaint();
}

void ChartWindow::Repaint() { surface_->ChartChanged(); }

// Loads nothing: it only redirects what is saved from now on. The panel is saved after the
// assignment, because its path is derived from profile_ at that moment.
void ChartWindow::SetProfile(std::filesystem::path profile) {
  profile_ = std::move(profile);
  oneClick_->Save();
}

int ChartWindow::PaintCount() const { return surface_->paints; }
int ChartWindow::ChartPaintCount() const { return surface_->chartPaints; }
void ChartWindow::SetPaintProbe(inds::Canvas* probe) { surface_->probe = probe; }
const QImage& ChartWindow::Picture() const { return surface_->layers.Picture(); }
QRegion ChartWindow::LastPaintedArea() const { return surface_->lastArea; }

// The series must be recalculated for the new period before scrolling, since the position of the
// newest bar belongs to the new series.
void ChartWindow::ChangePeriod(int32_t period) {
  if (!model_.SetPeriod(period)) return;
  model_.Recalculate();
  model_.ScrollTo(inds::ChartModel::kNewestAlways);
  UpdateScrollBar();
  Repaint();
  UpdateButtons();
  UpdateTitle();
}

// Used for scrolling by mouse and keys, where the scroll bar doesn't know of the move yet;
// Scrolled is the way in from the bar itself.
void ChartWindow::ScrollChart(int32_t first) {
  const int32_t before = model_.Record().firstVisible;
  const int32_t now = model_.ScrollTo(first);
  UpdateScrollBar();
  if (now != before) Repaint();
}

void ChartWindow::ZoomAround(int32_t zoom, int32_t x) {
  if (!model_.ZoomAround(zoom, x)) return;
  UpdateScrollBar();
  Repaint();
}

// Called from the menu action and from the input rules, so the action's check mark is set here for
// both. setChecked doesn't emit `triggered`, so this doesn't call itself again.
void ChartWindow::SetCrosshair(bool on, QPoint at) {
  model_.SetCrosshairMode(on);
  crosshairAction_->setChecked(on);
  // When the mode is switched from the menu, the pointer may be outside the surface; -1, -1 then
  // stands for no position, as it does when the mode is off.
  if (on && surface_->rect().contains(at)) model_.SetCursor(at.x(), at.y());
  else model_.SetCursor(-1, -1);
  surface_->OverlayChanged();
}

// Unlike ZoomAround, this goes back to the newest bars. The layout comes first, because the scroll
// position depends on how many bars now fit.
void ChartWindow::ChangeZoom(int32_t zoom) {
  if (!model_.SetZoom(zoom)) return;
  model_.Layout(model_.ClientRect(), true);
  model_.ScrollTo(inds::ChartModel::kNewest);
  UpdateScrollBar();
  Repaint();
}

void ChartWindow::OpenIndicators() {
  // One dialog per chart: asking again brings the open one to the front.
  if (!indicators_) {
    indicators_ = new IndicatorsDialog(model_, context_.indicators, this);
    indicators_->setAttribute(Qt::WA_DeleteOnClose);
    connect(indicators_, &IndicatorsDialog::closed, this, [this] { OnCommand(kCmdIndicatorsClosed); });
  }
  indicators_->show();
  indicators_->raise();
  indicators_->activateWindow();
}

// The one place where commands from menus, bar buttons and the zoom keys are carried out. Single
// ids are handled in the switch and return; the ranges for chart types, periods and symbols follow
// it.
void ChartWindow::OnCommand(int id) {
  using Flag = inds::ChartModel::Flag;
  const int32_t zoom = model_.Record().zoom;
  switch (id) {
    case kCmdSchemeGreenOnBlack:
      model_.ApplyColorScheme(0);
      Repaint();
      return;
    case kCmdSchemeBlackOnWhite:
      model_.ApplyColorScheme(1);
      Repaint();
      return;
    case kCmdGridToggle:
      model_.ToggleFlag(Flag::Grid);
      Repaint();
      return;
    case kCmdVolumes:
      model_.ToggleFlag(Flag::Volumes);
      Repaint();
      return;
    case kCmdShowDays:
      model_.ToggleFlag(Flag::ShowDays);
      Repaint();
      return;
    // Needs no repaint: the flag is read when the next quotes arrive.
    case kCmdAutoScroll: model_.ToggleFlag(Flag::AutoScroll); return;
    case kCmdChartShift:
      model_.ToggleFlag(Flag::ChartShift);
      model_.ScrollTo(inds::ChartModel::kNewest);
      UpdateScrollBar();
      Repaint();
      return;
    case kCmdRefreshChart: {
      const inds::ChartRecord r = model_.Record();
      context_.history.RefreshSeries(r.symbol, r.period, 0);
      model_.Recalculate();
      model_.ScrollTo(inds::ChartModel::kNewest);
      UpdateScrollBar();
      Repaint();
      return;
    }
    // Zoom doubles and halves, so 4 goes to 8, and 16 is the upper limit.
    case kCmdZoomIn: ChangeZoom(std::min(2 * zoom, 16)); return;
    case kCmdZoomOut: ChangeZoom(zoom / 2); return;
    case kCmdIndicators: OpenIndicators(); return;
    case kCmdIndicatorsClosed:
      // Forgotten here and not only when Qt deletes it, so opening Indicators again straight away
      // makes a new dialog instead of raising the closing one.
      indicators_ = nullptr;
      model_.Layout(model_.ClientRect(), true);
      model_.Recalculate();
      Repaint();
      return;
    default: break;
  }
  if (id >= kCmdBarChart && id < kCmdBarChart + 3) {
    if (!model_.SetChartType(id - kCmdBarChart)) return;
    UpdateButtons();
    Repaint();
  } else if (id >= kCmdFirstPeriod && id < kCmdFirstPeriod + 8) {
    ChangePeriod(inds::kChartPeriods[id - kCmdFirstPeriod]);
  } else if (id >= kCmdFirstSymbol) {
    // The symbol range has no upper end, so it is tested after the others. If the market watch no
    // longer has an entry at that position, the chart keeps its symbol.
    market::MarketWatchEntry e;
    if (!context_.securities.EntryAt(id - kCmdFirstSymbol, e)) return;
    model_.SetSymbol(e.Symbol());
    model_.Recalculate();
    UpdateButtons();
    UpdateTitle();
    UpdateScrollBar();
    Repaint();
  }
}

void ChartWindow::OnInternal(int code) {
  switch (code) {
    case core::NotifyQuotes: {
      // Comes before the series check, because the panel follows every quote while the chart goes
      // on only when its own series has changed.
      oneClick_->OnQuotes();
      if (!model_.PollSeries()) return;
      // The view follows the newest bar only while it is in sight: a user reading older bars
      // stays where he is.
      const bool follow = model_.NewestVisible();
      // `follow` is read before this, so it tells what the user had in view and not what the
      // recalculated series would say.
      model_.Recalculate();
      if (model_.Record().autoScroll && follow) model_.ScrollTo(inds::ChartModel::kNewestAlways);
      UpdateScrollBar();
      Repaint();
      return;
    }
    case core::NotifyConnection:
      UpdateTitle();
      UpdateFeed();
      return;
    case core::NotifyTrades: {
      // Trade lines follow the trades at once; a level being dragged whose order went ends.
      const std::optional<int32_t> dragged = model_.DraggedTicket();
      // The dragged ticket is noted before the refresh, because the refresh may drop that line.
      // The surface is told as well, since its input rules hold a drag state of their own.
      if (model_.RefreshTradeLines() && dragged) surface_->TradeGone(*dragged);
      Repaint();
      return;
    }
    case core::NotifyHistoryData:
      model_.Recalculate();
      // New history can change the bars throughout, so the view goes to the newest one whatever
      // was in sight before.
      model_.ScrollTo(inds::ChartModel::kNewestAlways);
      UpdateScrollBar();
      Repaint();
      return;
    case core::NotifyIndicator:
      UpdateIndicator();
      UpdateFeed();
      return;
    default: return;
  }
}

// Notifications come in as posted events; the type is checked first, which is what makes the cast
// to InternalEvent valid.
bool ChartWindow::event(QEvent* event) {
  if (event->type() == InternalEvent::Type()) {
    OnInternal(static_cast<InternalEvent*>(event)->code());
    return true;
  }
  if (event->type() == QEvent::ApplicationPaletteChange) {
    // The bar's images are drawn in the theme's ink: draw them again.
    shownPeriodImage_ = -2;
    // A clamped type is never -1, so this forces a new image. The period needs -2, because -1 is
    // already its value for a period without an image.
    shownTypeImage_ = -1;
    UpdateButtons();
  }
  return QWidget::event(event);
}

void ChartWindow::closeEvent(QCloseEvent* event) {
  // Emitted while the window is still whole, so listeners can read from it before it is deleted.
  emit closing();
  QWidget::closeEvent(event);
}

}  // namespace fw::ui
