/*
 * Supplies the kit's palette as functions that build a colour on request, plus two conversions: a
 * small image filled with the background colour and a CSS colour string. Several tints forward to
 * one base tint, while the greys are separate white levels at full alpha.
 */
#include "platform/settingskit/XKTColors.h"

#include <cmath>

#include "platform/core/KQFormat.h"
#include "platform/ui/UXGraphics.h"

// The setup, Zizazi and progress bar tints call this function, so a change here reaches them too.
UXColorRef XKTTintColor() { return UXColor::colorWithRedGreenBlueAlpha(1, 0.584, 0, 1); }
// The set-up pages take the app's one tint, so their bars, links and buttons match the rest of the app.
UXColorRef XKTSetupTintColor() { return XKTTintColor(); }
UXColorRef XKTSeparatorColor() { return UXColor::colorWithWhiteAlpha(0.24, 1); }
UXColorRef XKTTextColor() { return UXColor::whiteColor(); }
UXColorRef XKTBackgroundColor() { return UXColor::blackColor(); }
UXColorRef XKTForegroundColor() { return UXColor::colorWithWhiteAlpha(0.11, 1); }
UXColorRef XKTDetailTextColor() { return UXColor::colorWithWhiteAlpha(0.56, 1); }
UXColorRef XKTEditablePlaceholderColor() { return UXColor::colorWithWhiteAlpha(0.35, 1); }
UXColorRef XKTZizaziTintColor() { return XKTTintColor(); }
UXColorRef XKTAccessoryColor() { return UXColor::colorWithWhiteAlpha(0.33, 1); }
UXColorRef XKTCellHightlightColor() { return UXColor::colorWithWhiteAlpha(0.2, 1); }
UXColorRef XKTOffSwitchBorderColor() { return UXColor::colorWithWhiteAlpha(0.25, 1); }
UXColorRef XKTProgressBarTintColor() { return XKTTintColor(); }
UXColorRef XKTProgressBarTrackTintColor() { return UXColor::colorWithWhiteAlpha(0.2, 1); }

UXImageRef XKTNavBarBackgroundPointImage() {
    // Drawn on the first call and shared by later ones, so the background colour is read once.
    static const UXImageRef image = [] {
        UXGraphicsBeginImageContextWithOptions(GRSize{1, 1}, true, 0);
        if (auto* context = UXGraphicsGetCurrentContext()) {
            context->setFillColor(XKTBackgroundColor());
            context->fillPath(UXBezierPath::bezierPathWithRect(GRRect(0, 0, 1, 1)));
        }
        auto made = UXGraphicsGetImageFromCurrentImageContext();
        // Ends the context begun above and must come after the image is taken from it.
        UXGraphicsEndImageContext();
        return made;
    }();
    return image;
}

std::string XKTColorStyleString(const UXColorRef& color) {
    if (!color) return "rgba(0, 0, 0, 0)";
    // Rounds rather than truncates: the tint's green, 0.584 * 255 = 148.92, gives 149, so the tint
    // reads "rgba(255, 149, 0, 1)". A null colour has already returned as fully transparent black.
    auto byte = [](double component) { return static_cast<int>(std::lround(component * 255)); };
    return KQFormat("rgba(%d, %d, %d, %g)", byte(color->red()), byte(color->green()), byte(color->blue()),
                    color->alpha());
}

#include "platform/settingskit/XKTSetupColors.h"

// The same level as the bar of XKTAboutDetailViewController, which writes 0.07 itself; change both
// to keep them alike.
UXColorRef XKTSetupBackgroundColor() { return UXColor::colorWithWhiteAlpha(0.07, 1); }
