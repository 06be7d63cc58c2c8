// The user's key bindings, profiles/shortcuts.dat: for each command whose shortcut the user changed,
// the key sequence it now has. Commands not in the file keep their default. Plain values and pure
// functions; any thread.
//
// shortcuts.dat, little-endian:
//   offset 0, 4 bytes: "FWSC"
//   offset 4, int32: version, 1
//   offset 8, uint32: number of entries, at most 256
//   offset 12: the entries, 64 bytes each
//     offset  0, char[32]: command name, NUL-padded: 1..31 of [A-Za-z0-9_.], none twice in a file
//     offset 32, char[32]: key sequence as portable text ("Ctrl+Shift+N"), NUL-padded: at most 31
//                printable ASCII characters; empty for "no shortcut". No two entries share a key.
// Only NULs follow a text in its field, so a file that reads is exactly the bytes ShortcutsBytes
// would give for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fw::core {

namespace shortcuts_layout {
inline constexpr size_t kMagic = 0;
inline constexpr size_t kVersion = 4;
inline constexpr size_t kCount = 8;
inline constexpr size_t kEntries = 12;
inline constexpr size_t kEntryCommand = 0;
inline constexpr size_t kEntryCommandSize = 32;
inline constexpr size_t kEntryKeys = 32;
inline constexpr size_t kEntryKeysSize = 32;
inline constexpr size_t kEntrySize = 64;
inline constexpr char kMagicText[4] = {'F', 'W', 'S', 'C'};
inline constexpr int32_t kCurrentVersion = 1;
inline constexpr size_t kMaxEntries = 256;
inline constexpr size_t kMaxSize = kEntries + kMaxEntries * kEntrySize;
}  // namespace shortcuts_layout

struct ShortcutBinding {
  std::string command;  // "NewOrder", "chart.zoomIn"
  std::string keys;     // portable text; empty: no shortcut
  bool operator==(const ShortcutBinding&) const = default;
};

struct Shortcuts {
  std::vector<ShortcutBinding> bindings;  // in the order they were set

  // The keys the file gives `command`; nullopt when it keeps its default.
  std::optional<std::string> KeysFor(std::string_view command) const;
  // Adds the binding or replaces the command's one.
  void Set(std::string_view command, std::string_view keys);
  bool operator==(const Shortcuts&) const = default;
};

// A read: the bindings when `problem` is empty; otherwise none, and why the bytes were refused.
struct ShortcutsRead {
  Shortcuts shortcuts;
  std::string problem;
  bool Ok() const { return problem.empty(); }
};

ShortcutsRead ReadShortcuts(std::span<const uint8_t> bytes);
// A missing file reads as no bindings and no problem: every command keeps its default.
ShortcutsRead LoadShortcuts(const std::filesystem::path& file);
// Why LoadShortcuts would refuse the file; empty when it reads it or it is absent.
std::string ShortcutsFileProblem(const std::filesystem::path& file);

bool ValidCommandName(std::string_view name);
// At most 31 printable ASCII characters (empty allowed: no shortcut).
bool ValidKeyText(std::string_view keys);
// Why `shortcuts` cannot be written (the reader's limits); empty when it can.
std::string ShortcutsProblem(const Shortcuts& shortcuts);
// The file's bytes. REQUIRES: ShortcutsProblem(shortcuts) is empty.
std::vector<uint8_t> ShortcutsBytes(const Shortcuts& shortcuts);
// Writes the file atomically; false when a limit is broken or it could not be written.
bool SaveShortcuts(const std::filesystem::path& file, const Shortcuts& shortcuts);

// profiles/shortcuts.dat of the install folder.
std::filesystem::path ShortcutsPath();

}  // namespace fw::core
