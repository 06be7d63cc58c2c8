// A Channel over a ServerConnection: the codecs' view of a logged-in (or, for the registration,
// merely connected) connection. Used by the connection's owning thread only.
#pragma once

#include "link/Channel.h"
#include "link/ServerConnection.h"

namespace fw::link {

class ConnectionChannel : public Channel {
 public:
  explicit ConnectionChannel(ServerConnection& connection) : connection_(connection) {}

  // Sends a copy: the connection scrambles what it sends in place.
  bool Send(const void* bytes, long length) override;
  bool Receive(void* buffer, long length) override { return connection_.Receive(buffer, length); }
  bool SendRaw(const void* bytes, long length) override { return connection_.SendRaw(bytes, length); }
  bool ReceiveRaw(void* buffer, long length) override { return connection_.ReceiveRaw(buffer, length); }
  void Close() override { connection_.Close(); }
  Result ReceiveResult() override { return connection_.ReceiveResult(); }
  Result ReceiveRawResult() override { return connection_.ReceiveRawResult(); }
  StreamEnd LastEnd() const override { return connection_.LastEnd(); }

  int32_t Account() const override { return connection_.Account(); }
  std::string Password() const override { return connection_.Password(); }
  std::string Host() const override { return connection_.Host(); }
  int Port() const override { return connection_.Port(); }

 private:
  ServerConnection& connection_;
};

}  // namespace fw::link
