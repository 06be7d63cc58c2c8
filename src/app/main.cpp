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
#include <optional>
#include <unistd.h>

#include "app/Terminal.h"
#include "core/Files.h"
#include "core/InstallFolder.h"
#include "ui/dialogs/DataFolderCheck.h"
#include "ui/base/Version.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = write(g_signalPipe[1], &byte, 1);
}

// Our own options; anything else is left to Qt (-platform and the like).
struct Options {
  std::filesystem::path data;
  bool help = false;
  bool version = false;
  bool bad = false;
  std::optional<fw::ui::FrameLayout> layout;
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) o.help = true;
    else if (!std::strcmp(a, "--version")) o.version = true;
    else if (!std::strcmp(a, "--compact")) o.layout = fw::ui::FrameLayout::Compact;
    else if (!std::strcmp(a, "--desktop")) o.layout = fw::ui::FrameLayout::Desktop;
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
                 "usage: fernwright [--data DIR] [--compact | --desktop] [--version] [--help]\n"
                 "  --data DIR  keep profiles, histories, logs and mail in DIR (created when missing)\n"
                 "  --compact   Market Watch above the Terminal, charts in windows of their own\n"
                 "  --desktop   docked Market Watch and Terminal, charts in the main window, a menu bar\n"
                 "Without either the layout follows the screen: desktop from 1024 x 700 up.\n"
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

  // The framework's settings section.
  QCoreApplication::setOrganizationName(QStringLiteral("Brightmoor Software"));
  QCoreApplication::setApplicationName(QStringLiteral("Fernwright"));

  const auto programFolder = core::ProgramFolder();
  core::SetInstallFolder(
      core::ChooseDataFolder({programFolder, options.data, EnvText("XDG_DATA_HOME"), EnvText("HOME")}));
  core::SetShippedFolder(programFolder);
  if (!ui::PrepareDataFolder()) return 1;
  core::RemoveStaleTemporaries(core::InstallFolder());

  app::Terminal::Options terminalOptions;
  terminalOptions.layout = options.layout;
  app::Terminal terminal(std::move(terminalOptions));
  terminal.Start();
  QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QCoreApplication::quit);
  const int rc = app.exec();
  terminal.Shutdown();
  return rc;
}
