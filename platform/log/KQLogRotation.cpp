#include "platform/log/KQLogRotation.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kq::detail {

std::string rotatedLogPath(const std::string& live, uint32_t n) {
    const bool named = live.size() > 4 && live.compare(live.size() - 4, 4, ".log") == 0;
    std::string path(live, 0, named ? live.size() - 4 : live.size());
    path.append(".").append(std::to_string(n));
    if (named) path.append(".log");
    return path;
}

int rotateLogFiles(const std::string& live, uint32_t count) {
    if (count <= 1) return ::unlink(live.c_str()) == 0 ? 0 : errno;
    for (uint32_t n = count - 1; n > 1; --n) ::rename(rotatedLogPath(live, n - 1).c_str(), rotatedLogPath(live, n).c_str());
    return ::rename(live.c_str(), rotatedLogPath(live, 1).c_str()) == 0 ? 0 : errno;
}

namespace {

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool fits(const struct stat& file, uint64_t lineBytes, uint64_t bound) {
    return !S_ISREG(file.st_mode) || file.st_size == 0 || static_cast<uint64_t>(file.st_size) + lineBytes <= bound;
}

// An exclusive lock on the file open at `fd`, taken through an open file of its own: stderr's is
// shared with the processes it was handed to, and a lock on a shared one would keep none of them out.
class FileLock {
public:
    explicit FileLock(int fd) {
        char own[40];
        std::snprintf(own, sizeof own, "/proc/self/fd/%d", fd);
        lock_ = ::open(own, O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (lock_ < 0) lock_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (lock_ < 0) return;  // out of descriptors: unlocked rather than no line
        while (::flock(lock_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FileLock() {
        if (lock_ >= 0) ::close(lock_);  // and the lock with it
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int lock_ = -1;
};

}  // namespace

LogRoom makeRoomForLine(const std::string& path, int fd, uint64_t lineBytes, uint64_t bound, uint32_t count,
                        int sharing, int openFlags, mode_t mode, std::string* why) {
    LogRoom outcome = LogRoom::Unchanged;
    // A file followed may be full already (its writer about to move it): a few turns at most.
    for (int turn = 0; turn < 4; ++turn) {
        struct stat open {};
        if (::fstat(fd, &open) != 0 || fits(open, lineBytes, bound)) return outcome;
        FileLock lock(fd);
        // Looked at again under the lock: the writer that had it may have emptied the file.
        if (::fstat(fd, &open) != 0 || fits(open, lineBytes, bound)) return outcome;
        struct stat named {};
        const bool ours = ::stat(path.c_str(), &named) == 0 && sameFile(named, open);
        if (ours) {
            const int error = rotateLogFiles(path, count);
            if (error != 0 && error != ENOENT) {
                // Nothing moved: emptied, the log stays within its bound.
                if (::ftruncate(fd, 0) != 0) return outcome;
                if (why) *why = std::strerror(error);
                return LogRoom::Emptied;
            }
        }
        // Close-on-exec while it is ours alone: `fd` gets the flag the caller asked for.
        const int fresh = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | openFlags, mode);
        if (fresh < 0) return outcome;
        const int dupFlags = openFlags & O_CLOEXEC;
        struct stat other {};
        if (sharing >= 0 && ::fstat(sharing, &other) == 0 && sameFile(other, open)) ::dup3(fresh, sharing, dupFlags);
        ::dup3(fresh, fd, dupFlags);
        ::close(fresh);
        outcome = LogRoom::Replaced;
        if (ours) return outcome;
    }
    return outcome;
}

std::string emptiedLogNotice(const std::string& path, const std::string& why, uint64_t bound) {
    return path + " cannot move aside (" + why + "): emptied to stay within " + std::to_string(bound) +
           " bytes, the lines before are lost; it moves again once full";
}

}  // namespace kq::detail
