#include "base/console_output.h"

#include <cstdio>
#include <string>

#include "base/exit_routines.h"
#include "base/printable_text.h"

namespace {

// One of the two outputs: straight out, or kept while the screen covers the
// terminal and written out once it is back.
struct HeldOutput {
  explicit HeldOutput(FILE* to) : stream(to) {}
  FILE* stream;
  bool held = false;
  std::string kept;

  void write(const std::string& text) {
    if (held) {
      kept += text;
      return;
    }
    fputs(text.c_str(), stream);
    fflush(stream);
  }
  void hold(bool on) {
    held = on;
    if (on) atProcessExit(ExitStage::PrintHeldMessage, flushDeferredFatalText);
  }
  void release() {
    held = false;
    if (kept.empty()) return;
    write(kept);
    kept.clear();
  }
};

// Built before main, so they outlive the exit routine that flushes them.
HeldOutput fatalText(stdout);
HeldOutput notices(stderr);
bool lineEnd = false;

}  // namespace

// Both outputs carry names from outside (paths, file names): escaped, a
// newline or an escape sequence in one is shown, never obeyed.
void writeFatalText(const char* text) {
  std::string shown = escapeControlBytes(text);
  if (lineEnd && !shown.empty()) shown += '\n';
  fatalText.write(shown);
}

void setFatalTextDeferred(bool on) { fatalText.hold(on); }

void setFatalTextLineEnd(bool on) { lineEnd = on; }

void writeNotice(const char* text) { notices.write(escapeControlBytes(text) + '\n'); }

void setNoticesHeld(bool held) { notices.hold(held); }

void flushDeferredFatalText() {
  // The notices first: they tell what happened before the run ended.
  notices.release();
  fatalText.release();
}
