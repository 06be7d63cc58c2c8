/*
 * Runs one request from connect to close and gives each stage its own outcome; a failed stage
 * returns at once, so records are filled only when all succeed.
 */
#include "link/FetchClosedTrades.h"

#include "link/ConnectionChannel.h"
#include "link/Requests.h"

namespace fw::link {

ClosedTradesFetch FetchClosedTrades(ServerConnection& connection, const std::string& host, int port, int32_t account,
                                    const std::string& password, int32_t periodIndex) {
  ClosedTradesFetch result;
  // Ends any earlier session, so the exchange starts on a new connection.
  connection.Close();
  if (!connection.Connect(host.c_str(), port)) {
    result.outcome = ClosedTradesFetch::Outcome::NoConnection;
    return result;
  }
  result.login = connection.Login(account, password.c_str());
  if (result.login != Result::Ok) {
    result.outcome = ClosedTradesFetch::Outcome::LoginRefused;
    connection.Close();
    return result;
  }
  ConnectionChannel channel(connection);
  auto records = RequestClosedTrades(channel, periodIndex, 0);
  // Closed before the reply is examined, so the failed and the received path both leave it closed.
  connection.Close();
  if (!records) {
    result.outcome = ClosedTradesFetch::Outcome::ReplyFailed;
    return result;
  }
  result.outcome = ClosedTradesFetch::Outcome::Received;
  result.records = std::move(*records);
  return result;
}

}  // namespace fw::link
