#pragma once

// The crash-report annotation of this process: a message that a crash
// report of the process carries. Aborting writes it to standard error first,
// which stands in for the report here.

#include <string>

void KQCrashReportSetMessage(const std::string& message);
// "" when none was set.
std::string KQCrashReportMessage();
// Writes "crash annotation: <message>" to standard error and aborts.
[[noreturn]] void KQCrashReportAbort();
