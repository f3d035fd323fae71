// The README's nightly set-up as a sysop would use it: cmake --install into a
// prefix, then the crontab line and the systemd units exactly as the README
// prints them, with only the directories put in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "harlow_process.h"
#include "test_support.h"

namespace fs = std::filesystem;
using testing_support::ProcessResult;
using testing_support::readWholeFile;
using testing_support::runBuiltProgram;
using testing_support::TempDir;
using testing_support::writeWholeFile;

namespace {

std::string readme() { return readWholeFile(fs::path(HARLOW_SOURCE_DIR) / "README.md"); }

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The fenced block that follows the line naming `file`.
std::string blockAfter(const std::string& text, const std::string& file) {
  size_t named = text.find(file + "`:");
  if (named == std::string::npos) named = text.find(file + "`");
  if (named == std::string::npos) return "";
  size_t start = text.find("```\n", named);
  size_t end = text.find("\n```", start + 4);
  return text.substr(start + 4, end - start - 4) + "\n";
}

// Runs a shell command line with cron's environment: a short PATH and little else.
ProcessResult asCronWould(const fs::path& directory, const std::string& command) {
  return runBuiltProgram("/usr/bin/env", directory, "",
                         {"-i", "PATH=/usr/bin:/bin", "SHELL=/bin/sh", "HOME=" + directory.string(), "/bin/sh", "-c",
                          command});
}

class Installed : public testing::Test {
 protected:
  void SetUp() override {
    std::string install = "cmake --install '" + std::string(HARLOW_BUILD_DIR) + "' --prefix '" + prefix().string() +
                          "' >/dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0) << install;
  }
  fs::path prefix() const { return dir.path() / "prefix"; }
  TempDir dir;
};

TEST_F(Installed, ProgramsAndTheManualPage) {
  for (const char* program : {"harlow", "reset.exe", "inspect"}) {
    fs::path file = prefix() / "bin" / program;
    EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_exec, fs::perms::none) << file;
  }
  EXPECT_FALSE(fs::exists(prefix() / "bin" / "make_sample"));
  fs::path page = prefix() / "share" / "man" / "man1" / "harlow.1";
  ASSERT_TRUE(fs::exists(page));
  if (std::system("command -v man >/dev/null 2>&1") != 0) GTEST_SKIP() << "man is not installed";
  ProcessResult shown = runBuiltProgram("/bin/sh", dir.path(), "",
                                        {"-c", "MANWIDTH=80 man -l '" + page.string() + "' 2>&1"});
  EXPECT_EQ(shown.exitCode, 0) << shown.output;
  for (const char* section : {"CONFIGURATION", "FILES", "LOG", "EXIT STATUS", "NIGHTLY USE", "LOGFILE="})
    EXPECT_NE(shown.output.find(section), std::string::npos) << section;
}

// The crontab line as printed: with cron's short PATH the installed harlow
// and reset.exe are found, a good run prints nothing, a failure prints the
// message and the exit code.
TEST_F(Installed, TheReadmesCronLineWorks) {
  std::smatch match;
  std::string text = readme();
  ASSERT_TRUE(std::regex_search(text, match, std::regex(R"(\n30 3 \* \* \* ([^\n]*)\n)")));
  std::string command = match[1];
  ASSERT_EQ(command.find('%'), std::string::npos) << "cron would turn % into a line end";
  ASSERT_EQ(runBuiltProgram("make_sample", dir.path(), "", {"harlow"}).exitCode, 0);
  fs::path harlowDir = dir.path() / "harlow";
  fs::remove(harlowDir / "reset.exe");  // the installed one, along PATH, must do
  command = replaceAll(replaceAll(command, "/srv/harlow", harlowDir.string()), "/usr/local", prefix().string());

  ProcessResult good = asCronWould(dir.path(), command);
  EXPECT_EQ(good.exitCode, 0) << good.output << good.errors;
  EXPECT_EQ(good.output + good.errors, "") << "cron mails nothing";
  std::string log = readWholeFile(harlowDir / "harlow.log");
  EXPECT_NE(log.find("] end: exit code 0, "), std::string::npos) << log;

  fs::remove(harlowDir / "HARLOW.CFG");
  ProcessResult bad = asCronWould(dir.path(), command);
  EXPECT_EQ(bad.output, "Unable to find HARLOW.CFG\nharlow failed with exit code 1, see " + harlowDir.string() +
                            "/harlow.log\n");
}

TEST_F(Installed, TheReadmesSystemdUnitsVerify) {
  if (std::system("command -v systemd-analyze >/dev/null 2>&1") != 0) GTEST_SKIP() << "systemd-analyze is not installed";
  std::string text = readme();
  std::string service = blockAfter(text, "/etc/systemd/system/harlow.service");
  std::string timer = blockAfter(text, "/etc/systemd/system/harlow.timer");
  ASSERT_NE(service.find("ExecStart=/usr/local/bin/harlow"), std::string::npos) << service;
  ASSERT_NE(timer.find("OnCalendar="), std::string::npos) << timer;
  fs::create_directories(dir.path() / "srv");
  service = replaceAll(replaceAll(service, "/srv/harlow", (dir.path() / "srv").string()), "/usr/local",
                       prefix().string());
  service = replaceAll(service, "User=bbs\n", "");  // no such user here
  writeWholeFile(dir.path() / "harlow.service", service);
  writeWholeFile(dir.path() / "harlow.timer", timer);
  ProcessResult verified = runBuiltProgram(
      "/bin/sh", dir.path(), "", {"-c", "timeout 30 systemd-analyze verify ./harlow.service ./harlow.timer 2>&1"});
  EXPECT_EQ(verified.exitCode, 0) << verified.output;
  EXPECT_EQ(verified.output, "") << verified.output;
}

}  // namespace
