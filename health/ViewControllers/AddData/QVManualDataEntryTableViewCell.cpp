/*
 * A table row with a name, a text field and an optional unit, editable only between beginEditing
 * and endEditing. Typed text passes through _sanitizedText, which relies on decimalSeparator_ and
 * lastValidText_, before the delegate hears of it. A text-size change leads to _applyTextSize,
 * which stores the font, the widths and the large-text flag that layoutSubviews later uses to
 * place the parts on one line or two. A locale change empties the field and reads the separator
 * again.
 */
#include "health/ViewControllers/AddData/QVManualDataEntryTableViewCell.h"

#include <algorithm>

#include "platform/core/KQException.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQDecimalNumber.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/healthinterface/XJCaretOptionalTextField.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXLayoutDirection.h"

KQ_REGISTER_CLASS(QVManualDataEntryTableViewCell)

namespace {
constexpr double kSideMargin = 15;
constexpr double kVerticalMargin = 10;
constexpr double kUnitGap = 3;
constexpr double kSiblingSpacing = 8;

std::string currentDecimalSeparator() { return KQNumberFormatter::init()->decimalSeparator(); }

bool currentLanguageIsRightToLeft() { return KQLocale::isRightToLeftLanguage(KQLocale::currentLocale()->languageCode()); }
}  // namespace

std::shared_ptr<QVManualDataEntryTableViewCell> QVManualDataEntryTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle,
                                                                                                            std::string) {
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", "initWithStyle:reuseIdentifier:",
             "QVManualDataEntryTableViewCell");
}

std::shared_ptr<QVManualDataEntryTableViewCell> QVManualDataEntryTableViewCell::initWithDisplayNameUnitNameDataEntryType(
    std::string displayName, std::optional<std::string> unitName, QVManualDataEntryType type) {
    std::shared_ptr<QVManualDataEntryTableViewCell> cell(new QVManualDataEntryTableViewCell());
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "");
    cell->type_ = type;
    cell->decimalSeparator_ = currentDecimalSeparator();

    if (type == QVManualDataEntryTypePicker) {
        auto field = XJCaretOptionalTextField::init();
        field->setAllowsTextSelection(false);
        field->setAdjustsFontSizeToFitWidth(true);
        cell->valueField_ = field;
    } else {
        cell->valueField_ = UXTextField::init();
        if (type == QVManualDataEntryTypeInteger) cell->valueField_->setKeyboardType(QVKeyboardTypeNumberPad);
        if (type == QVManualDataEntryTypeDecimal) cell->valueField_->setKeyboardType(QVKeyboardTypeDecimalPad);
    }
    cell->valueField_->setDelegate(kq::weakAs<UXTextFieldDelegate>(cell.get()));
    // The field stays inert until beginEditing, so a tap on it goes to the row.
    cell->valueField_->setUserInteractionEnabled(false);
    // The cell owns the field and the field owns these actions, so a strong capture would keep the
    // cell alive for ever.
    std::weak_ptr<QVManualDataEntryTableViewCell> weak = cell;
    cell->valueField_->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto self = weak.lock()) self->_valueFieldDidChange();
        },
        UXControlEvents::EditingChanged);
    // Editing also ends when another row takes the focus, which resigns this field without asking the cell.
    cell->valueField_->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto self = weak.lock()) self->_valueFieldDidEndEditing();
        },
        UXControlEvents::EditingDidEnd);

    cell->nameLabel_ = UXLabel::initWithFrame({});
    cell->nameLabel_->setText(std::move(displayName));
    cell->nameLabel_->setTextColor(UXColor::colorWithWhiteAlpha(2.0 / 3.0, 1));
    cell->unitLabel_ = UXLabel::initWithFrame({});
    cell->unitLabel_->setText(unitName.value_or(""));
    for (const std::shared_ptr<UXView>& view : {std::shared_ptr<UXView>(cell->nameLabel_), std::shared_ptr<UXView>(cell->valueField_),
                                                std::shared_ptr<UXView>(cell->unitLabel_)})
        cell->contentView()->addSubview(view);

    // Only the two number types get a formatter; _sanitizedText returns early for the others and
    // so never reaches a null one. With no fraction digits it turns integer entries into whole
    // numbers, while for decimal entries it is used only to check that the text reads as a number.
    if (type == QVManualDataEntryTypeInteger || type == QVManualDataEntryTypeDecimal) {
        cell->integerFormatter_ = KQNumberFormatter::init();
        cell->integerFormatter_->setMaximumFractionDigits(0);
        // Grouped output would not read back while the user types on.
        cell->integerFormatter_->setUsesGroupingSeparator(false);
    }
    // Comes after the labels and the field have been made and given their text, because it sets
    // their fonts and measures them.
    cell->_applyTextSize();
    cell->localeObserver_ = KQNotificationCenter::defaultCenter().addObserver<QVManualDataEntryTableViewCell>(
        weak, KQCurrentLocaleDidChangeNotification, nullptr, KQQueue::main(),
        [](QVManualDataEntryTableViewCell& self, const KQNotification&) { self._localeDidChange(); });
    // A form's rows are its items' own cells, made before the table shows them: a row the table does not
    // hold yet is not told of a trait change, so each also hears the text-size change itself.
    cell->textSizeObserver_ = KQNotificationCenter::defaultCenter().addObserver<QVManualDataEntryTableViewCell>(
        weak, UXContentSizeCategoryDidChangeNotification, nullptr, KQQueue::main(),
        [](QVManualDataEntryTableViewCell& self, const KQNotification&) { self._followTextSize(); });
    return cell;
}

QVManualDataEntryTableViewCell::~QVManualDataEntryTableViewCell() {
    KQNotificationCenter::defaultCenter().removeObserver(localeObserver_);
    KQNotificationCenter::defaultCenter().removeObserver(textSizeObserver_);
}

const UXFontRef& QVManualDataEntryTableViewCell::bodyFont() {
    if (!bodyFont_) bodyFont_ = UXFont::preferredFontForTextStyle(UXFontTextStyleBody);
    return bodyFont_;
}

void QVManualDataEntryTableViewCell::setDisplayName(std::string name) {
    nameLabel_->setText(std::move(name));
    setNeedsLayout();
}

void QVManualDataEntryTableViewCell::beginEditing() {
    if (type_ == QVManualDataEntryTypeNone) return;
    valueField_->setUserInteractionEnabled(true);
    valueField_->becomeFirstResponder();
    if (highlight_) valueField_->setTextColor(valueField_->tintColor() ? valueField_->tintColor() : UXColor::systemBlueColor());
}

void QVManualDataEntryTableViewCell::endEditing() {
    if (type_ == QVManualDataEntryTypeNone) return;
    valueField_->resignFirstResponder();
    // Resigning can already have run this through EditingDidEnd; a second run only sets the same
    // state again.
    _valueFieldDidEndEditing();
}

void QVManualDataEntryTableViewCell::_valueFieldDidEndEditing() {
    valueField_->setUserInteractionEnabled(false);
    if (highlight_) valueField_->setTextColor(UXColor::blackColor());
}

std::string QVManualDataEntryTableViewCell::_sanitizedText(const std::string& text) {
    if (type_ != QVManualDataEntryTypeInteger && type_ != QVManualDataEntryTypeDecimal) return text;
    if (text.empty()) {
        // Clearing the field is recorded as valid; otherwise a bad character typed next would
        // bring the old number back.
        lastValidText_ = "";
        return "";
    }
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        // An empty separator would be found at every start position without moving on, and the
        // loop would not end, so the whole text is taken as one part.
        const size_t at = decimalSeparator_.empty() ? std::string::npos : text.find(decimalSeparator_, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + decimalSeparator_.size();
    }
    // A leading separator gets a zero: with a point as separator, .5 becomes 0.5.
    if (parts[0].empty()) parts[0] = '0';
    std::optional<std::string> candidate;
    if (parts.size() == 1) {
        if (integerFormatter_->numberFromString(parts[0])) candidate = parts[0];
    } else {
        // Only the first two parts are kept, so 1.2.3 becomes 1.2. A decimal entry keeps the text
        // as typed, so that a trailing zero such as the one in 1.50 survives; an integer entry is
        // formatted anew without a fraction.
        const std::string joined = parts[0] + decimalSeparator_ + parts[1];
        if (auto number = integerFormatter_->numberFromString(joined)) {
            if (type_ == QVManualDataEntryTypeInteger)
                candidate = integerFormatter_->stringFromNumber(KQDecimalNumber::fromDouble(*number));
            else
                candidate = joined;
        }
    }
    // Text that does not read as a number falls back to the last accepted text: if 12x is refused
    // after 12, the field shows 12 again. With nothing accepted yet it shows nothing.
    if (candidate && !candidate->empty()) lastValidText_ = *candidate;
    return lastValidText_.value_or("");
}

void QVManualDataEntryTableViewCell::_valueFieldDidChange() {
    valueField_->setText(_sanitizedText(valueField_->text()));
    if (auto d = delegate()) d->manualDataEntryTableViewCellValueDidChangeToValue(*this, valueField_->text());
}

void QVManualDataEntryTableViewCell::_localeDidChange() {
    // Text typed with the old separator would not split at the new one, as with 1,5 once the
    // separator is a point, so the field is emptied.
    valueField_->setText("");
    decimalSeparator_ = currentDecimalSeparator();
}

void QVManualDataEntryTableViewCell::_followTextSize() {
    // A change can arrive both as a notification and as a trait change; the second finds textSize_
    // already up to date and does nothing.
    if (textSize_ != UXApplication::sharedApplication()->preferredContentSizeCategory()) _applyTextSize();
}

void QVManualDataEntryTableViewCell::_applyTextSize() {
    textSize_ = UXApplication::sharedApplication()->preferredContentSizeCategory();
    // The cached font must go before bodyFont is called, or the labels would keep the old size.
    // Measuring comes after the fonts are set, as the widths depend on them.
    bodyFont_ = nullptr;
    for (auto* label : {&nameLabel_, &unitLabel_}) (*label)->setFont(bodyFont());
    valueField_->setFont(bodyFont());
    nameWidth_ = nameLabel_->sizeThatFits(GRSize(1e6, 1e6)).width;
    unitWidth_ = unitLabel_->text().value_or("").empty() ? 0 : unitLabel_->sizeThatFits(GRSize(1e6, 1e6)).width;
    largeText_ = UXContentSizeCategoryIsAccessibilityCategory(textSize_);
    const bool rtl = currentLanguageIsRightToLeft();
    // Trailing on one line, leading on two.
    valueField_->setTextAlignment(largeText_ == rtl ? UXTextAlignment::Right : UXTextAlignment::Left);
    setNeedsLayout();
}

void QVManualDataEntryTableViewCell::traitCollectionDidChange(const UXTraitCollection& previous) {
    UXTableViewCell::traitCollectionDidChange(previous);
    if (previous.preferredContentSizeCategory != traitCollection().preferredContentSizeCategory) _followTextSize();
}

void QVManualDataEntryTableViewCell::layoutSubviews() {
    UXTableViewCell::layoutSubviews();
    const GRRect bounds = contentView()->bounds();
    const double width = bounds.width();
    const bool hasUnit = !unitLabel_->text().value_or("").empty();
    // A row without a unit has no unit label to show (a date, a time, a type named by its unit).
    unitLabel_->setHidden(!hasUnit);
    if (!largeText_) {
        const double height = std::max(0.0, bounds.height() - 2 * kVerticalMargin);
        nameLabel_->setFrame(GRRect(kSideMargin, kVerticalMargin, nameWidth_, height));
        const double valueStart = kSideMargin + nameWidth_ + kSiblingSpacing;
        // In a row 320 wide with a name of 80 and a unit of 30, the value runs from 15 + 80 + 8 =
        // 103 to 320 - 15 - 33 = 272 and the unit starts at 275. Without a unit the value ends at
        // 305. A name too long for the row leaves the value a width of 0.
        const double valueEnd = width - kSideMargin - (hasUnit ? unitWidth_ + kUnitGap : 0);
        valueField_->setFrame(GRRect(valueStart, kVerticalMargin, std::max(0.0, valueEnd - valueStart), height));
        unitLabel_->setFrame(GRRect(width - kSideMargin - unitWidth_, kVerticalMargin, unitWidth_, height));
    } else {
        const double lineWidth = std::max(0.0, width - 2 * kSideMargin);
        const double nameHeight = nameLabel_->sizeThatFits(GRSize(lineWidth, 1e6)).height;
        nameLabel_->setFrame(GRRect(kSideMargin, kVerticalMargin, lineWidth, nameHeight));
        // With a content height of 120 and a name 40 high, the value starts at 10 + 40 + 3 = 53
        // and gets 120 - 10 - 53 = 57. A name that wraps pushes the value and the unit down.
        const double valueTop = kVerticalMargin + nameHeight + kUnitGap;
        const double valueHeight = std::max(0.0, bounds.height() - kVerticalMargin - valueTop);
        const double valueWidth = std::max(0.0, lineWidth - unitWidth_ - (hasUnit ? kUnitGap : 0));
        valueField_->setFrame(GRRect(kSideMargin, valueTop, valueWidth, valueHeight));
        unitLabel_->setFrame(GRRect(width - kSideMargin - unitWidth_, valueTop, unitWidth_, valueHeight));
    }
    // Laid out from the left above; the leading edge is the right one in a right-to-left layout.
    if (UXIsRightToLeft())
        for (const std::shared_ptr<UXView>& view : {std::shared_ptr<UXView>(nameLabel_), std::shared_ptr<UXView>(valueField_),
                                                    std::shared_ptr<UXView>(unitLabel_)})
            view->setFrame(UXRectMirroredInWidth(view->frame(), width));
}
