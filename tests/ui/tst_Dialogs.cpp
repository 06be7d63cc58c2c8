// The Options and Change Password dialogs: the server text, the lists they offer, what OK
// stores, and the password change's enabling rule and failure.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <sys/socket.h>
#include <unistd.h>

#include "support/FakeServer.h"
#include "UiTestSupport.h"
#include "core/AccountsList.h"
#include "core/InstallFolder.h"
#include "core/ServerSettings.h"
#include "core/SoundTable.h"
#include "link/ServerReplies.h"
#include "ui/dialogs/ChangePasswordDialog.h"
#include "ui/dialogs/OptionsDialog.h"

using namespace fw;

namespace {

// Takes the place of the real player in the sound table and notes what would have been played. The
// lock allows Play to be called from any thread.
class RecordingPlayer : public core::SoundPlayer {
 public:
  void Play(const std::string& path) override {
    std::lock_guard<std::mutex> lock(mutex);
    // Keeps the bare file name, so the expected value does not depend on the folder the sounds are
    // in.
    played.push_back(std::filesystem::path(path).filename().string());
  }
  std::mutex mutex;
  std::vector<std::string> played;
};

// Starts from a fresh ServerSettings and not from the shared ones, so nothing an earlier test
// stored, such as the personal data choice, is carried over.
void StoreSettings(const std::string& host, int32_t port, int32_t account, const std::string& password) {
  auto& shared = core::SharedServerSettings::Instance();
  core::ServerSettings s;
  s.SetHost(host);
  s.SetPort(port);
  s.SetAccount(account);
  s.SetPassword(password);
  shared.Set(s);
}

core::AccountEntry Account(int32_t number, const std::string& password, const std::string& server) {
  core::AccountEntry e;
  e.number = number;
  e.password = password;
  e.server = server;
  return e;
}

}  // namespace

// The dialogs read and write the process-wide settings, so each test that opens one stores its own
// first. The tests call accept() or click OK, and then look at the dialog's result, the recorded
// message boxes and the settings.
class DialogsTest : public QObject {
  Q_OBJECT

  std::shared_ptr<RecordingPlayer> player_ = std::make_shared<RecordingPlayer>();

 private slots:
  // The table is built before the recording player is put in; from then on sounds end up in
  // `played` and are not heard.
  void initTestCase() {
    core::SoundTable::Instance().Build();
    core::SoundTable::Instance().SetPlayer(player_);
  }
  // The sound table outlives this test object, so the player is taken out again at the end.
  void cleanupTestCase() { core::SoundTable::Instance().SetPlayer(nullptr); }

  void serverTextParsing() {
    struct Case {
      QString text;
      std::string host;
      int32_t port;
    };
    // Without a port 1950 is used. A second colon ends the port, so ":7" is ignored. A missing
    // host is returned as empty and not replaced, and a long one is cut: 70 letters come back as
    // 62.
    const Case cases[] = {
        {"trade.example.net:2000", "trade.example.net", 2000},
        {"trade.example.net", "trade.example.net", 1950},
        {":2000", "", 2000},
        {"127.0.0.1:1950:7", "127.0.0.1", 1950},
        {QString(70, QLatin1Char('h')) + ":443", std::string(62, 'h'), 443},
    };
    for (const Case& c : cases) {
      std::string host;
      // Starts at a value no case expects, so a port that was never set would show up.
      int32_t port = -1;
      ui::ParseServerText(c.text, host, port);
      QCOMPARE(host, c.host);
      QCOMPARE(port, c.port);
    }
  }

  void optionsOffersTheDefaultServerAlone() {
    StoreSettings("", 0, 0, "");
    core::AccountsList accounts;
    ui::OptionsDialog dialog(accounts, core::SharedServerSettings::Instance(), nullptr);
    auto* server = dialog.findChild<QComboBox*>(QStringLiteral("server"));
    const core::ServerAddress d = core::DefaultServer();
    // With no stored server and no accounts, the list falls back to the default server as its one
    // entry.
    QCOMPARE(server->count(), 1);
    QCOMPARE(server->itemText(0), QStringLiteral("%1:%2").arg(QString::fromStdString(d.host)).arg(d.port));
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("login"))->count(), 0);
  }

  void optionsListsAccountsAndStoresOnOk() {
    core::AccountsList accounts;
    // The first and third accounts share a server, so three logins come with two server entries.
    accounts.AddAccount(Account(1001, "alpha1", "10.0.0.1:443"));
    accounts.AddAccount(Account(1002, "beta22", "10.0.0.2:443"));
    accounts.AddAccount(Account(1003, "gamma3", "10.0.0.1:443"));
    StoreSettings("10.0.0.2", 443, 1002, "beta22");
    ui::OptionsDialog dialog(accounts, core::SharedServerSettings::Instance(), nullptr);
    auto* server = dialog.findChild<QComboBox*>(QStringLiteral("server"));
    auto* login = dialog.findChild<QComboBox*>(QStringLiteral("login"));
    auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("password"));
    QCOMPARE(login->count(), 3);
    QCOMPARE(server->count(), 2);  // equal server texts once
    // The account in the stored settings is preselected, though it is neither the first nor the
    // last in the list.
    QCOMPARE(login->currentText(), QStringLiteral("1002"));
    QCOMPARE(server->currentText(), QStringLiteral("10.0.0.2:443"));
    QCOMPARE(password->text(), QStringLiteral("beta22"));
    QCOMPARE(password->maxLength(), 15);
    // Choosing a stored account brings its password and server.
    login->setCurrentIndex(2);
    // Setting the index from code does not emit Qt's activated signal, so the test calls the
    // handler itself.
    dialog.OnLoginChosen();
    QCOMPARE(password->text(), QStringLiteral("gamma3"));
    QCOMPARE(server->currentText(), QStringLiteral("10.0.0.1:443"));
    // A typed number that is not stored changes nothing else.
    login->setEditText(QStringLiteral("4242"));
    dialog.OnLoginChosen();
    QCOMPARE(password->text(), QStringLiteral("gamma3"));
    server->setEditText(QStringLiteral("trade.example.net:2000"));
    dialog.findChild<QCheckBox*>(QStringLiteral("keepPersonalData"))->setChecked(true);
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const core::ServerSettings s = core::SharedServerSettings::Instance().Get();
    QCOMPARE(s.Host(), std::string("trade.example.net"));
    QCOMPARE(s.Port(), 2000);
    // The number is stored as typed although no account has it. The password next to it is still
    // the one filled in for account 1003.
    QCOMPARE(s.Account(), 4242);
    QCOMPARE(s.Password(), std::string("gamma3"));
    QCOMPARE(s.KeepPersonalData(), 1);
  }

  void optionsRefusesAnEmptyServerAndReadsBadLoginsAsZero() {
    StoreSettings("10.0.0.9", 443, 5, "pw");
    core::AccountsList accounts;
    test::MessageRecorder boxes;
    ui::OptionsDialog dialog(accounts, core::SharedServerSettings::Instance(), nullptr);
    dialog.findChild<QComboBox*>(QStringLiteral("server"))->setEditText(QString());
    // The empty server is caught before anything is stored: the box appears, the dialog stays
    // unaccepted, and the same dialog can be corrected and accepted below.
    dialog.accept();
    QCOMPARE(boxes.messages.size(), size_t(1));
    QCOMPARE(boxes.messages[0].text, QStringLiteral("Enter server to connect."));
    QCOMPARE(boxes.messages[0].caption, QStringLiteral("Fernwright"));
    QVERIFY(dialog.result() != int(QDialog::Accepted));
    dialog.findChild<QComboBox*>(QStringLiteral("server"))->setEditText(QStringLiteral("10.0.0.9"));
    dialog.findChild<QComboBox*>(QStringLiteral("login"))->setEditText(QStringLiteral("abc"));
    dialog.accept();
    // "abc" is not a number and is stored as 0. The server text had no port, so 1950 replaces the
    // 443 stored before.
    QCOMPARE(core::SharedServerSettings::Instance().Get().Account(), 0);
    QCOMPARE(core::SharedServerSettings::Instance().Get().Port(), 1950);
  }

  void changePasswordEnablingRule() {
    StoreSettings("127.0.0.1", 1950, 77, "old");
    ui::ChangePasswordDialog dialog(core::SharedServerSettings::Instance(), core::SoundTable::Instance(), nullptr);
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("server"))->text(), QStringLiteral("127.0.0.1:1950"));
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("login"))->text(), QStringLiteral("77"));
    struct Case {
      const char *oldText, *newText, *repeat;
      bool enabled;
    };
    // OK needs an old password and two equal, non-empty new ones. The comparison minds the case:
    // "New1" and "new1" do not match.
    const Case cases[] = {
        {"", "", "", false},           {"old", "new1", "", false},     {"", "new1", "new1", false},
        {"old", "new1", "new1", true}, {"old", "New1", "new1", false}, {"old", "new1", "new2", false},
    };
    QVERIFY(!dialog.OkButton()->isEnabled());
    // The cases run on one dialog in turn, so the button is also seen going from enabled back to
    // disabled.
    for (const Case& c : cases) {
      dialog.findChild<QLineEdit*>(QStringLiteral("oldPassword"))->setText(QString::fromLatin1(c.oldText));
      dialog.findChild<QLineEdit*>(QStringLiteral("newPassword"))->setText(QString::fromLatin1(c.newText));
      dialog.findChild<QLineEdit*>(QStringLiteral("repeatPassword"))->setText(QString::fromLatin1(c.repeat));
      QVERIFY2(dialog.OkButton()->isEnabled() == c.enabled, c.newText);
    }
  }

  void changePasswordWithServerUnreachable() {
    StoreSettings("127.0.0.1", test::ClosedPort(), 77, "old");
    test::MessageRecorder boxes;
    // The player is shared by all the tests, so sounds from earlier ones are dropped first.
    player_->played.clear();
    ui::ChangePasswordDialog dialog(core::SharedServerSettings::Instance(), core::SoundTable::Instance(), nullptr);
    dialog.findChild<QLineEdit*>(QStringLiteral("oldPassword"))->setText(QStringLiteral("old"));
    dialog.findChild<QLineEdit*>(QStringLiteral("newPassword"))->setText(QStringLiteral("fresh"));
    dialog.findChild<QLineEdit*>(QStringLiteral("repeatPassword"))->setText(QStringLiteral("fresh"));
    // Returns before the outcome is known. The connection is tried in the background, and the
    // error box is waited for.
    dialog.accept();
    QTRY_COMPARE(boxes.messages.size(), size_t(1));
    QCOMPARE(boxes.messages[0].text, QStringLiteral("Error changing password.\n\nCheck old password."));
    QCOMPARE(boxes.messages[0].caption, QStringLiteral("Password"));
    QCOMPARE(boxes.messages[0].icon, QMessageBox::Critical);
    QVERIFY(dialog.result() != int(QDialog::Accepted));
    // A failed change must leave the old password stored, or the next login would use one the
    // server never took.
    QCOMPARE(core::SharedServerSettings::Instance().Get().Password(), std::string("old"));
    QCOMPARE(player_->played, std::vector<std::string>{"timeout.wav"});
    // The button is usable again, so the user can try once more without reopening the dialog.
    QVERIFY(dialog.OkButton()->isEnabled());
  }

  // A change that worked says so: the dialog closes and a note confirms it.
  void changePasswordConfirmsSuccess() {
    namespace st = session::test;
    // Filled by the server's handler and read by the test, hence the mutex. Both are declared
    // before the server and outlive it.
    std::optional<link::ClientRequest> sent;
    std::mutex mutex;
    st::FakeServer server([&](st::Peer& peer, int) {
      // The login must still come with the old password; the new one travels in the request that
      // follows.
      if (!peer.AcceptLogin(0, "old")) return;
      auto request = peer.Read();
      {
        // The inner block frees the lock before the reply is sent, so it is held for the
        // assignment alone.
        std::lock_guard<std::mutex> lock(mutex);
        sent = request;
      }
      peer.Send(link::BuildResultReply(0));
      peer.DrainUntilClosed();
    });
    StoreSettings("127.0.0.1", server.port(), st::kAccount, "old");
    test::MessageRecorder boxes;
    player_->played.clear();
    ui::ChangePasswordDialog dialog(core::SharedServerSettings::Instance(), core::SoundTable::Instance(), nullptr);
    dialog.show();
    QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("oldPassword")), QStringLiteral("old"));
    QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("newPassword")), QStringLiteral("fresh"));
    QTest::keyClicks(dialog.findChild<QLineEdit*>(QStringLiteral("repeatPassword")), QStringLiteral("fresh"));
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(boxes.messages.size(), size_t(1));
    QCOMPARE(boxes.messages[0].text, QStringLiteral("Password changed."));
    QCOMPARE(boxes.messages[0].caption, QStringLiteral("Password"));
    QCOMPARE(boxes.messages[0].icon, QMessageBox::Information);
    // The new password replaces the stored one after the server's result of 0, so later logins use
    // it.
    QCOMPARE(core::SharedServerSettings::Instance().Get().Password(), std::string("fresh"));
    std::lock_guard<std::mutex> lock(mutex);
    QCOMPARE(sent, std::optional<link::ClientRequest>(link::ChangePasswordRequest{"fresh"}));
  }

  void changePasswordClosedWhileTheServerStalls() {
    // Atomic, because the server's handler sets it while the test polls it.
    std::atomic<bool> reached{false};
    test::LoopbackServer server(
        [&reached](int fd, int) {
          reached = true;
          char bytes[64];
          // recv blocks while the client is connected and returns 0 or less once it is gone, which
          // ends the loop and lets the handler close its side.
          while (recv(fd, bytes, sizeof bytes, 0) > 0) {
          }  // takes the login and never answers, until the client goes
          close(fd);
        },
        {1, 0});
    StoreSettings("127.0.0.1", server.port(), 77, "old");
    test::MessageRecorder boxes;
    auto dialog = std::make_unique<ui::ChangePasswordDialog>(core::SharedServerSettings::Instance(),
                                                             core::SoundTable::Instance(), nullptr);
    dialog->findChild<QLineEdit*>(QStringLiteral("oldPassword"))->setText(QStringLiteral("old"));
    dialog->findChild<QLineEdit*>(QStringLiteral("newPassword"))->setText(QStringLiteral("fresh"));
    dialog->findChild<QLineEdit*>(QStringLiteral("repeatPassword"))->setText(QStringLiteral("fresh"));
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    // Waits until the server has the connection. From here the worker is stuck waiting for an
    // answer, which is the state the dialog has to be closed in.
    QTRY_VERIFY(reached.load());
    QVERIFY(dialog->WorkerRunning());
    // Closing cuts the worker off; its report, queued by then, finds no dialog to reach.
    dialog.reset();
    // Gives a queued report the chance to be delivered; the checks after it then show that it
    // opened no box and changed no password.
    QCoreApplication::processEvents();
    QVERIFY(boxes.messages.empty());
    QCOMPARE(core::SharedServerSettings::Instance().Get().Password(), std::string("old"));
  }
};

FW_UI_TEST_MAIN(DialogsTest)
#include "tst_Dialogs.moc"
