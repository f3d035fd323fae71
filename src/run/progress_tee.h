// Hands every progress event to two listeners in turn: the screen, then the
// log.
#pragma once

#include "base/run_progress.h"

// Forwards each event to first_ and returns from it before second_ is called, so the constructor's
// argument order decides who hears an event first. Both listeners are held by reference and not
// owned: they must outlive the tee. A new RunProgress event needs its own override here that calls
// both, or one listener would miss it.
class ProgressTee : public RunProgress {
 public:
  ProgressTee(RunProgress& first, RunProgress& second) : first_(first), second_(second) {}

  void conferenceStarted(int16_t conference, const std::string& name, const std::string& echoDirectory) override {
    first_.conferenceStarted(conference, name, echoDirectory);
    second_.conferenceStarted(conference, name, echoDirectory);
  }
  void exportStarted() override {
    first_.exportStarted();
    second_.exportStarted();
  }
  void exported(int32_t total) override {
    first_.exported(total);
    second_.exported(total);
  }
  void importStarted() override {
    first_.importStarted();
    second_.importStarted();
  }
  void imported(int32_t partsTotal) override {
    first_.imported(partsTotal);
    second_.imported(partsTotal);
  }
  void conferenceFinished(const ConferenceCounts& counts) override {
    first_.conferenceFinished(counts);
    second_.conferenceFinished(counts);
  }
  void runStarted() override {
    first_.runStarted();
    second_.runStarted();
  }
  void ignoredLine(int lineNumber, const std::string& text, const std::string& reason) override {
    first_.ignoredLine(lineNumber, text, reason);
    second_.ignoredLine(lineNumber, text, reason);
  }
  void messageHandled(MessageFate fate, const MessageSummary& message) override {
    first_.messageHandled(fate, message);
    second_.messageHandled(fate, message);
  }
  // One interested listener is enough. The other then gets messageHandled calls as well, although
  // it answered false, and has to drop them itself, as RunLog does below level 2.
  bool followsMessages() const override { return first_.followsMessages() || second_.followsMessages(); }
  void leftAlone(const std::string& fileName, const std::string& why) override {
    first_.leftAlone(fileName, why);
    second_.leftAlone(fileName, why);
  }
  void warning(const std::string& text) override {
    first_.warning(text);
    second_.warning(text);
  }
  // If the first listener does not return from this call, the second never hears of the fatal
  // error.
  void fatal(const std::string& phase, const std::string& message) override {
    first_.fatal(phase, message);
    second_.fatal(phase, message);
  }
  void runEnded(int exitCode) override {
    first_.runEnded(exitCode);
    second_.runEnded(exitCode);
  }

 private:
  RunProgress& first_;
  RunProgress& second_;
};
