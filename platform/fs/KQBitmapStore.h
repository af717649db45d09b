#pragma once

// A persistent store of bitmaps by key (and group), for images that are
// costly to render: one SQLite file inside the store's own folder, with a
// 32-bit version and option flags the owner sets and reads back. Keys and
// groups are values in its table, never file names. Every operation may be
// used from any thread; callers that replace a store guard it themselves.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Pixels of one image: premultiplied ARGB, 32 bits a pixel in native byte
// order, rows of width × 4 bytes, top row first.
struct KQBitmap {
    uint32_t width = 0, height = 0;
    double scale = 1;
    bool opaque = false;
    std::vector<uint8_t> pixels;
    friend bool operator==(const KQBitmap&, const KQBitmap&) = default;
};

class KQBitmapStore {
public:
    // Opens (making it when missing) the store in the folder `path` (resolved
    // under the state root). A new store takes `version`; an existing one keeps
    // and reports its own. nullptr when the folder or file cannot be made.
    static std::shared_ptr<KQBitmapStore> openAtPath(const std::string& path, uint32_t version);
    ~KQBitmapStore();
    KQBitmapStore(const KQBitmapStore&) = delete;
    KQBitmapStore& operator=(const KQBitmapStore&) = delete;

    uint32_t version() const;
    uint32_t options() const;
    void setVersion(uint32_t version, uint32_t options);
    // Removes every image; the version and options stay.
    void purge();
    // False when the image is empty or does not fit its size, or the write failed.
    bool storeImageForKey(const KQBitmap& image, const std::string& key, const std::string& group = {});
    std::optional<KQBitmap> copyImageForKey(const std::string& key, const std::string& group = {}) const;
    size_t count() const;
    // The store's file, for tests and clean-up.
    const std::string& filePath() const { return file_; }

private:
    KQBitmapStore() = default;
    struct Database;
    std::unique_ptr<Database> db_;
    std::string file_;
    mutable std::mutex mutex_;
};
