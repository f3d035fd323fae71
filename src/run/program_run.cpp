#include "run/program_run.h"

int runHarlow() { return 0; }
