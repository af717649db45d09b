/*
 * Supplies the voicemail fonts and button images and scales lengths with the text size. Each
 * accessor keeps its result in a function-local static, so the first call does the work for the
 * later ones. The images go through templateImage, which draws a shape when the bundle lookup
 * finds nothing, while metricsScaledValue keeps nothing and looks the sizes up at each call.
 */
#include "phone/voicemail-views/VMVoicemailFontsAndImages.h"

#include "phone/voicemail-views/PHVoicemailFormatting.h"
#include "platform/ui/UXScreen.h"

namespace {

constexpr int64_t kTemplateRendering = 2;
constexpr GRFloat kGlyphSide = 22;

// A stand-in drawn from rectangles: a stepped triangle, or two bars.
UXImageRef drawnGlyph(bool play)
{
    UXGraphicsBeginImageContext({kGlyphSide, kGlyphSide});
    if (auto* context = UXGraphicsGetCurrentContext()) {
        context->setFillColor(UXColor::blackColor());
        if (play) {
            // Eleven strips form the triangle, each one unit shorter at top and bottom: step 0 is
            // 22 high at x 4, step 10 is 2 high at x 19, so the tip ends at 20.5.
            for (int step = 0; step < 11; ++step) {
                GRFloat inset = step;
                context->fillPath(UXBezierPath::bezierPathWithRect({4 + 1.5 * step, inset, 1.5, kGlyphSide - 2 * inset}));
            }
        } else {
            context->fillPath(UXBezierPath::bezierPathWithRect({4, 2, 5, kGlyphSide - 4}));
            context->fillPath(UXBezierPath::bezierPathWithRect({13, 2, 5, kGlyphSide - 4}));
        }
    }
    // The image must be taken while the context is still current, before the call that ends it.
    auto image = UXGraphicsGetImageFromCurrentImageContext();
    UXGraphicsEndImageContext();
    return image;
}

UXImageRef templateImage(const char* name, bool play)
{
    auto found = UXImage::imageFileNamedInBundleScale(name, nullptr, UXScreen::mainScreen()->scale());
    return UXImage::imageWithRenderingMode(found ? found : drawnGlyph(play), kTemplateRendering);
}

}  // namespace

namespace UXFontVoicemailUI {

UXFontRef voicemailFootnoteFont()
{
    static const UXFontRef font = UXFont::preferredFontForTextStyle(UXFontTextStyleFootnote);
    return font;
}

UXFontRef voicemailHeadlineShortFont()
{
    static const UXFontRef font =
        UXFont::fontWithDescriptorSize(UXFontDescriptorVoicemailUI::voicemailHeadlineShortFontDescriptor(), 0);
    return font;
}

UXFontRef voicemailCaptionRegularFont()
{
    static const UXFontRef font =
        UXFont::fontWithDescriptorSize(UXFontDescriptorVoicemailUI::voicemailCaptionRegularFontDescriptor(), 0);
    return font;
}

}  // namespace UXFontVoicemailUI

namespace UXImageVoicemailUI {

UXImageRef voicemailPlayButtonImage()
{
    static const UXImageRef image = templateImage("voicemail-play", true);
    return image;
}

UXImageRef voicemailPauseButtonImage()
{
    static const UXImageRef image = templateImage("voicemail-pause", false);
    return image;
}

}  // namespace UXImageVoicemailUI

namespace VMVoicemailFonts {
double metricsScaledValue(const UXFontRef& font, double value)
{
    // The conditional yields a temporary string, which the reference keeps alive until the
    // function returns.
    const std::string& style = font ? font->fontDescriptor().textStyle : std::string();
    if (style.empty()) return value;
    double base = UXFont::defaultPointSizeForTextStyle(style);
    // With a base size of 10 and a current size of 15, a value of 8 becomes 12; the test on base
    // avoids dividing by zero.
    return base > 0 ? value * UXFont::pointSizeForTextStyle(style) / base : value;
}
}  // namespace VMVoicemailFonts
