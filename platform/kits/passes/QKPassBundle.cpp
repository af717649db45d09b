/*
 * Turns a pass into a bundle directory on disk and back. Reading opens the directory once, loads
 * the acceptable files relative to that descriptor into a map, then parses the manifest from the
 * map into a pass whose accessor points at the bundle path. Writing gathers the accessor's files
 * and a newly serialised manifest, fills a staging directory beside the target and moves it into
 * place. One unique ID check serves the names found in a bundle, the ID inside its manifest and
 * the name of a bundle to be written.
 */
#include "platform/kits/passes/QKPassBundle.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "platform/core/KQString.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/plist/KQJSON.h"

namespace {

KQErrorRef bundleError(int64_t code, const std::string& path, const std::string& why) {
    return KQError::make(KQBaseErrorDomain, code,
                         KQDictionary{{"KQFilePath", path}, {KQLocalizedDescriptionKey, why}});
}

// Reads a plain file below an open directory without following a link.
std::optional<KQData> readEntry(int dirfd, const std::string& name, size_t cap) {
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the regular-file test
    // below then rejects it.
    const int fd = ::openat(dirfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<KQData> out;
    // Type and size come from the open descriptor, so they describe the very file being read, even
    // if the name was replaced after the caller's fstatat.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= cap) {
        KQData bytes(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        // A file that shrank after fstat, or a failed read, leaves got short, and the caller gets
        // nullopt rather than partial bytes.
        if (got == bytes.size()) out = std::move(bytes);
    }
    ::close(fd);
    return out;
}

}  // namespace

bool QKPassUniqueIDIsValid(std::string_view uniqueID) {
    // The empty test must come first, because front() on an empty view is undefined. The limit
    // counts bytes, not characters: 128 two-byte characters make 256 bytes and fail.
    if (uniqueID.empty() || uniqueID.size() > 255 || uniqueID.front() == '.') return false;
    // Names travel in property lists and JSON, which hold only text.
    if (!KQString::isValidUTF8(uniqueID)) return false;
    return uniqueID.find('/') == std::string_view::npos && uniqueID.find('\0') == std::string_view::npos;
}

std::optional<std::string> QKPassBundlePathInFolder(const std::string& folder, std::string_view uniqueID,
                                                    KQErrorRef* error) {
    if (!QKPassUniqueIDIsValid(uniqueID)) {
        if (error) *error = bundleError(KQFileWriteInvalidFileNameError, folder, "invalid pass unique ID");
        return std::nullopt;
    }
    return KQRoot::joinConfined(folder, std::string(uniqueID) + "." + QKRawPassExtension, error);
}

std::optional<std::map<std::string, KQData>> QKPassReadBundleFiles(const std::string& bundlePath, KQErrorRef* error) {
    const int dirfd = ::open(bundlePath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirfd < 0) {
        if (error) *error = bundleError(KQFileNoSuchFileError, bundlePath, "no pass bundle");
        return std::nullopt;
    }
    DIR* dir = ::fdopendir(dirfd);
    if (!dir) {
        ::close(dirfd);
        if (error) *error = bundleError(KQFileNoSuchFileError, bundlePath, "no pass bundle");
        return std::nullopt;
    }
    std::map<std::string, KQData> files;
    size_t entries = 0, total = 0;
    // A broken limit is recorded here and the loop left with break, so that closedir, which also
    // closes dirfd, still runs before the error is reported.
    std::optional<std::string> refusal;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        // Counted before the filters below, so hidden files and subdirectories use up the
        // allowance too: entry 256 passes, entry 257 refuses the whole bundle.
        if (++entries > QKPassBundleLimits::kMaxEntries) {
            refusal = "too many entries";
            break;
        }
        if (name.front() == '.' || !QKPassUniqueIDIsValid(name)) continue;
        const size_t cap = name == QKPassManifestFileName ? QKPassBundleLimits::kMaxManifestBytes
                                                          : QKPassBundleLimits::kMaxFileBytes;
        struct stat st {};
        if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (static_cast<uint64_t>(st.st_size) > cap) {
            refusal = "file too large: " + name;
            break;
        }
        auto bytes = readEntry(dirfd, name, cap);
        if (!bytes) continue;
        total += bytes->size();
        if (total > QKPassBundleLimits::kMaxTotalBytes) {
            refusal = "bundle too large";
            break;
        }
        files.emplace(name, std::move(*bytes));
    }
    ::closedir(dir);
    if (refusal) {
        if (error) *error = bundleError(KQFileReadCorruptFileError, bundlePath, *refusal);
        return std::nullopt;
    }
    return files;
}

std::shared_ptr<QKPass> QKPassReadBundle(const std::string& bundlePath, KQErrorRef* error) {
    auto files = QKPassReadBundleFiles(bundlePath, error);
    if (!files) return nullptr;
    auto manifest = files->find(QKPassManifestFileName);
    if (manifest == files->end()) {
        if (error) *error = bundleError(KQFileReadCorruptFileError, bundlePath, "no manifest");
        return nullptr;
    }
    const KQValue value = KQJSON::valueWithData(manifest->second, error, QKPassBundleLimits::kMaxManifestDepth,
                                                QKPassBundleLimits::kMaxManifestBytes);
    std::shared_ptr<QKPass> pass = value.isDictionary() ? QKPass::passWithDictionary(value.dictionaryValue()) : nullptr;
    // The ID comes from the manifest's content, so it is checked before a caller can build a path
    // from it. A parse error already stored in error is replaced by this one.
    if (!pass || !QKPassUniqueIDIsValid(pass->uniqueID)) {
        if (error) *error = bundleError(KQFileReadCorruptFileError, bundlePath, "malformed manifest");
        return nullptr;
    }
    pass->setDataAccessor(QKFileDataAccessor::initWithFileURL(KQURL::fileURLWithPath(bundlePath)));
    return pass;
}

std::optional<std::string> QKPassWriteBundle(const QKPass& pass, const std::string& folder, KQErrorRef* error) {
    auto path = QKPassBundlePathInFolder(folder, pass.uniqueID, error);
    if (!path) return std::nullopt;
    auto fm = KQFileManager::defaultManager();
    std::map<std::string, KQData> files;
    if (auto accessor = pass.dataAccessor())
        for (const std::string& name : accessor->fileNames())
            if (auto bytes = accessor->dataForFileNamed(name)) files[name] = *bytes;
    auto manifest = KQJSON::dataWithValue(pass.dictionaryRepresentation(), error);
    if (!manifest) return std::nullopt;
    // Assigned after the accessor's files, so the new manifest wins over one the accessor lists
    // under the same name.
    files[QKPassManifestFileName] = *manifest;
    const std::string staging = *path + ".incoming";
    // Clears what an interrupted write left behind, so stale files don't end up in the new bundle.
    fm->removeItemAtPath(staging);
    if (!fm->createDirectoryAtPath(staging, true, {}, error)) return std::nullopt;
    for (const auto& [name, bytes] : files)
        if (!fm->writeData(bytes, staging + "/" + name, 0, error)) {
            fm->removeItemAtPath(staging);
            return std::nullopt;
        }
    // Reached once every file is in staging, so a failed write above leaves the existing bundle
    // untouched.
    fm->removeItemAtPath(*path);
    if (!fm->moveItemAtPath(staging, *path, error)) {
        fm->removeItemAtPath(staging);
        return std::nullopt;
    }
    return path;
}
