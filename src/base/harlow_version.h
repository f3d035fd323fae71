// The version shown by --help and --version of every program of the project,
// in the title bar, and written into the log.
#pragma once

inline constexpr char harlowVersion[] = "11.0";
