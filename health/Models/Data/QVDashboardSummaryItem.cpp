/*
 * Turns one summary, or a systolic and diastolic pair, into a value a dashboard cell can show.
 * Each initializer looks up the display type and category through the profile, notes the latest
 * sample date and builds a formatter once; the getters later apply fonts and units to it. Blood
 * pressure has its own initializer because its value needs two summaries, and the single one
 * rejects both of its type codes. The two free functions hold the formatting that chart items
 * share, so both kinds of cell read alike.
 */
#include "health/Models/Data/QVDashboardSummaryItem.h"

#include "health/QVProfile.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQNumber.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJObjectType.h"

KQ_REGISTER_CLASS(QVDashboardSummaryItem)

namespace {

// Bits of one mask, so several can be set at once. The order of the tests below decides, not the
// size of the bit: a mask of 20 (4 + 16) is read in seconds, because 4 is tested before 16.
inline constexpr int64_t kOptionQuantityValue = 2, kOptionCurrentValue = 1, kOptionSeconds = 4, kOptionCount = 16,
                         kOptionSleep = 8;

// Reports a broken precondition and does not return a result. The initializers test for null again
// afterwards, so they don't rely on this call to stop them.
void require(bool condition, const char* what) {
    if (!condition) KQHandleInternalInconsistency(KQFormat("Invalid parameter not satisfying: %@", what));
}

// Null when the summary's value is missing or is not a quantity; callers use that to tell the two
// kinds of value apart.
XJQuantityRef quantityOf(const _XJSummary& summary) { return std::dynamic_pointer_cast<const XJQuantity>(summary.value()); }

// The summary's value in `unit` (a number stands as it is); 0 for anything else.
double numberOf(const _XJSummary& summary, const XJUnitRef& unit) {
    // The unit test comes before the conversion, so a quantity in a foreign unit is never
    // converted. A quantity of 2 minutes asked for in seconds gives 120; asked for as a count it
    // falls through and ends at 0.
    if (auto quantity = quantityOf(summary); quantity && quantity->isCompatibleWithUnit(*unit)) return quantity->doubleValueForUnit(*unit);
    if (auto number = std::dynamic_pointer_cast<const KQNumber>(summary.value())) return number->value().doubleValue();
    return 0;
}

// Sets both outputs, so a null type clears the category too and no old category stays beside it.
void fill(const XJDisplayTypeRef& type, const QVProfile& profile, XJDisplayTypeRef& displayType, XJDisplayCategoryRef& category) {
    displayType = type;
    category = type ? profile.displayCategoryController()->categoryWithID(type->categoryIdentifier()) : nullptr;
}

}  // namespace

XJDataProviderValueRef QVDashboardSummaryItem::valueFormatterForSummaryDisplayTypeLastUpdated(const _XJSummary& summary,
                                                                                             const XJDisplayType& displayType,
                                                                                             const KQDate& lastUpdated) {
    // The options are read at this one fixed scope, whatever scope a chart shows.
    const int64_t options = displayType.presentationOptionsForTimeScope(3);
    const XJObjectTypeRef type = XJObjectType::dataTypeWithCode(summary.typeCode());
    // An unknown type code counts as Other, which leads to the no-data value below unless the
    // quantity bit is set.
    const XJObjectKind kind = type ? type->kind() : XJObjectKind::Other;
    // The quantity bit wins whatever the kind: with a mask of 3, a category summary is treated as
    // a quantity too. The current-value bit needs the kind to agree.
    if ((options & kOptionQuantityValue) || ((options & kOptionCurrentValue) && kind == XJObjectKind::Quantity))
        return XJGenericQuantityDataProviderCurrentValue::initWithQuantity(quantityOf(summary), lastUpdated);
    // Each path in this block returns, so the seconds, count and sleep bits have no effect once
    // this bit is set.
    if (options & kOptionCurrentValue) {
        // A category of spans of time (mindful minutes) sums to a duration the day's summary carries.
        if (kind == XJObjectKind::Category && quantityOf(summary))
            return XJGenericQuantityDataProviderCurrentValue::initWithQuantity(quantityOf(summary), lastUpdated);
        // Reached just for a category without a quantity: a plain number 3 shows as 3, and a
        // missing value as 0.
        if (kind == XJObjectKind::Category)
            return XJGenericDataProviderCurrentValue::initWithValue(numberOf(summary, XJUnit::countUnit()), lastUpdated);
        if (kind == XJObjectKind::Correlation)
            KQLogDebug(XJLogDefault(),
                       "QVDashboardSummaryItems for blood pressure correlations should be instantiated with "
                       "QVDashboardSummaryItem's BP-specific initializer.");
        return XJDataProviderNoDataCurrentValue::init();
    }
    if (options & kOptionSeconds) return XJGenericDataProviderCurrentValue::initWithValue(numberOf(summary, XJUnit::secondUnit()), lastUpdated);
    if (options & kOptionCount) return XJGenericDataProviderCurrentValue::initWithValue(numberOf(summary, XJUnit::countUnit()), lastUpdated);
    // The value goes on as it is, without a cast to a quantity or number, since a sleep result is
    // read by its own formatter.
    if (options & kOptionSleep) return XJSleepDataProviderCurrentValue::dataProviderValueWithSleepQueryResult(summary.value());
    // With none of the bits set, the cell shows when the last sample came in, not a value.
    return XJLastUpdatedTimeDataProviderCurrentValue::initWithDate(summary.latestSampleDate());
}

std::shared_ptr<QVDashboardSummaryItem> QVDashboardSummaryItem::initWithSummaryProfile(XJSummaryRef summary,
                                                                                      std::shared_ptr<QVProfile> profile) {
    // The null test stands inside the condition, so a null summary fails the check instead of
    // being dereferenced.
    require(summary && summary->typeCode() != QVSystolicBloodPressureTypeCode, "[summary typeCode] != 16");
    require(summary && summary->typeCode() != QVDiastolicBloodPressureTypeCode, "[summary typeCode] != 17");
    auto item = std::shared_ptr<QVDashboardSummaryItem>(new QVDashboardSummaryItem());
    item->profile_ = std::move(profile);
    // A null summary gives an item with a profile and nothing else: its value reads as blank and
    // it has no contextual text.
    if (!summary) return item;
    item->summaries_ = {summary};
    fill(item->profile_->displayTypeController()->displayTypeForObjectType(XJObjectType::dataTypeWithCode(summary->typeCode())),
         *item->profile_, item->displayType_, item->displayCategory_);
    item->lastUpdated_ = summary->latestSampleDate();
    // The formatter is chosen by the display type's options, so a type without one leaves it null
    // and the value blank.
    if (item->displayType_)
        item->valueFormatter_ = valueFormatterForSummaryDisplayTypeLastUpdated(*summary, *item->displayType_, item->lastUpdated_);
    return item;
}

std::shared_ptr<QVDashboardSummaryItem> QVDashboardSummaryItem::initWithSystolicSummaryDiastolicSummaryProfile(
    XJSummaryRef systolic, XJSummaryRef diastolic, std::shared_ptr<QVProfile> profile) {
    // The order of the arguments matters: swapped summaries fail both checks.
    require(systolic && systolic->typeCode() == QVSystolicBloodPressureTypeCode, "[systolicSummary typeCode] == 16");
    require(diastolic && diastolic->typeCode() == QVDiastolicBloodPressureTypeCode, "[diastolicSummary typeCode] == 17");
    auto item = std::shared_ptr<QVDashboardSummaryItem>(new QVDashboardSummaryItem());
    item->profile_ = std::move(profile);
    if (!systolic || !diastolic) return item;
    item->summaries_ = {systolic, diastolic};
    // Looked up by the systolic type alone; the unifying lookup gives the display type that stands
    // for the pair.
    fill(item->profile_->displayTypeController()->displayTypeForObjectTypeUnifyingBloodPressureTypes(
             XJObjectType::dataTypeWithCode(QVSystolicBloodPressureTypeCode)),
         *item->profile_, item->displayType_, item->displayCategory_);
    // The pair is as recent as its newer half: readings at 8:00 and 8:05 give 8:05.
    item->lastUpdated_ = std::max(systolic->latestSampleDate(), diastolic->latestSampleDate());
    item->valueFormatter_ = XJBloodPressureDataProviderCurrentValue::initWithSystolicValueDiastolicValueDate(
        quantityOf(*systolic), quantityOf(*diastolic), item->lastUpdated_);
    return item;
}

// The date cache is dereferenced, so the profile must have one.
UXAttributedStringRef QVDashboardFormattedValue(const XJDataProviderValue& formatter, const XJDisplayTypeRef& displayType,
                                                const XJUnitPreferenceController& units, const UXFontRef& valueFont,
                                                const UXFontRef& unitFont, const QVProfile& profile) {
    return formatter.attributedStringWithDisplayTypeUnitControllerValueFontUnitFontDateCache(displayType, units, valueFont, unitFont,
                                                                                            *profile.dateCache());
}

std::optional<std::string> QVDashboardContextualText(const XJDataProviderValue* formatter, const QVProfile& profile) {
    // Asks first whether the formatter has such a text, as not every kind does; a null formatter
    // is allowed and gives nullopt.
    if (!formatter || !formatter->respondsToContextualDescription()) return std::nullopt;
    return formatter->contextualDescriptionWithDateCache(*profile.dateCache());
}

UXAttributedStringRef QVDashboardSummaryItem::mostRecentValueWithValueFontUnitFont(const UXFontRef& valueFont,
                                                                                  const UXFontRef& unitFont) const {
    // An empty string and not null, so the caller can lay it out without a test.
    if (!valueFormatter_ || !profile_) return UXAttributedString::initWithString("");
    return QVDashboardFormattedValue(*valueFormatter_, displayType_, *profile_->unitController(), valueFont, unitFont, *profile_);
}

std::optional<std::string> QVDashboardSummaryItem::primaryValueContextualText() const {
    return profile_ ? QVDashboardContextualText(valueFormatter_.get(), *profile_) : std::nullopt;
}

// Looks at the type codes of the summaries held; an item without summaries answers false.
bool QVDashboardSummaryItem::containsActivitySummary() const {
    for (const auto& summary : summaries_)
        if (summary->typeCode() == QVActivitySummaryTypeCode) return true;
    return false;
}
