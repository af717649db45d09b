#pragma once

// The companion kit's watch illustration: a case drawn in its material's
// colour with a screen image view for a face picture. Case and screen sizes by
// case size and illustration style are ours. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/settingskit/XKTDeviceVariants.h"
#include "platform/ui/UXView.h"

// Case sizes of the kit; Unknown for a product type it does not know.
enum class XKTVariantSize : uint64_t { Unknown = 0, Compact = 1, Regular = 2, Medium = 3, Large = 4 };
inline constexpr XKTVariantSize XKTDefaultVariantSize = XKTVariantSize::Regular;

XKTVariantSize XKTVariantSizeForProductType(const std::string& productType);

class XKTWatchView : public UXView {
    KQ_CLASS(XKTWatchView, UXView)

public:
    // Style 0: list rows; 1, 2, 3: the larger illustrations of setup pages.
    static std::shared_ptr<XKTWatchView> initWithStyle(int64_t style);

    int64_t style() const { return style_; }
    // The overridden size when one is set, else the kit's default.
    virtual XKTVariantSize deviceSize() const;
    XKTMaterial material() const { return material_; }
    // Draws this material and size whatever the watch says.
    void overrideMaterialSize(XKTMaterial material, XKTVariantSize size);

    const std::shared_ptr<UXImageView>& watchScreenImageView() const { return screenImageView_; }
    // Whether the screen shows the plain analogue face while no face picture covers it (on until set);
    // off, it stays dark, for a page that draws on it.
    bool showsPlainFace() const { return showsPlainFace_; }
    void setShowsPlainFace(bool shows);
    const std::shared_ptr<UXView>& caseView() const { return caseView_; }
    // The screen in points for deviceSize() and style (an unknown size draws as the default).
    GRSize screenImageSize() const;
    // The case: the screen and its bezel.
    GRSize sizeThatFits(GRSize size) const override;
    void layoutSubviews() override;

protected:
    XKTWatchView() = default;
    void _initWithStyle(int64_t style);

private:
    int64_t style_ = 0;
    XKTMaterial material_ = XKTMaterial::Unknown;
    XKTVariantSize overrideSize_ = XKTVariantSize::Unknown;
    bool showsPlainFace_ = true;
    std::shared_ptr<UXView> caseView_;
    std::shared_ptr<UXImageView> screenImageView_;
};

// Scales an image's pixels to `desiredSize` points at `scale` (cairo, bilinear).
// An image without pixels keeps its drawing record at the new size; nullptr in, nullptr out.
struct XKTThumbnailGenerator {
    static UXImageRef scaledImageForImageDesiredSizeScale(const UXImageRef& image, GRSize desiredSize, double scale);
};
