/*
 * Keeps the one-click state of a chart in a small binary file of fixed size, named after the
 * chart's profile. Loading checks size, mark, version, flags and volume in turn and returns the
 * default state at the first failure, with the reason in an optional string. Saving refuses a
 * volume or an armed state that loading would reject, so both sides keep the same rules.
 */
#include "inds/OneClickFile.h"

#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "core/Files.h"
#include "core/Le.h"

namespace fw::inds {

OneClickState LoadOneClick(const std::filesystem::path& file, std::string* problem) {
  using namespace one_click_layout;
  std::error_code ec;
  // A missing file is the normal first case: defaults, and problem stays untouched.
  if (!std::filesystem::exists(file, ec)) return {};
  auto report = [problem](std::string why) {
    if (problem) *problem = std::move(why);
    return OneClickState{};
  };
  // One byte more than the layout tells a longer file from a whole one.
  const std::optional<std::vector<uint8_t>> bytes = core::ReadFileBytes(file, kFileSize + 1);
  if (!bytes) return report("cannot be read");
  // The exact size has to be settled first, since the reads below use fixed offsets without checks
  // of their own.
  if (bytes->size() != kFileSize)
    return report(bytes->size() < kFileSize ? "too short: " + std::to_string(bytes->size()) + " bytes"
                                            : "longer than " + std::to_string(kFileSize) + " bytes");
  const uint8_t* p = bytes->data();
  if (std::memcmp(p + kMagic, kMagicText, sizeof kMagicText) != 0) return report("not a one-click file");
  if (core::GetU32(p + kVersion) != kCurrentVersion)
    return report("unknown version " + std::to_string(core::GetU32(p + kVersion)));
  const uint32_t flags = core::GetU32(p + kFlags);
  // A single bit outside the three known flags rejects the whole file.
  if ((flags & ~(kShown | kArmed | kNoticeAccepted)) != 0) return report("unknown flags " + std::to_string(flags));
  if ((flags & kArmed) && !(flags & kNoticeAccepted)) return report("armed without the notice accepted");
  const int32_t volume = core::GetI32(p + kVolume);
  if (volume < 1 || volume > kLargestVolume)
    return report("volume " + std::to_string(volume) + " outside 1 to " + std::to_string(kLargestVolume));
  return {(flags & kShown) != 0, (flags & kArmed) != 0, (flags & kNoticeAccepted) != 0, volume};
}

std::string OneClickProblem(const std::filesystem::path& file) {
  std::string problem;
  // Only the reason matters here; an empty result means the file is absent or was accepted.
  LoadOneClick(file, &problem);
  return problem;
}

bool SaveOneClick(const std::filesystem::path& file, const OneClickState& state) {
  using namespace one_click_layout;
  if (state.volume < 1 || state.volume > kLargestVolume || (state.armed && !state.noticeAccepted)) return false;
  // Starts as zeros, so bytes that no field covers have a fixed content.
  std::array<uint8_t, kFileSize> bytes{};
  std::memcpy(bytes.data() + kMagic, kMagicText, sizeof kMagicText);
  core::PutU32(bytes.data() + kVersion, kCurrentVersion);
  core::PutU32(bytes.data() + kFlags,
               (state.shown ? kShown : 0) | (state.armed ? kArmed : 0) | (state.noticeAccepted ? kNoticeAccepted : 0));
  core::PutI32(bytes.data() + kVolume, state.volume);
  std::error_code ec;
  // A folder that already exists is no error, and ec keeps a file-system error from throwing; the
  // result comes from the write below.
  std::filesystem::create_directories(file.parent_path(), ec);
  return core::WriteFileAtomically(file, bytes);
}

std::filesystem::path OneClickPathBeside(const std::filesystem::path& chartProfile) {
  // Only the last extension is dropped: "a/b.chr" becomes "a/b-oneclick.dat".
  return chartProfile.parent_path() / (chartProfile.stem().string() + "-oneclick.dat");
}

}  // namespace fw::inds
