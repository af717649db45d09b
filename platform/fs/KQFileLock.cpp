/*
 * Opens the lock file and blocks in flock, folding either failure into a negative descriptor plus
 * a saved errno.
 */
#include "platform/fs/KQFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

KQFileLock::KQFileLock(const std::string& lockPath) {
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        errno_ = errno;
        return;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
        // A signal can interrupt the wait, which is then simply resumed.
        if (errno != EINTR) {
            errno_ = errno;
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
}

KQFileLock::~KQFileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the flock
}
