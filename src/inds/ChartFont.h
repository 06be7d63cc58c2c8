// The chart font size the user chose, kept in a file of our own beside the profiles (the chart
// profile's layout is fixed). Plain functions; any thread.
//
// chartfont.dat, 12 bytes, little-endian:
//   offset 0, 4 bytes: "FWCF"
//   offset 4, 4 bytes: version, 1
//   offset 8, 4 bytes: the chart font in tenths of a point, 60 to 200; 0 follows the screen (7
//                      points in the compact layout, 9 in the desktop one)
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace fw::inds {

namespace chart_font_layout {
inline constexpr size_t kMagic = 0;
inline constexpr size_t kVersion = 4;
inline constexpr size_t kSize = 8;
inline constexpr size_t kFileSize = 12;
inline constexpr char kMagicText[4] = {'F', 'W', 'C', 'F'};
inline constexpr uint32_t kCurrentVersion = 1;
}  // namespace chart_font_layout

inline constexpr int32_t kScreenChartFont = 0;  // follow the screen
inline constexpr int32_t kSmallestChartFont = 60;
inline constexpr int32_t kLargestChartFont = 200;

// The file's size; a missing file follows the screen. A damaged file also follows the screen, and
// `problem` (when given) says why ("too short: 7 bytes", "size 5000 outside 60 to 200", ...).
int32_t LoadChartFontSize(const std::filesystem::path& file, std::string* problem = nullptr);
// Why the file would not be read whole; empty when it would or when it is absent.
std::string ChartFontProblem(const std::filesystem::path& file);
// Writes the file atomically; false when it could not (or the size is neither 0 nor in range).
bool SaveChartFontSize(const std::filesystem::path& file, int32_t size);
// chartfont.dat in the profiles folder that holds `chartProfile` (profiles/default/chart.chr).
std::filesystem::path ChartFontPathBeside(const std::filesystem::path& chartProfile);

}  // namespace fw::inds
