// The byte stream the protocol codecs talk through: a logged-in ServerConnection in the program
// (ConnectionChannel), bytes in memory in tests, fuzzing and replays (MemoryChannel). A channel
// belongs to the one thread that uses it.
#pragma once

#include <cstdint>
#include <string>

#include "link/ResultCodes.h"

namespace fw::link {

// How the last failed Send or Receive of a channel ended, as far as it can tell.
enum class StreamEnd {
  None,      // nothing has failed
  Closed,    // the peer ended the stream in order
  Reset,     // the peer reset it, or the socket failed otherwise
  TimedOut,  // the peer stayed silent past the time limits
  Aborted,   // the owner's side woke it
};

class Channel {
 public:
  virtual ~Channel() = default;

  // Each moves all `length` bytes or fails. Send and Receive pass through the session cipher
  // when the channel has one; the Raw forms never do.
  virtual bool Send(const void* bytes, long length) = 0;
  virtual bool Receive(void* buffer, long length) = 0;
  virtual bool SendRaw(const void* bytes, long length) = 0;
  virtual bool ReceiveRaw(void* buffer, long length) = 0;
  virtual void Close() = 0;

  // One result byte as the peer sent it (possibly a value Result does not name); when it cannot
  // be read the channel is closed and the result is Error.
  virtual Result ReceiveResult();
  virtual Result ReceiveRawResult();
  // Tells a peer that hung up from a link that broke; a channel that cannot tell says Reset.
  virtual StreamEnd LastEnd() const { return StreamEnd::Reset; }

  // Who is logged in on the channel (journal lines, the order checksum, the account entry).
  virtual int32_t Account() const = 0;
  virtual std::string Password() const = 0;
  virtual std::string Host() const = 0;
  virtual int Port() const = 0;
};

}  // namespace fw::link
