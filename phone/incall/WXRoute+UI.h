#pragma once

// Each audio route's glyphs: the route sheet's (painted white) and the
// in-call audio button's (as drawn).

#include "platform/stores/telephony/WXAudioSystemController.h"
#include "platform/ui/UXGraphics.h"

namespace WXRouteUI {
// The app image "in-call-button-speaker".
UXImageRef speakerAudioRouteGlyph();
// Neither the speaker, the receiver nor the default route.
bool isAuxiliary(const WXRoute& route);
UXImageRef audioRouteGlyph(const WXRoute& route);
UXImageRef audioControlsGlyph(const WXRoute& route);
}  // namespace WXRouteUI
