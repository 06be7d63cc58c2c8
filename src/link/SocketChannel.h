// The server's end of a connection as a Channel: a connected socket with the session cipher of
// the client that logged in on it. Used only by the one thread that serves the connection.
#pragma once

#include <cstdint>
#include <string>

#include "link/Channel.h"
#include "link/SessionCipher.h"

namespace fw::link {

class SocketChannel : public Channel {
 public:
  // Takes ownership of the connected descriptor.
  explicit SocketChannel(int fd) : fd_(fd) {}
  ~SocketChannel() override;
  SocketChannel(const SocketChannel&) = delete;
  SocketChannel& operator=(const SocketChannel&) = delete;

  // After the login was accepted: the client's key, both chains at 0, and who logged in.
  void StartSession(const SessionCipher::Key& key, int32_t account);

  bool Send(const void* bytes, long length) override;
  bool Receive(void* buffer, long length) override;
  bool SendRaw(const void* bytes, long length) override;
  bool ReceiveRaw(void* buffer, long length) override;
  void Close() override;

  int32_t Account() const override { return account_; }
  std::string Password() const override { return {}; }  // the server keeps only the key
  std::string Host() const override { return {}; }
  int Port() const override { return 0; }
  bool IsOpen() const { return fd_ >= 0; }

 private:
  int fd_;
  SessionCipher cipher_;
  int32_t account_ = 0;
};

}  // namespace fw::link
