/*
 * Keeps icons in a recency list with a map of iterators into it, both guarded by one mutex, and
 * backs them with bitmap files. Storing an icon updates memory under the lock, then queues the
 * file write; a lookup tries memory first and reads the file only if asked. File work runs outside
 * the lock, so slow storage does not hold up other lookups.
 */
#include "ZMKIconCache.h"

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBitmapFile.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"

KQ_REGISTER_CLASS(ZMKIconCache)

namespace {

// Long names keep a readable start and end in a hash, so file names stay short.
constexpr size_t kMaxPlainLength = 160;

// The result becomes part of file names on disk, so changing either constant would leave the files
// of long names unfound.
uint64_t fnv1a(const std::string& text) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// Neither "%" nor "~" counts as plain, which keeps them free to mark an escape and a hash tail.
bool isPlain(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

}  // namespace

std::shared_ptr<ZMKIconCache> ZMKIconCache::sharedIconCache() {
    return KQShared<ZMKIconCache>::get([] { return init(); });
}

std::shared_ptr<ZMKIconCache> ZMKIconCache::init() { return std::shared_ptr<ZMKIconCache>(new ZMKIconCache()); }

std::string ZMKIconCache::_path() { return KQUserCachesDirectory() + "/ZMKIconCache/"; }

std::string ZMKIconCache::_fileNameForIconName(const std::string& name) {
    // Every byte but letters, digits, "-", "_" and an inner "." is escaped as
    // %XX, so "/", NUL, "..", and a leading "." never reach the path, and two
    // names never share a file.
    static const char hex[] = "0123456789ABCDEF";
    std::string escaped;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        // For example, "a/b" becomes "a%2Fb" and ".x" becomes "%2Ex", while "a.b" stays as it is.
        if (isPlain(c) && !(c == '.' && i == 0)) {
            escaped += char(c);
        } else {
            escaped += '%';
            escaped += hex[c >> 4];
            escaped += hex[c & 15];
        }
    }
    // A lone "%" cannot come from escaping, which always adds two hex digits after it, so the
    // empty name gets a file name of its own.
    if (escaped.empty()) escaped = '%';
    if (escaped.size() > kMaxPlainLength) {
        char digest[17];
        std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(fnv1a(name)));
        // Keeps 143 characters, then "~" and 16 hex digits, which makes exactly 160. The hash
        // covers the unescaped name, so long names that differ only past the cut still get
        // different tails unless their hashes collide.
        escaped = escaped.substr(0, kMaxPlainLength - 17) + "~" + digest;
    }
    return escaped;
}

std::string ZMKIconCache::_pathForIconName(const std::string& name) {
    return _path() + _fileNameForIconName(name) + ".iconbitmap";
}

UXImageRef ZMKIconCache::iconForNameFallBackToPersistentStoreIfNecessary(const std::string& name, bool fallBack) {
    {
        std::lock_guard lock(mutex_);
        auto found = index_.find(name);
        if (found != index_.end()) {
            // Splicing relinks the node without copying it, so the iterator held in `index_` stays
            // valid.
            recent_.splice(recent_.begin(), recent_, found->second);
            return found->second->second;
        }
    }
    return fallBack ? _loadMMappedImageWithName(name) : nullptr;
}

void ZMKIconCache::setIconForName(const UXImageRef& icon, const std::string& name) {
    if (!icon) return;
    {
        std::lock_guard lock(mutex_);
        auto found = index_.find(name);
        // Dropping the old node first keeps one entry per name; otherwise a later eviction of the
        // stale node would erase the index entry of the new one.
        if (found != index_.end()) recent_.erase(found->second);
        recent_.emplace_front(name, icon);
        index_[name] = recent_.begin();
        while (recent_.size() > kMemoryLimit) {
            // The index entry goes first because its key is read from the node that `pop_back`
            // destroys.
            index_.erase(recent_.back().first);
            recent_.pop_back();
        }
    }
    // Captures copies and not `this`, so the write can still run after the cache object is gone.
    KQQueue::global(KQQoS::Background)->async([icon, name] { _writeMMappedImageWithName(icon, name); });
}

size_t ZMKIconCache::memoryCount() const {
    std::lock_guard lock(mutex_);
    return recent_.size();
}

UXImageRef ZMKIconCache::_loadMMappedImageWithName(const std::string& name) const {
    auto bitmap = KQBitmapReadFromFile(_pathForIconName(name), 0);
    return bitmap ? UXImage::imageWithBitmap(bitmap) : nullptr;
}

void ZMKIconCache::_writeMMappedImageWithName(const UXImageRef& icon, const std::string& name) {
    if (!icon->bitmap()) return;
    // Made before every write (cheap when present), so a folder removed while running comes back.
    KQFileManager::defaultManager()->createDirectoryAtPath(_path(), true, {});
    KQBitmapWriteToFile(*icon->bitmap(), _pathForIconName(name), 0);
}
