#pragma once

// App icons by name: a memory layer of at most 50 icons (least recently
// used goes first), and one memory-mappable bitmap file per icon in
// "<user caches>/ZMKIconCache/", written on a background queue. Names come
// from the watch; they are escaped into file names that stay in that
// folder, while the memory layer keys by the plain name.

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/core/KQObject.h"
#include "platform/ui/UXGraphics.h"

class ZMKIconCache : public KQObject {
    KQ_CLASS(ZMKIconCache, KQObject)

public:
    static constexpr size_t kMemoryLimit = 50;

    static std::shared_ptr<ZMKIconCache> sharedIconCache();
    // A cache of its own (tests: a reopened pane over the same files).
    static std::shared_ptr<ZMKIconCache> init();

    // The memory layer's icon; with `fallBack`, else the file's (not put in memory).
    UXImageRef iconForNameFallBackToPersistentStoreIfNecessary(const std::string& name, bool fallBack);
    // Into memory at once; the file follows on a background queue (icons with pixels only).
    void setIconForName(const UXImageRef& icon, const std::string& name);

    size_t memoryCount() const;
    // "<user caches>/ZMKIconCache/".
    static std::string _path();
    static std::string _pathForIconName(const std::string& name);
    // The file name an icon name is kept under.
    static std::string _fileNameForIconName(const std::string& name);

protected:
    ZMKIconCache() = default;

private:
    UXImageRef _loadMMappedImageWithName(const std::string& name) const;
    static void _writeMMappedImageWithName(const UXImageRef& icon, const std::string& name);

    mutable std::mutex mutex_;
    std::list<std::pair<std::string, UXImageRef>> recent_;  // most recent first
    std::unordered_map<std::string, std::list<std::pair<std::string, UXImageRef>>::iterator> index_;
};
