// Small fakes for the link tests: a scripted TCP peer on a loopback port (server or proxy), a
// socketpair whose far end the test drives itself, and a recorder of journal lines.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/LoopbackServer.h"
#include "support/TempDir.h"

namespace fw::link::test {

// One step of a peer's script.
struct Step {
  enum Kind { Read, Write, Close, WaitForClose } kind;
  size_t count = 0;   // Read: exactly this many bytes
  std::string bytes;  // Write
};
inline Step ReadBytes(size_t n) { return {Step::Read, n, {}}; }
inline Step WriteBytes(std::string b) { return {Step::Write, 0, std::move(b)}; }
inline Step CloseNow() { return {Step::Close, 0, {}}; }
// Keeps the connection open, reading and dropping bytes, until the other side closes it.
inline Step StallUntilClosed() { return {Step::WaitForClose, 0, {}}; }

std::string Bytes(std::initializer_list<int> bytes);

// Listens on 127.0.0.1 at a free port, accepts one connection and plays the script on it.
// Every wait of the peer is bounded (10 s), so a broken client never hangs the test.
class ScriptedPeer {
 public:
  explicit ScriptedPeer(std::vector<Step> script);
  ~ScriptedPeer() { Finish(); }
  ScriptedPeer(const ScriptedPeer&) = delete;
  ScriptedPeer& operator=(const ScriptedPeer&) = delete;

  int port() const { return server_.port(); }
  // Waits for the script to end; returns every byte the peer read.
  std::string Finish();

 private:
  void Play(int fd);

  std::vector<Step> script_;
  std::string received_;             // written by the peer thread, read after the join
  fw::test::LoopbackServer server_;  // last: its thread uses the members above
};

// A connected socketpair: `near` goes to the connection under test, `far` stays with the test.
struct SocketPair {
  SocketPair();
  ~SocketPair();
  int near = -1;
  int far = -1;
  void Write(const std::string& bytes) const;
  std::string Read(size_t n) const;  // exactly n bytes, or what arrived before an error
  void CloseFar();
  // Ends what the far side sends but keeps it reading.
  void EndFarWrites() const;
};

// Collects journal lines for the life of the object (in a temporary install folder).
class JournalRecorder {
 public:
  JournalRecorder();
  ~JournalRecorder();
  std::vector<std::pair<int, std::string>> Lines() const;

 private:
  fw::test::TempInstall install_;
  mutable std::mutex mutex_;
  std::vector<std::pair<int, std::string>> lines_;  // guarded by mutex_
};

}  // namespace fw::link::test
