/*
 * Draws a measured value against its low and high limits, with a band on a bar for the range and a
 * dot for the value. A new range is validated, then turned into x positions and a direction by
 * _normalizeValues, then into texts and colours by _applyNormalizedValuesToView; the final frames
 * wait for layoutSubviews. The order matters, as each step reads members the one before it wrote.
 * Without any limit the view shows the value alone. The annotation data source feeds one such view
 * and a date column from a single value.
 */
#include "health/Views/Clinical/QVReferenceRangeView.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "health/Views/QVHISpecContainerView.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(QVReferenceRangeViewConfiguration)
KQ_REGISTER_CLASS(QVReferenceRangeView)
KQ_REGISTER_CLASS(QVMedicalRecordAnnotationViewDataSource)

namespace {

constexpr double kEpsilon = DBL_EPSILON;

// Rounds to the nearest whole device pixel: at scale 2, 10.3 becomes 20.6 pixels, then 21, then
// 10.5 points. This keeps edges sharp.
double pixelRound(double value) {
    double scale = UXScreen::mainScreen()->scale();
    return std::round(value * scale) / scale;
}

// %g drops trailing zeros and keeps at most six significant digits, so 5.40 shows as 5.4.
std::string displayString(double value) { return KQFormat("%g", value); }

std::shared_ptr<UXLabel> plainLabel() { return UXLabel::initWithFrame({}); }

}  // namespace

std::shared_ptr<QVReferenceRangeViewConfiguration> QVReferenceRangeViewConfiguration::init() {
    return std::shared_ptr<QVReferenceRangeViewConfiguration>(new QVReferenceRangeViewConfiguration());
}

// Makes a fresh object on each call, so a caller may change fields without affecting other views.
std::shared_ptr<QVReferenceRangeViewConfiguration> QVReferenceRangeViewConfiguration::defaultConfiguration() {
    auto made = init();
    made->useAccessiblePreferredFont = true;
    made->currentValueLabelTextAlignment = int64_t(UXTextAlignment::Right);
    made->currentValueDotDiameter = 10;
    made->horizontalPadding = 20;
    made->referenceRangeViewHeight = 16;
    made->currentValueTextColor = UXColor::systemGrayColor();
    made->referenceValueTextColor = UXColor::systemGrayColor();
    made->referenceValueYOffset = 5;
    made->currentValueTextStyle = UXFontTextStyleSubheadline;
    made->labelClass = plainLabel;
    return made;
}

std::shared_ptr<QVReferenceRangeViewConfiguration> QVReferenceRangeViewConfiguration::annotationEmbeddedConfiguration() {
    // Starts from the defaults and changes only colours, limit offset and text style; a new
    // default therefore reaches annotations as well.
    auto made = defaultConfiguration();
    made->currentValueTextColor = UXColor::whiteColor();
    made->referenceValueTextColor = UXColor::whiteColor();
    made->referenceValueYOffset = 2;
    made->currentValueTextStyle = UXFontTextStyleCaption2;
    return made;
}

std::shared_ptr<QVReferenceRangeView> QVReferenceRangeView::initWithFrameReferenceRangeConfiguration(
    GRRect frame, XJInspectableValueInRangeRef range, QVReferenceRangeViewConfigurationRef configuration) {
    auto view = std::shared_ptr<QVReferenceRangeView>(new QVReferenceRangeView());
    view->_initWithFrame(frame);
    // Has to be set before _setupSubviews, which reads the dot size, colours, fonts and label
    // factory from it. A null configuration means the defaults.
    view->configuration_ = configuration ? std::move(configuration) : QVReferenceRangeViewConfiguration::defaultConfiguration();
    view->_setupSubviews();
    view->multiValueSeparator_ = ' ';
    // Without a range the labels stay unfilled and layout does nothing beyond the base, until
    // setReferenceRange supplies one.
    if (range) {
        view->referenceRange_ = _validatedReferenceRange(range);
        view->_configureValues();
    }
    return view;
}

std::shared_ptr<QVReferenceRangeView> QVReferenceRangeView::initWithFrameReferenceRange(GRRect frame, XJInspectableValueInRangeRef range) {
    return initWithFrameReferenceRangeConfiguration(frame, std::move(range), QVReferenceRangeViewConfiguration::defaultConfiguration());
}

UXFontRef QVReferenceRangeView::_configuredPreferredFontForTextStyleSymbolicTraits(const std::string& style, uint32_t traits) const {
    return configuration_->useAccessiblePreferredFont ? xj_preferredFontForTextStyleSymbolicTraits(style, traits)
                                                      : XJStaticPreferredFontForTextStyleSymbolicTraits(style, traits);
}

const UXFontRef& QVReferenceRangeView::dynamicTypeAnchorFont() {
    // Made on first use and kept, since layout asks for this font several times in each pass.
    if (!anchorFont_) anchorFont_ = _configuredPreferredFontForTextStyleSymbolicTraits(UXFontTextStyleBody, 0);
    return anchorFont_;
}

const UXFontRef& QVReferenceRangeView::unitLabelFont() {
    if (!unitFont_) unitFont_ = _configuredPreferredFontForTextStyleSymbolicTraits(UXFontTextStyleHeadline, 0);
    return unitFont_;
}

void QVReferenceRangeView::_setupSubviews() {
    bar_ = UXView::initWithFrame({});
    bar_->setBackgroundColor(UXColor::whiteColor());
    bar_->layer()->setBorderWidth(1);
    bar_->layer()->setBorderColor(UXColor::colorWithWhiteAlpha(0.9, 1));
    addSubview(bar_);
    band_ = UXView::initWithFrame({});
    band_->setBackgroundColor(UXColor::colorWithWhiteAlpha(0.9, 1));
    // The band is a child of the bar, so its frame is in the bar's coordinates, unlike those of
    // the dot and labels.
    bar_->addSubview(band_);
    double diameter = configuration_->currentValueDotDiameter;
    dot_ = UXView::initWithFrame({0, 0, diameter, diameter});
    // Half the diameter as corner radius turns the square into a circle.
    dot_->setCornerRadius(diameter / 2);
    addSubview(dot_);
    auto makeLabel = configuration_->labelClass ? configuration_->labelClass : plainLabel;
    auto footnoteBold = _configuredPreferredFontForTextStyleSymbolicTraits(UXFontTextStyleFootnote, UXFontDescriptorTraitBold);
    lowLabel_ = makeLabel();
    highLabel_ = makeLabel();
    for (const auto& label : {lowLabel_, highLabel_}) {
        label->setFont(footnoteBold);
        label->setTextColor(configuration_->referenceValueTextColor);
    }
    valueLabel_ = makeLabel();
    valueLabel_->setTextColor(configuration_->currentValueTextColor);
    outOfRangeLabel_ = makeLabel();
    outOfRangeLabel_->setText(
        KQLocalizedUppercaseString(KQBundle::mainBundle()->localizedStringForKey("RECORDS_OUT_OF_RANGE", {}, "Quillmere-Localizable")));
    outOfRangeLabel_->setFont(_configuredPreferredFontForTextStyleSymbolicTraits(UXFontTextStyleCaption2, UXFontDescriptorTraitBold));
    outOfRangeLabel_->setTextColor(XJHealthKeyColor());
    outOfRangeLabel_->setHidden(true);
    // Added after the bar, so the labels are drawn on top of it; the out-of-range text relies on
    // this because it sits inside the bar.
    for (const auto& label : {lowLabel_, highLabel_, valueLabel_, outOfRangeLabel_}) addSubview(label);
}

void QVReferenceRangeView::setReferenceRange(XJInspectableValueInRangeRef range) {
    // Compares with the validated copy, not with the range last passed in, so a range that
    // validation altered is processed again when it is set a second time.
    if (range == referenceRange_ || (range && referenceRange_ && range->isEqual(*referenceRange_))) return;
    referenceRange_ = _validatedReferenceRange(range);
    _configureValues();
}

void QVReferenceRangeView::setMultiValueSeparator(std::string separator) {
    multiValueSeparator_ = std::move(separator);
    _configureValues();
}

XJInspectableValueInRangeRef QVReferenceRangeView::_validatedReferenceRange(const XJInspectableValueInRangeRef& range) {
    // A range without a value has nothing to show and becomes null, so later steps can count on a
    // value whenever referenceRange_ is set.
    if (!range || !range->value()) return nullptr;
    if (!range->lowValue() || !range->highValue()) return range;
    // Limits that coincide, such as 5 and 5, leave no width to place a value in and would make
    // _normalizeValues divide by zero. Both are dropped, and the view shows the value alone.
    if (std::fabs(*range->highValue() - *range->lowValue()) <= kEpsilon)
        return XJInspectableValueInRange::valueInRange(range->value(), std::nullopt, std::nullopt, range->unit(), range->date());
    return range;
}

bool QVReferenceRangeView::_hasReferenceRange() const {
    // One limit is enough; the missing side is filled in by _normalizeValues.
    return referenceRange_ && (referenceRange_->lowValue() || referenceRange_->highValue());
}

void QVReferenceRangeView::_configureValues() {
    _normalizeValues();
    _applyNormalizedValuesToView();
}

void QVReferenceRangeView::_normalizeValues() {
    if (!_hasReferenceRange()) return;
    const double p = configuration_->horizontalPadding;
    // W is the width between the paddings. A view not sized yet gives a negative one, -40 for
    // padding 20; layout computes the positions again once the bounds have changed.
    const double W = frame().width() - 2 * p;
    const double v = referenceRange_->value().value_or(0);
    std::optional<double> low = referenceRange_->lowValue(), high = referenceRange_->highValue();
    double lo = low.value_or(0), hi = high.value_or(0);
    // By default the band covers the middle half. With width 340 and padding 20, W is 300, lowX_
    // is 95 and highX_ is 245.
    lowX_ = p + W / 4;
    highX_ = p + 3 * W / 4;
    // Records an in-range result: direction 1 and no out-of-range text. The directions are 0 for
    // below, 1 for inside and 2 for above. Saving the bounds lets layout skip the work while the
    // size stays the same.
    auto inRange = [&](double x) {
        currentX_ = x;
        boundsCache_ = bounds();
        valueDirection_ = 1;
        showOutOfRange_ = false;
    };
    if (!low) {
        // With no low limit the band starts at the bar's left end, and a value under the high
        // limit sits in the centre, since there is no scale to place it on.
        lowX_ = p;
        if (hi - v >= kEpsilon) return inRange(p + W / 2);
        // Invents a low limit so the shared test below works: with high 100 and value 110 it is
        // 80. A value equal to the limit gets a span of 1 instead of 0, which keeps the division
        // below valid.
        lo = std::fabs(hi - v) > kEpsilon ? hi - 2 * std::fabs(hi - v) : hi - 1;
    }
    if (!high) {
        highX_ = p + W;
        if (v - lo >= kEpsilon) return inRange(p + W / 2);
        // Mirrors the case above: with low 70 and value 60 the invented high limit is 90.
        hi = std::fabs(lo - v) > kEpsilon ? lo + 2 * std::fabs(lo - v) : lo + 1;
    }
    // Stretching the range to take in v leaves its length unchanged only if v already lies inside.
    // For 70 to 100 and v = 85 both lengths are 30, and x is 95 + 150 * 0.5 = 170. For v = 110
    // they are 40 and 30, so it falls through to the out-of-range case.
    if (XJDoubleEqual(std::max(hi, v) - std::min(lo, v), hi - lo)) return inRange(lowX_ + (W / 2) * (v - lo) / (hi - lo));
    valueDirection_ = v < lo ? 0 : 2;
    showOutOfRange_ = true;
    if (valueDirection_ == 2) {
        if (low) {
            // Slides the band left to start 10 points inside the padding, keeping its width, to
            // leave room on the right for the out-of-range text. With W = 300 it moves from
            // 95..245 to 30..180, and the value is centred at 282.5.
            double shift = p + 10 - lowX_;
            lowX_ += shift, highX_ += shift;
        } else {
            // The band already starts at the left end here, so it is shortened to the middle of
            // the bar instead of being moved.
            highX_ = p + W / 2;
        }
        currentX_ = p + W - W / 8;
    } else {
        if (high) {
            // The same shift to the right for a low value: 95..245 becomes 160..310, and the value
            // is centred at 57.5.
            double shift = p + W - highX_ - 10;
            lowX_ += shift, highX_ += shift;
        } else {
            lowX_ = p + W / 2;
        }
        currentX_ = p + W / 8;
    }
    // Must be saved on this path as well, or each layout pass would normalize again.
    boundsCache_ = bounds();
}

UXAttributedStringRef QVReferenceRangeView::_generateAttributedValueStringWithColor(const UXColorRef& color) {
    std::vector<UXAttributedStringRef> parts;
    std::string display = referenceRange_ && referenceRange_->value() ? displayString(*referenceRange_->value()) : "";
    if (!display.empty()) {
        UXTextAttributes attributes = UXTextAttributes::withFont(
            _configuredPreferredFontForTextStyleSymbolicTraits(configuration_->currentValueTextStyle, 0));
        attributes.foregroundColor = color;
        parts.push_back(UXAttributedString::initWithString(display, attributes));
    }
    if (referenceRange_ && !referenceRange_->unit().empty()) {
        UXTextAttributes unit = UXTextAttributes::withFont(unitLabelFont());
        unit.foregroundColor = color;
        UXTextAttributes hair = unit;
        // The extra kerning goes on a copy used for the hair space alone, so the gap before the
        // unit widens while the unit's own letters keep their spacing.
        hair.kern = 4.0;
        parts.push_back(UXAttributedString::initWithString(UXHairSpace, hair));
        parts.push_back(UXAttributedString::initWithString(referenceRange_->unit(), unit));
    }
    return XJAttributedStringByJoiningComponents(parts);
}

void QVReferenceRangeView::_applyNormalizedValuesToView() {
    if (referenceRange_ && referenceRange_->value())
        valueLabel_->setText(displayString(*referenceRange_->value()) + referenceRange_->unit());
    if (_hasReferenceRange()) {
        // A missing limit gives no text, which also clears a number left from an earlier range.
        auto limit = [](const std::optional<double>& value) { return value ? std::optional(displayString(*value)) : std::nullopt; };
        lowLabel_->setText(limit(referenceRange_->lowValue()));
        highLabel_->setText(limit(referenceRange_->highValue()));
        // Relies on _normalizeValues having just set the direction for this same range.
        bool inRange = valueDirection_ == 1;
        UXColorRef textColor = inRange ? configuration_->currentValueTextColor : XJHealthKeyColor();
        dot_->setBackgroundColor(inRange ? UXColor::systemGrayColor() : XJHealthKeyColor());
        valueLabel_->setTextAlignment(UXTextAlignment::Natural);
        valueLabel_->setLineBreakMode(UXLineBreakMode::ByTruncatingTail);
        // Replaces the plain text set above, since value and unit need different fonts here.
        valueLabel_->setAttributedText(_generateAttributedValueStringWithColor(textColor));
        valueLabel_->sizeToFit();
        // Reserves about three text heights, for the value above the bar, the bar itself and the
        // limits below. A label 20 high gives 62.
        intrinsicHeight_ = std::ceil(3.1 * valueLabel_->frame().height());
    } else {
        valueLabel_->setTextAlignment(UXTextAlignment(configuration_->currentValueLabelTextAlignment));
        valueLabel_->setFont(dynamicTypeAnchorFont());
        valueLabel_->sizeToFit();
        intrinsicHeight_ = valueLabel_->frame().height();
    }
    // Texts and colours are final here, but positions are not; this asks for the layout pass that
    // places everything.
    setNeedsLayout();
}

void QVReferenceRangeView::layoutSubviews() {
    UXView::layoutSubviews();
    if (!referenceRange_) return;
    if (_hasReferenceRange())
        _layoutFullReferenceRange();
    else
        _layoutCurrentValueOnly();
}

void QVReferenceRangeView::_assureLabelFrameWithinBounds(UXLabel& label) {
    GRRect f = label.frame();
    // Moves the label and never narrows it: in a view 340 wide, a label 50 wide at x = 300 goes to
    // 290. The value label's width is therefore capped before this is called.
    double x = std::min(std::max(f.x(), 0.0), bounds().width() - f.width());
    label.setFrame({x, f.y(), f.width(), f.height()});
}

void QVReferenceRangeView::_layoutFullReferenceRange() {
    // Positions depend on the width, so they are computed again when the bounds differ from those
    // they were made for.
    if (!(bounds() == boundsCache_)) _normalizeValues();
    // Each label must be at its natural size first, because the frames below are built from these
    // sizes and an earlier pass may have narrowed the value label.
    for (const auto& label : {lowLabel_, highLabel_, valueLabel_, outOfRangeLabel_}) label->sizeToFit();
    const double p = configuration_->horizontalPadding;
    const double W = bounds().width() - 2 * p;
    const double H = dynamicTypeAnchorFont()->_scaledValueForValue(configuration_->referenceRangeViewHeight);
    const double r = H / 2;
    // With a height of 62 at scale 2, 34.44 rounds to 34.5. A bar 16 high then starts at 26.5, and
    // a value label 20 high with a gap of 5 starts at 1.5, just inside the view.
    const double midY = pixelRound(intrinsicHeight_ / 1.8);
    const double barTop = pixelRound(midY - r);
    const double diameter = configuration_->currentValueDotDiameter;
    dot_->setFrame({currentX_ - diameter / 2, midY - diameter / 2, diameter, diameter});
    // Out of range, the text inside the bar takes the dot's place.
    dot_->setHidden(showOutOfRange_);
    // Reaches half a bar height beyond the padding at both ends, so the rounded caps lie outside
    // the span on which values are placed.
    GRRect barFrame{p - r, barTop, W + H, H};
    bar_->setFrame(barFrame);
    bar_->setCornerRadius(r);
    bar_->setHidden(false);
    if (showOutOfRange_) {
        GRSize size = outOfRangeLabel_->frame().size;
        // The text goes to the end of the bar where the value lies, 7.5 points in: left for a low
        // value, right for a high one.
        double x = valueDirection_ == 0 ? barFrame.x() + 7.5 : barFrame.x() + barFrame.width() - 7.5 - size.width;
        outOfRangeLabel_->setFrame({x, barTop + (H - size.height) / 2, size.width, size.height});
    }
    outOfRangeLabel_->setHidden(!showOutOfRange_);
    // Subtracting the bar's x converts to its coordinates. With lowX_ 95, highX_ 245, padding 20
    // and H 16, the band starts at 75 and is 166 wide, its caps reaching half a bar height past
    // each limit.
    band_->setFrame({lowX_ - r - barFrame.x(), 0, H + highX_ - lowX_, H});
    band_->setCornerRadius(r);
    double limitsY = barFrame.y() + barFrame.height() + dynamicTypeAnchorFont()->_scaledValueForValue(configuration_->referenceValueYOffset);
    for (auto [label, x] : {std::pair{lowLabel_, lowX_}, std::pair{highLabel_, highX_}}) {
        GRSize size = label->frame().size;
        // Each limit is centred under its end of the band, then pushed back inside the view if it
        // sticks out.
        label->setFrame({x - size.width / 2, limitsY, size.width, size.height});
        _assureLabelFrameWithinBounds(*label);
        label->setHidden(false);
    }
    GRSize size = valueLabel_->frame().size;
    // The gap shrinks as the screen scale grows: 5 points at scale 2, 3 at scale 3.
    double gap = std::round(10 / UXScreen::mainScreen()->scale());
    valueLabel_->setFrame({pixelRound(currentX_ - size.width / 2), barTop - size.height - gap, std::min(size.width, bounds().width()),
                           size.height});
    _assureLabelFrameWithinBounds(*valueLabel_);
    valueLabel_->setHidden(false);
}

void QVReferenceRangeView::_layoutCurrentValueOnly() {
    // Hides what an earlier range with limits may have shown; the band goes with the bar that
    // contains it.
    for (const auto& view : std::initializer_list<std::shared_ptr<UXView>>{dot_, bar_, lowLabel_, highLabel_}) view->setHidden(true);
    valueLabel_->setFrame({0, 0, bounds().width(), bounds().height()});
}

std::shared_ptr<QVMedicalRecordAnnotationViewDataSource> QVMedicalRecordAnnotationViewDataSource::init() {
    auto source = std::shared_ptr<QVMedicalRecordAnnotationViewDataSource>(new QVMedicalRecordAnnotationViewDataSource());
    auto label = [] {
        auto made = UXLabel::initWithFrame({});
        made->setFont(UXFont::systemFontOfSize(12));
        made->setTextColor(UXColor::whiteColor());
        return made;
    };
    source->upperDateLabel_ = label();
    source->lowerDateLabel_ = label();
    source->dateColumn_ = QVHISpecContainerView::initWithArrangedSubviews({source->upperDateLabel_, source->lowerDateLabel_});
    // Starts empty and without a size; the range comes through setValueInRange, and positions
    // follow once the view has been laid out.
    source->referenceRangeView_ = QVReferenceRangeView::initWithFrameReferenceRangeConfiguration(
        {}, nullptr, QVReferenceRangeViewConfiguration::annotationEmbeddedConfiguration());
    return source;
}

void QVMedicalRecordAnnotationViewDataSource::setValueInRange(XJInspectableValueInRangeRef value) {
    valueInRange_ = std::move(value);
    // A missing value or date gives no text, so both date labels are cleared instead of keeping
    // those of the previous point.
    std::optional<KQDate> date = valueInRange_ ? valueInRange_->date() : std::nullopt;
    upperDateLabel_->setText(date ? std::optional(XJLocalizedStringForDateAndTemplate(*date, 9)) : std::nullopt);
    lowerDateLabel_->setText(date ? std::optional(XJLocalizedStringForDateAndTemplate(*date, 0)) : std::nullopt);
    referenceRangeView_->setReferenceRange(valueInRange_);
}

std::shared_ptr<UXView> QVMedicalRecordAnnotationViewDataSource::viewForColumnAtIndex(int64_t index) {
    // Index 0 is the date column, and any other index gives the range view.
    if (index == 0) return dateColumn_;
    return referenceRangeView_;
}
