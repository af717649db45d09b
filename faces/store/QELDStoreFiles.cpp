/*
 * Gives the stores one way to read, write, list and remove their files and to build folder paths
 * and queue labels. Reads turn missing or malformed content into a default or nullopt, and writes
 * and removals log their failures instead of throwing. Record and version files are plain text
 * that goes through readString and writeText.
 */
#include "faces/store/QELDStoreFiles.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/faces/QELDefines.h"

namespace qeld {

namespace {

KQLogHandle logIO() { return QELLoggingObjectForDomain(10); }

}  // namespace

std::shared_ptr<KQFileManager> files() { return KQFileManager::defaultManager(); }

// A type of its own gives KQShared something to key the process-wide queue by.
struct CreationQueue {
    KQQueueRef queue = KQQueue::serial("com.orvane.qeld.collectionstorecreation");
};

KQQueueRef creationQueue() {
    return KQShared<CreationQueue>::get([] { return std::make_shared<CreationQueue>(); })->queue;
}

std::optional<std::string> readString(const std::string& path) {
    auto data = files()->contentsAtPath(path);
    if (!data) return std::nullopt;
    return std::string(data->begin(), data->end());
}

// Tries signed first, then unsigned, and each parse must use up the whole text. "-1" becomes
// 18446744073709551615; "9223372036854775808" overflows int64_t and is taken by the second parse;
// "12" followed by a newline fails both and gives 0.
uint64_t readDecimal(const std::string& path) {
    auto text = readString(path);
    if (!text || text->empty()) return 0;
    const char* begin = text->data();
    const char* end = begin + text->size();
    int64_t signedValue = 0;
    auto [p, ec] = std::from_chars(begin, end, signedValue);
    if (ec == std::errc() && p == end) return static_cast<uint64_t>(signedValue);
    uint64_t unsignedValue = 0;
    auto [q, ec2] = std::from_chars(begin, end, unsignedValue);
    if (ec2 == std::errc() && q == end) return unsignedValue;
    return 0;
}

// Nullopt stands for a missing file alone; a file that exists but holds no number still gives 0.
std::optional<uint64_t> readRecord(const std::string& path) {
    if (!KQFileManager::defaultManager()->fileExistsAtPath(path)) return std::nullopt;
    return readDecimal(path);
}

bool writeData(const std::string& path, const KQData& data) {
    KQErrorRef error;
    // The atomic option means a reader finds either the old content or the new, not a half-written
    // file.
    if (files()->writeData(data, path, KQDataWritingAtomic, &error)) return true;
    KQLogError(logIO(), "Unable to write %@: %@", path, error ? error->description() : std::string());
    return false;
}

bool writeText(const std::string& path, const std::string& text) {
    return writeData(path, KQData(text.begin(), text.end()));
}

void removeLogged(const std::string& path) {
    KQErrorRef error;
    if (files()->removeItemAtPath(path, &error)) return;
    // A file that is already gone is the wanted result, so it is not logged.
    if (error && error->code() == KQFileNoSuchFileError) return;
    KQLogError(logIO(), "Unable to remove %@: %@", path, error ? error->description() : std::string());
}

void createDirectoryLogged(const std::string& path) {
    KQErrorRef error;
    if (!files()->createDirectoryAtPath(path, true, {}, &error)) {
        KQLogError(logIO(), "Unable to create directory %@: %@", path, error ? error->description() : std::string());
    }
}

std::string uuidText(const std::optional<KQUUID>& uuid) { return uuid ? uuid->UUIDString() : std::string("(null)"); }

// A folder that cannot be read gives an empty list, so callers cannot tell it from an empty
// folder.
std::vector<std::string> listDirectory(const std::string& path) {
    return files()->contentsOfDirectoryAtPath(path).value_or(std::vector<std::string>{});
}

// "." and ".." would resolve to another folder, and a slash would add a path level. size() counts
// bytes, not characters.
bool isValidFolderName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.size() <= 255 && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// With root "/r", no device and the collection "LibraryFaces" the result is
// "/r/GlobalStores/LibraryFaces". The identifier goes in unchanged, so it must have passed
// isValidFolderName.
std::string storeDirectory(const std::string& root, const std::string& collectionIdentifier,
                           const std::optional<KQUUID>& deviceUUID) {
    return root + (deviceUUID ? "/PerDeviceStores/" + deviceUUID->UUIDString() : std::string("/GlobalStores")) + "/" +
           collectionIdentifier;
}

float readVersion(const std::string& path) {
    auto text = readString(path);
    return text ? std::strtof(text->c_str(), nullptr) : 0;
}

void writeVersion(const std::string& path, float version) {
    // The longest finite float takes 39 digits, a point, 6 decimals and a sign, 47 characters in
    // all, so 64 bytes are enough. 1.5 is stored as "1.500000".
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(version));
    writeText(path, text);
}

// The address tells apart the queues of several owners with the same prefix. snprintf cuts a label
// at 127 characters.
KQQueueRef serialQueueForObject(const char* prefix, const void* owner) {
    char label[128];
    std::snprintf(label, sizeof label, "%s.%p", prefix, owner);
    return KQQueue::serial(label);
}

}  // namespace qeld
