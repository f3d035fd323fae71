#include "run/program_run.h"

#include "config/run_config.h"

int runHarlow() {
  loadConfiguration();
  return 0;
}
