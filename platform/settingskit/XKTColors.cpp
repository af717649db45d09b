#include "platform/settingskit/XKTColors.h"

#include <cmath>

#include "platform/core/KQFormat.h"

UXColorRef XKTTintColor() { return UXColor::colorWithRedGreenBlueAlpha(1, 0.584, 0, 1); }
UXColorRef XKTSetupTintColor() { return UXColor::colorWithRedGreenBlueAlpha(0.404, 0.831, 1, 1); }
UXColorRef XKTSeparatorColor() { return UXColor::colorWithWhiteAlpha(0.24, 1); }
UXColorRef XKTTextColor() { return UXColor::whiteColor(); }

std::string XKTColorStyleString(const UXColorRef& color) {
    if (!color) return "rgba(0, 0, 0, 0)";
    auto byte = [](double component) { return static_cast<int>(std::lround(component * 255)); };
    return KQFormat("rgba(%d, %d, %d, %g)", byte(color->red()), byte(color->green()), byte(color->blue()),
                    color->alpha());
}
