/*
 * Turns numbers, time stamps and single-byte text into the strings that the CSV and HTML writers
 * put in their cells. Each function works from its arguments alone and reports a value it cannot
 * show as plain text (empty or "nan"), so callers append the result without a check. DateText cuts
 * its text from TimeText, so both agree on which stamps have none.
 */
#include "report/ReportText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/TimeStamp.h"

namespace fw::report {

std::string Fixed(double value, int digits) {
  digits = digits < 0 ? 0 : digits > 8 ? 8 : digits;
  if (!std::isfinite(value)) return std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
  char text[400];  // a double's integer part has at most 309 digits
  // At most a sign, 309 digits, a point and 8 decimals: 319 characters, so the buffer holds any
  // finite value.
  auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, digits);
  if (ec != std::errc()) return "nan";
  std::string out(text, end);
  // A small negative value rounds to "-0.00": the sign of nothing is dropped.
  if (out[0] == '-' && out.find_first_not_of("0.", 1) == std::string::npos) out.erase(0, 1);
  return out;
}

std::string TimeText(int64_t stamp) {
  core::CalendarTime c;
  if (stamp == 0 || !core::StampFields(stamp, c)) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour, c.minute, c.second);
  return text;
}

std::string DateText(int64_t stamp) {
  std::string t = TimeText(stamp);
  return t.empty() ? t : t.substr(0, 10);
}

std::string Utf8FromAnsi(std::string_view bytes) {
  // Windows-1252 at 0x80..0x9F; 0 marks the unassigned bytes, which stay Latin-1.
  static constexpr char16_t k80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) {
    char32_t c = b;
    if (b >= 0x80 && b < 0xA0 && k80[b - 0x80]) c = k80[b - 0x80];
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      // Two bytes up to U+07FF: 0xE9 becomes C3 A9.
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else {
      // Three bytes for the rest: 0x80 maps to U+20AC and becomes E2 82 AC.
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace fw::report
