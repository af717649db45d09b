#pragma once

// Ending a process by its exact short name, through the launch layer's
// process table (never a pattern or a shell).

#include <string>

// Asks the process to end (a terminate signal). False when no process has
// that name or the signal fails; names longer than a short name never match.
bool XTKillProcessNamed(const std::string& name);
