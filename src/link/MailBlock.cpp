#include "link/MailBlock.h"

#include <algorithm>

#include "core/Le.h"

namespace fw::link {

std::vector<uint8_t> BuildMailBlock(int32_t time, std::string_view sender, int32_t mailId, std::string_view subject,
                                    std::string_view body) {
  namespace L = mail_layout;
  body = body.substr(0, kMaxMailBlock - L::kHeaderSize);
  // Sized once: growing the vector by the body made GCC 12 see a copy past the header (-Warray-bounds).
  std::vector<uint8_t> block(L::kHeaderSize + body.size(), 0);
  core::PutI32(&block[L::kTime], time);
  core::PutText(&block[L::kSender], L::kSenderSize, sender);
  core::PutI32(&block[L::kMailId], mailId);
  core::PutText(&block[L::kSubject], L::kSubjectSize, subject);
  std::copy(body.begin(), body.end(), block.begin() + std::ptrdiff_t(L::kHeaderSize));
  return block;
}

}  // namespace fw::link
