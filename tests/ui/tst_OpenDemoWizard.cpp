// The Open Demo Account wizard: the brokerage list, the HintEdit checks and page validity, the
// remembered entries, and the registration against a loopback server (success and failure).
#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <unistd.h>

#include "UiTestSupport.h"
#include "core/ServerSettings.h"
#include "link/Registration.h"
#include "link/SocketChannel.h"
#include "ui/widgets/HintEdit.h"
#include "ui/dialogs/OpenDemoWizard.h"

using namespace fw;

namespace {

// Replaces the whole shared settings record, not just the host and port: fields not set here go
// back to what a new ServerSettings holds. The settings outlive a single test, so tests that build
// a wizard call this first. Account -1 is the value that the failure test later expects to find
// untouched.
void StoreServer(const std::string& host, int32_t port) {
  auto& shared = core::SharedServerSettings::Instance();
  core::ServerSettings s;
  s.SetHost(host);
  s.SetPort(port);
  s.SetAccount(-1);
  shared.Set(s);
}

// findChild gives null when no child has the name, and callers use the result unchecked, so names
// passed here must match the wizard's object names.
ui::HintEdit* Field(ui::OpenDemoWizard& w, const char* name) {
  return w.findChild<ui::HintEdit*>(QString::fromLatin1(name));
}

// Fills page 2 with valid entries.
void FillPage2(ui::OpenDemoWizard& w) {
  struct Entry {
    const char *name, *text;
  };
  // The address is 36 characters long on purpose: the registration test uses it to see the text
  // cut at 31.
  const Entry entries[] = {{"name", "Jane Example"},
                           {"country", "Norway"},
                           {"state", "Oslo"},
                           {"city", "Oslo"},
                           {"zip", "0150"},
                           {"address", "Kirkegata 12 B, floor 4 left door 23"},
                           {"phone", "+47 2200 0000"},
                           {"email", "jane@example.org"}};
  for (const Entry& e : entries) {
    Field(w, e.name)->setText(QString::fromLatin1(e.text));
    // setText alone leaves only the length checked. Evaluate(true) adds the content check, as
    // hintEditChecks shows, so the fields end up judged in full.
    Field(w, e.name)->Evaluate(true);
  }
}

QPushButton* Button(ui::OpenDemoWizard& w, const char* name) {
  return w.findChild<QPushButton*>(QString::fromLatin1(name));
}

}  // namespace

// Each test builds its own wizard and reaches the widgets by object name. Two stores are shared
// between tests: the QSettings profile, cleared in init, and the shared server settings, reset
// through StoreServer.
class OpenDemoWizardTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before each test function. Without it, entries remembered by one test would
  // fill page 2 in the next, and the check that a new page 2 is too short to register would fail.
  void init() { QSettings(QStringLiteral("Brightmoor Software"), QStringLiteral("Fernwright")).clear(); }

  void brokerageListNamesTheLocalDemoServerFirst() {
    // The trailing newline is part of the check: an entry is "name;host:port" on a line of its
    // own.
    QVERIFY(ui::BrokerageList().startsWith(QStringLiteral("Fernwright Demo;127.0.0.1:1950\n")));
    StoreServer("", 0);
    ui::OpenDemoWizard w(core::SharedServerSettings::Instance(), core::SoundTable::Instance(), nullptr);
    auto* companies = w.findChild<QListWidget*>(QStringLiteral("companies"));
    auto* servers = w.findChild<QComboBox*>(QStringLiteral("servers"));
    QCOMPARE(companies->item(0)->text(), QStringLiteral("Fernwright Demo"));
    QCOMPARE(servers->itemText(0), QStringLiteral("127.0.0.1:1950"));
    QCOMPARE(companies->currentRow(), 0);
    // The wizard is not shown in this test, so isVisible would be false whatever the button's
    // state. isHidden tells whether the button itself was hidden.
    QVERIFY(Button(w, "back")->isHidden());
    QCOMPARE(Button(w, "next")->text(), QStringLiteral("Next >"));
    QVERIFY(Button(w, "next")->isEnabled());
    // Next follows the text in the edit field, not the list selection: an empty text disables it,
    // and an address that is typed in enables it again.
    servers->setEditText(QString());
    QVERIFY(!Button(w, "next")->isEnabled());
    servers->setEditText(QStringLiteral("10.1.1.1:443"));
    QVERIFY(Button(w, "next")->isEnabled());
    w.OnNext();
    QCOMPARE(w.Page(), 1);
    QVERIFY(!Button(w, "back")->isHidden());
    // Pages count from 0, so Page() 1 is the one FillPage2 fills. The same "next" button serves
    // both pages and changes its caption.
    QCOMPARE(Button(w, "next")->text(), QStringLiteral("Register"));
  }

  void hintEditChecks() {
    // The numbers are the maximum length 64 and the minimum length 6.
    ui::HintEdit name(64, 6, ui::HintEdit::NoTriples, nullptr);
    // Five characters, one short of the minimum.
    name.setText(QStringLiteral("Janet"));
    QVERIFY(name.Invalid());
    QCOMPARE(name.Hint(), QStringLiteral("min 6 chars"));
    // Long enough at ten characters, but with three a's in a row, so the length check passes and
    // the content check does not.
    name.setText(QStringLiteral("Jaaane Doe"));
    QVERIFY(!name.Invalid());  // while typing only the length counts
    name.Evaluate(true);
    QVERIFY(name.Invalid());
    QCOMPARE(name.Hint(), QStringLiteral("invalid"));
    QCOMPARE(name.maxLength(), 64);

    struct Case {
      const char* text;
      bool valid;
    };
    // The refused addresses lack, in order, a name before the @, a dot after it, a character
    // between @ and dot, and a second letter in the last part.
    const Case emails[] = {
        {"jane@example.org", true}, {"@example.org", false}, {"jane@example", false},  {"jane@.example.org", false},
        {"jane@example.o", false},  {"j@ex.co", true},       {"jane.doe@x.org", true},
    };
    for (const Case& c : emails) QVERIFY2(ui::HintEdit::EmailForm(c.text) == c.valid, c.text);
    // The rule is about one character repeated, so "abcabc" passes. It covers digits too: "1000"
    // fails for its three zeros.
    const Case triples[] = {{"aab", true}, {"aaab", false}, {"abcabc", true}, {"zz", true}, {"1000", false}};
    for (const Case& c : triples) QVERIFY2(ui::HintEdit::NoThreeInARow(c.text) == c.valid, c.text);
  }

  void registerNeedsValidFieldsAndTheNewsLetters() {
    StoreServer("", 0);
    ui::OpenDemoWizard w(core::SharedServerSettings::Instance(), core::SoundTable::Instance(), nullptr);
    w.OnNext();
    QVERIFY(!Button(w, "next")->isEnabled());  // empty fields are too short
    FillPage2(w);
    // The fields are valid by now; the unticked news letter box alone holds the page back.
    QVERIFY(!w.Page2Valid());
    auto* news = w.findChild<QCheckBox*>(QStringLiteral("newsLetters"));
    news->click();
    QVERIFY(w.Page2Valid());
    QVERIFY(Button(w, "next")->isEnabled());
    // Four characters set without Evaluate: the length check by itself is enough to disable
    // Register at once.
    Field(w, "name")->setText(QStringLiteral("Jane"));
    QVERIFY(!Button(w, "next")->isEnabled());
    QCOMPARE(Field(w, "name")->Hint(), QStringLiteral("min 6 chars"));
  }

  void backRemembersTheEntries() {
    StoreServer("", 0);
    {
      ui::OpenDemoWizard w(core::SharedServerSettings::Instance(), core::SoundTable::Instance(), nullptr);
      w.OnNext();
      FillPage2(w);
      w.findChild<QComboBox*>(QStringLiteral("leverage"))->setCurrentText(QStringLiteral("1:33"));
      // Going back is what saves the entries. The inner scope then destroys this wizard, so the
      // second one can only get them from the profile.
      w.OnBack();
      QCOMPARE(w.Page(), 0);
    }
    QSettings profile(QStringLiteral("Brightmoor Software"), QStringLiteral("Fernwright"));
    QCOMPARE(profile.value(QStringLiteral("Settings/Name")).toString(), QStringLiteral("Jane Example"));
    QCOMPARE(profile.value(QStringLiteral("Settings/Leverage")).toString(), QStringLiteral("1:33"));
    // The deposit was not touched above, so this is the wizard's own preset, saved along with the
    // typed entries.
    QCOMPARE(profile.value(QStringLiteral("Settings/Deposit")).toString(), QStringLiteral("5000"));
    // The new wizard stays on its first page; the fields of page 2 are filled during construction.
    ui::OpenDemoWizard again(core::SharedServerSettings::Instance(), core::SoundTable::Instance(), nullptr);
    QCOMPARE(Field(again, "email")->text(), QStringLiteral("jane@example.org"));
    QCOMPARE(again.findChild<QComboBox*>(QStringLiteral("leverage"))->currentText(), QStringLiteral("1:33"));
  }

  void registersAgainstAServer() {
    // The server's handler writes here by reference, so this is declared before the server and
    // destroyed after it.
    std::optional<link::RegistrationRecord> received;
    test::LoopbackServer server(
        [&received](int fd, int) {
          link::SocketChannel channel(fd);
          uint8_t message = 0;
          // The message code comes first on the wire and must be consumed before ReadRegistration
          // reads the record. On another code the handler returns without answering and received
          // stays empty.
          if (!channel.ReceiveRaw(&message, 1) || message != 1) return;
          received = link::ReadRegistration(channel);
          // Result 0 is success. The account number and password sent here are the ones expected
          // in the settings and the closing message below.
          const auto answer = link::BuildRegistrationAnswer(0, 5550123, "q7rw2x");
          channel.SendRaw(answer->data(), long(answer->size()));
        },
        {1, 0});
    StoreServer("", 0);
    test::MessageRecorder boxes;
    ui::OpenDemoWizard w(core::SharedServerSettings::Instance(), core::SoundTable::Instance(), nullptr);
    w.findChild<QComboBox*>(QStringLiteral("servers"))->setEditText(QStringLiteral("127.0.0.1:%1").arg(server.port()));
    w.OnNext();
    FillPage2(w);
    w.findChild<QComboBox*>(QStringLiteral("deposit"))->setCurrentText(QStringLiteral("25000"));
    w.findChild<QComboBox*>(QStringLiteral("leverage"))->setCurrentText(QStringLiteral("1:33"));
    w.findChild<QCheckBox*>(QStringLiteral("newsLetters"))->click();
    // Clicking the button, rather than calling OnRegister, also tests that it is enabled: a
    // disabled button ignores click().
    Button(w, "next")->click();
    // Runs the event loop until the answer has been handled. received is read after this, when the
    // exchange is over.
    QTRY_COMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(received.has_value());
    QCOMPARE(received->Name(), std::string("Jane Example"));
    QCOMPARE(received->Address(), std::string("Kirkegata 12 B, floor 4 left do"));  // cut to 31
    QCOMPARE(received->Group(), std::string("demoforex"));
    QCOMPARE(received->Company(), std::string("Brightmoor Software Corp."));
    QCOMPARE(received->Build(), 382);
    // Only the part of "1:33" after the colon is sent.
    QCOMPARE(received->Leverage(), 33);
    QCOMPARE(received->Deposit(), 25000.0);
    const core::ServerSettings s = core::SharedServerSettings::Instance().Get();
    QCOMPARE(s.Host(), std::string("127.0.0.1"));
    QCOMPARE(s.Port(), server.port());
    QCOMPARE(s.Account(), 5550123);
    QCOMPARE(s.Password(), std::string("q7rw2x"));
    QCOMPARE(boxes.messages.size(), size_t(1));
    QCOMPARE(boxes.messages[0].caption, QStringLiteral("Account"));
    QCOMPARE(boxes.messages[0].text,
             QStringLiteral("Thank you for signing up!\n\nYour account parameters are as follows:\n\nName: Jane "
                            "Example\nAccount number: 5550123\nPassword: q7rw2x\n\nPlease keep these records in a "
                            "safe place."));
  }

  void failedRegistrationKeepsTheWizardOpen() {
    StoreServer("", 0);
    test::MessageRecorder boxes;
    ui::OpenDemoWizard w(core::SharedServerSettings::Instance(), core::SoundTable::Instance(), nullptr);
    w.findChild<QComboBox*>(QStringLiteral("servers"))
        ->setEditText(QStringLiteral("127.0.0.1:%1").arg(test::ClosedPort()));
    w.OnNext();
    FillPage2(w);
    w.findChild<QCheckBox*>(QStringLiteral("newsLetters"))->click();
    w.OnRegister();
    QTRY_COMPARE(boxes.messages.size(), size_t(1));
    QCOMPARE(boxes.messages[0].text, QStringLiteral("Can not allocate an account!\n\nCheck your Internet connection."));
    // After a failure the wizard must allow another try: not accepted, Register enabled, the title
    // back to its resting text and the stored account still -1.
    QVERIFY(w.result() != int(QDialog::Accepted));
    QVERIFY(Button(w, "next")->isEnabled());
    QCOMPARE(w.TitleControl()->text(), QStringLiteral("Demo Account"));
    QCOMPARE(core::SharedServerSettings::Instance().Get().Account(), -1);
  }
};

FW_UI_TEST_MAIN(OpenDemoWizardTest)
#include "tst_OpenDemoWizard.moc"
