/*
 * Makes colours, compares them and sets them as the current fill. Colours are handed out as shared
 * pointers to const, so they can be shared freely once made. A grey is built as a private
 * subclass, and that type, not the equality of the components, decides whether
 * UXColorGetWhiteAlpha answers. A pattern colour carries its image beside fixed components, and
 * equality takes that image into account.
 */
#include "platform/ui/UXColor.h"

#include "platform/ui/UXColorGrey.h"

#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"
#include "platform/ui/UXGraphics.h"

UXColorRef UXColor::colorWithRedGreenBlueAlpha(double red, double green, double blue, double alpha)
{
    return UXColorRef(new UXColor(red, green, blue, alpha));
}

namespace {

// A colour made as a grey level; only these answer the grey-level read (UXColorGrey.h).
class GreyColor final : public UXColor {
public:
    GreyColor(double white, double alpha) : UXColor(white, white, white, alpha) {}
};

}  // namespace

// Every grey must come through here to be readable as one; the same level passed to
// colorWithRedGreenBlueAlpha paints alike but is not a GreyColor.
UXColorRef UXColor::colorWithWhiteAlpha(double white, double alpha)
{
    return UXColorRef(new GreyColor(white, alpha));
}

bool UXColorGetWhiteAlpha(const UXColor& color, double* white, double* alpha)
{
    if (!dynamic_cast<const GreyColor*>(&color)) return false;
    // Red serves as the white level because GreyColor gives all three components the same value.
    // Either output may be null.
    if (white) *white = color.red();
    if (alpha) *alpha = color.alpha();
    return true;
}

// These three go through the grey factory so that they answer the grey-level read.
UXColorRef UXColor::blackColor() { return colorWithWhiteAlpha(0, 1); }
UXColorRef UXColor::whiteColor() { return colorWithWhiteAlpha(1, 1); }
UXColorRef UXColor::clearColor() { return colorWithWhiteAlpha(0, 0); }
// Our own orange; nothing depends on its exact components.
UXColorRef UXColor::systemGreenColor() { return colorWithRedGreenBlueAlpha(52 / 255.0, 199 / 255.0, 89 / 255.0, 1); }
UXColorRef UXColor::systemGrayColor() { return colorWithRedGreenBlueAlpha(142 / 255.0, 142 / 255.0, 147 / 255.0, 1); }
UXColorRef UXColor::lightGrayColor() { return colorWithWhiteAlpha(2.0 / 3.0, 1); }
UXColorRef UXColor::redColor() { return colorWithRedGreenBlueAlpha(1, 0, 0, 1); }
UXColorRef UXColor::systemMidGrayColor() { return colorWithRedGreenBlueAlpha(199 / 255.0, 199 / 255.0, 204 / 255.0, 1); }
UXColorRef UXColor::groupTableViewBackgroundColor()
{
    return colorWithRedGreenBlueAlpha(239 / 255.0, 239 / 255.0, 244 / 255.0, 1);
}

UXColorRef UXColor::systemOrangeColor() { return colorWithRedGreenBlueAlpha(1.0, 0.6, 0.0, 1.0); }
UXColorRef UXColor::systemBlueColor() { return colorWithRedGreenBlueAlpha(0.0, 0.478, 1.0, 1.0); }
UXColorRef UXColor::systemRedColor() { return colorWithRedGreenBlueAlpha(1.0, 0.231, 0.188, 1.0); }

void UXColor::setFill() const
{
    // shared_from_this needs a colour owned by a shared_ptr, which the factories here guarantee.
    if (UXGraphicsContext* context = UXGraphicsGetCurrentContext())
        context->setFillColor(std::static_pointer_cast<const UXColor>(shared_from_this()));
}

std::string UXColor::description() const
{
    return KQFormat("<UXColor: %g %g %g %g>", red_, green_, blue_, alpha_);
}

// The subclass plays no part: colorWithWhiteAlpha(1, 1) equals a red, green, blue and alpha of 1,
// though only the first answers the grey read. Pattern images are compared by pointer, so two
// separate images with the same pixels make unequal colours.
bool UXColor::isEqual(const KQObject& other) const
{
    auto* color = kq::as<const UXColor>(&other);
    return color && color->red_ == red_ && color->green_ == green_ && color->blue_ == blue_ &&
           color->alpha_ == alpha_ && color->pattern_ == pattern_;
}

// Hashes the printed text, where %g keeps six significant digits and the pattern image is left
// out. Near-identical colours, or two with different patterns, can therefore share a hash, and
// isEqual has to tell them apart.
uint64_t UXColor::hash() const { return KQString::hash(description()); }

bool UXColorEqual(const UXColorRef& a, const UXColorRef& b)
{
    // If either is absent, they are equal only when both are; past this line both can be
    // dereferenced.
    if (!a || !b) return !a && !b;
    return a->isEqual(*b);
}

UXColorRef UXColor::colorWithPatternImage(std::shared_ptr<const UXImage> image)
{
    // Built through a non-const pointer because the image is set after construction; the factories
    // above return const colours, which could not take it.
    auto color = std::shared_ptr<UXColor>(new UXColor(0, 0, 0, 1));
    color->pattern_ = std::move(image);
    return color;
}
