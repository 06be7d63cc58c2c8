// lzss-encode and lzss-decode: a raw LZSS stream (no block header), standard input to standard
// output.
#include <cstdio>

#include "Tool.h"
#include "link/Lzss.h"

namespace fw::tool {
namespace {

int WriteAll(const uint8_t* data, size_t size) {
  return std::fwrite(data, 1, size, stdout) == size && std::fflush(stdout) == 0 ? 0 : 1;
}

int LzssEncodeCommand(const std::vector<std::string>&) {
  std::string in = ReadAllStdin();
  std::vector<uint8_t> out = link::LzssEncode(reinterpret_cast<const uint8_t*>(in.data()), in.size());
  return WriteAll(out.data(), out.size());
}

int LzssDecodeCommand(const std::vector<std::string>&) {
  std::string in = ReadAllStdin();
  // Seventeen input bytes (a flag byte and eight references) give at most 144 output bytes, so
  // nine times the input is always room enough.
  std::vector<uint8_t> out(in.size() * 9 + 16);
  long n = link::LzssDecode(reinterpret_cast<const uint8_t*>(in.data()), in.size(), out.data(), out.size());
  if (n < 0) {
    std::fprintf(stderr, "lzss-decode: stream decodes past its bound\n");
    return 1;
  }
  return WriteAll(out.data(), size_t(n));
}

}  // namespace

FW_TOOL_COMMAND("lzss-encode", "< raw > packed   (LZSS stream, no block header)", LzssEncodeCommand);
FW_TOOL_COMMAND("lzss-decode", "< packed > raw   (LZSS stream, no block header)", LzssDecodeCommand);

}  // namespace fw::tool
