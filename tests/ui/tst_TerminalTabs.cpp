// The Alerts, Mailbox and News tabs: the alert list with its dialog, check, marks and file; the mailbox
// with its order, mail dialog, read mark and delete; the news list with code 11 and its dialog.
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QPushButton>
#include <QTimerEvent>
#include <fstream>
#include <unistd.h>

#include "UiTestSupport.h"
#include "alerts/MailStore.h"
#include "core/InstallFolder.h"
#include "core/Journal.h"
#include "core/Le.h"
#include "core/Notify.h"
#include "core/ServerSettings.h"
#include "core/SoundTable.h"
#include "trading/TradeTable.h"
#include "ui/dialogs/AlertDialog.h"
#include "ui/terminal/CTerminalView.h"
#include "ui/base/InternalMessage.h"
#include "ui/dialogs/MailNewsDialogs.h"
#include "ui/base/UiLink.h"

using namespace fw;

namespace {

// Finds an item by the number kept in its data. Items without one, such as separators, read as 0,
// so an id of 0 could not be told from them. Submenus are not searched.
QAction* MenuItem(QMenu& menu, int id) {
  for (QAction* a : menu.actions())
    if (a->data().toInt() == id) return a;
  return nullptr;
}

// Runs a menu command the way the user does: through the context menu's item.
bool RunMenu(ui::GridListCtrl* list, int id) {
  QMenu menu;
  // The menu is filled anew on each call, so its items follow the selection as it is now.
  list->FillMenu(menu);
  QAction* item = MenuItem(menu, id);
  // A missing item and a greyed one both give false, which lets a test check that a command is not
  // on offer.
  if (!item || !item->isEnabled()) return false;
  item->trigger();
  return true;
}

// Reads one column from top to bottom, so a single comparison checks the number of rows, their
// order and their texts.
QStringList Column(ui::GridListCtrl* list, int column) {
  QStringList texts;
  for (int r = 0; r < list->RowCount(); ++r) texts << list->Model().Text(r, column);
  return texts;
}

// Clicks the middle of the row's first cell. The list must be shown and the row in view, since the
// position is taken from the viewport's layout.
void ClickRow(ui::GridListCtrl* list, int row) {
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->Model().index(row, 0)).center());
}

void DoubleClickRow(ui::GridListCtrl* list, int row) {
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->Model().index(row, 0)).center());
}

// Searches all levels below the parent by object name and type. The result is null when nothing
// matches, and callers use it unchecked, so a renamed control must be renamed here as well.
template <class T>
T* Child(QWidget* parent, const char* name) {
  return parent->findChild<T*>(QString::fromLatin1(name));
}

void ClickOk(QWidget* dialog) { QTest::mouseClick(Child<QPushButton>(dialog, "ok"), Qt::LeftButton); }

// Goes through key events rather than setText, so a validator or a textEdited handler on the field
// sees the input as it would from a user.
void Retype(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

constexpr int32_t kLeapDayStamp = 951782400;  // 2000-02-29 00:00:00

// Builds the raw bytes of one mail: a zeroed header of fixed size, then the body without a
// terminator, whose end is given by the block's size.
std::vector<uint8_t> MailBlock(int32_t time, int32_t mailId, const std::string& sender, const std::string& subject,
                               const std::string& body) {
  using namespace alerts::mail_layout;
  std::vector<uint8_t> b(kHeaderSize + body.size(), 0);
  core::PutI32(b.data() + kTime, time);
  // At most one byte less than the field is copied, so the zero fill always leaves a terminator
  // behind a name that is too long. The subject is cut the same way.
  std::memcpy(b.data() + kSender, sender.data(), std::min(sender.size(), kSenderSize - 1));
  core::PutI32(b.data() + kMailId, mailId);
  std::memcpy(b.data() + kSubject, subject.data(), std::min(subject.size(), kSubjectSize - 1));
  std::memcpy(b.data() + kHeaderSize, body.data(), body.size());
  return b;
}

// Makes a news record without a text body; tests that want the body must get it through the
// dialog.
core::NewsRecord Headline(int32_t newsId, const std::string& time, const std::string& subject) {
  core::NewsRecord r;
  r.SetText(core::NewsRecord::kTimeText, 20, time);
  r.SetText(core::NewsRecord::kSubject, 256, subject);
  r.SetI32(core::NewsRecord::kNewsId, newsId);
  return r;
}

// 09:30:00 local time of a day in 2026.
std::time_t LocalNineThirty(int day) {
  std::tm tm{};
  // The year counts from 1900 and the month from 0, so 126 and 2 mean March 2026.
  tm.tm_year = 126;
  tm.tm_mon = 2;
  tm.tm_mday = day;
  tm.tm_hour = 9;
  tm.tm_min = 30;
  // With -1 mktime works out by itself whether daylight time applies on that day; a fixed 0 would
  // be an hour off in a zone that already has it.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Keeps the paths without a lock, so Play must be called on the thread that reads the list.
class SoundRecorder : public core::SoundPlayer {
 public:
  void Play(const std::string& path) override { played.push_back(path); }
  std::vector<std::string> played;
};

}  // namespace

// Each test gets a folder, a database and empty records from init, while the journal, sound table,
// link and server settings are shared by the whole run. Tests that write to the shared mail store
// or the sounds folder therefore remove their files again, and those that open a news dialog set
// host and port themselves.
class TerminalTabsTest : public QObject {
  Q_OBJECT

  int folder_ = 0;
  std::unique_ptr<test::TempDir> dir_;
  std::unique_ptr<market::SecuritiesDatabase> db_;
  // Holds Info lines only, so tests can compare the whole list without lines of other levels in
  // the way.
  std::vector<std::string> journal_;
  std::shared_ptr<SoundRecorder> sounds_ = std::make_shared<SoundRecorder>();
  // The connection state that the link reports. With 1 price alerts can fire, with 0 they are held
  // back.
  std::atomic<int> state_{1};

  // Lies in the test's own folder, so lists made one after another in the same test share the file
  // and a fresh test starts without one.
  std::filesystem::path AlertsFile() const { return dir_->path() / "alerts.ini"; }

  // The list reads the alerts file when it is made and writes it when it is destroyed, so the life
  // of the returned pointer decides when the file changes. It is sized and shown because clicks
  // and screen grabs need a real layout.
  std::unique_ptr<ui::AlertsList> MakeAlerts() {
    auto list = std::make_unique<ui::AlertsList>(*db_, AlertsFile(), core::SharedServerSettings::Instance(),
                                                 core::SoundTable::Instance(), test::TestLink(), nullptr);
    list->resize(400, 200);
    list->show();
    return list;
  }

  // "New" on the Alerts list, and "Time =" picked from the keyboard in the dialog it opens.
  QDialog* NewTimeAlert(ui::AlertsList* list) {
    if (!RunMenu(list, ui::kCmdAlertNew)) return nullptr;
    // Waits in the event loop, so the dialog need not be up when the menu command returns.
    if (!QTest::qWaitFor([list] { return list->EditDialog() != nullptr; })) return nullptr;
    QDialog* d = list->EditDialog();
    auto* condition = Child<QComboBox>(d, "condition");
    condition->setFocus();
    // End goes to the last entry, so this relies on "Time =" being the last condition in the box.
    QTest::keyClick(condition, Qt::Key_End);
    return d;
  }

  // An alert that is met while the EURUSD bid is under the value. The event name is the sound file
  // without its extension: "alert" plays alert.wav.
  alerts::Alert EurusdBelow(double value, int32_t limit) {
    alerts::Alert a;
    a.symbol = "EURUSD";
    a.condition = alerts::BidBelow;
    a.value = value;
    a.limit = limit;
    a.event = "alert";
    return a;
  }

  void Tick(float bid, float ask) {
    const int32_t now = int32_t(std::time(nullptr));
    // Symbol id 1 has to be EURUSD in the test database for the alerts to see this price. The
    // temporary vector lives until the end of the statement, so its data stays valid during the
    // call.
    db_->ApplyTicks(std::vector<core::TickRecord>{{1, now, bid, ask}}.data(), 1);
  }

  // Posts the check as a command and waits for the run counter to go up by one, so the caller
  // reads the rows only after that check is done.
  void Check(ui::AlertsList* list) {
    const int before = list->ChecksRun();
    list->PostCommand(ui::kCmdCheckAlerts);
    QTRY_COMPARE(list->ChecksRun(), before + 1);
  }

 private slots:
  void initTestCase() {
    core::Journal::Instance().SetTap([this](int level, const std::string& text) {
      if (level == core::Info) journal_.push_back(text);
    });
    core::SoundTable::Instance().SetPlayer(sounds_);
    // Reads state_ at each call, so a test changes the connection just by assigning to it.
    test::TestLink().connectionState = [this] { return session::ConnectionState(state_.load()); };
  }
  // The tap and the link callback both hold this object, while the journal and the link outlive
  // it, so they are cleared before it goes.
  void cleanupTestCase() {
    core::Journal::Instance().SetTap(nullptr);
    core::SoundTable::Instance().SetPlayer(nullptr);
    test::TestLink().connectionState = nullptr;
  }
  void init() {
    dir_ = std::make_unique<test::TempDir>();
    // The counter gives every test a new profile folder name, even if a temporary path were to
    // come up again.
    db_ = test::MakeDatabase(dir_->path() / ("profiles" + std::to_string(++folder_)));
    db_->ShowSymbol("EURUSD");
    journal_.clear();
    sounds_->played.clear();
    state_ = 1;
  }

  // ---- Alerts

  void newAlertDialogKeepsBadInputOpen() {
    auto list = MakeAlerts();
    QVERIFY(RunMenu(list.get(), ui::kCmdAlertNew));
    QTRY_VERIFY(list->EditDialog() && list->EditDialog()->isVisible());
    QDialog* d = list->EditDialog();
    QCOMPARE(Child<QComboBox>(d, "symbol")->currentText(), QStringLiteral("EURUSD"));
    QCOMPARE(Child<QLineEdit>(d, "value")->text(), QStringLiteral("0.0000"));
    QCOMPARE(Child<QComboBox>(d, "limit")->currentText(), QStringLiteral("1000"));
    // The value is made valid first, so only the limit can be what keeps the dialog open in the
    // loop.
    Retype(Child<QLineEdit>(d, "value"), QStringLiteral("1.2345"));
    // Read as integers these give 0, -5 and 0, none of them above zero.
    for (const char* bad : {"0", "-5", "abc"}) {
      Retype(Child<QComboBox>(d, "limit")->lineEdit(), QString::fromLatin1(bad));
      ClickOk(d);
      QVERIFY2(d->isVisible(), bad);
    }
    // Now the limit is good and the negative value alone has to hold the dialog open.
    Retype(Child<QComboBox>(d, "limit")->lineEdit(), QStringLiteral("7"));
    Retype(Child<QLineEdit>(d, "value"), QStringLiteral("-1"));
    ClickOk(d);
    QVERIFY(d->isVisible());
    Retype(Child<QLineEdit>(d, "value"), QStringLiteral("1.2345"));
    ClickOk(d);
    QTRY_VERIFY(!list->EditDialog());
    QCOMPARE(Column(list.get(), 0), QStringList{"EURUSD"});
    // Nobody touched the condition, so this also fixes "Bid <" as the one a new alert starts with.
    QCOMPARE(Column(list.get(), 1), QStringList{"Bid<1.2345"});
    QCOMPARE(Column(list.get(), 2), QStringList{"0/7"});
    QCOMPARE(list->Model().Icon(0), ui::kImageBell);
    QCOMPARE(list->Table().At(0)->event, std::string("alert"));  // no sounds in the folder
  }

  void timeAlertTextMustHoldAColon() {
    auto list = MakeAlerts();
    QDialog* d = NewTimeAlert(list.get());
    QVERIFY(d);
    QCOMPARE(Child<QComboBox>(d, "condition")->currentText(), QStringLiteral("Time ="));
    // Text without a colon is replaced by the hint hh:mm and the dialog stays open.
    Retype(Child<QLineEdit>(d, "value"), QStringLiteral("930"));
    ClickOk(d);
    QVERIFY(d->isVisible());
    QCOMPARE(Child<QLineEdit>(d, "value")->text(), QStringLiteral("hh:mm"));
    // A colon is all that is asked for: the hour and the minute are not held to a range, so 25:99
    // is kept as typed.
    Retype(Child<QLineEdit>(d, "value"), QStringLiteral("25:99"));
    ClickOk(d);
    QTRY_VERIFY(!list->EditDialog());
    QCOMPARE(Column(list.get(), 1), QStringList{"Time=25:99"});
  }

  // The limit and the time are read as the C library reads integers: the leading number counts.
  void alertDialogReadsLeadingIntegers() {
    auto list = MakeAlerts();
    QDialog* d = NewTimeAlert(list.get());
    QVERIFY(d);
    // The hour is read as 9, and "30:00" after the first colon gives 30, so the seconds drop out.
    // In the same way "10x" gives a limit of 10.
    Retype(Child<QLineEdit>(d, "value"), QStringLiteral("09:30:00"));
    Retype(Child<QComboBox>(d, "limit")->lineEdit(), QStringLiteral("10x"));
    ClickOk(d);
    QTRY_VERIFY(!list->EditDialog());
    QCOMPARE(Column(list.get(), 1), QStringList{"Time=09:30"});
    QCOMPARE(Column(list.get(), 2), QStringList{"0/10"});
  }

  void limitOneFiresOnceThenShowsOneOfOne() {
    auto list = MakeAlerts();
    list->Table().Add(EurusdBelow(1.2345, 1));
    list->RebuildRows();
    std::time_t now = 1'800'000'000;
    // The list asks this clock for the time, and the reference lets the test move it by changing
    // now.
    list->SetClock([&now] { return now; });
    // 1.3 is not below 1.2345, so this check must leave the counter at 0.
    Tick(1.3f, 1.3002f);
    Check(list.get());
    QCOMPARE(Column(list.get(), 2), QStringList{"0/1"});
    // The price now meets the condition, which leaves the connection as the only thing that can
    // hold the alert back.
    Tick(1.2f, 1.2002f);
    state_ = 0;  // price alerts wait for the connection
    Check(list.get());
    QCOMPARE(Column(list.get(), 2), QStringList{"0/1"});
    state_ = 1;
    Check(list.get());
    QCOMPARE(Column(list.get(), 2), QStringList{"1/1"});
    QCOMPARE(list->Model().Icon(0), ui::kImageBellRinging);
    QCOMPARE(journal_, std::vector<std::string>{"Alert: bid < 1.2345"});
    QCOMPARE(sounds_->played, std::vector<std::string>{(core::SoundsFolder() / "alert.wav").string()});
    // An hour is far beyond the ten-second pause between firings, so only the used-up limit can
    // explain the unchanged counter.
    now += 3600;
    Check(list.get());
    QCOMPARE(Column(list.get(), 2), QStringList{"1/1"});
    QCOMPARE(journal_.size(), size_t(1));
  }

  // A firing marks its row until the user selects it, and tells its text once per check.
  void firedAlertRowIsMarkedUntilSelected() {
    auto list = MakeAlerts();
    // The thresholds are apart on purpose: a bid of 1.2 is under 1.2345 but not under 1.1, while
    // 1.0 is under both.
    list->Table().Add(EurusdBelow(1.2345, 5));
    list->Table().Add(EurusdBelow(1.1, 5));
    list->RebuildRows();
    std::time_t now = 1'800'000'000;
    list->SetClock([&now] { return now; });
    QSignalSpy fired(list.get(), &ui::AlertsList::alertsFired);
    // Takes the pixel three in from the cell's right and top edges, away from the text, so it
    // shows the background of the row.
    auto background = [&](int row) {
      const QImage image = list->viewport()->grab().toImage();
      const QRect cell = list->visualRect(list->Model().index(row, 0));
      return QColor(image.pixel(cell.right() - 3, cell.top() + 3));
    };
    Tick(1.3f, 1.3002f);
    Check(list.get());
    QCOMPARE(fired.count(), 0);
    QVERIFY(background(0) != ui::kMarkedRowColour);

    // Without a selection the pixel shows the row's own background and not the selection colour.
    list->clearSelection();
    Tick(1.2f, 1.2002f);
    Check(list.get());
    QCOMPARE(fired.count(), 1);
    QCOMPARE(fired.at(0).at(0).toStringList(), QStringList{"Alert EURUSD: Bid<1.2345 (1/5)"});
    QTRY_COMPARE(background(0), ui::kMarkedRowColour);
    QVERIFY(background(1) != ui::kMarkedRowColour);

    // Selecting the row takes its mark off; the selection is then cleared again so that the plain
    // background can be compared.
    ClickRow(list.get(), 0);
    list->clearSelection();
    QTRY_VERIFY(background(0) != ui::kMarkedRowColour);
    // The delete command further down acts on the selected row, which must be row 0.
    ClickRow(list.get(), 0);
    // Both fire in one check: one report with both texts.
    Tick(1.0f, 1.0002f);
    // A minute takes the first alert past its ten-second pause, so it can fire again together with
    // the second one.
    now += 60;
    Check(list.get());
    QCOMPARE(fired.count(), 2);
    QCOMPARE(fired.at(1).at(0).toStringList(),
             (QStringList{"Alert EURUSD: Bid<1.2345 (2/5)", "Alert EURUSD: Bid<1.1000 (1/5)"}));
    // Deleting the selected row 0 keeps the mark on the other alert.
    QTRY_COMPARE(background(1), ui::kMarkedRowColour);
    QVERIFY(RunMenu(list.get(), ui::kCmdAlertDelete));
    QCOMPARE(list->RowCount(), 1);
    list->clearSelection();
    // The alert that was in row 1 is now in row 0 and still marked, so the mark goes with the
    // alert and not with the row number.
    QTRY_COMPARE(background(0), ui::kMarkedRowColour);
  }

  void timeAlertFiresSixTimesInItsMinute() {
    auto list = MakeAlerts();
    // The value is of no use to a time alert; the limit of 1000 is high enough not to stop the
    // firings counted here.
    alerts::Alert a = EurusdBelow(0, 1000);
    a.condition = alerts::TimeEquals;
    a.hour = 9;
    a.minute = 30;
    list->Table().Add(a);
    list->RebuildRows();
    std::time_t now = 0;
    list->SetClock([&now] { return now; });
    for (int day : {10, 11}) {
      // Runs one check for each second from 09:29:00 to 09:31:59. Sixty of them fall in the minute
      // 09:30, and the ten-second pause leaves room for six firings.
      for (now = LocalNineThirty(day) - 60; now < LocalNineThirty(day) + 120; ++now) Check(list.get());
      // The counter runs on from day to day: 6 after the 10th, 12 after the 11th.
      QCOMPARE(Column(list.get(), 2), QStringList{QString::number(day == 10 ? 6 : 12) + "/1000"});
    }
    QCOMPARE(journal_.back(), std::string("Alert: time=09:30"));
  }

  void aClockSetBackDoesNotHoldAnAlertBack() {
    auto list = MakeAlerts();
    // A bid of 1.2 is below 2 at each check, so time alone decides whether the alert fires.
    list->Table().Add(EurusdBelow(2, 1000));
    list->RebuildRows();
    std::time_t now = 1'800'000'000;
    list->SetClock([&now] { return now; });
    Tick(1.2f, 1.2002f);
    Check(list.get());
    now += 5;  // within "10 sec"
    Check(list.get());
    QCOMPARE(Column(list.get(), 2), QStringList{"1/1000"});
    // The clock now stands 3595 seconds before the last firing. If that negative gap counted as
    // less than ten seconds, the alert would stay silent for about an hour; it has to fire at
    // once.
    now -= 3600;
    Check(list.get());
    QCOMPARE(Column(list.get(), 2), QStringList{"2/1000"});
  }

  void deleteFirstLastAndNoRow() {
    auto list = MakeAlerts();
    for (double v : {1.1, 1.2, 1.3}) list->Table().Add(EurusdBelow(v, 5));
    list->RebuildRows();
    QVERIFY(!RunMenu(list.get(), ui::kCmdAlertDelete));  // greyed without a selection
    // Posted directly, the command gets past the greyed menu item, so the handler itself must do
    // nothing when no row is selected.
    list->PostCommand(ui::kCmdAlertDelete);
    QCoreApplication::processEvents();
    QCOMPARE(list->RowCount(), 3);
    ClickRow(list.get(), 0);
    QVERIFY(RunMenu(list.get(), ui::kCmdAlertDelete));
    QCOMPARE(Column(list.get(), 1), (QStringList{"Bid<1.2000", "Bid<1.3000"}));
    // After the first delete the rows are 1.2 and 1.3, so row 1 is the last one.
    ClickRow(list.get(), 1);
    QVERIFY(RunMenu(list.get(), ui::kCmdAlertDelete));
    QCOMPARE(Column(list.get(), 1), QStringList{"Bid<1.2000"});
    QCOMPARE(list->Table().Count(), 1);
  }

  void disableTogglesIconAndMenuText() {
    auto list = MakeAlerts();
    list->Table().Add(EurusdBelow(1.1, 5));
    list->RebuildRows();
    ClickRow(list.get(), 0);
    QVERIFY(RunMenu(list.get(), ui::kCmdAlertDisable));
    QCOMPARE(list->Model().Icon(0), ui::kImageBellOff);
    ClickRow(list.get(), 0);
    // A second menu is needed because the text is chosen when the menu is filled, here for an
    // alert that is switched off.
    QMenu menu;
    list->FillMenu(menu);
    QCOMPARE(MenuItem(menu, ui::kCmdAlertDisable)->text(), QStringLiteral("Enable"));
  }

  void modifyByDoubleClickResetsTheCounter() {
    auto list = MakeAlerts();
    list->Table().Add(EurusdBelow(2, 3));
    list->RebuildRows();
    std::time_t now = 1'800'000'000;
    list->SetClock([&now] { return now; });
    Tick(1.2f, 1.2002f);
    Check(list.get());
    QCOMPARE(Column(list.get(), 2), QStringList{"1/3"});
    DoubleClickRow(list.get(), 0);
    QTRY_VERIFY(list->EditDialog());
    QCOMPARE(Child<QLineEdit>(list->EditDialog(), "value")->text(), QStringLiteral("2.0000"));
    // OK without any edit still counts as a change and puts the counter back from 1 to 0.
    ClickOk(list->EditDialog());
    QTRY_VERIFY(!list->EditDialog());
    QCOMPARE(Column(list.get(), 2), QStringList{"0/3"});
  }

  void fileIsWrittenAtTheEndAndReadBack() {
    {
      // The alerts are saved when this list is destroyed at the end of the block, which is why the
      // size is checked after it.
      auto list = MakeAlerts();
      list->Table().Add(EurusdBelow(1.5, 9));
      list->Table().Add(EurusdBelow(1.6, 9));
    }
    QCOMPARE(std::filesystem::file_size(AlertsFile()), uintmax_t(2 * alerts::alert_layout::kSize));
    {
      auto list = MakeAlerts();
      QCOMPARE(Column(list.get(), 1), (QStringList{"Bid<1.5000", "Bid<1.6000"}));
      ClickRow(list.get(), 0);
      QVERIFY(RunMenu(list.get(), ui::kCmdAlertDelete));
      // Row 0 again: once the first alert is gone, the second has moved up into its place.
      ClickRow(list.get(), 0);
      QVERIFY(RunMenu(list.get(), ui::kCmdAlertDelete));
    }
    // An empty list has to empty the file too, or the deleted alerts would come back with the next
    // list.
    QCOMPARE(std::filesystem::file_size(AlertsFile()), uintmax_t(0));
    std::ofstream(AlertsFile(), std::ios::binary) << std::string(100, 'x');  // corrupt and short
    auto list = MakeAlerts();
    QCOMPARE(list->RowCount(), 0);
  }

  // ---- Mailbox

  void mailboxOrderAndCap() {
    alerts::MailStore store(dir_->path() / "mailbox");
    // A folder among the mail files must not turn up as a row.
    std::filesystem::create_directories(store.Folder() / "sub");
    for (auto [t, id] : {std::pair{1000, 1}, {3000, 2}, {2000, 3}, {3000, 4}}) {
      auto b = MailBlock(t, id, "Desk", "mail " + std::to_string(id), "body");
      QVERIFY(store.StoreMail(b.data(), b.size()));
    }
    // Too short to hold a mail header, so the file gets no row and the count stays at the four
    // mails stored.
    std::ofstream(store.Folder() / "5000.9") << "short";
    ui::MailboxList list(store, core::SharedServerSettings::Instance(), core::SoundTable::Instance(), nullptr);
    QCOMPARE(list.RowCount(), 4);
    // 3000 seconds are 50 minutes and 2000 are 33 minutes 20, counted from midnight on 1 January
    // 1970. The times are shown without a shift to the local zone, so the test gives the same
    // texts everywhere.
    QCOMPARE(Column(&list, 0).mid(0, 3), (QStringList{"70.01.01 00:50", "70.01.01 00:50", "70.01.01 00:33"}));
    // Mails 2 and 4 have the same time and may come in either order, so the two are sorted before
    // they are compared.
    QStringList top = Column(&list, 1).mid(0, 2);
    top.sort();
    QCOMPARE(top, (QStringList{"mail 2", "mail 4"}));
    QCOMPARE(Column(&list, 1).mid(2), (QStringList{"mail 3", "mail 1"}));
    QCOMPARE(list.Model().Icon(0), ui::kImageMailUnread);
    for (int i = 0; i < 61; ++i) {
      auto b = MailBlock(10000 + i, i, "Desk", "bulk", "");
      QVERIFY(store.StoreMail(b.data(), b.size()));
    }
    list.ReloadMailbox();
    // The four mails from before and the 61 new ones make 65, one more than the list shows.
    QCOMPARE(list.RowCount(), 64);  // 65 mail files
  }

  void mailboxDatesInTheDesktopLayout() {
    alerts::MailStore store(dir_->path() / "mailbox");
    std::filesystem::create_directories(store.Folder());
    // 3660 seconds are an hour and a minute, which gives 01:01 on the leap day.
    auto b = MailBlock(kLeapDayStamp + 3660, 1, "Desk", "dated", "");
    QVERIFY(store.StoreMail(b.data(), b.size()));
    struct Case {
      ui::FrameLayout layout;
      const char* shown;
    };
    for (const Case& c :
         {Case{ui::FrameLayout::Compact, "00.02.29 01:01"}, Case{ui::FrameLayout::Desktop, "2000.02.29 01:01"}}) {
      // The layout is handed over when the list is made, so each case needs a list of its own.
      // Compact shows two digits of the year, Desktop four.
      ui::MailboxList list(store, core::SharedServerSettings::Instance(), core::SoundTable::Instance(), nullptr,
                           c.layout);
      QCOMPARE(list.Model().Text(0, 0), QString::fromLatin1(c.shown));
    }
  }

  void mailDialogMarksReadAcrossARestart() {
    alerts::MailStore store(dir_->path() / "mailbox");
    std::filesystem::create_directories(store.Folder());
    // Longer than the sender field, so the title further down can show only the 63 characters that
    // fit.
    const std::string sender(70, 's');
    auto b = MailBlock(1000, 17, sender, "Welcome", "one\ntwo\nthree");
    QVERIFY(store.StoreMail(b.data(), b.size()));
    {
      ui::MailboxList list(store, core::SharedServerSettings::Instance(), core::SoundTable::Instance(), nullptr);
      list.resize(400, 200);
      list.show();
      DoubleClickRow(&list, 0);
      QTRY_VERIFY(list.ViewDialog() && list.ViewDialog()->isVisible());
      // The cast is not checked at run time and holds only while the list opens its mail in a
      // FullScreenDialog.
      auto* d = static_cast<ui::FullScreenDialog*>(list.ViewDialog());
      QCOMPARE(d->TitleControl()->text(), QStringLiteral("Mail: ") + QString(63, 's'));
      QCOMPARE(Child<QLineEdit>(d, "subject")->text(), QStringLiteral("Welcome"));
      QCOMPARE(Child<QPlainTextEdit>(d, "body")->document()->blockCount(), 3);
      QCOMPARE(Child<QPlainTextEdit>(d, "body")->toPlainText(), QStringLiteral("one\ntwo\nthree"));
      // Both fields show the dialog's own background, past the end of their text.
      const QImage shot = d->grab().toImage();
      const QColor background = d->palette().color(QPalette::Window);
      for (const char* name : {"subject", "body"}) {
        auto* field = Child<QWidget>(d, name);
        // The point is mapped into the dialog because the picture was taken of the whole dialog
        // and not of the field.
        const QPoint inside = field->mapTo(d, QPoint(field->width() * 3 / 4, field->height() - 6));
        QVERIFY2(shot.pixelColor(inside) == background, name);
      }
      QTest::mouseClick(Child<QPushButton>(d, "done"), Qt::LeftButton);
      QTRY_VERIFY(!list.ViewDialog());
      QCOMPARE(list.Model().Icon(0), ui::kImageMailRead);
    }
    // A new list on the same store stands for the restart; it can know of the read mark only if
    // the mark is kept outside the first list.
    ui::MailboxList again(store, core::SharedServerSettings::Instance(), core::SoundTable::Instance(), nullptr);
    QCOMPARE(again.Model().Icon(0), ui::kImageMailRead);
  }

  void deleteAsksFirst() {
    alerts::MailStore store(dir_->path() / "mailbox");
    std::filesystem::create_directories(store.Folder());
    auto b = MailBlock(1000, 17, "Desk", "Welcome", "");
    QVERIFY(store.StoreMail(b.data(), b.size()));
    ui::MailboxList list(store, core::SharedServerSettings::Instance(), core::SoundTable::Instance(), nullptr);
    list.resize(400, 200);
    list.show();
    std::vector<ui::MessageRecord> asked;
    bool answer = false;
    // Answers in place of the user, so no message box waits for a click, and keeps each question
    // for the checks.
    ui::SetQuestionHook([&](const ui::MessageRecord& m) {
      asked.push_back(m);
      return answer;
    });
    QVERIFY(!RunMenu(&list, ui::kCmdMailDelete));  // nothing selected
    ClickRow(&list, 0);
    QVERIFY(RunMenu(&list, ui::kCmdMailDelete));
    QCOMPARE(asked.size(), size_t(1));
    QCOMPARE(asked[0].text, QStringLiteral("Are you sure you want to delete selected mail?"));
    QCOMPARE(asked[0].caption, QStringLiteral("Mailbox"));
    // The answer was no, so both the file and the row must still be there.
    QVERIFY(std::filesystem::exists(store.MailPath(1000, 17)));
    QCOMPARE(list.RowCount(), 1);
    answer = true;
    // The row is still selected after the refusal, so the command is on offer without another
    // click.
    QVERIFY(RunMenu(&list, ui::kCmdMailDelete));
    QVERIFY(!std::filesystem::exists(store.MailPath(1000, 17)));
    QCOMPARE(list.RowCount(), 0);
    ui::SetQuestionHook(nullptr);
  }

  void codeTenListsTheMailBeforeTheTabComesForward() {
    trading::TradeTable trades(*db_);
    ui::CTerminalView view(test::ContextOf(*db_, trades));
    view.resize(500, 300);
    view.show();
    // Starts away from the Mailbox, since currentChanged fires only when the tab really changes.
    view.SelectTab(ui::kTabTrade);
    std::filesystem::create_directories(core::MailboxFolder());
    auto b = MailBlock(2000, 5, "Desk", "Arrived", "text");
    // The view works on the shared store, so the mail has to go there and not into a store of the
    // test's own.
    QVERIFY(alerts::MailStore::Instance().StoreMail(b.data(), b.size()));
    int rowsWhenForward = -1;
    // Records the rows at the moment of the change. Had the list been reloaded only after the tab
    // came forward, this would be 0 and not 1.
    connect(view.Tabs(), &QTabBar::currentChanged, &view, [&] { rowsWhenForward = view.Mailbox()->RowCount(); });
    ui::InternalEvent mail(core::NotifyMail, 0);
    // sendEvent returns after the view has handled the event, so the results can be checked at
    // once and the event may live on the stack.
    QCoreApplication::sendEvent(&view, &mail);
    QCOMPARE(view.CurrentTab(), ui::kTabMailbox);
    QCOMPARE(rowsWhenForward, 1);
    QCOMPARE(Column(view.Mailbox(), 1), QStringList{"Arrived"});
    alerts::MailStore::Instance().DeleteMail(2000, 5);
  }

  // A login of another account (code 7) brings that account's mail and takes the first one's away.
  void mailboxFollowsTheAccountThatLoggedIn() {
    trading::TradeTable trades(*db_);
    std::filesystem::create_directories(core::MailboxFolder());
    alerts::MailStore& store = alerts::MailStore::Instance();
    const int32_t kept = store.Account();
    // Mail is stored under the account that is set at the time, so the account is switched before
    // each StoreMail.
    store.SetAccount(5001);
    auto first = MailBlock(3000, 1, "Desk", "for 5001", "");
    QVERIFY(store.StoreMail(first.data(), first.size()));
    store.SetAccount(5002);
    auto second = MailBlock(3001, 2, "Desk", "for 5002", "");
    QVERIFY(store.StoreMail(second.data(), second.size()));
    // The view must be built while 5001 is set, so that it starts with the first account's mail.
    store.SetAccount(5001);
    ui::CTerminalView view(test::ContextOf(*db_, trades));
    view.resize(500, 300);
    view.show();
    QCOMPARE(Column(view.Mailbox(), 1), QStringList{"for 5001"});
    store.SetAccount(5002);
    ui::InternalEvent login(core::NotifyConnection, 0);
    QCoreApplication::sendEvent(&view, &login);
    QCOMPARE(Column(view.Mailbox(), 1), QStringList{"for 5002"});
    // Deleting also works on the account that is set, so each mail is removed while its own
    // account is the current one.
    store.DeleteMail(3001, 2);
    store.SetAccount(5001);
    store.DeleteMail(3000, 1);
    store.SetAccount(kept);
  }

  // ---- News

  void newsArriveTogetherNewestFirst() {
    alerts::NewsStore store;
    ui::NewsList list(store, core::SharedServerSettings::Instance(), nullptr);
    // The three records carry a dotted date, a slashed date and no date at all; the list shows
    // just the clock time of each.
    store.StoreNews(Headline(11, "12.01.2005 14:30", "first"));
    store.StoreNews(Headline(12, "1/12/2005 14:31", "second"));
    store.StoreNews(Headline(13, "14:32", "third"));
    // One call takes in all the news stored since the last one, here three records.
    list.OnNews();
    QCOMPARE(Column(&list, 1), (QStringList{"third", "second", "first"}));
    QCOMPARE(Column(&list, 0), (QStringList{"14:32", "14:31", "14:30"}));
    // The row's item data is the news id, 13 for the newest headline at the top.
    QCOMPARE(list.Model().ItemData(0), 13);
    QCOMPARE(list.Model().Icon(2), ui::kImageNews);
    // "Mon" is not a date in figures, so nothing is cut off and the text is shown whole.
    store.StoreNews(Headline(14, "Mon 14:33", "fourth"));
    list.OnNews();
    QCOMPARE(list.Model().Text(0, 0), QStringLiteral("Mon 14:33"));
    QCOMPARE(list.RowCount(), 4);
  }

  void aListFallenBehindGoesOnFromTheOldestStored() {
    alerts::NewsStore store;
    ui::NewsList list(store, core::SharedServerSettings::Instance(), nullptr);
    // All 200 are stored before the list looks once, far more than it has rows for.
    for (int i = 1; i <= 200; ++i) store.StoreNews(Headline(i, "x", "n" + std::to_string(i)));
    list.OnNews();
    QCOMPARE(list.RowCount(), ui::NewsList::kMaxRows);
    QCOMPARE(list.Model().Text(0, 1), QStringLiteral("n200"));
    // Row 0 holds n200, so row 63 holds n137, which is 200 less 63.
    QCOMPARE(list.Model().Text(63, 1), QStringLiteral("n137"));
    // The next number follows the last news stored and not the count of rows, so the list goes on
    // with 201.
    QCOMPARE(list.NextSequence(), 201);
    store.StoreNews(Headline(201, "x", "n201"));
    list.OnNews();
    QCOMPARE(list.Model().Text(0, 1), QStringLiteral("n201"));
  }

  void newsDialogSaysWhenTheTextCannotCome() {
    core::ServerSettings s = core::SharedServerSettings::Instance().Get();
    s.SetHost("127.0.0.1");
    // A port with no listener, so the connection fails quickly and the dialog gets to its error
    // text within the wait.
    s.SetPort(test::ClosedPort());
    core::SharedServerSettings::Instance().Set(s);
    alerts::NewsStore store;
    ui::NewsList list(store, core::SharedServerSettings::Instance(), nullptr);
    list.resize(400, 200);
    list.show();
    store.StoreNews(Headline(11, "12.01.2005 14:30", "Rates unchanged"));
    list.OnNews();
    DoubleClickRow(&list, 0);
    QTRY_VERIFY(list.ViewDialog());
    auto* d = static_cast<ui::FullScreenDialog*>(list.ViewDialog());
    // The title uses the same shortened time as the list, without the date.
    QCOMPARE(d->TitleControl()->text(), QStringLiteral("News: 14:30"));
    QCOMPARE(Child<QLineEdit>(d, "subject")->text(), QStringLiteral("Rates unchanged"));
    QTRY_COMPARE(Child<QPlainTextEdit>(d, "body")->toPlainText(), QStringLiteral("The news text could not be loaded."));
    QTest::mouseClick(Child<QPushButton>(d, "done"), Qt::LeftButton);
    QTRY_VERIFY(!list.ViewDialog());
  }

  void newsDialogClosedWhileAServerStalls() {
    test::LoopbackServer server(
        [](int fd, int) {
          char c;
          // Reads and drops what the client sends without a reply; the loop ends when the client
          // closes the connection, which lets the handler finish.
          while (::read(fd, &c, 1) > 0) {
          }
          ::close(fd);
        },
        {1, 0});
    core::ServerSettings s = core::SharedServerSettings::Instance().Get();
    s.SetHost("127.0.0.1");
    s.SetPort(server.port());
    core::SharedServerSettings::Instance().Set(s);
    core::NewsRecord r = Headline(5, "14:30", "Stalled");
    // Made with new and without a parent, so that the test itself can choose the moment of its
    // destruction.
    auto* dialog = new ui::NewsDialog(r, core::SharedServerSettings::Instance(), nullptr);
    dialog->show();
    QCOMPARE(Child<QPlainTextEdit>(dialog, "body")->toPlainText(), QStringLiteral("Loading..."));
    QTRY_VERIFY(server.Served());
    delete dialog;  // the worker is stopped, not waited out
  }

  void newsDialogSaysWhenGarbageComesBack() {
    test::LoopbackServer server(
        [](int fd, int) {
          // sizeof also counts what follows the zero near the start, where a length taken with
          // strlen would end after one byte.
          const char garbage[] = "\x7f\x00garbage that is no greeting\xff\xfe";
          (void)!::write(fd, garbage, sizeof garbage);
          ::close(fd);
        },
        {1, 0});
    core::ServerSettings s = core::SharedServerSettings::Instance().Get();
    s.SetHost("127.0.0.1");
    s.SetPort(server.port());
    core::SharedServerSettings::Instance().Set(s);
    ui::NewsDialog dialog(Headline(5, "14:30", "Garbled"), core::SharedServerSettings::Instance(), nullptr);
    dialog.show();
    // Bytes that make no sense end in the same message as a refused connection.
    QTRY_COMPARE(Child<QPlainTextEdit>(&dialog, "body")->toPlainText(),
                 QStringLiteral("The news text could not be loaded."));
  }

  void eventListHoldsTheSoundFilesBareAndSorted() {
    // A folder whose name ends like a sound file must not be offered as a sound.
    std::filesystem::create_directories(core::SoundsFolder() / "folder.wav");
    for (const char* name : {"ding.wav", "alarm1.wav", "notes.txt", "CHIME.WAV", "bell.Wav"})
      std::ofstream(core::SoundsFolder() / name) << "x";
    auto list = MakeAlerts();
    alerts::Alert a = EurusdBelow(1.1, 5);
    a.event = "ding";
    list->Table().Add(a);
    list->RebuildRows();
    DoubleClickRow(list.get(), 0);
    QTRY_VERIFY(list->EditDialog());
    auto* events = Child<QComboBox>(list->EditDialog(), "event");
    QStringList names;
    for (int i = 0; i < events->count(); ++i) names << events->itemText(i);
    // Checked first because indexOf gives -1 for a missing name, which would pass the comparison
    // below.
    QVERIFY(names.indexOf(QStringLiteral("alarm1")) >= 0);
    // ding.wav was created before alarm1.wav, so this order comes from sorting and not from the
    // order of creation.
    QVERIFY(names.indexOf(QStringLiteral("alarm1")) < names.indexOf(QStringLiteral("ding")));
    QVERIFY(!names.contains(QStringLiteral("folder")));
    QVERIFY(!names.contains(QStringLiteral("notes")));
    QVERIFY(names.contains(QStringLiteral("CHIME")));  // ".wav" in any case
    QVERIFY(names.contains(QStringLiteral("bell")));
    QCOMPARE(events->currentText(), QStringLiteral("ding"));
    list->EditDialog()->reject();
    // The sounds folder is not part of the test's own folder, so what was put there is removed by
    // hand; another test counts on finding no sounds.
    std::filesystem::remove_all(core::SoundsFolder() / "folder.wav");
    for (const char* name : {"ding.wav", "alarm1.wav", "notes.txt", "CHIME.WAV", "bell.Wav"})
      std::filesystem::remove(core::SoundsFolder() / name);
  }

  void bodyTextBreaksUnixAndOldLineEnds() {
    // A carriage return with a line feed is one break and a lone carriage return is one too, so
    // four letters give four lines and no empty ones.
    QCOMPARE(ui::BodyText("a\nb\r\nc\rd"), QStringLiteral("a\nb\nc\nd"));
    // The length 5 keeps the zero and the letters after it in the string; the text still ends at
    // the zero.
    QCOMPARE(ui::BodyText(std::string("ab\0cd", 5)), QStringLiteral("ab"));
  }
};

FW_UI_TEST_MAIN(TerminalTabsTest)
#include "tst_TerminalTabs.moc"
