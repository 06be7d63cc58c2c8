// accounts.ini: every account that has logged in, so that the login dialog can offer it again.
// Thread-safe: the session thread adds, the UI thread looks up.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

#include "core/LockWrapper.h"

namespace fw::core {

namespace accounts_layout {
inline constexpr size_t kEntryNumber = 0;
inline constexpr size_t kEntryPassword = 4;  // char[16]
inline constexpr size_t kEntryServer = 20;   // char[64], "%s:%d"
inline constexpr size_t kEntryDemo = 84;
inline constexpr size_t kEntryName = 88;      // char[64]
inline constexpr size_t kEntrySecond = 152;   // char[64]
inline constexpr size_t kEntryBalance = 216;  // double
inline constexpr size_t kEntrySize = 224;

inline constexpr size_t kStamp = 0;
inline constexpr size_t kSlots = 8;
inline constexpr size_t kSlotCount = 129;
inline constexpr size_t kCount = 28904;
inline constexpr size_t kSize = 28912;
inline constexpr int32_t kMaxAccounts = 128;
}  // namespace accounts_layout

struct AccountEntry {
  int32_t number = 0;
  std::string password;
  std::string server;
  int32_t demo = 0;
  std::string name;
  std::string second;
  double balance = 0;

  bool operator==(const AccountEntry&) const = default;
};

class AccountsList {
 public:
  AccountsList();

  // A missing or short file, or a count outside 0..128, gives an empty list.
  void Load(const std::filesystem::path& file);
  // Why Load would start with no accounts from this file; empty when it reads it.
  static std::string FileProblem(const std::filesystem::path& file);
  // Writes the list when personal data are kept, else deletes the file.
  void Save(const std::filesystem::path& file, bool keepPersonalData, std::time_t now);

  // 1 when a new entry was appended; 0 when refused, full, or an existing entry was replaced.
  int AddAccount(const AccountEntry& entry);
  int AccountByNumber(int32_t number, AccountEntry& out);
  int AccountAt(int position, AccountEntry& out);
  int Count();

  static AccountsList& Instance();

 private:
  int32_t CountLocked() const FW_REQUIRES(lock_);
  AccountEntry EntryAt(int position) const FW_REQUIRES(lock_);
  void PutEntry(int position, const AccountEntry& entry) FW_REQUIRES(lock_);

  LockWrapper lock_;
  std::array<uint8_t, accounts_layout::kSize> block_ FW_GUARDED_BY(lock_){};
};

}  // namespace fw::core
