// The demo server's session front end on arbitrary plaintext: the request parser the event loop
// frames with and the trading engine behind it. A request the parser takes must be read alike by
// the channel reader, byte for byte; anything else is a fault.
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>

#include "Accounts.h"
#include "AccountDb.h"
#include "Market.h"
#include "Protocol.h"
#include "Server.h"
#include "TradeEngine.h"
#include "core/Md5.h"
#include "link/MemoryChannel.h"
#include "link/ServerRequests.h"

namespace {

using namespace fw;

// Walks the input as a run of client requests, reads each with two parsers that must agree, then
// applies it to a trading engine. The world, with one funded account and a market, is built on the
// first input and kept for the process, so what one input does to the account carries into the
// next. The symbols flag starts afresh with each input. The run ends at the first bytes that the
// span parser does not take as a request.
struct World {
  World() {
    // The process id keeps fuzzers running side by side out of each other's database.
    folder = std::filesystem::temp_directory_path() / ("fw_fuzz_server." + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    db = server::AccountDb::Open(folder, nullptr);
    server::Account a;
    a.number = 1;
    a.key = core::Md5::Of("pw");
    server::OpenAccount(*db, a, 100000, 1700000000);
    auto infos = server::BuiltinSymbols();
    for (auto& s : infos) {
      // Sessions of 0 to 1440 cover a full day in minutes, so that trading hours do not turn
      // requests away. This has to precede building the market from the list.
      std::fill(std::begin(s.sessionStart), std::end(s.sessionStart), 0);
      std::fill(std::begin(s.sessionEnd), std::end(s.sessionEnd), 1440);
    }
    market = std::make_unique<server::Market>(infos, 1, 1700000000, 1);
    engine = std::make_unique<server::TradeEngine>(*db, *market);
  }
  std::filesystem::path folder;
  std::unique_ptr<server::AccountDb> db;
  std::unique_ptr<server::Market> market;
  // Declared last so that it is destroyed first, before the market and database it was built on.
  std::unique_ptr<server::TradeEngine> engine;
};

// Stricter than == for zeros, as 0.0 and -0.0 differ here.
bool SameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// The same request, prices compared by their bits: a NaN read alike by both is the same request,
// though it never equals itself.
bool SameRequest(const link::ClientRequest& a, const link::ClientRequest& b) {
  // Must come first, since std::get on b throws when b holds another kind.
  if (a.index() != b.index()) return false;
  if (const auto* x = std::get_if<link::CloseOrderRequest>(&a)) {
    const auto& y = std::get<link::CloseOrderRequest>(b);
    return x->ticket == y.ticket && SameBits(x->price, y.price) && x->volume == y.volume;
  }
  if (const auto* x = std::get_if<link::ModifyOrderRequest>(&a)) {
    const auto& y = std::get<link::ModifyOrderRequest>(b);
    return x->ticket == y.ticket && SameBits(x->price, y.price) && SameBits(x->stopLoss, y.stopLoss) &&
           SameBits(x->takeProfit, y.takeProfit);
  }
  // Other kinds use their own ==. One that compares prices as doubles needs a branch above, or a
  // NaN read alike by both would trap.
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  bool symbolsDone = false;
  size_t pos = 0;
  int64_t now = 1700000000;
  while (pos < size) {
    auto parsed = link::ParseClientRequest(std::span(data + pos, size - pos), !symbolsDone, 1);
    if (parsed.status != link::RequestParse::Status::Request) break;
    // The channel holds exactly the bytes the parser consumed, so a reader that needs more fails
    // and one that needs fewer leaves a remainder; both trap below.
    link::MemoryChannel channel(data + pos, parsed.consumed);
    channel.SetLogin(1, "pw");
    auto read = link::ReadClientRequest(channel, !symbolsDone);
    if (!read || !parsed.request || !SameRequest(*read, *parsed.request) || channel.remaining() != 0) __builtin_trap();
    // The loop advances by this alone, so it relies on a taken request consuming at least one
    // byte.
    pos += parsed.consumed;
    const auto& request = parsed.request;
    auto& e = *world.engine;
    if (std::holds_alternative<link::SymbolsRequest>(*request)) {
      symbolsDone = true;
    } else if (auto* h = std::get_if<link::HistoryRequest>(&*request)) {
      server::HistoryReply(*world.market, h->symbol, h->period, h->from);
    } else if (auto* c = std::get_if<link::ClosedTradesRequest>(&*request)) {
      e.ClosedTrades(1, c->periodIndex, now);
    } else if (auto* p = std::get_if<link::PricesRequest>(&*request)) {
      e.RequestPrices(1, p->symbol, p->volume, now);
    } else if (auto* o = std::get_if<link::OpenOrderRequest>(&*request)) {
      // The checksum verdict is passed on, not acted on here, so the engine also meets orders
      // whose checksum is wrong.
      e.OpenOrder(1, o->order, o->checksumValid, now);
    } else if (auto* d = std::get_if<link::DeleteOrderRequest>(&*request)) {
      e.DeleteOrder(1, d->ticket, now);
    } else if (auto* m = std::get_if<link::ModifyOrderRequest>(&*request)) {
      e.ModifyOrder(1, m->ticket, m->price, m->stopLoss, m->takeProfit);
    } else if (auto* c2 = std::get_if<link::CloseOrderRequest>(&*request)) {
      e.CloseOrder(1, c2->ticket, c2->price, c2->volume, now);
    } else if (auto* b = std::get_if<link::CloseByRequest>(&*request)) {
      e.CloseBy(1, b->ticket, b->opposite, now);
    }
    e.State(1);
  }
  return 0;
}
