// The list and dialog bases and the application commands: ellipsis shortening, PriceBox text and
// colours, the dialog title and its rule, the first-run check and the single About box with the
// project version.
#include <QLabel>
#include <QPushButton>

#include "UiTestSupport.h"
#include "trading/TradeTable.h"
#include "core/AccountsList.h"
#include "core/InstallFolder.h"
#include "core/ServerSettings.h"
#include "ui/frame/ToolsCommands.h"
#include "ui/frame/CMainFrame.h"
#include "ui/widgets/FullScreenDialog.h"
#include "ui/widgets/GridListCtrl.h"
#include "ui/widgets/PriceBox.h"
#include "ui/widgets/StatusCommandBar.h"
#include "ui/base/UiFonts.h"

using namespace fw;

// Checks the widget bases and application commands on real widgets, by reading back their text,
// colours and pixels and by clicking them. initTestCase registers the font before the other slots
// run; these build their own widgets and do not depend on each other. The last slot also needs a
// database, a main frame and the process-wide server settings, which it sets before it builds the
// frame. There the frame's command signal is diverted, or a complete account is set, so that no
// modal wizard blocks the run.
class BasesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { ui::RegisterTahoma(); }

  void ellipsisKeepsTheLongestPrefixThatFits() {
    const QFontMetrics m(ui::Tahoma(8.5));
    const QString text = QStringLiteral("EURUSDXYZ");
    const int full = m.horizontalAdvance(text);
    // The third argument is a margin of 4 pixels that counts towards the width. If the text
    // measures 60, a width of 64 keeps it whole and 63, the first width below, cuts it.
    QCOMPARE(ui::GridListCtrl::Ellipsize(text, full + 4, 4, m), text);  // fits exactly
    for (int width : {full + 3, full / 2, 30}) {
      const QString cut = ui::GridListCtrl::Ellipsize(text, width, 4, m);
      QVERIFY(cut.endsWith(QStringLiteral("...")));
      const QString prefix = cut.chopped(3);
      QVERIFY(text.startsWith(prefix));
      const int dots = m.horizontalAdvance(QStringLiteral("..."));
      // An empty prefix is exempt, since the dots are returned even where they do not fit.
      QVERIFY(prefix.isEmpty() || 4 + m.horizontalAdvance(prefix) + dots <= width);
      // One more character would not fit.
      QVERIFY(4 + m.horizontalAdvance(text.left(prefix.size() + 1)) + dots > width);
    }
    // Not even the dots fit in one pixel, yet they are the answer, not an empty text.
    QCOMPARE(ui::GridListCtrl::Ellipsize(text, 1, 4, m), QStringLiteral("..."));
  }

  void priceBoxTextAndColour() {
    struct Case {
      double value;
      int decimals;
      // With `sign` the colour follows the value's sign; without `showZero` a zero is shown as
      // empty text.
      bool sign, showZero;
      // Without `sign`, 0 expects blue and 1 red. The cases with `sign` pair each value with the
      // direction of the opposite colour, so they fail if direction still decides.
      int direction;
      QString text;
      QColor colour;
    };
    // One box serves all cases, so each round sets every property and nothing is left over from
    // the round before.
    ui::PriceBox box;
    // Read before the first case, while the box still has its initial palette.
    const QColor normal = box.palette().color(QPalette::Text);
    // The third case also covers rounding: 1.23456 with 4 decimals becomes 1.2346. A zero keeps
    // the normal colour even with `sign` and direction 0.
    const Case cases[] = {
        {0, 4, false, false, 2, QString(), normal},
        {0, 2, false, true, 2, QStringLiteral("0.00"), normal},
        {1.23456, 4, false, false, 0, QStringLiteral("1.2346"), QColor(0, 0, 255)},
        {1.5, 2, false, false, 1, QStringLiteral("1.50"), QColor(255, 0, 0)},
        {-12.5, 2, true, false, 0, QStringLiteral("-12.50"), QColor(255, 0, 0)},
        {12.5, 2, true, false, 1, QStringLiteral("12.50"), QColor(0, 0, 255)},
        {0, 2, true, true, 0, QStringLiteral("0.00"), normal},
    };
    for (const Case& c : cases) {
      box.SetValue(c.value);
      box.SetDecimals(c.decimals);
      box.SetSignColouring(c.sign);
      box.SetShowZero(c.showZero);
      box.SetDirection(c.direction);
      QCOMPARE(box.Text(), c.text);
      QCOMPARE(box.TextColour(), c.colour);
    }
  }

  void dialogTitleAndRule() {
    ui::FullScreenDialog titled(QStringLiteral("Options"), ui::kDialogFullScreen, nullptr);
    QLabel* title = titled.findChild<QLabel*>(QStringLiteral("title"));
    QVERIFY(title);
    QVERIFY(title->font().bold());
    // Integer arithmetic: at 96 dpi this is 768 / 67, so 11 pixels.
    QCOMPARE(title->font().pixelSize(), titled.logicalDpiY() * 8 / 67);
    titled.resize(240, 200);
    titled.show();
    QVERIFY(QTest::qWaitForWindowExposed(&titled));
    const QImage image = titled.grab().toImage();
    QVERIFY(titled.RuleY() > title->geometry().top());
    const QColor line = titled.palette().color(QPalette::WindowText);
    // The left edge, middle and right edge of the 240 pixels, so a rule that stops short of either
    // side fails.
    for (int x : {0, 120, 239}) QCOMPARE(QColor(image.pixel(x, titled.RuleY())), line);

    ui::FullScreenDialog plain(QString(), 0, nullptr);
    QVERIFY(!plain.findChild<QLabel*>(QStringLiteral("title")));
    plain.resize(240, 200);
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    const QImage empty = plain.grab().toImage();
    const QColor window = plain.palette().color(QPalette::Window);
    // Without a title there must be no rule either: the middle column stays background over the
    // top 60 rows.
    for (int y = 0; y < 60; ++y) QCOMPARE(QColor(empty.pixel(120, y)), window);
  }

  // Option 1 gives the dialog a Done button that closes it with OK; without it there is none.
  void doneFlagGivesADoneButton() {
    // All four combinations of the two flags, so the button is shown to depend on its own flag
    // alone.
    for (int flags : {0, ui::kDialogFullScreen, ui::kDialogDone, ui::kDialogDone | ui::kDialogFullScreen}) {
      ui::FullScreenDialog dialog(QStringLiteral("Title"), flags, nullptr);
      dialog.Body()->addWidget(new QLabel(QStringLiteral("body"), &dialog));
      dialog.show();
      auto* done = dialog.findChild<QPushButton*>(QStringLiteral("done"));
      QCOMPARE(done != nullptr, (flags & ui::kDialogDone) != 0);
      if (!done) continue;
      QCOMPARE(done->text(), QStringLiteral("Done"));
      QTest::mouseClick(done, Qt::LeftButton);
      // The dialog was shown without exec, so the outcome is read from result() after the click.
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
      QVERIFY(!dialog.isVisible());
    }
  }

  void firstRunCheckAndAboutBox() {
    struct Case {
      std::string host;
      int32_t account;
      std::string password;
      // Whether the start is expected to ask for the demo account wizard.
      bool wizard;
    };
    // An empty host, an account of -1 or an empty password each asks for the wizard on its own.
    // Account 0 counts as set.
    const Case cases[] = {
        {"", 5, "pw", true},          {"10.0.0.1", -1, "pw", true}, {"10.0.0.1", 5, "", true},
        {"10.0.0.1", 0, "pw", false}, {"10.0.0.1", 5, "pw", false},
    };
    auto db = test::MakeDatabase(core::ProfilesFolder() / "app");
    core::AccountsList accounts;
    for (const Case& c : cases) {
      core::ServerSettings s;
      s.SetHost(c.host);
      s.SetAccount(c.account);
      s.SetPassword(c.password);
      // The case reaches the commands through the process-wide settings, so it is stored before
      // the frame and commands are built.
      core::SharedServerSettings::Instance().Set(s);
      trading::TradeTable trades(*db);
      ui::CMainFrame frame(test::ContextOf(*db, trades));
      ui::ToolsCommands app(frame, accounts);
      std::vector<int> commands;
      // Records instead of running the modal wizard.
      QObject::disconnect(&frame, &ui::CMainFrame::command, &app, nullptr);
      connect(&frame, &ui::CMainFrame::command, this, [&commands](int id) { commands.push_back(id); });
      app.StartupCheck();
      // Lets anything the check has posted arrive before the list is read.
      QCoreApplication::processEvents();
      // Exactly one command is expected for an incomplete account. For a complete one this only
      // proves the list differs from that, so the next check demands that it is empty.
      QCOMPARE(commands == std::vector<int>{ui::kCmdOpenDemo}, c.wizard);
      QVERIFY(c.wizard || commands.empty());
      // The posted check (About's OK) asks again only while the first-run flag stands.
      commands.clear();
      // The list was cleared, so the count below covers this command alone: one for an incomplete
      // account, none otherwise.
      app.OnCommand(ui::kCmdFirstRunCheck);
      QCoreApplication::processEvents();
      QCOMPARE(commands.size(), size_t(c.wizard ? 1 : 0));
    }
    // A complete account: About's OK posts the first-run check, which must not open the modal wizard here.
    core::ServerSettings s;
    s.SetHost("10.0.0.1");
    s.SetAccount(5);
    s.SetPassword("pw");
    core::SharedServerSettings::Instance().Set(s);
    trading::TradeTable trades(*db);
    ui::CMainFrame frame(test::ContextOf(*db, trades));
    ui::ToolsCommands app(frame, accounts);
    // Opened the way a user does: Tools, About...
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    auto* bar = frame.findChild<ui::StatusCommandBar*>(QStringLiteral("commandBar"));
    QVERIFY(bar);
    QVERIFY(test::ChooseFromPopup(bar->ToolsButton(), QStringLiteral("About...")));
    // The box may open only after the menu click has returned, so this waits for it.
    QTRY_VERIFY(app.AboutBox());
    QDialog* about = app.AboutBox();
    // A second request while the box is open must keep the same dialog. The pointer alone would
    // not reveal an extra one, so the frame's children are counted too.
    app.OnCommand(ui::kCmdAbout);
    QCOMPARE(app.AboutBox(), about);  // one at a time
    QCOMPARE(frame.findChildren<QDialog*>(QStringLiteral("aboutBox")).size(), qsizetype(1));
    QVERIFY(!about->findChildren<QLabel*>().isEmpty());
    // The version given to project() in CMakeLists.txt.
    QStringList texts;
    for (QLabel* l : about->findChildren<QLabel*>()) texts << l->text();
    // The macro is a string literal joined to the prefix when compiled, and one label must hold
    // exactly that text. On failure the texts of all labels are printed.
    QVERIFY2(texts.contains(QStringLiteral("version " FW_PROJECT_VERSION)), qPrintable(texts.join(u'|')));
    // Its Done closes it.
    auto* done = about->findChild<QPushButton*>(QStringLiteral("done"));
    QVERIFY(done);
    QTest::mouseClick(done, Qt::LeftButton);
    // The pointer may clear only once the event loop has run, hence the retry.
    QTRY_VERIFY(!app.AboutBox());
  }
};

// The macro makes the environment before the QApplication, so the temporary folders are in place
// first and are removed last.
FW_UI_TEST_MAIN(BasesTest)
#include "tst_Bases.moc"
