/*
 * Turns key bindings into the bytes of a fixed-layout file and back, refusing whatever breaks the
 * format. Loading runs from LoadShortcuts into ReadShortcuts, which checks the head, then the
 * exact size, then the entries; saving runs from SaveShortcuts through ShortcutsProblem to
 * ShortcutsBytes. Both directions apply the same BindingsProblem rules, so the writer accepts no
 * binding the reader would refuse. A refusal carries its reason and no bindings, never a partial
 * list.
 */
#include "core/Shortcuts.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <system_error>

#include "core/Files.h"
#include "core/InstallFolder.h"
#include "core/Le.h"

namespace fw::core {

namespace {

using namespace shortcuts_layout;

// The text of a field, provided only NULs follow it (a field padded with anything else is not
// one of ours).
bool ReadField(const uint8_t* p, size_t size, std::string& text) {
  text = GetText(p, size);
  // A text as long as its field has no closing NUL, so it is refused rather than taken as cut off.
  if (text.size() >= size) return false;
  return std::all_of(p + text.size(), p + size, [](uint8_t b) { return b == 0; });
}

// Appended piece by piece: a literal plus a temporary string makes GCC 12 warn (-Wrestrict) in Release.
std::string Quoted(std::string_view s) {
  std::string quoted;
  quoted.reserve(s.size() + 2);
  quoted += '"';
  quoted += s;
  quoted += '"';
  return quoted;
}

// Why the first binding that breaks a rule does; empty when none does.
std::string BindingsProblem(const std::vector<ShortcutBinding>& bindings) {
  // Both containers hold views into the strings of `bindings`, which must stay unchanged while the
  // loop runs.
  std::set<std::string_view> commands;
  std::map<std::string_view, std::string_view> keyOwners;
  for (size_t i = 0; i < bindings.size(); ++i) {
    const ShortcutBinding& b = bindings[i];
    const std::string at = "entry " + std::to_string(i + 1) + ": ";
    if (!ValidCommandName(b.command)) return at + "command name " + Quoted(b.command);
    if (!ValidKeyText(b.keys)) return at + "key sequence " + Quoted(b.keys);
    if (!commands.insert(b.command).second) return "command " + Quoted(b.command) + " twice";
    // Several commands may have no shortcut; without this skip the second of them would be
    // reported as sharing the empty key.
    if (b.keys.empty()) continue;
    // Keys are compared as exact text, so "Ctrl+N" and "ctrl+n" count as two different keys.
    const auto [owner, fresh] = keyOwners.emplace(b.keys, b.command);
    if (!fresh) return Quoted(b.keys) + " bound to both " + std::string(owner->second) + " and " + b.command;
  }
  return {};
}

ShortcutsRead Refused(std::string why) { return {Shortcuts{}, std::move(why)}; }

}  // namespace

// An empty string and nullopt differ: the first says the command has no shortcut, the second that
// the file does not mention it.
std::optional<std::string> Shortcuts::KeysFor(std::string_view command) const {
  for (const ShortcutBinding& b : bindings) {
    if (b.command == command) return b.keys;
  }
  return std::nullopt;
}

// Replacing in place keeps one entry per command and its position. Limits and key clashes are not
// checked here but when the bindings are saved.
void Shortcuts::Set(std::string_view command, std::string_view keys) {
  for (ShortcutBinding& b : bindings) {
    if (b.command == command) {
      b.keys = std::string(keys);
      return;
    }
  }
  bindings.push_back({std::string(command), std::string(keys)});
}

bool ValidCommandName(std::string_view name) {
  // 31 characters pass and 32 fail, which leaves room for the closing NUL in the field.
  if (name.empty() || name.size() >= kEntryCommandSize) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
  });
}

bool ValidKeyText(std::string_view keys) {
  if (keys.size() >= kEntryKeysSize) return false;
  // Bytes above 0x7E fail whether char is signed or not: they are either negative or too large.
  return std::all_of(keys.begin(), keys.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

std::string ShortcutsProblem(const Shortcuts& shortcuts) {
  if (shortcuts.bindings.size() > kMaxEntries)
    return std::to_string(shortcuts.bindings.size()) + " entries, more than 256";
  return BindingsProblem(shortcuts.bindings);
}

std::vector<uint8_t> ShortcutsBytes(const Shortcuts& shortcuts) {
  // Two bindings give 12 + 2 * 64 = 140 bytes, exactly the size ReadShortcuts demands for a count
  // of 2.
  std::vector<uint8_t> bytes(kEntries + shortcuts.bindings.size() * kEntrySize, 0);
  uint8_t* p = bytes.data();
  std::memcpy(p + kMagic, kMagicText, sizeof kMagicText);
  PutI32(p + kVersion, kCurrentVersion);
  PutU32(p + kCount, uint32_t(shortcuts.bindings.size()));
  for (size_t i = 0; i < shortcuts.bindings.size(); ++i) {
    uint8_t* e = p + kEntries + i * kEntrySize;
    PutText(e + kEntryCommand, kEntryCommandSize, shortcuts.bindings[i].command);
    PutText(e + kEntryKeys, kEntryKeysSize, shortcuts.bindings[i].keys);
  }
  return bytes;
}

ShortcutsRead ReadShortcuts(std::span<const uint8_t> bytes) {
  const size_t size = bytes.size();
  if (size < kEntries) return Refused("too short: " + std::to_string(size) + " bytes");
  const uint8_t* p = bytes.data();
  if (std::memcmp(p + kMagic, kMagicText, sizeof kMagicText) != 0) return Refused("not a shortcuts file");
  if (GetI32(p + kVersion) != kCurrentVersion)
    return Refused("unknown version " + std::to_string(GetI32(p + kVersion)));
  const uint32_t count = GetU32(p + kCount);
  // The count comes from the file, so it is bounded before it sizes the reserve and the loop
  // below.
  if (count > kMaxEntries) return Refused(std::to_string(count) + " entries, more than 256");
  // The size must match exactly: a count of 3 needs 204 bytes, so 203 is truncated and 205 has
  // trailing bytes. Past these tests every entry lies inside the span.
  const size_t whole = kEntries + size_t(count) * kEntrySize;
  if (size < whole)
    return Refused("truncated: " + std::to_string(size) + " bytes, the head declares " + std::to_string(whole));
  if (size > whole) return Refused("trailing bytes: " + std::to_string(size - whole) + " after the last entry");
  Shortcuts s;
  s.bindings.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = p + kEntries + size_t(i) * kEntrySize;
    ShortcutBinding b;
    if (!ReadField(e + kEntryCommand, kEntryCommandSize, b.command))
      return Refused("entry " + std::to_string(i + 1) + ": command field is not a name");
    if (!ReadField(e + kEntryKeys, kEntryKeysSize, b.keys))
      return Refused("entry " + std::to_string(i + 1) + ": key field is not a text");
    s.bindings.push_back(std::move(b));
  }
  // Fields that are well formed one by one can still break the name, key or duplicate rules, so
  // the whole list is checked once it is complete.
  if (std::string why = BindingsProblem(s.bindings); !why.empty()) return Refused(why);
  return {std::move(s), {}};
}

ShortcutsRead LoadShortcuts(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return {};
  // One byte more than the limit of 12 + 256 * 64 = 16396 is asked for, so that an overlong file
  // can be told from a full one.
  const std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(file, kMaxSize + 1);
  if (!bytes) return Refused("cannot be read");
  if (bytes->size() > kMaxSize) return Refused("longer than " + std::to_string(kMaxSize) + " bytes");
  return ReadShortcuts(*bytes);
}

std::string ShortcutsFileProblem(const std::filesystem::path& file) { return LoadShortcuts(file).problem; }

bool SaveShortcuts(const std::filesystem::path& file, const Shortcuts& shortcuts) {
  // This check meets the precondition of ShortcutsBytes, and a broken list leaves the existing
  // file untouched.
  if (!ShortcutsProblem(shortcuts).empty()) return false;
  return WriteFileAtomically(file, ShortcutsBytes(shortcuts));
}

std::filesystem::path ShortcutsPath() { return ProfilesFolder() / "shortcuts.dat"; }

}  // namespace fw::core
