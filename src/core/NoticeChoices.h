// Which kinds of desktop notification the user wants. Kept in a file of our own beside the
// profiles, since the settings files have a fixed layout. Plain values; no locking.
//
// notifications.dat, 12 bytes, little-endian:
//   offset 0, 4 bytes: "FWNT"
//   offset 4, 4 bytes: version, 1
//   offset 8, 4 bytes: the kinds switched on, one bit each (NoticeKind); bits unknown to this
//                      version are kept as read
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace fw::core {

namespace notify_layout {
inline constexpr size_t kMagic = 0;
inline constexpr size_t kVersion = 4;
inline constexpr size_t kKinds = 8;
inline constexpr size_t kSize = 12;
inline constexpr char kMagicText[4] = {'F', 'W', 'N', 'T'};
inline constexpr uint32_t kCurrentVersion = 1;
}  // namespace notify_layout

enum NoticeKind : uint32_t {
  NoticeAlert = 1,       // a price or time alert fired
  NoticeTradeEvent = 2,  // a stop, take-profit or pending order executed
  NoticeNewMail = 4,
  NoticeDisconnect = 8,  // the session was down for longer than 10 s
  NoticeLoginRefused = 16,
};
inline constexpr uint32_t kAllNoticeKinds = 31;

struct NoticeChoices {
  uint32_t kinds = kAllNoticeKinds;
  bool On(NoticeKind kind) const { return (kinds & kind) != 0; }
  void Set(NoticeKind kind, bool on) { kinds = on ? kinds | kind : kinds & ~uint32_t(kind); }
};

// The file's choices; a missing file gives every kind on. A damaged file also gives every kind
// on, and `problem` (when given) says why ("too short: 7 bytes", ...).
NoticeChoices LoadNoticeChoices(const std::filesystem::path& file, std::string* problem = nullptr);
// Why the file would not be read whole ("too short: 7 bytes", ...); empty when it would or when
// it is absent.
std::string NoticeChoicesProblem(const std::filesystem::path& file);
// Writes the file atomically; false when it could not.
bool SaveNoticeChoices(const std::filesystem::path& file, const NoticeChoices& choices);

}  // namespace fw::core
