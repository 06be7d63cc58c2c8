/*
 * Turns a chart into the bytes of its profile and back, with both directions sharing the offsets
 * in chr_layout. Writing goes from WriteChartProfile through ChartProfileBytes, which lays out
 * head, colours, record, heading and sections before the file is written in one go. Reading goes
 * through ReadChartProfile, which takes the head's fields raw, corrects them and hands on the
 * sections as text; ReadProfileSections then builds the panes from that text. The functions share
 * no state, but each Write and Read pair must name the same fields at the same offsets.
 */
#include "inds/ChartProfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/Files.h"
#include "core/InstallFolder.h"
#include "core/Le.h"
#include "inds/IndicatorFactory.h"
#include "inds/ProfileText.h"

namespace fw::inds {

using namespace chr_layout;

namespace {
// A profile is a head, some indicator sections and nothing else: a few hundred kilobytes is far
// beyond any real one, and reading stops there.
constexpr size_t kProfileLimit = 1 << 20;
constexpr size_t kProfileLineLimit = 250;

// ReadChartProfile steps a zoom down until this holds, which ends because the value was first
// raised to at least 1: 12 stops at 8.
bool ValidZoom(int32_t z) { return z == 1 || z == 2 || z == 4 || z == 8 || z == 16; }
}  // namespace

bool IsChartPeriod(int32_t minutes) {
  return std::find(std::begin(kChartPeriods), std::end(kChartPeriods), minutes) != std::end(kChartPeriods);
}

// `out` needs room for all kRecordSize bytes. Clearing them first is what leaves the gaps between
// fields, the bar pointer's place among them, at zero.
void WriteChartRecord(const ChartRecord& r, uint8_t* out) {
  std::memset(out, 0, kRecordSize);
  std::memcpy(out + kSymbol, r.symbol, kSymbolSize);
  // A symbol that fills all eight bytes loses its last character here, so seven is the longest
  // that survives.
  out[kSymbol + kSymbolSize - 1] = 0;
  core::PutI32(out + kRecPeriod, r.period);
  core::PutI32(out + kDigits, r.digits);
  core::PutI32(out + kScaleUnit, r.scaleUnit);
  core::PutI32(out + kScreen, r.screen);
  core::PutI32(out + kZoom, r.zoom);
  core::PutI32(out + kVolumes, r.volumes);
  core::PutI32(out + kGrid, r.grid);
  core::PutI32(out + kChartType, r.chartType);
  core::PutI32(out + kAutoScroll, r.autoScroll);
  core::PutI32(out + kChartShift, r.chartShift);
  core::PutI32(out + kBarCount, r.barCount);
  core::PutI32(out + kFirstVisible, r.firstVisible);
  core::PutI32(out + kVisibleCapacity, r.visibleCapacity);
  // Four int32 values from offset 200 end at 216, exactly where the bottom price begins.
  core::PutI32(out + kPaneRect, r.pricePane.left);
  core::PutI32(out + kPaneRect + 4, r.pricePane.top);
  core::PutI32(out + kPaneRect + 8, r.pricePane.right);
  core::PutI32(out + kPaneRect + 12, r.pricePane.bottom);
  core::PutF64(out + kPriceBottom, r.priceBottom);
  core::PutF64(out + kPriceTop, r.priceTop);
  core::PutI32(out + kShowDays, r.showDays);
}

// Fields without a place in the file, such as the bars, the fixed scale and the font size, keep
// whatever `r` held before.
void ReadChartRecord(const uint8_t* in, ChartRecord& r) {
  std::memcpy(r.symbol, in + kSymbol, kSymbolSize);
  r.symbol[kSymbolSize - 1] = 0;
  r.period = core::GetI32(in + kRecPeriod);
  r.digits = core::GetI32(in + kDigits);
  r.scaleUnit = core::GetI32(in + kScaleUnit);
  r.screen = core::GetI32(in + kScreen);
  r.zoom = core::GetI32(in + kZoom);
  r.volumes = core::GetI32(in + kVolumes);
  r.grid = core::GetI32(in + kGrid);
  r.chartType = core::GetI32(in + kChartType);
  r.autoScroll = core::GetI32(in + kAutoScroll);
  r.chartShift = core::GetI32(in + kChartShift);
  r.barCount = core::GetI32(in + kBarCount);
  r.firstVisible = core::GetI32(in + kFirstVisible);
  r.visibleCapacity = core::GetI32(in + kVisibleCapacity);
  r.pricePane = {core::GetI32(in + kPaneRect), core::GetI32(in + kPaneRect + 4), core::GetI32(in + kPaneRect + 8),
                 core::GetI32(in + kPaneRect + 12)};
  r.priceBottom = core::GetF64(in + kPriceBottom);
  r.priceTop = core::GetF64(in + kPriceTop);
  r.showDays = core::GetI32(in + kShowDays);
}

void WriteChartColors(const ChartColors& colors, uint8_t* out) {
  // 37 slots of 4 bytes make 148, so colours starting at 8 end at 156, where the record starts.
  for (size_t i = 0; i < colors.values.size(); ++i) core::PutU32(out + 4 * i, colors.values[i]);
}

void ReadChartColors(const uint8_t* in, ChartColors& colors) {
  for (size_t i = 0; i < colors.values.size(); ++i) colors.values[i] = core::GetU32(in + 4 * i);
}

std::vector<uint8_t> ChartProfileBytes(int32_t period, const ChartColors& colors, const ChartRecord& record,
                                       const std::string& sections) {
  const std::string heading = kIndicatorsHeading;
  // The text starts at 908, the record's 156 plus its 752 bytes. The heading adds 19, so a chart
  // without sections gives 927 bytes; no NUL ends the text.
  std::vector<uint8_t> bytes(kText + heading.size() + sections.size(), 0);
  core::PutI32(bytes.data() + kFormat, kFormatNumber);
  core::PutI32(bytes.data() + kPeriod, period);
  WriteChartColors(colors, bytes.data() + kColors);
  WriteChartRecord(record, bytes.data() + kRecord);
  std::memcpy(bytes.data() + kText, heading.data(), heading.size());
  std::memcpy(bytes.data() + kText + heading.size(), sections.data(), sections.size());
  return bytes;
}

std::optional<StoredChart> ReadChartProfile(const std::filesystem::path& path) {
  const auto bytes = core::ReadFileBytes(path, kProfileLimit);
  // A file too short for its head is as good as none.
  if (!bytes || bytes->size() < kText) return std::nullopt;
  const uint8_t* head = bytes->data();
  StoredChart out;
  const int32_t period = core::GetI32(head + kPeriod);
  // A stored 240 passes, while a stored 45 becomes 0.
  out.period = IsChartPeriod(period) ? period : 0;
  ReadChartColors(head + kColors, out.colours);
  // Colours are 0x00BBGGRR; the slots past the five in use stay zero.
  for (size_t i = 0; i < out.colours.values.size(); ++i)
    out.colours.values[i] = i < 5 ? out.colours.values[i] & 0xFFFFFFu : 0;
  // The raw record stays apart from the result: only the fields copied below reach `settings`.
  // Symbol, digits, bar count, pane rectangle and price range therefore keep their defaults, and a
  // new stored setting has no effect until it is copied here too.
  ChartRecord stored;
  ReadChartRecord(head + kRecord, stored);
  ChartRecord& s = out.settings;
  // A zoom of 0 or less is 1; others fall to the power of two at or below them, at most 16.
  s.zoom = std::clamp(stored.zoom, 1, 16);
  while (!ValidZoom(s.zoom)) --s.zoom;
  s.volumes = stored.volumes != 0;
  s.grid = stored.grid != 0;
  // 0 draws bars, 1 candles and 2 a line through the closes; other values fall back to bars.
  s.chartType = stored.chartType >= 0 && stored.chartType <= 2 ? stored.chartType : 0;
  s.autoScroll = stored.autoScroll != 0;
  s.chartShift = stored.chartShift != 0;
  s.showDays = stored.showDays != 0;
  // Only the lower end can be checked, since no bars are at hand to compare with; a value past the
  // last bar goes through.
  s.firstVisible = std::max(stored.firstVisible, 0);
  // The heading is part of this text, and a file of exactly 908 bytes gives an empty string.
  out.sections.assign(reinterpret_cast<const char*>(head) + kText, bytes->size() - kText);
  return out;
}

// One reader serves both this loop and each pane's Load, so the search for the next section
// resumes where Load stopped reading.
std::vector<std::unique_ptr<Indicator>> ReadProfileSections(std::string_view text) {
  std::vector<std::unique_ptr<Indicator>> panes;
  ProfileReader in(text);
  std::string line;
  while (in.ReadLine(kProfileLineLimit, line)) {
    // A section opens with '>' and at least one character of its kind's name. This also passes
    // over the heading, whose lines start with ';'.
    if (line.size() < 2 || line[0] != '>') continue;
    std::unique_ptr<Indicator> pane = IndicatorFactory::Instance().CreateIndicator(line.substr(1));
    // The lines of an unknown kind's section are then read by this loop, which drops them until
    // the next line starting with '>'.
    if (!pane) continue;
    pane->Load(in);
    panes.push_back(std::move(pane));
  }
  return panes;
}

bool WriteChartProfile(const std::filesystem::path& path, int32_t period, const ChartColors& colours,
                       const ChartRecord& record, const std::string& sections) {
  ChartRecord stored = record;
  stored.bars = nullptr;
  const std::vector<uint8_t> bytes = ChartProfileBytes(period, colours, stored, sections);
  // With an error code the call does not throw. The code is not looked at, so the result rests on
  // the write alone.
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  return core::WriteFileAtomically(path, bytes);
}

// The profile folder is created as "default"; one name keeps one folder on a case-sensitive disk.
std::string ChartProfileProblem(const std::filesystem::path& file) {
  uint8_t head[kText];
  FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return "cannot be read";
  // An element size of 1 makes the result a byte count, which the message for a short file quotes.
  const size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  if (got != sizeof head)
    return "truncated: " + std::to_string(got) + " bytes, shorter than the " + std::to_string(kText) + "-byte head";
  // Checked only after the length, because a short read leaves part of `head` unset.
  if (const int32_t period = core::GetI32(head + kPeriod); !IsChartPeriod(period))
    return "period " + std::to_string(period) + " is not a chart period";
  return {};
}

std::filesystem::path ChartProfilePath() { return core::ProfilesFolder() / "default" / "chart.chr"; }

}  // namespace fw::inds
