// Host name lookups that a connection can stop waiting for. getaddrinfo cannot be interrupted,
// so each lookup runs on a detached thread of its own that shares only a small state with the
// waiter: an abandoned lookup may finish (or never finish) later without touching the connection.
// Thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fw::link {

// A blocking lookup: the first IPv4 address of `host` in network byte order, or nothing. It
// may take any time, or never return. It runs on a detached thread, so whatever it captures
// must stay valid by itself (shared ownership), also after the process has begun to exit.
using Resolver = std::function<std::optional<uint32_t>(const std::string& host)>;

// getaddrinfo for AF_INET, first answer.
std::optional<uint32_t> SystemResolve(const std::string& host);

// The resolver every later lookup uses (SystemResolve unless replaced; tests replace it).
// An empty function restores SystemResolve.
void SetResolver(Resolver resolver);
Resolver CurrentResolver();

// One lookup, started at construction on its own thread. Wait belongs to the owner's thread;
// Cancel may come from any thread, before or during the Wait.
class NameLookup {
 public:
  NameLookup(const Resolver& resolver, const std::string& host);
  NameLookup(const NameLookup&) = delete;
  NameLookup& operator=(const NameLookup&) = delete;

  // The answer, or nothing as soon as the lookup is cancelled (or no thread could be made).
  std::optional<uint32_t> Wait();
  void Cancel();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace fw::link
