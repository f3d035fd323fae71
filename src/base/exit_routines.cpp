#include "base/exit_routines.h"

#include <cstdlib>

namespace {

constexpr int stageCount = 3;
constexpr int routinesPerStage = 8;

// Plain arrays, not containers: the table must outlive every destructor of
// static storage, which the C library may run before the exit handler.
struct Stage {
  void (*routines[routinesPerStage])() = {};
  int count = 0;
};
struct ExitTable {
  Stage stages[stageCount];
  bool registered = false;  // with atexit
};
ExitTable table;

void runExitRoutines() {
  for (Stage& stage : table.stages) {
    for (int i = 0; i < stage.count; ++i) stage.routines[i]();
  }
}

}  // namespace

void atProcessExit(ExitStage which, void (*routine)()) {
  if (!table.registered) {
    table.registered = true;
    std::atexit(runExitRoutines);
  }
  Stage& stage = table.stages[static_cast<int>(which)];
  for (int i = 0; i < stage.count; ++i)
    if (stage.routines[i] == routine) return;
  if (stage.count == routinesPerStage) std::abort();  // a programming error, found by any test run
  stage.routines[stage.count++] = routine;
}
