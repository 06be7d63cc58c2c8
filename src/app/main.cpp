// The terminal program: start-up in the fixed order, the event loop, and a shutdown that saves
// everything in order once the windows are gone. SIGINT and SIGTERM end the event loop the same
// way as "Exit".
#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <unistd.h>

#include "core/AccountsList.h"
#include "core/Files.h"
#include "core/InstallFolder.h"
#include "core/Journal.h"
#include "core/Notify.h"
#include "core/ServerSettings.h"
#include "core/SoundTable.h"
#include "history/HistoryCenter.h"
#include "inds/IndicatorFactory.h"
#include "link/ServerConnection.h"
#include "market/SecuritiesDatabase.h"
#include "trading/TradeTable.h"
#include "ui/CFernwrightCEApp.h"
#include "ui/CMainFrame.h"
#include "ui/ChartTradeSource.h"
#include "ui/DataFolderCheck.h"
#include "ui/IndicatorParamDialogs.h"
#include "ui/InternalMessage.h"
#include "ui/QtSoundPlayer.h"
#include "ui/TradeDialogs.h"
#include "ui/UiFonts.h"
#include "ui/UiLink.h"
#include "ui/Version.h"

#ifdef FW_HAVE_SESSION
#include "session/HistoryDownloadThread.h"
#include "session/LinkThreads.h"
#include "session/SessionThread.h"
#endif

namespace {

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(g_signalPipe[1], &byte, 1);
}

std::filesystem::path AccountsFile() { return fw::core::ProfilesFolder() / "accounts.ini"; }

// Our own options; anything else is left to Qt (-platform and the like).
struct Options {
  std::filesystem::path data;
  bool help = false;
  bool version = false;
  bool bad = false;
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) o.help = true;
    else if (!std::strcmp(a, "--version")) o.version = true;
    else if (!std::strncmp(a, "--data=", 7) || !std::strcmp(a, "--data")) {
      const char* value = a[6] == '=' ? a + 7 : (i + 1 < argc ? argv[++i] : "");
      if (!*value) o.bad = true;
      else o.data = std::filesystem::absolute(value);
    }
  }
  return o;
}

std::string EnvText(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace fw;
  const Options options = ParseOptions(argc, argv);
  if (options.help || options.bad) {
    std::fprintf(options.bad ? stderr : stdout,
                 "usage: fernwright [--data DIR] [--version] [--help]\n"
                 "  --data DIR  keep profiles, histories, logs and mail in DIR (created when missing)\n"
                 "Without --data the data lives beside the program when its folder is writable,\n"
                 "otherwise in $XDG_DATA_HOME/Fernwright (~/.local/share/Fernwright).\n");
    return options.bad ? 2 : 0;
  }
  if (options.version) {
    std::printf("fernwright %s\n", ui::ProgramVersion());
    return 0;
  }
  QApplication app(argc, argv);
  // From here on a signal is a byte in the pipe; the event loop (and any dialog's nested loop)
  // ends when it reads it, and the shutdown below runs as after "Exit".
  if (pipe(g_signalPipe) == 0) {
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::exit(0); });
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
  }

  // The internal message and the sink that posts it; the framework's settings section.
  ui::InstallNotificationSink();
  QCoreApplication::setOrganizationName(QStringLiteral("Brightmoor Software"));
  QCoreApplication::setApplicationName(QStringLiteral("Fernwright"));

  const auto programFolder = core::ProgramFolder();
  core::SetInstallFolder(
      core::ChooseDataFolder({programFolder, options.data, EnvText("XDG_DATA_HOME"), EnvText("HOME")}));
  core::SetShippedFolder(programFolder);
  if (!ui::PrepareDataFolder()) return 1;
  core::RemoveStaleTemporaries(core::InstallFolder());

  core::SharedServerSettings::Instance().Load();
  auto player = std::make_shared<ui::QtSoundPlayer>();
  core::SoundTable::Instance().Build();
  core::SoundTable::Instance().SetPlayer(player);

  auto& securities = market::SecuritiesDatabase::Instance();
  auto& history = history::HistoryCenter::Instance();
  auto& trades = trading::TradeTable::Instance();
  securities.SetPriceSink([&history](const core::PriceUpdate& u) { history.AddTick(u); });
  securities.SetTradeSymbolSource([&trades] { return trades.TradeSymbols(); });
  securities.LoadSymbols();
  securities.LoadMarketWatch();

  inds::IndicatorFactory::Instance().Fill();
  ui::InstallChartTrades(trades);
  ui::InstallIndicatorEditor();

  auto& accounts = core::AccountsList::Instance();
  accounts.Load(AccountsFile());

#ifdef FW_HAVE_SESSION
  session::HistoryDownloadThread historyThread(history, securities, core::SharedServerSettings::Instance());
  session::SessionThread sessionThread(session::SessionStores::Program(), {},
                                       [](int event) { core::PlaySoundEvent(event); });
  session::LinkThreads links(historyThread, sessionThread);
  ui::Link().connectionState = [&sessionThread] { return sessionThread.State(); };
  ui::Link().reconnectNow = [&links] { links.ReconnectNow(); };
  links.StartHistory();
#endif

  // Every entry point (command bar, Market Watch, Trade tab) opens these.
  ui::InstallTradeDialogs(securities, trades, core::SharedServerSettings::Instance());
  ui::RegisterTahoma();
  QApplication::setFont(ui::Tahoma(8.5));
  auto frame = std::make_unique<ui::CMainFrame>(securities, trades);
  auto* application = new ui::CFernwrightCEApp(*frame, accounts);  // owned by the frame
  frame->show();
  frame->repaint();
  application->StartupCheck();

#ifdef FW_HAVE_SESSION
  links.StartSession();
#endif

  QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QCoreApplication::quit);

  const int rc = app.exec();

  // The windows go first: the lists write their display flags into the settings.
  frame.reset();

#ifdef FW_HAVE_SESSION
  links.Shutdown([] { ui::CFernwrightCEApp::SaveSettings(); });
#else
  core::SetStopFlag();
  ui::CFernwrightCEApp::SaveSettings();
#endif
  history.SetStopFlag(true);
  securities.SaveMarketWatch();
  history.SaveAll();
  accounts.Save(AccountsFile(), core::SharedServerSettings::Instance().Get().KeepPersonalData() != 0,
                std::time(nullptr));
  core::SoundTable::Instance().SetPlayer(nullptr);
  core::CloseJournalFile();
  return rc;
}
