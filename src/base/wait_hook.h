// Before the run waits (a retry pause for a file another program holds),
// whoever shows its progress brings that up to date: a display that draws
// at most so many times a second must not leave a stale screen in front of
// a person for the length of a wait.
#pragma once

void setBeforeWaitHook(void (*hook)());
void beforeWait();
