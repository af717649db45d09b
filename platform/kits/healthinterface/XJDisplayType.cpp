/*
 * Turns registry rows into display types and categories. The factories check a row as they read it
 * and, on the first bad value, return null with the cause in reason, so a caller does not get a
 * half-filled object. Later questions are answered from the parsed fields: units and formatted
 * values go through the unit preference controller, colours fall back from the type to its
 * category, and chart styles come from the charting rules settled while parsing. Equality rests on
 * the identifier alone.
 */
#include "platform/kits/healthinterface/XJDisplayType.h"

#include <cmath>
#include <set>

#include "platform/core/KQFormat.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartDataFormatter.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"

KQ_REGISTER_CLASS(XJDisplayCategory)
KQ_REGISTER_CLASS(XJDisplayTypeChartingRules)
KQ_REGISTER_CLASS(XJDecimalPrecisionRule)

namespace {

const std::set<std::string>& kinds() {
    static const std::set<std::string> known{"quantity", "category",       "correlation", "workout",  "series",
                                             "activity", "characteristic", "document",    "clinical", "none"};
    return known;
}

// Returns false so that a check can record its cause and leave in one statement; the factories,
// which return pointers, append nullptr after a comma. A null reason is allowed and drops the
// text.
bool fail(std::string* reason, const std::string& text) {
    if (reason) *reason = text;
    return false;
}

// Default chart styles when a row names none.
std::vector<int64_t> defaultStyles(const std::string& kind, const XJObjectTypeRef& type) {
    // The object type wins over the kind: a cumulative quantity gets bars and another quantity a
    // range, whatever the kind says. Without a quantity type, categories and workouts get bars and
    // the rest points.
    int64_t style = XJChartStylePoint;
    if (auto q = std::dynamic_pointer_cast<const XJQuantityType>(type))
        style = q->aggregationStyle() == XJQuantityAggregationStyle::Cumulative ? XJChartStyleBar : XJChartStyleRange;
    else if (kind == "category" || kind == "workout")
        style = XJChartStyleBar;
    // The same style for time scopes 0 to 4, which chartStyleForTimeScope uses directly as
    // indexes.
    return std::vector<int64_t>(5, style);
}

bool unitList(const KQValue& value, std::vector<XJUnitRef>& out, std::string* reason) {
    // A missing list is valid and adds nothing; one bad entry fails the whole list, though the
    // units before it are already appended.
    if (value.isNil()) return true;
    if (!value.isArray()) return fail(reason, "units is not a list");
    for (const KQValue& text : value.arrayValue()) {
        auto unit = text.isString() ? XJUnit::unitFromString(text.stringValue()) : nullptr;
        if (!unit) return fail(reason, "unknown unit " + text.description());
        out.push_back(unit);
    }
    return true;
}

bool range(const KQValue& value, double& low, double& high) {
    if (!value.isArray() || value.arrayValue().count() != 2) return false;
    // Both bounds must be finite and in order, equal ones allowed; low and high are written only
    // once both pass.
    auto a = value.arrayValue()[0].finiteNumberValue(), b = value.arrayValue()[1].finiteNumberValue();
    if (!a || !b || *a > *b) return false;
    low = *a;
    high = *b;
    return true;
}

}  // namespace

std::shared_ptr<XJDecimalPrecisionRule> XJDecimalPrecisionRule::ruleWithMaximumDecimalPrecision(int64_t precision) {
    auto rule = std::shared_ptr<XJDecimalPrecisionRule>(new XJDecimalPrecisionRule());
    rule->maximum_ = precision;
    return rule;
}

std::shared_ptr<XJDisplayTypeChartingRules> XJDisplayTypeChartingRules::rulesWithStylesDecimalPrecision(
    std::vector<int64_t> styles, int64_t precision) {
    auto rules = std::shared_ptr<XJDisplayTypeChartingRules>(new XJDisplayTypeChartingRules());
    rules->styles_ = std::move(styles);
    rules->precision_ = precision;
    return rules;
}

int64_t XJDisplayTypeChartingRules::chartStyleForTimeScope(int64_t timeScope) const {
    if (styles_.empty()) return XJChartStylePoint;
    // A scope outside the list takes index 3, or the last entry of a shorter list: with five
    // styles, scopes 7 and -1 both read index 3; with two styles, scope 2 reads index 1.
    if (timeScope < 0 || size_t(timeScope) >= styles_.size()) timeScope = std::min<int64_t>(3, int64_t(styles_.size()) - 1);
    return styles_[size_t(timeScope)];
}

std::shared_ptr<XJDecimalPrecisionRule> XJDisplayTypeChartingRules::allowedDecimalPrecisionRuleForUnit(
    const XJUnitRef&) const {
    // One precision for the whole display type; the unit asked about makes no difference.
    return XJDecimalPrecisionRule::ruleWithMaximumDecimalPrecision(precision_);
}

std::shared_ptr<const XJDisplayType> XJDisplayType::initFromDictionary(const KQDictionary& row, std::string* reason) {
    const KQValue id = row.get(XJDisplayTypeLookupKeyIdentifier);
    if (!id.isInteger()) return fail(reason, "a row without an integer id"), nullptr;
    auto type = std::shared_ptr<XJDisplayType>(new XJDisplayType(id.integerValue()));
    if (!type->_initFromDictionary(row, reason)) return nullptr;
    return type;
}

// The order of the blocks matters: the object type is parsed before the hierarchical default, the
// unit check and the entry range check that cast it, the units before the imperial unit that is
// looked up among them, and the decimals before the charting rules that take them.
bool XJDisplayType::_initFromDictionary(const KQDictionary& row, std::string* reason) {
    XJDisplayType* type = this;
    const std::string at = "display type " + std::to_string(identifier_) + ": ";
    type->row_ = row;

    const KQValue name = row.get(XJDisplayTypeLookupKeyDisplayName);
    if (!name.isString() || name.stringValue().empty()) return fail(reason, at + "no name"), false;
    type->displayName_ = name.stringValue();
    const KQValue kind = row.get(XJDisplayTypeLookupKeyKind);
    if (!kind.isString() || !kinds().count(kind.stringValue())) return fail(reason, at + "unknown kind"), false;
    type->kind_ = kind.stringValue();
    const KQValue category = row.get(XJDisplayTypeLookupKeyCategory);
    if (!category.isNil() && !category.isInteger()) return fail(reason, at + "category is not an integer"), false;
    type->categoryIdentifier_ = category.integerValue();
    const KQValue objectType = row.get(XJDisplayTypeLookupKeyObjectType);
    if (!objectType.isNil() && !objectType.isString()) return fail(reason, at + "type is not a string"), false;
    // Not set when the row names no type; the quantity casts below then give null, so units go
    // unchecked while entry ranges are refused.
    if (!objectType.stringValue().empty()) type->objectType_ = XJObjectType::typeForIdentifier(objectType.stringValue());
    type->listIcon_ = row.get(XJDisplayTypeLookupKeyListIcon).stringValue();
    type->summary_ = row.get(XJDisplayTypeLookupKeySummary).stringValue();
    type->summaryForPairedWatch_ = row.get(XJDisplayTypeLookupKeySummaryForPairedWatch).stringValue();
    type->color_ = row.get(XJDisplayTypeLookupKeyColor).stringValue();
    for (const KQValue& word : row.get(XJDisplayTypeLookupKeyKeywords).arrayValue())
        type->keywords_.push_back(word.stringValue());

    const KQValue hierarchical = row.get(XJDisplayTypeLookupKeyHierarchical);
    if (hierarchical.isNil()) {
        // Cumulative quantities list their statistics by default.
        auto q = std::dynamic_pointer_cast<const XJQuantityType>(type->objectType_);
        type->hierarchical_ = q && q->aggregationStyle() == XJQuantityAggregationStyle::Cumulative;
    } else {
        type->hierarchical_ = hierarchical.boolValue();
    }
    const KQValue searchable = row.get(XJDisplayTypeLookupKeySearchable);
    type->searchable_ = searchable.isNil() || searchable.boolValue();

    for (const auto& [key, label] : row.get(XJDisplayTypeLookupKeyEnumeratedValueLabels).dictionaryValue()) {
        char* end = nullptr;
        const std::string text = key.stringValue();
        // The key must be a whole decimal number: "-1" labels the value -1, while "2x" stops at
        // the x and fails the row. An empty key would parse as 0, hence its own test.
        const long long value = std::strtoll(text.c_str(), &end, 10);
        if (text.empty() || *end || !label.isString()) return fail(reason, at + "bad label " + text), false;
        type->labels_[value] = label.stringValue();
    }

    if (!unitList(row.get(XJDisplayTypeLookupKeyUnits), type->units_, reason)) return false;
    const KQValue imperial = row.get(XJDisplayTypeLookupKeyImperialUnit);
    if (!imperial.isNil()) {
        // Has to equal one of the units just parsed; an unknown unit string gives null, which
        // matches none and fails the row.
        type->imperialUnit_ = XJUnit::unitFromString(imperial.stringValue());
        bool offered = false;
        for (const auto& unit : type->units_) offered = offered || (type->imperialUnit_ && unit->isEqual(*type->imperialUnit_));
        if (!offered) return fail(reason, at + "the non-metric unit is not offered"), false;
    }
    if (auto q = std::dynamic_pointer_cast<const XJQuantityType>(type->objectType_))
        for (const auto& unit : type->units_)
            if (!q->isCompatibleWithUnit(*unit)) return fail(reason, at + "unit " + unit->unitString() + " does not fit"), false;
    type->decimals_ = row.get(XJDisplayTypeLookupKeyDecimalPrecision).integerValue();
    const KQValue scale = row.get(XJDisplayTypeLookupKeyClientScale);
    if (!scale.isNil()) {
        // Zero, negative and non-finite scales fail the row; a missing one keeps the field's
        // default.
        if (!scale.finiteNumberValue() || scale.doubleValue() <= 0) return fail(reason, at + "bad client scale"), false;
        type->clientScale_ = scale.doubleValue();
    }
    type->presentationOptions_ = row.get(XJDisplayTypeLookupKeyPresentationOptions).integerValue();

    std::vector<int64_t> styles;
    for (const KQValue& style : row.get(XJDisplayTypeLookupKeyChartStyles).arrayValue()) styles.push_back(style.integerValue());
    if (styles.empty()) styles = defaultStyles(type->kind_, type->objectType_);
    type->chartingRules_ = XJDisplayTypeChartingRules::rulesWithStylesDecimalPrecision(styles, type->decimals_);
    // A rules object in the row replaces the rules just built, their styles and decimal precision
    // included.
    if (auto rules = kq::as<XJDisplayTypeChartingRules>(row.get(XJDisplayTypeLookupKeyChartRules).objectValue()))
        type->chartingRules_ = rules;

    const KQValue entry = row.get(XJDisplayTypeLookupKeyEntryRanges);
    if (!entry.isNil()) {
        const KQArray parts = entry.arrayValue();
        XJDisplayTypeEntryRanges ranges;
        // Three parts: a unit, the plausible range and the allowed range, the plausible one lying
        // inside the allowed. Plausible 20 to 300 within allowed 0 to 700 passes; plausible 20 to
        // 800 fails. entry_ is set only after the unit is also found to fit the quantity type.
        ranges.unit = parts.count() == 3 ? XJUnit::unitFromString(parts[0].stringValue()) : nullptr;
        if (!ranges.unit || !range(parts[1], ranges.plausibleMinimum, ranges.plausibleMaximum) ||
            !range(parts[2], ranges.allowedMinimum, ranges.allowedMaximum) ||
            ranges.plausibleMinimum < ranges.allowedMinimum || ranges.plausibleMaximum > ranges.allowedMaximum)
            return fail(reason, at + "bad entry ranges"), false;
        auto q = std::dynamic_pointer_cast<const XJQuantityType>(type->objectType_);
        if (!q || !q->isCompatibleWithUnit(*ranges.unit)) return fail(reason, at + "entry ranges on a type without that unit"), false;
        type->entry_ = ranges;
    }
    return true;
}

// Null when the object type is missing or is not a sample type.
XJSampleTypeRef XJDisplayType::sampleType() const { return std::dynamic_pointer_cast<const XJSampleType>(objectType_); }

std::string XJDisplayType::localizedStringForCurrentValue(const XJQuantity& quantity,
                                                          const XJUnitPreferenceController& units) const {
    auto unit = units.unitForDisplayType(*this);
    // Tested before the conversion below, which needs a unit the quantity is compatible with;
    // without one the text is empty.
    if (!unit || !quantity.isCompatibleWithUnit(*unit)) return {};
    return XJFormattedValueWithUnit(*this, quantity.doubleValueForUnit(*unit), *unit, units);
}

std::string XJDisplayType::unitNameForValueUnitPreferenceController(double value, const XJUnitPreferenceController& units) const {
    (void)value;
    auto unit = units.unitForDisplayType(*this);
    if (!unit) return {};
    // An override keyed by the unit's string comes before the preference controller's name.
    const KQValue overridden = unitNameKeyOverrides().get(unit->unitString());
    return overridden.isString() ? overridden.stringValue() : units.localizedDisplayNameForUnit(*unit, *this);
}

namespace {
// "#RRGGBB"; nil for anything else.
UXColorRef colorFromHex(const std::string& text) {
    // Two hex digits per channel, scaled to 0 to 1: "#FF8000" gives red 255/255 = 1, green
    // 128/255, about 0.5, and blue 0, fully opaque.
    if (text.size() != 7 || text[0] != '#') return nullptr;
    char* end = nullptr;
    const unsigned long rgb = std::strtoul(text.c_str() + 1, &end, 16);
    // Parsing stopped early, at a character that is not a hex digit.
    if (*end) return nullptr;
    return UXColor::colorWithRedGreenBlueAlpha(((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0,
                                               (rgb & 0xff) / 255.0, 1);
}
}  // namespace

UXColorRef XJDisplayType::colorWithDisplayCategoryController(const XJDisplayCategoryController& categories) const {
    // A missing or malformed colour on the type falls through to its category's; the result is
    // null when that gives none either.
    if (auto own = colorFromHex(color_)) return own;
    auto category = categories.categoryWithID(categoryIdentifier_);
    return category ? colorFromHex(category->color()) : nullptr;
}

UXColorRef XJDisplayCategory::seriesColor() const { return colorFromHex(color_); }

std::shared_ptr<XJInteractiveChartDataFormatter> XJDisplayType::xj_interactiveChartsFormatterForTimeScope(XJTimeScope timeScope) const {
    auto formatter = XJInteractiveChartDataFormatter::init();
    // shared_from_this needs a type owned by a shared_ptr, which initFromDictionary provides.
    formatter->setDisplayType(std::static_pointer_cast<const XJDisplayType>(shared_from_this()));
    formatter->setTimeScope(timeScope);
    return formatter;
}

bool XJDisplayType::isEqual(const KQObject& other) const {
    auto* type = dynamic_cast<const XJDisplayType*>(&other);
    // Two types with one identifier are equal even if their names, units or rules differ. hash
    // uses the same field, so equal types hash alike.
    return type && type->identifier_ == identifier_;
}

uint64_t XJDisplayType::hash() const { return static_cast<uint64_t>(identifier_); }

std::string XJDisplayType::description() const {
    return KQFormat("<XJDisplayType %lld %@>", static_cast<long long>(identifier_), displayName_);
}

std::shared_ptr<const XJDisplayCategory> XJDisplayCategory::initFromDictionary(const KQDictionary& row, std::string* reason) {
    const KQValue id = row.get(XJDisplayTypeLookupKeyIdentifier);
    const KQValue name = row.get(XJDisplayTypeLookupKeyDisplayName);
    // Stricter than for display types, whose identifier may be any integer: zero and negative ones
    // are refused here.
    if (!id.isInteger() || id.integerValue() <= 0) return fail(reason, "a category without a positive id"), nullptr;
    if (!name.isString() || name.stringValue().empty()) return fail(reason, "a category without a name"), nullptr;
    auto category = std::shared_ptr<XJDisplayCategory>(new XJDisplayCategory());
    category->row_ = row;
    category->identifier_ = id.integerValue();
    category->displayName_ = name.stringValue();
    category->listIcon_ = row.get(XJDisplayTypeLookupKeyListIcon).stringValue();
    category->color_ = row.get(XJDisplayTypeLookupKeyColor).stringValue();
    return category;
}

bool XJDisplayCategory::isEqual(const KQObject& other) const {
    // The cast gives null for an object of another class, which makes the two unequal.
    auto* category = dynamic_cast<const XJDisplayCategory*>(&other);
    return category && category->identifier_ == identifier_;
}
