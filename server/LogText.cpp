/*
 * Escapes text byte by byte; since backslashes are escaped too, \x0A in the output can only mean a
 * real newline.
 */
#include "LogText.h"

#include <cstdio>

namespace fw::server {

std::string EscapeForLog(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += char(c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace fw::server
