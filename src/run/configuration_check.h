// harlow --check: what a run started here would find, without the run.
// HARLOW.CFG and the Velmor files are read or only looked at (stat); nothing
// is created, written or locked, the log is not touched and the screen is
// not drawn, so every file keeps its bytes, names and times.
#pragma once

#include <string>
#include <vector>

enum class Finding {
  Note,        // as it should be, or a warning that does not change the run
  PassedOver,  // the run would pass over a link (exit code 3)
  Fatal,       // the run would end at start-up (exit code 1)
};

struct CheckLine {
  Finding finding = Finding::Note;
  std::string text;
};

struct CheckReport {
  std::vector<CheckLine> lines;
  // 1 when a line is fatal, else 3 when a link would be passed over, else 0.
  int exitCode() const;
};

// The check of the current directory as the Harlow directory.
CheckReport checkHarlowDirectory();

// Prints the report, one line per finding and a closing verdict, on
// standard output; returns its exit code.
int runConfigurationCheck();
