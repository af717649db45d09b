#pragma once

// The telephony interface's audio-route glyphs: one per route device type
// that has its own, the car, Bluetooth, speaker and headphones glyphs, the
// mute glyph and the audio-control glyphs of in-call buttons. Each is made
// once per process (blank but distinct: no artwork is drawn headlessly), so
// callers may compare them by identity.

#include <cstdint>
#include <string>

#include "platform/ui/UXGraphics.h"

namespace KJAudioRouteGlyphs {
// Device types 1 to 8 have a glyph of their own; none for any other.
UXImageRef routeGlyphForDeviceType(int64_t deviceType);
UXImageRef carAudioGlyph();
UXImageRef bluetoothGlyph();
UXImageRef speakerGlyph();
UXImageRef headphonesGlyph();
UXImageRef muteGlyph();
// Device types 1 to 8 again; none for any other.
UXImageRef audioControlsGlyphForDeviceType(int64_t deviceType);
UXImageRef bluetoothAudioControlGlyph();
// A glyph by its published name (a device model's receiver glyph); none for an unknown name.
UXImageRef routeGlyphNamed(const std::string& name);
}  // namespace KJAudioRouteGlyphs
