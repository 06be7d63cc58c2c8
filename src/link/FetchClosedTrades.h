// The closed-trades exchange over a short connection of its own: connect, log in, ask, close.
// The History tab's loader and the command-line statement share it. Runs on the calling thread;
// the connection's owner may Abort() it from another.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Records.h"
#include "link/ServerConnection.h"

namespace fw::link {

struct ClosedTradesFetch {
  enum class Outcome {
    Received,      // records hold the reply
    NoConnection,  // the server (or the proxy) could not be reached
    LoginRefused,  // login says why
    ReplyFailed,   // logged in, but the reply did not arrive whole
  };
  Outcome outcome = Outcome::NoConnection;
  Result login = Result::Ok;  // the server's answer to the login when LoginRefused
  std::vector<core::TradeRecord> records;
};

// The records of History period `periodIndex` (0 all ... 4 today) in the server's order. The
// connection is closed afterwards whatever happened; its proxy is the one set before the call.
ClosedTradesFetch FetchClosedTrades(ServerConnection& connection, const std::string& host, int port, int32_t account,
                                    const std::string& password, int32_t periodIndex);

}  // namespace fw::link
