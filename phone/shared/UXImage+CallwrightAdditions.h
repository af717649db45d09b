#pragma once

// The phone app's image lookups by name (main screen and car screen), the
// path of an image resource, the Recents list's glyphs, two image shapes,
// the bottom bar's action number on a view, and numbers of doubles.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQValue.h"
#include "platform/fs/KQBundle.h"
#include "platform/ui/UXGraphics.h"
#include "phone/shared/UXView+BottomBarAdditions.h"
#include "platform/ui/UXView.h"

// The car screen's pixels per point.
inline constexpr double PHDashloScreenScale = 2;

namespace UXImageCallwrightAdditions {

// The main bundle's image for the main screen.
UXImageRef phImageNamed(const std::string& name);
// The named-image lookup in the bundle (the main bundle when none) for a screen of that scale.
UXImageRef _phImageNamedInBundleCompatibleWithScale(const std::string& name, const std::shared_ptr<KQBundle>& bundle,
                                                    double scale);
UXImageRef phDashloImageNamed(const std::string& name);
UXImageRef phDashloImageNamedInBundle(const std::string& name, const std::shared_ptr<KQBundle>& bundle);
// On a screen of scale above 1 "<name>@<scale>x" of type "png" first
// (unless the name already ends so), then "<name>" of type "png". Names
// holding a path separator or ".." find nothing.
std::optional<std::string> phPathForImageNamed(const std::string& name);
std::optional<std::string> phPathForImageNamedInBundle(const std::string& name, const std::shared_ptr<KQBundle>& bundle);

}  // namespace UXImageCallwrightAdditions

namespace UXImageRingset {

// Each made once per process, drawn as a template.
UXImageRef recentsOutgoingAudioCallGlyphImage();
UXImageRef recentsOutgoingVideoCallGlyphImage();
UXImageRef recentsTTYDirectGlyphImage();
UXImageRef recentsTTYRelayGlyphImage();
// The image drawn into a new context of that size (not opaque, scale 1).
UXImageRef shrinkToSize(const UXImageRef& image, GRSize size);
// The largest square, centred on the longer axis, at scale 1.
UXImageRef centerSquareImage(const UXImageRef& image);

}  // namespace UXImageRingset

namespace KQNumberRingset {
inline KQValue numberWithGRFloat(double value) { return KQValue(value); }
inline double GRFloatValue(const KQValue& number) { return number.doubleValue(); }
}  // namespace KQNumberRingset
