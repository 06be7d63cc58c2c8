/*
 * Turns a Workspace into the bytes of workspace.dat and back, and finds the folders that hold such
 * files. Saving goes from WorkspaceProblem to WorkspaceBytes to an atomic write; loading reads a
 * bounded number of bytes and hands them to ReadWorkspace, which walks them front to back with one
 * running offset. ChartProblem, ListProblem and HeadProblem serve both directions, so a limit
 * changed there changes for reader and writer together. Problems travel as text, and an empty
 * string means there is none. Nothing is kept between calls.
 */
#include "core/Workspace.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <system_error>

#include "core/Files.h"
#include "core/InstallFolder.h"
#include "core/Le.h"

namespace fw::core {

namespace {

using namespace workspace_layout;

// Whether a field of `size` bytes holds 1..size-1 printable ASCII characters (the text) and then
// only NULs. `allowSpace` for names a person gave.
bool ReadTextField(const uint8_t* p, size_t size, bool allowSpace, std::string& text) {
  text = GetText(p, size);
  // A text that fills the field would leave no room for its NUL, so a 12-byte symbol field takes
  // 11 characters at most.
  if (text.empty() || text.size() >= size) return false;
  for (char c : text) {
    // Bytes above 0x7F are refused whether char is signed or not: they come out negative and fail
    // the lower bound, or stay large and fail the upper one.
    if (c < (allowSpace ? 0x20 : 0x21) || c > 0x7E) return false;
  }
  // Stray bytes behind the first NUL would vanish on the next save, and two different files would
  // read as the same workspace.
  return std::all_of(p + text.size(), p + size, [](uint8_t b) { return b == 0; });
}

// The writer's counterpart of ReadTextField, for a string not yet placed in a field of `size`
// bytes. An embedded NUL fails the lower bound, so the text cannot be cut short when it is read
// back.
bool PrintableText(std::string_view text, size_t size, bool allowSpace) {
  if (text.empty() || text.size() >= size) return false;
  return std::all_of(text.begin(), text.end(),
                     [allowSpace](char c) { return c >= (allowSpace ? 0x20 : 0x21) && c <= 0x7E; });
}

// Appended piece by piece: a literal plus a temporary string makes GCC 12 warn (-Wrestrict) in Release.
std::string Quoted(const std::string& s) {
  std::string quoted;
  quoted.reserve(s.size() + 2);
  quoted += '"';
  quoted += s;
  quoted += '"';
  return quoted;
}

// Checks what reader and writer test alike. The symbol is left to the callers: the reader judges
// the raw field, the writer the string. Charts count from 1 in the message, so index 0 is "chart
// 1".
std::string ChartProblem(size_t i, const WorkspaceChart& c) {
  const std::string at = "chart " + std::to_string(i + 1) + ": ";
  if (c.period < 1 || c.period > kMaxPeriod) return at + "period of " + std::to_string(c.period) + " minutes";
  if (!ValidChartProfileName(c.profile)) return at + "profile name " + Quoted(c.profile) + " is not a file name";
  if (c.rect.width < 0 || c.rect.height < 0)
    return at + "negative size " + std::to_string(c.rect.width) + " x " + std::to_string(c.rect.height);
  // The enum has a fixed underlying type, so a cast from the file can hold any int32; this range
  // test is what refuses 3 or -1.
  const int32_t state = int32_t(c.state);
  if (state < 0 || state > 2) return at + "unknown window state " + std::to_string(state);
  return {};
}

// Covers the columns only; the name's spelling and its uniqueness are for the callers, which see
// all lists.
std::string ListProblem(size_t i, const WorkspaceList& l) {
  const std::string at = "list " + std::to_string(i + 1) + ": ";
  if (l.columns.size() > kMaxColumns) return at + std::to_string(l.columns.size()) + " columns, more than 32";
  for (size_t k = 0; k < l.columns.size(); ++k) {
    const int32_t w = l.columns[k].width;
    if (w < 0 || w > kMaxColumnWidth) return at + "column " + std::to_string(k + 1) + " of width " + std::to_string(w);
  }
  return {};
}

std::string HeadProblem(const Workspace& w) {
  if (w.geometry.size() > kMaxBlob)
    return "window geometry of " + std::to_string(w.geometry.size()) + " bytes, more than 65536";
  if (w.windowState.size() > kMaxBlob)
    return "window state of " + std::to_string(w.windowState.size()) + " bytes, more than 65536";
  if (w.charts.size() > kMaxCharts) return std::to_string(w.charts.size()) + " charts, more than 64";
  if (w.lists.size() > kMaxLists) return std::to_string(w.lists.size()) + " lists, more than 16";
  // The chart count was held to 64 just above, so the cast cannot overflow. With 3 charts -1..2
  // pass; with none only -1 does.
  if (w.activeChart < -1 || w.activeChart >= int32_t(w.charts.size()))
    return "active chart " + std::to_string(w.activeChart) + " of " + std::to_string(w.charts.size());
  if (w.terminalTab < 0 || w.terminalTab > kMaxTerminalTab) return "terminal tab " + std::to_string(w.terminalTab);
  return {};
}

// Pairs every refusal with a default Workspace, so a caller never sees a half-read one.
WorkspaceRead Refused(std::string why) { return {Workspace{}, std::move(why)}; }

}  // namespace

// Neither a dot nor a path separator is in the accepted set, so a valid name stays one folder
// directly below WorkspacesFolder().
bool ValidWorkspaceName(std::string_view name) {
  if (name.empty() || name.size() > 32 || name == "." || name == "..") return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
           c == '-';
  });
}

// The limit of 31 leaves room for the NUL in the 32-byte field, which is why ChartProblem needs no
// further length test. Refusing a leading dot also rules out "." and "..", while "a..b" passes.
// The ranges are spelled out so that the locale has no say.
bool ValidChartProfileName(std::string_view name) {
  if (name.empty() || name.size() > 31 || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
  });
}

// Returns the first problem found. The head goes first, so the counts are within their limits
// before the loops run.
std::string WorkspaceProblem(const Workspace& w) {
  if (std::string head = HeadProblem(w); !head.empty()) return head;
  for (size_t i = 0; i < w.charts.size(); ++i) {
    if (!PrintableText(w.charts[i].symbol, kChartSymbolSize, false))
      return "chart " + std::to_string(i + 1) + ": symbol " + Quoted(w.charts[i].symbol);
    if (std::string p = ChartProblem(i, w.charts[i]); !p.empty()) return p;
  }
  std::set<std::string> names;
  for (size_t i = 0; i < w.lists.size(); ++i) {
    if (!PrintableText(w.lists[i].name, kListNameSize, true))
      return "list " + std::to_string(i + 1) + ": name " + Quoted(w.lists[i].name);
    // Names are compared exactly: "Trade" and "trade" are two lists.
    if (!names.insert(w.lists[i].name).second) return "list " + Quoted(w.lists[i].name) + " twice";
    if (std::string p = ListProblem(i, w.lists[i]); !p.empty()) return p;
  }
  return {};
}

// Sizes the buffer exactly, then fills it in file order. Empty blobs, one chart and one list of 3
// columns give 36 + 68 + 20 + 24 = 148 bytes. Nothing is checked here: the lengths are cast to 32
// bits and the texts go into fixed fields on the strength of the caller's check.
std::vector<uint8_t> WorkspaceBytes(const Workspace& w) {
  size_t size = kHeadSize + w.geometry.size() + w.windowState.size() + w.charts.size() * kChartSize;
  for (const WorkspaceList& l : w.lists) size += kListColumns + l.columns.size() * kColumnSize;
  std::vector<uint8_t> bytes(size, 0);
  uint8_t* p = bytes.data();
  std::memcpy(p + kMagic, kMagicText, sizeof kMagicText);
  PutI32(p + kVersion, kCurrentVersion);
  PutU32(p + kFlags,
         (w.fullScreen ? kFlagFullScreen : 0) | (w.chartArea == ChartArea::SubWindows ? kFlagSubWindows : 0));
  PutI32(p + kActiveChart, w.activeChart);
  PutI32(p + kTerminalTab, w.terminalTab);
  PutU32(p + kGeometryLength, uint32_t(w.geometry.size()));
  PutU32(p + kStateLength, uint32_t(w.windowState.size()));
  PutU32(p + kChartCount, uint32_t(w.charts.size()));
  PutU32(p + kListCount, uint32_t(w.lists.size()));
  // From here `at` must advance by the same amounts that were summed into `size`; a part added to
  // one and not the other would write past the buffer or leave zeros at its end.
  size_t at = kHeadSize;
  std::copy(w.geometry.begin(), w.geometry.end(), p + at);
  at += w.geometry.size();
  std::copy(w.windowState.begin(), w.windowState.end(), p + at);
  at += w.windowState.size();
  for (const WorkspaceChart& c : w.charts) {
    uint8_t* r = p + at;
    PutText(r + kChartSymbol, kChartSymbolSize, c.symbol);
    PutI32(r + kChartPeriod, c.period);
    PutText(r + kChartProfile, kChartProfileSize, c.profile);
    PutI32(r + kChartX, c.rect.x);
    PutI32(r + kChartY, c.rect.y);
    PutI32(r + kChartWidth, c.rect.width);
    PutI32(r + kChartHeight, c.rect.height);
    PutI32(r + kChartWindowState, int32_t(c.state));
    at += kChartSize;
  }
  for (const WorkspaceList& l : w.lists) {
    uint8_t* r = p + at;
    PutText(r + kListName, kListNameSize, l.name);
    PutU32(r + kListColumnCount, uint32_t(l.columns.size()));
    for (size_t k = 0; k < l.columns.size(); ++k) {
      uint8_t* col = r + kListColumns + k * kColumnSize;
      PutI32(col + kColumnWidth, l.columns[k].width);
      PutI32(col + kColumnVisible, l.columns[k].visible ? 1 : 0);
    }
    // Lists differ in length, so the step depends on this list's own column count, unlike the
    // fixed step of the charts.
    at += kListColumns + l.columns.size() * kColumnSize;
  }
  return bytes;
}

// Refuses at the first fault, in file order. Each length is compared with the bytes left before
// anything behind it is touched.
WorkspaceRead ReadWorkspace(std::span<const uint8_t> bytes) {
  const size_t size = bytes.size();
  if (size < kHeadSize) return Refused("too short: " + std::to_string(size) + " bytes");
  const uint8_t* p = bytes.data();
  if (std::memcmp(p + kMagic, kMagicText, sizeof kMagicText) != 0) return Refused("not a workspace file");
  if (GetI32(p + kVersion) != kCurrentVersion)
    return Refused("unknown version " + std::to_string(GetI32(p + kVersion)));
  const uint32_t flags = GetU32(p + kFlags);
  // A bit outside the known ones is refused, not ignored, since the next save would drop it: flags
  // of 4 leave 4 after the mask.
  if (flags & ~kKnownFlags) return Refused("unknown flags " + std::to_string(flags));

  // Every count is held to its limit before it says how far to read, so no sum below overflows.
  const uint32_t geometryLength = GetU32(p + kGeometryLength);
  const uint32_t stateLength = GetU32(p + kStateLength);
  const uint32_t chartCount = GetU32(p + kChartCount);
  const uint32_t listCount = GetU32(p + kListCount);
  if (geometryLength > kMaxBlob)
    return Refused("window geometry of " + std::to_string(geometryLength) + " bytes, more than 65536");
  if (stateLength > kMaxBlob)
    return Refused("window state of " + std::to_string(stateLength) + " bytes, more than 65536");
  if (chartCount > kMaxCharts) return Refused(std::to_string(chartCount) + " charts, more than 64");
  if (listCount > kMaxLists) return Refused(std::to_string(listCount) + " lists, more than 16");

  Workspace w;
  w.fullScreen = (flags & kFlagFullScreen) != 0;
  w.chartArea = (flags & kFlagSubWindows) ? ChartArea::SubWindows : ChartArea::Tabs;
  w.activeChart = GetI32(p + kActiveChart);
  w.terminalTab = GetI32(p + kTerminalTab);

  size_t at = kHeadSize;
  // At the limits this is 65536 + 65536 + 64 * 68 = 135424 bytes, so one comparison covers both
  // blobs and all charts, and the loop over the charts needs no bounds test.
  const size_t fixed = size_t(geometryLength) + stateLength + size_t(chartCount) * kChartSize;
  // The subtraction cannot wrap, because a file shorter than the head was refused at the top.
  if (size - at < fixed)
    return Refused("truncated: " + std::to_string(size) + " bytes, the head declares at least " +
                   std::to_string(at + fixed));
  w.geometry.assign(p + at, p + at + geometryLength);
  at += geometryLength;
  w.windowState.assign(p + at, p + at + stateLength);
  at += stateLength;
  for (uint32_t i = 0; i < chartCount; ++i, at += kChartSize) {
    const uint8_t* r = p + at;
    WorkspaceChart c;
    if (!ReadTextField(r + kChartSymbol, kChartSymbolSize, false, c.symbol))
      return Refused("chart " + std::to_string(i + 1) + ": symbol field is not a symbol");
    c.period = GetI32(r + kChartPeriod);
    if (!ReadTextField(r + kChartProfile, kChartProfileSize, false, c.profile))
      return Refused("chart " + std::to_string(i + 1) + ": profile name field is not a name");
    c.rect = {GetI32(r + kChartX), GetI32(r + kChartY), GetI32(r + kChartWidth), GetI32(r + kChartHeight)};
    c.state = ChartWindowState(GetI32(r + kChartWindowState));
    // The state was cast unchecked from the file, so the chart must pass here before it is kept.
    if (std::string why = ChartProblem(i, c); !why.empty()) return Refused(why);
    w.charts.push_back(std::move(c));
  }
  std::set<std::string> names;
  for (uint32_t i = 0; i < listCount; ++i) {
    const std::string where = "list " + std::to_string(i + 1) + ": ";
    // `at` never passes `size`, so the difference is the true number of bytes left. The 20 fixed
    // bytes must be there before the column count can be read.
    if (size - at < kListColumns)
      return Refused("truncated: " + where + "its head cut off at " + std::to_string(size) + " bytes");
    const uint8_t* r = p + at;
    WorkspaceList l;
    if (!ReadTextField(r + kListName, kListNameSize, true, l.name)) return Refused(where + "name field is not a name");
    if (!names.insert(l.name).second) return Refused("list " + Quoted(l.name) + " twice");
    const uint32_t columns = GetU32(r + kListColumnCount);
    // Held to the limit before it is multiplied: 32 columns take 256 bytes at most.
    if (columns > kMaxColumns) return Refused(where + std::to_string(columns) + " columns, more than 32");
    at += kListColumns;
    if (size - at < columns * kColumnSize)
      return Refused("truncated: " + where + std::to_string(columns) + " columns cut off at " + std::to_string(size) +
                     " bytes");
    for (uint32_t k = 0; k < columns; ++k, at += kColumnSize) {
      const int32_t visible = GetI32(p + at + kColumnVisible);
      // Any other value would be rewritten as 0 or 1 on saving, and the file would no longer match
      // its own bytes.
      if (visible != 0 && visible != 1)
        return Refused(where + "column " + std::to_string(k + 1) + " visible flag " + std::to_string(visible));
      l.columns.push_back({GetI32(p + at + kColumnWidth), visible == 1});
    }
    if (std::string why = ListProblem(i, l); !why.empty()) return Refused(why);
    w.lists.push_back(std::move(l));
  }
  // The file must end exactly where the last list does; with no lists that is the end of the last
  // chart.
  if (at != size) return Refused("trailing bytes: " + std::to_string(size - at) + " after the last list");
  // The active chart and the tab are checked last, against the charts actually read.
  if (std::string why = HeadProblem(w); !why.empty()) return Refused(why);
  return {std::move(w), {}};
}

WorkspaceRead LoadWorkspace(const std::filesystem::path& file) {
  std::error_code ec;
  // With an error code the test does not throw, and a path whose status cannot be determined also
  // counts as absent.
  if (!std::filesystem::exists(file, ec)) return Refused("absent");
  // One byte past the largest legal file tells an oversize file from a whole one.
  const std::optional<std::vector<uint8_t>> bytes = ReadFileBytes(file, kMaxSize + 1);
  if (!bytes) return Refused("cannot be read");
  // kMaxSize is 36 + 2 * 65536 + 64 * 68 + 16 * 276 = 139876, so 139877 bytes are refused here
  // without being parsed.
  if (bytes->size() > kMaxSize) return Refused("longer than " + std::to_string(kMaxSize) + " bytes");
  return ReadWorkspace(*bytes);
}

// Parses the whole file and drops the workspace, so it costs as much as loading; a caller that
// wants both should load once.
std::string WorkspaceFileProblem(const std::filesystem::path& file) { return LoadWorkspace(file).problem; }

bool SaveWorkspace(const std::filesystem::path& file, const Workspace& workspace) {
  // Tested before the disk is touched: a refused workspace creates no folder and leaves the old
  // file alone. It also meets the precondition of WorkspaceBytes.
  if (!WorkspaceProblem(workspace).empty()) return false;
  std::error_code ec;
  // A bare file name has no parent to create. The error code only keeps this step from throwing;
  // the result of the save is that of the write.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  return WriteFileAtomically(file, WorkspaceBytes(workspace));
}

std::filesystem::path WorkspacesFolder() { return ProfilesFolder() / "workspaces"; }

// Callers must test for the empty path before appending to it, or they end up with a path relative
// to the current directory.
std::filesystem::path WorkspaceFolder(std::string_view name) {
  if (!ValidWorkspaceName(name)) return {};
  return WorkspacesFolder() / std::string(name);
}

std::filesystem::path WorkspaceFile(std::string_view name) {
  // Not left to WorkspaceFolder: its empty path joined with the file name would give a plain
  // "workspace.dat" in the current directory.
  if (!ValidWorkspaceName(name)) return {};
  return WorkspaceFolder(name) / "workspace.dat";
}

std::vector<std::string> SavedWorkspaceNames() {
  namespace fs = std::filesystem;
  constexpr int kMaxNames = 1000;
  std::vector<std::string> names;
  std::error_code ec;
  int seen = 0;
  // Two limits apply: 1000 names kept and 10000 entries looked at, so a folder full of other
  // things cannot hold the caller up for long. A missing folder sets the error code and gives an
  // empty list.
  for (fs::directory_iterator it(WorkspacesFolder(), ec), end; !ec && it != end && seen < 10 * kMaxNames;
       it.increment(ec), ++seen) {
    // Separate from `ec`, so that one unreadable entry is passed over without ending the walk.
    std::error_code entry;
    if (!it->is_directory(entry)) continue;
    const std::string name = it->path().filename().string();
    if (!ValidWorkspaceName(name) || !fs::is_regular_file(it->path() / "workspace.dat", entry)) continue;
    names.push_back(name);
    // The limit strikes before the sort, so beyond 1000 workspaces the directory's own order
    // decides which are listed.
    if (names.size() >= size_t(kMaxNames)) break;
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace fw::core
