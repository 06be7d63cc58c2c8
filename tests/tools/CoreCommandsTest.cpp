// fernwright-tool scramble, unscramble, md5, show-settings and show-notifications, run as a program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/AccountsList.h"
#include "core/NoticeChoices.h"
#include "core/ServerSettings.h"
#include "support/TempDir.h"

namespace {

// Passes the input and output through the files "in" and "out" in the test's folder, which each
// call overwrites. The arguments reach the shell as they are, so callers quote paths themselves.
// Any status but 0 gives "<failed>" in place of the output, and standard error is not captured.
std::string RunTool(const std::string& args, const std::string& input, const fw::test::TempDir& dir) {
  auto in = dir.path() / "in", out = dir.path() / "out";
  // The unnamed stream is closed at the end of this statement, so the input is completely written
  // before the tool starts.
  std::ofstream(in, std::ios::binary) << input;
  std::string line = std::string(FW_TOOL_PATH) + " " + args + " < '" + in.string() + "' > '" + out.string() + "'";
  if (std::system(line.c_str()) != 0) return "<failed>";
  std::ifstream f(out, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TEST(CoreCommands, ScrambleRoundTripsAndMd5PrintsHex) {
  fw::test::TempDir dir;
  // The explicit length of 24 keeps the text after the embedded zero byte; without it the string
  // would end after "settings".
  std::string data("settings\0with\xFFzero bytes", 24);
  std::string scrambled = RunTool("scramble", data, dir);
  ASSERT_EQ(scrambled.size(), data.size());
  // Without this check a tool that merely copied its input would pass the round trip.
  EXPECT_NE(scrambled, data);
  EXPECT_EQ(RunTool("unscramble", scrambled, dir), data);
  EXPECT_EQ(RunTool("md5", "abc", dir), "900150983cd24fb0d6963f7d28e17f72\n");  // RFC 1321
}

TEST(CoreCommands, ShowSettingsMasksSecretsUnlessAsked) {
  fw::test::TempDir dir;
  // TempDir makes an empty folder, so the profiles folder must exist before the files are saved
  // into it.
  std::filesystem::create_directories(dir.path() / "profiles");
  fw::core::ServerSettings s;
  s.SetAccount(4242);
  s.SetPassword("hunter2");
  ASSERT_TRUE(fw::core::SaveServerSettings(s, dir.path() / "profiles" / "server.ini", 0));
  fw::core::AccountsList list;
  list.AddAccount({4242, "hunter2", "127.0.0.1:1950", 1, "Jo", "", 100});
  list.Save(dir.path() / "profiles" / "accounts.ini", true, 0);

  std::string masked = RunTool("show-settings '" + dir.path().string() + "'", "", dir);
  EXPECT_NE(masked.find("account          4242"), std::string::npos) << masked;
  // The same password is in server.ini and in the accounts list, so this one search covers a leak
  // from either.
  EXPECT_EQ(masked.find("hunter2"), std::string::npos) << masked;
  EXPECT_NE(masked.find("*******"), std::string::npos) << masked;
  EXPECT_NE(masked.find("1 account(s)"), std::string::npos) << masked;
  std::string shown = RunTool("show-settings '" + dir.path().string() + "' --show-secrets", "", dir);
  EXPECT_NE(shown.find("hunter2"), std::string::npos) << shown;
}

// A damaged settings file is shown as the defaults it loads as, and the command fails with the
// reason; an absent one is no failure.
TEST(CoreCommands, ShowSettingsFailsOnADamagedFile) {
  fw::test::TempDir dir;
  const auto profiles = dir.path() / "profiles";
  std::filesystem::create_directories(profiles);
  // RunTool drops the output of a failing command, so this test builds its own command line and
  // keeps standard error in a file.
  const std::string command = std::string(FW_TOOL_PATH) + " show-settings '" + dir.path().string() + "' 2>'" +
                              (dir.path() / "err").string() + "' >/dev/null";
  // The profiles folder is still empty here, which is the case of the absent file.
  EXPECT_EQ(std::system(command.c_str()), 0);
  fw::core::ServerSettings s;
  ASSERT_TRUE(fw::core::SaveServerSettings(s, profiles / "server.ini", 0));
  std::filesystem::resize_file(profiles / "server.ini", 100);
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not the exit code, so it has to be a normal exit before
  // WEXITSTATUS means anything.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream err(dir.path() / "err");
  // The extra parentheses round the first argument stop the line from being parsed as a function
  // declaration.
  const std::string reason((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_NE(reason.find("server.ini: truncated: 100 bytes, not the 452 of the settings record"), std::string::npos)
      << reason;
}

// The switches as the dialog wrote them; absent and damaged files read as every kind on, and a
// damaged one fails the command with its reason.
TEST(CoreCommands, ShowNotificationsListsTheSwitches) {
  fw::test::TempDir dir;
  const auto file = dir.path() / "profiles" / "notifications.dat";
  std::filesystem::create_directories(file.parent_path());
  const std::string folder = "'" + dir.path().string() + "'";
  // A failing command would come back as "<failed>", so finding the text below also shows that an
  // absent file exits with 0.
  const std::string absent = RunTool("show-notifications " + folder, "", dir);
  EXPECT_NE(absent.find("(absent: all on)"), std::string::npos) << absent;
  EXPECT_NE(absent.find("new mail         on"), std::string::npos) << absent;

  fw::core::NoticeChoices choices;
  // Two switches go off and the other three stay untouched, so the listing must follow each switch
  // separately and not one common state.
  choices.Set(fw::core::NoticeNewMail, false);
  choices.Set(fw::core::NoticeDisconnect, false);
  ASSERT_TRUE(fw::core::SaveNoticeChoices(file, choices));
  const std::string shown = RunTool("show-notifications " + folder, "", dir);
  // The spaces are part of the match: each label is padded to 17 columns before its on or off.
  for (const char* line : {"alerts           on", "executed orders  on", "new mail         off", "disconnections   off",
                           "login refusals   on"})
    EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;

  // Cutting the file just saved to 7 bytes leaves it present but too short, which must fail where
  // the absent file did not.
  std::filesystem::resize_file(file, 7);
  const std::string command = std::string(FW_TOOL_PATH) + " show-notifications " + folder + " 2>'" +
                              (dir.path() / "err").string() + "' >/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream err(dir.path() / "err");
  const std::string reason((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_NE(reason.find("notifications.dat: too short: 7 bytes"), std::string::npos) << reason;
}

}  // namespace
