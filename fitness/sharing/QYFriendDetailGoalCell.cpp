/*
 * Stacks a title over a styled value line and centres the pair in the cell. The public value
 * setters each build plain text, work out where its unit begins and pass both to setSubtitle,
 * which applies fonts and then the key colour. Measuring and layout share a 5-point overlap
 * between the two lines, so a change to it has to be made in both.
 */
#include "fitness/sharing/QYFriendDetailGoalCell.h"

#include <algorithm>
#include <limits>

#include "fitness/sharing/QYFriendDetailCellLooks.h"
#include "fitness/shell/FitnessTextHelpers.h"
#include "fitness/shell/KQString+UnitFormatter.h"
#include "fitness/shell/UXView+Rorovuz.h"
#include "platform/core/KQString.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/ui/UXTextWrapping.h"

KQ_REGISTER_CLASS(QYFriendDetailGoalCell)

namespace {

// Passed as a width, it lets the text be measured without wrapping.
constexpr double kUnbounded = std::numeric_limits<double>::max();

// Starts from the value's own numeric font and adds the feature, so unit and value keep the same
// face and point size. The feature acts on capital letters.
UXFontRef smallCapitalsFont() {
    auto descriptor = KVUINumericDisplayFontOfSize(QYFriendDetailGoalCell::kValueFontSize)->fontDescriptor().fontDescriptorByAddingFeature(
        {UXFontFeatureTypeUpperCase, UXFontFeatureSelectorUpperCaseSmallCaps});
    return UXFont::fontWithDescriptorSize(descriptor, QYFriendDetailGoalCell::kValueFontSize);
}

}  // namespace

std::shared_ptr<QYFriendDetailGoalCell> QYFriendDetailGoalCell::initWithFrame(GRRect frame) {
    auto cell = std::shared_ptr<QYFriendDetailGoalCell>(new QYFriendDetailGoalCell());
    cell->_initWithFrame(frame);
    cell->setBackgroundColor(UXColor::blackColor());
    cell->titleLabel_ = UXLabel::initWithFrame({});
    cell->titleLabel_->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
    cell->titleLabel_->setTextColor(UXColor::whiteColor());
    cell->titleLabel_->setBackgroundColor(UXColor::blackColor());
    cell->addSubview(cell->titleLabel_);
    cell->subtitleLabel_ = UXLabel::initWithFrame({});
    cell->subtitleLabel_->setTextColor(UXColor::whiteColor());
    cell->subtitleLabel_->setBackgroundColor(UXColor::clearColor());
    cell->addSubview(cell->subtitleLabel_);
    return cell;
}

void QYFriendDetailGoalCell::setTitle(const std::string& title) {
    titleLabel_->setText(title);
    setNeedsLayout();
}

// The colour is merely stored; setSubtitle reads it while building the text, so a value already
// shown keeps its old colour.
void QYFriendDetailGoalCell::setKeyColor(UXColorRef color) {
    keyColor_ = std::move(color);
    setNeedsLayout();
}

// unitStart counts UTF-16 units, as the callers compute it with utf16Length, not bytes. A start at
// or beyond the end means there is no unit.
void QYFriendDetailGoalCell::setSubtitle(const std::string& text, size_t unitStart, bool shortSlash) {
    auto styled = UXMutableAttributedString::initWithString(text, {});
    const size_t length = styled->length();
    UXTextAttributes value = UXTextAttributes::withFont(KVUINumericDisplayFontOfSize(kValueFontSize));
    // The clamp keeps the range inside the text when unitStart lies past its end.
    styled->addAttributesRange(value, {0, std::min(unitStart, length)});
    if (unitStart < length) styled->addAttributesRange(UXTextAttributes::withFont(smallCapitalsFont()), {unitStart, length - unitStart});
    // The slash must lie before the unit, so one found inside the unit keeps its small-capitals
    // font. In "3/5 KM" it is at 1 and the unit starts at 4, so it gets the short form.
    if (shortSlash)
        if (auto slash = styled->rangeOfString("/"); slash && slash->location < unitStart)
            styled->addAttributesRange(UXTextAttributes::withFont(KVUINumericDisplayFontWithShortSlashOfSize(kValueFontSize)), *slash);
    if (keyColor_) {
        // Carries a colour and no font, so adding it over the whole text leaves the fonts applied
        // above in place.
        UXTextAttributes color;
        color.foregroundColor = keyColor_;
        styled->addAttributesRange(color, {0, length});
    }
    subtitleLabel_->setAttributedText(styled->immutableCopy());
    setNeedsLayout();
}

void QYFriendDetailGoalCell::setCurrentValue(double value) {
    const std::string text = KVUIFormattingManager::stringWithNumberDecimalPrecision(value, 1);
    // The full length as unitStart styles the entire text as value.
    setSubtitle(text, KQString::utf16Length(text), false);
}

// The unit is styled by where it was put, never by searching for it: a unit
// text that also occurs in the value would otherwise style the value.
void QYFriendDetailGoalCell::setCurrentValueUnitString(double value, const std::string& unit) {
    if (unit.empty()) return setCurrentValue(value);
    const std::string text = KVUIFormattingManager::stringWithNumberDecimalPrecision(value, 3) + " " + unit;
    // Counted back from the end: "12 KM" has 5 units and its unit 2, so the unit starts at 3 and
    // the space before it belongs to the value part.
    setSubtitle(text, KQString::utf16Length(text) - KQString::utf16Length(unit), false);
}

void QYFriendDetailGoalCell::setCurrentValueGoalValueUnitString(double current, double goal, const std::string& unit) {
    // The shared "<current>/<goal> <unit>" text, its fonts replaced by ours.
    const std::string text = UnitFormatter::goalProgressAttrStringWithCurrentValueGoalValueUnitString(current, goal, unit)->string();
    if (unit.empty()) {
        // With no unit the shared text can end in the space meant to precede one, so "3/5 "
        // becomes "3/5". The size test comes first because back() must not be called on an empty
        // string.
        const std::string progress = text.substr(0, text.size() - (text.size() && text.back() == ' ' ? 1 : 0));
        return setSubtitle(progress, KQString::utf16Length(progress), true);
    }
    // Relies on the shared text ending with exactly this unit, since the start is again counted
    // back from the end.
    setSubtitle(text, KQString::utf16Length(text) - KQString::utf16Length(unit), true);
}

// Measures the label's text in the label's font; a label without text is measured as an empty
// string.
double QYFriendDetailGoalCell::titleTextHeight(double width) const {
    auto title = UXAttributedString::initWithString(titleLabel_->text().value_or(""), UXTextAttributes::withFont(titleLabel_->font()));
    return UXMeasureWrappedText(*title, width).size.height;
}

// Zero until a value has been set.
double QYFriendDetailGoalCell::subtitleTextHeight(double width) const {
    auto subtitle = subtitleLabel_->attributedText();
    return subtitle ? UXMeasureWrappedText(*subtitle, width).size.height : 0;
}

GRSize QYFriendDetailGoalCell::sizeThatFits(GRSize size) const {
    auto title = UXAttributedString::initWithString(titleLabel_->text().value_or(""), UXTextAttributes::withFont(titleLabel_->font()));
    const GRSize titleSize = UXMeasureWrappedText(*title, size.width).size;
    GRSize subtitleSize;
    if (auto subtitle = subtitleLabel_->attributedText()) subtitleSize = UXMeasureWrappedText(*subtitle, size.width).size;
    // The lines overlap by 5 as in layoutSubviews: heights of 20 and 36 give 51, not 56.
    return {std::max(titleSize.width, subtitleSize.width), titleSize.height + subtitleSize.height - 5};
}

void QYFriendDetailGoalCell::layoutSubviews() {
    UXView::layoutSubviews();
    const double width = bounds().width(), height = bounds().height();
    titleLabel_->sizeToFit();
    subtitleLabel_->sizeToFit();
    // Adding 5 back allows for the overlap. In a cell 72 high with labels of 20 and 36, y is (72 -
    // 56 + 5) / 2 = 10.5 before rounding; the value then runs from 25.5 to 61.5, leaving 10.5
    // below as well.
    const double y = qy::sharing::roundToScale((height - titleLabel_->frame().height() - subtitleLabel_->frame().height() + 5) / 2);
    const GRRect title{0, y, width, titleTextHeight(kUnbounded)};
    titleLabel_->setFrame(title);
    subtitleLabel_->setFrame({title.minX(), title.maxY() - 5, width, subtitleTextHeight(kUnbounded)});
    // Comes last because it works on views whose left-to-right frames have just been set.
    if (qy::sharing::isRightToLeft(*this)) qy_transformViewsForRightToLeftLanguages({titleLabel_, subtitleLabel_});
}
