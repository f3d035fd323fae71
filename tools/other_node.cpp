// other_node: another BBS node working on the same files as Harlow, with the
// same sharing modes and region locks (it goes through the program's own
// shared-file and record code), so tests can make Harlow meet a second
// writer at a moment of their choosing.
//
//   other_node hold-record <velmor dir> <file> <record> <size> <seconds>
//       Locks the bytes of record <record> (records of <size> bytes,
//       numbered from 1) of <file>, a name under the Velmor main directory
//       such as MWORK\MCONF.DAT.
//   other_node hold-denywrite <path> <seconds>
//       Opens the file (a stored message, say) with deny-write.
//   other_node post <velmor dir> <conference> <count> [pause ms] [from name]
//       Posts <count> local network messages into the conference as a Velmor
//       node does: read the conference record, raise highestMsgNumber and
//       write it back, append the text under its lock, append the header
//       under its lock.
//
// Every mode prints "ready" on standard output once it holds what it holds
// (post: once its files are open). A hold ends after <seconds> or as soon
// as a line arrives on standard input, whichever is first; it then prints
// "released". post starts posting on a line on standard input or at its
// end (so it starts at once with input from /dev/null), and prints "posted
// <first number> <last number>" when done. Faults end the tool with a line
// on standard error and exit code 1.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "base/fatal_error.h"
#include "bbsdata/message_base.h"
#include "bbsdata/user_files.h"
#include "bbsdata/velmor_files.h"
#include "bbsdata/velmor_paths.h"
#include "config/run_config.h"
#include "sharedio/shared_io.h"
#include "tool_fatal_handler.h"

namespace {

void say(const char* text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The first line of standard input (or its end), seen by a reader thread;
// the thread is left blocked in its read when the tool ends first.
class InputSignal {
 public:
  InputSignal() {
    std::thread([this] {
      std::string line;
      bool gotLine = static_cast<bool>(std::getline(std::cin, line));
      std::lock_guard<std::mutex> lock(mutex_);
      arrived_ = true;
      wasLine_ = gotLine;
      changed_.notify_all();
    }).detach();
  }
  // True when a line arrived within the time; the end of input does not
  // count as a line.
  bool lineWithin(std::chrono::milliseconds time) {
    std::unique_lock<std::mutex> lock(mutex_);
    auto deadline = std::chrono::steady_clock::now() + time;
    for (;;) {
      if (arrived_ && wasLine_) return true;
      if (arrived_) {
        // Input ended: nothing will come, wait out the time.
        lock.unlock();
        std::this_thread::sleep_until(deadline);
        return false;
      }
      if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && !arrived_) return false;
    }
  }
  void lineOrEnd() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return arrived_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool arrived_ = false;
  bool wasLine_ = false;
};

InputSignal& input() {
  static InputSignal* signal = new InputSignal;  // its thread may outlive main
  return *signal;
}

std::chrono::milliseconds secondsArgument(const char* text) {
  return std::chrono::milliseconds(static_cast<long long>(std::atof(text) * 1000));
}

void holdFor(std::chrono::milliseconds time) {
  say("ready");
  input().lineWithin(time);
}

int holdRecord(const std::string& velmor, const std::string& file, long record, long size, const char* seconds) {
  detectFileSharing();
  if (!sharingActive()) fatalError("no region locks on this system");
  std::string path = velmorDataPath(velmor, file);
  StreamHandle stream = openShared(path, "r+b", ShareMode::DenyNone);
  if (!stream) fatalError("cannot open %s", path.c_str());
  int64_t offset = static_cast<int64_t>(record - 1) * size;
  if (!stream->tryLock(offset, size)) fatalError("record %ld of %s is locked already", record, path.c_str());
  holdFor(secondsArgument(seconds));
  stream->unlock(offset, size);
  stream.reset();  // closed before the caller is told it may go on
  say("released");
  return 0;
}

int holdDenyWrite(const std::string& path, const char* seconds) {
  StreamHandle stream = openShared(path, "r+b", ShareMode::DenyWrite);
  if (!stream) fatalError("cannot open %s with deny-write", path.c_str());
  holdFor(secondsArgument(seconds));
  stream.reset();  // closed before the caller is told it may go on
  say("released");
  return 0;
}

// The subject counts the node's own postings ("Other Node post 1", ...), so
// each is found in the base whatever message number it got.
void buildHeader(HeaderFile& headerFile, int32_t number, int posting, const std::string& from) {
  headerFile.clearRecord();
  MessageHeaderRecord& header = headerFile.record;
  char subject[64];
  std::snprintf(subject, sizeof subject, "%s post %d", from.c_str(), posting);
  header.setFromName(from);
  header.setToName("All");
  header.setSubjectText(subject);
  header.setDateText("01/15/94 10:30");
  header.setStatusBit(MessageHeaderRecord::networkBit, 1);
  header.setMsgNumber(number);
  header.setFromHash(nameHash(from));
  header.setToHash(nameHash("All"));
}

int post(const std::string& velmor, int conference, int count, int pauseMilliseconds, const std::string& from) {
  VelmorBase base(velmor);
  detectFileSharing();
  base.openConferenceFile();
  HeaderFile headerFile;
  headerFile.open(base, conference);
  StreamHandle textFile = openMessageTextFile(base, conference);
  say("ready");
  input().lineOrEnd();

  int32_t first = 0, last = 0;
  for (int i = 0; i < count; ++i) {
    if (i > 0 && pauseMilliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMilliseconds));
    base.readConferenceRecord(static_cast<int16_t>(conference));
    int32_t number = base.conferenceFile.record.highestMsgNumber() + 1;
    base.conferenceFile.record.setHighestMsgNumber(number);
    base.writeConferenceRecord(static_cast<int16_t>(conference));

    // The number in the text tells which posting wrote it, also when
    // another writer took the same message number.
    std::string text = "Posted on another node as " + std::to_string(number) + "\rsecond line\r";
    buildHeader(headerFile, number, i + 1, from);
    TextPlacement placement = appendMessageText(textFile.get(), text.c_str(), text.size());
    if (!placement.written) fatalError("text of %d not written", number);
    headerFile.record.setTextOffset(placement.textOffset);
    headerFile.record.setTextLength(placement.textLength);
    headerFile.write(headerFile.usableCount() + 1);
    if (i == 0) first = number;
    last = number;
  }
  textFile.reset();
  headerFile.close();
  closeRecordFile(base.conferenceFile);
  std::printf("posted %d %d\n", first, last);
  std::fflush(stdout);
  return 0;
}

int usage() {
  std::fputs(
      "usage: other_node hold-record <velmor dir> <file> <record> <size> <seconds>\n"
      "       other_node hold-denywrite <path> <seconds>\n"
      "       other_node post <velmor dir> <conference> <count> [pause ms] [from name]\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  setToolName("other_node");
  FatalErrorHook = toolFatalHandler;
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "hold-record" && argc == 7)
    return holdRecord(argv[2], argv[3], std::atol(argv[4]), std::atol(argv[5]), argv[6]);
  if (mode == "hold-denywrite" && argc == 4) {
    detectFileSharing();
    return holdDenyWrite(argv[2], argv[3]);
  }
  if (mode == "post" && argc >= 5 && argc <= 7)
    return post(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argc > 5 ? std::atoi(argv[5]) : 0,
                argc > 6 ? argv[6] : "Other Node");
  return usage();
}
