#pragma once

// The command-line rule of every program: --help prints the usage on stdout
// and exits 0; a command line the program does not understand prints the
// usage's synopsis on stderr and exits 2.
//
// A usage opens with its synopsis, "usage: <program> ..." and the lines that
// continue it (begun with seven spaces); then, indented, a sentence of what
// the program is and a line for each mode and option.

#include <string>

namespace kq {

// Whether the only argument after the program's name is "--help" or "-h".
bool commandLineAsksForHelp(int argc, char** argv);

// Prints `usage` (its lines, without a final newline) whole for a help
// request (stdout), or its synopsis and a pointer to --help for a bad command
// line (stderr); answers the exit status: 0 or 2.
int usageStatus(const std::string& usage, bool help);

// The synopsis lines of `usage` and a line that points to --help; the whole
// usage when it opens with no "usage: " line.
std::string usageSynopsis(const std::string& usage);

}  // namespace kq
