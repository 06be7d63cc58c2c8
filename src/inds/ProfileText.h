// The text sections of a chart profile: a line reader over the profile's bytes and the table of
// keys through which each pane writes and reads its parameters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw::inds {

class ProfileReader {
 public:
  // The reader keeps a view: the text must outlive it.
  explicit ProfileReader(std::string_view text) : text_(text) {}
  explicit ProfileReader(const char* text) : text_(text) {}
  explicit ProfileReader(std::string&&) = delete;

  // The next line: at most maxChars characters before its "\n" (a longer line goes on as the
  // next one), cut at its first control character other than tab. False at the end of the text.
  bool ReadLine(size_t maxChars, std::string& line);
  size_t Position() const { return pos_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// One parameter as it appears in a section: an integer key written "key=%d" or a real one
// written "key=%lf". Exactly one of the two pointers is set.
struct ProfileKey {
  const char* name;
  int32_t* integer;
  double* real;
};

using ProfileKeys = std::vector<ProfileKey>;

// Appends the key lines in table order.
void WriteKeys(const ProfileKeys& keys, std::string& out);

// Applies the first key of the table found in the line whose value does not count as absent
// (-1 for integers, -1000000000.0 for reals). Returns whether a key was set.
bool ApplyKeyLine(const ProfileKeys& keys, const std::string& line);

}  // namespace fw::inds
