// The real program in a temporary folder: SIGTERM while it waits for a connection and while the
// first-run wizard is open ends it at once through the ordinary shutdown, which leaves server.ini,
// accounts.ini and securities.dat written; against a demo server it logs in and the quotes reach
// Market Watch (securities.dat holds them after the SIGTERM); a SIGTERM in the middle of a tick
// flood from a scripted server ends it the same way, with every file written whole.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <variant>

#include "support/FakeServer.h"
#include "UiTestSupport.h"
#include "core/AccountsList.h"
#include "core/InstallFolder.h"
#include "core/ServerSettings.h"
#include "link/ServerReplies.h"
#include "market/MarketWatchEntry.h"
#include "market/SecuritiesDatabase.h"
#include "support/SymbolFixtures.h"
#include "ui/dialogs/ChangePasswordDialog.h"
#include "ui/dialogs/OpenDemoWizard.h"
#include <QLineEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

using namespace fw;
namespace fs = std::filesystem;

namespace {

struct Installation {
  test::TempDir folder;
  test::TempDir config;
  fs::path program;

  Installation() {
    program = folder.path() / "fernwright";
    fs::copy_file(FW_TERMINAL_PATH, program);
  }

  void WriteSettings(const std::string& host, int32_t port, int32_t account, const std::string& password) {
    fs::create_directories(folder.path() / "profiles");
    core::ServerSettings s;
    s.SetHost(host);
    s.SetPort(port);
    s.SetAccount(account);
    s.SetPassword(password);
    s.SetKeepPersonalData(1);
    QVERIFY(core::SaveServerSettings(s, folder.path() / "profiles" / "server.ini", 1700000000));
  }

  void Start(QProcess& p) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(config.path().string()));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QString::fromStdString(program.string()), {});
    QVERIFY(p.waitForStarted(10000));
  }

  fs::path Profile(const char* name) const { return folder.path() / "profiles" / name; }
};

// Stops the program with SIGTERM and expects a clean exit.
void Terminate(QProcess& p) {
  ::kill(pid_t(p.processId()), SIGTERM);
  QVERIFY(p.waitForFinished(20000));
  QCOMPARE(p.exitStatus(), QProcess::NormalExit);
  QCOMPARE(p.exitCode(), 0);
}

// A server that logs the session in, offers `symbols` and then pushes tick packets over them as
// fast as the socket takes them, until the client goes or the server is told to stop.
class TickFlood {
 public:
  TickFlood(int32_t account, const char* password, std::vector<core::SymbolRecord> symbols)
      : symbols_(std::move(symbols)),
        server_([this, account, password](session::test::Peer& peer, int) { Serve(peer, account, password); }) {}
  ~TickFlood() { stop_ = true; }

  int Port() const { return server_.port(); }
  int64_t Packets() const { return packets_.load(); }

 private:
  void Serve(session::test::Peer& peer, int32_t account, const char* password) {
    // Only the session's connection asks for the symbols first; any other is closed.
    if (!session::test::ServeSessionStart(peer, account, password, symbols_, "Flood Tester", 10000.0)) return;
    std::vector<core::TickRecord> ticks(200);
    for (int64_t n = 0; !stop_; ++n) {
      for (size_t i = 0; i < ticks.size(); ++i) {
        const size_t k = size_t(n) * ticks.size() + i;
        const auto& symbol = symbols_[k % symbols_.size()];
        const float step = float(k / symbols_.size() % 1000) * 0.0001f;
        ticks[i] = {int16_t(symbol.SymbolIndex()), int32_t(1700000000 + n / 100), 1.1f + step, 1.1003f + step};
      }
      if (!peer.Send(link::BuildTickPush(ticks))) return;
      ++packets_;
    }
  }

  const std::vector<core::SymbolRecord> symbols_;
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> packets_{0};
  session::test::FakeServer server_;  // last: its thread uses the members above
};

}  // namespace

class EndToEndTest : public QObject {
  Q_OBJECT

 private slots:
  void sigtermWhileWaitingSavesEverything() {
    Installation inst;
    inst.WriteSettings("127.0.0.1", test::ClosedPort(), 3001, "secret1");
    QProcess p;
    inst.Start(p);
    // The folders exist once start-up has passed the signal set-up.
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(inst.folder.path() / "mailbox"), 20000);
    QTest::qWait(500);
    Terminate(p);
    QVERIFY(fs::exists(inst.Profile("server.ini")));
    QVERIFY(fs::exists(inst.Profile("accounts.ini")));
    QVERIFY(fs::exists(inst.Profile("securities.dat")));
    const core::ServerSettings s = core::LoadServerSettings(inst.Profile("server.ini"));
    QCOMPARE(s.Account(), 3001);
    QCOMPARE(s.Password(), std::string("secret1"));
    // The Market Watch list wrote its display flags back on the way out.
    QCOMPARE(s.Word(core::settings_layout::kFlagsMarketWatch), core::kDefaultListFlags);
  }

  void sigtermWithTheFirstRunWizardOpen() {
    Installation inst;  // no settings at all: the wizard opens
    QProcess p;
    inst.Start(p);
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(inst.folder.path() / "mailbox"), 20000);
    QTest::qWait(1000);
    Terminate(p);
    QVERIFY(fs::exists(inst.Profile("server.ini")));
    QVERIFY(fs::exists(inst.Profile("securities.dat")));
    QVERIFY(core::LoadServerSettings(inst.Profile("server.ini")).Password().empty());
  }

  void sigtermDuringATickFloodSavesEverything() {
    const std::vector<core::SymbolRecord> symbols = {test::MakeSymbol("EURUSD", 1), test::MakeSymbol("GBPUSD", 2),
                                                     test::MakeSymbol("USDCHF", 3), test::MakeSymbol("AUDUSD", 4),
                                                     test::MakeSymbol("EURJPY", 5, 2)};
    TickFlood flood(3002, "flood12", symbols);
    Installation inst;
    inst.WriteSettings("127.0.0.1", flood.Port(), 3002, "flood12");
    QProcess p;
    inst.Start(p);
    // Well into the flood: the symbols are stored, and more packets went out than the socket
    // buffers hold, so the session has been reading them.
    QTRY_VERIFY_WITH_TIMEOUT(flood.Packets() > 10000 && fs::exists(inst.Profile("securities.sym")), 30000);
    Terminate(p);

    const core::ServerSettings s = core::LoadServerSettings(inst.Profile("server.ini"));
    QCOMPARE(s.Account(), 3002);
    QCOMPARE(s.Password(), std::string("flood12"));
    market::SecuritiesDatabase stored(inst.folder.path() / "profiles");
    stored.LoadSymbols();
    QCOMPARE(stored.SymbolCount(), int(symbols.size()));
    core::SymbolRecord eurjpy;
    QVERIFY(stored.FindSymbol("EURJPY", eurjpy));
    QCOMPARE(eurjpy.Digits(), 2);
    // The default symbols the session showed, each with a price from the flood.
    stored.LoadMarketWatch();
    QVERIFY(fs::file_size(inst.Profile("securities.dat")) % market::MarketWatchEntry::kSize == 0);
    for (const char* name : {"USDCHF", "GBPUSD", "EURUSD"}) {
      market::MarketWatchEntry e;
      QVERIFY2(stored.FindEntry(name, e), name);
      QVERIFY2(e.bid >= 1.1 && e.bid < 1.3, name);
    }
    QVERIFY(fs::exists(inst.Profile("accounts.ini")));
    // The journal holds the login and ends in whole lines.
    std::string journal;
    for (const auto& log : fs::directory_iterator(inst.folder.path() / "logs")) {
      if (log.path().extension() != ".log") continue;
      std::ifstream in(log.path());
      journal.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    QVERIFY(journal.find("login: 0") != std::string::npos);
    QCOMPARE(journal.back(), '\n');
  }

#ifdef FW_DEMO_SERVER_PATH
  void wizardRegistersWithTheDemoServer() {
    test::ServerProcess server(test::ServerProcess::Serving{{}, {}, FW_DEMO_SERVER_PATH});
    QVERIFY(server.Started());
    const int port = server.Port();
    core::SharedServerSettings::Instance().Set(core::ServerSettings());
    test::MessageRecorder boxes;
    {
      ui::OpenDemoWizard w(core::SharedServerSettings::Instance(), core::SoundTable::Instance(), nullptr);
      w.findChild<QComboBox*>(QStringLiteral("servers"))->setEditText(QStringLiteral("127.0.0.1:%1").arg(port));
      w.OnNext();
      const char* texts[][2] = {{"name", "Pat Tester"},
                                {"country", "Iceland"},
                                {"state", "Capital"},
                                {"city", "Reykjavik"},
                                {"zip", "101"},
                                {"address", "Laugavegur 1"},
                                {"phone", "+354 555 0000"},
                                {"email", "pat@example.org"}};
      for (auto& t : texts) w.findChild<ui::HintEdit*>(QString::fromLatin1(t[0]))->setText(QString::fromLatin1(t[1]));
      w.findChild<QCheckBox*>(QStringLiteral("newsLetters"))->click();
      QVERIFY(w.findChild<QPushButton*>(QStringLiteral("next"))->isEnabled());
      w.OnRegister();
      QTRY_VERIFY_WITH_TIMEOUT(w.result() == int(QDialog::Accepted) || !boxes.messages.empty(), 30000);
      QCOMPARE(w.result(), int(QDialog::Accepted));
    }
    const core::ServerSettings s = core::SharedServerSettings::Instance().Get();
    QVERIFY(s.Account() > 0);
    QVERIFY(!s.Password().empty());
    QCOMPARE(s.Port(), port);
    QCOMPARE(boxes.messages.size(), size_t(1));
    QVERIFY(boxes.messages[0].text.contains(QStringLiteral("Account number: %1").arg(s.Account())));
    QVERIFY(server.Stop());
  }
#endif

#ifdef FW_DEMO_SERVER_PATH
  void passwordChangeWithTheDemoServer() {
    test::ServerProcess server(test::ServerProcess::Serving{{{"700300", "first1"}}, {}, FW_DEMO_SERVER_PATH});
    QVERIFY(server.Started());
    const int port = server.Port();
    core::ServerSettings settings;
    settings.SetHost("127.0.0.1");
    settings.SetPort(port);
    settings.SetAccount(700300);
    settings.SetPassword("first1");
    core::SharedServerSettings::Instance().Set(settings);
    test::MessageRecorder boxes;
    auto attempt = [&boxes](const char* oldPassword, const char* newPassword) {
      ui::ChangePasswordDialog d(core::SharedServerSettings::Instance(), core::SoundTable::Instance(), nullptr);
      d.findChild<QLineEdit*>(QStringLiteral("oldPassword"))->setText(QString::fromLatin1(oldPassword));
      d.findChild<QLineEdit*>(QStringLiteral("newPassword"))->setText(QString::fromLatin1(newPassword));
      d.findChild<QLineEdit*>(QStringLiteral("repeatPassword"))->setText(QString::fromLatin1(newPassword));
      const size_t before = boxes.messages.size();
      d.accept();
      QElapsedTimer waited;
      waited.start();
      while (d.result() != int(QDialog::Accepted) && boxes.messages.size() == before && waited.elapsed() < 30000)
        QTest::qWait(20);
      return d.result() == int(QDialog::Accepted);
    };
    QVERIFY(!attempt("wrong9", "second2"));  // the login with the old password is refused
    QCOMPARE(boxes.messages.back().caption, QStringLiteral("Password"));
    QCOMPARE(core::SharedServerSettings::Instance().Get().Password(), std::string("first1"));
    QVERIFY(attempt("first1", "second2"));
    QCOMPARE(core::SharedServerSettings::Instance().Get().Password(), std::string("second2"));
    QVERIFY(attempt("second2", "third33"));  // the server took the new one
    QVERIFY(server.Stop());
  }
#endif

#ifdef FW_SERVER_PATH
  void quotesArriveFromADemoServer() {
    test::ServerProcess server(test::ServerProcess::Serving{{{"600200", "demo12"}}, {"--always-open"}, FW_SERVER_PATH});
    QVERIFY(server.Started());
    const int port = server.Port();
    Installation inst;
    inst.WriteSettings("127.0.0.1", port, 600200, "demo12");
    QProcess p;
    inst.Start(p);
    // The session subscribes the default symbols after its login; the journal says so.
    QElapsedTimer waited;
    waited.start();
    auto subscribed = [&inst] {
      return fs::exists(inst.Profile("securities.sym")) && fs::file_size(inst.Profile("securities.sym")) > 0;
    };
    while (!subscribed() && waited.elapsed() < 60000) QTest::qWait(100);
    if (!subscribed()) {
      for (const auto& log : fs::directory_iterator(inst.folder.path() / "logs")) {
        QFile f(QString::fromStdString(log.path().string()));
        f.open(QIODevice::ReadOnly);
        qWarning("%s", f.readAll().constData());
      }
    }
    QVERIFY(subscribed());
    QTest::qWait(5000);
    Terminate(p);
    server.Stop();
    const auto bytes = fs::file_size(inst.Profile("securities.dat"));
    QVERIFY(bytes >= market::MarketWatchEntry::kSize);
    std::vector<uint8_t> raw(bytes);
    FILE* f = std::fopen(inst.Profile("securities.dat").c_str(), "rb");
    QVERIFY(f);
    QCOMPARE(std::fread(raw.data(), 1, raw.size(), f), raw.size());
    std::fclose(f);
    int priced = 0;
    for (size_t off = 0; off + market::MarketWatchEntry::kSize <= raw.size(); off += market::MarketWatchEntry::kSize)
      if (market::ReadMarketWatchEntry(raw.data() + off).bid > 0) ++priced;
    QVERIFY(priced > 0);
    QVERIFY(fs::exists(inst.Profile("accounts.ini")));
  }
#endif
};

FW_UI_TEST_MAIN(EndToEndTest)
#include "tst_EndToEnd.moc"
