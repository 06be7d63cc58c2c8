// A scripted trade server for the window tests: it logs each connection in, reads its one trade
// request, keeps it, and answers as told (or holds the answer back until released). Every wait
// is bounded.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "support/FakeServer.h"
#include "core/ServerSettings.h"
#include "link/PacketBuffer.h"
#include "link/ServerRequests.h"

namespace fw::test {

namespace st = fw::session::test;

// What the server does after reading a connection's one trade request; false closes the
// connection at once.
using Answer = std::function<bool(st::Peer&)>;
inline Answer Reply(const link::PacketBuffer& packet) {
  return [packet](st::Peer& peer) { return peer.Send(packet); };
}
// The first two bytes of the reply, then the connection closes.
inline Answer DropMidReply(const link::PacketBuffer& packet) {
  return [packet](st::Peer& peer) {
    peer.Send(std::vector<uint8_t>(packet.Data(), packet.Data() + 2));
    return false;
  };
}
inline Answer NoAnswer() { return {}; }

// Logs each connection in, reads its trade request and answers it with the next answer.
class TradeServer {
 public:
  explicit TradeServer(std::vector<Answer> answers)
      : answers_(std::move(answers)), server_([this](st::Peer& peer, int index) {
          if (!peer.AcceptLogin()) return;
          auto request = peer.Read();
          if (!request) return;
          {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(*request);
          }
          if (hold_.load()) st::WaitUntil([this] { return !hold_.load(); });
          if (size_t(index) < answers_.size() && answers_[size_t(index)] && !answers_[size_t(index)](peer)) return;
          peer.DrainUntilClosed();
        }) {}
  int Port() const { return server_.port(); }
  int Connections() const { return server_.Connections(); }
  std::vector<link::ClientRequest> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  // Holds each answer back until Release.
  void Hold() { hold_ = true; }
  void Release() { hold_ = false; }

 private:
  std::vector<Answer> answers_;
  std::atomic<bool> hold_{false};
  std::mutex mutex_;
  std::vector<link::ClientRequest> requests_;  // guarded by mutex_
  st::FakeServer server_;                      // last: its thread uses the members above
};

// The settings of the terminal point at `port` with the fake server's account.
inline void UseServer(int port) {
  core::ServerSettings s;
  s.SetHost("127.0.0.1");
  s.SetPort(port);
  s.SetAccount(st::kAccount);
  s.SetPassword(st::kPassword);
  core::SharedServerSettings::Instance().Set(s);
}

}  // namespace fw::test
