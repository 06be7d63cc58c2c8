// server.ini and accounts.ini: defaults, layout, refusals and the files on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/AccountsList.h"
#include "core/Files.h"
#include "core/InstallFolder.h"
#include "core/Le.h"
#include "core/Scramble.h"
#include "core/ServerSettings.h"
#include "support/TempDir.h"

namespace fw::core {
namespace {
using namespace settings_layout;

// Checks the server settings record and the accounts list both in memory and as scrambled files.
// The tests fill an object through its setters, save it below a temporary install folder, then
// look at it two ways: unscrambled bytes read at their layout offsets, and a fresh object loaded
// from the same file. The first catches a layout change that a matching saver and loader would
// hide. Refused files are made by scrambling a prepared block directly, and must load as plain
// defaults or an empty list.
std::vector<uint8_t> Unscrambled(const std::filesystem::path& file) {
  auto bytes = ReadFileBytes(file, 1 << 20).value();
  UnscrambleBlock(bytes.data(), long(bytes.size()));
  return bytes;
}

// Gives the permission bits without the file type. If stat fails, the zeroed struct yields 0,
// which cannot pass for the expected 0600.
unsigned Mode(const std::filesystem::path& file) {
  struct stat st {};
  stat(file.c_str(), &st);
  return st.st_mode & 0777;
}

TEST(ServerSettingsTest, DefaultsFillEveryWordOfTheRecord) {
  ServerSettings s;
  const auto& b = s.image();
  struct Word {
    size_t offset;
    int32_t value;
  } words[] = {{kBuild, 382},
               {kAccount, 0},
               {kPort, 1950},
               {kKeepPersonalData, 1},
               {kUnused104, 1},
               {kUnused108, 0},
               {kUnused112, 1},
               {kShowOnChart, 1},
               {kUnused120, 1},
               {kProxyEnabled, 0},
               {kProxyType, 0},
               {kProxyPort, 1080},
               {kFlagsMarketWatch, 272},
               {kFlagsTrade, 272},
               {kFlagsAlerts, 272},
               {kFlagsMailbox, 272},
               {kReserved376, 0},
               {kFlagsHistory, 272},
               {kHistoryTab, 0},
               {kFlagsNews, 272}};
  for (const auto& w : words) EXPECT_EQ(GetI32(&b[w.offset]), w.value) << "offset " << w.offset;
  EXPECT_EQ(GetText(&b[kHost], 64), "127.0.0.1");
  EXPECT_EQ(GetText(&b[kPassword], 16), "");
  EXPECT_FALSE(GetText(&b[kProxyHost], 64).empty());
  // The gaps at 124..251 and 392..451 must be zero in a new record, so no stray memory reaches the
  // file.
  for (size_t off = 124; off < 252; ++off) EXPECT_EQ(b[off], 0) << off;
  for (size_t off = 392; off < 452; ++off) EXPECT_EQ(b[off], 0) << off;
}

TEST(ServerSettingsTest, DefaultServerIsOurLocalDemoServer) {
  auto server = DefaultServer();
  EXPECT_EQ(server.host, "127.0.0.1");
  EXPECT_EQ(server.port, 1950);
}

TEST(ServerSettingsTest, SaveWritesTheScrambledRecordAndLoadReadsItBack) {
  test::TempInstall install;
  auto file = ProfilesFolder() / "server.ini";
  ServerSettings s;
  s.SetAccount(1234567);
  s.SetPassword("secret1");
  s.SetHost("trade.example.test");
  s.SetPort(443);
  s.SetWord(kFlagsTrade, 16);
  s.SetWord(kHistoryTab, 3);
  // The stamp keeps 12 bits of the time value: 0x12345 & 0xFFF = 0x345.
  ASSERT_TRUE(SaveServerSettings(s, file, 0x12345));
  EXPECT_EQ(Mode(file), 0600u);

  auto raw = Unscrambled(file);
  ASSERT_EQ(raw.size(), kSize);
  EXPECT_EQ(GetU16(&raw[kStamp]), 0x345);  // low 12 bits of the time value
  EXPECT_EQ(GetU16(&raw[2]), 0);
  EXPECT_EQ(GetI32(&raw[kAccount]), 1234567);
  EXPECT_EQ(GetText(&raw[kPassword], 16), "secret1");
  EXPECT_EQ(GetText(&raw[kHost], 64), "trade.example.test");
  EXPECT_EQ(GetI32(&raw[kPort]), 443);

  auto loaded = LoadServerSettings(file);
  // The whole images are compared, stamp included, so the record in memory must agree with the
  // file after the save.
  EXPECT_EQ(loaded.image(), s.image());
  EXPECT_EQ(loaded.Word(kFlagsTrade), 16);
  EXPECT_EQ(loaded.Word(kHistoryTab), 3);
}

TEST(ServerSettingsTest, WithoutPersonalDataThePasswordStaysInMemoryOnly) {
  test::TempInstall install;
  auto file = ProfilesFolder() / "server.ini";
  ServerSettings s;
  s.SetAccount(99);
  s.SetPassword("pw");
  s.SetKeepPersonalData(0);
  ASSERT_TRUE(SaveServerSettings(s, file, 1000));
  // The save must blank the password in what it writes, not in the caller's record, which still
  // needs it for the running session.
  EXPECT_EQ(s.Password(), "pw");
  auto loaded = LoadServerSettings(file);
  EXPECT_EQ(loaded.Password(), "");
  EXPECT_EQ(loaded.Account(), 99);
  EXPECT_EQ(loaded.Host(), "127.0.0.1");
  auto raw = Unscrambled(file);
  // All 16 bytes are checked, since an empty password text alone would not reveal characters left
  // behind a leading zero.
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(raw[kPassword + i], 0);
}

TEST(ServerSettingsTest, ForeignShortOrMissingFilesGiveDefaults) {
  test::TempInstall install;
  auto file = ProfilesFolder() / "server.ini";
  ServerSettings custom;
  custom.SetAccount(5);
  // A record is accepted only with the current build number, 382 by default; 381 makes this one
  // foreign although its size is right.
  custom.SetWord(kBuild, 381);
  auto image = custom.image();
  ScrambleBlock(image.data(), long(image.size()));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"build 381", std::vector<uint8_t>(image.begin(), image.end())},
      {"one byte short", std::vector<uint8_t>(image.begin(), image.end() - 1)},
      {"empty", {}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteFileAtomically(file, c.bytes));
    // Comparing whole images shows that nothing of the refused file, such as account 5, leaks into
    // the result.
    EXPECT_EQ(LoadServerSettings(file).image(), ServerSettings().image()) << c.what;
  }
  std::filesystem::remove(file);
  EXPECT_EQ(LoadServerSettings(file).image(), ServerSettings().image()) << "missing";
}

TEST(ServerSettingsTest, TwoSavesOfUnchangedSettingsDifferOnDisk) {
  test::TempInstall install;
  auto file = ProfilesFolder() / "server.ini";
  ServerSettings s;
  ASSERT_TRUE(SaveServerSettings(s, file, 5000));
  auto first = ReadFileBytes(file, 1000).value();
  // The settings are the same, but the stamps are 5000 & 0xFFF = 904 and 5003 & 0xFFF = 907. The
  // loop below demands that this small difference changes every byte of the scrambled file.
  ASSERT_TRUE(SaveServerSettings(s, file, 5003));
  auto second = ReadFileBytes(file, 1000).value();
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_NE(first[i], second[i]) << "byte " << i;
}

TEST(ServerSettingsTest, FieldsAreCutToTheirRoom) {
  ServerSettings s;
  s.SetHost(std::string(70, 'h'));
  s.SetPassword(std::string(20, 'p'));
  // The host field has 64 bytes but keeps 62 characters, while the 16-byte password keeps 15. The
  // two limits are not derived the same way.
  EXPECT_EQ(s.Host(), std::string(62, 'h'));
  EXPECT_EQ(s.Password(), std::string(15, 'p'));
  // Zeroing one character is enough to make the password read as empty.
  s.ClearPasswordFirstChar();
  EXPECT_EQ(s.Password(), "");
}

// Builds an entry that the list accepts by default; a number of 0 or less, or an empty password,
// turns it into a refused one.
AccountEntry Entry(int32_t number, std::string password = "pw", std::string name = "A. Trader") {
  AccountEntry e;
  e.number = number;
  e.password = std::move(password);
  e.server = "127.0.0.1:1950";
  e.demo = 1;
  e.name = std::move(name);
  e.second = "second";
  e.balance = 10000.5;
  return e;
}

// A result of 1 means that an entry was appended. Refusals and replacements both return 0, so
// callers must look the account up to tell them apart.
TEST(AccountsListTest, AddRefusesReplacesInPlaceAndStopsAt128) {
  AccountsList list;
  EXPECT_EQ(list.AddAccount(Entry(0)), 0);
  EXPECT_EQ(list.AddAccount(Entry(-3)), 0);
  EXPECT_EQ(list.AddAccount(Entry(5, "")), 0);
  EXPECT_EQ(list.Count(), 0);

  for (int i = 1; i <= 128; ++i) ASSERT_EQ(list.AddAccount(Entry(i)), 1) << i;
  EXPECT_EQ(list.AddAccount(Entry(129)), 0);
  EXPECT_EQ(list.Count(), 128);

  // A known number is replaced even when the list is full, and keeps its position: numbers 1..128
  // sit at indexes 0..127, so account 7 is still at index 6.
  EXPECT_EQ(list.AddAccount(Entry(7, "new", "Renamed")), 0);
  EXPECT_EQ(list.Count(), 128);
  AccountEntry e;
  ASSERT_EQ(list.AccountAt(6, e), 1);
  EXPECT_EQ(e, Entry(7, "new", "Renamed"));
  ASSERT_EQ(list.AccountByNumber(128, e), 1);
  EXPECT_EQ(e.number, 128);
  EXPECT_EQ(list.AccountByNumber(129, e), 0);
  EXPECT_EQ(list.AccountAt(128, e), 0);
  EXPECT_EQ(list.AccountAt(-1, e), 0);
}

TEST(AccountsListTest, SaveAndLoadTheBlockAtItsOffsets) {
  test::TempInstall install;
  auto file = ProfilesFolder() / "accounts.ini";
  AccountsList list;
  list.AddAccount(Entry(11));
  list.AddAccount(Entry(22, "x"));
  // Here the stamp keeps 16 bits, unlike the 12 of server.ini: 0x12345678 & 0xFFFF = 0x5678.
  list.Save(file, true, 0x12345678);
  EXPECT_EQ(Mode(file), 0600u);

  auto raw = Unscrambled(file);
  using namespace accounts_layout;
  ASSERT_EQ(raw.size(), accounts_layout::kSize);
  EXPECT_EQ(GetI32(&raw[accounts_layout::kStamp]), 0x5678);
  EXPECT_EQ(GetI32(&raw[kCount]), 2);
  // Entries lie back to back, so the second one starts one entry size after the first slot.
  const uint8_t* second = &raw[kSlots + kEntrySize];
  EXPECT_EQ(GetI32(second + kEntryNumber), 22);
  EXPECT_EQ(GetText(second + kEntryPassword, 16), "x");
  EXPECT_EQ(GetText(second + kEntryServer, 64), "127.0.0.1:1950");
  EXPECT_EQ(GetI32(second + kEntryDemo), 1);
  EXPECT_EQ(GetText(second + kEntryName, 64), "A. Trader");
  EXPECT_EQ(GetF64(second + kEntryBalance), 10000.5);

  AccountsList loaded;
  loaded.Load(file);
  AccountEntry e;
  ASSERT_EQ(loaded.Count(), 2);
  ASSERT_EQ(loaded.AccountAt(1, e), 1);
  // Whole-entry equality also covers the field named second, which the offset checks above leave
  // out.
  EXPECT_EQ(e, Entry(22, "x"));
}

TEST(AccountsListTest, WithoutPersonalDataTheFileIsRemoved) {
  test::TempInstall install;
  auto file = ProfilesFolder() / "accounts.ini";
  AccountsList list;
  list.AddAccount(Entry(1));
  list.Save(file, true, 0);
  ASSERT_TRUE(std::filesystem::exists(file));
  // Saving without personal data deletes the earlier file instead of leaving old passwords on
  // disk.
  list.Save(file, false, 0);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(AccountsListTest, BadFilesLoadAsAnEmptyList) {
  test::TempInstall install;
  auto file = ProfilesFolder() / "accounts.ini";
  std::vector<uint8_t> block(accounts_layout::kSize, 0);
  // The first slot holds a plausible account, so a loader that ignored a bad count or size would
  // have something to return.
  PutI32(&block[accounts_layout::kSlots], 5);
  PutText(&block[accounts_layout::kSlots + 4], 16, "pw");
  struct Case {
    const char* what;
    int32_t count;
    // Counts of 129 and -1 lie just outside what the list can hold. The short case has a valid
    // count of 1, leaving its length as the only reason for refusal.
    size_t size;
  } cases[] = {{"count 129", 129, block.size()}, {"count -1", -1, block.size()}, {"short", 1, block.size() - 1}};
  for (const auto& c : cases) {
    auto bytes = block;
    PutI32(&bytes[accounts_layout::kCount], c.count);
    ScrambleBlock(bytes.data(), long(bytes.size()));
    // The cut comes after scrambling, so the remaining bytes are those of a full file that lost
    // its end.
    bytes.resize(c.size);
    ASSERT_TRUE(WriteFileAtomically(file, bytes));
    AccountsList list;
    // The list starts with an account, because a failed load must empty it rather than keep the
    // old contents.
    list.AddAccount(Entry(77));
    list.Load(file);
    EXPECT_EQ(list.Count(), 0) << c.what;
  }
}

}  // namespace
}  // namespace fw::core
