#include "platform/kits/telephonyviews/KJBadgeView.h"

namespace {
// A 16-point template glyph; the kit draws no artwork headlessly, so each is blank but distinct.
UXImageRef favoritesGlyph() {
    return UXImage::imageWithRenderingMode(UXImage::imageWithOperations({16, 16}, 2, false, {}), 2);
}
}  // namespace

namespace KJImage {
UXImageRef favoritesAudioGlyphImage() { static const UXImageRef image = favoritesGlyph(); return image; }
UXImageRef favoritesMailGlyphImage() { static const UXImageRef image = favoritesGlyph(); return image; }
UXImageRef favoritesMessageGlyphImage() { static const UXImageRef image = favoritesGlyph(); return image; }
UXImageRef favoritesTTYDirectGlyphImage() { static const UXImageRef image = favoritesGlyph(); return image; }
UXImageRef favoritesTTYRelayGlyphImage() { static const UXImageRef image = favoritesGlyph(); return image; }
UXImageRef favoritesVideoGlyphImage() { static const UXImageRef image = favoritesGlyph(); return image; }
}  // namespace KJImage
