// Compressed blocks: U and P against their limits, blocks one byte short and one long, corrupt
// and truncated frames, and the writer read back.
#include <gtest/gtest.h>

#include "link/CompressedBlock.h"
#include "link/Lzss.h"
#include "link/MemoryChannel.h"
#include "link/WireBytes.h"

namespace fw::link {
namespace {

using test::WireBytes;
using Bytes = std::vector<uint8_t>;

// Feeds hand-built frames through a memory channel to ReadBlock and ReadBlockNew, then checks that
// AddBlock's output comes back through both. A frame is the unpacked size U, the packed size P,
// both 32-bit, and P bytes of packed data. The tables pin down the order of the checks by counting
// the bytes consumed: U is judged before P is read, and P before the data is read. These eight
// bytes are the payload that successful reads are compared with.
const Bytes kEight = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};

struct Case {
  const char* name;
  Bytes frame;
  // Serves both as the largest U accepted and as the size of the output buffer.
  int32_t limit;
  bool ok;
  int32_t reportedSize;  // what ReadBlock reports (-1: left untouched)
  size_t consumed;       // bytes taken from the channel
};

TEST(ReadBlock, Cases) {
  // One flag byte covers eight literals, so 8 bytes pack into 9 and a whole frame takes 4 + 4 + 9
  // = 17.
  Bytes stream = WireBytes::LiteralStream(kEight);  // 9 bytes
  Bytes flipped = stream;
  flipped[0] = 0xFE;  // the first item becomes a reference: 3 + 6 bytes
  // The consumed counts show where reading stops: 4 when U is refused, 8 when P is refused, 17
  // when the data was read and then decoded to the wrong length. U is reported as soon as it
  // passes its own check, even if the block fails later. The limit applies to U alone here: limit
  // 8 accepts a P of 9.
  const Case cases[] = {
      {"exact", WireBytes().literalBlock(kEight).b, 100, true, 8, 17},
      {"U 0, P 0", WireBytes().i32(0).i32(0).b, 100, true, 0, 8},
      {"U at the limit", WireBytes().literalBlock(kEight).b, 8, true, 8, 17},
      {"U above the limit", WireBytes().literalBlock(kEight).b, 7, false, -1, 4},
      {"U negative", WireBytes().i32(-1).i32(0).b, 100, false, -1, 4},
      {"decodes one byte short of U", WireBytes().literalBlockSized(kEight, 9).b, 100, false, 9, 17},
      {"decodes one byte more than U", WireBytes().literalBlockSized(kEight, 7).b, 100, false, 7, 17},
      {"P negative", WireBytes().i32(8).i32(-1).b, 100, false, 8, 8},
      {"P more than any stream of U bytes", WireBytes().i32(8).i32(int32_t(LzssBound(8) + 1)).raw(stream).b, 100, false,
       8, 8},
      {"P at that bound still read",
       WireBytes().i32(8).i32(int32_t(LzssBound(8))).raw(stream).zeros(LzssBound(8) - 9).b, 100, false, 8,
       8 + LzssBound(8)},
      {"flipped flag byte", WireBytes().i32(8).i32(9).raw(flipped).b, 100, false, 8, 17},
      {"truncated data", WireBytes().i32(8).i32(9).raw(stream.data(), 5).b, 100, false, 8, 13},
      {"truncated P", WireBytes().i32(8).u8(9).b, 100, false, 8, 5},
      {"truncated U", WireBytes().u8(8).b, 100, false, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryChannel channel(c.frame);
    // The buffer is exactly as long as the limit, with no spare room behind it.
    Bytes buffer(size_t(c.limit), 0);
    int32_t size = -1;
    EXPECT_EQ(ReadBlock(channel, buffer.data(), c.limit, size), c.ok ? 1 : 0);
    EXPECT_EQ(size, c.reportedSize);
    EXPECT_EQ(channel.consumed(), c.consumed);
    // A failed block leaves the channel open; closing it is not ReadBlock's job.
    EXPECT_FALSE(channel.closed());
    if (c.ok) {
      // For the block with U 0 the range is empty and compares equal.
      EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + size, kEight.begin()));
    }
  }
}

// ReadBlockNew returns the block in its own storage and, unlike ReadBlock, holds P to the limit as
// well. The text of 100 bytes needs 13 flag bytes, so P is 113 and is refused at limit 100
// although U is exactly 100.
TEST(ReadBlockNew, BoundsPackedSizeByTheLimit) {
  struct NewCase {
    const char* name;
    Bytes frame;
    int32_t limit;
    bool ok;
  };
  Bytes text(100, 'q');  // 100 literals take 113 packed bytes
  const NewCase cases[] = {
      {"fits", WireBytes().literalBlock(kEight).b, 100, true},
      {"P above the limit though U fits", WireBytes().literalBlock(text).b, 100, false},
      {"U above the limit", WireBytes().literalBlock(kEight).b, 7, false},
      {"decodes short", WireBytes().literalBlockSized(kEight, 9).b, 100, false},
      {"decodes long", WireBytes().literalBlockSized(kEight, 7).b, 100, false},
      {"empty", WireBytes().i32(0).i32(0).b, 100, true},
      {"truncated", WireBytes().i32(8).i32(9).u8(0xFF).b, 100, false},
  };
  for (const NewCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryChannel channel(c.frame);
    auto block = ReadBlockNew(channel, c.limit);
    // Stops the test on a mismatch, so the optional is not dereferenced while empty.
    ASSERT_EQ(block.has_value(), c.ok);
    if (c.ok) {
      EXPECT_EQ(*block, Bytes(kEight.begin(), kEight.begin() + long(block->size())));
    }
  }
}

TEST(AddBlock, ReadsBackThroughBothReaders) {
  Bytes data;
  // The text is 20 characters, so the index skips its terminating zero. The repeats every 20 bytes
  // give the packer matches to find, unlike the literal-only frames above.
  for (int i = 0; i < 5000; ++i) data.push_back(uint8_t("price bars and text "[i % 20]));
  PacketBuffer packet;
  AddBlock(packet, data.data(), data.size());
  EXPECT_EQ(core::GetI32(packet.Data()), 5000);
  // P counts the packed data alone, without the 8 bytes of the two sizes.
  EXPECT_EQ(core::GetI32(packet.Data() + 4), packet.Length() - 8);

  // Reading uses up a channel, so each reader gets its own over the same packet.
  MemoryChannel a(packet.Bytes());
  Bytes buffer(6000);
  int32_t size = 0;
  ASSERT_EQ(ReadBlock(a, buffer.data(), 6000, size), 1);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + size), data);

  MemoryChannel b(packet.Bytes());
  auto block = ReadBlockNew(b, 6000);
  ASSERT_TRUE(block);
  EXPECT_EQ(*block, data);
}

}  // namespace
}  // namespace fw::link
