// A built program of this project running beside the test: Harlow started
// in the background, or other_node holding a lock until told to let go.
// Like runBuiltProgram it runs in its own session with the given directory
// and build directory in front of PATH; unlike it, the test can talk to its
// standard input, read its standard output line by line, kill it, and every
// wait is bounded. A child still running when the object goes is killed.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "harlow_process.h"

namespace testing_support {

class ChildProcess {
 public:
  using Clock = std::chrono::steady_clock;

  // arguments[0] is a program of the build directory (harlow, other_node);
  // extraEnvironment ("NAME=value") is added to the test's own.
  ChildProcess(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
               const std::vector<std::string>& extraEnvironment = {}) {
    signal(SIGPIPE, SIG_IGN);  // a child that has gone must not take the test with it
    int input[2], output[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::string program = builtProgram(arguments.at(0));
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable)
      if (std::string(*variable).rfind("PATH=", 0) != 0) environment.emplace_back(*variable);
    const char* oldPath = getenv("PATH");
    environment.push_back("PATH=" + std::string(HARLOW_BUILD_DIR) + ":" + (oldPath ? oldPath : ""));
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    // posix_spawn rather than fork: a sanitized test binary has a huge
    // address space, and copying its page tables for every one of a few
    // hundred children costs more than the children's work.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    started_ = Clock::now();
    int failed = posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    if (failed != 0) {
      close(input[1]);
      close(output[0]);
      throw std::runtime_error("cannot start " + program);
    }
    input_ = input[1];
    output_ = output[0];
    fcntl(output_, F_SETFL, fcntl(output_, F_GETFL) | O_NONBLOCK);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  ~ChildProcess() {
    if (running()) {
      killGroup(SIGKILL);
      waitFor(std::chrono::seconds(10));
    }
    closeInput();
    if (output_ >= 0) close(output_);
  }

  pid_t pid() const { return pid_; }
  bool running() const { return !exitStatus_.has_value(); }

  // The next line of standard output (without its newline), or nothing when
  // none came in time or the output ended.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout) {
    Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
      size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
      }
      if (!pump(deadline)) return std::nullopt;
    }
  }

  void writeLine(const std::string& line) {
    std::string text = line + "\n";
    if (input_ >= 0 && write(input_, text.data(), text.size()) < 0) closeInput();
  }
  void closeInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }

  // The child and what it has started (Harlow's reset.exe): the child leads
  // a session, so its process group is its own.
  // The child itself too, in case the signal comes before it has made its
  // session.
  void killGroup(int signal) {
    if (!running()) return;
    ::kill(-pid_, signal);
    ::kill(pid_, signal);
  }

  // The exit code once the child has ended (-1 after a signal), or nothing
  // when it still runs after the timeout; standard output read meanwhile
  // goes to output().
  std::optional<int> waitFor(std::chrono::milliseconds timeout) {
    Clock::time_point deadline = Clock::now() + timeout;
    while (running()) {
      int status = 0;
      pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        exitStatus_ = status;
        ended_ = Clock::now();
        break;
      }
      if (Clock::now() >= deadline) return std::nullopt;
      pump(std::min(deadline, Clock::now() + std::chrono::milliseconds(5)));
    }
    while (pump(Clock::now())) {
    }
    return WIFEXITED(*exitStatus_) ? WEXITSTATUS(*exitStatus_) : -1;
  }

  // Waits, and kills the child when it overstays: a test never hangs.
  std::optional<int> waitOrKill(std::chrono::milliseconds timeout) {
    std::optional<int> code = waitFor(timeout);
    if (!code) {
      killGroup(SIGKILL);
      waitFor(std::chrono::seconds(10));
    }
    return code;
  }

  bool killedBySignal() const { return exitStatus_ && WIFSIGNALED(*exitStatus_); }
  std::chrono::milliseconds runTime() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>((exitStatus_ ? ended_ : Clock::now()) - started_);
  }
  // All of standard output not yet taken by readLine.
  const std::string& output() const { return pending_; }

 private:
  // Reads what output there is, waiting until the deadline for some; false
  // when nothing came (time up, or the output has ended).
  bool pump(Clock::time_point deadline) {
    if (output_ < 0) return false;
    for (;;) {
      char buffer[4096];
      ssize_t got = read(output_, buffer, sizeof buffer);
      if (got > 0) {
        pending_.append(buffer, static_cast<size_t>(got));
        return true;
      }
      if (got == 0) {
        close(output_);
        output_ = -1;
        return false;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd request{output_, POLLIN, 0};
      poll(&request, 1, static_cast<int>(left));
    }
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string pending_;
  std::optional<int> exitStatus_;
  Clock::time_point started_, ended_;
};

}  // namespace testing_support
