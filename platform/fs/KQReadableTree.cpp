#include "platform/fs/KQReadableTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

struct Reader {
    uint32_t uid;
    std::vector<gid_t> groups;

    static Reader forUser(uint32_t uid) {
        Reader reader{uid, {}};
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
            int count = 32;
            reader.groups.resize(count);
            if (getgrouplist(found->pw_name, found->pw_gid, reader.groups.data(), &count) < 0) {
                reader.groups.resize(count);
                getgrouplist(found->pw_name, found->pw_gid, reader.groups.data(), &count);
            }
            reader.groups.resize(count);
        }
        return reader;
    }

    // `need` is a mask of the "other" bits (4 read, 1 search).
    bool may(const struct stat& st, mode_t need) const {
        if (uid == 0) return true;
        mode_t bits;
        if (st.st_uid == uid) {
            bits = (st.st_mode >> 6) & 7;
        } else if (std::find(groups.begin(), groups.end(), st.st_gid) != groups.end()) {
            bits = (st.st_mode >> 3) & 7;
        } else {
            bits = st.st_mode & 7;
        }
        return (bits & need) == need;
    }
};

bool fail(std::string* reason, const std::string& path, const char* what) {
    if (reason) *reason = path + ": " + what;
    return false;
}

// `fd` is an open directory; owns it.
bool walk(int fd, const std::string& path, const Reader& reader, std::string* reason, int depth) {
    if (depth > 64) {
        close(fd);
        return fail(reason, path, "too deep");
    }
    struct stat st{};
    if (fstat(fd, &st) != 0 || !reader.may(st, 5)) {
        close(fd);
        return fail(reason, path, "folder not readable");
    }
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return fail(reason, path, std::strerror(errno));
    }
    bool ok = true;
    while (ok) {
        errno = 0;
        dirent* entry = readdir(dir);
        if (!entry) {
            if (errno != 0) ok = fail(reason, path, std::strerror(errno));
            break;
        }
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string child = path + "/" + name;
        struct stat cst{};
        if (fstatat(dirfd(dir), name.c_str(), &cst, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = fail(reason, child, std::strerror(errno));
        } else if (S_ISLNK(cst.st_mode)) {
            continue;
        } else if (S_ISREG(cst.st_mode)) {
            if (!reader.may(cst, 4)) ok = fail(reason, child, "file not readable");
        } else if (S_ISDIR(cst.st_mode)) {
            int cfd = openat(dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (cfd < 0) {
                ok = fail(reason, child, std::strerror(errno));
            } else {
                ok = walk(cfd, child, reader, reason, depth + 1);
            }
        } else {
            ok = fail(reason, child, "not a file or folder");
        }
    }
    closedir(dir);
    return ok;
}

}  // namespace

bool KQUserCanReadTree(const std::string& path, uint32_t uid, std::string* reason) {
    if (path.empty() || path[0] != '/') return fail(reason, path, "not an absolute path");
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail(reason, path, errno == ELOOP || errno == ENOTDIR ? "not a folder" : std::strerror(errno));
    return walk(fd, path, Reader::forUser(uid), reason, 0);
}
