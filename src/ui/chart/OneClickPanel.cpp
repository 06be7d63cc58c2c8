/*
 * A small bar over the chart surface that sends market orders on a single click or key press while
 * it is armed. Its state (shown, armed, notice accepted, volume) is loaded at construction, and
 * changes go through Save() to a background write. ShowState() brings the widgets and shortcuts in
 * line with that state, so code that changes `shown` or `armed` calls it afterwards. Buttons and
 * shortcuts alike end in Send(), which checks arming and volume before ChartTrading gets the
 * order.
 */
#include "ui/chart/OneClickPanel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <thread>

#include "ui/base/MessageBox.h"
#include "ui/chart/ChartTrading.h"
#include "ui/trade/OrderDialog.h"

namespace fw::ui {

// `file` is a function rather than a path: it is asked again at each save, so the answer may
// change during the panel's life.
OneClickPanel::OneClickPanel(const TerminalContext& context, inds::ChartModel& model, ChartTrading& trading,
                             std::function<std::filesystem::path()> file, QWidget* surface)
    : QFrame(surface), context_(context), model_(model), trading_(trading), file_(std::move(file)) {
  setObjectName(QStringLiteral("oneClickPanel"));
  setFrameShape(QFrame::Box);
  setAutoFillBackground(true);
  // A small file read once per chart, as the profile beside it is.
  state_ = inds::LoadOneClick(file_());

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(3, 3, 3, 3);
  row->setSpacing(3);
  sell_ = new QPushButton(this);
  sell_->setObjectName(QStringLiteral("oneClickSell"));
  // The volume is held in hundredths of a lot: 150 stands for 1.5 lots.
  lots_ = new QLineEdit(PriceText(state_.volume / 100.0, 2), this);
  lots_->setObjectName(QStringLiteral("oneClickLots"));
  lots_->setFixedWidth(lots_->fontMetrics().horizontalAdvance(QStringLiteral("000.00")) + 10);
  lots_->setAlignment(Qt::AlignCenter);
  buy_ = new QPushButton(this);
  buy_->setObjectName(QStringLiteral("oneClickBuy"));
  arm_ = new QToolButton(this);
  arm_->setObjectName(QStringLiteral("oneClickArm"));
  arm_->setCheckable(true);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("oneClickState"));
  for (QWidget* w : std::initializer_list<QWidget*>{sell_, lots_, buy_, arm_, status_}) {
    // Only the lots field takes the focus, and only by a click. Tabbing or clicking never leaves
    // the focus on Sell or Buy, where Space would press them.
    w->setFocusPolicy(w == lots_ ? Qt::ClickFocus : Qt::NoFocus);
    row->addWidget(w);
  }
  connect(sell_, &QPushButton::clicked, this, [this] { Send(core::TradeType::Sell); });
  connect(buy_, &QPushButton::clicked, this, [this] { Send(core::TradeType::Buy); });
  connect(arm_, &QToolButton::clicked, this, &OneClickPanel::Arm);
  connect(lots_, &QLineEdit::editingFinished, this, [this] {
    int32_t volume = 0;
    // Text that is not a valid volume stays in the field but does not reach the state, and an
    // unchanged volume causes no write.
    if (ParseLots(lots_->text(), volume) && volume <= inds::one_click_layout::kLargestVolume &&
        volume != state_.volume) {
      state_.volume = volume;
      Save();
    }
  });

  // The shortcuts exist only while armed: unarmed, no key can trade.
  QWidget* chart = surface->parentWidget() ? surface->parentWidget() : surface;
  sellShortcut_ = new QAction(QStringLiteral("Sell"), this);
  buyShortcut_ = new QAction(QStringLiteral("Buy"), this);
  for (QAction* a : {sellShortcut_, buyShortcut_}) {
    // The keys act only while the focus is in this chart's widget or a child of it, so they do not
    // fire for a neighbouring chart.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    chart->addAction(a);
  }
  sellShortcut_->setObjectName(QStringLiteral("oneClickSellShortcut"));
  buyShortcut_->setObjectName(QStringLiteral("oneClickBuyShortcut"));
  connect(sellShortcut_, &QAction::triggered, this, [this] { Send(core::TradeType::Sell); });
  connect(buyShortcut_, &QAction::triggered, this, [this] { Send(core::TradeType::Buy); });

  showAction_ = new QAction(QStringLiteral("One-Click Trading"), this);
  showAction_->setObjectName(QStringLiteral("oneClickAction"));
  showAction_->setCheckable(true);
  // triggered() comes from the user's choice, not from setChecked(), so ShowState() can set the
  // check mark without calling back into SetShown(). The same holds for clicked() on the Arm
  // button.
  connect(showAction_, &QAction::triggered, this, &OneClickPanel::SetShown);

  // Over the top middle of the prices: the overlays' names keep the left, the newest bars the right.
  surface->installEventFilter(this);
  // These calls use the buttons, labels and shortcuts made above, so they have to stay after them.
  ShowState();
  OnQuotes();
  setVisible(state_.shown);
}

// Centres the panel: 300 pixels wide on a surface of 800, it starts at x = 250. On a surface
// narrower than the panel it starts at 0, so its left end stays visible.
void OneClickPanel::Place() {
  const QWidget* surface = parentWidget();
  if (surface) move(std::max((surface->width() - width()) / 2, 0), 18);
}

// Only watches: the resize event still goes on to the surface.
bool OneClickPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) Place();
  return QFrame::eventFilter(watched, event);
}

// Showing the panel again does not bring back the arming that hiding it took away; the user has to
// arm it anew.
void OneClickPanel::SetShown(bool shown) {
  if (shown == state_.shown) return;
  state_.shown = shown;
  // Hiding the panel disarms it: nothing trades unseen.
  if (!shown) state_.armed = false;
  ShowState();
  setVisible(shown);
  Save();
}

void OneClickPanel::Arm(bool on) {
  if (on && !state_.noticeAccepted) {
    if (!AskYesNo(this, QString::fromLatin1(kOneClickNotice), QStringLiteral("One-Click Trading"))) {
      // The click has already flipped the checkable button, so a refusal must set it back to the
      // unchanged state.
      ShowState();
      return;
    }
    // Kept in the state, so later arming does not ask again. Disarming never asks.
    state_.noticeAccepted = true;
  }
  state_.armed = on;
  ShowState();
  Save();
}

void OneClickPanel::Send(core::TradeType type) {
  // Sell and Buy stay clickable while unarmed, so this check is what holds the order back and
  // tells the user why.
  if (!state_.armed) {
    trading_.ShowNote(QStringLiteral("One-click trading is not armed on this chart."));
    return;
  }
  int32_t volume = 0;
  // Reads the field, not state_.volume: the buttons take no focus, so a click on them need not
  // have ended the editing, and the state may still hold the previous volume.
  if (!ParseLots(lots_->text(), volume) || volume > inds::one_click_layout::kLargestVolume) {
    trading_.ShowNote(QStringLiteral("Invalid volume: lots above 0 with at most two decimals."));
    Beep();
    return;
  }
  trading_.OpenMarket(type, volume);
}

// Without an entry for the symbol, or with a bid of 0, the buttons show plain words. The text sets
// the panel's width, so it is resized first and then centred again.
void OneClickPanel::OnQuotes() {
  market::MarketWatchEntry e;
  const bool priced = context_.securities.FindEntry(model_.Symbol(), e) && e.bid > 0;
  const int digits = model_.Record().digits;
  sell_->setText(priced ? QStringLiteral("Sell %1").arg(PriceText(e.bid, digits)) : QStringLiteral("Sell"));
  buy_->setText(priced ? QStringLiteral("Buy %1").arg(PriceText(e.ask, digits)) : QStringLiteral("Buy"));
  adjustSize();
  Place();
}

void OneClickPanel::ShowState() {
  const bool armed = state_.armed;
  arm_->setChecked(armed);
  arm_->setText(armed ? QStringLiteral("Disarm") : QStringLiteral("Arm"));
  status_->setText(armed ? QStringLiteral("One-click armed") : QStringLiteral("One-click off"));
  // Armed, the panel is framed in red: a glance tells a chart that trades on a click.
  setStyleSheet(
      armed ? QStringLiteral("#oneClickPanel { background: palette(window); border: 2px solid #d00000; }")
            : QStringLiteral("#oneClickPanel { background: palette(window); border: 1px solid palette(mid); }"));
  // An empty key sequence frees the keys while unarmed. The tool tips below name these keys and
  // must change along with them.
  sellShortcut_->setShortcut(armed ? QKeySequence(Qt::SHIFT | Qt::Key_F9) : QKeySequence());
  buyShortcut_->setShortcut(armed ? QKeySequence(Qt::SHIFT | Qt::Key_F10) : QKeySequence());
  sellShortcut_->setEnabled(armed);
  buyShortcut_->setEnabled(armed);
  sell_->setToolTip(armed ? QStringLiteral("Sell at the bid (Shift+F9)") : QStringLiteral("Arm to trade"));
  buy_->setToolTip(armed ? QStringLiteral("Buy at the ask (Shift+F10)") : QStringLiteral("Arm to trade"));
  if (showAction_) showAction_->setChecked(state_.shown);
  adjustSize();
  Place();
}

void OneClickPanel::Save() {
  // Written away from the window; of several quick changes of this chart the last one is what
  // stays (the writer outlives a closed chart through the shared count).
  const uint64_t mine = ++saves_->latest;
  // The thread gets copies of the path, the state and the shared counter, and touches no member,
  // since the panel may be gone by the time it runs.
  std::thread([path = file_(), state = state_, mine, saves = saves_] {
    std::lock_guard<std::mutex> hold(saves->writing);
    // Compared under the lock. If checked before it, an older save could pass, wait for a newer
    // one to finish and then overwrite it. With saves 5 and 6 pending, 5 finds 6 as the latest and
    // writes nothing; if 5 is already writing, 6 waits and writes last.
    if (saves->latest.load() == mine) inds::SaveOneClick(path, state);
  }).detach();
}

}  // namespace fw::ui
