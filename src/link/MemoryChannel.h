// A Channel over bytes in memory: reads come from a fixed input, sends are collected. No cipher;
// raw and ciphered traffic share the two streams. For tests, fuzzing and replaying captures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/Channel.h"

namespace fw::link {

class MemoryChannel : public Channel {
 public:
  MemoryChannel() = default;
  explicit MemoryChannel(std::vector<uint8_t> input) : input_(std::move(input)) {}
  MemoryChannel(const uint8_t* data, size_t size) : input_(data, data + size) {}

  bool Send(const void* bytes, long length) override;
  bool Receive(void* buffer, long length) override;
  bool SendRaw(const void* bytes, long length) override { return Send(bytes, length); }
  bool ReceiveRaw(void* buffer, long length) override { return Receive(buffer, length); }
  void Close() override { closed_ = true; }
  // Input that runs out reads as a peer that ended the stream in order.
  StreamEnd LastEnd() const override { return end_; }

  int32_t Account() const override { return account_; }
  std::string Password() const override { return password_; }
  std::string Host() const override { return host_; }
  int Port() const override { return port_; }

  void SetLogin(int32_t account, std::string password, std::string host = "", int port = 1950) {
    account_ = account;
    password_ = std::move(password);
    host_ = std::move(host);
    port_ = port;
  }
  // Appends bytes for the reader; a closed channel stays closed.
  void Feed(const std::vector<uint8_t>& bytes) { input_.insert(input_.end(), bytes.begin(), bytes.end()); }
  // Sends fail once this many bytes have been sent (a peer that goes away mid-request).
  void FailSendsAfter(size_t bytes) { sendLimit_ = bytes; }

  bool closed() const { return closed_; }
  const std::vector<uint8_t>& sent() const { return sent_; }
  size_t consumed() const { return position_; }
  size_t remaining() const { return input_.size() - position_; }

 private:
  std::vector<uint8_t> input_;
  size_t position_ = 0;
  std::vector<uint8_t> sent_;
  size_t sendLimit_ = SIZE_MAX;
  bool closed_ = false;
  StreamEnd end_ = StreamEnd::None;
  int32_t account_ = 0;
  std::string password_;
  std::string host_;
  int port_ = 1950;
};

}  // namespace fw::link
