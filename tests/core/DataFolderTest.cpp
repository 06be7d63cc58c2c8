// Where the data lives: beside a writable program, in the user's XDG data folder, or where
// --data says; shipped sounds always from the program's folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "core/InstallFolder.h"
#include "core/SoundTable.h"
#include "support/TempDir.h"

namespace fw::core {
namespace {

namespace fs = std::filesystem;

// The cases fix the order of choice: an explicit folder first, then a writable program folder,
// then an absolute XDG folder, then .local/share below an absolute HOME. If none applies, the
// result is an empty path.
TEST(DataFolderTest, RulesPickTheFolder) {
  struct Case {
    const char* what;
    const char* explicitFolder;
    bool programWritable;
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {
      {"portable copy", "", true, "/x/data", "/home/ann", "/opt/fw"},
      {"explicit wins over a writable program", "/srv/fw data", true, "/x/data", "/home/ann", "/srv/fw data"},
      {"explicit wins over XDG", "/srv/d", false, "/x/data", "/home/ann", "/srv/d"},
      {"system install with XDG set", "", false, "/x/data", "/home/ann", "/x/data/Fernwright"},
      {"system install, XDG unset", "", false, "", "/home/ann", "/home/ann/.local/share/Fernwright"},
      {"relative XDG is ignored", "", false, "rel/data", "/home/ann", "/home/ann/.local/share/Fernwright"},
      {"nothing usable", "", false, "", "", ""},
      {"relative HOME is not used", "", false, "", "ann", ""},
  };
  for (const auto& c : cases) {
    // The writability check is passed in as a function, so the rules can be tested with paths that
    // do not exist on this machine. It says yes for the program folder alone, and only when the
    // case asks for it.
    DataFolderInputs in{"/opt/fw", c.explicitFolder, c.xdg, c.home,
                        [&c](const fs::path& p) { return p == "/opt/fw" && c.programWritable; }};
    EXPECT_EQ(ChooseDataFolder(in), fs::path(c.expected)) << c.what;
  }
}

TEST(DataFolderTest, WritableFolderCheckOnRealFiles) {
  test::TempDir dir;
  EXPECT_TRUE(IsWritableFolder(dir.path()));
  EXPECT_FALSE(IsWritableFolder(dir.path() / "missing"));
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // next check. It can be written to, yet it is refused because it is not a folder.
  std::ofstream(dir.path() / "file") << "x";
  EXPECT_FALSE(IsWritableFolder(dir.path() / "file"));
  if (geteuid() != 0) {  // root may write anywhere, whatever the mode says
    fs::create_directory(dir.path() / "locked");
    // Mode 0555 takes the write permission from everyone, including the owner running the test.
    chmod((dir.path() / "locked").c_str(), 0555);
    EXPECT_FALSE(IsWritableFolder(dir.path() / "locked"));
    // EXPECT does not leave the test on failure, so the mode is put back either way.
    chmod((dir.path() / "locked").c_str(), 0755);
  }
}

// Follows a first start of a system-wide install: the program folder is reported as not writable,
// so data goes to the XDG folder while sounds are still read beside the program.
TEST(DataFolderTest, PerUserTreeIsCreatedAndSoundsComeFromTheProgram) {
  test::TempDir dir;
  const fs::path program = dir.path() / "opt" / "fernwright";
  fs::create_directories(program / "sounds");
  std::ofstream(program / "sounds" / "connect.wav") << "RIFF";
  // The user's XDG folder does not exist yet: its parents are made too.
  const fs::path data = ChooseDataFolder(
      {program, "", (dir.path() / "home" / ".local" / "share").string(), "", [](const fs::path&) { return false; }});
  // Both folders are process-wide settings and must be in place before CreateDataFolders and the
  // folder getters below, which take no path of their own.
  SetInstallFolder(data);
  SetShippedFolder(program);
  CreateDataFolders();
  for (const char* sub : {"profiles", "profiles/default", "bases", "sounds", "logs", "mailbox"})
    EXPECT_TRUE(fs::is_directory(dir.path() / "home/.local/share/Fernwright" / sub)) << sub;
  EXPECT_TRUE(IsWritableFolder(InstallFolder()));
  EXPECT_EQ(ProfilesFolder(), dir.path() / "home/.local/share/Fernwright/profiles");
  // The data folder has a sounds folder of its own by now, yet the shipped one is the one
  // returned.
  EXPECT_EQ(SoundsFolder(), program / "sounds");
  SoundTable table;
  table.Build();
  EXPECT_EQ(table.Slot(0).path, (program / "sounds" / "connect.wav").string());
  // "Disconnect" has no file: its replacement is looked for among the shipped sounds as well.
  EXPECT_EQ(table.Slot(1).path, (program / "sounds" / "disconnect.wav").string());
  SetInstallFolder(dir.path());
}

// A path below a regular file cannot be created even by root, so this failure does not depend on
// who runs the test.
TEST(DataFolderTest, FolderBelowAFileCannotBeCreated) {
  test::TempDir dir;
  std::ofstream(dir.path() / "share") << "not a folder";
  SetInstallFolder(dir.path() / "share" / "Fernwright");
  // The call has to come back without throwing. The failure shows only afterwards, when the folder
  // is checked for being writable.
  CreateDataFolders();
  EXPECT_FALSE(IsWritableFolder(InstallFolder()));
  SetInstallFolder(dir.path());
}

}  // namespace
}  // namespace fw::core
