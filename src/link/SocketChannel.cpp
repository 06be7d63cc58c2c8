/*
 * Moves whole messages over a connected socket and applies the session cipher on top. Send and
 * Receive are the raw calls plus one cipher step, so StartSession has to come before them, and the
 * two ends agree only while each enciphered byte passes once and in order.
 */
#include "link/SocketChannel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace fw::link {

SocketChannel::~SocketChannel() { Close(); }

void SocketChannel::StartSession(const SessionCipher::Key& key, int32_t account) {
  cipher_.SetKey(key);
  cipher_.Reset();
  account_ = account;
}

bool SocketChannel::SendRaw(const void* bytes, long length) {
  if (fd_ < 0 || length < 0 || (length > 0 && !bytes)) return false;
  const auto* p = static_cast<const uint8_t*>(bytes);
  size_t remaining = size_t(length);
  while (remaining > 0) {
    // Without MSG_NOSIGNAL, sending to a peer that has gone could end the process with SIGPIPE.
    ssize_t n = ::send(fd_, p, remaining, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    remaining -= size_t(n);
  }
  return true;
}

bool SocketChannel::ReceiveRaw(void* buffer, long length) {
  if (fd_ < 0 || length < 0 || (length > 0 && !buffer)) return false;
  auto* p = static_cast<uint8_t*>(buffer);
  size_t remaining = size_t(length);
  while (remaining > 0) {
    ssize_t n = ::recv(fd_, p, remaining, 0);
    if (n < 0 && errno == EINTR) continue;
    // 0 means the peer closed its side; a message cut short fails as a whole.
    if (n <= 0) return false;
    p += n;
    remaining -= size_t(n);
  }
  return true;
}

bool SocketChannel::Send(const void* bytes, long length) {
  if (length < 0 || (length > 0 && !bytes)) return false;
  const auto* p = static_cast<const uint8_t*>(bytes);
  // The cipher works in place, so a copy protects the caller's bytes.
  std::vector<uint8_t> copy(p, p + length);
  cipher_.SendStep(copy.data(), copy.size());
  return SendRaw(copy.data(), length);
}

bool SocketChannel::Receive(void* buffer, long length) {
  if (!ReceiveRaw(buffer, length)) return false;
  // Runs only after the full length arrived, so a failed read does not move the chain.
  cipher_.ReceiveStep(static_cast<uint8_t*>(buffer), size_t(length));
  return true;
}

void SocketChannel::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a second Close, such as the destructor's, do nothing.
  fd_ = -1;
}

}  // namespace fw::link
