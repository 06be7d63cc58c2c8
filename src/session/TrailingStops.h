// Trailing stops of the account's positions: asked of the server on a short connection of their
// own (our request 50, never on the session connection), or, when the server has ended that
// connection instead of answering (it does not know the request), run here while connected by
// ordinary Modify transactions. Once per server and account the server is asked (51) for the
// trails it keeps, so a terminal started anew shows them. Knows per ticket where its trail runs,
// for the labels, and why the last request for it failed.
// Request, OnTrades and Join belong to the owner's (UI) thread; the getters to any thread. The
// `changed` callback runs on a worker thread: the window layer makes it a queued call.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/Records.h"
#include "core/ServerSettings.h"
#include "link/TradeRequests.h"
#include "session/LinkJob.h"
#include "session/TradeWorker.h"

namespace fw::session {

enum class TrailPlace {
  None,
  Asking,    // the request is on its way
  Server,    // the server moves the stop, terminal or not
  Terminal,  // this terminal moves it, while connected
};

class TrailingStops {
 public:
  explicit TrailingStops(core::SharedServerSettings& settings, std::function<void()> changed = {});
  ~TrailingStops();
  TrailingStops(const TrailingStops&) = delete;
  TrailingStops& operator=(const TrailingStops&) = delete;

  // Sets (points > 0) or ends (0) the trail of a position. Asks the server unless it has said it
  // does not know the request; false while another request is on its way.
  bool Request(int32_t ticket, int32_t points);
  // The account's trades as the terminal has them, each priced at its close price; called while
  // connected. Sends at most one Modify at a time for the trails run here, and forgets the trails
  // of trades no longer open, wherever they ran. The first call for a server and account asks
  // that server for its trails, unless it is known not to know our requests.
  void OnTrades(const std::vector<core::TradeRecord>& trades);
  // Waits for the requests and the Modify on their way (tests, shutdown).
  void Join();

  TrailPlace Place(int32_t ticket) const;
  int32_t Points(int32_t ticket) const;
  // "trailing 20 pts (server)", "trailing 20 pts (this terminal)"; empty without a trail.
  std::string Label(int32_t ticket) const;
  // Whether the server of the settings has said it does not know the request.
  bool ServerDoesNotKnow() const;
  // The refusal of the last request (its result code, or NoConnection or Timeout when the server
  // was not reached or stayed silent), 0 when it was answered Ok.
  int LastRefusal() const;
  // "trailing stop failed: timeout" while the last request for the ticket failed; else empty.
  std::string Failure(int32_t ticket) const;
  // How the last listing of the server's trails ended: its code, kTrailingUnknown, or the failure.
  int LastListing() const;

 private:
  struct Trail {
    int32_t points = 0;
    TrailPlace place = TrailPlace::None;
    double sent = 0;  // the stop of the Modify on its way or last sent, 0 none
  };
  struct Asked {
    std::string server;
    int32_t ticket = 0;
    int32_t points = 0;
    int result = 2;
  };
  struct Listed {
    std::string server;
    int result = 2;
    std::vector<link::ListedTrail> trails;
  };
  std::string ServerKey() const;
  void Answered(const Asked& asked);
  void ListedBy(const Listed& listed);
  void Modified(int result);
  void StartListing();

  core::SharedServerSettings& settings_;
  const std::function<void()> changed_;
  mutable std::mutex mutex_;
  std::map<int32_t, Trail> trails_;  // guarded by mutex_
  std::string unknownAt_;            // guarded by mutex_: the server that ended the connection
  int lastRefusal_ = 0;              // guarded by mutex_
  std::map<int32_t, int> failed_;    // guarded by mutex_: per ticket, the last request's failure
  std::string listedFor_;            // owner's thread: the server and account last listed
  std::set<int32_t> touched_;        // guarded by mutex_: tickets asked for since the listing began
  int lastListing_ = 0;              // guarded by mutex_
  int32_t modifying_ = 0;            // guarded by mutex_: the ticket of the Modify on its way
  // Last: their threads end before the state they report into.
  TradeWorker modify_;
  LinkJob<Asked> ask_;
  LinkJob<Listed> list_;
};

}  // namespace fw::session
