/*
 * Picks the artwork address that best fits a width from a store lookup dictionary, and turns an
 * address into an image for the shared image manager. Image bytes come from an in-memory table
 * that the testing functions fill, keyed by the exact URL, not from a network request. The table
 * and the log of requested URLs share one mutex. Decoding and the completion call happen on a
 * global queue, outside that lock.
 */
#include "platform/kits/healthinterface/XJStoreItemImages.h"

#include <map>
#include <mutex>
#include <vector>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJHealthInterfaceTesting.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/ui/UXImageDecoding.h"

namespace {

// Finds both candidates in one pass. With images 60, 120 and 240 wide, a width of 100 gives the
// 120 one and a width of 300 falls back to 240. Of equal widths the first listed wins, as both
// comparisons are strict.
std::optional<std::string> bestURL(const KQDictionary& lookupDictionary, double width, bool circular) {
    const KQValue artwork = lookupDictionary.get("artwork");
    if (!artwork.isArray()) return std::nullopt;
    const KQArray images = artwork.arrayValue();
    std::optional<std::pair<double, std::string>> atLeast, widest;
    for (size_t i = 0; i < images.count(); ++i) {
        if (!images[i].isDictionary()) continue;
        const KQDictionary image = images[i].dictionaryValue();
        const KQValue url = image.get("url"), w = image.get("width");
        // An entry without a usable address or a numeric width is skipped, so it cannot hide a
        // valid one.
        if (!url.isString() || url.stringValue().empty() || !w.isNumber()) continue;
        if (image.get("circular").boolValue() != circular) continue;
        const double imageWidth = w.doubleValue();
        if (imageWidth >= width && (!atLeast || imageWidth < atLeast->first)) atLeast = {imageWidth, url.stringValue()};
        if (!widest || imageWidth > widest->first) widest = {imageWidth, url.stringValue()};
    }
    if (atLeast) return atLeast->second;
    if (widest) return widest->second;
    return std::nullopt;
}

// The mutex guards both members: the bytes to serve for each URL, and the URLs requested, in order
// and with repeats.
struct URLScript {
    std::mutex mutex;
    std::map<std::string, std::vector<uint8_t>> bytes;
    std::vector<std::string> loaded;
};

// Made on first use and never freed. The reset hook empties the contents but keeps the object, so
// the pointer it captured stays valid.
URLScript& urlScript() {
    static URLScript* made = [] {
        auto* s = new URLScript();
        kq::detail::addTestResetHook([s] {
            std::lock_guard lock(s->mutex);
            s->bytes.clear();
            s->loaded.clear();
        });
        return s;
    }();
    return *made;
}

constexpr const char kAppImageErrorDomain[] = "XJAppImageManagerErrorDomain";

}  // namespace

std::optional<std::string> xj_bestImageURLForWidth(const KQDictionary& lookupDictionary, double width) {
    return bestURL(lookupDictionary, width, false);
}

std::optional<std::string> xj_bestCircularImageURLForWidth(const KQDictionary& lookupDictionary, double width) {
    return bestURL(lookupDictionary, width, true);
}

void XJAppImageManager::loadAppImageAtURLCompletionHandler(
    const std::string& url, std::function<void(std::shared_ptr<const UXImage>, bool, KQErrorRef)> completion) {
    // Without a completion nothing is done, and the URL is not logged either.
    if (!completion) return;
    // Copied out under the lock, so the queued block works on its own bytes even if the table is
    // changed or reset meanwhile.
    std::optional<std::vector<uint8_t>> bytes;
    {
        URLScript& s = urlScript();
        std::lock_guard lock(s.mutex);
        s.loaded.push_back(url);
        if (auto found = s.bytes.find(url); found != s.bytes.end()) bytes = found->second;
    }
    // The completion runs on this queue for failures too, not on the caller's thread, so a caller
    // that updates views must switch to the main thread itself.
    KQQueue::global(KQQoS::Utility)->async([completion, bytes] {
        // Code 1 means no bytes are set for the URL; code 2 below means bytes were found but did
        // not decode to an image.
        if (!bytes) return completion(nullptr, false, KQError::errorWithDomain(kAppImageErrorDomain, 1));
        auto image = UXImageWithCheckedDataScale(*bytes, 1);
        if (!image) return completion(nullptr, false, KQError::errorWithDomain(kAppImageErrorDomain, 2));
        completion(image, true, nullptr);
    });
}

// Passing no bytes removes the entry, so later loads of that URL fail with code 1.
void XJHealthInterfaceTesting::setAppImageDataForURL(const std::string& url, std::optional<std::vector<uint8_t>> bytes) {
    URLScript& s = urlScript();
    std::lock_guard lock(s.mutex);
    if (bytes) s.bytes[url] = std::move(*bytes);
    else s.bytes.erase(url);
}

std::vector<std::string> XJHealthInterfaceTesting::appImageURLsLoaded() {
    URLScript& s = urlScript();
    std::lock_guard lock(s.mutex);
    return s.loaded;
}

std::shared_ptr<const UXImage> XJAppImageManagerDefaultAppIcon() { return XJAppImageManager::sharedImageManager()->defaultAppIcon(); }

void XJAppImageManagerLoadAppImageAtURL(const std::string& url,
                                        std::function<void(std::shared_ptr<const UXImage>, bool, KQErrorRef)> completion) {
    XJAppImageManager::sharedImageManager()->loadAppImageAtURLCompletionHandler(url, std::move(completion));
}
