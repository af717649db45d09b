#pragma once

// Colours are RGBA values in 0...1; two colours are equal when their
// components are.

#include <memory>
#include <string>

#include "platform/core/KQObject.h"

class UXColor;
using UXColorRef = std::shared_ptr<const UXColor>;

class UXColor : public KQObject {
    KQ_CLASS(UXColor, KQObject)

public:
    static UXColorRef colorWithRedGreenBlueAlpha(double red, double green, double blue, double alpha);
    static UXColorRef colorWithWhiteAlpha(double white, double alpha);

    static UXColorRef blackColor();
    static UXColorRef whiteColor();
    static UXColorRef clearColor();
    static UXColorRef systemOrangeColor();
    static UXColorRef systemBlueColor();
    static UXColorRef systemGreenColor();
    // 142, 142, 147 of 255, opaque.
    static UXColorRef systemGrayColor();
    // White at two thirds, opaque.
    static UXColorRef lightGrayColor();
    static UXColorRef redColor();
    // 199, 199, 204 of 255: tracks and hairlines.
    static UXColorRef systemMidGrayColor();
    // 239, 239, 244 of 255: behind grouped tables.
    static UXColorRef groupTableViewBackgroundColor();
    static UXColorRef systemRedColor();
    // A colour that paints by tiling an image (its components read as black).
    static UXColorRef colorWithPatternImage(std::shared_ptr<const class UXImage> image);
    const std::shared_ptr<const class UXImage>& patternImage() const { return pattern_; }

    double red() const { return red_; }
    double green() const { return green_; }
    double blue() const { return blue_; }
    double alpha() const { return alpha_; }

    // Makes this the fill colour of the current graphics context (none open: nothing).
    void setFill() const;

    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;

protected:
    UXColor(double red, double green, double blue, double alpha)
        : red_(red), green_(green), blue_(blue), alpha_(alpha) {}

private:
    double red_, green_, blue_, alpha_;
    std::shared_ptr<const class UXImage> pattern_;
};

// Equality of optional colours by value; both absent counts as equal.
bool UXColorEqual(const UXColorRef& a, const UXColorRef& b);
