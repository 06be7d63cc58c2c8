// The saved layout of the desktop main window: profiles/workspaces/<name>/workspace.dat, beside
// the chart profiles of its charts (chart-<n>.chr). Plain values and pure functions; any thread.
//
// workspace.dat, little-endian, the parts one after another with nothing between them:
//   head, 36 bytes
//     offset  0, 4 bytes: "FWWS"
//     offset  4, int32: version, 1
//     offset  8, uint32: flags: 1 full screen, 2 charts as sub-windows (else as tabs); no other bit
//     offset 12, int32: index of the active chart, -1 for none
//     offset 16, int32: the selected Terminal tab, 0..15
//     offset 20, uint32: length of the window geometry, at most 65536
//     offset 24, uint32: length of the window state, at most 65536
//     offset 28, uint32: number of charts, at most 64
//     offset 32, uint32: number of lists, at most 16
//   the window geometry, then the window state: opaque bytes of the toolkit
//   the charts, 68 bytes each
//     offset  0, char[12]: symbol, NUL-padded (at most 11 characters, as the symbols table spells it)
//     offset 12, int32: period in minutes, 1..43200
//     offset 16, char[32]: chart profile file name in the workspace folder, NUL-padded
//     offset 48, int32 x 4: sub-window x, y, width, height (width and height not negative)
//     offset 64, int32: window state: 0 normal, 1 maximised, 2 minimised
//   the lists, each 20 bytes and 8 per column
//     offset  0, char[16]: list name, NUL-padded (at most 15 characters, none twice in a file)
//     offset 16, uint32: number of columns, at most 32
//     offset 20: the columns: int32 width (0..65535), int32 visible (0 or 1)
// Text fields hold printable ASCII and only NULs after the text, so a file that reads is exactly
// the bytes WorkspaceBytes would give for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fw::core {

namespace workspace_layout {
inline constexpr size_t kMagic = 0;
inline constexpr size_t kVersion = 4;
inline constexpr size_t kFlags = 8;
inline constexpr size_t kActiveChart = 12;
inline constexpr size_t kTerminalTab = 16;
inline constexpr size_t kGeometryLength = 20;
inline constexpr size_t kStateLength = 24;
inline constexpr size_t kChartCount = 28;
inline constexpr size_t kListCount = 32;
inline constexpr size_t kHeadSize = 36;
inline constexpr char kMagicText[4] = {'F', 'W', 'W', 'S'};
inline constexpr int32_t kCurrentVersion = 1;

inline constexpr uint32_t kFlagFullScreen = 1;
inline constexpr uint32_t kFlagSubWindows = 2;
inline constexpr uint32_t kKnownFlags = kFlagFullScreen | kFlagSubWindows;

inline constexpr size_t kChartSymbol = 0;
inline constexpr size_t kChartSymbolSize = 12;
inline constexpr size_t kChartPeriod = 12;
inline constexpr size_t kChartProfile = 16;
inline constexpr size_t kChartProfileSize = 32;
inline constexpr size_t kChartX = 48;
inline constexpr size_t kChartY = 52;
inline constexpr size_t kChartWidth = 56;
inline constexpr size_t kChartHeight = 60;
inline constexpr size_t kChartWindowState = 64;
inline constexpr size_t kChartSize = 68;

inline constexpr size_t kListName = 0;
inline constexpr size_t kListNameSize = 16;
inline constexpr size_t kListColumnCount = 16;
inline constexpr size_t kListColumns = 20;
inline constexpr size_t kColumnWidth = 0;
inline constexpr size_t kColumnVisible = 4;
inline constexpr size_t kColumnSize = 8;

inline constexpr size_t kMaxBlob = 65536;
inline constexpr size_t kMaxCharts = 64;
inline constexpr size_t kMaxLists = 16;
inline constexpr size_t kMaxColumns = 32;
inline constexpr int32_t kMaxTerminalTab = 15;
inline constexpr int32_t kMaxPeriod = 43200;
inline constexpr int32_t kMaxColumnWidth = 65535;
// The largest file the limits allow; a reader never takes more.
inline constexpr size_t kMaxSize =
    kHeadSize + 2 * kMaxBlob + kMaxCharts * kChartSize + kMaxLists * (kListColumns + kMaxColumns * kColumnSize);
}  // namespace workspace_layout

enum class ChartArea { Tabs, SubWindows };
enum class ChartWindowState : int32_t { Normal = 0, Maximised = 1, Minimised = 2 };

struct WorkspaceRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const WorkspaceRect&) const = default;
};

struct WorkspaceChart {
  std::string symbol;
  int32_t period = 60;
  std::string profile;  // "chart-1.chr": a file name in the workspace folder
  WorkspaceRect rect;   // the sub-window's place in the chart area
  ChartWindowState state = ChartWindowState::Normal;
  bool operator==(const WorkspaceChart&) const = default;
};

struct WorkspaceColumn {
  int32_t width = 0;
  bool visible = true;
  bool operator==(const WorkspaceColumn&) const = default;
};

struct WorkspaceList {
  std::string name;  // "Trade", "History", ...: whatever the window that owns the list calls it
  std::vector<WorkspaceColumn> columns;
  bool operator==(const WorkspaceList&) const = default;
};

struct Workspace {
  std::vector<uint8_t> geometry;     // the main window's saveGeometry()
  std::vector<uint8_t> windowState;  // the main window's saveState() (docks, tool bars)
  bool fullScreen = false;
  ChartArea chartArea = ChartArea::Tabs;
  int32_t activeChart = -1;
  int32_t terminalTab = 0;
  std::vector<WorkspaceChart> charts;
  std::vector<WorkspaceList> lists;
  bool operator==(const Workspace&) const = default;
};

// A read: the workspace when `problem` is empty; otherwise a default Workspace and why the bytes
// were refused ("too short: 7 bytes", "chart 2: profile name \"..\" is not a file name", ...).
struct WorkspaceRead {
  Workspace workspace;
  std::string problem;
  bool Ok() const { return problem.empty(); }
};

WorkspaceRead ReadWorkspace(std::span<const uint8_t> bytes);
// A missing file is refused too ("absent"): the caller starts the default layout either way.
WorkspaceRead LoadWorkspace(const std::filesystem::path& file);
// Why LoadWorkspace would refuse the file; empty when it reads it.
std::string WorkspaceFileProblem(const std::filesystem::path& file);

// Why `workspace` cannot be written (the same limits the reader holds a file to); empty when it can.
std::string WorkspaceProblem(const Workspace& workspace);
// The file's bytes. REQUIRES: WorkspaceProblem(workspace) is empty.
std::vector<uint8_t> WorkspaceBytes(const Workspace& workspace);
// Writes the file atomically, creating its folder when missing; false when the workspace breaks
// a limit or the file could not be written (the old file then stays).
bool SaveWorkspace(const std::filesystem::path& file, const Workspace& workspace);

// A name the user typed for a workspace, which becomes a folder: 1..32 letters, digits, spaces,
// '_' and '-', not "." or "..".
bool ValidWorkspaceName(std::string_view name);
// A chart profile's file name: 1..31 of [A-Za-z0-9._-], not starting with '.'.
bool ValidChartProfileName(std::string_view name);

// profiles/workspaces of the install folder.
std::filesystem::path WorkspacesFolder();
// profiles/workspaces/<name>; empty when the name is not valid.
std::filesystem::path WorkspaceFolder(std::string_view name);
// <WorkspaceFolder(name)>/workspace.dat; empty when the name is not valid.
std::filesystem::path WorkspaceFile(std::string_view name);
// The workspaces saved below WorkspacesFolder(): folders with a valid name that hold a
// workspace.dat, sorted (at most 1000; other entries are passed over).
std::vector<std::string> SavedWorkspaceNames();

}  // namespace fw::core
