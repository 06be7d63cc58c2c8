// Line reading and key parsing for the indicator sections of the chart profile.
#include "inds/ProfileText.h"

#include <cstdio>
#include <cstdlib>

namespace fw::inds {

// Splits profile text into lines and moves parameters between "key=value" lines and the fields
// that the key table points to. ReadLine advances pos_ with each call, while WriteKeys and
// ApplyKeyLine keep no state and work directly on those fields.
bool ProfileReader::ReadLine(size_t maxChars, std::string& line) {
  line.clear();
  if (pos_ >= text_.size()) return false;
  size_t start = pos_;
  while (pos_ < text_.size() && pos_ - start < maxChars && text_[pos_] != '\n') ++pos_;
  line.assign(text_.substr(start, pos_ - start));
  // A line of exactly maxChars also takes its newline: with a limit of 4, "abcd\nef" reads as
  // "abcd" and "ef", with no empty line between.
  if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
  for (size_t i = 0; i < line.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    // This also removes the "\r" of a "\r\n" ending. The position is already past the line, so the
    // text cut off is not read again.
    if ((c < 0x20 || c == 0x7F) && c != '\t') {
      line.resize(i);
      break;
    }
  }
  return true;
}

void WriteKeys(const ProfileKeys& keys, std::string& out) {
  char buf[400];
  for (const auto& k : keys) {
    if (k.integer) std::snprintf(buf, sizeof buf, "%s=%d\n", k.name, *k.integer);
    else std::snprintf(buf, sizeof buf, "%s=%lf\n", k.name, *k.real);
    out += buf;
  }
}

namespace {
constexpr int32_t kAbsentInteger = -1;
constexpr double kAbsentReal = -1000000000.0;

// atoi as the C library does it: leading blanks, a sign, digits; the long result narrowed.
int32_t AsInteger(const char* text) { return static_cast<int32_t>(std::strtol(text, nullptr, 10)); }
}  // namespace

bool ApplyKeyLine(const ProfileKeys& keys, const std::string& line) {
  for (const auto& k : keys) {
    // The "=" keeps "color" from matching a "color2=5" line, though the pattern may stand anywhere
    // in the line.
    std::string pattern = std::string(k.name) + "=";
    size_t at = line.find(pattern);
    if (at == std::string::npos) continue;
    const char* value = line.c_str() + at + pattern.size();
    if (k.integer) {
      int32_t v = AsInteger(value);
      // An absent value leaves the field as it was and lets later keys try the same line. Text
      // without digits parses as 0 and is stored.
      if (v == kAbsentInteger) continue;
      *k.integer = v;
    } else {
      double v = std::strtod(value, nullptr);
      if (v == kAbsentReal) continue;
      *k.real = v;
    }
    return true;
  }
  return false;
}

}  // namespace fw::inds
