/*
 * Plays a fixed list of reads and writes against the code under test and gathers what arrives.
 * ScriptedPeer runs its script on the loopback server's thread, and Finish joins that thread
 * before handing out the bytes. SocketPair uses the same read and write helpers on the test's own
 * thread, while JournalRecorder collects lines through the journal's tap.
 */
#include "support/ScriptedPeer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "core/Journal.h"

namespace fw::link::test {
namespace {

constexpr int kPeerWaitMs = 10000;

void SetReceiveTimeout(int fd, int ms) {
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Never asks for more than is left, so bytes meant for a later step stay in the socket: 600 bytes
// take at most 512, then the rest. On failure `out` keeps what had arrived.
bool ReadExactly(int fd, size_t n, std::string& out) {
  while (n > 0) {
    char b[512];
    ssize_t r = ::recv(fd, b, n < sizeof b ? n : sizeof b, 0);
    if (r <= 0) return false;
    out.append(b, size_t(r));
    n -= size_t(r);
  }
  return true;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE and end the test
    // program.
    ssize_t r = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (r <= 0) return false;
    done += size_t(r);
  }
  return true;
}

}  // namespace

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(char(uint8_t(b)));
  return s;
}

ScriptedPeer::ScriptedPeer(std::vector<Step> script)
    : script_(std::move(script)), server_([this](int fd, int) { Play(fd); }, {1, kPeerWaitMs, kPeerWaitMs}) {}

// If no client connects, the accept wait ends the thread and the result is empty.
std::string ScriptedPeer::Finish() {
  server_.Join();
  return received_;
}

// The first step that fails ends the script, and the descriptor is closed on every path.
void ScriptedPeer::Play(int fd) {
  for (const Step& step : script_) {
    bool ok = true;
    switch (step.kind) {
      case Step::Read: ok = ReadExactly(fd, step.count, received_); break;
      case Step::Write: ok = WriteAll(fd, step.bytes); break;
      case Step::Close: ok = false; break;
      case Step::WaitForClose: {
        std::string dropped;
        // Also ends after a receive time-out with nothing read.
        while (ReadExactly(fd, 1, dropped)) {
        }
        ok = false;
        break;
      }
    }
    if (!ok) break;
  }
  ::close(fd);
}

SocketPair::SocketPair() {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) std::abort();
  near = sv[0];
  far = sv[1];
  SetReceiveTimeout(far, kPeerWaitMs);
}

// Closes only `far`; `near` is left to whoever took it.
SocketPair::~SocketPair() { CloseFar(); }

void SocketPair::Write(const std::string& bytes) const { WriteAll(far, bytes); }

std::string SocketPair::Read(size_t n) const {
  std::string out;
  ReadExactly(far, n, out);
  return out;
}

void SocketPair::EndFarWrites() const { ::shutdown(far, SHUT_WR); }

void SocketPair::CloseFar() {
  if (far >= 0) ::close(far);
  far = -1;
}

JournalRecorder::JournalRecorder() {
  core::Journal::Instance().SetTap([this](int level, const std::string& text) {
    std::lock_guard<std::mutex> hold(mutex_);
    lines_.emplace_back(level, text);
  });
}

// The tap goes first, as it uses members about to be destroyed; the journal file is closed before
// install_ goes.
JournalRecorder::~JournalRecorder() {
  core::Journal::Instance().SetTap(nullptr);
  core::CloseJournalFile();
}

std::vector<std::pair<int, std::string>> JournalRecorder::Lines() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return lines_;
}

}  // namespace fw::link::test
