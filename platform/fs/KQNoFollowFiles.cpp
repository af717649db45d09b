/*
 * Works on items below the state root without following a symbolic link there. A path is split
 * into components, each directory is opened relative to the descriptor of the one before, and the
 * last name is then acted on relative to its parent's descriptor, so swapping a directory for a
 * link midway cannot redirect the operation. Under the deterministic scheduler, ownership is kept
 * in mutex-guarded tables instead of on disk, and a reset hook empties them.
 */
#include "platform/fs/KQNoFollowFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQFileErrors.h"
#include "platform/fs/KQNoFollowFilesTesting.h"
#include "platform/fs/KQPlistCodec.h"
#include "platform/fs/KQRoot.h"

namespace {

constexpr uint32_t kDefaultOwnerID = 501;
// Deeper trees than this are not pairing data; the bound keeps descriptors and stack finite.
constexpr int kMaxRemoveDepth = 256;

// Sole owner of a descriptor, closed on destruction; -1 means none. It can be moved but not
// copied, since two owners would close the same number twice.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = other.release();
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

// Always returns false, so a caller can report and leave in one statement. A null error pointer is
// allowed.
bool fail(int posixErrno, const std::string& path, KQErrorRef* error) {
    if (error) *error = kq::detail::fileErrorForErrno(posixErrno, path.starts_with('/') ? KQRoot::resolve(path) : path);
    return false;
}

// The path's components below the root; nullopt for "..".
std::optional<std::vector<std::string>> componentsOf(const std::string& path) {
    const std::string root = KQRoot::path();
    std::string_view rest = path;
    // Accepts paths with or without the root in front. With root "/state", "/state/a//./b" and
    // "/a/b" both give {a, b}, while "/stateful/x" keeps its first component because no slash
    // follows the prefix. The root itself gives an empty list.
    if (rest == root) rest = {};
    else if (rest.size() > root.size() && rest.starts_with(root) && rest[root.size()] == '/') rest.remove_prefix(root.size());
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < rest.size()) {
        size_t j = rest.find('/', i);
        if (j == std::string_view::npos) j = rest.size();
        std::string_view part = rest.substr(i, j - i);
        i = j + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return std::nullopt;
        parts.emplace_back(part);
    }
    return parts;
}

// Opened without O_NOFOLLOW: a link in the root's own path is followed, and the ban on links
// starts below it.
Fd openRoot() { return Fd(::open(KQRoot::path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }

// A link fails with ELOOP (the kernel says ENOTDIR when O_DIRECTORY meets one).
Fd openDirectoryAt(int parent, const std::string& name) {
    Fd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd && errno == ENOTDIR) {
        struct stat st {};
        errno = ::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
    }
    return fd;
}

// Opens the first `count` components as directories, never through a link.
// With `create`, missing ones are made on the way.
bool walk(const std::vector<std::string>& parts, size_t count, bool create, Fd& out, int& posixErrno) {
    // The result reaches the caller's descriptor only on success; on failure posixErrno is set and
    // directories already made stay.
    Fd fd = openRoot();
    if (!fd) {
        posixErrno = errno;
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        Fd next = openDirectoryAt(fd.get(), parts[i]);
        if (!next && errno == ENOENT && create) {
            // EEXIST is no failure, as someone else may have made the directory since the open.
            // The second open decides whether what stands there is a real directory.
            if (::mkdirat(fd.get(), parts[i].c_str(), 0755) != 0 && errno != EEXIST) {
                posixErrno = errno;
                return false;
            }
            next = openDirectoryAt(fd.get(), parts[i]);
        }
        if (!next) {
            posixErrno = errno;
            return false;
        }
        // The assignment closes the previous directory, so a long path holds no more than two
        // descriptors at a time.
        fd = std::move(next);
    }
    out = std::move(fd);
    return true;
}

// The parent directory's descriptor and the last name of a path that names
// something below the root.
struct Parent {
    Fd fd;
    std::string name;
};

// For "/a/b/c" this opens a/b and returns the name "c" without checking that c exists. The root
// has no last name and is refused with EINVAL, which keeps it from being removed, moved or given
// another owner through this path.
bool openParent(const std::string& path, Parent& parent, KQErrorRef* error) {
    auto parts = componentsOf(path);
    if (!parts || parts->empty()) return fail(EINVAL, path, error);
    int e = 0;
    if (!walk(*parts, parts->size() - 1, false, parent.fd, e)) return fail(e, path, error);
    parent.name = parts->back();
    return true;
}

// Removes `name` in `dirfd`; the first error wins but the rest is still tried.
int removeAt(int dirfd, const std::string& name, int depth) {
    struct stat st {};
    if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    // Links end here too, because the status was read without following them; the link goes and
    // its target stays.
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(dirfd, name.c_str(), 0) == 0 ? 0 : errno;
    if (depth >= kMaxRemoveDepth) return ELOOP;
    Fd fd = openDirectoryAt(dirfd, name);
    if (!fd) return errno;
    int firstError = 0;
    // closedir closes the descriptor it was given, so the listing runs on a duplicate and the
    // original stays open for removing the children.
    int listFd = ::dup(fd.get());
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0) ::close(listFd);
        return errno;
    }
    // Names are gathered before anything is deleted, since changing a directory while reading it
    // may make readdir skip entries. It also lets the listing's descriptor close before the
    // recursion.
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view n = entry->d_name;
        if (n != "." && n != "..") names.emplace_back(n);
    }
    ::closedir(dir);
    for (const auto& child : names) {
        int e = removeAt(fd.get(), child, depth + 1);
        if (e != 0 && firstError == 0) firstError = e;
    }
    // With a child left behind the directory cannot be removed, and trying would hide the real
    // cause behind ENOTEMPTY.
    if (firstError != 0) return firstError;
    return ::unlinkat(dirfd, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

// ---- test face

std::mutex gTestMutex;
std::map<std::string, KQItemOwner> gChosenOwners;
std::vector<KQOwnershipChange> gChanges;
bool gResetHookAdded = false;

// Gives one key for both spellings of a path, with or without the root, so an owner chosen by one
// is found by the other.
std::string testKey(const std::string& path) {
    auto parts = componentsOf(path);
    std::string key;
    if (parts)
        for (const auto& p : *parts) key += "/" + p;
    return key;
}

// The caller holds gTestMutex. The flag survives a reset, so the hook is registered once per
// process.
void addResetHookLocked() {
    if (gResetHookAdded) return;
    gResetHookAdded = true;
    kq::detail::addTestResetHook([] { KQNoFollowFilesTesting::reset(); });
}

}  // namespace

// Reads the plist anew on each call. Each id falls back to 501 separately: a missing, non-numeric,
// negative or over-INT32_MAX value for one leaves the other as read.
KQItemOwner KQNoFollowFiles::ownerAccount() {
    KQItemOwner owner{kDefaultOwnerID, kDefaultOwnerID};
    std::ifstream in(KQRoot::resolve("/etc/device.plist"), std::ios::binary);
    if (!in) return owner;
    KQData bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    KQDictionary answers = kq::detail::decodePlist(bytes, nullptr).dictionaryValue();
    auto id = [&](const char* key, uint32_t fallback) {
        KQValue v = answers.get(key);
        return v.isNumber() && v.integerValue() >= 0 && v.integerValue() <= INT32_MAX ? uint32_t(v.integerValue())
                                                                                     : fallback;
    };
    owner.uid = id("OwnerAccountUID", owner.uid);
    owner.gid = id("OwnerAccountGID", owner.gid);
    return owner;
}

// A dangling link counts as existing, and a link to a directory is not reported as a directory.
// isDirectory is written only when the item is found.
bool KQNoFollowFiles::itemExists(const std::string& path, bool* isDirectory) {
    Parent parent;
    if (!openParent(path, parent, nullptr)) return false;
    struct stat st {};
    if (::fstatat(parent.fd.get(), parent.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (isDirectory) *isDirectory = S_ISDIR(st.st_mode);
    return true;
}

std::optional<std::vector<std::string>> KQNoFollowFiles::contentsOfDirectory(const std::string& path,
                                                                             KQErrorRef* error) {
    auto parts = componentsOf(path);
    if (!parts) {
        fail(EINVAL, path, error);
        return std::nullopt;
    }
    // Here the whole path is walked, not just its parent, so an empty component list is valid and
    // lists the root itself.
    Fd fd;
    int e = 0;
    if (!walk(*parts, parts->size(), false, fd, e)) {
        fail(e, path, error);
        return std::nullopt;
    }
    DIR* dir = ::fdopendir(fd.get());
    if (!dir) {
        fail(errno, path, error);
        return std::nullopt;
    }
    // The stream now owns the descriptor and closedir will close it; keeping it in fd as well
    // would close it twice.
    fd.release();
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view n = entry->d_name;
        if (n != "." && n != "..") names.emplace_back(n);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool KQNoFollowFiles::createDirectories(const std::string& path, KQErrorRef* error) {
    auto parts = componentsOf(path);
    if (!parts || parts->empty()) return fail(EINVAL, path, error);
    Fd fd;
    int e = 0;
    if (!walk(*parts, parts->size(), true, fd, e)) return fail(e, path, error);
    return true;
}

bool KQNoFollowFiles::removeItem(const std::string& path, KQErrorRef* error) {
    Parent parent;
    if (!openParent(path, parent, error)) return false;
    int e = removeAt(parent.fd.get(), parent.name, 0);
    return e == 0 ? true : fail(e, path, error);
}

bool KQNoFollowFiles::moveItem(const std::string& source, const std::string& destination, KQErrorRef* error) {
    Parent from, to;
    if (!openParent(source, from, error) || !openParent(destination, to, error)) return false;
    if (::renameat2(from.fd.get(), from.name.c_str(), to.fd.get(), to.name.c_str(), RENAME_NOREPLACE) == 0) return true;
    int e = errno;
    if (e == EINVAL || e == ENOSYS) {
        // File systems without RENAME_NOREPLACE: check, then rename.
        struct stat st {};
        if (::fstatat(to.fd.get(), to.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return fail(EEXIST, destination, error);
        if (::renameat(from.fd.get(), from.name.c_str(), to.fd.get(), to.name.c_str()) == 0) return true;
        e = errno;
    }
    // ENOENT is reported against the source, anything else, such as EEXIST, against the
    // destination.
    return fail(e, e == ENOENT ? source : destination, error);
}

std::optional<KQItemOwner> KQNoFollowFiles::ownerOfItem(const std::string& path, KQErrorRef* error) {
    Parent parent;
    if (!openParent(path, parent, error)) return std::nullopt;
    struct stat st {};
    if (::fstatat(parent.fd.get(), parent.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        fail(errno, path, error);
        return std::nullopt;
    }
    // The status on disk is ignored here, but the check above still makes a missing item fail. An
    // item nobody chose an owner for belongs to the owner account.
    if (kq::detail::isDeterministicScheduler()) {
        std::lock_guard<std::mutex> lock(gTestMutex);
        auto it = gChosenOwners.find(testKey(path));
        return it != gChosenOwners.end() ? it->second : ownerAccount();
    }
    return KQItemOwner{uint32_t(st.st_uid), uint32_t(st.st_gid)};
}

bool KQNoFollowFiles::setOwnerOfItem(const std::string& path, KQItemOwner owner, KQErrorRef* error) {
    Parent parent;
    if (!openParent(path, parent, error)) return false;
    if (kq::detail::isDeterministicScheduler()) {
        struct stat st {};
        if (::fstatat(parent.fd.get(), parent.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return fail(errno, path, error);
        std::lock_guard<std::mutex> lock(gTestMutex);
        addResetHookLocked();
        // The list keeps every change in order, repeats included, while the map holds only the
        // latest owner for later reads.
        gChanges.push_back({testKey(path), owner});
        gChosenOwners[testKey(path)] = owner;
        return true;
    }
    // Changes the owner of a link itself, not of its target.
    if (::fchownat(parent.fd.get(), parent.name.c_str(), owner.uid, owner.gid, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(errno, path, error);
    return true;
}

// Sets the owner that later reads return without recording a change or requiring the item to
// exist.
void KQNoFollowFilesTesting::chooseOwner(const std::string& path, KQItemOwner owner) {
    std::lock_guard<std::mutex> lock(gTestMutex);
    addResetHookLocked();
    gChosenOwners[testKey(path)] = owner;
}

std::vector<KQOwnershipChange> KQNoFollowFilesTesting::ownershipChanges() {
    std::lock_guard<std::mutex> lock(gTestMutex);
    return gChanges;
}

// Takes gTestMutex itself, so it must not be called with that lock held.
void KQNoFollowFilesTesting::reset() {
    std::lock_guard<std::mutex> lock(gTestMutex);
    gChosenOwners.clear();
    gChanges.clear();
}
