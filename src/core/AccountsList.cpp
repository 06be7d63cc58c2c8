/*
 * Keeps the account records in one fixed-size byte block laid out like the unscrambled file, so
 * loading and saving move the block as a whole. Lookups decode a slot into an AccountEntry, and
 * additions encode one back. The count stored inside the block decides which slots are valid.
 * Public methods that touch the block take the lock first; the private helpers rely on it being
 * held.
 */
#include "core/AccountsList.h"

#include <system_error>

#include "core/Files.h"
#include "core/Le.h"
#include "core/Scramble.h"

namespace fw::core {
using namespace accounts_layout;

AccountsList::AccountsList() = default;

AccountsList& AccountsList::Instance() {
  static AccountsList list;
  return list;
}

int32_t AccountsList::CountLocked() const { return GetI32(&block_[kCount]); }

// Slot n starts at 8 + n * 224, so position 2 is at byte 456. The position is not checked here;
// callers keep it below the count.
AccountEntry AccountsList::EntryAt(int position) const {
  const uint8_t* p = &block_[kSlots + size_t(position) * kEntrySize];
  AccountEntry e;
  e.number = GetI32(p + kEntryNumber);
  e.password = GetText(p + kEntryPassword, 16);
  e.server = GetText(p + kEntryServer, 64);
  e.demo = GetI32(p + kEntryDemo);
  e.name = GetText(p + kEntryName, 64);
  e.second = GetText(p + kEntrySecond, 64);
  e.balance = GetF64(p + kEntryBalance);
  return e;
}

void AccountsList::PutEntry(int position, const AccountEntry& e) {
  uint8_t* p = &block_[kSlots + size_t(position) * kEntrySize];
  PutI32(p + kEntryNumber, e.number);
  PutText(p + kEntryPassword, 16, e.password);
  PutText(p + kEntryServer, 64, e.server);
  PutI32(p + kEntryDemo, e.demo);
  PutText(p + kEntryName, 64, e.name);
  PutText(p + kEntrySecond, 64, e.second);
  PutF64(p + kEntryBalance, e.balance);
}

namespace {
// The unscrambled block of a file, or the reason it is not one.
std::string ReadBlock(const std::filesystem::path& file, std::array<uint8_t, kSize>& block) {
  // Reading stops at the block's size, so a longer file passes with its tail ignored.
  auto bytes = ReadFileBytes(file, kSize);
  if (!bytes) return "cannot be read";
  if (bytes->size() != kSize)
    return "truncated: " + std::to_string(bytes->size()) + " bytes, not the " + std::to_string(kSize) +
           " of the accounts block";
  std::copy(bytes->begin(), bytes->end(), block.begin());
  UnscrambleBlock(block.data(), long(block.size()));
  // Loops over the slots run up to this count, so a large damaged value would lead them past the
  // block.
  const int32_t count = GetI32(&block[kCount]);
  if (count < 0 || count > kMaxAccounts)
    return "an account count of " + std::to_string(count) + " (damaged, or not an accounts file)";
  return {};
}
}  // namespace

void AccountsList::Load(const std::filesystem::path& file) {
  LockHolder hold(lock_, 0);
  // The block may already be overwritten when the count is rejected; a zero count hides whatever
  // the slots hold.
  if (!ReadBlock(file, block_).empty()) PutI32(&block_[kCount], 0);
}

std::string AccountsList::FileProblem(const std::filesystem::path& file) {
  std::array<uint8_t, kSize> block{};
  return ReadBlock(file, block);
}

void AccountsList::Save(const std::filesystem::path& file, bool keepPersonalData, std::time_t now) {
  LockHolder hold(lock_, 0);
  // Stamping and scrambling work on a copy because lookups need the block in memory unscrambled.
  // The stamp keeps the low 16 bits of the time: 65541 gives 5.
  auto copy = block_;
  PutI32(&copy[kStamp], int32_t(now & 0xFFFF));
  ScrambleBlock(copy.data(), long(copy.size()));
  if (keepPersonalData) {
    WriteFileAtomically(file, copy, 0600);
  } else {
    std::error_code ec;
    std::filesystem::remove(file, ec);
  }
}

int AccountsList::AddAccount(const AccountEntry& entry) {
  if (entry.number <= 0 || entry.password.empty()) return 0;
  LockHolder hold(lock_, 0);
  int32_t count = CountLocked();
  // The search precedes the capacity test, so a known account can still be updated when all 128
  // places are taken.
  for (int i = 0; i < count; ++i) {
    if (GetI32(&block_[kSlots + size_t(i) * kEntrySize]) == entry.number) {
      PutEntry(i, entry);
      return 0;
    }
  }
  if (count >= kMaxAccounts) return 0;
  PutEntry(count, entry);
  PutI32(&block_[kCount], count + 1);
  return 1;
}

int AccountsList::AccountByNumber(int32_t number, AccountEntry& out) {
  LockHolder hold(lock_, 0);
  int32_t count = CountLocked();
  for (int i = 0; i < count; ++i) {
    if (GetI32(&block_[kSlots + size_t(i) * kEntrySize]) == number) {
      out = EntryAt(i);
      return 1;
    }
  }
  return 0;
}

int AccountsList::AccountAt(int position, AccountEntry& out) {
  LockHolder hold(lock_, 0);
  // Checked under this call's own lock, since the list may have changed after the caller asked for
  // Count().
  if (position < 0 || position >= CountLocked()) return 0;
  out = EntryAt(position);
  return 1;
}

int AccountsList::Count() {
  LockHolder hold(lock_, 0);
  return CountLocked();
}

}  // namespace fw::core
