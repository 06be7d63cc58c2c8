// The fernwright-server program run as a child process on 127.0.0.1: for what only a process shows
// (its exit code and messages, a descriptor limit, standard input), and as the serving demo server
// of the live window tests. Owned and used by one thread.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "support/TempDir.h"

namespace fw::test {

// The fernwright-server of this build; empty in a build without it.
std::string DemoServerProgram();

class ServerProcess {
 public:
  // A run whose standard error is kept for the test to read.
  struct Setup {
    std::vector<std::string> args;  // after the program name
    std::string input;              // written to its standard input, which is then closed
    rlim_t maxFiles = 0;            // RLIMIT_NOFILE of the child when not 0
    std::string program = DemoServerProgram();
    std::string log = {};  // where its standard output goes (to the end of the file), if not the test's
  };
  // A server serving on a free loopback port with a data folder of its own: the accounts
  // ("number", "password") are added first, then it starts with `options` and is waited for until
  // it listens (at most 30 s). Its messages go to the test's own standard error, or to the end
  // of the file `log`.
  struct Serving {
    std::vector<std::pair<std::string, std::string>> accounts;
    std::vector<std::string> options;
    std::string program = DemoServerProgram();
    std::string log = {};
  };

  explicit ServerProcess(const Setup& setup);
  explicit ServerProcess(const Serving& serving);
  // Ends a child still running (SIGTERM) and waits for it.
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Reads standard error until `text` appears (true), 30 s pass or the stream ends.
  bool WaitForOutput(const std::string& text);
  // Everything it has written to standard error so far, read without waiting.
  const std::string& OutputSoFar();
  // The port it serves on: a Serving's own, else the one of its "listening on HOST:PORT" line;
  // 0 if it never listened.
  int Port();
  // Its exit status after it ends (SIGTERM ends a serving server); -1 if it did not exit normally.
  int Wait();
  const std::string& output() const { return output_; }
  pid_t pid() const { return pid_; }

  // A Serving: the accounts were added and the server listens.
  bool Started() const { return started_; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  // A Serving's data folder, for its send-mail and send-news commands.
  std::string DataFolder() const { return data_.path().string(); }
  // Ends the server (SIGTERM); whether it exited within 10 s.
  bool Stop();

 private:
  // `log`: where the child's standard output goes, and its standard error when that is not kept.
  void Launch(const std::string& program, const std::vector<std::string>& args, const std::string& input,
              rlim_t maxFiles, bool keepErrors, const std::string& log = {});

  pid_t pid_ = -1;
  int err_ = -1;  // the read end of its standard error, when kept
  bool exited_ = false;
  int status_ = -1;
  std::string output_;
  int port_ = 0;  // a Serving's
  bool started_ = false;
  TempDir data_;
};

}  // namespace fw::test
