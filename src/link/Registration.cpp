/*
 * Carries a demo registration through both ends of its exchange. The client fills a record from
 * the typed texts, sends a scrambled copy after a plain command byte, and reads a plain result
 * byte that is followed by the scrambled account and password when it is Ok. The server's half
 * unscrambles the record and builds that answer. Both sides must keep the same order and sizes,
 * since no lengths are sent.
 */
#include "link/Registration.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "core/Scramble.h"
#include "core/ServerSettings.h"
#include "link/MessageBytes.h"

namespace fw::link {
namespace {

const char* SkipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  return p;
}

// The leading decimal number of a text, as atoi reads it; 0 when there is none or it does not
// fit an int32.
int32_t LeadingInt(const char* text) {
  const char* p = SkipBlanks(text);
  // from_chars accepts a minus sign but not a plus, so the plus is stepped over here.
  if (*p == '+') ++p;
  int32_t value = 0;
  auto [end, ec] = std::from_chars(p, p + std::strlen(p), value);
  return ec == std::errc() ? value : 0;
}

double LeadingDouble(const char* text) {
  const char* p = SkipBlanks(text);
  if (*p == '+') ++p;
  double value = 0;
  // Unlike strtod, from_chars ignores the locale, so the decimal separator is a point on every
  // system.
  auto [end, ec] = std::from_chars(p, p + std::strlen(p), value);
  return ec == std::errc() ? value : 0.0;
}

}  // namespace

RegistrationRecord BuildRegistrationRecord(const RegistrationDetails& d) {
  using R = RegistrationRecord;
  R r;
  r.SetText(R::kCompany, 64, kRegistrationCompany);
  r.SetI32(R::kBuild, core::kClientBuild);
  r.SetText(R::kName, 64, d.name);
  r.SetText(R::kCountry, 32, d.country);
  r.SetText(R::kState, 32, d.state);
  r.SetText(R::kCity, 32, d.city);
  r.SetText(R::kZip, 16, d.zip);
  r.SetText(R::kAddress, 32, d.address);
  r.SetText(R::kPhone, 32, d.phone);
  r.SetText(R::kEmail, 32, d.email);
  r.SetText(R::kGroup, 16, kDemoGroup);
  // "1:100" gives 100; a text of two characters or fewer has nothing after the prefix and gives 0.
  r.SetI32(R::kLeverage, d.leverage.size() > 2 ? LeadingInt(d.leverage.c_str() + 2) : 0);
  r.SetF64(R::kDeposit, LeadingDouble(d.deposit.c_str()));
  return r;
}

bool ParseRegistrationAnswer(const uint8_t* bytes, int32_t& account, std::string& password) {
  char text[kRegistrationAnswerSize];
  std::memcpy(text, bytes, sizeof text);
  core::UnscrambleBlock(reinterpret_cast<uint8_t*>(text), long(sizeof text));
  // The answer comes from the wire and may lack its NUL; this one bounds the text reads below.
  text[kRegistrationAnswerSize - 1] = 0;
  int32_t number = LeadingInt(text);
  if (number <= 0) return false;
  const char* blank = std::strchr(text, ' ');
  if (!blank) return false;
  // The outputs are set only after both checks, so a refused answer leaves them untouched. "12345
  // abc" gives account 12345 and password "abc".
  account = number;
  password = blank + 1;
  return true;
}

Result RegisterDemo(Channel& channel, RegistrationRecord& record) {
  uint8_t command = msg::kRegisterDemo;
  if (!channel.SendRaw(&command, 1)) return Result::Error;
  // Scrambling works in place, so a copy goes out and the caller's record stays readable; it gains
  // the account and password only on success.
  RegistrationRecord wire = record;
  core::ScrambleBlock(wire.bytes().data(), long(RegistrationRecord::kSize));
  if (!channel.SendRaw(wire.bytes().data(), long(RegistrationRecord::kSize))) return Result::Error;
  const Result result = channel.ReceiveRawResult();
  if (result != Result::Ok) return result;
  uint8_t answer[kRegistrationAnswerSize];
  if (!channel.ReceiveRaw(answer, sizeof answer)) return Result::Error;
  int32_t account = 0;
  std::string password;
  if (!ParseRegistrationAnswer(answer, account, password)) return Result::Error;
  record.SetText(RegistrationRecord::kPassword, 32, password);
  record.SetI32(RegistrationRecord::kAccount, account);
  return Result::Ok;
}

std::optional<RegistrationRecord> ReadRegistration(Channel& channel) {
  std::array<uint8_t, RegistrationRecord::kSize> bytes;
  if (!channel.ReceiveRaw(bytes.data(), long(bytes.size()))) return std::nullopt;
  return ReadRegistration(bytes);
}

std::optional<RegistrationRecord> ReadRegistration(std::span<const uint8_t> bytes) {
  if (bytes.size() < RegistrationRecord::kSize) return std::nullopt;
  RegistrationRecord record(bytes.data());
  core::UnscrambleBlock(record.bytes().data(), long(RegistrationRecord::kSize));
  return record;
}

std::optional<std::vector<uint8_t>> BuildRegistrationAnswer(int result, int32_t account, const std::string& password) {
  std::vector<uint8_t> out{uint8_t(result)};
  if (result != Code(Result::Ok)) return out;
  // The explicit length of 2 puts the NUL into the searched set; a NUL inside the password would
  // cut the text short in snprintf.
  if (account <= 0 || password.empty() || password.find_first_of(" \0", 0, 2) != std::string::npos) return std::nullopt;
  char text[kRegistrationAnswerSize + 1] = {};
  int n = std::snprintf(text, sizeof text, "%d %s", account, password.c_str());
  // At most 15 characters fit before the NUL: a 7-digit account and the blank leave 7 for the
  // password. snprintf reports the untruncated length, so longer texts are caught here.
  if (n < 0 || size_t(n) > kRegistrationAnswerSize - 1) return std::nullopt;
  uint8_t answer[kRegistrationAnswerSize] = {};
  std::memcpy(answer, text, size_t(n));
  core::ScrambleBlock(answer, long(sizeof answer));
  out.insert(out.end(), answer, answer + sizeof answer);
  return out;
}

}  // namespace fw::link
