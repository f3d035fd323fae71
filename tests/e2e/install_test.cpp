// The README's nightly set-up as a sysop would use it: cmake --install into a
// prefix, then the crontab line and the systemd units exactly as the README
// prints them, with only the directories put in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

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

// The README stays a sysop's read; the internals it links are there.
TEST(Readme, ShortAndItsLinksToDocsLead) {
  std::string text = readme();
  EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 400);
  std::regex link(R"(\]\((docs/[^)#]+)(#[^)]*)?\))");
  int links = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it, ++links)
    EXPECT_TRUE(fs::exists(fs::path(HARLOW_SOURCE_DIR) / (*it)[1].str())) << (*it)[1];
  EXPECT_GE(links, 4);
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

// Every file the install puts down, relative to the prefix, in order.
std::vector<std::string> installedFiles(const fs::path& prefix) {
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(prefix))
    if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), prefix).string());
  std::sort(files.begin(), files.end());
  return files;
}

bool executable(const fs::path& file) {
  return (fs::status(file).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

// The programs under harlow- names (nothing generic in bin/), reset.exe where
// harlow looks for it beside its install, a manual page for each program and
// for HARLOW.CFG, the README with the documents it links, and the node
// examples, the scripts still executable.
TEST_F(Installed, EveryFileInItsPlace) {
  std::vector<std::string> expected = {"bin/harlow",
                                       "bin/harlow-inspect",
                                       "bin/harlow-make-sample",
                                       "lib/harlow/reset.exe",
                                       "share/doc/harlow/README.md",
                                       "share/man/man1/harlow-inspect.1",
                                       "share/man/man1/harlow-make-sample.1",
                                       "share/man/man1/harlow.1",
                                       "share/man/man5/harlow.cfg.5",
                                       "share/man/man8/reset.exe.8"};
  for (const char* example : {"HARLOW.CFG", "binkd.cfg", "configure.sh", "crashmail.prefs", "mailrun.sh", "node.vars"})
    expected.push_back(std::string("share/doc/harlow/examples/node/") + example);
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(HARLOW_SOURCE_DIR) / "docs"))
    if (entry.path().extension() == ".md")
      expected.push_back("share/doc/harlow/docs/" + entry.path().filename().string());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(installedFiles(prefix()), expected);
  for (const char* program : {"bin/harlow", "bin/harlow-inspect", "bin/harlow-make-sample", "lib/harlow/reset.exe",
                              "share/doc/harlow/examples/node/configure.sh",
                              "share/doc/harlow/examples/node/mailrun.sh"})
    EXPECT_TRUE(executable(prefix() / program)) << program;

  // The installed tools work from the prefix: the sample takes the installed
  // reset.exe, and inspect reads what the sample holds.
  ProcessResult made = runBuiltProgram((prefix() / "bin" / "harlow-make-sample").string(), dir.path(), "", {"s"});
  ASSERT_EQ(made.exitCode, 0) << made.errors;
  EXPECT_TRUE(executable(dir.path() / "s" / "reset.exe"));
  ProcessResult shown = runBuiltProgram((prefix() / "bin" / "harlow-inspect").string(), dir.path(), "", {"hgh", "s"});
  EXPECT_EQ(shown.exitCode, 0) << shown.errors;
}

// Each page renders without a single warning, and harlow(1) has its sections.
TEST_F(Installed, EveryManualPageRendersWithoutWarnings) {
  if (std::system("command -v groff >/dev/null 2>&1") != 0) GTEST_SKIP() << "groff is not installed";
  int pages = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(prefix() / "share" / "man")) {
    if (entry.is_directory()) continue;
    ++pages;
    ProcessResult rendered = runBuiltProgram("/bin/sh", dir.path(), "",
                                             {"-c", "groff -man -ww -z '" + entry.path().string() + "' 2>&1"});
    EXPECT_EQ(rendered.exitCode, 0) << entry.path();
    EXPECT_EQ(rendered.output, "") << entry.path();
  }
  EXPECT_EQ(pages, 5);
  if (std::system("command -v man >/dev/null 2>&1") != 0) GTEST_SKIP() << "man is not installed";
  fs::path page = prefix() / "share" / "man" / "man1" / "harlow.1";
  ProcessResult shown = runBuiltProgram("/bin/sh", dir.path(), "",
                                        {"-c", "MANWIDTH=80 man -l '" + page.string() + "' 2>&1"});
  EXPECT_EQ(shown.exitCode, 0) << shown.output;
  for (const char* section : {"CONFIGURATION", "FILES", "LOG", "EXIT STATUS", "NIGHTLY USE", "LOGFILE="})
    EXPECT_NE(shown.output.find(section), std::string::npos) << section;
}

// The man page's crontab line ends the message Harlow prints into a pipe
// (which has no line end) before its own note.
TEST_F(Installed, TheManPagesCronLineKeepsTheNoteOnItsOwnLine) {
  std::smatch match;
  std::string page = readWholeFile(fs::path(HARLOW_SOURCE_DIR) / "docs" / "harlow.1");
  ASSERT_TRUE(std::regex_search(page, match, std::regex(R"(\n30 3 \* \* \* ([^\n]*)\n)")));
  ASSERT_EQ(runBuiltProgram("make_sample", dir.path(), "", {"harlow"}).exitCode, 0);
  fs::path harlowDir = dir.path() / "harlow";
  std::string command = replaceAll(replaceAll(match[1], "/srv/harlow", harlowDir.string()), "/usr/local",
                                   prefix().string());
  fs::remove(harlowDir / "HARLOW.CFG");
  ProcessResult bad = asCronWould(dir.path(), command);
  EXPECT_EQ(bad.output, "Unable to find HARLOW.CFG\nharlow: exit code 1, see " + harlowDir.string() +
                            "/harlow.log\n");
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
  // Not the sample's own reset.exe: the installed one in <prefix>/lib/harlow,
  // found by harlow's own lookup beside its install, under cron's PATH.
  fs::remove(harlowDir / "reset.exe");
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
