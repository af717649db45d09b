/*
 * Turns a POSIX errno into a base-domain error by choosing its code and nesting the original errno
 * beneath it.
 */
#include "platform/fs/KQFileErrors.h"

#include <cerrno>
#include <cstring>

namespace kq::detail {

int64_t fileErrorCodeForErrno(int posixErrno) {
    switch (posixErrno) {
        case ENOENT: return KQFileNoSuchFileError;
        case EEXIST: return KQFileWriteFileExistsError;
        case EACCES:
        case EPERM: return KQFileWriteNoPermissionError;
        case ENOSPC:
        case EDQUOT: return KQFileWriteOutOfSpaceError;
        default: return KQFileWriteUnknownError;
    }
}

KQErrorRef fileError(int64_t code, const std::string& path, int posixErrno) {
    KQDictionary info;
    info.set(KQFilePathErrorKey, path);
    if (posixErrno != 0) {
        KQDictionary posixInfo;
        // strerrordesc_np answers null for a number it does not know, and building a std::string
        // from null is undefined, hence the fallback text.
        posixInfo.set(KQLocalizedDescriptionKey, std::string(strerrordesc_np(posixErrno) ? strerrordesc_np(posixErrno) : "Unknown error"));
        info.set(KQUnderlyingErrorKey, KQError::make(KQPOSIXErrorDomain, posixErrno, posixInfo));
    }
    return KQError::make(KQBaseErrorDomain, code, info);
}

}  // namespace kq::detail
