// The demo registration: the record's fields and cuts, the exchange, and the answer's parsing on
// both sides.
#include <gtest/gtest.h>

#include "core/Scramble.h"
#include "link/MemoryChannel.h"
#include "link/Registration.h"
#include "link/WireBytes.h"

namespace fw::link {
namespace {

using test::WireBytes;
using Bytes = std::vector<uint8_t>;
using R = RegistrationRecord;

// Sample input in which each text fits its field uncut. Deposit and leverage are texts here;
// BuildRegistrationRecord turns them into numbers. Tests that need other values change a copy.
RegistrationDetails Details() {
  RegistrationDetails d;
  d.name = "Ada Lovelace";
  d.country = "United Kingdom";
  d.state = "Greater London";
  d.city = "London";
  d.zip = "W1";
  d.address = "12 St James's Square";
  d.phone = "+44 20 7946 0000";
  d.email = "ada@example.org";
  d.deposit = "25000";
  d.leverage = "1:33";
  return d;
}

TEST(BuildRegistrationRecord, FieldsAtTheirOffsets) {
  // The record puts the city before the state, unlike the order in Details(), so swapping the two
  // would show in the byte comparison.
  R r = BuildRegistrationRecord(Details());
  // Byte image written from the record's table.
  Bytes expected = WireBytes()
                       .i32(0)
                       .zeros(32)
                       .text("Ada Lovelace", 64)
                       .text("demoforex", 16)
                       .text("United Kingdom", 32)
                       .text("London", 32)
                       .text("Greater London", 32)
                       .text("W1", 16)
                       .text("12 St James's Square", 32)
                       .text("+44 20 7946 0000", 32)
                       .text("ada@example.org", 32)
                       .text("Brightmoor Software Corp.", 64)
                       .i32(382)
                       .i32(0)
                       .i32(33)
                       .f64(25000.0)
                       .zeros(24)
                       .b;
  // Checks the fixture itself first: the widths above must add up to 432, or a miscounted field
  // would look like a fault in the record.
  ASSERT_EQ(expected.size(), 432u);
  EXPECT_EQ(Bytes(r.bytes().begin(), r.bytes().end()), expected);
}

TEST(BuildRegistrationRecord, CutsAndConversions) {
  RegistrationDetails d = Details();
  d.address = std::string(40, 'A');  // accepted by its field, sent cut to 31
  // Each text field keeps its last byte for a NUL: 70 characters become 63 in 64 bytes. The zip
  // and email below are exactly as long as their fields, so they lose just one character.
  d.name = std::string(70, 'N');
  d.zip = std::string(16, 'Z');
  d.email = std::string(32, 'e');
  R r = BuildRegistrationRecord(d);
  EXPECT_EQ(r.Address(), std::string(31, 'A'));
  EXPECT_EQ(r.Name(), std::string(63, 'N'));
  EXPECT_EQ(r.Zip(), std::string(15, 'Z'));
  EXPECT_EQ(r.Email(), std::string(31, 'e'));
  // Reads the raw byte, since the accessor's text alone does not show that a terminator is stored.
  EXPECT_EQ(r.bytes()[R::kAddress + 31], 0);
  // The group follows the name directly, so an overlong name that spilled past its 64 bytes would
  // damage it.
  EXPECT_EQ(r.Group(), "demoforex");

  struct Case {
    const char* leverage;
    int32_t expected;
  };
  // The leverage is the number after the colon. A text without a colon, or an empty one, gives 0
  // instead of an error.
  for (const Case& c :
       {Case{"1:1", 1}, Case{"1:100", 100}, Case{"1:33", 33}, Case{"1:200", 200}, Case{"1", 0}, Case{"", 0}}) {
    d.leverage = c.leverage;
    EXPECT_EQ(BuildRegistrationRecord(d).Leverage(), c.expected) << c.leverage;
  }
  for (const char* deposit : {"3000", "5000", "100000"}) {
    d.deposit = deposit;
    EXPECT_EQ(BuildRegistrationRecord(d).Deposit(), std::stod(deposit)) << deposit;
  }
}

// The answer's 16 bytes: a text NUL-padded, scrambled as one block.
Bytes Answer(const std::string& text) {
  Bytes b(16, 0);
  // Longer texts are cut at 16. A text of exactly 16 characters leaves no NUL, which the byte 15
  // case below relies on.
  std::memcpy(b.data(), text.data(), std::min<size_t>(text.size(), 16));
  core::ScrambleBlock(b.data(), 16);
  return b;
}

TEST(RegisterDemo, ExchangeAndAnswers) {
  // The result is the numeric code RegisterDemo returns. A nonzero first reply byte comes back as
  // it is, while an answer that is missing, short or unreadable gives 2.
  struct Case {
    const char* name;
    Bytes reply;
    int result;
    int32_t account;
    std::string password;
  };
  const Case cases[] = {
      {"number, blank, word", WireBytes().u8(0).raw(Answer("712345 xk3v9q")).b, 0, 712345, "xk3v9q"},
      {"byte 15 is forced to NUL", WireBytes().u8(0).raw(Answer("7 abcdefghijklmn")).b, 0, 7, "abcdefghijklm"},
      {"refused", {6}, 6, 0, ""},
      {"no blank", WireBytes().u8(0).raw(Answer("712345")).b, 2, 0, ""},
      {"number 0", WireBytes().u8(0).raw(Answer("0 word")).b, 2, 0, ""},
      {"negative number", WireBytes().u8(0).raw(Answer("-5 word")).b, 2, 0, ""},
      {"no number", WireBytes().u8(0).raw(Answer("word word")).b, 2, 0, ""},
      {"number beyond int32", WireBytes().u8(0).raw(Answer("99999999999 pw")).b, 2, 0, ""},
      {"answer cut short", WireBytes().u8(0).raw(Answer("712345 pw").data(), 15).b, 2, 0, ""},
      {"no result", {}, 2, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryChannel channel(c.reply);
    R record = BuildRegistrationRecord(Details());
    // The copy is taken before the call because a successful exchange writes the account and
    // password into the record, and the sent bytes must match its earlier state.
    R sentRecord = record;
    EXPECT_EQ(Code(RegisterDemo(channel, record)), c.result);
    // One command byte and 432 record bytes. The indexing and the iterator arithmetic below depend
    // on this size, hence the ASSERT.
    ASSERT_EQ(channel.sent().size(), 433u);
    EXPECT_EQ(channel.sent()[0], 0x01);
    Bytes body(channel.sent().begin() + 1, channel.sent().end());
    // Only the record is scrambled; the command byte before it goes out plain and must be left out
    // of the block.
    core::UnscrambleBlock(body.data(), 432);
    EXPECT_EQ(body, Bytes(sentRecord.bytes().begin(), sentRecord.bytes().end()));
    // In the failing cases the account stays 0 and the password empty, so no half-parsed answer
    // reaches the record.
    EXPECT_EQ(record.Account(), c.account);
    EXPECT_EQ(record.Password(), c.password);
  }
}

TEST(RegistrationServer, ReadsTheRecordAndBuildsAnswersTheClientReads) {
  R record = BuildRegistrationRecord(Details());
  R wire = record;
  core::ScrambleBlock(wire.bytes().data(), 432);
  // The stream starts at the record with no 0x01 in front: ReadRegistration expects the command
  // byte to have been consumed already.
  MemoryChannel server(Bytes(wire.bytes().begin(), wire.bytes().end()));
  auto got = ReadRegistration(server);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, record);
  // One byte short of a record must give no result at all, not a partly filled one.
  MemoryChannel shortRecord(Bytes(431, 0));
  EXPECT_FALSE(ReadRegistration(shortRecord));

  auto answer = BuildRegistrationAnswer(0, 712345, "xk3v9q");
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, WireBytes().u8(0).raw(Answer("712345 xk3v9q")).b);
  // Feeds the server's answer straight to the client, so both sides must agree on the scrambling
  // and on the text layout.
  MemoryChannel client(*answer);
  EXPECT_EQ(RegisterDemo(client, record), Result::Ok);
  EXPECT_EQ(record.Account(), 712345);
  EXPECT_EQ(record.Password(), "xk3v9q");

  // A refusal is the code byte alone, with no scrambled block after it.
  EXPECT_EQ(BuildRegistrationAnswer(6, 0, ""), Bytes{6});
  EXPECT_TRUE(BuildRegistrationAnswer(0, 1234567890, "abcd"));  // 15 characters: fits
  // 10 digits, a blank and 5 characters make 16. The last would land in byte 15, which the client
  // overwrites with NUL, so the answer is refused rather than sent with a cut password.
  EXPECT_FALSE(BuildRegistrationAnswer(0, 1234567890, "abcde"));
  // These answers are refused because the client could not use them: it treats number 0 as code 2,
  // and the blank is what separates the number from the password.
  EXPECT_FALSE(BuildRegistrationAnswer(0, 0, "pw"));
  EXPECT_FALSE(BuildRegistrationAnswer(0, 5, ""));
  EXPECT_FALSE(BuildRegistrationAnswer(0, 5, "two words"));
}

}  // namespace
}  // namespace fw::link
