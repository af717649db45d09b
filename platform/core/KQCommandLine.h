#pragma once

// The command-line rule of every program: --help prints the usage on stdout
// and exits 0; a command line the program does not understand prints the
// usage on stderr and exits 2.

#include <string>

namespace kq {

// Whether the only argument after the program's name is "--help" or "-h".
bool commandLineAsksForHelp(int argc, char** argv);

// Prints `usage` (its lines, without a final newline) for a help request
// (stdout) or a bad command line (stderr), and answers the exit status: 0 or 2.
int usageStatus(const std::string& usage, bool help);

}  // namespace kq
