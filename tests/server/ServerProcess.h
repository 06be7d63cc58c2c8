// The fernwright-server program run as a child process on 127.0.0.1 with a free port: for what
// only a process shows (its exit code and messages, a descriptor limit, standard input).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

namespace fw::server {

class ServerProcess {
 public:
  struct Setup {
    std::vector<std::string> args;  // after the program name
    std::string input;              // written to its standard input, which is then closed
    rlim_t maxFiles = 0;            // RLIMIT_NOFILE of the child when not 0
  };

  explicit ServerProcess(const Setup& setup) {
    int in[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    std::vector<std::string> args = {FW_SERVER_BINARY};
    args.insert(args.end(), setup.args.begin(), setup.args.end());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(err[1], 2);
      if (setup.maxFiles) {
        rlimit limit{setup.maxFiles, setup.maxFiles};
        setrlimit(RLIMIT_NOFILE, &limit);
      }
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(err[1]);
    err_ = err[0];
    if (!setup.input.empty()) (void)!write(in[1], setup.input.data(), setup.input.size());
    close(in[1]);
  }
  ~ServerProcess() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGTERM);
      Wait();
    }
    if (err_ >= 0) close(err_);
  }

  // Reads standard error until `text` appears (true), 30 s pass or the stream ends.
  bool WaitForOutput(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (output_.find(text) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{err_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) return false;
      char buffer[4096];
      ssize_t n = read(err_, buffer, sizeof buffer);
      if (n <= 0) return false;
      output_.append(buffer, size_t(n));
    }
    return true;
  }
  // Everything it has written so far, read without waiting.
  const std::string& OutputSoFar() {
    pollfd p{err_, POLLIN, 0};
    char buffer[4096];
    while (err_ >= 0 && poll(&p, 1, 0) > 0) {
      ssize_t n = read(err_, buffer, sizeof buffer);
      if (n <= 0) break;
      output_.append(buffer, size_t(n));
    }
    return output_;
  }
  // The port from its "listening on HOST:PORT" line; 0 if it never listened.
  int Port() {
    if (!WaitForOutput(" symbols")) return 0;
    auto at = output_.find("listening on ");
    if (at == std::string::npos) return 0;
    auto colon = output_.find(':', at + 13);
    return colon == std::string::npos ? 0 : std::atoi(output_.c_str() + colon + 1);
  }
  // Its exit status after it ends (SIGTERM ends a serving server); -1 if it did not exit normally.
  int Wait() {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
    exited_ = true;
    WaitForOutput(std::string(1, '\0'));  // everything up to the end of the stream
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& output() const { return output_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int err_ = -1;
  bool exited_ = false;
  std::string output_;
};

}  // namespace fw::server
