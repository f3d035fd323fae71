// A command running on a real terminal: a detached tmux session of a given
// size on a private server, so tests can look at what a full-screen program
// draws, type at it and click it, and learn how it ended.
//
//   TmuxSession session("harlow", dir.path());
//   ASSERT_TRUE(session.waitForText("Unable to find HARLOW.CFG"));
//   session.sendKeys("Enter");
//   ASSERT_TRUE(session.waitForExit());
//   EXPECT_EQ(session.exitCode(), 1);
//
// The command runs under sh in the given directory with a UTF-8 character
// set and TERM=tmux-256color. When it ends, its exit code is noted and the
// pane stays as the command left it, so the screen after the end can be
// looked at too (do not `exec` the program: the shell notes the code).
// Waits poll every 10 ms up to a timeout; no wait is longer than needed.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct CommandOutput {
  int status = -1;  // exit code, -1 when it could not run
  std::string output;
};

// Runs a program with arguments (no shell), standard output captured
// through a file (a tmux server started by the command keeps what it
// inherits open, so a pipe would never reach its end), standard error
// dropped.
inline CommandOutput runCaptured(const std::vector<std::string>& arguments) {
  CommandOutput result;
  char name[] = "/tmp/harlow-command-XXXXXX";
  int out = mkstemp(name);
  if (out < 0) return result;
  unlink(name);
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 2);
    dup2(out, 1);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  char buffer[4096];
  ssize_t got;
  off_t at = 0;
  while ((got = pread(out, buffer, sizeof buffer, at)) > 0) {
    result.output.append(buffer, static_cast<size_t>(got));
    at += got;
  }
  close(out);
  return result;
}

inline bool tmuxAvailable() {
  static const bool available = runCaptured({"tmux", "-V"}).status == 0;
  return available;
}

// Quotes a text for sh.
inline std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class TmuxSession {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds defaultTimeout{10000};

  TmuxSession(const std::string& command, const std::filesystem::path& directory, int columns = 80, int rows = 25) {
    std::string pattern = (std::filesystem::temp_directory_path() / "harlow-tmux-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    home_ = buffer.data();
    socket_ = (home_ / "socket").string();
    statusFile_ = home_ / "exit-status";

    // No status line (the pane gets every row) and no user configuration.
    std::ofstream(home_ / "tmux.conf") << "set -g status off\n"
                                          "set -g default-terminal tmux-256color\n"
                                          "set -g history-limit 0\n";
    std::ofstream(home_ / "run.sh") << "cd " << shellQuoted(directory.string()) << " || exit 126\n"
                                    << command << "\n"
                                    << "echo $? > " << shellQuoted(statusFile_.string()) << ".tmp\n"
                                    << "mv " << shellQuoted(statusFile_.string()) << ".tmp "
                                    << shellQuoted(statusFile_.string()) << "\n"
                                    << "exec sleep 3600\n";
    CommandOutput started = tmux({"-f", (home_ / "tmux.conf").string(), "new-session", "-d", "-s", "test", "-x",
                                  std::to_string(columns), "-y", std::to_string(rows), "-e", "LC_ALL=C.UTF-8",
                                  "-e", "LANG=C.UTF-8", "sh " + shellQuoted((home_ / "run.sh").string())});
    if (started.status != 0) throw std::runtime_error("tmux new-session failed");
  }

  ~TmuxSession() {
    tmux({"kill-server"});
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }

  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // The pane's rows, as text (UTF-8).
  std::vector<std::string> lines() {
    std::vector<std::string> rows;
    std::istringstream text(tmux({"capture-pane", "-p", "-t", "test"}).output);
    for (std::string row; std::getline(text, row);) rows.push_back(row);
    return rows;
  }
  std::string screen() {
    std::string joined;
    for (const std::string& row : lines()) joined += row + "\n";
    return joined;
  }
  // The pane with its colours as terminal escape sequences.
  std::string screenWithAttributes() { return tmux({"capture-pane", "-p", "-e", "-t", "test"}).output; }

  struct Cursor {
    int row = 0;  // 1-based
    int column = 0;
    bool visible = false;
  };
  Cursor cursor() {
    Cursor at;
    std::istringstream text(tmux({"display-message", "-p", "-t", "test", "#{cursor_y} #{cursor_x} #{cursor_flag}"}).output);
    text >> at.row >> at.column >> at.visible;
    ++at.row;
    ++at.column;
    return at;
  }

  void resize(int columns, int rows) {
    tmux({"resize-window", "-t", "test", "-x", std::to_string(columns), "-y", std::to_string(rows)});
  }

  // Keys by tmux name ("Enter", "Escape", "F1", "Left") or as text.
  void sendKeys(const std::string& keys) { tmux({"send-keys", "-t", "test", keys}); }
  void sendText(const std::string& text) { tmux({"send-keys", "-t", "test", "-l", text}); }
  // A left-button press and release on a cell (1-based), as the terminal
  // reports them to a program that asked for mouse reports.
  void click(int row, int column) {
    std::string at{static_cast<char>(32 + column), static_cast<char>(32 + row)};
    sendText("\x1b[M " + at);
    sendText("\x1b[M#" + at);
  }

  bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = defaultTimeout) {
    auto end = Clock::now() + timeout;
    for (;;) {
      if (condition()) return true;
      if (Clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  bool waitForText(const std::string& text, std::chrono::milliseconds timeout = defaultTimeout) {
    return waitUntil([&] { return screen().find(text) != std::string::npos; }, timeout);
  }
  bool waitForExit(std::chrono::milliseconds timeout = defaultTimeout) {
    return waitUntil([&] { return exited(); }, timeout);
  }

  bool exited() { return std::filesystem::exists(statusFile_); }
  // The command's exit code once it has ended.
  std::optional<int> exitCode() {
    if (!exited()) return std::nullopt;
    int code = -1;
    std::ifstream(statusFile_) >> code;
    return code;
  }

 private:
  CommandOutput tmux(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"tmux", "-u", "-S", socket_});
    return runCaptured(arguments);
  }

  std::filesystem::path home_;
  std::string socket_;
  std::filesystem::path statusFile_;
};

}  // namespace testing_support
