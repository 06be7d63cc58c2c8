// The block of a mail push (15): a 204-byte header, then the body. The terminal stores the block
// whole as the mail's file, so this layout is also the mail file's.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "link/MessageBytes.h"

namespace fw::link {

namespace mail_layout {
inline constexpr size_t kTime = 0;
inline constexpr size_t kSender = 4;  // char[64], byte 67 always NUL
inline constexpr size_t kSenderSize = 64;
inline constexpr size_t kMailId = 68;
inline constexpr size_t kSubject = 72;  // char[128], byte 199 always NUL
inline constexpr size_t kSubjectSize = 128;
inline constexpr size_t kRead = 200;  // 0 as pushed; the terminal marks its file
inline constexpr size_t kHeaderSize = 204;
}  // namespace mail_layout

// A mail block is at most this long, header included.
inline constexpr size_t kMaxMailBlock = size_t(kTextBlockLimit);

// The header with the sender and subject cut to their fields (NUL-terminated), unread, then as
// much of the body as the block can hold.
std::vector<uint8_t> BuildMailBlock(int32_t time, std::string_view sender, int32_t mailId, std::string_view subject,
                                    std::string_view body);

}  // namespace fw::link
