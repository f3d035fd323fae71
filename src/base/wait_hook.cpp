/*
 * Keeps one replaceable callback to run before a wait; null means none.
 */
#include "base/wait_hook.h"

namespace {
void (*beforeWaitHook)() = nullptr;
}  // namespace

void setBeforeWaitHook(void (*hook)()) { beforeWaitHook = hook; }

void beforeWait() {
  if (beforeWaitHook != nullptr) beforeWaitHook();
}
