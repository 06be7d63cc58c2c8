/*
 * Loads and saves the chart font size as a small fixed-layout file. Loading checks length, magic
 * text, version and size in that order, and the first check that fails ends it with the
 * follow-the-screen size and a reason. Saving applies the same size rule, so a size it accepts
 * also passes when loaded. No state is kept between calls.
 */
#include "inds/ChartFont.h"

#include <array>
#include <cstring>

#include "core/Files.h"
#include "core/Le.h"

namespace fw::inds {

namespace {
// Sizes from 60 to 200 pass, both ends included, and so does 0; 59 or 201 does not.
bool Usable(int32_t size) {
  return size == kScreenChartFont || (kSmallestChartFont <= size && size <= kLargestChartFont);
}
}  // namespace

int32_t LoadChartFontSize(const std::filesystem::path& file, std::string* problem) {
  using namespace chart_font_layout;
  std::error_code ec;
  // A missing file is normal, so problem stays untouched. The error code keeps a failed lookup
  // from throwing; it counts as missing too.
  if (!std::filesystem::exists(file, ec)) return kScreenChartFont;
  auto report = [problem](std::string why) {
    if (problem) *problem = std::move(why);
    return kScreenChartFont;
  };
  // One byte more than the layout tells a longer file from a whole one.
  const std::optional<std::vector<uint8_t>> bytes = core::ReadFileBytes(file, kFileSize + 1);
  if (!bytes) return report("cannot be read");
  // The length is settled before any field is read, which keeps the reads below inside the buffer.
  if (bytes->size() != kFileSize)
    return report(bytes->size() < kFileSize ? "too short: " + std::to_string(bytes->size()) + " bytes"
                                            : "longer than " + std::to_string(kFileSize) + " bytes");
  const uint8_t* p = bytes->data();
  if (std::memcmp(p + kMagic, kMagicText, sizeof kMagicText) != 0) return report("not a chart font file");
  if (core::GetU32(p + kVersion) != kCurrentVersion)
    return report("unknown version " + std::to_string(core::GetU32(p + kVersion)));
  const int32_t size = core::GetI32(p + kSize);
  if (!Usable(size))
    return report("size " + std::to_string(size) + " outside " + std::to_string(kSmallestChartFont) + " to " +
                  std::to_string(kLargestChartFont));
  return size;
}

std::string ChartFontProblem(const std::filesystem::path& file) {
  std::string problem;
  LoadChartFontSize(file, &problem);
  return problem;
}

bool SaveChartFontSize(const std::filesystem::path& file, int32_t size) {
  using namespace chart_font_layout;
  // Refused before the disk is touched, so an existing file keeps its contents.
  if (!Usable(size)) return false;
  std::array<uint8_t, kFileSize> bytes{};
  std::memcpy(bytes.data() + kMagic, kMagicText, sizeof kMagicText);
  core::PutU32(bytes.data() + kVersion, kCurrentVersion);
  core::PutI32(bytes.data() + kSize, size);
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  return core::WriteFileAtomically(file, bytes);
}

std::filesystem::path ChartFontPathBeside(const std::filesystem::path& chartProfile) {
  // Two steps up: profiles/default/chart.chr gives profiles/chartfont.dat.
  return chartProfile.parent_path().parent_path() / "chartfont.dat";
}

}  // namespace fw::inds
