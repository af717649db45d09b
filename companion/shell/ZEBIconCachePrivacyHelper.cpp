/*
 * Turns a cache key into a file name by hashing it together with a salt. The salt lives in memory
 * and in a file whose own name is a hash. The first request goes from saltedHashForString through
 * _perDeviceSalt to makeSalt, which reads the file or writes a new one; later requests use the
 * copy in memory. The cache path must be set before that first request, and ZEBIconCacheDirectory
 * sees to it.
 */
#include "companion/shell/ZEBIconCachePrivacyHelper.h"

#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <optional>

#include "companion/shell/ZEBLog.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQUUID.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/security/KQCrypto.h"

namespace {

// The mutex guards both values. It is not recursive, so code holding it must not call cachePath()
// or _saltFilePath(), which lock it themselves.
struct HelperState {
    std::mutex mutex;
    std::string cachePath;
    std::optional<std::string> salt;
};

HelperState& state() {
    // Created once, even when threads race here, and not deleted, so the pointer captured by the
    // reset hook stays valid until the process ends.
    static HelperState* s = [] {
        auto* made = new HelperState();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->cachePath.clear();
            made->salt.reset();
        });
        return made;
    }();
    return *s;
}

// A real join: the same path whether or not the folder ends in a separator.
std::string join(const std::string& folder, const std::string& name) {
    // The path operator drops the folder if the name is absolute. The names passed here are
    // directory entries or hex digests, so that does not arise.
    return (std::filesystem::path(folder) / name).string();
}

// Only regular files directly in the folder go; links are removed as links, never followed.
void clearFolder(const std::string& folder) {
    auto names = KQFileManager::defaultManager()->contentsOfDirectoryAtPath(folder);
    if (!names) return;
    for (const auto& name : *names) {
        const std::string path = join(folder, name);
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // With an error_code, remove reports failure without throwing, and the loop goes on to the
        // next file.
        std::error_code error;
        std::filesystem::remove(path, error);
    }
}

std::string makeSalt(const std::string& folder) {
    const std::string saltPath = folder.empty() ? std::string() : ZEBIconCachePrivacyHelper::_saltFilePath();
    if (folder.empty()) KQLogError(zeb_log(), "ERROR!! cacheDir was not set!");
    std::optional<std::string> text;
    KQErrorRef error;
    if (!saltPath.empty()) {
        if (auto data = KQFileManager::defaultManager()->contentsAtPath(saltPath, &error))
            text = std::string(data->begin(), data->end());
    }
    // Without the earlier salt the existing file names can no longer be worked out from their
    // keys, so those files are removed before a new salt takes over.
    if (!text) {
        KQLogDefault(zeb_log(), "Read Error (let's clear the cache). Error %@",
                     error ? error->description() : std::string("(no cache folder)"));
        if (!folder.empty()) clearFolder(folder);
    }
    if (text && !text->empty()) return *text;
    std::string salt = KQUUID::random().UUIDString();
    KQErrorRef writeError;
    const KQData bytes(salt.begin(), salt.end());
    // A failed write is logged and the new salt still serves this process. The next process finds
    // no salt file, clears the folder and makes another.
    if (saltPath.empty() || !KQFileManager::defaultManager()->writeData(bytes, saltPath, KQDataWritingAtomic, &writeError))
        KQLogError(zeb_log(), "Write Error: %@", writeError ? writeError->description() : std::string("(no cache folder)"));
    return salt;
}

}  // namespace

void ZEBIconCachePrivacyHelper::setCachePath(const std::string& path) {
    std::lock_guard lock(state().mutex);
    state().cachePath = path;
}

void ZEBIconCachePrivacyHelper::_forgetProcessStateForTesting() {
    std::lock_guard lock(state().mutex);
    state().cachePath.clear();
    state().salt.reset();
}

std::string ZEBIconCachePrivacyHelper::cachePath() {
    std::lock_guard lock(state().mutex);
    return state().cachePath;
}

std::string ZEBIconCachePrivacyHelper::_naiveHashForString(const std::string& text) {
    const KQData digest =
        KQCrypto::digest(KQDigestAlgorithm::SHA1, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (uint8_t byte : digest) {
        // High half first, so the byte 0x3f becomes "3" and then "f". The 20 bytes of a SHA-1
        // digest give 40 characters.
        out.push_back(hex[byte >> 4]);
        out.push_back(hex[byte & 0xf]);
    }
    return out;
}

std::string ZEBIconCachePrivacyHelper::_saltFilePath() {
    const std::string device = KQDeviceAnswers::copyAnswer(KQDeviceAnswerUniqueDeviceID).stringValue();
    return join(cachePath(), _naiveHashForString("ZEBIconCachePrivacyHelper" + device));
}

std::string ZEBIconCachePrivacyHelper::_perDeviceSalt() {
    std::string folder;
    {
        std::lock_guard lock(state().mutex);
        if (state().salt) return *state().salt;
        folder = state().cachePath;
    }
    // One thread at a time makes a salt. A thread that waited here finds the finished one in the
    // check below and does not write a second over the first. The state mutex is free meanwhile,
    // because makeSalt needs it for the file path.
    static std::mutex making;
    std::lock_guard once(making);
    {
        std::lock_guard lock(state().mutex);
        if (state().salt) return *state().salt;
    }
    std::string salt = makeSalt(folder);
    std::lock_guard lock(state().mutex);
    state().salt = salt;
    return salt;
}

std::string ZEBIconCachePrivacyHelper::saltedHashForString(const std::string& text) {
    return _naiveHashForString(text + _perDeviceSalt());
}

std::string ZEBIconCacheDirectory() {
    const std::string folder = KQUserCachesDirectory() + "/ZizaziIconCache/";
    if (ZEBIconCachePrivacyHelper::cachePath().empty()) ZEBIconCachePrivacyHelper::setCachePath(folder);
    return folder;
}

std::string ZEBIconCachePathForKey(const std::string& key) {
    // Comes before the hash because it fills in the cache path, which decides where the salt is
    // read from.
    const std::string folder = ZEBIconCacheDirectory();
    return join(folder, ZEBIconCachePrivacyHelper::saltedHashForString(key));
}
