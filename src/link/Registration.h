// The demo-account registration (message 01): the 432-byte record, the exchange without login
// protected by ScrambleBlock only, and the server's side of it.
// RegisterDemo runs on the wizard's worker thread, which owns the channel.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/Records.h"
#include "link/Channel.h"

namespace fw::link {

class RegistrationRecord : public core::ByteRecord<432> {
 public:
  static constexpr size_t kAccount = 0;
  static constexpr size_t kPassword = 4;   // char[32]
  static constexpr size_t kName = 36;      // char[64]
  static constexpr size_t kGroup = 100;    // char[16]
  static constexpr size_t kCountry = 116;  // char[32]
  static constexpr size_t kCity = 148;     // char[32]
  static constexpr size_t kState = 180;    // char[32]
  static constexpr size_t kZip = 212;      // char[16]
  static constexpr size_t kAddress = 228;  // char[32]
  static constexpr size_t kPhone = 260;    // char[32]
  static constexpr size_t kEmail = 292;    // char[32]
  static constexpr size_t kCompany = 324;  // char[64]
  static constexpr size_t kBuild = 388;
  static constexpr size_t kZero392 = 392;
  static constexpr size_t kLeverage = 396;
  static constexpr size_t kDeposit = 400;  // double
  static constexpr size_t kZero408 = 408;  // 24 bytes

  using ByteRecord::ByteRecord;
  int32_t Account() const { return I32(kAccount); }
  std::string Password() const { return Text(kPassword, 32); }
  std::string Name() const { return Text(kName, 64); }
  std::string Group() const { return Text(kGroup, 16); }
  std::string Country() const { return Text(kCountry, 32); }
  std::string City() const { return Text(kCity, 32); }
  std::string State() const { return Text(kState, 32); }
  std::string Zip() const { return Text(kZip, 16); }
  std::string Address() const { return Text(kAddress, 32); }
  std::string Phone() const { return Text(kPhone, 32); }
  std::string Email() const { return Text(kEmail, 32); }
  std::string Company() const { return Text(kCompany, 64); }
  int32_t Build() const { return I32(kBuild); }
  int32_t Leverage() const { return I32(kLeverage); }
  double Deposit() const { return F64(kDeposit); }
};

inline constexpr const char* kDemoGroup = "demoforex";
inline constexpr const char* kRegistrationCompany = "Brightmoor Software Corp.";
inline constexpr size_t kRegistrationAnswerSize = 16;

// The wizard's second page as typed; the texts of the two drop-down lists as shown.
struct RegistrationDetails {
  std::string name, country, state, city, zip, address, phone, email;
  std::string deposit = "5000";
  std::string leverage = "1:100";
};

// Every text cut to its field size minus one; the leverage is the number after the first two
// characters of its text, the deposit its text read as a decimal number.
RegistrationRecord BuildRegistrationRecord(const RegistrationDetails& details);

// On a connected channel without login: Ok with the account number and password put into
// `record`, or the server's refusal (Error for any local failure or a malformed answer).
Result RegisterDemo(Channel& channel, RegistrationRecord& record);

// Server side, after the raw byte 01: the 432 bytes, unscrambled; nothing if they cannot be read.
std::optional<RegistrationRecord> ReadRegistration(Channel& channel);
// The same from bytes received: the first 432, unscrambled; nothing when fewer have arrived.
std::optional<RegistrationRecord> ReadRegistration(std::span<const uint8_t> bytes);

// Server side: the raw bytes of the answer. A nonzero result is the result byte alone; 0 is
// followed by "<account> <password>" NUL-terminated in 16 scrambled bytes. Nothing when the
// account is not positive, the password is empty or holds a blank, or the text does not fit.
std::optional<std::vector<uint8_t>> BuildRegistrationAnswer(int result, int32_t account, const std::string& password);

// Client side of the answer's 16 bytes (as received, still scrambled): true with the account and
// the password.
bool ParseRegistrationAnswer(const uint8_t* bytes, int32_t& account, std::string& password);

}  // namespace fw::link
