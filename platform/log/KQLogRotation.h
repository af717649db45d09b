#pragma once

// Internal to the log module: how a log file that reached its size moves
// aside, shared by the file sinks and stderr (KQLog.h) and the facility logs
// (KQFileLogging.h). "<base>.log" becomes "<base>.1.log", the one before
// "<base>.2.log" and so on; any other name gets ".1", ".2", … appended.

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace kq::detail {

std::string rotatedLogPath(const std::string& live, uint32_t n);

// Keeps `count` files in all (the live one among them): each moves one number
// up, the oldest replaced, and the live one becomes the first; with a count of
// 1 the live file is removed. Renames only, so a folder that refuses them
// changes nothing. 0, or the error of moving (removing) the live file.
int rotateLogFiles(const std::string& live, uint32_t count);

enum class LogRoom {
    Unchanged,  // the line fits (or the file is no regular file)
    Replaced,   // `fd` is a fresh live file now, or the one another writer made
    Emptied,    // the file could not move aside and was emptied in place
};

// Before `lineBytes` more would take the log file open at `fd` (named `path`)
// past `bound`, makes room under an exclusive lock on that file, so that two
// processes writing one log never both move it: the one that takes the lock
// second finds `path` naming another file and follows it instead. Where the
// file still is `path`'s, it moves aside (keeping `count` files) and `fd`, and
// `sharing` when it has the same file open, become a fresh live file opened
// with `openFlags` (O_CLOEXEC among them or not) and `mode`. When the folder
// refuses the move the file is emptied in place (`why` gets the reason): the
// move is tried again only once the file is full again, never on each line.
LogRoom makeRoomForLine(const std::string& path, int fd, uint64_t lineBytes, uint64_t bound, uint32_t count,
                        int sharing, int openFlags, mode_t mode, std::string* why);

// The line a log emptied in place starts with, saying why.
std::string emptiedLogNotice(const std::string& path, const std::string& why, uint64_t bound);

}  // namespace kq::detail
