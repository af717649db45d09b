#pragma once

// The health interface's pieces of the health-records rows: fonts that follow
// (or cap) the text size, the records' colours, the separator line, the
// gradient and the rounded header it fills, the dynamic-type and tinted
// buttons, the error row, the chevron, the locale-aware join of styled
// strings, the tolerant double comparison and the chart annotation protocol.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/kits/healthinterface/XJErrorTableViewCell.h"
#include "platform/kits/healthinterface/XJGradientView.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXView.h"

// Fonts. Traits are UXFontDescriptorTrait… bits (2 bold, 0x8000 tight leading).
UXFontRef xj_preferredFontForTextStyle(const std::string& style);
UXFontRef xj_preferredFontForTextStyleSymbolicTraits(const std::string& style, uint32_t traits);
// At the application's text size, but no larger than `maximum`.
UXFontRef xj_preferredFontForTextStyleSymbolicTraitsMaximumContentSizeCategory(const std::string& style, uint32_t traits,
                                                                               const std::string& maximum);
// At the default text size, whatever the user's: a font that does not scale.
UXFontRef XJStaticPreferredFontForTextStyleSymbolicTraits(const std::string& style, uint32_t traits);
// The scalable font of a style: the preferred one, traits added.
UXFontRef xj_scalableFontForTextStyleSymbolicTraits(const std::string& style, uint32_t traits);
UXFontRef xj_fontByAddingSymbolicTraits(const UXFontRef& font, uint32_t traits);
// The smaller of two text-size categories.
std::string XJUIContentSizeCategoryMin(const std::string& a, const std::string& b);
// Whether the application's text size is above `category`.
bool XJUIApplicationContentSizeCategoryIsLargerThanSizeCategory(const std::string& category);

// Colours of the records rows.
UXColorRef xj_clinicalRecordSeparatorColor();
UXColorRef xj_clinicalRecordValueColor();
UXColorRef xj_clinicalRecordShowMoreBackgroundColor();
UXColorRef xj_appKeyColor();
UXColorRef xj_errorColor();
UXColorRef xj_lightGrayTextColor();
UXColorRef xj_darkTextColor();

// The row chevron (8 × 13 points).
UXImageRef xj_disclosureChevronImage();

// The non-empty parts one after the other (in the reading order of the
// current locale); nil when there are none.
UXAttributedStringRef XJAttributedStringByJoiningComponents(const std::vector<UXAttributedStringRef>& parts);
// Equal within a millionth of the larger magnitude (or of 1).
bool XJDoubleEqual(double a, double b);

// Pins the view's four edges to `other`'s, a view or a layout guide (activated), and returns the constraints.
template <class Other>
std::vector<UXLayoutConstraintRef> xj_alignConstraintsWithView(UXView& view, Other& other) {
    std::vector<UXLayoutConstraintRef> made = {
        view.leadingAnchor().constraintEqualToAnchor(other.leadingAnchor()),
        view.trailingAnchor().constraintEqualToAnchor(other.trailingAnchor()),
        view.topAnchor().constraintEqualToAnchor(other.topAnchor()),
        view.bottomAnchor().constraintEqualToAnchor(other.bottomAnchor()),
    };
    UXLayoutConstraint::activateConstraints(made);
    return made;
}

// The date in a fixed template: 9 the date ("yMMMd"), 0 the time ("jm").
std::string XJLocalizedStringForDateAndTemplate(const KQDate& date, int64_t dateTemplate);

// A line of a thickness and colour; dash style 0 solid, 1 dashed.
class XJSeparatorLineView : public UXView {
    KQ_CLASS(XJSeparatorLineView, UXView)

public:
    static std::shared_ptr<XJSeparatorLineView> initWithThicknessColor(double thickness, UXColorRef color);
    double thickness() const { return thickness_; }
    const UXColorRef& color() const { return color_; }
    int64_t dashStyle() const { return dashStyle_; }
    void setDashStyle(int64_t style);

protected:
    XJSeparatorLineView() = default;

private:
    double thickness_ = 1;
    UXColorRef color_;
    int64_t dashStyle_ = 0;
};

// The colours of a top-to-bottom gradient.
class XJGradient : public KQObject {
    KQ_CLASS(XJGradient, KQObject)

public:
    static std::shared_ptr<const XJGradient> gradientWithTopColorBottomColor(UXColorRef top, UXColorRef bottom);
    // A neutral grey.
    static std::shared_ptr<const XJGradient> defaultGradient();
    const UXColorRef& topColor() const { return top_; }
    const UXColorRef& bottomColor() const { return bottom_; }
    bool isEqual(const KQObject& other) const override;

protected:
    XJGradient() = default;

private:
    UXColorRef top_, bottom_;
};
using XJGradientRef = std::shared_ptr<const XJGradient>;

// The gradient of a colour set (light over dark).
XJGradientRef XJGradientForMetricColors(const std::shared_ptr<const class XJUIMetricColors>& colors);

// A gradient-filled header with an image and a text.
class XJRoundedHeaderView : public UXView {
    KQ_CLASS(XJRoundedHeaderView, UXView)

public:
    static std::shared_ptr<XJRoundedHeaderView> initWithGradientTextColor(XJGradientRef gradient, UXColorRef textColor);
    const XJGradientRef& gradient() const { return gradient_; }
    void setGradient(XJGradientRef gradient) { gradient_ = std::move(gradient); }
    UXImageRef image() const { return imageView_->image(); }
    void setImage(UXImageRef image) { imageView_->setImage(std::move(image)); }
    std::optional<std::string> text() const { return label_->text(); }
    void setText(std::optional<std::string> text) { label_->setText(std::move(text)); }
    const std::shared_ptr<UXLabel>& label() const { return label_; }
    // The image at the leading edge and the text after it, both centred down the header.
    void layoutSubviews() override;
    // Pictures: the gradient from top to bottom within the rounded corners, under the text.
    void _drawAppearanceInContext(UXGraphicsContext& context) override;

protected:
    XJRoundedHeaderView() = default;

private:
    XJGradientRef gradient_;
    std::shared_ptr<UXImageView> imageView_;
    std::shared_ptr<UXLabel> label_;
};

// The gradient view filled from an XJGradient, with rounded chosen corners
// (masked-corner bits of UXLayer).
void XJGradientViewSetGradient(XJGradientView& view, const XJGradientRef& gradient);
void XJViewRoundCorners(UXView& view, double radius, uint64_t maskedCorners);

// A button whose title font follows the text size.
class XJDynamicButton : public UXButton {
    KQ_CLASS(XJDynamicButton, UXButton)

public:
    static std::shared_ptr<XJDynamicButton> init();
    // Filled with the tint, white title, rounded.
    static std::shared_ptr<XJDynamicButton> tintedRoundRectButtonWithTintColor(UXColorRef tint);
    // Title in the tint, no fill.
    static std::shared_ptr<XJDynamicButton> tintedPlainButtonWithTintColor(UXColorRef tint);
    UXFontRef titleFont() { return titleLabel()->font(); }
    void setTitleFont(UXFontRef font) { titleLabel()->setFont(std::move(font)); }

protected:
    XJDynamicButton() = default;
};
