#pragma once

// File operations for code that acts with more rights than the owners of the
// files it touches: no symbolic link is followed in any component of a path.
// Every path is a system path ("/var/owner/Library/X", or one already under
// the state root); it is walked from the root's own directory one component
// at a time with O_NOFOLLOW, and the last component is acted on through its
// parent's descriptor (unlinkat, renameat2, fstatat and fchownat with
// AT_SYMLINK_NOFOLLOW). A link anywhere on the way fails with ELOOP; a ".."
// component is refused (EINVAL). A link as the last component is examined,
// moved, removed or re-owned itself, never its target.
//
// Failures are the file manager's errors (KQBaseErrorDomain, the path under
// KQFilePathErrorKey, the POSIX error underneath).
//
// Ownership: under the deterministic scheduler (tests) owners are read from
// KQNoFollowFilesTesting's chosen owners (the owner account by default) and
// changes are recorded instead of made, so tests need no root.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"

struct KQItemOwner {
    uint32_t uid = 0;
    uint32_t gid = 0;
    bool operator==(const KQItemOwner&) const = default;
};

class KQNoFollowFiles {
public:
    // The system's owner account: "<root>/etc/device.plist" keys
    // "OwnerAccountUID" and "OwnerAccountGID", 501 each when absent.
    static KQItemOwner ownerAccount();

    // False for a missing item or a link on the way; a link as the last
    // component exists (and is no directory).
    static bool itemExists(const std::string& path, bool* isDirectory = nullptr);
    // Names sorted bytewise; the directory itself must not be a link.
    static std::optional<std::vector<std::string>> contentsOfDirectory(const std::string& path,
                                                                       KQErrorRef* error = nullptr);
    // Missing components are made with mode 0755 (less the umask).
    static bool createDirectories(const std::string& path, KQErrorRef* error = nullptr);
    // The item and, for a directory, everything below it, by descriptor.
    static bool removeItem(const std::string& path, KQErrorRef* error = nullptr);
    // Refuses an existing destination (KQFileWriteFileExistsError).
    static bool moveItem(const std::string& source, const std::string& destination, KQErrorRef* error = nullptr);
    static std::optional<KQItemOwner> ownerOfItem(const std::string& path, KQErrorRef* error = nullptr);
    static bool setOwnerOfItem(const std::string& path, KQItemOwner owner, KQErrorRef* error = nullptr);
};
