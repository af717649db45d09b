#pragma once

// Building file errors of the base domain from POSIX failures.

#include <cstdint>
#include <string>

#include "platform/core/KQError.h"

namespace kq::detail {

// ENOENT -> 4, EEXIST -> 516, EACCES/EPERM -> 513, ENOSPC -> 640, others 512.
int64_t fileErrorCodeForErrno(int posixErrno);

// A KQBaseErrorDomain error with the path under KQFilePathErrorKey and, when
// posixErrno is non-zero, the POSIX error under KQUnderlyingErrorKey.
KQErrorRef fileError(int64_t code, const std::string& path, int posixErrno);
inline KQErrorRef fileErrorForErrno(int posixErrno, const std::string& path) {
    return fileError(fileErrorCodeForErrno(posixErrno), path, posixErrno);
}

}  // namespace kq::detail
