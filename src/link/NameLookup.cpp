/*
 * Resolves a host name on a detached thread while the owner waits for the answer or for a cancel.
 * The thread and the NameLookup share one State, and either flag, set under its mutex and then
 * notified, ends the wait. The replaceable resolver sits apart, behind a global mutex.
 */
#include "link/NameLookup.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace fw::link {

namespace {

std::mutex g_resolverMutex;
Resolver g_resolver;  // guarded by g_resolverMutex; empty means SystemResolve

}  // namespace

std::optional<uint32_t> SystemResolve(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* answer = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &answer) != 0 || !answer) return std::nullopt;
  std::optional<uint32_t> found;
  for (addrinfo* a = answer; a; a = a->ai_next) {
    if (a->ai_family == AF_INET && a->ai_addr && a->ai_addrlen >= sizeof(sockaddr_in)) {
      // s_addr is already in network byte order, so it is passed on unconverted.
      found = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
      break;
    }
  }
  freeaddrinfo(answer);
  return found;
}

void SetResolver(Resolver resolver) {
  std::lock_guard<std::mutex> hold(g_resolverMutex);
  g_resolver = std::move(resolver);
}

// Returns a copy, so no lock is held during a slow lookup.
Resolver CurrentResolver() {
  std::lock_guard<std::mutex> hold(g_resolverMutex);
  if (g_resolver) return g_resolver;
  return SystemResolve;
}

struct NameLookup::State {
  std::mutex mutex;
  std::condition_variable changed;
  bool answered = false;            // guarded by mutex
  bool cancelled = false;           // guarded by mutex
  std::optional<uint32_t> address;  // guarded by mutex
};

NameLookup::NameLookup(const Resolver& resolver, const std::string& host) : state_(std::make_shared<State>()) {
  try {
    // Captures copies and a share of the state, not `this`, because the thread may outlive the
    // NameLookup.
    std::thread([state = state_, resolver, host] {
      auto address = resolver(host);
      {
        std::lock_guard<std::mutex> hold(state->mutex);
        state->answered = true;
        state->address = address;
      }
      state->changed.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> hold(state_->mutex);
    // No thread will answer, so this lets Wait return nothing instead of blocking forever.
    state_->answered = true;
  }
}

std::optional<uint32_t> NameLookup::Wait() {
  std::unique_lock<std::mutex> hold(state_->mutex);
  // The predicate covers spurious wakeups and a flag set before the wait began.
  state_->changed.wait(hold, [this] { return state_->answered || state_->cancelled; });
  // A cancel wins even when an answer has arrived.
  if (state_->cancelled) return std::nullopt;
  return state_->address;
}

void NameLookup::Cancel() {
  {
    std::lock_guard<std::mutex> hold(state_->mutex);
    state_->cancelled = true;
  }
  state_->changed.notify_all();
}

}  // namespace fw::link
