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

// The fatal hook's text and the notices, with the line end a terminal
// gets; the exit routine that flushes them cannot be handed them. Built
// before main, so they outlive that routine.
struct ConsoleOutputs {
  HeldOutput fatalText{stdout};
  HeldOutput notices{stderr};
  bool lineEnd = false;
};
ConsoleOutputs outputs;

}  // namespace

// Both outputs carry names from outside (paths, file names): escaped, a
// newline or an escape sequence in one is shown, never obeyed.
void writeFatalText(const char* text) {
  std::string shown = escapeControlBytes(text);
  if (outputs.lineEnd && !shown.empty()) shown += '\n';
  outputs.fatalText.write(shown);
}

void setFatalTextDeferred(bool on) { outputs.fatalText.hold(on); }

void setFatalTextLineEnd(bool on) { outputs.lineEnd = on; }

void writeNotice(const char* text) { outputs.notices.write(escapeControlBytes(text) + '\n'); }

void setNoticesHeld(bool held) { outputs.notices.hold(held); }

void flushDeferredFatalText() {
  // The notices first: they tell what happened before the run ended.
  outputs.notices.release();
  outputs.fatalText.release();
}
