#pragma once

// The telephony interface's line badge (KJBadgeView, with the kit's views),
// the two short list fonts under the names the list rows use, and the
// favourites glyphs. Main thread only.

#include "platform/kits/telephonyinterface/KJView.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXGraphics.h"

namespace KJFont {
// The body style's font, semibold, with tight leading.
inline UXFontRef shortEmphasizedBodyFont() { return KJFonts::shortEmphasizedBodyFont(); }
// The subheadline style's font with tight leading.
inline UXFontRef shortSubheadlineFont() { return KJFonts::shortSubheadlineFont(); }
}  // namespace KJFont

// The favourites list's glyphs, one per action, each made once per process.
namespace KJImage {
UXImageRef favoritesAudioGlyphImage();
UXImageRef favoritesMailGlyphImage();
UXImageRef favoritesMessageGlyphImage();
UXImageRef favoritesTTYDirectGlyphImage();
UXImageRef favoritesTTYRelayGlyphImage();
UXImageRef favoritesVideoGlyphImage();
}  // namespace KJImage
