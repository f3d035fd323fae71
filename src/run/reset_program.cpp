/*
 * Runs reset.exe between two child-program hooks; the second follows a failed start too.
 */
#include "run/reset_program.h"

#include "display/progress_screen.h"
#include "platform/system.h"

int runResetProgram() {
  beforeChildProgram();
  int result = platform::os().runProgram("reset.exe");
  afterChildProgram();
  return result;
}
