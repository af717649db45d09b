/*
 * Lays out and fills the rows that pair a title with a second text: a detail, a subtitle, a value
 * with unit, or a date. Each setupSubviews runs the base set-up first, then makes its labels and
 * ties them to the pill, so that the text decides the pill's height. Setters store the strings and
 * push them into the labels, which must exist by then. The value row differs: it measures its
 * texts and writes the sizes into constraints in updateConstraints, so its setters must also ask
 * for a constraint update.
 */
#include "health/Views/Clinical/QVMedicalRecordTimelineCells.h"

#include <algorithm>
#include <limits>

KQ_REGISTER_CLASS(QVMedicalRecordTimelineContentDetailCell)
KQ_REGISTER_CLASS(QVMedicalRecordTimelineContentSubtitleCell)
KQ_REGISTER_CLASS(QVMedicalRecordTimelineValueCell)
KQ_REGISTER_CLASS(QVMedicalRecordDetailTitleCell)
KQ_REGISTER_CLASS(QVMedicalRecordDetailSubtitleCell)

namespace {

constexpr double kGap = QVMedicalRecordGroupableCell::defaultGap();
// Used as the height when measuring, so that only the width limits the text and the full wrapped
// height comes back.
constexpr double kUnbounded = std::numeric_limits<double>::max();

UXFontRef preferred(const char* style, uint32_t traits = 0) { return xj_preferredFontForTextStyleSymbolicTraits(style, traits); }

// Font and colour are carried by the string itself, which lets one label show two parts in
// different styles.
UXAttributedStringRef part(const std::string& text, UXFontRef font, UXColorRef color) {
    UXTextAttributes attributes = UXTextAttributes::withFont(std::move(font));
    attributes.foregroundColor = std::move(color);
    return UXAttributedString::initWithString(text, attributes);
}

// A first part, then a second after one space in `spaceFont` (none without
// attributes), each only when not empty; nil when both are.
UXAttributedStringRef joinedParts(const std::optional<std::string>& first, const UXFontRef& firstFont, const UXColorRef& firstColor,
                                  const std::optional<std::string>& second, const UXFontRef& secondFont, const UXColorRef& secondColor,
                                  const UXFontRef& spaceFont) {
    // With "5.4" and "mg/dL" this holds three components and reads "5.4 mg/dL". With only the
    // second it holds one, and there is no leading space.
    std::vector<UXAttributedStringRef> parts;
    if (first && !first->empty()) parts.push_back(part(*first, firstFont, firstColor));
    if (second && !second->empty()) {
        // The space depends on a first part having been added, so an empty first string counts the
        // same as a missing one.
        if (!parts.empty())
            parts.push_back(UXAttributedString::initWithString(" ", spaceFont ? UXTextAttributes::withFont(spaceFont) : UXTextAttributes{}));
        parts.push_back(part(*second, secondFont, secondColor));
    }
    return XJAttributedStringByJoiningComponents(parts);
}

// The size a label's text takes when it wraps at `width`, within its line limit.
GRSize fittingSize(const UXLabel& label, double width) {
    UXAttributedStringRef text = label.attributedText();
    // An absent or empty text takes no room at all, so the value row's size constraints go to zero
    // for it.
    if (!text || text->length() == 0) return {0, 0};
    // Plain text may carry no font in its runs. It is then rebuilt with the label's default
    // attributes, so that it is measured with the font the label draws it in. Only the first run
    // is looked at.
    if (label.text() && !text->runs().empty() && !text->runs().front().attributes.font)
        text = UXAttributedString::initWithString(*label.text(), label.defaultAttributes());
    GRRect rect = UXAttributedStringBoundingRectWithSize(*text, {width, kUnbounded});
    double height = rect.height();
    // A limit of 3 lines at a line height of 20 caps a measured height of 100 at 60. A limit of
    // zero means no cap.
    if (label.numberOfLines() > 0) height = std::min(height, label.numberOfLines() * label.font()->lineHeight());
    // The measured width can exceed the limit, for instance with a word that cannot be broken, so
    // it is clamped to keep the label within the room it was given.
    return {std::min(rect.width(), width), height};
}

}  // namespace

// Content with detail.

UXFontRef QVMedicalRecordTimelineContentDetailCell::_contentFont() { return preferred(UXFontTextStyleBody, UXFontDescriptorTraitBold); }
UXFontRef QVMedicalRecordTimelineContentDetailCell::_contentDetailFont() { return preferred(UXFontTextStyleFootnote); }

// The value sits before the chevron, centred on the pill, and the content fills the space to its
// left. Only the content label is tied to both the top and the bottom of the pill, so its one to
// three lines set the row's height.
void QVMedicalRecordTimelineContentDetailCell::setupSubviews() {
    QVMedicalRecordGroupableCell::setupSubviews();
    const auto& pill = pillBackgroundView();
    chevron_ = _makeDisclosureChevron();
    contentValueLabel_ = _makeLabel(UXFont::systemFontOfSizeWeight(22, UXFontWeight::Semibold), nullptr, 1);
    // Raised on the horizontal axis so that the value holds its width and the content label is the
    // one to give way when both are long.
    contentValueLabel_->setContentCompressionResistancePriorityForAxis(751, 0);
    contentLabel_ = _makeLabel(_contentFont(), xj_darkTextColor(), 3);
    contentLabel_->setLineBreakMode(UXLineBreakMode::ByTruncatingMiddle);
    // The value may take at most 0.3 of the pill: on a pill 340 wide that is 102. Without this
    // limit a long value, which resists compression, could squeeze out the content.
    UXLayoutConstraint::activateConstraints({
        contentValueLabel_->trailingAnchor().constraintEqualToAnchor(chevron_->leadingAnchor(), -kGap),
        contentValueLabel_->centerYAnchor().constraintEqualToAnchor(pill->centerYAnchor()),
        UXLayoutConstraint::constraintWithAnchors(contentValueLabel_->widthAnchor(), UXLayoutRelation::LessThanOrEqual,
                                                  pill->widthAnchor(), 0.3, 0),
        contentLabel_->leadingAnchor().constraintEqualToAnchor(pill->leadingAnchor(), kGap),
        contentLabel_->trailingAnchor().constraintEqualToAnchor(contentValueLabel_->leadingAnchor(), -kGap),
        contentLabel_->topAnchor().constraintEqualToAnchor(pill->topAnchor(), kGap),
        pill->bottomAnchor().constraintEqualToAnchor(contentLabel_->bottomAnchor(), kGap),
    });
}

void QVMedicalRecordTimelineContentDetailCell::setContent(std::optional<std::string> content) {
    // An unchanged string skips the rebuild. A missing string and an empty one compare as
    // different, yet both give the same display.
    if (content == contentString_) return;
    contentString_ = std::move(content);
    _generateDisplayAttributedString();
}

void QVMedicalRecordTimelineContentDetailCell::setContentDetail(std::optional<std::string> detail) {
    if (detail == contentDetailString_) return;
    contentDetailString_ = std::move(detail);
    // Rebuilds from both stored strings, so content and detail can be set in either order.
    _generateDisplayAttributedString();
}

// Content and detail share one label and wrap together as a single text: the content bold and
// dark, then a space, then the detail smaller and light grey.
void QVMedicalRecordTimelineContentDetailCell::_generateDisplayAttributedString() {
    auto joined = joinedParts(contentString_, _contentFont(), xj_darkTextColor(), contentDetailString_, _contentDetailFont(),
                              xj_lightGrayTextColor(), nullptr);
    // With nothing to show the label is cleared explicitly; otherwise a reused row would keep the
    // text of its previous item.
    if (joined)
        contentLabel_->setAttributedText(joined);
    else
        contentLabel_->setText(std::nullopt);
}

// Content with subtitle.

void QVMedicalRecordTimelineContentSubtitleCell::setupSubviews() {
    QVMedicalRecordGroupableCell::setupSubviews();
    const auto& pill = pillBackgroundView();
    chevron_ = _makeDisclosureChevron();
    titleLabel_ = _makeLabel(preferred(UXFontTextStyleBody, UXFontDescriptorTraitBold), UXColor::blackColor(), 8);
    titleLabel_->setLineBreakMode(UXLineBreakMode::ByTruncatingMiddle);
    subtitleLabel_ = _makeLabel(preferred(UXFontTextStyleSubheadline), UXColor::systemGrayColor(), 1);
    // The subtitle hangs from the title's last baseline, so it moves down as the title wraps. The
    // distance is 20 scaled by the subtitle's font, worked out once at this point.
    UXLayoutConstraint::activateConstraints({
        titleLabel_->leadingAnchor().constraintEqualToAnchor(pill->leadingAnchor(), kGap),
        titleLabel_->trailingAnchor().constraintEqualToAnchor(chevron_->leadingAnchor(), -kGap),
        subtitleLabel_->leadingAnchor().constraintEqualToAnchor(pill->leadingAnchor(), kGap),
        subtitleLabel_->trailingAnchor().constraintEqualToAnchor(titleLabel_->trailingAnchor()),
        subtitleLabel_->firstBaselineAnchor().constraintEqualToAnchor(titleLabel_->lastBaselineAnchor(),
                                                                       subtitleLabel_->font()->_scaledValueForValue(20)),
    });
    // These two close the vertical chain from pill top through both baselines to pill bottom.
    // Without either of them the text would no longer determine the pill's height.
    _baselineBelowPillTop(*titleLabel_, 27);
    _pillBottomBelowBaseline(*subtitleLabel_, 13);
}

void QVMedicalRecordTimelineContentSubtitleCell::setTitle(std::optional<std::string> title) {
    // Stored and passed to the label on each call, with no check for an unchanged value as in the
    // content and detail row.
    titleString_ = std::move(title);
    titleLabel_->setText(titleString_);
}

void QVMedicalRecordTimelineContentSubtitleCell::setSubtitle(std::optional<std::string> subtitle) {
    subtitleString_ = std::move(subtitle);
    subtitleLabel_->setText(subtitleString_);
}

// Value with unit.

UXFontRef QVMedicalRecordTimelineValueCell::_titleLabelFont() { return preferred(UXFontTextStyleBody, UXFontDescriptorTraitBold); }
// A value that fits on one line is shown large, with a smaller headline unit. One that wraps drops
// to the body font for both value and unit.
UXFontRef QVMedicalRecordTimelineValueCell::_valueLabelFontSingleLine() { return preferred(UXFontTextStyleTitle1); }
UXFontRef QVMedicalRecordTimelineValueCell::_unitLabelFontSingleLine() { return preferred(UXFontTextStyleHeadline); }
UXFontRef QVMedicalRecordTimelineValueCell::_valueLabelFontMultipleLines() { return preferred(UXFontTextStyleBody); }
UXFontRef QVMedicalRecordTimelineValueCell::_unitLabelFontMultipleLines() { return preferred(UXFontTextStyleBody); }

// Narrow cells would give negative widths; no label is asked to fit one.
double QVMedicalRecordTimelineValueCell::_valueFittingWidth(double width) { return std::max(0.0, (width - 32) * 0.67 - 16); }
// The title gets what the value leaves. The 48 matches the three gaps of 16 in the layout: before
// the title, between the labels and after the value. At 375 with a value 100 wide this is 343 -
// 100 - 48 = 195.
double QVMedicalRecordTimelineValueCell::_titleFittingWidth(double width, double valueWidth) {
    return std::max(0.0, (width - 32) - valueWidth - 48);
}

void QVMedicalRecordTimelineValueCell::setupSubviews() {
    QVMedicalRecordGroupableCell::setupSubviews();
    const auto& pill = pillBackgroundView();
    titleLabel_ = _makeLabel(_titleLabelFont(), UXColor::blackColor(), 8);
    titleLabel_->setLineBreakMode(UXLineBreakMode::ByTruncatingMiddle);
    valueLabel_ = _makeLabel(_valueLabelFontSingleLine(), xj_clinicalRecordValueColor(), 3);
    // The four size constraints start at zero and get their real constants in updateConstraints;
    // until that runs the labels have no width.
    titleWidth_ = titleLabel_->widthAnchor().constraintEqualToConstant(0);
    valueWidth_ = valueLabel_->widthAnchor().constraintEqualToConstant(0);
    titleHeight_ = titleLabel_->heightAnchor().constraintEqualToConstant(0);
    valueHeight_ = valueLabel_->heightAnchor().constraintEqualToConstant(0);
    // Just under required, so a measured height can give way if it conflicts with the rest of the
    // layout instead of breaking a required constraint. The widths stay required.
    titleHeight_->setPriority(999);
    valueHeight_->setPriority(999);
    // Title and value share their first baseline, whatever their font sizes. The pill's bottom is
    // at least 20 below both last baselines, so the label that reaches lower decides the height.
    UXLayoutConstraint::activateConstraints({
        titleLabel_->leadingAnchor().constraintEqualToAnchor(pill->leadingAnchor(), kGap),
        titleLabel_->topAnchor().constraintEqualToAnchor(pill->topAnchor(), 20),
        titleLabel_->trailingAnchor().constraintLessThanOrEqualToAnchor(valueLabel_->leadingAnchor(), -kGap),
        valueLabel_->trailingAnchor().constraintEqualToAnchor(pill->trailingAnchor(), -kGap),
        valueLabel_->firstBaselineAnchor().constraintEqualToAnchor(titleLabel_->firstBaselineAnchor()),
        titleWidth_, valueWidth_, titleHeight_, valueHeight_,
        pill->bottomAnchor().constraintGreaterThanOrEqualToAnchor(valueLabel_->lastBaselineAnchor(), 20),
        pill->bottomAnchor().constraintGreaterThanOrEqualToAnchor(titleLabel_->lastBaselineAnchor(), 20),
    });
}

void QVMedicalRecordTimelineValueCell::updateConstraints() {
    QVMedicalRecordGroupableCell::updateConstraints();
    double width = contentView()->bounds().width();
    // The value is measured first because the title's room depends on the width the value really
    // takes, not on the most it could take.
    GRSize value = fittingSize(*valueLabel_, _valueFittingWidth(width));
    // A short value therefore leaves the title more room: with the cell 375 wide, a value of 60
    // instead of 100 raises the title's limit from 195 to 235.
    GRSize title = fittingSize(*titleLabel_, _titleFittingWidth(width, value.width));
    titleWidth_->setConstant(title.width);
    titleHeight_->setConstant(title.height);
    valueWidth_->setConstant(value.width);
    valueHeight_->setConstant(value.height);
}

void QVMedicalRecordTimelineValueCell::setTitle(std::optional<std::string> title) {
    if (title == titleString_) return;
    titleString_ = std::move(title);
    titleLabel_->setText(titleString_);
    // The label's size is held by constants measured from the old text, so new text alone would
    // not resize it.
    setNeedsUpdateConstraints();
}

void QVMedicalRecordTimelineValueCell::setValueUnit(std::optional<std::string> value, std::optional<std::string> unit) {
    // Both strings have to match for the early return; a change of the unit alone rebuilds the
    // whole value text.
    if (value == valueString_ && unit == unitString_) return;
    valueString_ = std::move(value);
    unitString_ = std::move(unit);
    // The strings must be stored before this call, as the generator reads them from the members. A
    // null result leaves the label without text.
    valueLabel_->setAttributedText(_generateValueDisplayAttributedString());
    setNeedsUpdateConstraints();
}

UXAttributedStringRef QVMedicalRecordTimelineValueCell::_generateValueDisplayAttributedStringWithValueFontUnitFont(
    const UXFontRef& valueFont, const UXFontRef& unitFont) const {
    const UXColorRef& color = xj_clinicalRecordValueColor();
    // The space takes the unit's font, so its width follows the unit and not the larger value.
    return joinedParts(valueString_, valueFont, color, unitString_, unitFont, color, unitFont);
}

// Tries the large fonts first and measures the result at the value's fitting width; if it needs
// more than one line, the text is built again in the body fonts. The width is the one the content
// view has at the time of the call.
UXAttributedStringRef QVMedicalRecordTimelineValueCell::_generateValueDisplayAttributedString() {
    auto singleLine = _generateValueDisplayAttributedStringWithValueFontUnitFont(_valueLabelFontSingleLine(), _unitLabelFontSingleLine());
    if (!singleLine) return nullptr;
    double width = _valueFittingWidth(contentView()->bounds().width());
    GRRect rect = UXAttributedStringBoundingRectWithSize(*singleLine, {width, kUnbounded}, 1);
    // A height of exactly one line of the value font means that nothing wrapped. With a line
    // height of 34, a result of 34 keeps the large fonts and 68 switches to the body fonts.
    if (XJDoubleEqual(rect.height(), _valueLabelFontSingleLine()->lineHeight())) return singleLine;
    return _generateValueDisplayAttributedStringWithValueFontUnitFont(_valueLabelFontMultipleLines(), _unitLabelFontMultipleLines());
}

// Detail page rows.

namespace {

// Title and subtitle 16 in from the pill's sides, the subtitle under the
// title's last baseline, the pill's bottom under the subtitle's.
void layOutDetailLabels(UXView& pill, UXLabel& title, UXLabel& subtitle, double subtitleBaseline, double bottom) {
    UXLayoutConstraint::activateConstraints({
        title.leadingAnchor().constraintEqualToAnchor(pill.leadingAnchor(), kGap),
        title.trailingAnchor().constraintEqualToAnchor(pill.trailingAnchor(), -kGap),
        subtitle.leadingAnchor().constraintEqualToAnchor(pill.leadingAnchor(), kGap),
        subtitle.trailingAnchor().constraintEqualToAnchor(title.trailingAnchor()),
        subtitle.firstBaselineAnchor().constraintEqualToAnchor(title.lastBaselineAnchor(), subtitleBaseline),
        pill.bottomAnchor().constraintEqualToAnchor(subtitle.lastBaselineAnchor(), bottom),
    });
}

}  // namespace

UXFontRef QVMedicalRecordDetailTitleCell::_titleLabelFont() { return preferred(UXFontTextStyleTitle1, UXFontDescriptorTraitBold); }
UXFontRef QVMedicalRecordDetailTitleCell::_subtitleLabelFont() { return preferred(UXFontTextStyleSubheadline); }
double QVMedicalRecordDetailTitleCell::_titleLabelTopToFirstBaseline() { return _titleLabelFont()->_scaledValueForValue(34); }
// Measured from the title's last baseline to the subtitle's first, and scaled by the subtitle's
// font so that the spacing grows with that text.
double QVMedicalRecordDetailTitleCell::_subtitleLabelTopToFirstBaseline() { return _subtitleLabelFont()->_scaledValueForValue(27); }
double QVMedicalRecordDetailTitleCell::_subtitleLabelLastBaselineToBottom() { return _subtitleLabelFont()->_scaledValueForValue(24); }

void QVMedicalRecordDetailTitleCell::setupSubviews() {
    QVMedicalRecordGroupableCell::setupSubviews();
    titleLabel_ = _makeLabel(_titleLabelFont(), UXColor::blackColor(), 8);
    titleLabel_->setLineBreakMode(UXLineBreakMode::ByTruncatingMiddle);
    dateSubtitleLabel_ = _makeLabel(_subtitleLabelFont(), UXColor::systemGrayColor(), 1);
    // The title's top edge, not its baseline.
    titleTop_ = titleLabel_->topAnchor().constraintEqualToAnchor(pillBackgroundView()->topAnchor(), 24);
    // Kept in titleTop_ and activated separately, so the constraint stays reachable later. Its 24
    // is a fixed distance, while the two passed to layOutDetailLabels follow the text size.
    titleTop_->setActive(true);
    layOutDetailLabels(*pillBackgroundView(), *titleLabel_, *dateSubtitleLabel_, _subtitleLabelTopToFirstBaseline(),
                       _subtitleLabelLastBaselineToBottom());
}

// The emphasis is the reverse of the title row above: the title is the small grey caption and the
// subtitle the body text in black.
UXFontRef QVMedicalRecordDetailSubtitleCell::_titleLabelFont() { return preferred(UXFontTextStyleSubheadline); }
UXFontRef QVMedicalRecordDetailSubtitleCell::_subtitleLabelFont() { return preferred(UXFontTextStyleBody); }
double QVMedicalRecordDetailSubtitleCell::_titleLabelTopToFirstBaseline() { return _titleLabelFont()->_scaledValueForValue(24); }
double QVMedicalRecordDetailSubtitleCell::_subtitleLabelTopToFirstBaseline() { return _subtitleLabelFont()->_scaledValueForValue(22); }
double QVMedicalRecordDetailSubtitleCell::_subtitleLabelLastBaselineToBottom() { return _subtitleLabelFont()->_scaledValueForValue(13); }

void QVMedicalRecordDetailSubtitleCell::setupSubviews() {
    QVMedicalRecordGroupableCell::setupSubviews();
    // Zero lines means no limit for either label, so long text makes the row taller instead of
    // being cut at a line count.
    titleLabel_ = _makeLabel(_titleLabelFont(), UXColor::systemGrayColor(), 0);
    subtitleLabel_ = _makeLabel(_subtitleLabelFont(), UXColor::blackColor(), 0);
    // The braces copy the shared pointers, not the labels, so the mode is set on the labels the
    // row holds.
    for (const auto& label : {titleLabel_, subtitleLabel_}) label->setLineBreakMode(UXLineBreakMode::ByTruncatingMiddle);
    // Here the first baseline is pinned, not the top edge. With one line in each label and a scale
    // of 1, the pill is 24 + 22 + 13 = 59 high.
    titleBaseline_ = titleLabel_->firstBaselineAnchor().constraintEqualToAnchor(pillBackgroundView()->topAnchor(),
                                                                                _titleLabelTopToFirstBaseline());
    titleBaseline_->setActive(true);
    layOutDetailLabels(*pillBackgroundView(), *titleLabel_, *subtitleLabel_, _subtitleLabelTopToFirstBaseline(),
                       _subtitleLabelLastBaselineToBottom());
}
