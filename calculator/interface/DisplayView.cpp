/*
 * Shows a formatted operand in a right-aligned value label, with an optional mode label at the
 * left on the same baseline. Changes to the operand or digit limit rewrite the text and request
 * layout; a style change picks a new font. For a resize, the calls run in order:
 * prepareForSizeTransition swaps the value for a picture of it, animateTransitionToSize moves both
 * to the new place, and completeSizeTransition brings the real label back.
 */
#include "calculator/interface/DisplayView.h"

#include <algorithm>
#include <cmath>

#include "calculator/interface/CalculatorAppearance.h"
#include "calculator/interface/CalculatorGeometry.h"
#include "calculator/interface/core/ExpressionDisplayFormat.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreen.h"

std::optional<CalculationViewStyle> CalculationViewStyleFromInteger(int64_t value)
{
    if (value < 0 || value > 2) return std::nullopt;
    return static_cast<CalculationViewStyle>(value);
}

double kDisplaySidePaddingNormal() { return isWideDevice() ? 34 : 26; }

namespace {
// Where `label`'s first baseline would lie with `size`, found on a copy so
// the label itself is placed only once.
double firstBaselineAtSize(const UXLabel& label, GRSize size)
{
    // The copy must carry every property that shifts the baseline, here the font, the shrinking
    // settings and the text. If the labels gain another such property, it has to be copied too.
    auto copy = UXLabel::initWithFrame({{0, 0}, size});
    copy->setFont(label.font());
    copy->setAdjustsFontSizeToFitWidth(label.adjustsFontSizeToFitWidth());
    copy->setMinimumScaleFactor(label.minimumScaleFactor());
    copy->setText(label.text());
    return copy->firstBaseline();
}
}  // namespace

std::shared_ptr<DisplayView> DisplayView::initWithFrame(GRRect frame)
{
    auto view = std::shared_ptr<DisplayView>(new DisplayView());
    view->_initWithFrame(frame);
    view->valueLabel_ = UXLabel::initWithFrame({});
    view->valueLabel_->setTextColor(UXColor::whiteColor());
    view->valueLabel_->setAdjustsFontSizeToFitWidth(true);
    view->modeLabel_ = UXLabel::initWithFrame({});
    view->modeLabel_->setTextColor(UXColor::whiteColor());
    view->modeLabel_->setFont(UXFont::systemFontOfSizeWeight(15, UXFontWeight::Regular));
    view->addSubview(view->valueLabel_);
    view->addSubview(view->modeLabel_);
    return view;
}

void DisplayView::setOperand(std::optional<Operand> operand)
{
    operand_ = std::move(operand);
    updateLabelText();
}

void DisplayView::setModeLabelText(std::optional<std::string> text)
{
    modeLabelText_ = std::move(text);
    modeLabel_->setText(modeLabelText_);
    setNeedsLayout();
}

void DisplayView::setMaximumResultDigits(int64_t digits)
{
    maximumResultDigits_ = digits;
    updateLabelText();
}

void DisplayView::setStyle(CalculationViewStyle style)
{
    style_ = style;
    configureValueLabel();
    setNeedsLayout();
}

bool DisplayView::isLandscape() const
{
    auto orientation = UXDevice::currentDevice()->orientation();
    if (UXDeviceOrientationIsLandscape(orientation)) return true;
    // A device lying face up says nothing about how the screen is turned, so only then does the
    // status bar decide. Every other non-landscape orientation counts as not landscape.
    if (orientation != UXDeviceOrientation::FaceUp) return false;
    auto bar = static_cast<UXDeviceOrientation>(UXApplication::sharedApplication()->statusBarOrientation());
    return UXDeviceOrientationIsLandscape(bar);
}

void DisplayView::flashValue()
{
    // Capturing the label itself keeps it alive through both animations even if this view goes
    // away. The completion ignores its flag, so the value fades back in even after an interrupted
    // fade-out.
    auto label = valueLabel_;
    UXView::animateWithDuration(
        0.1, [label] { label->setAlpha(0); },
        [label](bool) { UXView::animateWithDuration(0.1, [label] { label->setAlpha(1); }); });
}

GRRect DisplayView::effectiveValueFrame() const { return effectiveTextFrame(*valueLabel_); }

bool DisplayView::isLargeTextEnabled()
{
    return UXContentSizeCategoryIsAccessibilityCategory(UXApplication::sharedApplication()->preferredContentSizeCategory());
}

void DisplayView::configureValueLabel()
{
    double size = 0;
    UXFontWeight weight = UXFontWeight::Regular;
    switch (style_) {
    case CalculationViewStyle::Large:
        // The accessibility text size is checked first, so it gives 140 on compact devices as
        // well.
        size = isLargeTextEnabled() ? 140 : isCompactDevice() ? 88 : 93;
        weight = UXFontWeight::Thin;
        break;
    case CalculationViewStyle::Compact:
        size = isPlusSizeDevice() ? 51 : 48;
        weight = UXFontWeight::Light;
        break;
    // Regular leaves whatever font the label already has.
    case CalculationViewStyle::Regular: return;
    }
    UXFontDescriptor graded = UXFont::systemFontOfSizeWeight(size, weight)->fontDescriptor();
    graded.grade = 2;
    valueLabel_->setFont(UXFont::fontWithDescriptorSize(graded, size));
}

void DisplayView::updateLabelText()
{
    // While the launch picture is made the label text is left alone, though layout is still
    // requested.
    if (!UXApplication::shouldMakeUIForDefaultPNG()) {
        if (!operand_) {
            valueLabel_->setText(std::nullopt);
        } else {
            ExpressionDisplayFormatOptions options;
            options.maxDisplayedDigits = maximumResultDigits_;
            options.matchOperandFractionDigits = operand_->userEntered();
            valueLabel_->setText(formatTokenForDisplay(*operand_, options));
        }
    }
    setNeedsLayout();
}

void DisplayView::layoutSubviews()
{
    // The value label has to be placed first, because modeLabelFrame reads its frame and baseline.
    // The reverse dependency is harmless: only the mode frame's right edge is used here, and that
    // does not depend on the value label.
    valueLabel_->setFrame(labelFrameForSize(bounds().size));
    modeLabel_->setFrame(modeLabelFrame());
}

GRRect DisplayView::labelFrameForSize(GRSize size)
{
    const double W = size.width, H = size.height;
    bool hasMode = modeLabelText_.has_value();
    GRRect mode = modeLabelFrame();
    double p = isLandscape() ? (isPlusSizeDevice() ? kDisplaySidePaddingLandscapePlusSize : kDisplaySidePaddingLandscape)
                             : (isCompactDevice() ? kDisplaySidePaddingCompact : kDisplaySidePaddingNormal());
    double left = p + (hasMode ? mode.maxX() : 0);
    double available = W - 2 * p - (hasMode ? mode.maxX() : 0);
    GRSize fitted = valueLabel_->sizeThatFits({available, H});
    // Aligns the number to the right but never lets it start before left. With W 375, p 26 and no
    // mode, a 200-point number gets x = 149; one that fills the available 323 gets x = 26 and the
    // width 375 - 26 - 26 = 323.
    double x = std::max(W - fitted.width - p, left);
    // A number that fits keeps its measured width exactly: worked back from x it can come out a rounding
    // step short, and the label would shrink its font by that much.
    double width = x > left ? fitted.width : W - x - p;
    double height = std::min(fitted.height, H);
    double inset = style_ == CalculationViewStyle::Large ? (isCompactDevice() ? 20 : 32) : 14;
    // Subtracting the baseline puts the digits' baseline, not the label's bottom edge, at H -
    // inset, so it stays put when the font shrinks. With H 150, inset 32 and a baseline of 90, y
    // is 28 and the digits stand at 118.
    return {x, H - inset - firstBaselineAtSize(*valueLabel_, {width, height}), width, height};
}

GRRect DisplayView::modeLabelFrame()
{
    GRSize fitted = modeLabel_->sizeThatFits({INFINITY, INFINITY});
    double baseline = firstBaselineAtSize(*modeLabel_, fitted);
    double valueBaseline = valueLabel_->frame().y() + valueLabel_->lastLineBaseline();
    double strip = bounds().width() / 10;
    // Centres the text in the left tenth of the view, shifted by 1.5 points, and lines its
    // baseline up with the value's. At a width of 375 the strip is 37.5, so a 30-point label
    // starts at 5.25.
    return {1.5 + (strip - fitted.width) / 2, valueBaseline - baseline, fitted.width, fitted.height};
}

void DisplayView::prepareForSizeTransition()
{
    GRRect text = effectiveTextBounds(*valueLabel_);
    GRRect frame = valueLabel_->frame();
    auto label = valueLabel_;
    auto image = drawInGraphicsContextWithSizeOpaqueDrawActions(text.size, false, [&](UXGraphicsContext& context) {
        // Moves the text's corner to the origin, so the picture holds just the glyph area and not
        // the empty parts of the label.
        context.translateBy(-text.x(), -text.y());
        label->drawTextInRect(label->bounds());
    });
    auto snapshot = UXImageView::initWithImage(image);
    snapshot->setFrame(text.offsetBy(frame.x(), frame.y()));
    resizeSnapshot_ = snapshot;
    addSubview(snapshot);
    // Stays hidden until completeSizeTransition, so each call needs that one to follow before the
    // next resize starts.
    valueLabel_->setHidden(true);
}

void DisplayView::animateTransitionToSize(GRSize size)
{
    valueLabel_->setFrame(labelFrameForSize(size));
    // Reads the label's new frame, so the label must be moved first. The snapshot then takes the
    // size the text will have there, which scales the picture.
    if (resizeSnapshot_) resizeSnapshot_->setFrame(effectiveTextFrame(*valueLabel_));
}

void DisplayView::completeSizeTransition()
{
    valueLabel_->setHidden(false);
    if (resizeSnapshot_) resizeSnapshot_->removeFromSuperview();
    resizeSnapshot_.reset();
}

