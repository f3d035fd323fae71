// Two FidoNet nodes on this machine, each a sample BBS with Harlow, crashmail
// and binkd set up by examples/node/configure.sh, exchanging mail over the
// loopback interface through examples/node/mailrun.sh: node A (1:234/5)
// calls, node B (1:234/6) answers with a binkd daemon. Every process the test
// starts is ended by its process id, and every wait is bounded.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixture/crashmail_peer.h"
#include "fixture/velmor_tree.h"
#include "harlow_process.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using namespace velmor_fixture;
using Clock = std::chrono::steady_clock;

// The sample BBS's conferences and users (make_sample).
constexpr int kEcho = 1, kNetmail = 3;
constexpr int kJohnSmith = 2, kBobBrown = 4;
const char* const kSampleSysop = "Harriet Vale";

const fs::path kExamples = fs::path(HARLOW_SOURCE_DIR) / "examples" / "node";

// A port nobody listens on now; binkd takes it a moment later.
int freeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

// Debian's binkd, where cron's PATH (/usr/bin:/bin) does not reach.
const char* const kBinkd = "/usr/sbin/binkd";

// A script with its standard error joined to its output, ended after two
// minutes whatever it waits for, in cron's environment: a short PATH and
// little else.
ProcessResult runScript(const fs::path& directory, const std::vector<std::string>& command) {
  std::vector<std::string> arguments{"-i", "PATH=/usr/bin:/bin", "SHELL=/bin/sh", "HOME=" + directory.string(),
                                     "/bin/sh", "-c", "exec timeout 120 \"$@\" 2>&1", "sh"};
  arguments.insert(arguments.end(), command.begin(), command.end());
  return runBuiltProgram("/usr/bin/env", directory, "", arguments);
}

size_t occurrences(const std::string& text, const std::string& needle) {
  size_t count = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

// True once the file holds the needle `count` times, false after 30 s.
bool waitForLog(const fs::path& file, const std::string& needle, size_t count) {
  for (auto deadline = Clock::now() + std::chrono::seconds(30); Clock::now() < deadline;) {
    if (occurrences(readWholeFile(file), needle) >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The processes whose command line names the file (a binkd left running).
std::vector<std::string> processesNaming(const fs::path& file) {
  std::vector<std::string> found;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    std::string commandLine = readWholeFile(entry.path() / "cmdline");
    for (char& c : commandLine)
      if (c == '\0') c = ' ';
    if (commandLine.find(file.string()) != std::string::npos)
      found.push_back(entry.path().filename().string() + ": " + commandLine);
  }
  return found;
}

// binkd -s in a session of its own; stop() ends it and the session children
// it forked, first politely, then for good.
class BinkdServer {
 public:
  explicit BinkdServer(const fs::path& config) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::string program = kBinkd, serverOnly = "-s", path = config.string();
    char* argv[] = {program.data(), serverOnly.data(), path.data(), nullptr};
    if (posix_spawn(&pid_, kBinkd, &actions, &attributes, argv, environ) != 0) pid_ = 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  BinkdServer(const BinkdServer&) = delete;
  BinkdServer& operator=(const BinkdServer&) = delete;
  ~BinkdServer() { stop(); }

  bool started() const { return pid_ > 0; }

  void stop() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    int status = 0;
    auto deadline = Clock::now() + std::chrono::seconds(5);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-pid_, SIGKILL);  // a session child still finishing
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
};

struct Node {
  std::string name, address, uplink;
  int port = 0, uplinkPort = 0;
  fs::path root{};
  fs::path bbs() const { return root / "bbs"; }  // the sample BBS, the Harlow directory
  fs::path velmor() const { return bbs() / "BBS"; }
  fs::path mail() const { return root / "node"; }  // NODE: mail directories, configurations, logs
  fs::path echoDir() const { return mail() / "echo" / "node.test"; }
  fs::path netmailDir() const { return mail() / "netmail"; }
  fs::path binkdLog() const { return mail() / "log" / "binkd.log"; }
  fs::path binkdOutput() const { return mail() / "log" / "binkd.out"; }  // what binkd prints itself
  fs::path runLog() const { return mail() / "log" / "mailrun.log"; }
  std::string tagline() const { return "Node " + name + " BBS"; }
};

std::vector<std::string> fileNames(const fs::path& directory) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const PostedMessage* findBySubject(const std::vector<PostedMessage>& messages, const std::string& subject) {
  for (const PostedMessage& message : messages)
    if (message.subject == subject) return &message;
  return nullptr;
}

size_t countBySubject(const std::vector<PostedMessage>& messages, const std::string& subject) {
  return static_cast<size_t>(std::count_if(messages.begin(), messages.end(),
                                           [&](const PostedMessage& m) { return m.subject == subject; }));
}

// The text of a message Harlow exported and the other side posted: the lines
// as written, the empty line and the tear and origin lines of the export (an
// empty line is posted as one blank), and nothing of the network's.
std::string asPosted(const std::vector<std::string>& lines, const Node& from) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r";
  return text + " \r--- Harlow v11.0\r * Origin: " + from.tagline() + " (" + from.address + ")\r";
}

void expectNoNetworkLines(const PostedMessage& message) {
  EXPECT_EQ(message.text.find('\x01'), std::string::npos) << message.text;
  EXPECT_EQ(message.text.find("SEEN-BY"), std::string::npos) << message.text;
  EXPECT_EQ(message.text.find("PATH:"), std::string::npos) << message.text;
}

class TwoNodes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!CrashmailPeer::available() || access(kBinkd, X_OK) != 0)
      GTEST_SKIP() << "crashmail or " << kBinkd << " is not installed (scripts/install-deps.sh installs both)";
    a.port = freeLoopbackPort();
    do b.port = freeLoopbackPort();
    while (b.port == a.port);
    ASSERT_GT(a.port, 0);
    ASSERT_GT(b.port, 0);
    a.uplinkPort = b.port;
    b.uplinkPort = a.port;
    a.root = dir.path() / "a";
    b.root = dir.path() / "b";
    configure(a, "call");
    configure(b, "daemon");
  }

  void TearDown() override {
    if (server) server->stop();
    for (const Node* node : {&a, &b})
      EXPECT_TRUE(processesNaming(node->mail() / "binkd.cfg").empty()) << "a binkd of node " << node->name << " is left";
  }

  // A sample BBS configured from the example as the README tells: the vars,
  // configure.sh, and a fresh HARLOW.HGH from reset.exe, so that only what
  // the test posts goes out.
  void configure(const Node& node, const std::string& binkdMode) {
    fs::create_directories(node.root);
    ProcessResult sample = runBuiltProgram("make_sample", node.root, "", {node.bbs().string()});
    ASSERT_EQ(sample.exitCode, 0) << sample.output;
    fs::path vars = node.root / "node.vars";
    writeWholeFile(vars, "NODE=" + node.mail().string() + "\nHARLOW_DIR=" + node.bbs().string() +
                             "\nHARLOW=" + builtProgram("harlow") + "\nVELMOR=" + node.velmor().string() +
                             "\nADDRESS=" + node.address + "\nUPLINK=" + node.uplink +
                             "\nUPLINK_HOST=127.0.0.1:" + std::to_string(node.uplinkPort) +
                             "\nPASSWORD=LoopPass7\nLISTEN=127.0.0.1\nPORT=" + std::to_string(node.port) +
                             "\nBINKD_MODE=" + binkdMode + "\nCALL_TIMEOUT=30\nSYSOP=\"" + kSampleSysop +
                             "\"\nSTATION=\"" + node.tagline() + "\"\nTAGLINE=\"" + node.tagline() +
                             "\"\nECHO_TAG=NODE.TEST\nECHO_CONF=1\nNETMAIL_CONF=3\n");
    ProcessResult configured = runScript(node.root, {(kExamples / "configure.sh").string(), vars.string()});
    ASSERT_EQ(configured.exitCode, 0) << configured.output;
    for (const std::string& step : {"cd " + node.bbs().string() + " && " + (node.bbs() / "reset.exe").string(),
                                    "*/30 * * * * " + (node.mail() / "mailrun.sh").string()})
      EXPECT_NE(configured.output.find(step), std::string::npos) << step << "\n" << configured.output;
    fs::remove(node.bbs() / "HARLOW.HGH");
    ProcessResult reset = runBuiltProgram((node.bbs() / "reset.exe").string(), node.bbs());
    ASSERT_EQ(reset.exitCode, 0) << reset.output;
  }

  ProcessResult mailRun(const Node& node) {
    return runScript(node.root, {(kExamples / "mailrun.sh").string(), (node.mail() / "mailrun.conf").string()});
  }
  void mailRunOk(const Node& node) {
    ProcessResult run = mailRun(node);
    ASSERT_EQ(run.exitCode, 0) << "node " << node.name << ": " << run.output << "\n" << readWholeFile(node.runLog());
    ASSERT_EQ(run.output, "") << "a good run is silent under cron";
  }

  void startServer() {
    server.emplace(b.mail() / "binkd.cfg");
    ASSERT_TRUE(server->started());
    ASSERT_TRUE(waitForLog(b.binkdLog(), "listen on 127.0.0.1:" + std::to_string(b.port), 1))
        << readWholeFile(b.binkdLog());
  }

  // One exchange: B packs, A calls (sending and fetching), B tosses what its
  // daemon received once the session is over on its side too.
  void exchange(size_t session) {
    mailRunOk(b);
    mailRunOk(a);
    ASSERT_TRUE(waitForLog(b.binkdLog(), "done (from " + a.address + "@fidonet, OK", session))
        << readWholeFile(b.binkdLog());
    mailRunOk(b);
  }

  TempDir dir;
  Node a{.name = "A", .address = "1:234/5", .uplink = "1:234/6"};
  Node b{.name = "B", .address = "1:234/6", .uplink = "1:234/5"};
  std::optional<BinkdServer> server;
};

TEST_F(TwoNodes, EchomailAndNetmailCrossBothWaysOnceAndNothingComesBack) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  const std::vector<std::string> rideLines = {"Hello Node B,", "", "the ride starts at nine.", "John"};
  postToTree(a.velmor(), kEcho, {.from = "John Smith", .to = "All", .subject = "Weekend Ride",
                                 .dateText = "03/04/24 19:30", .lines = rideLines, .status = networkMessage});
  postToTree(a.velmor(), kNetmail, {.from = "John Smith", .to = "Bob Brown", .subject = "Your Modem",
                                    .dateText = "03/04/24 19:35", .lines = {"Bob,", "it is fixed."},
                                    .status = networkMessage, .fromAddress = {1, 234, 5, 0},
                                    .toAddress = {1, 234, 6, 0}});
  postToTree(b.velmor(), kEcho, {.from = "Sysop", .to = "All", .subject = "Board News",
                                 .dateText = "03/05/24 08:00", .lines = {"New files are online."},
                                 .status = networkMessage});
  postToTree(b.velmor(), kNetmail, {.from = "Alice Jones", .to = "John Smith", .subject = "Re: Your Question",
                                    .dateText = "03/05/24 08:10", .lines = {"John,", "yes, on Friday."},
                                    .status = networkMessage, .fromAddress = {1, 234, 6, 0},
                                    .toAddress = {1, 234, 5, 0}});
  int16_t bobWaiting = readWaitingCount(b.velmor(), kBobBrown, kNetmail);
  int16_t johnWaiting = readWaitingCount(a.velmor(), kJohnSmith, kNetmail);

  ASSERT_NO_FATAL_FAILURE(exchange(1));
  // Under cron's PATH the mail run found binkd in /usr/sbin: its session is
  // in binkd's log, and what it printed itself is kept beside it.
  EXPECT_NE(readWholeFile(a.binkdLog()).find("done (to 1:234/6@fidonet, OK"), std::string::npos)
      << readWholeFile(a.binkdLog());
  EXPECT_NE(readWholeFile(a.binkdOutput()).find("binkd -p -P 1:234/6 "), std::string::npos)
      << readWholeFile(a.binkdOutput());

  // A's echomail on B, and B's on A under B's sysop's name.
  std::vector<PostedMessage> echoOnB = readPostedMessages(b.velmor(), kEcho);
  const PostedMessage* ride = findBySubject(echoOnB, "Weekend Ride");
  ASSERT_NE(ride, nullptr);
  EXPECT_EQ(ride->from, "John Smith");
  EXPECT_EQ(ride->to, "All");
  EXPECT_EQ(ride->dateText, "03/04/24 19:30");
  EXPECT_EQ(ride->text, asPosted({"Hello Node B,", " ", "the ride starts at nine.", "John"}, a));
  expectNoNetworkLines(*ride);
  std::vector<PostedMessage> echoOnA = readPostedMessages(a.velmor(), kEcho);
  const PostedMessage* news = findBySubject(echoOnA, "Board News");
  ASSERT_NE(news, nullptr);
  EXPECT_EQ(news->from, kSampleSysop);
  EXPECT_EQ(news->dateText, "03/05/24 08:00");
  EXPECT_EQ(news->text, asPosted({"New files are online."}, b));
  expectNoNetworkLines(*news);

  // Netmail both ways, between the right addresses, counted for the addressee.
  // (crashmail's Via line leaves one more line holding a blank.)
  std::vector<PostedMessage> netmailOnB = readPostedMessages(b.velmor(), kNetmail);
  const PostedMessage* modem = findBySubject(netmailOnB, "Your Modem");
  ASSERT_NE(modem, nullptr);
  EXPECT_EQ(modem->from, "John Smith");
  EXPECT_EQ(modem->to, "Bob Brown");
  EXPECT_EQ(modem->addresses, (std::vector<int16_t>{1, 234, 5, 0, 1, 234, 6, 0}));
  EXPECT_EQ(modem->text, asPosted({"Bob,", "it is fixed."}, a) + " \r");
  expectNoNetworkLines(*modem);
  EXPECT_EQ(readWaitingCount(b.velmor(), kBobBrown, kNetmail), bobWaiting + 1);
  std::vector<PostedMessage> netmailOnA = readPostedMessages(a.velmor(), kNetmail);
  const PostedMessage* answer = findBySubject(netmailOnA, "Re: Your Question");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->from, "Alice Jones");
  EXPECT_EQ(answer->to, "John Smith");
  EXPECT_EQ(answer->addresses, (std::vector<int16_t>{1, 234, 6, 0, 1, 234, 5, 0}));
  EXPECT_EQ(readWaitingCount(a.velmor(), kJohnSmith, kNetmail), johnWaiting + 1);
  // Harlow's sent netmail is gone (ALLOWKILLSENT); the tossed copy stays.
  EXPECT_EQ(fileNames(a.netmailDir()).size(), 1u);

  // A second exchange moves and posts nothing, and no message went back to
  // where it came from.
  std::vector<std::string> echoFilesA = fileNames(a.echoDir()), echoFilesB = fileNames(b.echoDir());
  ASSERT_NO_FATAL_FAILURE(exchange(2));
  std::string lastCall = readWholeFile(a.binkdLog());
  lastCall = lastCall.substr(lastCall.rfind("done (to "));
  EXPECT_EQ(lastCall.rfind("done (to 1:234/6@fidonet, OK, S/R: 0/0", 0), 0u) << lastCall;
  EXPECT_EQ(fileNames(a.echoDir()), echoFilesA);
  EXPECT_EQ(fileNames(b.echoDir()), echoFilesB);
  for (const Node* node : {&a, &b}) {
    SCOPED_TRACE("node " + node->name);
    EXPECT_TRUE(fileNames(node->mail() / "outbound").empty());
    EXPECT_TRUE(fileNames(node->mail() / "inbound").empty());
    EXPECT_TRUE(fileNames(node->mail() / "insecure").empty());
    EXPECT_TRUE(fileNames(node->mail() / "crashmail" / "bad").empty());
  }
  echoOnA = readPostedMessages(a.velmor(), kEcho);
  echoOnB = readPostedMessages(b.velmor(), kEcho);
  EXPECT_EQ(countBySubject(echoOnA, "Weekend Ride"), 1u);
  EXPECT_EQ(countBySubject(echoOnA, "Board News"), 1u);
  EXPECT_EQ(countBySubject(echoOnB, "Weekend Ride"), 1u);
  EXPECT_EQ(countBySubject(echoOnB, "Board News"), 1u);
  EXPECT_EQ(countBySubject(readPostedMessages(a.velmor(), kNetmail), "Your Modem"), 1u);
  EXPECT_EQ(countBySubject(readPostedMessages(b.velmor(), kNetmail), "Re: Your Question"), 1u);
}

// crashmail and binkd exit 0 when they fail; the mail run must still stop at
// the step that failed, say why, and leave the later steps undone.
TEST_F(TwoNodes, MailRunStopsAtTheFirstFailedStep) {
  struct Case {
    const char* what;
    std::function<void()> breakIt;
    std::string message;    // in the run's output
    const char* notReached; // a step the run's log must not show
  };
  fs::path prefs = a.mail() / "crashmail.prefs";
  std::string goodPrefs = readWholeFile(prefs), goodBinkd = readWholeFile(a.mail() / "binkd.cfg");
  const Case cases[] = {
      {"nobody answers the call", [] {}, "binkd: the call to 1:234/6 did not go through", "crashmail TOSS"},
      {"netmail without a route is lost",
       [&] {
         std::string noRoute = goodPrefs;
         noRoute.insert(noRoute.find("ROUTE \"*:*/*.*\""), ";");
         writeWholeFile(prefs, noRoute);
         postToTree(a.velmor(), kNetmail, {.from = "John Smith", .to = "Dave Miller", .subject = "Lost",
                                           .status = networkMessage, .fromAddress = {1, 234, 5, 0},
                                           .toAddress = {1, 100, 200, 0}});
       },
       "crashmail SCAN reported", "binkd"},
      {"binkd refuses its configuration",
       [&] {
         std::string config = readWholeFile(a.mail() / "binkd.cfg");
         writeWholeFile(a.mail() / "binkd.cfg", "bogus-keyword 1\n" + config);
       },
       "binkd: the call to 1:234/6 did not go through (exit code 1; see " + a.binkdOutput().string() +
           "): bogus-keyword: unknown keyword", "crashmail TOSS"},
      {"harlow cannot start", [&] { fs::rename(a.velmor(), a.root / "moved"); }, "harlow (export) ended with exit code 1",
       "crashmail SCAN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeWholeFile(prefs, goodPrefs);
    writeWholeFile(a.mail() / "binkd.cfg", goodBinkd);
    fs::remove(a.runLog());
    c.breakIt();
    ProcessResult run = mailRun(a);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("mailrun: FAILED: " + c.message), std::string::npos) << run.output;
    std::string log = readWholeFile(a.runLog());
    EXPECT_NE(log.find("FAILED: " + c.message), std::string::npos) << log;
    EXPECT_EQ(log.find(std::string(c.notReached) + ":"), std::string::npos) << log;
  }
  // In daemon mode the run checks that the daemon is up.
  ProcessResult run = mailRun(b);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("binkd: no daemon is running"), std::string::npos) << run.output;
}

// configure.sh refuses what the node would run but is not there, naming it,
// before it writes anything.
TEST(NodeConfigure, RefusesPathsThatDoNotExist) {
  TempDir dir;
  fs::create_directories(dir.path() / "harlow");
  fs::create_directories(dir.path() / "velmor");
  std::string good = "NODE=" + (dir.path() / "node").string() + "\nHARLOW_DIR=" + (dir.path() / "harlow").string() +
                     "\nHARLOW=" + builtProgram("harlow") + "\nVELMOR=" + (dir.path() / "velmor").string() +
                     "\nADDRESS=1:234/5\nUPLINK=1:234/6\nUPLINK_HOST=127.0.0.1:24554\nPASSWORD=pw\nLISTEN=127.0.0.1"
                     "\nPORT=24554\nSYSOP=S\nSTATION=S\nTAGLINE=T\nECHO_TAG=A.B\nECHO_CONF=1\nNETMAIL_CONF=3\n";
  struct Case {
    std::string key, missing, message;
  };
  const Case cases[] = {
      {"HARLOW_DIR", (dir.path() / "nope").string(), "HARLOW_DIR does not exist: "},
      {"VELMOR", (dir.path() / "BBS").string(), "VELMOR is not a directory: "},
      {"HARLOW", (dir.path() / "harlow" / "harlow").string(), "HARLOW is not an executable program: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    writeWholeFile(dir.path() / "node.vars", good + c.key + "=" + c.missing + "\n");
    ProcessResult refused = runScript(dir.path(), {(kExamples / "configure.sh").string(), "node.vars"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.output.find("configure.sh: " + c.message + c.missing), std::string::npos) << refused.output;
    EXPECT_FALSE(fs::exists(dir.path() / "node"));
    EXPECT_FALSE(fs::exists(dir.path() / "harlow" / "HARLOW.CFG"));
  }
}

}  // namespace
