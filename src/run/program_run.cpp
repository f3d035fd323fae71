#include "run/program_run.h"

#include "config/run_config.h"
#include "display/message_box.h"
#include "display/progress_screen.h"
#include "run/fatal_error.h"

int runHarlow() {
  initWindows();
  mouseHide();  // for the whole run; clicks are still reported
  drawProgressScreen();
  // Faults found while starting up are shown in a box and wait for the
  // user; from the link checks on they go to standard output.
  FatalHandler keptHook = FatalErrorHook;
  FatalErrorHook = startupFatalHandler;
  loadConfiguration();
  FatalErrorHook = keptHook;
  closeProgressScreen();
  return 0;
}
