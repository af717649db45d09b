/*
 * Carries out file operations on paths with POSIX calls and std::filesystem, and reports failures
 * as errors built from errno. The operations named in kOperations first ask injectedFailure
 * whether a test has queued a failure for them. File contents go to disk through writeData, which
 * fills a temporary file and then gives it the final name; extended attributes fall back to side
 * files that go through writeData and contentsAtPath. Queued failures and the refusal of
 * attributes are shared by the whole process, while the move delegate belongs to one manager.
 */
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQDirectorySize.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>

#include <atomic>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/core/KQAssert.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQFileErrors.h"
#include "platform/fs/KQFileManagerTesting.h"
#include "platform/fs/KQRoot.h"

namespace {

constexpr const char* kProtectionAttribute = "user.kq.protection";

// ---- failure injection -------------------------------------------------

struct Injection {
    // Calls still to fail; the entry leaves the map when this reaches zero, so a stored count is
    // at least 1.
    int count = 0;
    // Returned as it is when set; when null, an error is built from posixErrno and the path of the
    // failing call.
    KQErrorRef error;
    int posixErrno = 0;
};

std::mutex gInjectMutex;
std::map<std::string, Injection, std::less<>> gInjections;
bool gResetHookAdded = false;

constexpr std::string_view kOperations[] = {
    "createDirectoryAtPath", "removeItemAtPath", "writeData", "contentsAtPath", "contentsOfDirectoryAtPath",
    "copyItemAtPath", "moveItemAtPath", "linkItemAtPath", "attributesOfItemAtPath", "createUniqueDirectory",
    "sizeOfDirectory", "createSymbolicLinkAtPath", "destinationOfSymbolicLinkAtPath",
    "enumerateDirectory",  // each folder below the one sizeOfDirectory was asked for
};

void addInjection(std::string_view operation, int count, KQErrorRef error, int posixErrno) {
    // A misspelt name would never fire and the test would pass for the wrong reason.
    KQ_ASSERT_MSG(std::find(std::begin(kOperations), std::end(kOperations), operation) != std::end(kOperations),
                  "unknown file operation %s", std::string(operation).c_str());
    std::lock_guard lock(gInjectMutex);
    // reset() takes gInjectMutex too, so the hook must not run while this function holds it. The
    // flag keeps it to one registration however many failures are queued.
    if (!gResetHookAdded) {
        gResetHookAdded = true;
        kq::detail::addTestResetHook([] { KQFileManagerTesting::reset(); });
    }
    if (count <= 0) {
        gInjections.erase(std::string(operation));
        return;
    }
    // Replaces a pending count for the same operation rather than adding to it: queuing 3 and then
    // 1 leaves 1.
    gInjections[std::string(operation)] = Injection{count, std::move(error), posixErrno};
}

// True (and *error set) when an injected failure is due for this call.
bool injectedFailure(std::string_view operation, const std::string& path, KQErrorRef* error) {
    std::lock_guard lock(gInjectMutex);
    if (gInjections.empty()) return false;
    auto it = gInjections.find(operation);
    if (it == gInjections.end()) return false;
    // The error is taken before the entry can be erased. A count of 2 fails two calls, and the
    // third goes through to the real operation.
    KQErrorRef e = it->second.error ? it->second.error : kq::detail::fileErrorForErrno(it->second.posixErrno, path);
    if (--it->second.count == 0) gInjections.erase(it);
    if (error) *error = e;
    return true;
}

// ---- helpers -------------------------------------------------------------

bool fail(int posixErrno, const std::string& path, KQErrorRef* error) {
    // Callers pass errno by value, so nothing done here can change it. The constant false lets a
    // bool method fail and return in one statement.
    if (error) *error = kq::detail::fileErrorForErrno(posixErrno, path);
    return false;
}

mode_t processUmask() {
    // Read once and kept, so a umask changed after the first call goes unnoticed.
    static const mode_t mask = [] {
        // /proc keeps the umask readable without the racy set-and-restore dance.
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
        }
        return static_cast<mode_t>(022);
    }();
    return mask;
}

// "a.txt" gives ".", "/a.txt" gives "/" and "/d/a.txt" gives "/d". writeData and sideFileOf build
// sibling paths from this and nameOf.
std::string parentOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string currentUserName() {
    struct passwd pw;
    struct passwd* result = nullptr;
    char buf[4096];
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &result) == 0 && result) return result->pw_name;
    return {};
}

// The system's own account stands for whoever owns the root.
bool isRootOwnerAccount(const std::string& name) { return name == "owner" || name == currentUserName(); }

// Sets the mode first, then owner and group together. A value of another type is skipped and an
// unknown account fails with EINVAL; by then the mode may already have changed, and it is not put
// back.
bool applyAttributes(const std::string& path, const KQDictionary& attributes, KQErrorRef* error) {
    KQValue permissions = attributes.get(KQFilePosixPermissions);
    if (permissions.isNumber() && ::chmod(path.c_str(), static_cast<mode_t>(permissions.integerValue() & 07777)) != 0)
        return fail(errno, path, error);

    // An id of -1 tells chown to leave it alone, so an owner can be set without a group and the
    // reverse. With both still -1, chown is not called.
    uid_t uid = static_cast<uid_t>(-1);
    gid_t gid = static_cast<gid_t>(-1);
    char buf[4096];
    KQValue owner = attributes.get(KQFileOwnerAccountName);
    if (owner.isString() && !isRootOwnerAccount(owner.stringValue())) {
        struct passwd pw;
        struct passwd* result = nullptr;
        if (getpwnam_r(owner.stringValue().c_str(), &pw, buf, sizeof buf, &result) != 0 || !result)
            return fail(EINVAL, path, error);
        // The number is copied out here because the group lookup below reuses buf.
        uid = result->pw_uid;
    }
    KQValue group = attributes.get(KQFileGroupOwnerAccountName);
    if (group.isString() && !isRootOwnerAccount(group.stringValue())) {
        struct group gr;
        struct group* result = nullptr;
        if (getgrnam_r(group.stringValue().c_str(), &gr, buf, sizeof buf, &result) != 0 || !result)
            return fail(EINVAL, path, error);
        gid = result->gr_gid;
    }
    if ((uid != static_cast<uid_t>(-1) || gid != static_cast<gid_t>(-1)) && ::chown(path.c_str(), uid, gid) != 0)
        return fail(errno, path, error);
    return true;
}

// Names in a directory other than "." and "..", in the order the file system gives them.
std::optional<std::vector<std::string>> listDirectory(const std::string& path, KQErrorRef* error) {
    DIR* dir = ::opendir(path.c_str());
    if (!dir) {
        fail(errno, path, error);
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (struct dirent* entry = ::readdir(dir)) {
        std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

std::optional<std::string> readLink(const std::string& path, KQErrorRef* error) {
    std::error_code ec;
    auto target = std::filesystem::read_symlink(path, ec);
    if (ec) {
        fail(ec.value(), path, error);
        return std::nullopt;
    }
    return target.string();
}

bool writeAll(int fd, const uint8_t* bytes, size_t length) {
    while (length > 0) {
        // write may take fewer bytes than asked: 4096 of 10000 leaves 5904 for the next round.
        ssize_t n = ::write(fd, bytes, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Flushes the directory entry that a rename or link has just made. Failures are ignored because
// the file is already in place by then.
void syncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::optional<KQFileProtection> protectionForOptions(uint32_t options) {
    switch (options & KQDataWritingFileProtectionMask) {
        case KQDataWritingFileProtectionNone: return KQFileProtection::None;
        case KQDataWritingFileProtectionComplete: return KQFileProtection::Complete;
        case KQDataWritingFileProtectionCompleteUnlessOpen: return KQFileProtection::CompleteUnlessOpen;
        case KQDataWritingFileProtectionCompleteUntilFirstUserAuthentication:
            return KQFileProtection::CompleteUntilFirstUserAuthentication;
        default: return std::nullopt;
    }
}

}  // namespace

// writeData stores these strings on disk and protectionClassOfItemAtPath reads them back, so a
// changed name no longer matches files written earlier.
const char* KQFileProtectionName(KQFileProtection protection) {
    switch (protection) {
        case KQFileProtection::None: return "none";
        case KQFileProtection::Complete: return "complete";
        case KQFileProtection::CompleteUnlessOpen: return "completeUnlessOpen";
        case KQFileProtection::CompleteUntilFirstUserAuthentication: return "completeUntilFirstUserAuthentication";
    }
    return "none";
}

uint32_t KQDataWritingOptionForProtection(KQFileProtection protection) {
    switch (protection) {
        case KQFileProtection::None: return KQDataWritingFileProtectionNone;
        case KQFileProtection::Complete: return KQDataWritingFileProtectionComplete;
        case KQFileProtection::CompleteUnlessOpen: return KQDataWritingFileProtectionCompleteUnlessOpen;
        case KQFileProtection::CompleteUntilFirstUserAuthentication:
            return KQDataWritingFileProtectionCompleteUntilFirstUserAuthentication;
    }
    return 0;
}

std::shared_ptr<KQFileManager> KQFileManager::defaultManager() {
    return KQShared<KQFileManager>::get([] { return std::shared_ptr<KQFileManager>(new KQFileManager()); });
}

bool KQFileManager::fileExistsAtPath(const std::string& path, bool* isDirectory) const {
    // stat follows links, so a dangling link counts as missing. isDirectory is written only when
    // the answer is true.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    if (isDirectory) *isDirectory = S_ISDIR(st.st_mode);
    return true;
}

// Without intermediates a directory that already exists is an error (EEXIST); with them it is
// accepted. Attributes go only to the levels this call made, and a failure partway leaves those
// levels on disk.
bool KQFileManager::createDirectoryAtPath(const std::string& path, bool withIntermediates,
                                          const KQDictionary& attributes, KQErrorRef* error) {
    if (injectedFailure("createDirectoryAtPath", path, error)) return false;
    if (path.empty()) return fail(ENOENT, path, error);
    std::vector<std::string> created;
    if (!withIntermediates) {
        if (::mkdir(path.c_str(), 0777) != 0) return fail(errno, path, error);
        created.push_back(path);
    } else {
        // Walk down from the top so each missing level is made (and recorded) once.
        std::string prefix;
        size_t pos = 0;
        // For "/a/b" pos goes 0, 2, npos, and prefix becomes "/a" and then "/a/b". A trailing or
        // doubled slash yields a prefix ending in '/', which is skipped because its level was
        // already handled.
        while (pos != std::string::npos) {
            size_t next = path.find('/', pos + 1);
            prefix = path.substr(0, next);
            pos = next;
            if (prefix.empty() || prefix == "/" || prefix.back() == '/') continue;
            if (::mkdir(prefix.c_str(), 0777) == 0) {
                created.push_back(prefix);
                continue;
            }
            int e = errno;
            struct stat st;
            // mkdir also answers EEXIST for a plain file or a link. stat tells them apart: a link
            // to a directory passes, a file fails with ENOTDIR, and a dangling link keeps EEXIST.
            if (e == EEXIST && ::stat(prefix.c_str(), &st) == 0) {
                if (S_ISDIR(st.st_mode)) continue;
                return fail(ENOTDIR, prefix, error);
            }
            return fail(e, prefix, error);
        }
    }
    // Left until the whole chain exists, since a mode without write permission, such as 0500, on
    // an upper level could stop the next mkdir inside it.
    for (const std::string& dir : created) {
        if (!applyAttributes(dir, attributes, error)) return false;
    }
    return true;
}

bool KQFileManager::removeItemAtPath(const std::string& path, KQErrorRef* error) {
    if (injectedFailure("removeItemAtPath", path, error)) return false;
    struct stat st;
    // remove_all treats a missing path as success, so this check has to come first. lstat looks at
    // the link itself, which lets a dangling link be removed.
    if (::lstat(path.c_str(), &st) != 0) return fail(errno, path, error);
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (ec) return fail(ec.value(), path, error);
    return true;
}

// Writes a temporary file beside the target and moves it into place once complete, so a reader of
// path sees the old contents or the new ones, not a mixture. The order matters: mode, bytes and
// protection class, then fsync, then the name. Overwriting puts a new file under the name, so
// other hard links keep the old contents.
bool KQFileManager::writeData(const KQData& data, const std::string& path, uint32_t options, KQErrorRef* error) {
    if (injectedFailure("writeData", path, error)) return false;
    const std::string dir = parentOf(path);
    // The same directory keeps the file on the same file system, which rename and link require.
    // mkostemp replaces the six X characters in place.
    std::string temp = dir + "/." + nameOf(path) + ".tmp.XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return fail(errno, path, error);

    // The failing call's errno arrives by value, so close and unlink cannot overwrite it before
    // the error is built.
    auto abandon = [&](int e) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(e, path, error);
    };

    struct stat existing;
    // An existing file passes on its mode. A new one gets what a plain open would give, for
    // example 0666 under umask 022 makes 0644; fchmod ignores the umask, so it is applied by hand.
    mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : (0666 & ~processUmask());
    if (options & KQDataWritingOwnerOnly) mode = 0600;
    if (::fchmod(fd, mode) != 0) return abandon(errno);
    if (!writeAll(fd, data.data(), data.size())) return abandon(errno);
    if (auto protection = protectionForOptions(options)) {
        const char* name = KQFileProtectionName(*protection);
        // Failing to record the class is reported but does not fail the write, for example on a
        // file system without user attributes.
        if (::fsetxattr(fd, kProtectionAttribute, name, std::char_traits<char>::length(name), 0) != 0) {
            kq::detail::report(KQReportLevel::Error, "Cannot record protection class of " + path + ": " +
                                                         std::string(strerrordesc_np(errno)));
        }
    }
    // Syncing before the name is switched keeps a crash from leaving path pointing at a file whose
    // bytes never reached the disk.
    if (::fsync(fd) != 0) return abandon(errno);
    // abandon is not used here because it would close fd a second time, and on Linux the
    // descriptor is gone even when close reports an error.
    if (::close(fd) != 0) {
        int e = errno;
        ::unlink(temp.c_str());
        return fail(e, path, error);
    }

    // A hard link fails atomically when the name is taken; rename replaces.
    int rc = (options & KQDataWritingWithoutOverwriting) ? ::link(temp.c_str(), path.c_str())
                                                         : ::rename(temp.c_str(), path.c_str());
    int e = errno;
    // link leaves the file with two names, so the temporary one goes whether or not it worked;
    // after a successful rename there is none left to remove.
    if (rc != 0 || (options & KQDataWritingWithoutOverwriting)) ::unlink(temp.c_str());
    if (rc != 0) return fail(e, path, error);
    syncDirectory(dir);
    return true;
}

std::optional<KQData> KQFileManager::contentsAtPath(const std::string& path, KQErrorRef* error) const {
    if (injectedFailure("contentsAtPath", path, error)) return std::nullopt;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail(errno, path, error);
        return std::nullopt;
    }
    KQData data;
    struct stat st;
    // Only a hint to save reallocations: the loop reads to end of file whatever size was reported
    // here.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) data.reserve(static_cast<size_t>(st.st_size));
    uint8_t buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            fail(e, path, error);
            return std::nullopt;
        }
        if (n == 0) break;
        data.insert(data.end(), buf, buf + n);
    }
    ::close(fd);
    return data;
}

std::optional<std::vector<std::string>> KQFileManager::contentsOfDirectoryAtPath(const std::string& path,
                                                                                 KQErrorRef* error) const {
    if (injectedFailure("contentsOfDirectoryAtPath", path, error)) return std::nullopt;
    auto names = listDirectory(path, error);
    // The file system promises no order, so sorting makes the result repeatable.
    if (names) std::sort(names->begin(), names->end());
    return names;
}

bool KQFileManager::copyItemAtPath(const std::string& source, const std::string& destination, KQErrorRef* error) {
    if (injectedFailure("copyItemAtPath", destination, error)) return false;
    struct stat st;
    if (::lstat(source.c_str(), &st) != 0) return fail(errno, source, error);
    // lstat makes even a dangling link at the destination count as taken.
    if (::lstat(destination.c_str(), &st) == 0) return fail(EEXIST, destination, error);
    std::error_code ec;
    std::filesystem::copy(source, destination,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, ec);
    if (ec) return fail(ec.value(), destination, error);
    return true;
}

std::shared_ptr<KQFileManager> KQFileManager::init() { return std::shared_ptr<KQFileManager>(new KQFileManager()); }

void KQFileManager::setDelegate(std::weak_ptr<KQFileManagerDelegate> delegate) {
    std::lock_guard lock(delegateMutex_);
    delegate_ = std::move(delegate);
}

std::shared_ptr<KQFileManagerDelegate> KQFileManager::delegate() const {
    std::lock_guard lock(delegateMutex_);
    // Turns the weak reference into a strong one, so the delegate stays alive while the caller
    // uses it after the mutex is released.
    return delegate_.lock();
}

// Keeps the first error apart so the delegate can see it. A delegate that agrees gets one more
// attempt, whose outcome and error are final; without a delegate, or when it declines, the first
// error is returned.
bool KQFileManager::moveItemAtPath(const std::string& source, const std::string& destination, KQErrorRef* error) {
    KQErrorRef first;
    if (moveOnce(source, destination, &first)) return true;
    auto d = delegate();
    if (d && d->fileManagerShouldProceedAfterErrorMovingItem(*this, first, source, destination))
        return moveOnce(source, destination, error);
    if (error) *error = first;
    return false;
}

namespace {
// Makes both extended attribute methods act as if the file system had no such attributes.
// Recording and reading the protection class are not affected.
std::atomic<bool> gAttributesRefused{false};

// With name "n", the directory "/d" uses "/d/.kqxattr.n" and the file "/d/f" uses
// "/d/.f.kqxattr.n". A path that stat cannot reach is treated as a file.
std::string sideFileOf(const std::string& path, const std::string& name) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return path + "/.kqxattr." + name;
    return parentOf(path) + "/." + nameOf(path) + ".kqxattr." + name;
}
}  // namespace

std::optional<KQData> KQFileManager::extendedAttributeAtPath(const std::string& path, const std::string& name) const {
    const std::string key = "user." + name;
    ssize_t n = gAttributesRefused ? -1 : ::getxattr(path.c_str(), key.c_str(), nullptr, 0);
    if (n >= 0) {
        // The first getxattr asked only for the size. Should the value grow before the second,
        // that call fails and the side file is tried.
        KQData value(static_cast<size_t>(n));
        n = ::getxattr(path.c_str(), key.c_str(), value.data(), value.size());
        if (n >= 0) {
            value.resize(static_cast<size_t>(n));
            return value;
        }
    }
    struct stat st;
    // A side file beside an item can outlive it, so nothing is returned once the item itself is
    // gone.
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return contentsAtPath(sideFileOf(path, name));
}

bool KQFileManager::setExtendedAttributeAtPath(const std::string& path, const std::string& name, const KQData& value,
                                               KQErrorRef* error) {
    const std::string key = "user." + name;
    // Once the real attribute is stored, an older side file would hold a stale value, so it is
    // removed.
    if (!gAttributesRefused && ::setxattr(path.c_str(), key.c_str(), value.data(), value.size(), 0) == 0) {
        ::unlink(sideFileOf(path, name).c_str());
        return true;
    }
    int e = gAttributesRefused ? ENOTSUP : errno;
    // ENOTSUP means the file system has no such attributes, and EPERM can mean that this kind of
    // item may not carry them. Other errors, such as a missing path, are returned without trying a
    // side file.
    if (e != ENOTSUP && e != EPERM) return fail(e, path, error);
    return writeData(value, sideFileOf(path, name), KQDataWritingAtomic, error);
}

// One attempt at a move that refuses an existing destination. The injection check sits here and
// not in moveItemAtPath, so a count of 1 lets the delegate's retry reach the real rename, while 2
// fails both.
bool KQFileManager::moveOnce(const std::string& source, const std::string& destination, KQErrorRef* error) {
    if (injectedFailure("moveItemAtPath", destination, error)) return false;
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) return true;
    int e = errno;
    if (e == EINVAL || e == ENOSYS) {
        // File systems without RENAME_NOREPLACE: check, then rename.
        struct stat st;
        if (::lstat(destination.c_str(), &st) == 0) return fail(EEXIST, destination, error);
        if (::rename(source.c_str(), destination.c_str()) == 0) return true;
        e = errno;
    }
    // rename cannot cross file systems, so the item is copied, and the source is removed only
    // after the copy succeeded. Both calls also look for injected failures under their own names.
    if (e == EXDEV) {
        if (!copyItemAtPath(source, destination, error)) return false;
        return removeItemAtPath(source, error);
    }
    return fail(e, e == ENOENT ? source : destination, error);
}

namespace {
// Rebuilds the directories and symbolic links of source and hard-links the other items, since a
// directory cannot be hard-linked. It stops at the first error and leaves what was made so far.
bool linkTree(const std::string& source, const std::string& destination, KQErrorRef* error) {
    struct stat st;
    if (::lstat(source.c_str(), &st) != 0) return fail(errno, source, error);
    if (S_ISLNK(st.st_mode)) {
        auto target = readLink(source, error);
        if (!target) return false;
        if (::symlink(target->c_str(), destination.c_str()) != 0) return fail(errno, destination, error);
        return true;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (::link(source.c_str(), destination.c_str()) != 0) return fail(errno, destination, error);
        return true;
    }
    if (::mkdir(destination.c_str(), st.st_mode & 07777) != 0) return fail(errno, destination, error);
    auto names = listDirectory(source, error);
    if (!names) return false;
    for (const auto& name : *names) {
        if (!linkTree(source + "/" + name, destination + "/" + name, error)) return false;
    }
    return true;
}
}  // namespace

// Linked files share one inode, so changes made in place show under both names, while writeData
// replaces the file under one name only. A single file needs no check of the destination because
// link refuses an existing one itself.
bool KQFileManager::linkItemAtPath(const std::string& source, const std::string& destination, KQErrorRef* error) {
    if (injectedFailure("linkItemAtPath", destination, error)) return false;
    struct stat st;
    if (::lstat(source.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        if (::lstat(destination.c_str(), &st) == 0) return fail(EEXIST, destination, error);
        return linkTree(source, destination, error);
    }
    if (::link(source.c_str(), destination.c_str()) != 0) {
        int e = errno;
        return fail(e, e == ENOENT ? source : destination, error);
    }
    return true;
}

bool KQFileManager::createSymbolicLinkAtPath(const std::string& path, const std::string& destination,
                                            KQErrorRef* error) {
    if (injectedFailure("createSymbolicLinkAtPath", path, error)) return false;
    const std::string root = KQRoot::path();
    // Resolves "." and ".." by text alone, without looking at the disk. With root "/r",
    // "/r/a/../../x" becomes "/x" and is refused, and the slash added to root keeps "/rx/f" from
    // matching. The link stores this normalised text, and its target need not exist.
    std::string normal = std::filesystem::path(destination).lexically_normal().string();
    if (destination.empty() || destination[0] != '/' || !normal.starts_with(root + "/")) {
        if (error) *error = KQError::make(KQBaseErrorDomain, KQFileWriteInvalidFileNameError, {{KQFilePathErrorKey, destination}});
        return false;
    }
    if (::symlink(normal.c_str(), path.c_str()) != 0) return fail(errno, path, error);
    return true;
}

std::optional<std::string> KQFileManager::destinationOfSymbolicLinkAtPath(const std::string& path,
                                                                         KQErrorRef* error) const {
    if (injectedFailure("destinationOfSymbolicLinkAtPath", path, error)) return std::nullopt;
    return readLink(path, error);
}

std::optional<KQDictionary> KQFileManager::attributesOfItemAtPath(const std::string& path, KQErrorRef* error) const {
    if (injectedFailure("attributesOfItemAtPath", path, error)) return std::nullopt;
    struct stat st;
    // lstat describes a link itself, so its size is the length of its target text.
    if (::lstat(path.c_str(), &st) != 0) {
        fail(errno, path, error);
        return std::nullopt;
    }
    const char* type = S_ISREG(st.st_mode)   ? KQFileTypeRegular
                       : S_ISDIR(st.st_mode) ? KQFileTypeDirectory
                       : S_ISLNK(st.st_mode) ? KQFileTypeSymbolicLink
                                             : KQFileTypeOther;
    double seconds = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
    KQDictionary attributes;
    attributes.set(KQFileSize, static_cast<uint64_t>(st.st_size));
    attributes.set(KQFileModificationDate, KQDate::dateWithTimeIntervalSince1970(seconds));
    attributes.set(KQFileType, type);
    attributes.set(KQFilePosixPermissions, static_cast<int64_t>(st.st_mode & 07777));
    return attributes;
}

std::optional<std::string> KQFileManager::createUniqueDirectory(const std::string& pathTemplate, KQErrorRef* error) {
    if (injectedFailure("createUniqueDirectory", pathTemplate, error)) return std::nullopt;
    if (!pathTemplate.ends_with("XXXXXX")) {
        fail(EINVAL, pathTemplate, error);
        return std::nullopt;
    }
    // mkdtemp writes the chosen name over the X characters, so it works on a copy and the error
    // can still name the template. The new directory has mode 0700.
    std::string path = pathTemplate;
    if (!::mkdtemp(path.data())) {
        fail(errno, pathTemplate, error);
        return std::nullopt;
    }
    return path;
}

// Creates the folder when it is missing. The creation error is dropped and the path returned
// regardless, so a caller learns of a failure only on using the folder.
std::string KQFileManager::temporaryDirectory() {
    std::string path = KQRoot::path() + "/tmp";
    if (!fileExistsAtPath(path)) {
        KQDictionary attributes;
        attributes.set(KQFilePosixPermissions, 0700);
        createDirectoryAtPath(path, true, attributes, nullptr);
    }
    return path;
}

// Creates temporaryDirectory() first if need be, and drops creation errors in the same way.
std::string KQFileManager::temporaryDirectoryForApplication(const std::string& bundleIdentifier) {
    std::string path = temporaryDirectory() + "/" + bundleIdentifier;
    if (!fileExistsAtPath(path)) {
        KQDictionary attributes;
        attributes.set(KQFilePosixPermissions, 0700);
        createDirectoryAtPath(path, true, attributes, nullptr);
    }
    return path;
}

namespace {

// Without a handler the first enumeration error ends the count.
std::optional<uint64_t> directorySize(const std::string& path, KQErrorRef* error,
                                      const KQEnumerationErrorHandler& errorHandler) {
    if (injectedFailure("sizeOfDirectory", path, error)) return std::nullopt;
    // True when the error ends the count.
    auto failed = [&](const std::string& where, const KQErrorRef& e) {
        if (!errorHandler) {
            if (error) *error = e;
            return true;
        }
        errorHandler(where, e);
        return false;
    };
    // One folder at a time, so that a folder that cannot be read loses only its own items.
    uint64_t total = 0;
    std::vector<std::string> folders{path};
    while (!folders.empty()) {
        const std::string folder = std::move(folders.back());
        folders.pop_back();
        KQErrorRef injected;
        if (folder != path && injectedFailure("enumerateDirectory", folder, &injected)) {
            if (failed(folder, injected)) return std::nullopt;
            continue;
        }
        std::error_code ec;
        std::filesystem::directory_iterator it(folder, ec), end;
        // increment sets ec and moves to the end when reading fails, so items already seen stay in
        // the total and the error is handled after the loop.
        for (; !ec && it != end; it.increment(ec)) {
            std::error_code itemError;
            // Tested first because is_directory and is_regular_file follow links. If this test
            // itself fails, itemError stays set, both branches below are skipped, and the item is
            // reported.
            if (it->is_symlink(itemError)) continue;
            if (!itemError && it->is_directory(itemError)) {
                folders.push_back(it->path().string());
                continue;
            }
            if (!itemError && it->is_regular_file(itemError)) {
                // On failure file_size returns the largest uintmax_t value, so it is added only
                // after itemError is checked.
                const uint64_t size = it->file_size(itemError);
                if (!itemError) total += size;
            }
            const std::string item = it->path().string();
            if (itemError && failed(item, kq::detail::fileErrorForErrno(itemError.value(), item))) return std::nullopt;
        }
        // With a handler an unreadable folder is reported and skipped, even the one asked for, in
        // which case the answer is 0 rather than nullopt.
        if (ec && failed(folder, kq::detail::fileErrorForErrno(ec.value(), folder))) return std::nullopt;
    }
    return total;
}

}  // namespace

std::optional<uint64_t> KQFileManager::sizeOfDirectory(const std::string& path, KQErrorRef* error) const {
    return directorySize(path, error, nullptr);
}

std::optional<uint64_t> KQSizeOfDirectoryContinuingPastErrors(const std::string& path,
                                                              const KQEnumerationErrorHandler& errorHandler,
                                                              KQErrorRef* error) {
    return directorySize(path, error, errorHandler);
}

std::optional<std::string> KQFileManager::protectionClassOfItemAtPath(const std::string& path) const {
    char buf[128];
    // The longest name writeData records is 36 characters, well within the buffer. A value over
    // 128 bytes would make getxattr fail and read as no class.
    ssize_t n = ::getxattr(path.c_str(), kProtectionAttribute, buf, sizeof buf);
    if (n < 0) return std::nullopt;
    return std::string(buf, static_cast<size_t>(n));
}

// ---- test control ---------------------------------------------------------

void KQFileManagerTesting::setExtendedAttributesRefused(bool refused) { gAttributesRefused = refused; }

void KQFileManagerTesting::failNextCalls(std::string_view operation, int count, KQErrorRef error) {
    KQ_ASSERT(error != nullptr);
    addInjection(operation, count, std::move(error), 0);
}

void KQFileManagerTesting::failNextCallsWithErrno(std::string_view operation, int count, int posixErrno) {
    // The null error makes injectedFailure build one from posixErrno, with the path of the call
    // that fails.
    addInjection(operation, count, nullptr, posixErrno);
}

int KQFileManagerTesting::pendingFailures(std::string_view operation) {
    std::lock_guard lock(gInjectMutex);
    auto it = gInjections.find(operation);
    return it == gInjections.end() ? 0 : it->second.count;
}

// Clears state shared by all managers, so it also drops failures queued for calls made through any
// other manager.
void KQFileManagerTesting::reset() {
    std::lock_guard lock(gInjectMutex);
    gInjections.clear();
    gAttributesRefused = false;
}

std::optional<std::string> KQFileManagerTesting::protectionClassOfItemAtPath(const std::string& path) {
    return KQFileManager::defaultManager()->protectionClassOfItemAtPath(path);
}
