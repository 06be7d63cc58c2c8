// Mail files in the mailbox folder, one per mail: the session thread stores pushed mail; the
// Mailbox list and the mail dialog read, mark and delete through the rest. Each account's mail is
// its own, named "<account>_<time>.<mailId>"; a file named "<time>.<mailId>" (stored before mail
// was kept per account) is every account's. The two sides meet only through the file system and
// the account, an atomic that the session thread sets on each login.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "link/MailBlock.h"

namespace fw::alerts {

// A mail file is the pushed block.
namespace mail_layout = link::mail_layout;
inline constexpr size_t kMaxMailSize = link::kMaxMailBlock;
// The Mailbox list shows at most this many mails.
inline constexpr size_t kMaxListedMails = 64;
// The mailbox keeps at most this many mail files: a broken or hostile server could otherwise fill
// the disk. Storing one more deletes the oldest (by the time and number in their names).
inline constexpr size_t kMaxStoredMails = 1024;

struct MailHeader {
  int32_t time = 0;
  std::string sender;  // at most 63 bytes
  int32_t mailId = 0;
  std::string subject;  // at most 127 bytes
  int32_t read = 0;
  bool operator==(const MailHeader&) const = default;
};

struct Mail {
  MailHeader header;
  std::string body;  // bytes as stored, not NUL-terminated in the file
};

// Reads the first 204 bytes of a mail, as if bytes 67 and 199 were NUL.
MailHeader ReadMailHeader(const uint8_t* p);

// A mail file's name: the account it belongs to (0 for every account's), its time and number.
struct MailName {
  int32_t account = 0;
  int64_t time = 0;
  int64_t mailId = 0;
};
std::optional<MailName> ParseMailName(const std::string& name);

// Why a file in the mailbox is not a mail the list and the dialog read whole: shorter than the
// header, longer than a mail block, or named otherwise than its own time and number say.
std::string MailFileProblem(const std::filesystem::path& file);

class MailStore {
 public:
  explicit MailStore(const std::filesystem::path& mailboxFolder);

  // The program's store, in the mailbox folder of the install folder.
  static MailStore& Instance();

  // The account whose mail is stored, listed and opened from now on (0: none, only the mail
  // every account sees). The session thread sets it once a login succeeds.
  void SetAccount(int32_t account) { account_ = account; }
  int32_t Account() const { return account_; }

  // Session thread: writes the block whole (or nothing) as the account's file, replacing one of
  // the same name, and journals "Mail from '<sender>'-<subject>". A block without a whole header,
  // or longer than a mail can be, is not stored. Past kMaxStoredMails of the account the oldest of
  // its mails go.
  bool StoreMail(const uint8_t* block, size_t size);

  // The headers of at most 64 mail files of the account (its own and those every account sees),
  // newest first; unreadable and short files are skipped.
  std::vector<MailHeader> LoadHeaders() const;
  // Header and body of one mail; nothing when its file cannot be read.
  std::optional<Mail> ReadMail(int32_t time, int32_t mailId) const;
  // Sets the read mark in the file's header; false when it cannot be opened.
  bool MarkRead(int32_t time, int32_t mailId) const;
  bool DeleteMail(int32_t time, int32_t mailId) const;

  // The file the account's mail of this time and number is stored in.
  std::filesystem::path MailPath(int32_t time, int32_t mailId) const;
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  void DropOldestMails(int32_t account) const;
  // The file a read, mark or delete uses: the account's own, else the one every account sees.
  std::filesystem::path ExistingPath(int32_t time, int32_t mailId) const;

  const std::filesystem::path folder_;
  std::atomic<int32_t> account_{0};
};

}  // namespace fw::alerts
