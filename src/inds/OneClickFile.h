// A chart's one-click trading state, kept in a file of our own beside the chart's profile (the
// chart profile's layout is fixed): whether the panel shows, whether it is armed, whether the
// user accepted the notice that arms it, and its lots. Plain functions; any thread.
//
// <profile>-oneclick.dat (chart-oneclick.dat beside chart.chr), 16 bytes, little-endian:
//   offset 0, 4 bytes: "FWOC"
//   offset 4, 4 bytes: version, 1
//   offset 8, 4 bytes: flags: 1 the panel shows, 2 armed, 4 the notice was accepted; other bits
//                      are refused
//   offset 12, 4 bytes: the panel's volume in hundredths of a lot, 1 to 1 000 000
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace fw::inds {

namespace one_click_layout {
inline constexpr size_t kMagic = 0;
inline constexpr size_t kVersion = 4;
inline constexpr size_t kFlags = 8;
inline constexpr size_t kVolume = 12;
inline constexpr size_t kFileSize = 16;
inline constexpr char kMagicText[4] = {'F', 'W', 'O', 'C'};
inline constexpr uint32_t kCurrentVersion = 1;
inline constexpr uint32_t kShown = 1;
inline constexpr uint32_t kArmed = 2;
inline constexpr uint32_t kNoticeAccepted = 4;
inline constexpr int32_t kLargestVolume = 1000000;
}  // namespace one_click_layout

struct OneClickState {
  bool shown = false;
  bool armed = false;
  bool noticeAccepted = false;
  int32_t volume = 100;  // hundredths of a lot
  bool operator==(const OneClickState&) const = default;
};

// The file's state; a missing file gives the panel hidden, unarmed, at 1.00 lot. A damaged file
// gives the same, and `problem` (when given) says why ("too short: 7 bytes", ...). Armed without
// the notice accepted is damage: the panel never arms unasked.
OneClickState LoadOneClick(const std::filesystem::path& file, std::string* problem = nullptr);
// Why the file would not be read whole; empty when it would or when it is absent.
std::string OneClickProblem(const std::filesystem::path& file);
// Writes the file atomically; false when it could not (or the volume is out of range).
bool SaveOneClick(const std::filesystem::path& file, const OneClickState& state);
// The file beside a chart profile: profiles/default/chart.chr keeps profiles/default/chart-oneclick.dat.
std::filesystem::path OneClickPathBeside(const std::filesystem::path& chartProfile);

}  // namespace fw::inds
