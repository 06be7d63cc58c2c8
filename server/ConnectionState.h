// One connection of the demo server as the event loop and the session handler share it. Private to
// the server's two halves (Server.cpp: the loop and framing; ServerSession.cpp: the session).
#pragma once

#include <sys/epoll.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Server.h"
#include "link/SessionCipher.h"

namespace fw::server {

struct Server::Connection {
  int fd = -1;
  std::string peer;
  Phase phase = Phase::Fresh;
  std::vector<uint8_t> raw;    // received bytes not yet used (before the session)
  std::vector<uint8_t> plain;  // deciphered session bytes not yet used
  size_t plainPos = 0;
  std::vector<uint8_t> out;
  size_t outPos = 0;
  uint32_t watched = EPOLLIN;  // the events asked of epoll
  bool closeAfterFlush = false;
  link::SessionCipher cipher;
  int32_t account = 0;
  bool symbolsDone = false;
  bool live = false;
  bool accountSent = false;
  std::vector<size_t> subscription;  // market positions
  int64_t lastActivity = 0;
  int64_t opened = 0;
  int64_t parkedUntil = 0;  // a throttled login waits until then (ms); 0 when not waiting
  uint64_t id = 0;
  uint32_t address = 0;   // IPv4, host order: the balancer's until its PROXY line names the client's
  bool proxied = false;   // the balancer's PROXY line has been read
  bool building = false;  // an answer is with the build pool
  bool inBacklog = false;
  uint64_t turn = 0;  // the loop turn `handled` counts for
  int handled = 0;

  size_t Unprocessed() const { return raw.size() + plain.size() - plainPos; }
  size_t Queued() const { return out.size() - outPos; }
};

}  // namespace fw::server
