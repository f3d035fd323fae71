// The fatal handler of the companion programs (reset.exe, other_node): the
// message goes to standard error behind the program's name, with a line end,
// and the program ends with exit code 1.
#pragma once

// The name shown in front of every message; set before installing the handler.
void setToolName(const char* name);
[[noreturn]] void toolFatalHandler(const char* message);
