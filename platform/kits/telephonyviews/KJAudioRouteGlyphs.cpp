/*
 * Hands out audio-route and in-call control glyphs from one process-wide cache keyed by string.
 * The public functions turn a device type, a fixed role or a published name into a key, and return
 * null without touching the cache when a type or name has no glyph. Repeated requests for a key
 * give the same image.
 */
#include "platform/kits/telephonyviews/KJAudioRouteGlyphs.h"

#include <map>
#include <mutex>
#include <set>

#include "platform/core/KQFormat.h"

namespace {

// Published receiver glyphs of the device models.
const std::set<std::string>& publishedNames() {
    static const std::set<std::string> names = {"KJAudioRouteGlyphTablet", "KJAudioRouteGlyphMediaPlayer",
                                                "KJAudioRouteGlyphPhone"};
    return names;
}

UXImageRef glyph(const std::string& key) {
    static std::mutex mutex;
    static std::map<std::string, UXImageRef> made;
    std::lock_guard lock(mutex);
    // Indexing inserts a null entry for a new key, which the next line fills under the same lock,
    // so two threads cannot make two images for one key.
    auto& image = made[key];
    if (!image) image = UXImage::imageWithRenderingMode(UXImage::imageWithOperations({22, 22}, 2, false, {}), 2);
    return image;
}

bool hasOwnGlyph(int64_t deviceType) { return deviceType >= 1 && deviceType <= 8; }

}  // namespace

namespace KJAudioRouteGlyphs {
UXImageRef routeGlyphForDeviceType(int64_t deviceType) {
    return hasOwnGlyph(deviceType) ? glyph(KQFormat("route.%lld", static_cast<long long>(deviceType))) : nullptr;
}
UXImageRef carAudioGlyph() { return glyph("car"); }
UXImageRef bluetoothGlyph() { return glyph("bluetooth"); }
UXImageRef speakerGlyph() { return glyph("speaker"); }
UXImageRef headphonesGlyph() { return glyph("headphones"); }
UXImageRef muteGlyph() { return glyph("mute"); }
UXImageRef audioControlsGlyphForDeviceType(int64_t deviceType) {
    // The prefix keeps the two families apart: type 3 is "controls.3" here and "route.3" above,
    // two distinct images.
    return hasOwnGlyph(deviceType) ? glyph(KQFormat("controls.%lld", static_cast<long long>(deviceType))) : nullptr;
}
UXImageRef bluetoothAudioControlGlyph() { return glyph("controls.bluetooth"); }
UXImageRef routeGlyphNamed(const std::string& name) {
    // Checking the name first keeps unknown names from adding cache entries.
    return publishedNames().count(name) ? glyph("named." + name) : nullptr;
}
}  // namespace KJAudioRouteGlyphs
