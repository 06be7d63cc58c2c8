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
std::filesystem::path WithoutTrailingSlash(const std::filesystem::path& p) {
  return p.has_filename() ? p : p.parent_path();
}
}  // namespace

MailStore::MailStore(const std::filesystem::path& mailboxFolder) : folder_(WithoutTrailingSlash(mailboxFolder)) {}

MailStore& MailStore::Instance() {
  static MailStore store(core::MailboxFolder());
  return store;
}

std::filesystem::path MailStore::MailPath(int32_t time, int32_t mailId) const {
  char name[32];
  std::snprintf(name, sizeof name, "%d.%d", time, mailId);
  return folder_ / name;
}

bool MailStore::StoreMail(const uint8_t* block, size_t size) {
  if (!block || size < kHeaderSize || size > kMaxMailSize) return false;
  std::vector<uint8_t> bytes(block, block + size);
  bytes[kSender + kSenderSize - 1] = 0;
  bytes[kSubject + kSubjectSize - 1] = 0;
  MailHeader h = ReadMailHeader(bytes.data());
  // Written beside the mailbox folder and renamed into it: a failed write leaves no partial mail,
  // and a crash leaves no stray file that the list would show as a mail.
  auto staging = folder_.parent_path() / ".incoming-mail";
  std::error_code ec;
  if (!core::WriteFileAtomically(staging, bytes)) return false;
  std::filesystem::rename(staging, MailPath(h.time, h.mailId), ec);
  if (ec) {
    std::filesystem::remove(staging, ec);
    return false;
  }
  core::Log(core::Info, "Mail from '%s'-%s", h.sender.c_str(), h.subject.c_str());
  DropOldestMails();
  return true;
}

void MailStore::DropOldestMails() const {
  struct Named {
    int64_t time;
    int64_t id;
    std::filesystem::path path;
  };
  std::vector<Named> mails;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    long long time = 0, id = 0;
    char tail = 0;
    const std::string name = it->path().filename().string();
    if (std::sscanf(name.c_str(), "%lld.%lld%c", &time, &id, &tail) != 2) continue;
    mails.push_back({time, id, it->path()});
  }
  if (mails.size() <= kMaxStoredMails) return;
  const auto excess = mails.size() - kMaxStoredMails;
  std::nth_element(mails.begin(), mails.begin() + long(excess), mails.end(),
                   [](const Named& a, const Named& b) { return std::tie(a.time, a.id) < std::tie(b.time, b.id); });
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
  const std::string wanted = MailStore(file.parent_path()).MailPath(h.time, h.mailId).filename().string();
  if (file.filename() != wanted) return "its header names it " + wanted;
  return {};
}

std::vector<MailHeader> MailStore::LoadHeaders() const {
  std::vector<MailHeader> headers;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) continue;
    FILE* f = std::fopen(it->path().c_str(), "rb");
    if (!f) continue;
    uint8_t header[kHeaderSize];
    bool whole = std::fread(header, 1, kHeaderSize, f) == kHeaderSize;
    std::fclose(f);
    if (!whole) continue;
    headers.push_back(ReadMailHeader(header));
    if (headers.size() == kMaxListedMails) break;
  }
  std::stable_sort(headers.begin(), headers.end(),
                   [](const MailHeader& a, const MailHeader& b) { return a.time > b.time; });
  return headers;
}

std::optional<Mail> MailStore::ReadMail(int32_t time, int32_t mailId) const {
  auto bytes = core::ReadFileBytes(MailPath(time, mailId), kMaxMailSize);
  if (!bytes || bytes->size() < kHeaderSize) return std::nullopt;
  Mail mail;
  mail.header = ReadMailHeader(bytes->data());
  mail.body.assign(reinterpret_cast<const char*>(bytes->data()) + kHeaderSize, bytes->size() - kHeaderSize);
  return mail;
}

bool MailStore::MarkRead(int32_t time, int32_t mailId) const {
  FILE* f = std::fopen(MailPath(time, mailId).c_str(), "r+b");
  if (!f) return false;
  uint8_t header[kHeaderSize];
  bool ok = std::fread(header, 1, kHeaderSize, f) == kHeaderSize;
  if (ok && core::GetI32(header + kRead) == 0) {
    header[kSender + kSenderSize - 1] = 0;
    header[kSubject + kSubjectSize - 1] = 0;
    core::PutI32(header + kRead, 1);
    ok = std::fseek(f, 0, SEEK_SET) == 0 && std::fwrite(header, 1, kHeaderSize, f) == kHeaderSize;
  }
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

bool MailStore::DeleteMail(int32_t time, int32_t mailId) const {
  std::error_code ec;
  return std::filesystem::remove(MailPath(time, mailId), ec);
}

}  // namespace fw::alerts
