#include "run/program_run.h"

// Harlow reads no command line: everything comes from HARLOW.CFG.
int main() { return runHarlow(); }
