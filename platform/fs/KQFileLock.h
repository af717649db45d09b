#pragma once

// An exclusive lock across processes on a lock file of its own (made if
// missing), held for as long as the object lives. A file that several
// programs read, change and write back takes one beside it, so no writer's
// change is lost under another's.

#include <string>

class KQFileLock {
public:
    // Waits for the lock; `locked()` says whether it was had.
    explicit KQFileLock(const std::string& lockPath);
    ~KQFileLock();
    KQFileLock(const KQFileLock&) = delete;
    KQFileLock& operator=(const KQFileLock&) = delete;

    bool locked() const { return fd_ >= 0; }
    // The errno of a lock not had.
    int error() const { return errno_; }

private:
    int fd_ = -1;
    int errno_ = 0;
};
