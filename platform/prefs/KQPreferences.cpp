#include "platform/prefs/KQPreferences.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <ctime>

#include "platform/core/KQAssert.h"
#include "platform/prefs/QEJTesting.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQFileErrors.h"
#include "platform/fs/KQFileLock.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"

namespace {

constexpr const char* kPreferencesFolder = "/var/owner/Library/Preferences";
// Leaves room for ".plist.lock" and the atomic writer's temporary name.
constexpr size_t kMaxDomainLength = 200;

bool refuseDomain(const std::string& domain, KQErrorRef* error) {
    if (error) *error = kq::detail::fileError(KQFileWriteInvalidFileNameError, domain, 0);
    return false;
}

// A writer killed between creating its temporary file and the rename leaves
// ".<domain>.plist.tmp.XXXXXX" behind. Writers make that file only while
// holding the domain's lock, so once we hold it any such file is a dead
// writer's; the age keeps clear of anything written without the lock.
constexpr time_t kStaleTemporarySeconds = 60;

void sweepStaleTemporaries(const std::string& folder, const std::string& domain) {
    const std::string prefix = "." + domain + ".plist.tmp.";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const time_t now = ::time(nullptr);
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (now - st.st_mtim.tv_sec < kStaleTemporarySeconds) continue;
        ::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
    ::closedir(dir);
}

}  // namespace

std::shared_ptr<KQPreferences> KQPreferences::sharedInstance() {
    return KQShared<KQPreferences>::get([] { return std::shared_ptr<KQPreferences>(new KQPreferences()); });
}

std::shared_ptr<KQPreferences> KQPreferences::init() { return std::shared_ptr<KQPreferences>(new KQPreferences()); }

std::shared_ptr<KQPreferences> KQPreferences::initWithDirectory(std::string folder) {
    auto store = std::shared_ptr<KQPreferences>(new KQPreferences());
    store->folder_ = std::move(folder);
    return store;
}

std::string KQPreferences::folder() const { return folder_.empty() ? KQRoot::resolve(kPreferencesFolder) : folder_; }

std::optional<std::string> KQPreferences::domainPath(std::string_view domain) const {
    if (!isValidDomainName(domain)) return std::nullopt;
    return folder() + "/" + std::string(domain) + ".plist";
}

bool KQPreferences::isValidDomainName(std::string_view domain) {
    // The watch's global domain is the one name that starts with a dot.
    if (domain == ".GlobalDomain") return true;
    if (domain.empty() || domain.size() > kMaxDomainLength) return false;
    if (domain.front() == '.' || domain.back() == '.' || domain.find("..") != std::string_view::npos) return false;
    for (char c : domain) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

std::optional<std::string> KQPreferences::pathForDomain(std::string_view domain) {
    if (!isValidDomainName(domain)) return std::nullopt;
    return KQRoot::resolve(kPreferencesFolder) + "/" + std::string(domain) + ".plist";
}

KQPreferences::FileStamp KQPreferences::stampOfPath(const std::string& path) {
    FileStamp stamp;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = static_cast<uint64_t>(st.st_size);
    stamp.mtimeSeconds = st.st_mtim.tv_sec;
    stamp.mtimeNanoseconds = st.st_mtim.tv_nsec;
    return stamp;
}

KQDictionary KQPreferences::readDomainFile(const std::string& path, FileStamp* stamp) {
    *stamp = FileStamp{};
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    // Files are only ever replaced, never rewritten in place, so what this
    // descriptor reads matches the stamp taken from it.
    struct stat st;
    KQData data;
    if (::fstat(fd, &st) == 0) {
        stamp->exists = true;
        stamp->device = st.st_dev;
        stamp->inode = st.st_ino;
        stamp->size = static_cast<uint64_t>(st.st_size);
        stamp->mtimeSeconds = st.st_mtim.tv_sec;
        stamp->mtimeNanoseconds = st.st_mtim.tv_nsec;
        data.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (done < data.size()) {
            ssize_t n = ::read(fd, data.data() + done, data.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        data.resize(done);
    }
    ::close(fd);
    if (data.empty()) return {};
    KQErrorRef error;
    KQValue value = KQPlist::valueFromData(data, &error);
    if (!value.isDictionary()) {
        kq::detail::report(KQReportLevel::Error, "Ignoring unreadable preferences file " + path);
        return {};
    }
    return value.dictionaryValue();
}

KQDictionary KQPreferences::currentDomain(const std::string& domain) {
    auto path = domainPath(domain);
    if (!path) return {};
    FileStamp now = stampOfPath(*path);
    {
        std::lock_guard lock(cacheMutex_);
        auto it = cache_.find(domain);
        if (it != cache_.end() && it->second.stamp == now) return it->second.values;
    }
    FileStamp stamp;
    KQDictionary values = readDomainFile(*path, &stamp);
    std::lock_guard lock(cacheMutex_);
    cache_[domain] = CachedDomain{stamp, values};
    return values;
}

bool KQPreferences::modifyDomain(const std::string& domain, KQErrorRef* error,
                                 const std::function<void(KQDictionary&)>& change) {
    auto path = domainPath(domain);
    if (!path) return refuseDomain(domain, error);
    auto fm = KQFileManager::defaultManager();
    std::string dir = folder();
    if (!fm->fileExistsAtPath(dir) && !fm->createDirectoryAtPath(dir, true, {}, error)) return false;

    KQFileLock lock(*path + ".lock");
    if (!lock.locked()) {
        if (error) *error = kq::detail::fileErrorForErrno(lock.error(), *path + ".lock");
        return false;
    }
    sweepStaleTemporaries(dir, domain);
    // Always start from the file, never the cache: another writer may have
    // changed it since we last looked.
    FileStamp stamp;
    KQDictionary values = readDomainFile(*path, &stamp);
    KQDictionary changed = values;
    change(changed);
    if (!(changed == values)) {
        if (!KQPlist::write(KQValue(changed), *path, KQPlistFormat::Binary, KQFileProtection::None, error))
            return false;
        stamp = stampOfPath(*path);
    }
    std::lock_guard cacheLock(cacheMutex_);
    cache_[domain] = CachedDomain{stamp, changed};
    return true;
}

KQValue KQPreferences::valueForKey(const std::string& domain, const std::string& key, bool* exists) {
    KQValue value = currentDomain(domain).get(key);
    if (exists) *exists = !value.isNil();
    return value;
}

bool KQPreferences::setValueForKey(const std::string& domain, const std::string& key, const KQValue& value,
                                   KQErrorRef* error) {
    if (!isValidDomainName(domain)) return refuseDomain(domain, error);
    if (!value.isNil() && !KQPlist::dataFromValue(value, KQPlistFormat::Binary, error)) return false;
    return modifyDomain(domain, error, [&](KQDictionary& values) { values.set(key, value); });
}

bool KQPreferences::updateValueForKey(const std::string& domain, const std::string& key,
                                      const std::function<KQValue(const KQValue&)>& change, KQErrorRef* error) {
    if (!isValidDomainName(domain)) return refuseDomain(domain, error);
    bool valid = true;
    const bool written = modifyDomain(domain, error, [&](KQDictionary& values) {
        KQValue next = change(values.get(key));
        if (!next.isNil() && !KQPlist::dataFromValue(next, KQPlistFormat::Binary, error)) {
            valid = false;
            return;
        }
        values.set(key, next);
    });
    return written && valid;
}

bool KQPreferences::removeValueForKey(const std::string& domain, const std::string& key, KQErrorRef* error) {
    return setValueForKey(domain, key, KQValue(), error);
}

bool KQPreferences::synchronize(const std::string& domain) {
    if (!isValidDomainName(domain)) return false;
    if (kq::detail::takeInjectedSynchronizeFailure(true, domain)) return false;
    std::lock_guard lock(cacheMutex_);
    cache_.erase(domain);
    return true;
}

KQArray KQPreferences::copyKeyList(const std::string& domain) { return currentDomain(domain).allKeys(); }

KQDictionary KQPreferences::copyDomain(const std::string& domain) { return currentDomain(domain); }

bool KQPreferences::clearDomain(const std::string& domain, KQErrorRef* error) {
    return modifyDomain(domain, error, [](KQDictionary& values) { values.removeAll(); });
}

bool KQPreferences::replaceDomain(const std::string& domain, const KQDictionary& values, KQErrorRef* error) {
    return modifyDomain(domain, error, [&](KQDictionary& current) { current = values; });
}

bool KQPreferences::boolForKey(const std::string& domain, const std::string& key) {
    return valueForKey(domain, key).boolValue();
}

bool KQPreferences::boolForKeyKeyExistsAndHasValidFormat(const std::string& domain, const std::string& key,
                                                         bool* keyExistsAndHasValidFormat) {
    KQValue value = valueForKey(domain, key);
    if (keyExistsAndHasValidFormat) *keyExistsAndHasValidFormat = value.isNumber();
    return value.isNumber() && value.boolValue();
}

int64_t KQPreferences::integerForKey(const std::string& domain, const std::string& key) {
    return valueForKey(domain, key).integerValue();
}

int64_t KQPreferences::integerForKeyKeyExistsAndHasValidFormat(const std::string& domain, const std::string& key,
                                                               bool* keyExistsAndHasValidFormat) {
    const KQValue value = valueForKey(domain, key);
    std::optional<int64_t> parsed;
    if (value.isInteger()) {
        parsed = value.integerValue();
    } else if (value.isDouble()) {
        const double d = value.doubleValue();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) parsed = static_cast<int64_t>(d);
    } else if (value.isString()) {
        const std::string text = value.stringValue();
        int64_t number = 0;
        const char* begin = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
        auto [end, failure] = std::from_chars(begin, text.data() + text.size(), number);
        if (failure == std::errc() && end == text.data() + text.size() && begin != end) parsed = number;
    }
    if (keyExistsAndHasValidFormat) *keyExistsAndHasValidFormat = parsed.has_value();
    return parsed.value_or(0);
}

double KQPreferences::doubleForKey(const std::string& domain, const std::string& key) {
    return valueForKey(domain, key).doubleValue();
}

std::optional<std::string> KQPreferences::stringForKey(const std::string& domain, const std::string& key) {
    KQValue value = valueForKey(domain, key);
    if (value.isString() || (value.isNumber() && !value.isBool())) return value.stringValue();
    return std::nullopt;
}
