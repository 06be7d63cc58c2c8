/*
 * Exercises a mail store against a real mailbox folder inside a temporary install, checking the
 * files it leaves, the headers it lists and the journal lines it writes. Raw blocks come from one
 * helper and go through StoreMail, and the tests then compare file bytes, folder listings and
 * parsed headers. The fixture's journal tap gathers lines in a shared vector, so a test that
 * expects silence must clear it after any successful store. File names carry time and mail number,
 * with an account prefix once an account is set, and the tests of the upper bound write files
 * straight into the folder under such names.
 */
#include "alerts/MailStore.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>

#include "core/Files.h"
#include "core/InstallFolder.h"
#include "core/Journal.h"
#include "core/Le.h"
#include "support/TempDir.h"

namespace fw::alerts {
namespace {

using namespace mail_layout;

// Builds a zero-filled header with the body directly behind it and no terminator after the body. A
// text shorter than its field is ended by the zero fill, while one that fills the field has no
// ending zero, which HeaderTextsAreForcedToEnd relies on.
std::vector<uint8_t> MailBlock(int32_t time, int32_t mailId, const std::string& sender, const std::string& subject,
                               const std::string& body, int32_t read = 0) {
  std::vector<uint8_t> b(kHeaderSize + body.size(), 0);
  core::PutI32(b.data() + kTime, time);
  // The copy is capped at the field size, so an overlong sender cannot run into the mail id behind
  // it.
  std::memcpy(b.data() + kSender, sender.data(), std::min(sender.size(), kSenderSize));
  core::PutI32(b.data() + kMailId, mailId);
  std::memcpy(b.data() + kSubject, subject.data(), std::min(subject.size(), kSubjectSize));
  core::PutI32(b.data() + kRead, read);
  std::memcpy(b.data() + kHeaderSize, body.data(), body.size());
  return b;
}

// Directory iteration has no defined order, so the names are sorted before tests compare whole
// lists. The order is by text, not by number: "5001_1000.17" comes before "900.1". Subfolders are
// listed too.
std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class MailStoreTest : public ::testing::Test {
 protected:
  // The tap is set in the constructor body, when journal_ already exists to receive lines.
  MailStoreTest() : store_(core::MailboxFolder()) {
    core::Journal::Instance().SetTap(
        [this](int level, const std::string& text) { journal_.emplace_back(level, text); });
  }
  // The journal is a process-wide instance and its tap holds this fixture's pointer, so the tap
  // must go before the members do. The log file is closed here as well, while install_ still
  // exists.
  ~MailStoreTest() override {
    core::Journal::Instance().SetTap(nullptr);
    core::CloseJournalFile();
  }

  // Must stay declared before store_: members are built in this order, and store_ is given the
  // mailbox folder of the install that this one sets up.
  test::TempInstall install_;
  MailStore store_;
  // Level and text of each line since the fixture was built or the vector was last cleared, in
  // order of arrival.
  std::vector<std::pair<int, std::string>> journal_;
};

TEST_F(MailStoreTest, StoresTheBlockUnderItsName) {
  auto block = MailBlock(1000, 17, "Dealing desk", "Welcome", "Hello\nworld");
  ASSERT_TRUE(store_.StoreMail(block.data(), block.size()));
  EXPECT_EQ(FolderNames(store_.Folder()), std::vector<std::string>{"1000.17"});
  EXPECT_EQ(core::ReadFileBytes(store_.MailPath(1000, 17), 1 << 20), block);
  EXPECT_EQ(journal_, (std::vector<std::pair<int, std::string>>{{core::Info, "Mail from 'Dealing desk'-Welcome"}}));

  // Time and number are signed, and both minus signs appear in the file name.
  auto negative = MailBlock(-5, -7, "x", "y", "");
  ASSERT_TRUE(store_.StoreMail(negative.data(), negative.size()));
  EXPECT_TRUE(std::filesystem::exists(store_.Folder() / "-5.-7"));

  // Same name: the newer block replaces the file.
  auto again = MailBlock(1000, 17, "Dealing desk", "Second", "");
  ASSERT_TRUE(store_.StoreMail(again.data(), again.size()));
  EXPECT_EQ(core::ReadFileBytes(store_.MailPath(1000, 17), 1 << 20), again);
  // Listing the parent folder catches a temporary file left over from the replacement, which a
  // look at the mailbox alone would miss.
  EXPECT_EQ(FolderNames(core::InstallFolder()),
            (std::vector<std::string>{"bases", "logs", "mailbox", "profiles", "sounds"}))
      << "nothing left beside the mailbox";
}

TEST_F(MailStoreTest, HeaderTextsAreForcedToEnd) {
  // Both texts are longer than their fields, so MailBlock cuts them and leaves no zero at the end
  // of either.
  std::string sender70(70, 's'), subject130(130, 'u');
  auto block = MailBlock(2000, 1, sender70, subject130, "body");
  ASSERT_TRUE(store_.StoreMail(block.data(), block.size()));
  auto stored = core::ReadFileBytes(store_.MailPath(2000, 1), 1 << 20).value();
  // The sender field ends at byte 67 and the subject field at byte 199, so the store overwrites
  // the last character of each with zero. That leaves 63 and 127 characters, the lengths expected
  // in the journal line below.
  EXPECT_EQ(stored[67], 0);
  EXPECT_EQ(stored[199], 0);
  // Putting the two original bytes back lets one comparison cover the rest of the block.
  stored[67] = block[67], stored[199] = block[199];
  EXPECT_EQ(stored, block) << "no other byte changes";
  ASSERT_EQ(journal_.size(), 1u);
  EXPECT_EQ(journal_[0].second, "Mail from '" + std::string(63, 's') + "'-" + std::string(127, 'u'));
}

TEST_F(MailStoreTest, BlocksThatAreNotStored) {
  auto good = MailBlock(3000, 2, "a", "b", "");
  // The body is one byte longer than what fits beside the header, so the whole block is
  // kMaxMailSize + 1 bytes.
  std::vector<uint8_t> huge = MailBlock(3000, 3, "a", "b", std::string(kMaxMailSize - kHeaderSize + 1, 'x'));
  // The first two cases point at a valid block and shrink only the stated size, so the refusal
  // must come from the length and not from the content.
  struct Case {
    const char* what;
    const uint8_t* data;
    size_t size;
  } cases[] = {{"no header", good.data(), 0},
               {"a header short", good.data(), kHeaderSize - 1},
               {"one byte too long", huge.data(), huge.size()},
               {"null", nullptr, 300}};
  for (const auto& c : cases) {
    EXPECT_FALSE(store_.StoreMail(c.data, c.size)) << c.what;
    EXPECT_TRUE(FolderNames(store_.Folder()).empty()) << c.what;
  }
  // A block of exactly kMaxMailSize is accepted: the limit is inclusive.
  auto longest = MailBlock(3000, 4, "a", "b", std::string(kMaxMailSize - kHeaderSize, 'x'));
  EXPECT_TRUE(store_.StoreMail(longest.data(), longest.size()));
  // The single line belongs to the mail just stored, which shows that the refused blocks logged
  // nothing.
  EXPECT_TRUE(journal_.size() == 1);
}

// A write that fails half way (here: the file size limit) leaves neither the mail nor a piece of it.
TEST_F(MailStoreTest, MailIsWrittenWholeOrNotAtAll) {
  auto old = MailBlock(4000, 5, "desk", "old", "short");
  ASSERT_TRUE(store_.StoreMail(old.data(), old.size()));
  // The successful store above logged its own line, which would spoil the check for silence at the
  // end.
  journal_.clear();

  // This block has the time and number of the old mail and would replace it, while the next one
  // would add a new file. Both ways of writing are made to fail.
  auto big = MailBlock(4000, 5, "desk", "new", std::string(20000, 'b'));
  auto other = MailBlock(4001, 6, "desk", "other", std::string(20000, 'b'));
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process. Once it is ignored, a write past the limit returns an
  // error that the store can handle.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  // Only the soft limit is lowered, so the process may raise it again without privileges. 4096
  // bytes lie well below the 20000-byte bodies, so writing starts and then fails.
  limited.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  // Results are kept and checked later, because the limit holds for the whole process: an
  // assertion that returned here would leave it in force for the following tests.
  bool replaced = store_.StoreMail(big.data(), big.size());
  bool added = store_.StoreMail(other.data(), other.size());
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_FALSE(replaced);
  EXPECT_FALSE(added);
  EXPECT_EQ(core::ReadFileBytes(store_.MailPath(4000, 5), 1 << 20), old) << "the old mail is intact";
  EXPECT_EQ(FolderNames(store_.Folder()), std::vector<std::string>{"4000.5"});
  EXPECT_EQ(FolderNames(core::InstallFolder()),
            (std::vector<std::string>{"bases", "logs", "mailbox", "profiles", "sounds"}));
  // The message is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(journal_.empty()) << journal_.front().second;
}

TEST_F(MailStoreTest, NoFolderNoMail) {
  MailStore nowhere(install_.path() / "missing" / "mailbox");
  auto block = MailBlock(1, 1, "a", "b", "");
  EXPECT_FALSE(nowhere.StoreMail(block.data(), block.size()));
  EXPECT_TRUE(journal_.empty());
}

TEST_F(MailStoreTest, ListReadMarkDelete) {
  // Two mails share the time 700 so that a tie in the sort order is covered.
  for (const auto& b : {MailBlock(500, 1, "a", "first", "1"), MailBlock(900, 2, "b", "newest", ""),
                        MailBlock(700, 3, "c", "same time A", "x"), MailBlock(700, 4, "d", "same time B", "y")})
    ASSERT_TRUE(store_.StoreMail(b.data(), b.size()));
  // Files the list skips: too short, and a folder.
  std::vector<uint8_t> shortFile(203, 1);
  ASSERT_TRUE(core::WriteFileAtomically(store_.Folder() / "1.1", shortFile));
  std::filesystem::create_directory(store_.Folder() / "2.2");

  auto headers = store_.LoadHeaders();
  std::vector<int32_t> ids;
  ids.reserve(headers.size());
  for (const auto& h : headers) ids.push_back(h.mailId);
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(ids[0], 2);
  // Newest comes first, but the order of equal times is left open, so either one passes.
  EXPECT_TRUE((ids[1] == 3 && ids[2] == 4) || (ids[1] == 4 && ids[2] == 3));
  EXPECT_EQ(ids[3], 1);
  EXPECT_EQ(headers[0], (MailHeader{900, "b", 2, "newest", 0}));

  auto mail = store_.ReadMail(700, 4);
  ASSERT_TRUE(mail);
  EXPECT_EQ(mail->header.subject, "same time B");
  EXPECT_EQ(mail->body, "y");
  // A mail with an empty body is still a mail, unlike the missing result for the short file below.
  EXPECT_EQ(store_.ReadMail(900, 2)->body, "");
  EXPECT_FALSE(store_.ReadMail(1, 1)) << "short file";
  EXPECT_FALSE(store_.ReadMail(8, 8));

  EXPECT_TRUE(store_.MarkRead(700, 4));
  // The mail is read again after the mark, so this sees the stored flag and not a value kept by
  // the caller.
  EXPECT_EQ(store_.ReadMail(700, 4)->header.read, 1);
  EXPECT_EQ(store_.ReadMail(700, 4)->body, "y");
  // A second store on the same folder still lists four mails, so marking neither added a file nor
  // damaged one.
  EXPECT_EQ(MailStore(store_.Folder()).LoadHeaders().size(), 4u);
  EXPECT_FALSE(store_.MarkRead(8, 8));

  EXPECT_TRUE(store_.DeleteMail(700, 4));
  EXPECT_FALSE(store_.DeleteMail(700, 4));
  EXPECT_EQ(store_.LoadHeaders().size(), 3u);
}

TEST_F(MailStoreTest, AtMost64AreListed) {
  // The times run from 10000 to 10069 without repeats, which is why the loop below can demand a
  // strictly falling order.
  for (int i = 0; i < 70; ++i) {
    auto b = MailBlock(10000 + i, i, "desk", "m" + std::to_string(i), "");
    ASSERT_TRUE(store_.StoreMail(b.data(), b.size()));
  }
  auto headers = store_.LoadHeaders();
  ASSERT_EQ(headers.size(), 64u);
  for (size_t i = 1; i < headers.size(); ++i) EXPECT_GT(headers[i - 1].time, headers[i].time);
}

// A server that sends mail without end fills the mailbox only up to its bound: the oldest go, by
// the time and then the number in their names; files that are not mails are left alone.
TEST_F(MailStoreTest, TheMailboxKeepsTheNewest1024) {
  std::ofstream(store_.Folder() / "notes.txt") << "mine";
  // A full mailbox, written directly (storing a thousand mails one by one syncs a thousand times).
  auto put = [&](int32_t time, int32_t id) {
    auto b = MailBlock(time, id, "desk", "m", "");
    std::ofstream(store_.MailPath(time, id), std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), long(b.size()));
  };
  put(5000, 2);
  put(5000, 1);  // same time, lower number: the oldest
  // These mails are all newer than the two above, with times falling from 20000. Together with
  // those two they reach the bound exactly, and notes.txt makes one more file.
  for (int i = 0; i < int(kMaxStoredMails) - 2; ++i) put(20000 - i, i);
  ASSERT_EQ(FolderNames(store_.Folder()).size(), kMaxStoredMails + 1);

  auto next = MailBlock(30000, 9, "desk", "newest", "");
  ASSERT_TRUE(store_.StoreMail(next.data(), next.size()));
  EXPECT_FALSE(std::filesystem::exists(store_.MailPath(5000, 1)));
  EXPECT_TRUE(std::filesystem::exists(store_.MailPath(5000, 2)));
  // Each store above the bound removes one mail: the first took 5000.1 by its lower number, and
  // this one takes 5000.2.
  auto after = MailBlock(30001, 10, "desk", "newer", "");
  ASSERT_TRUE(store_.StoreMail(after.data(), after.size()));
  EXPECT_FALSE(std::filesystem::exists(store_.MailPath(5000, 2)));
  EXPECT_TRUE(std::filesystem::exists(store_.MailPath(30000, 9)));
  EXPECT_TRUE(std::filesystem::exists(store_.MailPath(30001, 10)));
  EXPECT_TRUE(std::filesystem::exists(store_.Folder() / "notes.txt"));
  EXPECT_EQ(FolderNames(store_.Folder()).size(), kMaxStoredMails + 1);
}

// Each account sees its own mail and the mail stored before mail was kept per account, never
// another account's; reads, marks and deletes reach no other account's file.
TEST_F(MailStoreTest, EachAccountsMailIsPrivateToIt) {
  auto shared = MailBlock(900, 1, "desk", "before", "old");
  ASSERT_TRUE(store_.StoreMail(shared.data(), shared.size()));  // no account yet: every account's
  // From here on new files get the prefix 5001_, and MailPath answers with the prefixed name too.
  store_.SetAccount(5001);
  auto first = MailBlock(1000, 17, "desk", "for 5001", "private");
  ASSERT_TRUE(store_.StoreMail(first.data(), first.size()));
  EXPECT_EQ(FolderNames(store_.Folder()), (std::vector<std::string>{"5001_1000.17", "900.1"}));
  EXPECT_EQ(store_.MailPath(1000, 17), store_.Folder() / "5001_1000.17");
  auto subjects = [this] {
    std::vector<std::string> out;
    for (const MailHeader& h : store_.LoadHeaders()) out.push_back(h.subject);
    return out;
  };
  EXPECT_EQ(subjects(), (std::vector<std::string>{"for 5001", "before"}));

  store_.SetAccount(5002);
  EXPECT_EQ(subjects(), std::vector<std::string>{"before"});
  // The store now looks for this account's own file or an unprefixed one. Neither exists for
  // 1000.17, so reading, marking and deleting all fail.
  EXPECT_FALSE(store_.ReadMail(1000, 17));
  EXPECT_FALSE(store_.MarkRead(1000, 17));
  EXPECT_FALSE(store_.DeleteMail(1000, 17));
  ASSERT_TRUE(store_.ReadMail(900, 1));  // the old mail stays visible to every account
  EXPECT_EQ(store_.ReadMail(900, 1)->body, "old");
  // The same time and number for another account is another file.
  auto second = MailBlock(1000, 17, "desk", "for 5002", "");
  ASSERT_TRUE(store_.StoreMail(second.data(), second.size()));
  EXPECT_EQ(store_.ReadMail(1000, 17)->header.subject, "for 5002");
  store_.SetAccount(5001);
  EXPECT_EQ(store_.ReadMail(1000, 17)->header.subject, "for 5001");
  // Deletes 5001's file only; the file of 5002 with the same time and number must survive.
  EXPECT_TRUE(store_.DeleteMail(1000, 17));
  EXPECT_EQ(FolderNames(store_.Folder()), (std::vector<std::string>{"5002_1000.17", "900.1"}));
}

// The bound counts each account's mail on its own.
TEST_F(MailStoreTest, EachAccountKeepsItsNewest1024) {
  // The name is put together by hand because MailPath would use the store's current account.
  auto put = [&](int32_t account, int32_t time, int32_t id) {
    auto b = MailBlock(time, id, "desk", "m", "");
    std::ofstream(store_.Folder() / (std::to_string(account) + "_" + std::to_string(time) + "." + std::to_string(id)),
                  std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), long(b.size()));
  };
  for (int i = 0; i < int(kMaxStoredMails); ++i) put(5001, 10000 + i, i);
  put(5002, 500, 1);  // older than all of them, and another account's
  store_.SetAccount(5001);
  auto next = MailBlock(30000, 9, "desk", "newest", "");
  // Account 5001 is now one over its bound and loses its own oldest, 10000.0. The mail of 5002
  // from time 500 is the oldest in the folder but does not count here.
  ASSERT_TRUE(store_.StoreMail(next.data(), next.size()));
  EXPECT_FALSE(std::filesystem::exists(store_.Folder() / "5001_10000.0"));
  EXPECT_TRUE(std::filesystem::exists(store_.Folder() / "5001_10001.1"));
  EXPECT_TRUE(std::filesystem::exists(store_.Folder() / "5002_500.1"));
  EXPECT_EQ(FolderNames(store_.Folder()).size(), kMaxStoredMails + 1);
}

// A name is accepted only in the exact form the store writes. Leading zeros, an explicit account
// 0, trailing text and a missing number are all refused, so foreign files are not taken for mails.
// A name without a prefix parses as account 0.
TEST(MailNames, OnlyTheStoresOwnNames) {
  struct Case {
    const char* name;
    bool valid;
    int32_t account;
    int64_t time, id;
  };
  const Case cases[] = {{"1000.17", true, 0, 1000, 17},     {"5001_1000.17", true, 5001, 1000, 17},
                        {"-5.-7", true, 0, -5, -7},         {"5001_-5.3", true, 5001, -5, 3},
                        {"007.1", false, 0, 0, 0},          {"0_1000.17", false, 0, 0, 0},
                        {"5001_1000.17x", false, 0, 0, 0},  {"notes.txt", false, 0, 0, 0},
                        {"1765700000.msg", false, 0, 0, 0}, {"5001_1000", false, 0, 0, 0}};
  for (const Case& c : cases) {
    const auto n = ParseMailName(c.name);
    ASSERT_EQ(n.has_value(), c.valid) << c.name;
    if (!n) continue;
    EXPECT_EQ(n->account, c.account) << c.name;
    EXPECT_EQ(n->time, c.time) << c.name;
    EXPECT_EQ(n->mailId, c.id) << c.name;
  }
}

}  // namespace
}  // namespace fw::alerts
