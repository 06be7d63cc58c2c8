// The sound table, the data-folder tree, notifications and whole-file writes.
#include <gtest/gtest.h>

#include <fstream>

#include "core/Bar.h"
#include "core/Files.h"
#include "core/InstallFolder.h"
#include "core/Notify.h"
#include "core/SoundTable.h"
#include "support/TempDir.h"

namespace fw::core {
namespace {

// Runs core helpers for real and checks what they leave on disk, in a byte buffer or in a
// recording callback. The sound tests build a SoundTable, first over files made by Touch, then
// with a RecordingPlayer that stores the requested paths instead of making sound, so paths and
// their order can be compared. The file tests look at folder contents afterwards, including names
// a clean-up has to leave in place. The install folder and the stop flag are set through free
// functions, not on an object, so the order of the calls around them matters.
class RecordingPlayer : public SoundPlayer {
 public:
  void Play(const std::string& path) override { played.push_back(path); }
  std::vector<std::string> played;
};

// The temporary stream closes at the end of the statement, so the file is complete on return. No
// folder is created and no error reported: the parent must exist already.
void Touch(const std::filesystem::path& p) { std::ofstream(p) << "RIFF"; }

TEST(SoundTableTest, SlotsFollowTheFilesThatExist) {
  test::TempInstall install;
  for (const char* f : {"connect.wav", "disconnect.wav", "email.wav", "timeout.wav", "Ok.wav", "news.wav"})
    Touch(SoundsFolder() / f);
  SoundTable table;
  table.Build();
  struct Expect {
    const char* name;
    const char* file;
    int32_t enabled;
  } expected[] = {{"Connect", "connect.wav", 1},
                  {"Disconnect", "disconnect.wav", 1},
                  {"Email Notify", "email.wav", 1},
                  {"Timeout", "timeout.wav", 1},
                  {"Ok", "Ok.wav", 1},
                  {"News", "news.wav", 0},
                  {"Advisor", "expert.wav", 1},
                  {"Alert", "alert.wav", 0}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(table.Slot(i).name, expected[i].name) << i;
    EXPECT_EQ(table.Slot(i).path, (SoundsFolder() / expected[i].file).string()) << i;
    EXPECT_EQ(table.Slot(i).enabled, expected[i].enabled) << i;
  }
  Touch(SoundsFolder() / "alert.wav");
  // Slots are not fixed to a name. Alert sits disabled in slot 7 while alert.wav is absent, and a
  // rebuild with the file present puts it, enabled, in slot 6.
  table.Build();
  EXPECT_EQ(table.Slot(6).name, "Alert");
  EXPECT_EQ(table.Slot(6).enabled, 1);
}

TEST(SoundTableTest, PlaySoundEventPlaysOnlyEnabledSlots) {
  test::TempInstall install;
  SoundTable table;
  table.Build();
  auto player = std::make_shared<RecordingPlayer>();
  table.SetPlayer(player);
  struct Case {
    int event;
    int result;
  } cases[] = {{0, 1}, {4, 1}, {5, 0}, {6, 1}, {7, 0}, {-1, 0}, {8, 0}};
  // Events index the slots from 0 to 7. Both -1 and 8 lie just outside and must return 0 like a
  // disabled slot, which leaves 0, 4 and 6 as the three that reach the player.
  for (const auto& c : cases) EXPECT_EQ(table.PlaySoundEvent(c.event), c.result) << c.event;
  ASSERT_EQ(player->played.size(), 3u);
  EXPECT_EQ(player->played[0], (SoundsFolder() / "connect.wav").string());
  EXPECT_EQ(player->played[2], (SoundsFolder() / "expert.wav").string());
}

TEST(InstallFolderTest, CreatesTheDataTreeBelowTheFolder) {
  test::TempDir dir;
  SetInstallFolder(dir.path() / "card" / "Fernwright");
  // Creates the parent alone, so CreateDataFolders has to make the install folder itself as well
  // as the tree in it.
  std::filesystem::create_directory(dir.path() / "card");
  CreateDataFolders();
  for (const char* sub : {"profiles", "profiles/default", "bases", "sounds", "logs", "mailbox"})
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "card" / "Fernwright" / sub)) << sub;
  EXPECT_EQ(ProfilesFolder(), dir.path() / "card" / "Fernwright" / "profiles");
}

TEST(NotifyTest, StopFlagSilencesNotifications) {
  std::vector<std::pair<int, long>> posted;
  NotificationBox box;
  box.Post(NotifyMail);  // no sink yet: dropped
  box.SetSink([&](int code, long param) { posted.emplace_back(code, param); });
  box.Post(NotifyConnection, 1);
  SetStopFlag();
  box.Post(NotifyQuotes);
  // The flag lives outside the box, so it is cleared here; otherwise the last Post would be
  // dropped by the flag and would not test the empty sink.
  ClearStopFlagForTests();
  box.SetSink(nullptr);
  box.Post(NotifyNews);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0], std::make_pair(7, 1L));
}

TEST(FilesTest, AtomicWriteReplacesWholeAndLeavesNoTemporaryFile) {
  test::TempDir dir;
  auto file = dir.path() / "data.bin";
  std::vector<uint8_t> big(100000, 7), small = {1, 2, 3};
  ASSERT_TRUE(WriteFileAtomically(file, big));
  // Three bytes over 100000: any remainder of the longer version would show in the comparison
  // below.
  ASSERT_TRUE(WriteFileAtomically(file, small));
  EXPECT_EQ(ReadFileBytes(file, 1 << 20).value(), small);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  EXPECT_FALSE(WriteFileAtomically(dir.path() / "missing" / "x.bin", small));
  EXPECT_FALSE(ReadFileBytes(dir.path() / "missing" / "x.bin", 10).has_value());
  // The limit cuts the result short rather than failing: 2 of the 3 bytes come back.
  EXPECT_EQ(ReadFileBytes(file, 2).value().size(), 2u);
}

TEST(BarTest, FortyBytesAtTheirOffsets) {
  // The values are laid out in argument order: 4 bytes of time, four doubles of 8 from offset 4,
  // then a 4-byte integer at 36, which makes 4 + 32 + 4 = 40.
  const Bar bar = MakeBar(1700000000, 1.25, 1.20, 1.30, 1.28, 42);
  uint8_t b[40];
  WriteBar(b, bar);
  EXPECT_EQ(GetI32(b), 1700000000);
  EXPECT_EQ(GetF64(b + 4), 1.25);
  EXPECT_EQ(GetF64(b + 12), 1.20);
  EXPECT_EQ(GetF64(b + 20), 1.30);
  EXPECT_EQ(GetF64(b + 28), 1.28);
  EXPECT_EQ(GetI32(b + 36), 42);
  EXPECT_EQ(ReadBar(b), bar);
}

// What a crash during a whole-file rewrite leaves goes at the next start; nothing else does.
TEST(FilesTest, StaleTemporariesOfRewrittenFilesAreRemoved) {
  test::TempInstall install;
  CreateDataFolders();
  namespace fs = std::filesystem;
  const fs::path& root = InstallFolder();
  fs::create_directories(BasesFolder() / "Demo");
  fs::create_directories(root / "other");
  fs::create_directories(ProfilesFolder() / "workspaces" / "Two words");
  struct Entry {
    fs::path path;
    bool stays;
  } entries[] = {
      {ProfilesFolder() / "server.ini.Ab12Cd", false},
      {ProfilesFolder() / "accounts.ini.XyZ123", false},
      {ProfilesFolder() / "securities.sym.000000", false},
      {ProfilesFolder() / "default" / "chart.chr.q1w2e3", false},
      {BasesFolder() / "Demo" / "EURUSD60.hst.aBcDeF", false},
      {root / ".incoming-mail.a1b2c3", false},
      {ProfilesFolder() / "workspaces" / "Two words" / "workspace.dat.a1B2c3", false},
      {ProfilesFolder() / "server.ini", true},
      {ProfilesFolder() / "server.ini.bak", true},     // not six characters
      {ProfilesFolder() / "server.ini.ab-12c", true},  // not mkstemp's alphabet
      {ProfilesFolder() / "notes.txt.abcdef", true},   // not one of ours
      {MailboxFolder() / "1700000000.5", true},
      {root / "other" / "old.ini.abcdef", false},  // any folder below the install folder
  };
  for (const Entry& e : entries) Touch(e.path);
  // A link named like a temporary, pointing at a file that must survive.
  test::TempDir elsewhere;
  const fs::path target = elsewhere.path() / "x.ini.abcdef";
  Touch(target);
  fs::create_symlink(target, ProfilesFolder() / "link.ini.abcdef");

  // Eight entries are marked as not staying. The link matches the name pattern too, so following
  // or counting it would give 9.
  EXPECT_EQ(RemoveStaleTemporaries(root), 8);
  for (const Entry& e : entries) EXPECT_EQ(fs::exists(e.path), e.stays) << e.path;
  EXPECT_TRUE(fs::exists(target));
  EXPECT_TRUE(fs::is_symlink(ProfilesFolder() / "link.ini.abcdef"));
}

}  // namespace
}  // namespace fw::core
