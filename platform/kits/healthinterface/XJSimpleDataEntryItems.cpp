/*
 * Backs the rows of a data entry form: an item holds a title, a key and a value, and builds the
 * table cell that shows them when first asked. Factories fill a new item through the shared
 * initialisers. Later edits go through one setter, which stores the value, refreshes the cell and
 * tells the delegate; the subclasses differ in how they check input and turn the value into text.
 * A nil value means a field not filled in.
 */
#include "platform/kits/healthinterface/XJSimpleDataEntryItems.h"

#include <algorithm>

#include "platform/core/KQFormat.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(XJSimpleDataEntryItem)
KQ_REGISTER_CLASS(XJSimpleDataEntryPlainTextItem)
KQ_REGISTER_CLASS(XJSimpleDataEntryDateItem)
KQ_REGISTER_CLASS(XJSimpleDataEntryMultipleChoiceItem)
KQ_REGISTER_CLASS(XJSimpleDataEntryMeasureItem)
KQ_REGISTER_CLASS(XJSimpleDataEntryHeightItem)
KQ_REGISTER_CLASS(XJSimpleDataEntryWeightItem)

namespace {

std::shared_ptr<KQTimeZone> gmt() { return KQTimeZone::timeZoneWithName("GMT"); }

// The local subclass can reach a protected constructor of T, which make_shared could not call by
// itself.
template <class T>
std::shared_ptr<T> make() {
    struct Made : T {};
    return std::make_shared<Made>();
}

}  // namespace

KQValue XJDateComponentsValue(const std::optional<XJDateComponents>& components) {
    if (!components) return KQValue();
    return KQValue(KQDictionary{{"year", components->year}, {"month", components->month}, {"day", components->day}});
}

// Nil, like any value that is not a dictionary, reads as no date.
std::optional<XJDateComponents> XJDateComponentsFromValue(const KQValue& value) {
    if (!value.isDictionary()) return std::nullopt;
    const auto& d = value.dictionaryValue();
    return XJDateComponents{d.get("year").integerValue(), d.get("month").integerValue(), d.get("day").integerValue()};
}

// This conversion and the next must use the same zone: if they differed, a day turned into a date
// and back could come out as its neighbour.
XJDateComponents XJDataEntryDateComponentsFromDate(const KQDate& date) { return XJDateOfBirthComponentsFromDate(date, gmt()); }
KQDate XJDataEntryDateFromComponents(const XJDateComponents& components) { return XJDateFromDateComponents(components, gmt()); }

XJDateComponents XJDataEntryComponentsAddingYears(XJDateComponents components, int64_t years) {
    components.year += years;
    const int64_t y = components.year;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // 29 February exists only in leap years: 29 February 2024 plus one year becomes 28 February
    // 2025, while plus four stays on the 29th in 2028.
    if (components.month == 2 && components.day == 29 && !leap) components.day = 28;
    return components;
}

// ---- base

void XJSimpleDataEntryItem::_initWithTitleKeyPlaceholderType(std::string title, std::string key, int64_t placeholderType) {
    title_ = std::move(title);
    key_ = std::move(key);
    placeholderType_ = placeholderType;
}

const std::shared_ptr<UXTableViewCell>& XJSimpleDataEntryItem::cell() {
    if (!cell_) {
        cell_ = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Value1, "XJSimpleDataEntryItemCell");
        // Must follow the assignment above, since _updateCell does nothing while there is no cell.
        _updateCell();
    }
    return cell_;
}

// An empty field says so in the value's place, in the placeholder's lighter grey, so the row reads as one to fill in.
void XJSimpleDataEntryItem::_updateCell() {
    // A value set before the cell exists is only stored; cell() shows it on creation.
    if (!cell_) return;
    cell_->textLabel()->setText(title_);
    const std::string shown = _displayText();
    const auto& detail = cell_->detailTextLabel();
    detail->setText(shown.empty() ? XJHealthInterfaceLocalizedString("DATA_ENTRY_PLACEHOLDER_OPTIONAL") : shown);
    detail->setTextColor(shown.empty() ? UXColor::colorWithWhiteAlpha(0.7, 1) : UXColor::colorWithWhiteAlpha(0.43, 1));
}

// Shows strings only, so items that hold other kinds of value supply their own text.
std::string XJSimpleDataEntryItem::_displayText() const { return value_.isString() ? value_.stringValue() : std::string(); }

// The value and the cell are up to date before the delegate is called, so it can read the item
// back. Values are not compared: setting an equal one notifies again.
void XJSimpleDataEntryItem::_userSetValue(KQValue value) {
    value_ = std::move(value);
    _updateCell();
    if (auto owner = delegate()) owner->dataEntryItemDidUpdateValue(*this);
}

void XJSimpleDataEntryItem::_tapPrevious() {
    if (auto owner = toolbarDelegate()) owner->dataEntryItemPrevPressed(*this);
}
void XJSimpleDataEntryItem::_tapNext() {
    if (auto owner = toolbarDelegate()) owner->dataEntryItemNextPressed(*this);
}
void XJSimpleDataEntryItem::_tapDone() {
    if (auto owner = toolbarDelegate()) owner->dataEntryItemDonePressed(*this);
}

// ---- plain text

std::shared_ptr<XJSimpleDataEntryPlainTextItem> XJSimpleDataEntryPlainTextItem::initWithTitleKeyInitialValueIntentionPlaceholderType(
    std::string title, std::string key, std::optional<std::string> initialValue, int64_t intention, int64_t placeholderType) {
    auto item = make<XJSimpleDataEntryPlainTextItem>();
    item->_initWithTitleKeyPlaceholderType(std::move(title), std::move(key), placeholderType);
    item->intention_ = intention;
    if (initialValue) item->_setInitialValue(KQValue(*initialValue));
    return item;
}

// Cleared text is stored as nil, not as an empty string, so the field counts as not filled in
// again.
void XJSimpleDataEntryPlainTextItem::_enterText(const std::string& text) { _userSetValue(text.empty() ? KQValue() : KQValue(text)); }

// ---- date

std::shared_ptr<XJSimpleDataEntryDateItem> XJSimpleDataEntryDateItem::initWithTitleKeyInitialDateDefaultDateRangePlaceholderType(
    std::string title, std::string key, std::optional<KQDate> initialDate, KQDate defaultDate, std::shared_ptr<const XJValueRange> range,
    int64_t placeholderType) {
    auto item = make<XJSimpleDataEntryDateItem>();
    item->_initWithTitleKeyPlaceholderType(std::move(title), std::move(key), placeholderType);
    item->defaultDate_ = defaultDate;
    item->range_ = std::move(range);
    // Only the GMT calendar day is kept; the time of day is dropped.
    if (initialDate) item->_setInitialValue(XJDateComponentsValue(XJDataEntryDateComponentsFromDate(*initialDate)));
    return item;
}

KQDate XJSimpleDataEntryDateItem::pickerDate() const {
    if (auto components = XJDateComponentsFromValue(value())) return XJDataEntryDateFromComponents(*components);
    // The default only positions the picker. It is not stored as the value, so an untouched field
    // stays empty.
    return defaultDate_;
}

void XJSimpleDataEntryDateItem::_pickDate(const KQDate& date) {
    KQDate chosen = date;
    // Each end limits the choice only if it holds a date, so a nil end leaves that side open. With
    // a maximum of 10 May, picking 12 May stores 10 May and the delegate hears of the 10th.
    if (range_ && range_->minValue().isDate() && chosen < range_->minValue().dateValue()) chosen = range_->minValue().dateValue();
    if (range_ && range_->maxValue().isDate() && range_->maxValue().dateValue() < chosen) chosen = range_->maxValue().dateValue();
    _userSetValue(XJDateComponentsValue(XJDataEntryDateComponentsFromDate(chosen)));
}

std::string XJSimpleDataEntryDateItem::_displayText() const {
    auto components = XJDateComponentsFromValue(value());
    if (!components) return {};
    // Zero padding gives 1985-03-07 for 7 March 1985. The casts match %lld, as int64_t is not long
    // long on every platform.
    return KQFormat("%04lld-%02lld-%02lld", static_cast<long long>(components->year), static_cast<long long>(components->month),
                    static_cast<long long>(components->day));
}

// ---- multiple choice

std::shared_ptr<XJSimpleDataEntryMultipleChoiceItem> XJSimpleDataEntryMultipleChoiceItem::initWithTitleKeyChoicesNamesInitialChoicePlaceholderType(
    std::string title, std::string key, std::vector<int64_t> choices, std::vector<std::string> names, std::optional<int64_t> initialChoice,
    int64_t placeholderType) {
    auto item = make<XJSimpleDataEntryMultipleChoiceItem>();
    item->_initWithTitleKeyPlaceholderType(std::move(title), std::move(key), placeholderType);
    // Choices and names are parallel lists: the name at an index belongs to the choice at that
    // index.
    item->choices_ = std::move(choices);
    item->names_ = std::move(names);
    if (initialChoice) item->_setInitialValue(KQValue(*initialChoice));
    return item;
}

std::optional<int64_t> XJSimpleDataEntryMultipleChoiceItem::selectedChoice() const {
    // Nil is tested first so that no answer stays distinct from a choice whose number is 0.
    if (value().isNil()) return std::nullopt;
    return value().integerValue();
}

void XJSimpleDataEntryMultipleChoiceItem::_selectChoice(int64_t choice) {
    // A number outside the choices is ignored: the value stays as it was and the delegate is not
    // told.
    if (std::find(choices_.begin(), choices_.end(), choice) == choices_.end()) return;
    _userSetValue(KQValue(choice));
}

std::string XJSimpleDataEntryMultipleChoiceItem::_displayText() const {
    auto selected = selectedChoice();
    if (!selected) return {};
    // Stops at the shorter list. With choices 1, 2, 3 and two names, choice 3 yields empty text,
    // and its row shows the placeholder although a value is set.
    for (size_t i = 0; i < choices_.size() && i < names_.size(); ++i)
        if (choices_[i] == *selected) return names_[i];
    return {};
}

// ---- height and weight

void XJSimpleDataEntryMeasureItem::_initMeasure(std::string title, std::string key, std::optional<double> initial,
                                                std::optional<double> defaultValue, std::string unit, int64_t placeholderType) {
    _initWithTitleKeyPlaceholderType(std::move(title), std::move(key), placeholderType);
    // Kept apart from the value, so a default alone leaves the field empty.
    default_ = defaultValue;
    unit_ = std::move(unit);
    // Zero or a negative number counts as not given, the same rule _enterMeasure applies to typed
    // input.
    if (initial && *initial > 0) _setInitialValue(KQValue(*initial));
}

void XJSimpleDataEntryMeasureItem::_enterMeasure(std::optional<double> value) {
    // An entry of 0 clears the field just as no entry does, and the delegate is told in both
    // cases.
    _userSetValue(value && *value > 0 ? KQValue(*value) : KQValue());
}

std::string XJSimpleDataEntryMeasureItem::_displayText() const {
    if (value().isNil()) return {};
    // %g drops trailing zeros and keeps six significant digits: 180.0 shows as "180 cm" and 70.50
    // as "70.5 kg".
    return KQFormat("%g %@", value().doubleValue(), unit_);
}

std::shared_ptr<XJSimpleDataEntryHeightItem> XJSimpleDataEntryHeightItem::initWithTitleKeyInitialHeightDefaultHeightPlaceholderType(
    std::string title, std::string key, std::optional<double> heightInCm, std::optional<double> defaultHeight, int64_t placeholderType) {
    auto item = make<XJSimpleDataEntryHeightItem>();
    item->_initMeasure(std::move(title), std::move(key), heightInCm, defaultHeight, "cm", placeholderType);
    return item;
}

std::shared_ptr<XJSimpleDataEntryWeightItem> XJSimpleDataEntryWeightItem::initWithTitleKeyInitialWeightDefaultWeightPlaceholderType(
    std::string title, std::string key, std::optional<double> weightInKg, std::optional<double> defaultWeight, int64_t placeholderType) {
    auto item = make<XJSimpleDataEntryWeightItem>();
    // The unit is only a suffix for display; nothing is converted, so callers must pass kilograms
    // here and centimetres to the height item.
    item->_initMeasure(std::move(title), std::move(key), weightInKg, defaultWeight, "kg", placeholderType);
    return item;
}
