#include "phone/shared/UXImage+CallwrightAdditions.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/ui/UXScreen.h"

namespace UXImageCallwrightAdditions {

UXImageRef phImageNamed(const std::string& name) {
    return _phImageNamedInBundleCompatibleWithScale(name, nullptr, UXScreen::mainScreen()->scale());
}

UXImageRef _phImageNamedInBundleCompatibleWithScale(const std::string& name, const std::shared_ptr<KQBundle>& bundle,
                                                    double scale) {
    return UXImage::imageNamedInBundleScale(name, bundle ? bundle : KQBundle::mainBundle(), scale);
}

UXImageRef phDashloImageNamed(const std::string& name) { return phDashloImageNamedInBundle(name, nullptr); }

UXImageRef phDashloImageNamedInBundle(const std::string& name, const std::shared_ptr<KQBundle>& bundle) {
    return _phImageNamedInBundleCompatibleWithScale(name, bundle, PHDashloScreenScale);
}

std::optional<std::string> phPathForImageNamed(const std::string& name) {
    return phPathForImageNamedInBundle(name, KQBundle::mainBundle());
}

std::optional<std::string> phPathForImageNamedInBundle(const std::string& name, const std::shared_ptr<KQBundle>& bundle) {
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return std::nullopt;
    auto where = bundle ? bundle : KQBundle::mainBundle();
    if (!where) return std::nullopt;
    double scale = UXScreen::mainScreen()->scale();
    if (scale > 1) {
        std::string suffix = KQFormat("@%dx", static_cast<int>(scale));
        bool hasSuffix = name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
        if (!hasSuffix)
            if (auto path = where->pathForResource(name + suffix, "png")) return path;
    }
    return where->pathForResource(name, "png");
}

}  // namespace UXImageCallwrightAdditions

namespace UXImageRingset {

namespace {
UXImageRef glyph(const char* name) {
    struct Cache {
        std::mutex mutex;
        std::map<std::string, UXImageRef> images;
    };
    auto cache = KQShared<Cache>::get([] { return std::make_shared<Cache>(); });
    std::lock_guard lock(cache->mutex);
    auto found = cache->images.find(name);
    if (found != cache->images.end()) return found->second;
    auto image = UXImage::imageWithRenderingMode(UXImageCallwrightAdditions::phImageNamed(name), 2);
    cache->images[name] = image;
    return image;
}
}  // namespace

UXImageRef recentsOutgoingAudioCallGlyphImage() { return glyph("RecentOutgoingCall"); }
UXImageRef recentsOutgoingVideoCallGlyphImage() { return glyph("recentOcutelOutgoing"); }
UXImageRef recentsTTYDirectGlyphImage() { return glyph("recents-tty-direct"); }
UXImageRef recentsTTYRelayGlyphImage() { return glyph("recents-tty-relay"); }

UXImageRef shrinkToSize(const UXImageRef& image, GRSize size) {
    UXGraphicsBeginImageContext(size);
    if (auto* context = UXGraphicsGetCurrentContext()) context->drawImage(image, {0, 0, size.width, size.height});
    auto shrunk = UXGraphicsGetImageFromCurrentImageContext();
    UXGraphicsEndImageContext();
    return shrunk;
}

UXImageRef centerSquareImage(const UXImageRef& image) {
    if (!image) return nullptr;
    float width = static_cast<float>(image->size().width), height = static_cast<float>(image->size().height);
    float side = std::min(width, height);
    // Centred on whichever side is longer, so a tall image keeps its middle rows.
    float x = width > height ? (width - side) * 0.5f : 0;
    float y = height > width ? (height - side) * 0.5f : 0;
    UXGraphicsBeginImageContext({side, side});
    if (auto* context = UXGraphicsGetCurrentContext()) context->drawImage(image, {-x, -y, width, height});
    auto square = UXGraphicsGetImageFromCurrentImageContext();
    UXGraphicsEndImageContext();
    return square;
}

}  // namespace UXImageRingset
