/*
 * Keeps each mail as one file and uses the file name as its key. StoreMail builds the name from
 * the account and the time and number in the mail's header; LoadHeaders gives those two numbers
 * back, and reading, marking and deleting rebuild the path from them through ExistingPath. There
 * is no index or cache, so every call works on the folder as it is at that moment. Methods that
 * need the account throughout copy it once at the start, since a login can change it while they
 * run.
 */
#include "alerts/MailStore.h"

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <system_error>

#include "core/Files.h"
#include "core/InstallFolder.h"
#include "core/Journal.h"
#include "core/Le.h"

namespace fw::alerts {

using namespace mail_layout;

// The caller must supply at least kHeaderSize readable bytes; nothing here checks the length.
MailHeader ReadMailHeader(const uint8_t* p) {
  MailHeader h;
  h.time = core::GetI32(p + kTime);
  h.sender = core::GetText(p + kSender, kSenderSize - 1);
  h.mailId = core::GetI32(p + kMailId);
  h.subject = core::GetText(p + kSubject, kSubjectSize - 1);
  h.read = core::GetI32(p + kRead);
  return h;
}

namespace {
// A path such as "mail/" has an empty file name and its parent is "mail" itself. Left that way,
// the parent folder StoreMail stages into would be the mailbox, and the list could show the
// staging file.
std::filesystem::path WithoutTrailingSlash(const std::filesystem::path& p) {
  return p.has_filename() ? p : p.parent_path();
}
}  // namespace

MailStore::MailStore(const std::filesystem::path& mailboxFolder) : folder_(WithoutTrailingSlash(mailboxFolder)) {}

MailStore& MailStore::Instance() {
  static MailStore store(core::MailboxFolder());
  return store;
}

namespace {
// Account 42, time 100 and number 7 give "42_100.7"; an account of 0 or less gives "100.7".
std::string NameOf(int32_t account, int64_t time, int64_t mailId) {
  const std::string number = std::to_string(time) + "." + std::to_string(mailId);
  return account > 0 ? std::to_string(account) + "_" + number : number;
}
}  // namespace

std::optional<MailName> ParseMailName(const std::string& name) {
  MailName out;
  long long time = 0, id = 0;
  int account = 0;
  char tail = 0;
  // The trailing %c catches leftover text: "42_100.7" fills three fields, while "42_100.7x" fills
  // four and is refused. A name without an account stops at the missing underscore and is tried in
  // the second form, leaving the account 0.
  if (std::sscanf(name.c_str(), "%d_%lld.%lld%c", &account, &time, &id, &tail) == 3 && account > 0) {
    out.account = account;
  } else if (std::sscanf(name.c_str(), "%lld.%lld%c", &time, &id, &tail) != 2) {
    return std::nullopt;
  }
  out.time = time;
  out.mailId = id;
  // Only the name the store itself gives: "007.1" or "+1.2" would otherwise pass for "7.1".
  if (NameOf(out.account, out.time, out.mailId) != name) return std::nullopt;
  return out;
}

std::filesystem::path MailStore::MailPath(int32_t time, int32_t mailId) const {
  return folder_ / NameOf(account_, time, mailId);
}

std::filesystem::path MailStore::ExistingPath(int32_t time, int32_t mailId) const {
  std::filesystem::path own = MailPath(time, mailId);
  std::error_code ec;
  // When neither file exists the shared name is returned anyway, and the caller's own open or
  // remove then fails.
  if (account_ <= 0 || std::filesystem::exists(own, ec)) return own;
  return folder_ / NameOf(0, time, mailId);
}

bool MailStore::StoreMail(const uint8_t* block, size_t size) {
  // The lower bound keeps the fixed header offsets used below inside the copy.
  if (!block || size < kHeaderSize || size > kMaxMailSize) return false;
  // One account for the whole store: a login meanwhile must not split it.
  const int32_t account = account_;
  std::vector<uint8_t> bytes(block, block + size);
  bytes[kSender + kSenderSize - 1] = 0;
  bytes[kSubject + kSubjectSize - 1] = 0;
  MailHeader h = ReadMailHeader(bytes.data());
  // Written beside the mailbox folder and renamed into it: a failed write leaves no partial mail,
  // and a crash leaves no stray file that the list would show as a mail.
  auto staging = folder_.parent_path() / ".incoming-mail";
  // The staging name is fixed, so two calls at the same time would overwrite each other's file;
  // storing must stay on one thread.
  std::error_code ec;
  if (!core::WriteFileAtomically(staging, bytes)) return false;
  std::filesystem::rename(staging, folder_ / NameOf(account, h.time, h.mailId), ec);
  if (ec) {
    std::filesystem::remove(staging, ec);
    return false;
  }
  core::Log(core::Info, "Mail from '%s'-%s", h.sender.c_str(), h.subject.c_str());
  DropOldestMails(account);
  return true;
}

void MailStore::DropOldestMails(int32_t account) const {
  struct Named {
    int64_t time;
    int64_t id;
    std::filesystem::path path;
  };
  std::vector<Named> mails;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const auto name = ParseMailName(it->path().filename().string());
    // Each account's mail counts on its own; so does the mail every account sees.
    if (!name || name->account != std::max(account, 0)) continue;
    mails.push_back({name->time, name->mailId, it->path()});
  }
  if (mails.size() <= kMaxStoredMails) return;
  const auto excess = mails.size() - kMaxStoredMails;
  // Only the split matters, not a full order: with 1026 mails the excess is 2, and the two oldest
  // end up in front. Equal times are decided by the number.
  std::nth_element(mails.begin(), mails.begin() + long(excess), mails.end(),
                   [](const Named& a, const Named& b) { return std::tie(a.time, a.id) < std::tie(b.time, b.id); });
  // Deletes only after the scan has ended, so the folder does not change under the iterator. A
  // failed removal is ignored, and the next stored mail tries again.
  for (size_t i = 0; i < excess; ++i) std::filesystem::remove(mails[i].path, ec);
}

std::string MailFileProblem(const std::filesystem::path& file) {
  auto bytes = core::ReadFileBytes(file, kMaxMailSize + 1);
  if (!bytes) return "cannot be read";
  if (bytes->size() < kHeaderSize)
    return "truncated: " + std::to_string(bytes->size()) + " bytes, shorter than the " + std::to_string(kHeaderSize) +
           "-byte mail header";
  if (bytes->size() > kMaxMailSize) return "longer than a mail can be (" + std::to_string(kMaxMailSize) + " bytes)";
  const MailHeader h = ReadMailHeader(bytes->data());
  const auto name = ParseMailName(file.filename().string());
  // The account is taken from the file name because the header fields read here do not hold it. A
  // file "42_100.7" whose header says number 8 is reported as "42_100.8"; an unparsable name is
  // compared with the form without an account.
  const std::string wanted = NameOf(name ? name->account : 0, h.time, h.mailId);
  if (file.filename() != wanted) return "its header names it " + wanted;
  return {};
}

std::vector<MailHeader> MailStore::LoadHeaders() const {
  std::vector<MailHeader> headers;
  std::error_code ec;
  const int32_t account = account_;
  for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) continue;
    // Another account's mail is not listed; any other file is, as it always was.
    const auto name = ParseMailName(it->path().filename().string());
    if (name && name->account != 0 && name->account != account) continue;
    FILE* f = std::fopen(it->path().c_str(), "rb");
    if (!f) continue;
    // Only the header is read, so long bodies cost the list nothing.
    uint8_t header[kHeaderSize];
    bool whole = std::fread(header, 1, kHeaderSize, f) == kHeaderSize;
    std::fclose(f);
    if (!whole) continue;
    headers.push_back(ReadMailHeader(header));
    if (headers.size() == kMaxListedMails) break;
  }
  // Mails with equal times keep the order in which the folder gave them.
  std::stable_sort(headers.begin(), headers.end(),
                   [](const MailHeader& a, const MailHeader& b) { return a.time > b.time; });
  return headers;
}

std::optional<Mail> MailStore::ReadMail(int32_t time, int32_t mailId) const {
  auto bytes = core::ReadFileBytes(ExistingPath(time, mailId), kMaxMailSize);
  if (!bytes || bytes->size() < kHeaderSize) return std::nullopt;
  Mail mail;
  mail.header = ReadMailHeader(bytes->data());
  // Assigned by length, so NUL bytes inside the body are kept; a file of exactly the header size
  // gives an empty body.
  mail.body.assign(reinterpret_cast<const char*>(bytes->data()) + kHeaderSize, bytes->size() - kHeaderSize);
  return mail;
}

bool MailStore::MarkRead(int32_t time, int32_t mailId) const {
  // This mode opens an existing file without truncating it, so the body behind the header stays as
  // it is.
  FILE* f = std::fopen(ExistingPath(time, mailId).c_str(), "r+b");
  if (!f) return false;
  uint8_t header[kHeaderSize];
  bool ok = std::fread(header, 1, kHeaderSize, f) == kHeaderSize;
  // A mail already marked is left unwritten and still counts as success.
  if (ok && core::GetI32(header + kRead) == 0) {
    header[kSender + kSenderSize - 1] = 0;
    header[kSubject + kSubjectSize - 1] = 0;
    core::PutI32(header + kRead, 1);
    // C requires a reposition between reading and writing on the same stream, besides the need to
    // return to the start.
    ok = std::fseek(f, 0, SEEK_SET) == 0 && std::fwrite(header, 1, kHeaderSize, f) == kHeaderSize;
  }
  // Buffered bytes may reach the file only here, so a failed close means the mark may not be
  // stored.
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

bool MailStore::DeleteMail(int32_t time, int32_t mailId) const {
  std::error_code ec;
  // False covers both a missing file and a failed removal. If only the shared file exists, it
  // disappears for every account.
  return std::filesystem::remove(ExistingPath(time, mailId), ec);
}

}  // namespace fw::alerts
