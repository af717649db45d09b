/*
 * Copies one regular file in 64 KiB blocks, checking the type on the open descriptor, so the file
 * judged is the file read.
 */
#include "platform/fs/KQRegularFileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool KQCopyRegularFileWithoutFollowing(const std::string& source, const std::string& destination) {
    const int in = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    bool ok = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode);
    const int out = ok ? ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600) : -1;
    ok = out >= 0;
    char buffer[64 * 1024];
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) break;
        ok = n > 0 && ::write(out, buffer, size_t(n)) == n;
    }
    ::close(in);
    if (out >= 0 && ::close(out) != 0) ok = false;
    // This deletes only a file made here, as O_EXCL leaves `out` negative when the name already
    // existed.
    if (!ok && out >= 0) ::unlink(destination.c_str());
    return ok;
}
