/*
 * Runs a server program as a child process and follows it through a pipe on its error stream or a
 * log file. With a Setup it launches one command and keeps its errors; with a Serving it first
 * runs an add-account child to its end for each account, then launches the listening server and
 * probes its port. pid_ and exited_ record whether a child exists and has been reaped, which Wait,
 * Stop and the destructor check before they signal or wait.
 */
#include "support/ServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "support/LoopbackServer.h"
#include "support/Ports.h"

namespace fw::test {

std::string DemoServerProgram() {
#ifdef FW_SERVER_BINARY
  return FW_SERVER_BINARY;
#else
  return {};
#endif
}

ServerProcess::ServerProcess(const Setup& setup) {
  Launch(setup.program, setup.args, setup.input, setup.maxFiles, true, setup.log);
}

ServerProcess::ServerProcess(const Serving& serving) : port_(ClosedPort()) {
  for (const auto& [number, password] : serving.accounts) {
    // The child gets this object's data folder, so the account is there when the server below
    // starts. A failure leaves no server launched.
    ServerProcess add({{"add-account", number, password, "--data", DataFolder()}, "", 0, serving.program, serving.log});
    if (add.Wait() != 0) {
      if (!serving.log.empty()) std::ofstream(serving.log, std::ios::app) << add.output();
      return;
    }
  }
  std::vector<std::string> args = {"--listen", Address(), "--data", DataFolder()};
  args.insert(args.end(), serving.options.begin(), serving.options.end());
  // Errors are not kept here, so a long-running server never blocks on a pipe that nobody reads.
  Launch(serving.program, args, "", 0, false, serving.log);
  // A client's first connect must find the server listening (a failed one waits long).
  started_ = pid_ > 0 && WaitUntil([this] { return Listening(port_); }, 30);
}

void ServerProcess::Launch(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                           rlim_t maxFiles, bool keepErrors, const std::string& log) {
  int in[2], err[2] = {-1, -1};
  // Close-on-exec keeps the pipe ends out of other children, where a stray copy would hold a
  // stream open. The dup2 copies below do not carry the flag and survive the exec.
  if (pipe2(in, O_CLOEXEC) != 0 || (keepErrors && pipe2(err, O_CLOEXEC) != 0)) return;
  const int logFd = log.empty() ? -1 : open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(all.size() + 1);
  // Points into `all`, which must stay unchanged until execv. It is built before the fork, as
  // allocating in the child of a threaded program could deadlock.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    if (keepErrors) dup2(err[1], 2);
    if (logFd >= 0) {
      dup2(logFd, 1);
      if (!keepErrors) dup2(logFd, 2);
    }
    if (maxFiles) {
      rlimit limit{maxFiles, maxFiles};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the parent's exit handlers and buffered output;
    // Wait then reports 127.
    _exit(127);
  }
  close(in[0]);
  if (logFd >= 0) close(logFd);
  if (keepErrors) {
    // While the parent held this end, the pipe would never reach its end.
    close(err[1]);
    err_ = err[0];
  }
  if (!input.empty()) (void)!write(in[1], input.data(), input.size());
  // Gives the child the end of its input, at once when `input` is empty.
  close(in[1]);
}

ServerProcess::~ServerProcess() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGTERM);
    Wait();
  }
  if (err_ >= 0) close(err_);
}

// Searches all output gathered so far, so text that came earlier also matches. At the deadline,
// the end of the stream or an error it returns false and keeps what was read.
bool ServerProcess::WaitForOutput(const std::string& text) {
  if (err_ < 0) return false;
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

const std::string& ServerProcess::OutputSoFar() {
  pollfd p{err_, POLLIN, 0};
  char buffer[4096];
  // A zero time-out takes only what is ready now.
  while (err_ >= 0 && poll(&p, 1, 0) > 0) {
    ssize_t n = read(err_, buffer, sizeof buffer);
    if (n <= 0) break;
    output_.append(buffer, size_t(n));
  }
  return output_;
}

int ServerProcess::Port() {
  if (port_) return port_;
  if (!WaitForOutput(" symbols")) return 0;
  auto at = output_.find("listening on ");
  if (at == std::string::npos) return 0;
  auto colon = output_.find(':', at + 13);
  return colon == std::string::npos ? 0 : std::atoi(output_.c_str() + colon + 1);
}

int ServerProcess::Wait() {
  if (!exited_) {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
    exited_ = true;
    // A child ended by a signal reports -1, as does a failed wait.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // A single zero byte is sought because an empty text would be found at once.
    WaitForOutput(std::string(1, '\0'));  // everything up to the end of the stream
  }
  return status_;
}

bool ServerProcess::Stop() {
  if (pid_ <= 0 || exited_) return true;
  kill(pid_, SIGTERM);
  // Polls without blocking, so a child that ignores the signal costs at most 10 s; the destructor
  // then signals it again. Once reaped, the process number may be reused, so exited_ bars further
  // signals.
  const bool ended = WaitUntil([this] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, 10);
  if (ended) exited_ = true;
  return ended;
}

}  // namespace fw::test
