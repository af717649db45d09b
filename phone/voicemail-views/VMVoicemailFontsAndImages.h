#pragma once

// The voicemail fonts and the player's play and pause images, each made
// once per process (safe from any thread) and then the same object.

#include "platform/ui/UXFont.h"
#include "platform/ui/UXGraphics.h"

namespace UXFontVoicemailUI {
UXFontRef voicemailFootnoteFont();
UXFontRef voicemailHeadlineShortFont();
UXFontRef voicemailCaptionRegularFont();
}  // namespace UXFontVoicemailUI

namespace UXImageVoicemailUI {
// The app's "voicemail-play" and "voicemail-pause" images (a drawn shape of
// the same size when the app carries none), always drawn as templates.
UXImageRef voicemailPlayButtonImage();
UXImageRef voicemailPauseButtonImage();
}  // namespace UXImageVoicemailUI

namespace VMVoicemailFonts {
// A base length scaled as the font's text style scales at the current text
// size; the length itself for a font without a style.
double metricsScaledValue(const UXFontRef& font, double value);
}  // namespace VMVoicemailFonts
