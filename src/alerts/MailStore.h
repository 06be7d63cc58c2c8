// Mail files in the mailbox folder, one per mail, named "<time>.<mailId>": the session thread
// stores pushed mail; the Mailbox list and the mail dialog read, mark and delete through the rest.
// The two sides meet only through the file system, so there is no lock here.
#pragma once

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

// Why a file in the mailbox is not a mail the list and the dialog read whole: shorter than the
// header, longer than a mail block, or named otherwise than its own time and number say.
std::string MailFileProblem(const std::filesystem::path& file);

class MailStore {
 public:
  explicit MailStore(const std::filesystem::path& mailboxFolder);

  // The program's store, in the mailbox folder of the install folder.
  static MailStore& Instance();

  // Session thread: writes the block whole (or nothing) as its file, replacing one of the same
  // name, and journals "Mail from '<sender>'-<subject>". A block without a whole header, or longer
  // than a mail can be, is not stored. Past kMaxStoredMails the oldest mails go.
  bool StoreMail(const uint8_t* block, size_t size);

  // The headers of at most 64 mail files, newest first; unreadable and short files are skipped.
  std::vector<MailHeader> LoadHeaders() const;
  // Header and body of one mail; nothing when its file cannot be read.
  std::optional<Mail> ReadMail(int32_t time, int32_t mailId) const;
  // Sets the read mark in the file's header; false when it cannot be opened.
  bool MarkRead(int32_t time, int32_t mailId) const;
  bool DeleteMail(int32_t time, int32_t mailId) const;

  std::filesystem::path MailPath(int32_t time, int32_t mailId) const;
  const std::filesystem::path& Folder() const { return folder_; }

 private:
  void DropOldestMails() const;

  const std::filesystem::path folder_;
};

}  // namespace fw::alerts
