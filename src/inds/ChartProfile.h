// The chart profile file chart.chr: a fixed binary head (format number, period, colours and the
// 752-byte chart record at explicit offsets, little-endian) followed by the indicator sections
// as text with bare "\n" line ends. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inds/ChartRecord.h"
#include "inds/Indicator.h"

namespace fw::inds {

namespace chr_layout {
// The file
inline constexpr size_t kFormat = 0;  // int32, written as kFormatNumber, read but not checked
inline constexpr size_t kPeriod = 4;  // int32, wins over the period inside the record
inline constexpr size_t kColors = 8;
inline constexpr size_t kColorsSize = 148;  // 37 int32 COLORREF values
inline constexpr size_t kRecord = 156;
inline constexpr size_t kRecordSize = 752;
inline constexpr size_t kText = 908;
inline constexpr int32_t kFormatNumber = 382;
inline constexpr const char* kIndicatorsHeading = ";\n;\n; Indicators\n;\n";

// Fields of the record, from its start
inline constexpr size_t kSymbol = 0;  // char[8], NUL-terminated
inline constexpr size_t kSymbolSize = 8;
inline constexpr size_t kRecPeriod = 8;
inline constexpr size_t kDigits = 12;
inline constexpr size_t kScaleUnit = 16;
inline constexpr size_t kScreen = 20;
inline constexpr size_t kZoom = 24;
inline constexpr size_t kVolumes = 28;
inline constexpr size_t kGrid = 32;
inline constexpr size_t kChartType = 36;
inline constexpr size_t kAutoScroll = 40;
inline constexpr size_t kChartShift = 44;
inline constexpr size_t kBarCount = 48;
inline constexpr size_t kBarPointer = 52;  // meaningless in a file: always written as 0
inline constexpr size_t kFirstVisible = 188;
inline constexpr size_t kVisibleCapacity = 192;
inline constexpr size_t kReserved = 196;
inline constexpr size_t kPaneRect = 200;  // left, top, right, bottom
inline constexpr size_t kPriceBottom = 216;
inline constexpr size_t kPriceTop = 224;
inline constexpr size_t kShowDays = 232;
}  // namespace chr_layout

// The eight chart periods in minutes, M1 to W1.
inline constexpr int32_t kChartPeriods[8] = {1, 5, 15, 30, 60, 240, 1440, 10080};
bool IsChartPeriod(int32_t minutes);

// The record's bytes; unused bytes are zero.
void WriteChartRecord(const ChartRecord& record, uint8_t* out);
// Reads every stored field as it stands; the caller decides what to trust.
void ReadChartRecord(const uint8_t* in, ChartRecord& record);
void WriteChartColors(const ChartColors& colors, uint8_t* out);
void ReadChartColors(const uint8_t* in, ChartColors& colors);

// The file's whole image: head, heading and the given sections text.
std::vector<uint8_t> ChartProfileBytes(int32_t period, const ChartColors& colors, const ChartRecord& record,
                                       const std::string& sections);

// What a chart profile gives a chart: its period (0 when the file's is not a chart period: the
// chart keeps its own), its colours (the five in use, the other slots zero), the settings the
// user chose, each checked (zoom, volumes, grid, chart type, auto scroll, chart shift, show
// days, first visible bar; everything else of `settings` as a fresh record has it), and the
// indicator sections as text. Read in one piece of at most 1 MiB; none when the file is missing
// or shorter than its head.
struct StoredChart {
  int32_t period = 0;
  ChartColors colours;
  ChartRecord settings;
  std::string sections;
};
std::optional<StoredChart> ReadChartProfile(const std::filesystem::path& path);

// The pane objects of the sections text, in order: kinds the factory does not know are skipped,
// each line cut at 250 characters.
std::vector<std::unique_ptr<Indicator>> ReadProfileSections(std::string_view text);

// Writes the profile whole or not at all (the folder created when missing); false when it
// could not be written.
bool WriteChartProfile(const std::filesystem::path& path, int32_t period, const ChartColors& colours,
                       const ChartRecord& record, const std::string& sections);

// Why a chart profile does not load as written: shorter than its head, or a period that is not
// a chart period (loading keeps the chart's own); empty when it loads.
std::string ChartProfileProblem(const std::filesystem::path& file);

// profiles/default/chart.chr of the install folder.
std::filesystem::path ChartProfilePath();

}  // namespace fw::inds
