// "Keyboard Shortcuts": the table of commands and keys, a key typed into the editor rebinding the
// clicked command, a taken key refused with a message naming its command, Clear and Reset, what
// OK hands back for shortcuts.dat; and the saved bindings laid over the defaults.
#include <QHeaderView>
#include <QPushButton>

#include "UiTestSupport.h"
#include "ui/dialogs/ShortcutsDialog.h"

using namespace fw;

namespace {

// Four commands; Options comes in already moved off its default.
std::vector<ui::ShortcutRow> Rows() {
  return {
      {QStringLiteral("NewOrder"), QStringLiteral("&New Order"), QKeySequence(Qt::Key_F9), QKeySequence(Qt::Key_F9)},
      {QStringLiteral("Options"), QStringLiteral("&Options..."), QKeySequence(Qt::CTRL | Qt::Key_O),
       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
      {QStringLiteral("HelpTopics"), QStringLiteral("&Help Topics"), QKeySequence(Qt::Key_F1),
       QKeySequence(Qt::Key_F1)},
      {QStringLiteral("FullScreen"), QStringLiteral("Full &Screen && More"), QKeySequence(Qt::Key_F11),
       QKeySequence(Qt::Key_F11)},
  };
}

QTableWidget* Table(QWidget* d) { return d->findChild<QTableWidget*>(QStringLiteral("shortcutsTable")); }
ui::KeyCaptureEdit* KeyEdit(QWidget* d) { return d->findChild<ui::KeyCaptureEdit*>(QStringLiteral("keyEdit")); }
QPushButton* Button(QWidget* d, const char* name) { return d->findChild<QPushButton*>(QString::fromLatin1(name)); }

// Clicks the command's row as the user would.
void ClickRow(QWidget* d, int row) {
  QTableWidget* table = Table(d);
  const QRect cell = table->visualItemRect(table->item(row, 0));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

QString KeyShown(QWidget* d, int row) { return Table(d)->item(row, 1)->text(); }

std::string KeysIn(const core::Shortcuts& s, const char* command) {
  const std::optional<std::string> keys = s.KeysFor(command);
  return keys ? *keys : "<default>";
}

}  // namespace

class ShortcutsDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void showsEveryCommandAndItsKey() {
    ui::ShortcutsDialog d(Rows(), nullptr);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QTableWidget* table = Table(&d);
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Command"));
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Shortcut"));
    const QString expected[][2] = {{QStringLiteral("New Order"), QStringLiteral("F9")},
                                   {QStringLiteral("Options..."), QStringLiteral("Ctrl+Shift+O")},
                                   {QStringLiteral("Help Topics"), QStringLiteral("F1")},
                                   {QStringLiteral("Full Screen & More"), QStringLiteral("F11")}};
    for (int row = 0; row < 4; ++row) {
      QCOMPARE(table->item(row, 0)->text(), expected[row][0]);
      QCOMPARE(KeyShown(&d, row), expected[row][1]);
    }
    // The first command starts chosen.
    QVERIFY(KeyEdit(&d)->isEnabled());
    QCOMPARE(KeyEdit(&d)->keySequence(), QKeySequence(Qt::Key_F9));
    ClickRow(&d, 1);
    QVERIFY(KeyEdit(&d)->isEnabled());
    QCOMPARE(KeyEdit(&d)->keySequence(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  }

  void withoutCommandsThereIsNothingToRebind() {
    ui::ShortcutsDialog d({}, nullptr);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(Table(&d)->rowCount(), 0);
    QVERIFY(!KeyEdit(&d)->isEnabled());
    QVERIFY(!Button(&d, "clear")->isEnabled());
    QTest::mouseClick(Button(&d, "ok"), Qt::LeftButton);
    QVERIFY(d.Bindings().bindings.empty());
  }

  void aKeyPressedRebindsTheClickedCommand() {
    ui::ShortcutsDialog d(Rows(), nullptr);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    ClickRow(&d, 3);
    QTRY_VERIFY(KeyEdit(&d)->hasFocus());
    // A modifier alone changes nothing; the whole key does at once.
    QTest::keyPress(KeyEdit(&d), Qt::Key_Control, Qt::ControlModifier);
    QCOMPARE(KeyShown(&d, 3), QStringLiteral("F11"));
    QTest::keyClick(KeyEdit(&d), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(KeyShown(&d, 3), QStringLiteral("Ctrl+Shift+F"));
    QCOMPARE(KeyEdit(&d)->keySequence(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    // Ctrl+Tab and Ctrl+Shift+Tab are keys like any other; Tab alone moves the focus on.
    ClickRow(&d, 2);
    QTest::keyClick(KeyEdit(&d), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(KeyShown(&d, 2), QStringLiteral("Ctrl+Tab"));
    QTest::keyClick(KeyEdit(&d), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(KeyShown(&d, 2), QStringLiteral("Ctrl+Shift+Tab"));
    QVERIFY(KeyEdit(&d)->hasFocus());
    QTest::keyClick(KeyEdit(&d), Qt::Key_Tab);
    QTRY_VERIFY(!KeyEdit(&d)->hasFocus());
    QCOMPARE(KeyShown(&d, 2), QStringLiteral("Ctrl+Shift+Tab"));

    QTest::mouseClick(Button(&d, "ok"), Qt::LeftButton);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    const std::vector<ui::ShortcutRow> changed = d.ChangedRows();
    QCOMPARE(changed.size(), size_t(2));
    QCOMPARE(changed[0].command, QStringLiteral("HelpTopics"));
    QCOMPARE(changed[1].command, QStringLiteral("FullScreen"));
    QCOMPARE(changed[1].currentKey, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    // The file keeps every departure from the defaults, Options' earlier one too.
    const core::Shortcuts saved = d.Bindings();
    QCOMPARE(saved.bindings.size(), size_t(3));
    QCOMPARE(KeysIn(saved, "FullScreen"), std::string("Ctrl+Shift+F"));
    QCOMPARE(KeysIn(saved, "HelpTopics"), std::string("Ctrl+Shift+Tab"));
    QCOMPARE(KeysIn(saved, "Options"), std::string("Ctrl+Shift+O"));
    QCOMPARE(KeysIn(saved, "NewOrder"), std::string("<default>"));
    QCOMPARE(QString::fromStdString(core::ShortcutsProblem(saved)), QString());
  }

  void aTakenKeyIsRefusedNamingItsCommand() {
    test::MessageRecorder recorder;
    ui::ShortcutsDialog d(Rows(), nullptr);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    ClickRow(&d, 2);
    QTest::keyClick(KeyEdit(&d), Qt::Key_F9);
    QCOMPARE(recorder.messages.size(), size_t(1));
    QCOMPARE(recorder.messages[0].text,
             QStringLiteral("F9 is already the shortcut of \"New Order\". Take it away from there first."));
    QCOMPARE(recorder.messages[0].caption, QStringLiteral("Keyboard Shortcuts"));
    QCOMPARE(recorder.messages[0].icon, QMessageBox::Warning);
    QCOMPARE(KeyShown(&d, 2), QStringLiteral("F1"));
    QCOMPARE(KeyShown(&d, 0), QStringLiteral("F9"));
    QCOMPARE(KeyEdit(&d)->keySequence(), QKeySequence(Qt::Key_F1));
    // The key of a command that came moved off its default is taken as well.
    QTest::keyClick(KeyEdit(&d), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(recorder.messages.size(), size_t(2));
    QVERIFY2(recorder.messages[1].text.contains(QStringLiteral("\"Options...\"")),
             qPrintable(recorder.messages[1].text));
    // Pressing the command's own key again is no conflict.
    QTest::keyClick(KeyEdit(&d), Qt::Key_F1);
    QCOMPARE(recorder.messages.size(), size_t(2));
    // Once Clear has taken F9 from New Order, Help Topics may have it.
    ClickRow(&d, 0);
    QTest::mouseClick(Button(&d, "clear"), Qt::LeftButton);
    QCOMPARE(KeyShown(&d, 0), QString());
    ClickRow(&d, 2);
    QTest::keyClick(KeyEdit(&d), Qt::Key_F9);
    QCOMPARE(recorder.messages.size(), size_t(2));
    QCOMPARE(KeyShown(&d, 2), QStringLiteral("F9"));
    QTest::mouseClick(Button(&d, "ok"), Qt::LeftButton);
    const core::Shortcuts saved = d.Bindings();
    QCOMPARE(KeysIn(saved, "NewOrder"), std::string(""));
    QCOMPARE(KeysIn(saved, "HelpTopics"), std::string("F9"));
  }

  // A key whose name does not fit the file is refused rather than lost on the next start.
  void aKeyTooLongToKeepIsRefused() {
    test::MessageRecorder recorder;
    ui::ShortcutsDialog d(Rows(), nullptr);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    ClickRow(&d, 0);
    QTest::keyClick(KeyEdit(&d), Qt::Key_MediaPrevious,
                    Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    QCOMPARE(recorder.messages.size(), size_t(1));
    QVERIFY2(recorder.messages[0].text.endsWith(QStringLiteral("cannot be kept as a shortcut.")),
             qPrintable(recorder.messages[0].text));
    QCOMPARE(KeyShown(&d, 0), QStringLiteral("F9"));
  }

  void resetRestoresTheDefaultsAndCancelKeepsNothing() {
    ui::ShortcutsDialog d(Rows(), nullptr);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    ClickRow(&d, 0);
    QTest::keyClick(KeyEdit(&d), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(KeyShown(&d, 0), QStringLiteral("Ctrl+N"));
    QTest::mouseClick(Button(&d, "reset"), Qt::LeftButton);
    QCOMPARE(KeyShown(&d, 0), QStringLiteral("F9"));
    QCOMPARE(KeyShown(&d, 1), QStringLiteral("Ctrl+O"));
    QCOMPARE(KeyEdit(&d)->keySequence(), QKeySequence(Qt::Key_F9));
    QVERIFY(d.Bindings().bindings.empty());
    // Against what it came with, only Options moved (back to its default).
    QCOMPARE(d.ChangedRows().size(), size_t(1));
    QCOMPARE(d.ChangedRows()[0].command, QStringLiteral("Options"));
    // Escape in the editor is the dialog's: it closes without keeping anything.
    QTest::keyClick(KeyEdit(&d), Qt::Key_Escape);
    QTRY_VERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Rejected));
  }

  void savedBindingsAreLaidOverTheDefaults() {
    std::vector<ui::ShortcutRow> rows = Rows();
    core::Shortcuts saved;
    saved.Set("HelpTopics", "F9");       // takes New Order's default
    saved.Set("FullScreen", "");         // taken away
    saved.Set("Unknown.command", "F5");  // a command this program no longer has
    ui::ApplyShortcuts(saved, rows);
    QCOMPARE(rows[0].currentKey, QKeySequence());
    QCOMPARE(rows[1].currentKey, QKeySequence(Qt::CTRL | Qt::Key_O));  // no saved key: its default
    QCOMPARE(rows[2].currentKey, QKeySequence(Qt::Key_F9));
    QCOMPARE(rows[3].currentKey, QKeySequence());
    // Text that is no key counts as none.
    core::Shortcuts odd;
    odd.Set("Options", "Ctrl+Nonsense");
    ui::ApplyShortcuts(odd, rows);
    QCOMPARE(rows[1].currentKey, QKeySequence());
    QCOMPARE(rows[0].currentKey, QKeySequence(Qt::Key_F9));
    // What the dialog hands back reads the same way again.
    rows = Rows();
    ui::ApplyShortcuts(saved, rows);
    ui::ShortcutsDialog d(rows, nullptr);
    std::vector<ui::ShortcutRow> again = Rows();
    ui::ApplyShortcuts(d.Bindings(), again);
    for (size_t i = 0; i < rows.size(); ++i) QCOMPARE(again[i].currentKey, rows[i].currentKey);
  }
};

FW_UI_TEST_MAIN(ShortcutsDialogTest)
#include "tst_ShortcutsDialog.moc"
