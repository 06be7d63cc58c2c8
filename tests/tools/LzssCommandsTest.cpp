// fernwright-tool lzss-encode / lzss-decode, run as a program on small files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "support/TempDir.h"

namespace {

// Binary mode keeps NUL bytes and line ends as they are, so sizes and contents compare exactly.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// The shell redirects both files, since the commands work on standard input and output. Single
// quotes keep a path with spaces whole. The result is the raw std::system value, good for
// comparing with 0 but not an exit code.
int RunTool(const std::string& command, const std::filesystem::path& in, const std::filesystem::path& out) {
  std::string line = std::string(FW_TOOL_PATH) + " " + command + " < '" + in.string() + "' > '" + out.string() + "'";
  return std::system(line.c_str());
}

TEST(LzssCommands, DecodeKnownStreamAndRoundTrip) {
  fw::test::TempDir dir;
  auto p = [&](const char* name) { return dir.path() / name; };

  // A flag byte FF and eight literals, then a reference to ring position 0 (three spaces).
  WriteFile(p("known"), std::string("\xFF"
                                    "abcdefgh"
                                    "\x00\x00\x00",
                                    12));
  // The twelve bytes are 1 + 8 for the literals, then a second flag byte 00 and the two reference
  // bytes, and unpack to 8 + 3 = 11 characters.
  ASSERT_EQ(RunTool("lzss-decode", p("known"), p("known.out")), 0);
  EXPECT_EQ(ReadFile(p("known.out")), "abcdefgh   ");

  std::string text;
  for (int i = 0; i < 2000; ++i) text += "bar " + std::to_string(i % 37) + " 1.2345 1.2350\n";
  // The length is explicit because the leading NUL would otherwise end the string at once.
  text += std::string("\0\xFF\x80 binary", 10);
  WriteFile(p("text"), text);
  ASSERT_EQ(RunTool("lzss-encode", p("text"), p("packed")), 0);
  EXPECT_LT(ReadFile(p("packed")).size(), text.size() / 2);
  ASSERT_EQ(RunTool("lzss-decode", p("packed"), p("unpacked")), 0);
  EXPECT_EQ(ReadFile(p("unpacked")), text);

  WriteFile(p("empty"), "");
  ASSERT_EQ(RunTool("lzss-encode", p("empty"), p("empty.packed")), 0);
  EXPECT_EQ(ReadFile(p("empty.packed")), "");
}

}  // namespace
