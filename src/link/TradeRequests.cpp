/*
 * Carries out the client's trade commands, each as one request and its answer on a shared channel.
 * The order calls journal the attempt, send a request struct, wait for the result and journal the
 * outcome. Opening and closing go through ReadOrderResult, because their answer may be a requote
 * with new prices behind it. The two trailing-stop calls read the answer byte themselves, since a
 * server that hangs up there has to be told apart from a broken connection. An answer must be read
 * to its end, or its remaining bytes would be taken for the next one.
 */
#include "link/TradeRequests.h"

#include "core/Journal.h"
#include "core/TradeTypes.h"
#include "link/MessageBytes.h"
#include "link/RequestBytes.h"

namespace fw::link {
namespace {

// Volumes are whole hundredths of a lot: 150 is 1.50 lots.
double Lots(int32_t volume) { return double(volume) / 100.0; }

bool ReadRequote(Channel& channel, Requote& out) {
  uint8_t b[Requote::kSize];
  // The prices are set only after both have arrived, so a failed read leaves `out` as it was.
  if (!channel.Receive(b, sizeof b)) return false;
  out.bid = core::GetF64(b);
  out.ask = core::GetF64(b + 8);
  return true;
}

// The result of OpenOrder and CloseOrder. Requote brings the prices, journalled here; `done` is
// set when the caller has nothing left to journal (a requote, or one that could not be read).
Result ReadOrderResult(Channel& channel, Requote& requote, bool& done) {
  const Result result = channel.ReceiveResult();
  done = result == Result::Requote;
  if (!done) return result;
  if (!ReadRequote(channel, requote)) return Result::Error;
  core::Log(core::Info, "'%d': requote %.4lf / %.4lf", channel.Account(), requote.bid, requote.ask);
  return Result::Requote;
}

}  // namespace

// Adds the account number and each byte from kReserved up to, but not including, the checksum
// field. Account 1000 with bytes 1, 2 and 255 gives 1258. The server's parser calls this same
// function to verify an order, so a change here affects both ends.
int32_t OrderChecksum(const OrderRequest& request, int32_t account) {
  // The sum is unsigned so that it wraps on overflow, which would be undefined for a signed one.
  uint32_t sum = uint32_t(account);
  for (size_t i = OrderRequest::kReserved; i < OrderRequest::kChecksum; ++i) sum += request.bytes()[i];
  return int32_t(sum);
}

void CompleteOrderRequest(OrderRequest& request, int32_t account) {
  request.bytes()[OrderRequest::kMessage] = msg::kOpenOrder;
  // The last of the eight symbol bytes is forced to zero, leaving at most seven characters and a
  // sure terminator.
  request.bytes()[OrderRequest::kSymbol + 7] = 0;
  // Comes last so that the sum is taken over the final bytes. The field itself is not summed, so
  // completing a request twice gives the same result.
  request.SetI32(OrderRequest::kChecksum, OrderChecksum(request, account));
}

Result RequestPrices(Channel& channel, const std::string& symbol, int32_t volume, Requote& prices) {
  // Cleared first, so after any failure the caller finds zero prices and not those of an earlier
  // request.
  prices = Requote{};
  int32_t account = channel.Account();
  core::Log(core::Info, "'%d': request %.2lf %s", account, Lots(volume), symbol.c_str());
  if (!Send(channel, PricesRequest{symbol, volume})) return Result::Error;
  const Result result = channel.ReceiveResult();
  if (result != Result::Ok) {
    core::Log(core::Error, "'%d': request failed [%s]", account, ResultText(result));
    return result;
  }
  if (!ReadRequote(channel, prices)) return Result::Error;
  core::Log(core::Info, "'%d': answer %.2lf %s %.4lf / %.4lf", account, Lots(volume), symbol.c_str(), prices.bid,
            prices.ask);
  return Result::Ok;
}

Result OpenOrder(Channel& channel, OrderRequest* request, Requote* requote) {
  if (!request || !requote) return Result::Error;
  int32_t account = channel.Account();
  // Changes the caller's own request, which keeps the checksum and the cut symbol after the call.
  CompleteOrderRequest(*request, account);
  const OrderRequest& r = *request;
  const char* type = core::TradeTypeName(r.Type(), true);
  std::string symbol = r.Symbol();
  // A price of 0 only selects the market wording in the journal; the request is sent the same way.
  if (r.Price() != 0.0)
    core::Log(core::Info, "'%d': order %s %.2lf %s at %.4lf sl: %.4lf tp: %.4lf", account, type, Lots(r.Volume()),
              symbol.c_str(), r.Price(), r.StopLoss(), r.TakeProfit());
  else
    core::Log(core::Info, "'%d': order %s market %.2lf %s sl: %.4lf tp: %.4lf", account, type, Lots(r.Volume()),
              symbol.c_str(), r.StopLoss(), r.TakeProfit());
  // The checksumValid flag stays false here; it is set by the receiving parser and is not part of
  // the message.
  if (!Send(channel, OpenOrderRequest{r})) return Result::Error;
  bool done = false;
  const Result result = ReadOrderResult(channel, *requote, done);
  // A requote is already journalled and its prices are in *requote. With other results *requote
  // keeps what the caller had in it, unlike the prices of RequestPrices.
  if (done) return result;
  if (result != Result::Ok) {
    core::Log(core::Error, "'%d': order failed [%s]", account, ResultText(result));
    return result;
  }
  core::Log(core::Info, "'%d': order successfull", account);
  return Result::Ok;
}

Result DeleteOrder(Channel& channel, int32_t ticket) {
  int32_t account = channel.Account();
  core::Log(core::Info, "'%d': delete order #%d", account, ticket);
  // When the send fails, the attempt above remains the last journal entry of this call.
  if (!Send(channel, DeleteOrderRequest{ticket})) return Result::Error;
  const Result result = channel.ReceiveResult();
  if (result != Result::Ok) {
    core::Log(core::Error, "'%d': delete failed [%s]", account, ResultText(result));
    return result;
  }
  core::Log(core::Info, "'%d': order #%d is deleted", account, ticket);
  return Result::Ok;
}

Result ModifyOrder(Channel& channel, int32_t ticket, double price, double stopLoss, double takeProfit) {
  int32_t account = channel.Account();
  core::Log(core::Info, "'%d': modify order #%d -> price %.4lf sl: %.4lf tp: %.4lf", account, ticket, price, stopLoss,
            takeProfit);
  // The ticket and all three prices are sent as given, 4 + 3 * 8 = 28 bytes; nothing marks one of
  // them as unchanged.
  if (!Send(channel, ModifyOrderRequest{ticket, price, stopLoss, takeProfit})) return Result::Error;
  const Result result = channel.ReceiveResult();
  if (result != Result::Ok) {
    core::Log(core::Error, "'%d': modify failed [%s]", account, ResultText(result));
    return result;
  }
  core::Log(core::Info, "'%d': order #%d was modified", account, ticket);
  return Result::Ok;
}

Result CloseOrder(Channel& channel, int32_t ticket, double price, int32_t volume, Requote* requote) {
  // Refused before anything is journalled or sent, since a requote would have nowhere to go.
  if (!requote) return Result::Error;
  int32_t account = channel.Account();
  core::Log(core::Info, "'%d': close order #%d at price %.4lf", account, ticket, price);
  if (!Send(channel, CloseOrderRequest{ticket, price, volume})) return Result::Error;
  bool done = false;
  const Result result = ReadOrderResult(channel, *requote, done);
  // Covers both a requote and one whose prices could not be read; the latter comes back as Error.
  if (done) return result;
  if (result != Result::Ok) {
    core::Log(core::Error, "'%d': close failed [%s]", account, ResultText(result));
    return result;
  }
  core::Log(core::Info, "'%d': order #%d closed", account, ticket);
  return Result::Ok;
}

Result CloseBy(Channel& channel, int32_t ticket, int32_t opposite) {
  int32_t account = channel.Account();
  core::Log(core::Info, "'%d': close order #%d by #%d", account, ticket, opposite);
  if (!Send(channel, CloseByRequest{ticket, opposite})) return Result::Error;
  // No prices are read here, so any result other than Ok, a requote included, counts as a plain
  // failure.
  const Result result = channel.ReceiveResult();
  if (result != Result::Ok) {
    core::Log(core::Error, "'%d': close failed [%s]", account, ResultText(result));
    return result;
  }
  core::Log(core::Info, "'%d': order #%d closed by #%d", account, ticket, opposite);
  return Result::Ok;
}

// Returns an int because besides the server's result codes it can give kTrailingUnknown and
// kTrailingBroken.
int SetTrailingStop(Channel& channel, int32_t ticket, int32_t points) {
  int32_t account = channel.Account();
  core::Log(core::Info, "'%d': trailing stop #%d %d points", account, ticket, points);
  uint8_t answer = 0;
  // A refused request is answered; only a server that does not know it hangs up.
  if (!Send(channel, TrailingStopRequest{ticket, points}) || !channel.Receive(&answer, 1)) {
    // How the stream ended is noted before the channel is closed. An end by the peer gives
    // kTrailingUnknown, anything else kTrailingBroken; the channel is closed in both cases, so the
    // caller needs a new one to go on.
    const bool ended = channel.LastEnd() == StreamEnd::Closed;
    channel.Close();
    if (!ended) return kTrailingBroken;
    core::Log(core::Info, "'%d': trailing stop not known to the server", account);
    return kTrailingUnknown;
  }
  // An answered refusal leaves the channel open and usable, in contrast to the branch above.
  if (answer != Code(Result::Ok)) {
    core::Log(core::Error, "'%d': trailing stop failed [%s]", account, ResultText(answer));
    return answer;
  }
  return Code(Result::Ok);
}

int ListTrailingStops(Channel& channel, std::vector<ListedTrail>& out) {
  namespace l = trail_list_layout;
  // Emptied at once, so every failing return leaves an empty list.
  out.clear();
  const int32_t account = channel.Account();
  uint8_t answer = 0;
  if (!Send(channel, ListTrailingStopsRequest{}) || !channel.Receive(&answer, 1)) {
    const bool ended = channel.LastEnd() == StreamEnd::Closed;
    channel.Close();
    return ended ? kTrailingUnknown : kTrailingBroken;
  }
  if (answer != Code(Result::Ok)) {
    core::Log(core::Error, "'%d': trailing stops not listed [%s]", account, ResultText(answer));
    return answer;
  }
  // For an answer that breaks off or makes no sense after its Ok byte. The position in the stream
  // can no longer be relied on, so the channel is closed, and entries already taken are dropped.
  auto refuse = [&] {
    channel.Close();
    out.clear();
    core::Log(core::Error, "'%d': trailing stops not listed [%s]", account, ResultText(Result::Error));
    return Code(Result::Error);
  };
  uint8_t head[l::kEntries];
  if (!channel.Receive(head, sizeof head)) return refuse();
  const int32_t count = core::GetI32(head + l::kCount);
  // Must precede the allocation: a negative count would turn into a huge size, and the upper bound
  // limits the memory a reply can claim.
  if (count < 0 || count > kMaxListedTrails) return refuse();
  std::vector<uint8_t> entries(size_t(count) * l::kEntrySize);
  if (count > 0 && !channel.Receive(entries.data(), long(entries.size()))) return refuse();
  out.reserve(size_t(count));
  for (size_t i = 0; i < size_t(count); ++i) {
    const uint8_t* e = entries.data() + i * l::kEntrySize;
    ListedTrail trail{core::GetI32(e + l::kTicket), core::GetI32(e + l::kPoints)};
    // One bad entry rejects the whole list, even after good ones. 0 points would mean a trail that
    // has ended, so a listed one has at least 1; kMaxTrailingPoints itself is still accepted.
    if (trail.ticket <= 0 || trail.points <= 0 || trail.points > kMaxTrailingPoints) return refuse();
    out.push_back(trail);
  }
  core::Log(core::Info, "'%d': %d trailing stops on the server", account, int(count));
  return Code(Result::Ok);
}

}  // namespace fw::link
