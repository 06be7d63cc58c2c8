// The order dialogs against small scripted trade servers: what each button sends, the results,
// requotes and refusals they show, the countdown of requested prices (on a test clock), input
// that is refused before anything is sent, and the way from the Trade dialog to Close Trade.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <variant>

#include "support/FakeServer.h"
#include "ScriptedTradeServer.h"
#include "UiTestSupport.h"
#include "core/InstallFolder.h"
#include "core/Notify.h"
#include "core/ServerSettings.h"
#include "core/SoundTable.h"
#include "link/ServerConnection.h"
#include "link/ServerReplies.h"
#include "support/SymbolFixtures.h"
#include "trading/TradeTable.h"
#include "ui/base/InternalMessage.h"
#include "ui/trade/NewOrderDialog.h"
#include "ui/trade/TicketDialog.h"
#include "ui/trade/MakeTradeDialogs.h"
#include "ui/trade/TradeList.h"

using namespace fw;
namespace st = fw::session::test;
using core::TradeRecord;
using test::Answer;
using test::DropMidReply;
using test::NoAnswer;
using test::Reply;
using test::TradeServer;
using test::UseServer;

namespace {

// Stands in for the real sound output and keeps the names of the files asked for. The mutex allows
// Play and Take to be called from different threads.
class RecordingPlayer : public core::SoundPlayer {
 public:
  void Play(const std::string& path) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Keeps the file name alone, so tests can compare with "Ok.wav" wherever the sounds are
    // installed.
    played_.push_back(std::filesystem::path(path).filename().string());
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns the list and empties it under one lock, so a sound played meanwhile is neither lost
    // nor reported twice. A later Take sees only what was played since.
    return std::exchange(played_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> played_;
};

// Execution mode is 0 for request, 1 for instant and 2 for market. The dialogs choose their
// buttons and price fields by it.
core::SymbolRecord Symbol(const char* name, int16_t index, int digits, int executionMode, int tradeAllowed = 1,
                          int inverted = 0) {
  test::SymbolInfo info;
  info.name = name;
  info.symbolIndex = index;
  info.digits = digits;
  info.invertedQuotes = inverted;
  core::SymbolRecord s = test::MakeSymbol(info);
  s.SetI32(core::SymbolRecord::kExecutionMode, executionMode);
  s.SetI32(core::SymbolRecord::kTradeAllowed, tradeAllowed);
  return s;
}

// Volume is in hundredths of a lot, so 200 shows as "2.00". Type 0 is a buy, 1 a sell, and 2 and
// up are pending orders. The current price goes into the close price field.
TradeRecord Trade(int32_t ticket, const char* symbol, int16_t type, int32_t volume, double open, double current) {
  TradeRecord t = test::MakeTrade(ticket, symbol, type, volume, open);
  t.SetF64(TradeRecord::kClosePrice, current);
  return t;
}

// Bid first, then ask. A buy opens at the ask and a sell at the bid; closing a buy uses the bid.
const link::Requote kPrices{1.5000, 1.5003};
// Differs from the live EURUSD quote 1.2345 / 1.2347, so a price that was sent again can be told
// from the first one.
const link::Requote kRequote{1.2350, 1.2352};

// Null when there is no request i or it is of another kind. The pointer leads into the vector, so
// it is good only as long as the vector is: tests that use it over several lines keep a local copy
// of the requests.
template <typename T>
const T* As(const std::vector<link::ClientRequest>& requests, size_t i) {
  return i < requests.size() ? std::get_if<T>(&requests[i]) : nullptr;
}

}  // namespace

// A test usually scripts a TradeServer, points the settings at it with UseServer, opens a dialog
// and drives it by keys and clicks, then looks at the captions, messages and sounds and at the
// requests the server took down. The database and trade table are rebuilt for each test; the
// clock, the sound recorder and the notification box last for the whole run.
class OrderDialogsTest : public QObject {
  Q_OBJECT

  std::shared_ptr<RecordingPlayer> player_ = std::make_shared<RecordingPlayer>();
  std::unique_ptr<market::SecuritiesDatabase> db_;
  std::unique_ptr<trading::TradeTable> trades_;
  ui::OrderDialogTiming timing_;  // the test's clock; every dialog's countdowns follow it
  std::shared_ptr<core::NotificationBox> notices_ = std::make_shared<core::NotificationBox>();
  // The start value is arbitrary and is not reset between tests. Only the seconds added after
  // prices arrive matter.
  int64_t clock_ = 1'700'000'000;
  // Counts up once per test, giving each one a profile folder of its own, so no symbols file
  // carries over.
  int folder_ = 0;

  // qFatal ends the whole run and names the missing widget, which is easier to trace than a crash
  // on a null pointer.
  template <typename W>
  static W* Find(QWidget* dialog, const char* name) {
    W* w = dialog->findChild<W*>(QString::fromLatin1(name));
    if (!w) qFatal("no widget %s", name);
    return w;
  }
  static QPushButton* Button(QWidget* d, const char* name) { return Find<QPushButton>(d, name); }
  static QString Caption(QWidget* d) { return Find<QLabel>(d, "title")->text(); }
  // Uses real key events instead of setText, so the dialog reacts as it does to a user's typing.
  // The old text is selected and erased first; an empty text therefore just clears the field.
  static void Type(QWidget* d, const char* field, const QString& text) {
    auto* e = Find<QLineEdit>(d, field);
    e->setFocus();
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, text);
  }
  // A mouse click on a disabled button has no effect, which secondClickWhileSendingDoesNothing
  // relies on.
  static void Click(QWidget* d, const char* name) { QTest::mouseClick(Button(d, name), Qt::LeftButton); }

  // The dialog deletes itself on closing and the QPointer then turns null. That is why "!d" is the
  // check for a closed dialog throughout, and why tests delete a dialog that is still open
  // themselves.
  template <typename D>
  static QPointer<D> Show(D* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return QPointer<D>(dialog);
  }
  // Built anew for each dialog, so a test that changes timing_ must do so before it opens one.
  ui::TerminalContext Context() {
    ui::TerminalContext context = test::ContextOf(*db_, *trades_);
    context.orderTiming = timing_;
    context.notices = notices_;
    return context;
  }
  QPointer<ui::NewOrderDialog> NewOrder(const char* symbol) {
    return Show(new ui::NewOrderDialog(Context(), symbol, nullptr));
  }
  QPointer<ui::TicketDialog> OpenTrade(ui::TicketDialog::Kind kind, int32_t ticket) {
    return Show(new ui::TicketDialog(kind, ticket, Context(), nullptr));
  }

 private slots:
  void initTestCase() {
    core::SoundTable::Instance().Build();
    core::SoundTable::Instance().SetPlayer(player_);
    // The lambda reads clock_ at each call, so adding to clock_ moves the countdown of a dialog
    // that is already open.
    timing_.now = [this] { return clock_; };
    // A short tick lets the dialog notice a changed clock within a few milliseconds of real time.
    timing_.tickMs = 10;
  }
  // The sound table is a singleton and outlives this object, so it must let go of the recorder.
  void cleanupTestCase() { core::SoundTable::Instance().SetPlayer(nullptr); }

  void init() {
    db_ = std::make_unique<market::SecuritiesDatabase>(core::ProfilesFolder() / std::to_string(++folder_));
    std::filesystem::create_directories(db_->SymbolsFile().parent_path());
    // Instant, request and market execution, one not tradable, one inverted.
    db_->ReplaceSymbols({Symbol("EURUSD", 1, 4, 1), Symbol("GBPUSD", 2, 4, 0), Symbol("USDJPY", 3, 2, 2),
                         Symbol("USDCHF", 4, 4, 1, 0), Symbol("USDCAD", 5, 4, 1, 1, 1)});
    // USDCHF is shown along with the others, so its absence from the New Order list can only come
    // from its trade flag.
    for (const char* name : {"EURUSD", "USDCHF", "GBPUSD", "USDJPY", "USDCAD"}) db_->ShowSymbol(name);
    // Symbol index, time, bid and ask lead each record. GBPUSD, index 2, gets no quote: its prices
    // have to come from a request.
    const core::QuoteRecord quotes[] = {{1, 1000, 1.2345f, 1.2347f, 1.3f, 1.1f},
                                        {3, 1000, 110.50f, 110.53f, 111, 110},
                                        {5, 1000, 1.3600f, 1.3603f, 1.4f, 1.3f}};
    db_->ApplyQuotes(quotes, 3);
    trades_ = std::make_unique<trading::TradeTable>(*db_);
    // The mix serves the ticket tests: 102 is the one EURUSD sell opposite the buy 101, 105 is a
    // pending order, and 201 is a buy on the request execution symbol. The order counts as well,
    // since the last test picks rows 0 and 4 for 101 and 105.
    const TradeRecord trades[] = {
        Trade(101, "EURUSD", 0, 200, 1.2000, 1.2345), Trade(102, "EURUSD", 1, 100, 1.2400, 1.2347),
        Trade(103, "EURUSD", 0, 100, 1.2100, 1.2345), Trade(104, "GBPUSD", 1, 100, 1.5100, 1.5003),
        Trade(105, "EURUSD", 3, 100, 1.2500, 1.2345), Trade(201, "GBPUSD", 0, 100, 1.4900, 1.5000)};
    QVERIFY(trades_->SetTrades(trades, 6));
    // Set again for each test because the requote test changes it.
    timing_.requoteMs = 5000;
    // Drops sounds left over from the test before.
    player_->Take();
  }
  void cleanup() {
    // A failed check can leave a dialog open; it must not outlive the stores it reads.
    std::vector<QPointer<ui::OrderDialog>> open;
    // The dialogs are gathered before the first is deleted. Deleting one may take another with it,
    // and its QPointer then holds null, which delete ignores.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<ui::OrderDialog*>(w)) open.emplace_back(d);
    for (auto& d : open) delete d.data();
    // The table was built on the database, so it goes first.
    trades_.reset();
    db_.reset();
  }

  void newOrderOffersTradableSymbolsAndSetsUpByExecution() {
    // Nothing is sent in this test, so a port without a server will do.
    UseServer(test::ClosedPort());
    auto d = NewOrder("GBPUSD");
    auto* symbols = Find<QComboBox>(d, "symbol");
    QStringList names;
    for (int i = 0; i < symbols->count(); ++i) names << symbols->itemText(i);
    QCOMPARE(names, QStringList({"EURUSD", "GBPUSD", "USDJPY", "USDCAD"}));  // USDCHF is not tradable
    QCOMPARE(symbols->currentText(), QStringLiteral("GBPUSD"));
    QCOMPARE(Caption(d), QStringLiteral("New Order"));
    QCOMPARE(Find<QLineEdit>(d, "lots")->text(), QStringLiteral("1.00"));
    QCOMPARE(Find<QComboBox>(d, "pendingType")->currentText(), QStringLiteral("Buy Limit"));
    // Request execution: prices must be asked for first.
    QVERIFY(Button(d, "request")->isEnabled());
    QVERIFY(!Button(d, "buy")->isEnabled() && !Button(d, "sell")->isEnabled());
    QCOMPARE(Find<QLineEdit>(d, "requestedBuy")->text(), QStringLiteral("[request]"));
    QVERIFY(Button(d, "request")->isDefault());
    // Instant execution: live prices, Buy and Sell at once.
    symbols->setCurrentIndex(0);
    QVERIFY(!Button(d, "request")->isEnabled());
    QVERIFY(Button(d, "buy")->isEnabled() && Button(d, "sell")->isEnabled());
    // isVisibleTo(d) asks whether the widget would show when the dialog does, so it does not
    // depend on the window really being on screen.
    QVERIFY(Find<ui::PriceBox>(d, "liveBuy")->isVisibleTo(d));
    QVERIFY(!Find<QLineEdit>(d, "requestedBuy")->isVisibleTo(d));
    QTRY_COMPARE(Find<ui::PriceBox>(d, "liveBuy")->Text(), QStringLiteral("1.2347"));
    QCOMPARE(Find<ui::PriceBox>(d, "liveSell")->Text(), QStringLiteral("1.2345"));
    // The quote was given as a float, and 1.2347f differs from 1.2347 by about 3.5e-8, far more
    // than QCOMPARE allows for doubles. It passes only because the price is brought back to its
    // four decimals on the way.
    QCOMPARE(d->Ask(), 1.2347);
    delete d;
    // An unknown symbol preselects the first.
    auto other = NewOrder("XAUUSD");
    QCOMPARE(Find<QComboBox>(other, "symbol")->currentText(), QStringLiteral("EURUSD"));
    delete other;
  }

  // The price request sends the same rounded volume as the order (0.29 lots is 29 in both), the
  // requested prices count down, and the order uses them.
  void requestedPricesRoundedVolumeAndOrder() {
    TradeServer server({Reply(link::BuildPricesReply(0, kPrices)), Reply(link::BuildOrderReply(0, {}))});
    UseServer(server.Port());
    auto d = NewOrder("GBPUSD");
    // 0.29 * 100 is 28.999999999999996 in a double. Cutting off the fraction would send 28, so the
    // 29 expected below proves the rounding.
    Type(d, "lots", QStringLiteral("0.29"));
    Click(d, "request");
    // The caption and buttons must change within the click itself, before any reply, so these
    // checks do not wait.
    QCOMPARE(Caption(d), QStringLiteral("New Order...Requesting"));
    QVERIFY(!Button(d, "request")->isEnabled() && !Button(d, "send")->isEnabled());
    // The 5 is the number of seconds left. It stands still until the test moves clock_.
    QTRY_COMPARE(Caption(d), QStringLiteral("New Order...5"));
    QCOMPARE(Find<QLineEdit>(d, "requestedSell")->text(), QStringLiteral("1.5000"));
    QCOMPARE(Find<QLineEdit>(d, "requestedBuy")->text(), QStringLiteral("1.5003"));
    QVERIFY(Button(d, "buy")->isEnabled() && Button(d, "sell")->isEnabled() && Button(d, "send")->isEnabled());
    QVERIFY(!Button(d, "request")->isEnabled());
    QCOMPARE(player_->Take(), std::vector<std::string>{"Ok.wav"});
    // Three of the five seconds pass, leaving 2. The next check has to wait for a tick to read the
    // new time.
    clock_ += 3;
    QTRY_COMPARE(Caption(d), QStringLiteral("New Order...2"));
    Click(d, "buy");
    QCOMPARE(Caption(d), QStringLiteral("New Order...Sending"));
    QTRY_VERIFY(!d);  // done: the dialog closes
    QCOMPARE(player_->Take(), std::vector<std::string>{"Ok.wav"});
    const auto requests = server.Requests();
    QCOMPARE(requests.size(), size_t(2));
    QVERIFY(As<link::PricesRequest>(requests, 0));
    QCOMPARE(As<link::PricesRequest>(requests, 0)->symbol, std::string("GBPUSD"));
    QCOMPARE(As<link::PricesRequest>(requests, 0)->volume, 29);
    const auto* order = As<link::OpenOrderRequest>(requests, 1);
    QVERIFY(order);
    QVERIFY(order->checksumValid);
    QCOMPARE(order->order.Volume(), 29);
    QCOMPARE(order->order.Type(), 0);
    // A buy takes the requested ask, 1.5003, as it came from the server.
    QCOMPARE(order->order.Price(), kPrices.ask);
  }

  void requestedPricesExpireAtTheSixthSecond() {
    TradeServer server({Reply(link::BuildPricesReply(0, kPrices))});
    UseServer(server.Port());
    auto d = NewOrder("GBPUSD");
    Click(d, "request");
    QTRY_COMPARE(Caption(d), QStringLiteral("New Order...5"));
    // Discards the "Ok.wav" of the arriving prices, so the later checks see the sound of the
    // expiry alone.
    player_->Take();
    // At exactly five seconds the caption reads 0 and the prices still hold; one more second ends
    // them. Moving this limit by one would break either this pair of checks or the next.
    clock_ += 5;
    QTRY_COMPARE(Caption(d), QStringLiteral("New Order...0"));
    QVERIFY(Button(d, "buy")->isEnabled());  // still usable in the fifth second
    QVERIFY(player_->Take().empty());
    clock_ += 1;
    QTRY_COMPARE(Caption(d), QStringLiteral("New Order"));
    QVERIFY(!Button(d, "buy")->isEnabled() && !Button(d, "sell")->isEnabled());
    QCOMPARE(player_->Take(), std::vector<std::string>{"timeout.wav"});
    QCOMPARE(Find<QLineEdit>(d, "requestedBuy")->text(), QStringLiteral("1.5003"));  // shown, not usable
    QVERIFY(Button(d, "request")->isEnabled());                                      // a new Request is possible
    delete d;
  }

  void changingTheLotsEndsTheCountdown() {
    TradeServer server({Reply(link::BuildPricesReply(0, kPrices))});
    UseServer(server.Port());
    auto d = NewOrder("GBPUSD");
    Click(d, "request");
    QTRY_COMPARE(Caption(d), QStringLiteral("New Order...5"));
    // The prices were asked for 1.00 lots and do not hold for another volume, so the edit drops
    // them at once and Request has to be pressed again.
    Type(d, "lots", QStringLiteral("2"));
    QCOMPARE(Caption(d), QStringLiteral("New Order"));
    QVERIFY(!Button(d, "buy")->isEnabled());
    QVERIFY(Button(d, "request")->isEnabled());
    QCOMPARE(Find<QLineEdit>(d, "requestedBuy")->text(), QStringLiteral("[request]"));
    delete d;
  }

  // A requote on an instant symbol: accepted re-sends at the new price; declined and unanswered
  // bring the buttons back without a message.
  void requoteAcceptedDeclinedAndTimedOut() {
    enum How { Accept, Decline, TimeOut };
    for (How how : {Accept, Decline, TimeOut}) {
      // Code 24 with prices is a requote. The second answer is used only when the offer is
      // accepted; the other two ways must leave it at one connection.
      TradeServer server({Reply(link::BuildOrderReply(24, kRequote)), Reply(link::BuildOrderReply(0, {}))});
      UseServer(server.Port());
      // Long enough to see the dialog before it goes by itself.
      timing_.requoteMs = how == TimeOut ? 1000 : 60000;
      test::MessageRecorder messages;
      player_->Take();
      auto d = NewOrder("EURUSD");
      Click(d, "buy");
      QTRY_VERIFY(d->Requote());
      QPointer<ui::RequoteDialog> requote = d->Requote();
      QCOMPARE(player_->Take(), std::vector<std::string>{"timeout.wav"});
      // With the one-second limit the requote dialog could vanish between these checks, so its
      // texts are read only in the two long cases.
      if (how != TimeOut) {
        QCOMPARE(requote->PricesText(), QStringLiteral("New prices: 1.2350 / 1.2352"));
        QCOMPARE(requote->MessageText(), QStringLiteral("Do you want to BUY 1.00 EURUSD at 1.2352?"));
      }
      if (how == Accept) {
        Click(requote, "ok");
        QTRY_VERIFY(!d);
        const auto requests = server.Requests();
        QCOMPARE(requests.size(), size_t(2));
        // The order goes out again at the requote's ask, 1.2352, with its volume of 100 unchanged.
        QCOMPARE(As<link::OpenOrderRequest>(requests, 1)->order.Price(), kRequote.ask);
        QCOMPARE(As<link::OpenOrderRequest>(requests, 1)->order.Volume(), 100);
      } else {
        // On TimeOut nothing is clicked and the wait below lasts until the requote dialog closes
        // by itself after 1000 ms, well inside the default limit of QTRY_VERIFY.
        if (how == Decline) Click(requote, "cancel");
        QTRY_VERIFY(!requote);
        QCOMPARE(Caption(d), QStringLiteral("New Order"));
        QVERIFY(Button(d, "buy")->isEnabled() && Button(d, "sell")->isEnabled() && Button(d, "send")->isEnabled());
        QVERIFY(messages.messages.empty());
        QCOMPARE(server.Connections(), 1);
        delete d;
      }
    }
  }

  // Failures show "<text> (0x%02X)" in an "Error" box with sound 3 and leave the dialog usable.
  void failuresShowTheCodeAndRestoreTheDialog() {
    // An empty list of answers means that no server is started and the dialog is sent to a closed
    // port.
    struct Case {
      const char* name;
      std::vector<Answer> answers;  // none: the server is down
      QString message;
    };
    // The second case has the requote code 24 but prices of 0, so there is nothing to offer and it
    // must end as an ordinary error. 24 is 0x18 in the text.
    std::vector<Case> cases = {
        {"server down", {}, "No connection. (0x11)"},
        {"requote without prices", {Reply(link::BuildOrderReply(24, {0, 0}))}, "Price changed. (0x18)"},
        {"drop mid-reply", {DropMidReply(link::BuildOrderReply(24, kRequote))}, "Operation failed. (0x02)"},
    };
    // Each refusal the server can send, and one it never defined.
    const std::pair<int, const char*> refusals[] = {{3, "Invalid price. (0x03)"},
                                                    {6, "Invalid login. (0x06)"},
                                                    {7, "Timeout error (0x07)"},
                                                    {8, "Invalid price. (0x08)"},
                                                    {9, "Market is closed. (0x09)"},
                                                    {10, "Trade is stopped. (0x0A)"},
                                                    {11, "Not enough money. (0x0B)"},
                                                    {12, "Price changed. (0x0C)"},
                                                    {13, "Unable to quote - please try later. (0x0D)"},
                                                    {14, "Aborted by broker. (0x0E)"},
                                                    {19, "Invalid stops. (0x13)"},
                                                    {22, "Invalid volume. (0x16)"},
                                                    {40, "Operation failed. (0x28)"}};
    // The text is both the expected message and the name shown when a check fails. The code
    // appears in it as two hex digits: 10 is 0x0A, 22 is 0x16, and the undefined 40 is 0x28 with
    // the general "Operation failed." text.
    for (const auto& [code, text] : refusals)
      cases.push_back({text, {Reply(link::BuildOrderReply(code, {}))}, QString::fromLatin1(text)});
    for (const Case& c : cases) {
      std::unique_ptr<TradeServer> server;
      if (c.answers.empty()) {
        UseServer(test::ClosedPort());
      } else {
        server = std::make_unique<TradeServer>(c.answers);
        UseServer(server->Port());
      }
      test::MessageRecorder messages;
      auto d = NewOrder("EURUSD");
      Click(d, "sell");
      QTRY_COMPARE(messages.messages.size(), size_t(1));
      QCOMPARE(messages.messages[0].text, c.message);
      QCOMPARE(messages.messages[0].caption, QStringLiteral("Error"));
      QCOMPARE(messages.messages[0].icon, QMessageBox::Critical);
      QCOMPARE(player_->Take(), std::vector<std::string>{"timeout.wav"});
      QCOMPARE(Caption(d), QStringLiteral("New Order"));
      QVERIFY2(Button(d, "buy")->isEnabled() && Button(d, "sell")->isEnabled() && Button(d, "send")->isEnabled(),
               c.name);
      // EURUSD has instant execution, so Request must stay disabled when the other buttons are
      // restored.
      QVERIFY(!Button(d, "request")->isEnabled());
      QVERIFY(d->Requote() == nullptr);
      delete d;
    }
  }

  // Request execution cannot be requoted: 24 is "Price changed." and Request comes back.
  void requoteOnRequestExecutionIsAnError() {
    // The refusal carries the same prices that open a requote dialog for an instant symbol, so the
    // different outcome comes from the execution mode alone.
    TradeServer server({Reply(link::BuildPricesReply(0, kPrices)), Reply(link::BuildOrderReply(24, kRequote))});
    UseServer(server.Port());
    test::MessageRecorder messages;
    auto d = NewOrder("GBPUSD");
    Click(d, "request");
    QTRY_COMPARE(Caption(d), QStringLiteral("New Order...5"));
    Click(d, "buy");
    QTRY_COMPARE(messages.messages.size(), size_t(1));
    QCOMPARE(messages.messages[0].text, QStringLiteral("Price changed. (0x18)"));
    QVERIFY(d->Requote() == nullptr);
    QCOMPARE(Caption(d), QStringLiteral("New Order"));
    // The failed order uses up the requested prices: Buy is disabled until new ones are asked for.
    QVERIFY(Button(d, "request")->isEnabled());
    QVERIFY(!Button(d, "buy")->isEnabled());
    delete d;
  }

  void marketExecutionSendsPriceZeroAndInvertedQuotesExchangeSides() {
    struct Case {
      const char* symbol;
      const char* button;
      int type;
      double price;
    };
    // USDJPY has market execution and sends 0. USDCAD is quoted 1.3600 / 1.3603 but inverted, so
    // its buy goes out at 1.3600 and its sell at 1.3603. EURUSD shows the usual side for
    // comparison: a sell at the bid.
    const Case cases[] = {{"USDJPY", "buy", 0, 0.0},
                          {"USDCAD", "buy", 0, 1.3600},
                          {"USDCAD", "sell", 1, 1.3603},
                          {"EURUSD", "sell", 1, 1.2345}};
    for (const Case& c : cases) {
      TradeServer server({Reply(link::BuildOrderReply(0, {}))});
      UseServer(server.Port());
      auto d = NewOrder(c.symbol);
      // The quote reaches the dialog through the event loop. Clicking before it is there would
      // send no useful price.
      QTRY_VERIFY(d->Bid() > 0);
      Click(d, c.button);
      QTRY_VERIFY(!d);
      const auto requests = server.Requests();
      QCOMPARE(requests.size(), size_t(1));
      QCOMPARE(As<link::OpenOrderRequest>(requests, 0)->order.Type(), c.type);
      QCOMPARE(As<link::OpenOrderRequest>(requests, 0)->order.Price(), c.price);
    }
  }

  void pendingOrderSendsTheTypedPriceAndStops() {
    TradeServer server({Reply(link::BuildOrderReply(0, {}))});
    UseServer(server.Port());
    auto d = NewOrder("EURUSD");
    // The list starts with Buy Limit, which is order type 2, so the type sent is the list index
    // plus 2: index 3 becomes type 5.
    Find<QComboBox>(d, "pendingType")->setCurrentIndex(3);  // Sell Stop
    Type(d, "atPrice", QStringLiteral("1.2200"));
    Type(d, "stopLoss", QStringLiteral("1.2300"));
    Type(d, "takeProfit", QStringLiteral("1.2000"));
    Click(d, "send");
    QTRY_VERIFY(!d);
    const auto requests = server.Requests();
    const auto* order = As<link::OpenOrderRequest>(requests, 0);
    QVERIFY(order);
    QCOMPARE(order->order.Type(), 5);
    QCOMPARE(order->order.Price(), 1.22);
    QCOMPARE(order->order.StopLoss(), 1.23);
    QCOMPARE(order->order.TakeProfit(), 1.2);
  }

  // Refused before anything is sent: the click changes nothing and no connection is made.
  void badInputSendsNothing() {
    // The script is empty, and the connection count at the end shows that neither dialog got as
    // far as connecting.
    TradeServer server({});
    UseServer(server.Port());
    struct Case {
      const char* field;
      const char* text;
    };
    // Several texts are ones a plain number parser would take: "1e9", "nan" and "inf" parse as
    // doubles, "1x" begins with a number, and "0.123" is finer than a hundredth of a lot.
    const Case cases[] = {{"lots", "abc"},      {"lots", "0"},        {"lots", "-1"},       {"lots", "1e9"},
                          {"lots", "0.123"},    {"lots", "99999999"}, {"lots", ""},         {"stopLoss", "-1"},
                          {"takeProfit", "1x"}, {"stopLoss", "nan"},  {"takeProfit", "inf"}};
    auto d = NewOrder("EURUSD");
    for (const Case& c : cases) {
      // Puts good lots back first, so in the stop and profit cases the field under test is the one
      // that is wrong.
      Type(d, "lots", QStringLiteral("1.00"));
      Type(d, c.field, QString::fromLatin1(c.text));
      for (const char* button : {"buy", "sell", "send"}) {
        Click(d, button);
        // The worker would be started within the click, so it can be checked at once without
        // waiting.
        QVERIFY2(!d->WorkerRunning(), c.text);
        QCOMPARE(Caption(d), QStringLiteral("New Order"));
        QVERIFY(Button(d, button)->isEnabled());
      }
      // Clears the bad text; a leftover stop would have the next case refused for the wrong
      // reason.
      Type(d, c.field, QString());
    }
    delete d;
    // A request with bad lots is refused as well.
    auto r = NewOrder("GBPUSD");
    Type(r, "lots", QStringLiteral("abc"));
    Click(r, "request");
    QVERIFY(!r->WorkerRunning());
    QVERIFY(Button(r, "request")->isEnabled());
    delete r;
    QCOMPARE(server.Connections(), 0);
  }

  void secondClickWhileSendingDoesNothing() {
    TradeServer server({Reply(link::BuildOrderReply(0, {}))});
    // Holds the answer back, so the dialog is certain to be still sending while the extra clicks
    // and the Return key arrive.
    server.Hold();
    UseServer(server.Port());
    auto d = NewOrder("EURUSD");
    Click(d, "buy");
    QVERIFY(d->WorkerRunning());
    for (const char* b : {"buy", "sell", "send", "request"}) Click(d, b);
    QTest::keyClick(Find<QLineEdit>(d, "lots"), Qt::Key_Return);
    QCOMPARE(Caption(d), QStringLiteral("New Order...Sending"));
    // Waits until the server has the request, so the answer is released only after the first order
    // has truly arrived.
    QTRY_COMPARE(server.Requests().size(), size_t(1));
    server.Release();
    QTRY_VERIFY(!d);
    QCOMPARE(server.Connections(), 1);
  }

  // A server that never answers: the receive times out and the dialog is usable again.
  void stallPastTheSocketTimeout() {
    TradeServer server({NoAnswer()});
    server.Hold();
    UseServer(server.Port());
    test::MessageRecorder messages;
    // A short socket time-out for the dialog's connection: ten waits of 50 ms give up.
    const link::TransportTimings kept = link::ServerConnection::DefaultTimings();
    link::TransportTimings quick = kept;
    quick.socketTimeout = std::chrono::milliseconds(50);
    quick.retryWait = std::chrono::milliseconds(5);
    link::ServerConnection::SetDefaultTimings(quick);
    auto d = NewOrder("EURUSD");
    // The dialog's connection took the short timings when the dialog was built, so the defaults
    // can be restored before the click.
    link::ServerConnection::SetDefaultTimings(kept);
    Click(d, "buy");
    // Ten waits of 50 ms are about half a second plus the retry pauses; 10 seconds leaves room for
    // a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(messages.messages.size(), size_t(1), 10000);
    server.Release();
    QCOMPARE(messages.messages[0].text, QStringLiteral("Operation failed. (0x02)"));
    QCOMPARE(Caption(d), QStringLiteral("New Order"));
    QVERIFY(Button(d, "buy")->isEnabled());
    delete d;
  }

  // Closing while the worker waits on a silent server wakes it at once; nothing reaches the
  // closed dialog afterwards.
  void closingWhileTheWorkerWaits() {
    TradeServer server({NoAnswer()});
    server.Hold();
    UseServer(server.Port());
    test::MessageRecorder messages;
    auto d = NewOrder("EURUSD");
    Click(d, "buy");
    // Once the request has arrived the worker has nothing left but to wait for the answer, which
    // is the state this test is about.
    QTRY_COMPARE(server.Requests().size(), size_t(1));
    QTest::keyClick(d, Qt::Key_Escape);
    QTRY_VERIFY(!d);
    // Released only after the dialog is gone, which proves that closing did not depend on the
    // server letting go.
    server.Release();
    QTest::qWait(50);  // a stray queued report would arrive here
    QVERIFY(messages.messages.empty());
  }

  // With requested prices ready, Enter in a field still does not trade: only the focus on Buy
  // or Sell sends a market order from the keyboard.
  void enterInAFieldNeverSendsAMarketOrder() {
    TradeServer server({Reply(link::BuildPricesReply(0, kPrices))});
    UseServer(server.Port());
    auto d = NewOrder("GBPUSD");
    // Focus, and with it the default button, follows the keyboard only in an active window, so the
    // test waits for activation first.
    d->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d));
    auto* lots = Find<QLineEdit>(d, "lots");
    lots->setFocus();
    // With no prices yet, Return in a field presses Request. The volume of 100 checked below is
    // the preset 1.00 lots.
    QTest::keyClick(lots, Qt::Key_Return);
    QTRY_COMPARE(Caption(d), QStringLiteral("New Order...5"));
    QCOMPARE(As<link::PricesRequest>(server.Requests(), 0)->volume, 100);
    QVERIFY(!Button(d, "buy")->isDefault());
    QVERIFY(!Button(d, "sell")->isDefault());
    lots->setFocus();
    QTest::keyClick(lots, Qt::Key_Return);
    // Had Return started an order, the worker would be running already and the caption would read
    // "Sending".
    QVERIFY(!d->WorkerRunning());
    QCOMPARE(Caption(d), QStringLiteral("New Order...5"));
    // The focus is what makes Sell the default button; Return then trades at the requested bid.
    Button(d, "sell")->setFocus();
    QVERIFY(Button(d, "sell")->isDefault());
    QTest::keyClick(Button(d, "sell"), Qt::Key_Return);
    QTRY_COMPARE(server.Requests().size(), size_t(2));
    QCOMPARE(As<link::OpenOrderRequest>(server.Requests(), 1)->order.Type(), 1);
    QCOMPARE(As<link::OpenOrderRequest>(server.Requests(), 1)->order.Price(), kPrices.bid);
    // The script has no answer for the order, so the dialog is deleted here without waiting for
    // one.
    delete d;
  }

  // Enter presses the button of the part being edited, from every field in each execution mode:
  // the pending part's fields only place the pending order, the shared fields at most ask for
  // prices, and a market order needs the focus on Buy or Sell.
  void enterPressesTheButtonOfThePartBeingEdited() {
    TradeServer server({});  // reads each request and never answers
    UseServer(server.Port());
    // Names the request that Return should cause; Nothing means that no worker may start.
    enum Sent { Nothing, Prices, Buy, Sell, Pending };
    struct Case {
      const char* symbol;
      const char* field;
      Sent sent;
    };
    std::vector<Case> cases;
    for (const char* symbol : {"EURUSD", "USDJPY"}) {  // instant and market execution
      for (const char* field : {"symbol", "lots", "stopLoss", "takeProfit"}) cases.push_back({symbol, field, Nothing});
      for (const char* field : {"pendingType", "atPrice", "send"}) cases.push_back({symbol, field, Pending});
      cases.push_back({symbol, "sell", Sell});
      cases.push_back({symbol, "buy", Buy});
    }
    // Request execution: Buy and Sell wait for requested prices (the test above).
    for (const char* field : {"symbol", "lots", "stopLoss", "takeProfit", "request"})
      cases.push_back({"GBPUSD", field, Prices});
    for (const char* field : {"pendingType", "atPrice", "send"}) cases.push_back({"GBPUSD", field, Pending});
    for (const Case& c : cases) {
      const QByteArray name = QByteArray(c.symbol) + " " + c.field;
      // One server serves the whole table and its log keeps growing, so the number of requests so
      // far is also the index of the next one.
      const size_t before = server.Requests().size();
      auto d = NewOrder(c.symbol);
      d->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(d));
      // Filled in for every case, because the pending order needs a valid price. 1.2000 is none of
      // the live prices, so it can be recognised in the request.
      Type(d, "atPrice", QStringLiteral("1.2000"));
      auto* field = Find<QWidget>(d, c.field);
      field->setFocus();
      // The key press tests the focus rule, so it must wait until the field really has the focus.
      QTRY_COMPARE(QApplication::focusWidget(), field);
      QTest::keyClick(field, Qt::Key_Return);
      if (c.sent == Nothing) {
        QVERIFY2(!d->WorkerRunning(), name);
        QCOMPARE(Caption(d), QStringLiteral("New Order"));
      } else {
        QTRY_COMPARE(server.Requests().size(), before + 1);
        const auto requests = server.Requests();
        if (c.sent == Prices) {
          QVERIFY2(As<link::PricesRequest>(requests, before), name);
        } else {
          const auto* order = As<link::OpenOrderRequest>(requests, before);
          QVERIFY2(order, name);
          // Buy is 0 and Sell is 1. Pending cases leave the type list alone, so they send its
          // first entry, type 2.
          const int type = c.sent == Buy ? 0 : c.sent == Sell ? 1 : 2;  // 2: Buy Limit
          QVERIFY2(order->order.Type() == type, name);
          if (c.sent == Pending) QCOMPARE(order->order.Price(), 1.2);
        }
      }
      // In the cases that sent something the worker is still waiting for its answer, so this also
      // deletes a dialog in the middle of a request.
      delete d;
    }
    // EURUSD and USDJPY send five each: three pending, one sell and one buy. GBPUSD sends five
    // price requests and three pending orders, making 18. A request sent late by one of the
    // Nothing cases would show up here.
    QCOMPARE(server.Requests().size(), size_t(5 * 2 + 8));
  }

  // Tab goes through the fields and enabled buttons in the order they are laid out.
  void tabOrderFollowsTheLayout() {
    UseServer(test::ClosedPort());
    auto d = NewOrder("EURUSD");
    d->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d));
    Find<QComboBox>(d, "symbol")->setFocus();
    QStringList order;
    // Nine stops and one more step: the tenth name must be "symbol" again, which proves that the
    // chain closes.
    for (int i = 0; i < 10; ++i) {
      order << QApplication::focusWidget()->objectName();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Request is disabled under instant execution; read-only prices take no focus.
    QCOMPARE(order, QStringList({"symbol", "lots", "stopLoss", "takeProfit", "pendingType", "atPrice", "send", "sell",
                                 "buy", "symbol"}));
    delete d;
    auto t = OpenTrade(ui::TicketDialog::Trade, 101);
    t->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(t));
    Find<QLineEdit>(t, "stopLoss")->setFocus();
    order.clear();
    for (int i = 0; i < 5; ++i) {
      order << QApplication::focusWidget()->objectName();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order, QStringList({"stopLoss", "takeProfit", "modify", "close", "stopLoss"}));
    delete t;
  }

  void tradeDialogShowsThePosition() {
    // The trade has its symbol in lower case, while the dialog is expected to show "EURUSD" as the
    // database has it.
    TradeRecord t = Trade(301, "eurusd", 0, 250, 1.2, 1.2345);
    t.SetI32(TradeRecord::kOpenTime, 1709251140);  // 2024-02-29 23:59 UTC, a leap day
    t.SetF64(TradeRecord::kStopLoss, 1.19);
    t.SetF64(TradeRecord::kCommission, -7);
    t.SetF64(TradeRecord::kSwap, -1.5);
    t.SetF64(TradeRecord::kProfit, 86.25);
    QVERIFY(trades_->SetTrades(&t, 1));
    auto d = OpenTrade(ui::TicketDialog::Trade, 301);
    QCOMPARE(Caption(d), QStringLiteral("Trade"));
    // The take profit was not set and shows as zero with the symbol's four decimals. The volume of
    // 250 becomes "2.50".
    const std::pair<const char*, const char*> fields[] = {{"ticket", "301"},       {"openTime", "2024.02.29 23:59"},
                                                          {"type", "buy"},         {"lots", "2.50"},
                                                          {"symbol", "EURUSD"},    {"openPrice", "1.2000"},
                                                          {"stopLoss", "1.1900"},  {"takeProfit", "0.0000"},
                                                          {"commission", "-7.00"}, {"swap", "-1.50"}};
    for (const auto& [name, text] : fields) QCOMPARE(Find<QLineEdit>(d, name)->text(), QString::fromLatin1(text));
    QCOMPARE(Find<ui::PriceBox>(d, "currentPrice")->Text(), QStringLiteral("1.2345"));
    QCOMPARE(Find<ui::PriceBox>(d, "profit")->Text(), QStringLiteral("86.25"));
    QVERIFY(Find<QLineEdit>(d, "openPrice")->isReadOnly());
    QVERIFY(!Find<QLineEdit>(d, "stopLoss")->isReadOnly());
    // A price that does not move keeps the mark; a lower one marks it falling.
    auto* current = Find<ui::PriceBox>(d, "currentPrice");
    ui::PostInternal(d, core::NotifyQuotes);
    // PostInternal only queues the message. Delivering it here lets the checks follow at once
    // instead of waiting for the event loop.
    QCoreApplication::sendPostedEvents(d);
    QCOMPARE(current->TextColour(), current->palette().color(QPalette::Text));
    // From 1.2345 down to 1.2340, so the price must turn red. The notification before this one
    // came without a change and had to leave the plain text colour.
    t.SetF64(TradeRecord::kClosePrice, 1.2340);
    QVERIFY(trades_->SetTrades(&t, 1));
    ui::PostInternal(d, core::NotifyQuotes);
    QCoreApplication::sendPostedEvents(d);
    QCOMPARE(current->Text(), QStringLiteral("1.2340"));
    QCOMPARE(current->TextColour(), QColor(255, 0, 0));
    delete d;
    // A stamp before 1970 has no calendar time to show.
    t.SetI32(TradeRecord::kOpenTime, -3600);
    QVERIFY(trades_->SetTrades(&t, 1));
    auto early = OpenTrade(ui::TicketDialog::Trade, 301);
    QCOMPARE(Find<QLineEdit>(early, "openTime")->text(), QStringLiteral("unknown"));
    delete early;
    // A ticket no longer in the table shows the ticket alone.
    auto gone = OpenTrade(ui::TicketDialog::Trade, 999);
    QCOMPARE(Find<QLineEdit>(gone, "ticket")->text(), QStringLiteral("999"));
    QCOMPARE(Find<QLineEdit>(gone, "symbol")->text(), QString());
    delete gone;
  }

  void modifySendsStopsAndShowsARefusal() {
    // The first Modify is refused with 19 and the second accepted, so one dialog goes through both
    // outcomes.
    TradeServer server({Reply(link::BuildResultReply(19)), Reply(link::BuildResultReply(0))});
    UseServer(server.Port());
    test::MessageRecorder messages;
    // Listens on the same notification box that Context hands to the dialog, and has to be there
    // before the dialog posts to it.
    test::NotificationRecorder notifications(*notices_);
    auto d = OpenTrade(ui::TicketDialog::PendingOrder, 105);
    QCOMPARE(Caption(d), QStringLiteral("Pending Order"));
    QCOMPARE(Find<ui::PriceBox>(d, "profit")->Text(), QString());  // no profit for an order
    Type(d, "openPrice", QStringLiteral("1.1900"));
    Type(d, "stopLoss", QStringLiteral("1.1800"));
    Type(d, "takeProfit", QStringLiteral("1.2100"));
    Click(d, "modify");
    QCOMPARE(Caption(d), QStringLiteral("Pending Order...Modifying"));
    QVERIFY(!Button(d, "modify")->isEnabled() && !Button(d, "delete")->isEnabled());
    QTRY_COMPARE(messages.messages.size(), size_t(1));
    QCOMPARE(messages.messages[0].text, QStringLiteral("Invalid stops. (0x13)"));
    QCOMPARE(Caption(d), QStringLiteral("Pending Order"));
    QVERIFY(Button(d, "modify")->isEnabled() && Button(d, "delete")->isEnabled());
    // Ticket, price, stop loss and take profit, as typed above. The request is compared as a
    // whole, so a swapped pair would fail.
    QCOMPARE(server.Requests()[0], link::ClientRequest(link::ModifyOrderRequest{105, 1.19, 1.18, 1.21}));
    // Enter presses Modify; success closes the dialog and the History tab reloads.
    QTest::keyClick(Find<QLineEdit>(d, "takeProfit"), Qt::Key_Return);
    QTRY_VERIFY(!d);
    QCOMPARE(server.Requests().size(), size_t(2));
    // The new stops do not show in the Trade tab, so a note says that they were taken.
    QCOMPARE(messages.messages.size(), size_t(2));
    QCOMPARE(messages.messages[1].text, QStringLiteral("Order #105 modified."));
    QCOMPARE(messages.messages[1].caption, QStringLiteral("Pending Order"));
    QCOMPARE(messages.messages[1].icon, QMessageBox::Information);
    // The inner parentheses keep the commas of the vector from being read as separate macro
    // arguments.
    QVERIFY(notifications.Taken() == (std::vector<std::pair<int, long>>{{9, 0}, {9, 0}}));
  }

  void deleteAnsweredNoSendsNothing() {
    TradeServer server({Reply(link::BuildResultReply(0))});
    UseServer(server.Port());
    test::MessageRecorder messages;
    auto d = OpenTrade(ui::TicketDialog::PendingOrder, 105);
    Click(d, "delete");
    // The question comes up within the click, so no waiting is needed. The recorder answers No
    // unless told otherwise.
    QCOMPARE(messages.messages.size(), size_t(1));
    QCOMPARE(messages.messages[0].text, QStringLiteral("Are you sure you want to delete this order?"));
    QCOMPARE(messages.messages[0].caption, QStringLiteral("Delete Order"));
    QCOMPARE(messages.messages[0].icon, QMessageBox::Question);
    QCOMPARE(Caption(d), QStringLiteral("Pending Order"));
    QVERIFY(Button(d, "delete")->isEnabled() && !d->WorkerRunning());
    // From here on the question is answered Yes, and the same click goes on to delete.
    ui::SetHookAnswer(true);
    Click(d, "delete");
    QCOMPARE(Caption(d), QStringLiteral("Pending Order...Deleting"));
    QTRY_VERIFY(!d);
    // One connection in total: the click answered No did not make any.
    QCOMPARE(server.Connections(), 1);
    QCOMPARE(server.Requests()[0], link::ClientRequest(link::DeleteOrderRequest{105}));
  }

  void closeTradeClosesPartOfAPosition() {
    TradeServer server({Reply(link::BuildResultReply(0))});
    UseServer(server.Port());
    auto d = OpenTrade(ui::TicketDialog::CloseTrade, 101);
    QCOMPARE(Caption(d), QStringLiteral("Close Trade"));
    // The lots field starts with the whole position, 200 hundredths, and can be lowered to close a
    // part of it.
    QCOMPARE(Find<QLineEdit>(d, "lots")->text(), QStringLiteral("2.00"));
    QVERIFY(!Button(d, "request")->isEnabled());
    QVERIFY(Find<ui::PriceBox>(d, "closePrice")->isVisibleTo(d));
    QCOMPARE(Find<ui::PriceBox>(d, "closePrice")->Text(), QStringLiteral("1.2345"));
    Type(d, "lots", QStringLiteral("0.50"));
    Click(d, "close");
    QCOMPARE(Caption(d), QStringLiteral("Close Trade...Closing"));
    QTRY_VERIFY(!d);
    // A buy closes at the bid, 1.2345, and 0.50 lots go out as 50.
    QCOMPARE(server.Requests()[0], link::ClientRequest(link::CloseOrderRequest{101, 1.2345, 50}));
  }

  void closeByListsOnlyOppositePositionsOfTheSymbol() {
    TradeServer server({Reply(link::BuildResultReply(0))});
    UseServer(server.Port());
    auto d = OpenTrade(ui::TicketDialog::CloseTrade, 101);
    auto* list = Find<QComboBox>(d, "closeBy");
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
    // 103 is a buy, 104 another symbol, 105 a pending order.
    QCOMPARE(items, QStringList({"-", "#102"}));
    // The "-" entry stands for no choice, and as long as it is selected Close By stays disabled.
    QCOMPARE(list->currentIndex(), 0);
    QVERIFY(!Button(d, "closeByButton")->isEnabled());
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentText(), QStringLiteral("#102"));
    QVERIFY(Button(d, "closeByButton")->isEnabled());
    // Going back to "-" must disable the button again, not just leave it as the last choice had
    // it.
    QTest::keyClick(list, Qt::Key_Up);
    QVERIFY(!Button(d, "closeByButton")->isEnabled());
    QTest::keyClick(list, Qt::Key_Down);
    Click(d, "closeByButton");
    QCOMPARE(Caption(d), QStringLiteral("Close Trade...Closing by"));
    QTRY_VERIFY(!d);
    // The position the dialog was opened for comes first, the opposite one second.
    QCOMPARE(server.Requests()[0], link::ClientRequest(link::CloseByRequest{101, 102}));
  }

  void closeTradeWithRequestExecution() {
    TradeServer server({Reply(link::BuildPricesReply(0, kPrices)), Reply(link::BuildResultReply(0))});
    UseServer(server.Port());
    auto d = OpenTrade(ui::TicketDialog::CloseTrade, 201);
    QVERIFY(!Button(d, "close")->isEnabled());
    QCOMPARE(Find<QLineEdit>(d, "closePriceText")->text(), QStringLiteral("[request]"));
    QVERIFY(!Find<ui::PriceBox>(d, "closePrice")->isVisibleTo(d));
    Click(d, "request");
    QCOMPARE(Caption(d), QStringLiteral("Close Trade...Requesting"));
    QTRY_COMPARE(Caption(d), QStringLiteral("Close Trade...5"));
    QCOMPARE(Find<QLineEdit>(d, "closePriceText")->text(), QStringLiteral("1.5000"));  // a buy closes at the bid
    QVERIFY(Button(d, "close")->isEnabled() && !Button(d, "request")->isEnabled());
    // One second past the five that the prices hold, so Close is disabled and Request is offered
    // again.
    clock_ += 6;
    QTRY_COMPARE(Caption(d), QStringLiteral("Close Trade"));
    QVERIFY(!Button(d, "close")->isEnabled() && Button(d, "request")->isEnabled());
    delete d;
    // The price request carries the position's own volume, 1.00 lots as 100.
    QCOMPARE(server.Requests()[0], link::ClientRequest(link::PricesRequest{"GBPUSD", 100}));
  }

  void closeRequoteAccepted() {
    TradeServer server({Reply(link::BuildOrderReply(24, kRequote)), Reply(link::BuildResultReply(0))});
    UseServer(server.Port());
    auto d = OpenTrade(ui::TicketDialog::CloseTrade, 101);
    Click(d, "close");
    QTRY_VERIFY(d->Requote());
    QCOMPARE(d->Requote()->MessageText(), QStringLiteral("Do you want to close order #101 at 1.2350?"));
    // Position 101 is a buy, so the offer is at the requote's bid, 1.2350. Accepting it sends the
    // close again with the full volume of 200.
    Click(d->Requote(), "ok");
    QTRY_VERIFY(!d);
    const auto requests = server.Requests();
    QCOMPARE(requests.size(), size_t(2));
    QCOMPARE(requests[1], link::ClientRequest(link::CloseOrderRequest{101, kRequote.bid, 200}));
  }

  // The Trade dialog's "Close" closes it first, then the list opens Close Trade for the trade.
  void tradeCloseGoesOnToCloseTrade() {
    ui::TerminalContext context = Context();
    // The factory gets the context as it stands so far, and the result is then stored in it. This
    // must happen before the list is built, since the list opens its dialogs through it.
    context.tradeDialogs = ui::MakeTradeDialogs(context);
    core::AccountRecord account;
    account.SetI32(core::AccountRecord::kLogin, st::kAccount);
    account.SetText(core::AccountRecord::kName, 64, "Pat Tester");
    trades_->SetAccount(account);
    ui::TradeList list(context, nullptr);
    list.resize(320, 300);
    list.show();
    list.RebuildRows();
    // Row 0 is trade 101, the first in the table filled by init.
    list.SelectRow(0);
    list.OnCommand(ui::kCmdModifyOrder);
    QPointer<QDialog> trade = list.OpenDialog();
    QVERIFY(trade);
    QCOMPARE(trade->objectName(), QStringLiteral("tradeDialog"));
    Click(trade, "close");
    QTRY_VERIFY(!trade);
    // Needs no waiting: by the time the first dialog is gone the list must already have opened the
    // next.
    QVERIFY(list.OpenDialog());
    QCOMPARE(list.OpenDialog()->objectName(), QStringLiteral("closeTradeDialog"));
    // The object name checked just above makes this cast valid.
    QCOMPARE(static_cast<ui::TicketDialog*>(list.OpenDialog())->Ticket(), 101);
    // Escape closes it and the list forgets it.
    QTest::keyClick(list.OpenDialog(), Qt::Key_Escape);
    QTRY_VERIFY(!list.OpenDialog());
    // "Delete Order" on the pending order asks at once.
    test::MessageRecorder messages;
    // Row 4 is the pending order 105, for which the close command means deleting.
    list.SelectRow(4);
    list.OnCommand(ui::kCmdCloseOrder);
    // The question appears once the dialog is open, without a click on its Delete button. It is
    // answered No, so the dialog stays and has to be closed by Escape.
    QTRY_COMPARE(messages.messages.size(), size_t(1));
    QCOMPARE(messages.messages[0].caption, QStringLiteral("Delete Order"));
    QCOMPARE(list.OpenDialog()->objectName(), QStringLiteral("pendingOrderDialog"));
    QTest::keyClick(list.OpenDialog(), Qt::Key_Escape);
    QTRY_VERIFY(!list.OpenDialog());
    // Market Watch's New Order (code 12 with a symbol index) preselects that symbol.
    list.OpenNewOrder(3);
    // Symbol index 3 is USDJPY in the database filled by init.
    QVERIFY(list.OpenDialog());
    QCOMPARE(Find<QComboBox>(list.OpenDialog(), "symbol")->currentText(), QStringLiteral("USDJPY"));
  }
};

FW_UI_TEST_MAIN(OrderDialogsTest)
#include "tst_OrderDialogs.moc"
