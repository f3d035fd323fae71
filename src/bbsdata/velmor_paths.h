// Where the Velmor data files lie: every name is relative to the Velmor main
// directory of the configuration, which the caller hands in.
#pragma once

#include <string>

// The main directory joined to a relative name such as "MWORK\MCONF.DAT".
// Velmor keeps paths in 81-byte buffers, so a joined path over
// maxPathLength characters ends the run with "Path too long: %s".
std::string velmorDataPath(const std::string& mainDirectory, const std::string& relativeName);

// Ends the run with "Path too long: %s" unless the path fits.
void requirePathFits(const std::string& path);

// "MWORK\M%04d.HDR" and "MWORK\M%04d.TXT" for conference n.
std::string headerFileName(int conference);
std::string messageTextFileName(int conference);
