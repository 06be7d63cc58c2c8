// Mail blocks as the server pushes them, for the mail-store tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "alerts/MailStore.h"
#include "core/Le.h"

namespace fw::test {

inline std::vector<uint8_t> MailBlock(int32_t time, const std::string& sender, int32_t mailId,
                                      const std::string& subject, const std::string& body) {
  // The header starts as zeroes, so whatever the copies below leave untouched reads as zero.
  std::vector<uint8_t> b(alerts::mail_layout::kHeaderSize, 0);
  core::PutI32(&b[alerts::mail_layout::kTime], time);
  // The text copies check no length, so the caller must keep the sender and subject within their
  // header fields.
  std::copy(sender.begin(), sender.end(), b.begin() + alerts::mail_layout::kSender);
  core::PutI32(&b[alerts::mail_layout::kMailId], mailId);
  std::copy(subject.begin(), subject.end(), b.begin() + alerts::mail_layout::kSubject);
  // The body follows the header without a terminator.
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

}  // namespace fw::test
