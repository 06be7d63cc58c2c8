// scramble, unscramble, md5, show-settings and show-notifications.
#include <cstdio>
#include <cstring>
#include <utility>

#include "FileChecks.h"
#include "Tool.h"
#include "core/AccountsList.h"
#include "core/Md5.h"
#include "core/NoticeChoices.h"
#include "core/Scramble.h"
#include "core/ServerSettings.h"

namespace fw::tool {
namespace {

// Returns an exit code: 0 only when fwrite took every byte, 1 on a short write. Empty data counts
// as success, since zero bytes were asked for and zero written. No line end is added, so binary
// output stays exact.
int WriteStdout(const std::string& bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() ? 0 : 1;
}

// Works in place on the buffer of the string read from standard input, so the output is exactly as
// long as the input. The arguments are ignored.
int Scramble(const std::vector<std::string>&) {
  std::string data = ReadAllStdin();
  core::ScrambleBlock(reinterpret_cast<uint8_t*>(data.data()), long(data.size()));
  return WriteStdout(data);
}

// The counterpart of Scramble with the same in-place handling: the whole input is read before
// anything is written.
int Unscramble(const std::vector<std::string>&) {
  std::string data = ReadAllStdin();
  core::UnscrambleBlock(reinterpret_cast<uint8_t*>(data.data()), long(data.size()));
  return WriteStdout(data);
}

// Hashes standard input byte for byte, so a trailing line end counts: "abc" and "abc" followed by
// a newline give different sums. Only the printed hex text gets a newline of its own.
int Md5(const std::vector<std::string>&) {
  std::printf("%s\n", core::Md5::Hex(core::Md5::Of(ReadAllStdin())).c_str());
  return 0;
}

// Masks a password unless `show` is set, one asterisk per byte: "abc" prints as "***". An empty
// one stays empty, so the listing still tells a password that is not set from a hidden one.
std::string Secret(const std::string& s, bool show) {
  if (show || s.empty()) return s;
  return std::string(s.size(), '*');
}

// Prints what the program's own loaders make of server.ini and accounts.ini, then checks both
// files separately for damage. Returns 2 without a directory, 1 when either file is damaged,
// otherwise 0.
int ShowSettings(const std::vector<std::string>& args) {
  bool show = false;
  std::string dir;
  // The flag may stand before or after the directory. Every other argument is taken as the
  // directory, and the last one wins.
  for (const auto& a : args) {
    if (a == "--show-secrets") show = true;
    else dir = a;
  }
  if (dir.empty()) {
    std::fprintf(stderr, "usage: fernwright-tool show-settings DIR [--show-secrets]\n");
    return 2;
  }
  std::filesystem::path profiles = std::filesystem::path(dir) / "profiles";
  bool present = std::filesystem::exists(profiles / "server.ini");
  auto s = core::LoadServerSettings(profiles / "server.ini");
  using namespace core::settings_layout;
  std::printf("server.ini%s\n", present ? "" : " (missing or invalid: defaults)");
  std::printf("  build            %d\n", s.Build());
  std::printf("  server           %s:%d\n", s.Host().c_str(), s.Port());
  std::printf("  account          %d\n", s.Account());
  std::printf("  password         %s\n", Secret(s.Password(), show).c_str());
  std::printf("  keep personal    %d\n", s.KeepPersonalData());
  std::printf("  show on chart    %d\n", s.ShowOnChart());
  // Type 0 prints as SOCKS5 and any other value as HTTP CONNECT. The proxy password is masked by
  // the same rule as the account's.
  auto p = s.Proxy();
  std::printf("  proxy            enabled %d, %s, %s:%d, login %s, password %s\n", p.enabled,
              p.type == 0 ? "SOCKS5" : "HTTP CONNECT", p.host.c_str(), p.port, p.login.c_str(),
              Secret(p.password, show).c_str());
  std::printf("  list flags       market watch %d, trade %d, alerts %d, mailbox %d, history %d, news %d\n",
              s.Word(kFlagsMarketWatch), s.Word(kFlagsTrade), s.Word(kFlagsAlerts), s.Word(kFlagsMailbox),
              s.Word(kFlagsHistory), s.Word(kFlagsNews));
  std::printf("  history tab      %d\n", s.Word(kHistoryTab));

  core::AccountsList accounts;
  accounts.Load(profiles / "accounts.ini");
  std::printf("accounts.ini: %d account(s)\n", accounts.Count());
  core::AccountEntry e;
  // AccountAt both fills the entry and ends the loop by returning false, so an empty list prints
  // no rows.
  for (int i = 0; accounts.AccountAt(i, e); ++i) {
    std::printf("  %d  password %s  server %s  %s  name \"%s\"  \"%s\"  balance %.2f\n", e.number,
                Secret(e.password, show).c_str(), e.server.c_str(), e.demo ? "demo" : "real", e.name.c_str(),
                e.second.c_str(), e.balance);
  }
  // Both are reported before the exit code says whether either is damaged.
  const int settingsExit = ExitFor("server.ini", CheckFile(profiles / "server.ini", core::ServerSettingsProblem));
  const int accountsExit =
      ExitFor("accounts.ini", CheckFile(profiles / "accounts.ini", core::AccountsList::FileProblem));
  // Both codes are 0 or 1, so the bitwise or gives 1 when at least one file is damaged.
  return settingsExit | accountsExit;
}

// The kinds of desktop notification switched on in profiles/notifications.dat.
int ShowNotifications(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: fernwright-tool show-notifications DIR\n");
    return 2;
  }
  const std::filesystem::path file = std::filesystem::path(args[0]) / "profiles" / "notifications.dat";
  // The check supplies the label and the exit code, while the choices printed below come from the
  // loader. Label and list therefore rest on two separate reads of the file.
  const FileCheck check = CheckFile(file, core::NoticeChoicesProblem);
  const core::NoticeChoices choices = core::LoadNoticeChoices(file);
  std::printf("notifications.dat%s\n",
              check.present ? (check.Damaged() ? " (damaged: all on)" : "") : " (absent: all on)");
  const std::pair<core::NoticeKind, const char*> kinds[] = {{core::NoticeAlert, "alerts"},
                                                            {core::NoticeTradeEvent, "executed orders"},
                                                            {core::NoticeNewMail, "new mail"},
                                                            {core::NoticeDisconnect, "disconnections"},
                                                            {core::NoticeLoginRefused, "login refusals"}};
  // Names are padded to 16 columns, wide enough for the longest, "executed orders" with 15
  // characters, so the on/off column lines up.
  for (const auto& [kind, name] : kinds) std::printf("  %-16s %s\n", name, choices.On(kind) ? "on" : "off");
  // An absent file still exits with 0, because Damaged() needs the file to be present.
  return ExitFor("notifications.dat", check);
}

// Each entry ties a command word and its argument summary to a handler that takes the arguments
// after that word and returns the exit code.
FW_TOOL_COMMAND("scramble", "< in > out", Scramble);
FW_TOOL_COMMAND("unscramble", "< in > out", Unscramble);
FW_TOOL_COMMAND("md5", "< in", Md5);
FW_TOOL_COMMAND("show-settings", "DIR [--show-secrets]", ShowSettings);
FW_TOOL_COMMAND("show-notifications", "DIR", ShowNotifications);

}  // namespace
}  // namespace fw::tool
