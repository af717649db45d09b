/*
 * Lays out the small record rows: headers, standalone rows, the appendix, the reference range and
 * the panel title. Each setupSubviews calls the base version first, because that creates the pill
 * to which the row's own views are then tied. Vertical constraints run from the pill's top to its
 * bottom, so in most rows the text decides the height; the two category headers set a height on
 * the pill instead. Rows that override _updateForCurrentSizeCategory renew there the fonts or the
 * scaled constants they set up.
 */
#include "health/Views/Clinical/QVMedicalRecordSimpleCells.h"

#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"

KQ_REGISTER_CLASS(QVMedicalRecordSectionHeaderCell)
KQ_REGISTER_CLASS(QVMedicalRecordStandaloneCell)
KQ_REGISTER_CLASS(QVMedicalRecordStandaloneImageCell)
KQ_REGISTER_CLASS(QVMedicalRecordTimelineProviderTitleCell)
KQ_REGISTER_CLASS(QVMedicalRecordCategorySectionHeaderCell)
KQ_REGISTER_CLASS(QVMedicalRecordCategoryMinimizedSectionHeaderCell)
KQ_REGISTER_CLASS(QVMedicalRecordTimelineAppendixCell)
KQ_REGISTER_CLASS(QVMedicalRecordReferenceRangeViewCell)
KQ_REGISTER_CLASS(QVMedicalRecordTimelinePanelTitleCell)

namespace {

constexpr double kGap = QVMedicalRecordGroupableCell::defaultGap();

UXFontRef boldFont(const char* style) { return xj_preferredFontForTextStyleSymbolicTraits(style, UXFontDescriptorTraitBold); }

// The view's leading and trailing edges 16 in from the pill's.
void insetHorizontally(UXView& view, UXView& pill, double trailingGap = kGap) {
    UXLayoutConstraint::activateConstraints({
        view.leadingAnchor().constraintEqualToAnchor(pill.leadingAnchor(), kGap),
        view.trailingAnchor().constraintEqualToAnchor(pill.trailingAnchor(), -trailingGap),
    });
}

// Works on the calling cell's own flag through the reference, and returns early when nothing
// changes, so the flag has to match the chevron's real state from the start. The chevron is
// hidden, not removed: its constraints stay, and text that ends at its leading edge keeps the same
// width.
void showChevron(UXImageView& chevron, bool& stored, bool show) {
    if (show == stored) return;
    stored = show;
    chevron.setHidden(!show);
}

}  // namespace

void QVMedicalRecordSectionHeaderCell::setupSubviews() {
    QVMedicalRecordGroupableCell::setupSubviews();
    titleLabel_ = _makeLabel(xj_preferredFontForTextStyle(UXFontTextStyleFootnote), UXColor::systemGrayColor(), 1);
    titleLabel_->setLineBreakMode(UXLineBreakMode::ByTruncatingMiddle);
    insetHorizontally(*titleLabel_, *pillBackgroundView());
    // The title has one line, so its first and last baselines are the same. At a text size that
    // leaves the values unscaled, 24 above and 10 below give a pill 34 points high.
    _baselineBelowPillTop(*titleLabel_, 24);
    _pillBottomBelowBaseline(*titleLabel_, 10);
    setSeparatorInset({});
    // The base leaves the separator hidden; this row shows it, with style 0 in place of the base's
    // 1.
    setSeparatorDashStyleHidden(0, false);
}

void QVMedicalRecordStandaloneCell::setupSubviews() {
    QVMedicalRecordGroupableCell::setupSubviews();
    // Made before the title because the title's trailing edge is tied to it.
    chevron_ = _makeDisclosureChevron();
    titleLabel_ = _makeLabel(boldFont(UXFontTextStyleBody), UXColor::blackColor(), 1);
    titleLabel_->setLineBreakMode(UXLineBreakMode::ByTruncatingMiddle);
    UXLayoutConstraint::activateConstraints({
        titleLabel_->leadingAnchor().constraintEqualToAnchor(pillBackgroundView()->leadingAnchor(), kGap),
        titleLabel_->trailingAnchor().constraintEqualToAnchor(chevron_->leadingAnchor(), -kGap),
    });
    // With one line of unscaled text the pill is 28 + 18 = 46 points high.
    _baselineBelowPillTop(*titleLabel_, 28);
    _pillBottomBelowBaseline(*titleLabel_, 18);
}

void QVMedicalRecordStandaloneCell::setShowDisclosureIndicator(bool show) { showChevron(*chevron_, showDisclosureIndicator_, show); }

// The title alone sets the pill's height: 16 above it, 16 below it, and as many lines as it needs
// between. The image is centred on the pill, and the detail text shares the title's first
// baseline.
void QVMedicalRecordStandaloneImageCell::setupSubviews() {
    QVMedicalRecordGroupableCell::setupSubviews();
    const auto& pill = pillBackgroundView();
    chevron_ = _makeDisclosureChevron();
    // Starts without an image; the high hugging and compression priorities below make the view
    // keep to the size of the image it is given later.
    titleImageView_ = UXImageView::initWithImage(nullptr);
    titleImageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    titleImageView_->setContentHuggingPriorityForAxis(750, 0);
    titleImageView_->setContentCompressionResistancePriorityForAxis(1000, 0);
    contentView()->addSubview(titleImageView_);
    titleLabel_ = _makeLabel(xj_preferredFontForTextStyle(UXFontTextStyleBody), UXColor::blackColor(), 0);
    titleLabel_->setContentHuggingPriorityForAxis(750, 0);
    detailLabel_ = _makeLabel(xj_preferredFontForTextStyle(UXFontTextStyleBody), xj_lightGrayTextColor(), 0);
    // The detail text resists being squeezed more strongly than the title does, so when both are
    // long the title wraps first.
    detailLabel_->setContentCompressionResistancePriorityForAxis(1000, 0);
    // The gap between title and detail is a minimum of 16, not a fixed value: spare width collects
    // there while the detail stays against the chevron.
    UXLayoutConstraint::activateConstraints({
        titleImageView_->leadingAnchor().constraintEqualToAnchor(pill->leadingAnchor(), kGap),
        titleImageView_->centerYAnchor().constraintEqualToAnchor(pill->centerYAnchor()),
        titleLabel_->leadingAnchor().constraintEqualToAnchor(titleImageView_->trailingAnchor(), kGap),
        titleLabel_->topAnchor().constraintEqualToAnchor(pill->topAnchor(), kGap),
        pill->bottomAnchor().constraintEqualToAnchor(titleLabel_->bottomAnchor(), kGap),
        detailLabel_->firstBaselineAnchor().constraintEqualToAnchor(titleLabel_->firstBaselineAnchor()),
        detailLabel_->leadingAnchor().constraintGreaterThanOrEqualToAnchor(titleLabel_->trailingAnchor(), kGap),
        detailLabel_->trailingAnchor().constraintEqualToAnchor(chevron_->leadingAnchor(), -kGap),
    });
}

// Only the fonts are renewed, because the gaps in this row are fixed and not scaled from a font.
void QVMedicalRecordStandaloneImageCell::_updateForCurrentSizeCategory() {
    QVMedicalRecordGroupableCell::_updateForCurrentSizeCategory();
    titleLabel_->setFont(xj_preferredFontForTextStyle(UXFontTextStyleBody));
    detailLabel_->setFont(xj_preferredFontForTextStyle(UXFontTextStyleBody));
}

void QVMedicalRecordStandaloneImageCell::setShowDisclosureIndicator(bool show) { showChevron(*chevron_, showDisclosureIndicator_, show); }

void QVMedicalRecordTimelineProviderTitleCell::setupSubviews() {
    QVMedicalRecordGroupableCell::setupSubviews();
    titleLabel_ = _makeLabel(boldFont(UXFontTextStyleTitle2), UXColor::blackColor(), 1);
    xj_alignConstraintsWithView(*titleLabel_, *pillBackgroundView());
}

void QVMedicalRecordCategorySectionHeaderCell::setupSubviews() {
    QVMedicalRecordGroupableCell::setupSubviews();
    headerView_ = XJRoundedHeaderView::initWithGradientTextColor(XJGradient::defaultGradient(), UXColor::whiteColor());
    headerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    contentView()->addSubview(headerView_);
    xj_alignConstraintsWithView(*headerView_, *pillBackgroundView());
    // The header lays its title out by frames and asks for no height: the pill keeps a row's height, so a
    // header with room above it (the second of a day) grows by that room instead of losing it.
    auto height = pillBackgroundView()->heightAnchor().constraintEqualToConstant(XJTableViewDefaultRowHeight);
    // One step below required, so a required height set elsewhere wins without a conflict.
    height->setPriority(999);
    height->setActive(true);
}

void QVMedicalRecordCategoryMinimizedSectionHeaderCell::setupSubviews() {
    QVMedicalRecordGroupableCell::setupSubviews();
    gradientView_ = XJGradientView::initWithFrame({});
    gradientView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Uses the same corner mask, 3, as a First row, but with a radius of 8 in place of the base's
    // 12.
    XJViewRoundCorners(*gradientView_, 8, 3);
    // Cuts the drawn gradient off at the rounded corners, which a corner radius alone does not do
    // for a view's content.
    gradientView_->setClipsToBounds(true);
    contentView()->addSubview(gradientView_);
    xj_alignConstraintsWithView(*gradientView_, *pillBackgroundView());
    // This row has no text to give it a height, so the pill gets one: 16 points scaled by the bold
    // body font. Priority 750 lets stronger constraints override it.
    pillHeight_ = pillBackgroundView()->heightAnchor().constraintEqualToConstant(boldFont(UXFontTextStyleBody)->_scaledValueForValue(16));
    pillHeight_->setPriority(750);
    pillHeight_->setActive(true);
}

void QVMedicalRecordCategoryMinimizedSectionHeaderCell::_updateForCurrentSizeCategory() {
    QVMedicalRecordGroupableCell::_updateForCurrentSizeCategory();
    // Repeats the formula used in setupSubviews, so the two must be changed together.
    pillHeight_->setConstant(boldFont(UXFontTextStyleBody)->_scaledValueForValue(16));
    // Asks for a redraw, since the gradient was drawn for the previous height.
    gradientView_->setNeedsDisplay();
}

void QVMedicalRecordCategoryMinimizedSectionHeaderCell::setGradient(XJGradientRef gradient) {
    gradient_ = std::move(gradient);
    XJGradientViewSetGradient(*gradientView_, gradient_);
}

void QVMedicalRecordTimelineAppendixCell::setupSubviews() {
    QVMedicalRecordGroupableCell::setupSubviews();
    titleLabel_ = _makeLabel(xj_preferredFontForTextStyle(UXFontTextStyleSubheadline), xj_appKeyColor(), 1);
    titleLabel_->setTextAlignment(UXTextAlignment::Center);
    const auto& pill = pillBackgroundView();
    insetHorizontally(*titleLabel_, *pill);
    UXLayoutConstraint::activateConstraints({
        titleLabel_->topAnchor().constraintEqualToAnchor(pill->topAnchor(), kGap),
        pill->bottomAnchor().constraintEqualToAnchor(titleLabel_->bottomAnchor(), kGap),
    });
    // This call only stores the colour, as the one a highlight returns to; the next line is what
    // paints the pill. A later change to Plain or Floating placement replaces it with clear.
    setPillBackgroundColor(xj_clinicalRecordShowMoreBackgroundColor());
    pill->setBackgroundColor(pillBackgroundColor());
}

// An empty optional clears the label.
void QVMedicalRecordTimelineAppendixCell::setTitle(std::optional<std::string> title) {
    title_ = std::move(title);
    titleLabel_->setText(title_);
}

void QVMedicalRecordReferenceRangeViewCell::setupSubviews() {
    QVMedicalRecordGroupableCell::setupSubviews();
    auto configuration = QVReferenceRangeViewConfiguration::defaultConfiguration();
    configuration->currentValueTextStyle = UXFontTextStyleTitle1;
    referenceRangeView_ = QVReferenceRangeView::initWithFrameReferenceRangeConfiguration({}, nullptr, configuration);
    referenceRangeView_->setMultiValueSeparator("/");
    referenceRangeView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    contentView()->addSubview(referenceRangeView_);
    const auto& pill = pillBackgroundView();
    insetHorizontally(*referenceRangeView_, *pill);
    // There is no gap above or below, so the pill is exactly as high as the reference range view.
    UXLayoutConstraint::activateConstraints({
        referenceRangeView_->topAnchor().constraintEqualToAnchor(pill->topAnchor()),
        referenceRangeView_->bottomAnchor().constraintEqualToAnchor(pill->bottomAnchor()),
    });
}

void QVMedicalRecordTimelinePanelTitleCell::setupSubviews() {
    QVMedicalRecordGroupableCell::setupSubviews();
    titleLabel_ = _makeLabel(_titleFont(), UXColor::systemGrayColor(), 0);
    const auto& pill = pillBackgroundView();
    insetHorizontally(*titleLabel_, *pill);
    titleLabel_->topAnchor().constraintEqualToAnchor(pill->topAnchor(), 28)->setActive(true);
    // This field belongs to this class and ties the title to the pill; the base has a private
    // field of the same name that ties the pill to the cell. The constant is negative because the
    // title ends above the pill's bottom, by 8 points scaled.
    bottom_ = titleLabel_->bottomAnchor().constraintEqualToAnchor(pill->bottomAnchor(), -_titleFont()->_scaledValueForValue(8));
    bottom_->setActive(true);
}

// Looks the font up on first use and then keeps it. The result refers to the field itself, which
// _updateForCurrentSizeCategory resets, so copy it if it must outlast a text size change.
const UXFontRef& QVMedicalRecordTimelinePanelTitleCell::_titleFont() {
    if (!titleFont_) titleFont_ = xj_preferredFontForTextStyleSymbolicTraits(UXFontTextStyleSubheadline, UXFontDescriptorTraitTightLeading);
    return titleFont_;
}

void QVMedicalRecordTimelinePanelTitleCell::_updateForCurrentSizeCategory() {
    QVMedicalRecordGroupableCell::_updateForCurrentSizeCategory();
    // Dropping the kept font makes the next _titleFont() call fetch one for the new size; without
    // this the label and the gap would stay at the old size.
    titleFont_ = nullptr;
    titleLabel_->setFont(_titleFont());
    bottom_->setConstant(-_titleFont()->_scaledValueForValue(8));
}

// title_ keeps the text as given while the label shows it in capitals: "Labs" is stored and "LABS"
// is shown. The comparison uses the stored form, so setting the same title again skips the
// conversion. An empty optional clears the label.
void QVMedicalRecordTimelinePanelTitleCell::setTitle(std::optional<std::string> title) {
    if (title == title_) return;
    title_ = std::move(title);
    titleLabel_->setText(title_ ? std::optional(KQLocalizedUppercaseString(*title_)) : std::nullopt);
}

// Stores the colour as the pill's resting colour and paints it at once; with the painting alone,
// the end of a highlight would bring back the earlier colour.
void QVMedicalRecordTimelinePanelTitleCell::setCategoryColor(UXColorRef color) {
    categoryColor_ = std::move(color);
    setPillBackgroundColor(categoryColor_);
    pillBackgroundView()->setBackgroundColor(categoryColor_);
}
