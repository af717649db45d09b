/*
 * Answers questions about paths and accounts straight from POSIX calls. A failed stat or listing
 * comes back as an empty optional, with errno handed out only if the caller gave a pointer, which
 * stays untouched on success. The mapping of user ids rests on the same stat, applied to the state
 * root.
 */
#include "platform/fs/KQFileStatus.h"

#include <dirent.h>
#include <pwd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/fs/KQRoot.h"

std::optional<struct stat> KQStatPath(const std::string& path, int* errnoOut) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errnoOut) *errnoOut = errno;
        return std::nullopt;
    }
    return st;
}

std::optional<std::vector<std::string>> KQDirectoryEntriesWithoutHiddenFiles(const std::string& path, int* errnoOut) {
    DIR* dir = ::opendir(path.c_str());
    if (!dir) {
        if (errnoOut) *errnoOut = errno;
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string KQAccountNameForUserID(uid_t uid) {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // An unknown id is no error to getpwuid_r: it returns 0 and leaves the result null, hence both
    // tests.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return std::to_string(uid);
}

uid_t KQLocalUserIDForSystemUserID(uid_t systemUID) {
    if (systemUID != KQSystemOwnerUserID) return systemUID;
    auto st = KQStatPath(KQRoot::path());
    return st ? st->st_uid : ::getuid();
}
