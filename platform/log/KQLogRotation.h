#pragma once

// Internal to the log module: how a log file that reached its size moves
// aside, shared by the file sinks (KQLog.h) and the facility logs
// (KQFileLogging.h). "<base>.log" becomes "<base>.1.log", the one before
// "<base>.2.log" and so on; any other name gets ".1", ".2", … appended.

#include <cstdint>
#include <string>

namespace kq::detail {

std::string rotatedLogPath(const std::string& live, uint32_t n);

// Keeps `count` files in all (the live one among them): the oldest goes, each
// other moves one number up and the live one becomes the first; with a count
// of 1 the live file is removed. The caller opens a fresh live file.
void rotateLogFiles(const std::string& live, uint32_t count);

}  // namespace kq::detail
