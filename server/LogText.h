// Text from clients on its way into the server's log: control bytes, backslashes and bytes above
// 0x7E are written as \xNN, so a peer can neither end a line nor steer the operator's terminal.
#pragma once

#include <string>
#include <string_view>

namespace fw::server {

std::string EscapeForLog(std::string_view text);

}  // namespace fw::server
