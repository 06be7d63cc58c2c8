/*
 * Lays out a mail block by writing fields at fixed offsets into a zeroed header, then appending
 * the body.
 */
#include "link/MailBlock.h"

#include "core/Le.h"

namespace fw::link {

std::vector<uint8_t> BuildMailBlock(int32_t time, std::string_view sender, int32_t mailId, std::string_view subject,
                                    std::string_view body) {
  namespace L = mail_layout;
  // The zero fill also leaves the read mark at 0.
  std::vector<uint8_t> block(L::kHeaderSize, 0);
  core::PutI32(&block[L::kTime], time);
  core::PutText(&block[L::kSender], L::kSenderSize, sender);
  core::PutI32(&block[L::kMailId], mailId);
  core::PutText(&block[L::kSubject], L::kSubjectSize, subject);
  // At most 65535 - 204 = 65331 body bytes are kept.
  body = body.substr(0, kMaxMailBlock - L::kHeaderSize);
  block.insert(block.end(), body.begin(), body.end());
  return block;
}

}  // namespace fw::link
