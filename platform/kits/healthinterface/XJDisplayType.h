#pragma once

// A kind of health data as the interface shows it (display type, keyed by
// an integer from 1 to 113) and the groups it is listed under (display
// categories). Both are made from one row of the registry file
// (HealthInterface.library/DisplayTypes.json) through `initFromDictionary`,
// whose keys are the XJDisplayTypeLookupKey… values; `dictionaryRepresentation`
// gives the row back. Immutable once made; any thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/kits/healthinterface/XJValueRange.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/ui/UXColor.h"

class XJInteractiveChartDataFormatter;
class XJDisplayCategoryController;
#include "platform/stores/health/XJQuantity.h"

inline constexpr int64_t XJDisplayTypeIdentifierEnding = 114;

// The keys of a registry row.
inline constexpr const char XJDisplayTypeLookupKeyIdentifier[] = "id";
inline constexpr const char XJDisplayTypeLookupKeyDisplayName[] = "name";
inline constexpr const char XJDisplayTypeLookupKeyCategory[] = "category";
inline constexpr const char XJDisplayTypeLookupKeyObjectType[] = "type";
inline constexpr const char XJDisplayTypeLookupKeyKind[] = "kind";
inline constexpr const char XJDisplayTypeLookupKeyListIcon[] = "icon";
inline constexpr const char XJDisplayTypeLookupKeyKeywords[] = "keywords";
inline constexpr const char XJDisplayTypeLookupKeySummary[] = "summary";
inline constexpr const char XJDisplayTypeLookupKeySummaryForPairedWatch[] = "summaryForPairedWatch";
inline constexpr const char XJDisplayTypeLookupKeyHierarchical[] = "hierarchical";
inline constexpr const char XJDisplayTypeLookupKeySearchable[] = "searchable";
inline constexpr const char XJDisplayTypeLookupKeyEnumeratedValueLabels[] = "labels";
inline constexpr const char XJDisplayTypeLookupKeyChartStyles[] = "chart";
inline constexpr const char XJDisplayTypeLookupKeyUnits[] = "units";
inline constexpr const char XJDisplayTypeLookupKeyImperialUnit[] = "imperial";
inline constexpr const char XJDisplayTypeLookupKeyDecimalPrecision[] = "decimals";
inline constexpr const char XJDisplayTypeLookupKeyClientScale[] = "clientScale";
inline constexpr const char XJDisplayTypeLookupKeyEntryRanges[] = "entry";
inline constexpr const char XJDisplayTypeLookupKeyPresentationOptions[] = "presentation";
inline constexpr const char XJDisplayTypeLookupKeyColor[] = "color";
// The names a chart's own display type builds its row with.
inline constexpr const char* XJDisplayTypeLookupKeyDisplayTypeIdentifier = XJDisplayTypeLookupKeyIdentifier;
inline constexpr const char* XJDisplayTypeLookupKeyCategoryID = XJDisplayTypeLookupKeyCategory;
inline constexpr const char XJDisplayTypeLookupKeyDataTypeCode[] = "dataTypeCode";
// A dictionary from unit string to the name shown for it.
inline constexpr const char XJDisplayTypeLookupKeyUnitDisplayNameOverrides[] = "unitNameOverrides";
// An XJDisplayTypeChartingRules object; wins over the row's chart styles.
inline constexpr const char XJDisplayTypeLookupKeyChartRules[] = "chartRules";

// Chart styles per time scope: 1 bars, 2 ranges, 3 points, 7 stacked
// intervals (one chart section whatever the labels).
inline constexpr int64_t XJChartStyleBar = 1;
inline constexpr int64_t XJChartStyleRange = 2;
inline constexpr int64_t XJChartStylePoint = 3;
inline constexpr int64_t XJChartStyleStackedInterval = 7;

// Presentation option bits.
inline constexpr int64_t XJDisplayTypePresentationOptionShowsCurrentValue = 0x1;
inline constexpr int64_t XJDisplayTypePresentationOptionShowsAverage = 0x2;
inline constexpr int64_t XJDisplayTypePresentationOptionShowsTotal = 0x4;

class XJDecimalPrecisionRule : public KQObject {
    KQ_CLASS(XJDecimalPrecisionRule, KQObject)
public:
    static std::shared_ptr<XJDecimalPrecisionRule> ruleWithMaximumDecimalPrecision(int64_t precision);
    int64_t maximumDecimalPrecision() const { return maximum_; }

protected:
    XJDecimalPrecisionRule() = default;

private:
    int64_t maximum_ = 0;
};

class XJDisplayTypeChartingRules : public KQObject {
    KQ_CLASS(XJDisplayTypeChartingRules, KQObject)
public:
    // Time scopes: 0 year, 1 month, 2 week, 3 day, 4 hour; another answers the day's style.
    static std::shared_ptr<XJDisplayTypeChartingRules> rulesWithStylesDecimalPrecision(std::vector<int64_t> styles,
                                                                                        int64_t precision);
    int64_t chartStyleForTimeScope(int64_t timeScope) const;
    // One rule for every unit of the type.
    std::shared_ptr<XJDecimalPrecisionRule> allowedDecimalPrecisionRuleForUnit(const XJUnitRef& unit) const;
    const std::vector<int64_t>& chartStyles() const { return styles_; }
    // Whether charts of the type leave out the average line (no type's row asks for it yet).
    bool shouldHideAverageLine() const { return hideAverageLine_; }
    void setShouldHideAverageLine(bool hide) { hideAverageLine_ = hide; }

protected:
    XJDisplayTypeChartingRules() = default;

private:
    std::vector<int64_t> styles_;
    int64_t precision_ = 0;
    bool hideAverageLine_ = false;
};

// Acceptable and allowed ranges of a value entered by hand, in `unit`.
struct XJDisplayTypeEntryRanges {
    XJUnitRef unit;
    double plausibleMinimum = 0, plausibleMaximum = 0;
    double allowedMinimum = 0, allowedMaximum = 0;
};

class XJDisplayType : public KQObject {
    KQ_CLASS(XJDisplayType, KQObject)

public:
    // Nil, with the reason, for a row that lacks an identifier, a name or a
    // known kind, or whose values have the wrong types.
    static std::shared_ptr<const XJDisplayType> initFromDictionary(const KQDictionary& dictionary,
                                                                   std::string* reason = nullptr);
    KQDictionary dictionaryRepresentation() const { return row_; }

    int64_t displayTypeIdentifier() const { return identifier_; }
    virtual const std::string& displayName() const { return displayName_; }
    // The name over a value ("Heart Rate"); the display name.
    // The name of its value in a form ("labelName"): by default none for a type measured in units, whose form
    // row is named by its unit ("lb"), and the display name for one without ("Body Mass Index").
    std::string labelDisplayName() const {
        const KQValue label = row_.get("labelName");
        if (label.isString()) return label.stringValue();
        return units_.empty() ? displayName_ : std::string();
    }
    const std::vector<std::string>& keywords() const { return keywords_; }
    const std::string& summary() const { return summary_; }
    // The description shown when a watch is paired; empty when it is the summary.
    const std::string& summaryForPairedWatch() const { return summaryForPairedWatch_; }
    // The display category it is listed under (0 none).
    int64_t categoryIdentifier() const { return categoryIdentifier_; }
    // "quantity", "category", "correlation", "workout", "series", "activity",
    // "characteristic", "document", "clinical" or "none".
    const std::string& kind() const { return kind_; }
    // Whether deleting one of its objects may also delete samples tied to it
    // (a workout's added samples, a correlation's members).
    bool supportsAssociatedSamples() const { return kind_ == "workout" || kind_ == "correlation"; }
    // Nil for the health-records types that stand for no one object type.
    const XJObjectTypeRef& objectType() const { return objectType_; }
    // The object type when it is a sample type; nil otherwise.
    XJSampleTypeRef sampleType() const;
    const std::string& listIcon() const { return listIcon_; }
    const std::string& listIconImageName() const { return listIcon_; }
    bool showAllDataHierarchically() const { return hierarchical_; }
    bool isSearchable() const { return searchable_; }
    const std::map<int64_t, std::string>& xj_enumeratedValueLabels() const { return labels_; }
    const std::shared_ptr<XJDisplayTypeChartingRules>& chartingRules() const { return chartingRules_; }
    // Unit string to shown name; empty when the row names none.
    KQDictionary unitNameKeyOverrides() const { return row_.get(XJDisplayTypeLookupKeyUnitDisplayNameOverrides).dictionaryValue(); }
    // The name of the user's unit for the type, overridden by the row's names.
    virtual std::string unitNameForValueUnitPreferenceController(double value, const class XJUnitPreferenceController& units) const;
    // The row's colour, else its category's; nil when neither names one.
    virtual UXColorRef colorWithDisplayCategoryController(const XJDisplayCategoryController& categories) const;
    // The dates a chart of the type spans when it knows them itself (nil: the stored samples decide).
    virtual XJValueRangeRef defaultDataRange() const { return nullptr; }
    // A fresh formatter for the type's interactive charts.
    virtual std::shared_ptr<XJInteractiveChartDataFormatter> xj_interactiveChartsFormatterForTimeScope(XJTimeScope timeScope) const;
    int64_t presentationOptions() const { return presentationOptions_; }
    // The row names one set of options for every time scope.
    int64_t presentationOptionsForTimeScope(XJTimeScope) const { return presentationOptions_; }
    bool isActivitySummary() const { return kind_ == "activity"; }
    bool isDocument() const { return kind_ == "document"; }
    // Whether the user may add it to the favourites: the row's "favorite",
    // else every kind that stores samples of its own.
    bool canBecomeFavorite() const { return _rowFlag("favorite", _storesSamples()); }
    // Whether values may be entered by hand: the row's "manualEntry", else the kinds with a form.
    bool allowsManualEntry() const {
        return _rowFlag("manualEntry", kind_ == "quantity" || kind_ == "category" || kind_ == "correlation" || kind_ == "workout");
    }
    // A unit change that alters what stored values mean asks the user first ("unitConfirmation").
    bool unitPreferencesRequireChangeConfirmation() const { return _rowFlag("unitConfirmation", false); }
    // Shown under the unit choices; empty for none ("unitCautionaryText").
    std::string unitChangeCautionaryText() const { return row_.get("unitCautionaryText").stringValue(); }
    // Shown under the description; empty for none ("cautionaryText").
    std::string cautionaryText() const { return row_.get("cautionaryText").stringValue(); }
    // The sources' priority order is fixed ("fixedSourceOrder").
    bool disallowsSourceReordering() const { return _rowFlag("fixedSourceOrder", false); }
    // The name where room is short, beside the type's kin ("shortName": "Resting"), else the display name.
    std::string shortDisplayName() const {
        const KQValue name = row_.get("shortName");
        return name.isString() && !name.stringValue().empty() ? name.stringValue() : displayName();
    }
    // The name inside a sentence ("embeddedName"), else the display name.
    std::string embeddedDisplayName() const {
        const KQValue name = row_.get("embeddedName");
        return name.isNil() ? displayName() : name.stringValue();
    }
    // The icon of its sharing pages ("shareIcon"), else the list icon.
    std::string shareIcon() const {
        const KQValue icon = row_.get("shareIcon");
        return icon.isNil() ? listIcon_ : icon.stringValue();
    }
    // The type whose samples its sources write.
    XJSampleTypeRef recordSampleType() const { return sampleType(); }
    // "#RRGGBB"; the category's when the row names none (empty until the registry fills it).
    const std::string& color() const { return color_; }
    // Units offered, the first the metric default; the non-metric default.
    const std::vector<XJUnitRef>& availableUnits() const { return units_; }
    XJUnitRef metricUnit() const { return units_.empty() ? nullptr : units_.front(); }
    XJUnitRef nonMetricUnit() const { return imperialUnit_ ? imperialUnit_ : metricUnit(); }
    // Half away from zero to `decimals` places: the rounding values are shown with.
    int64_t roundingMode() const { return 0; }
    int64_t decimalPrecision() const { return decimals_; }
    const std::optional<XJDisplayTypeEntryRanges>& entryRanges() const { return entry_; }
    // Entered values are divided by the row's client scale before they are stored (1 unless the row names one).
    double adjustedValueForClientValue(double value) const { return value / clientScale_; }
    double adjustedValueForDaemonValue(double value) const { return value * clientScale_; }

    // The current-value text of a quantity in the user's unit ("72 BPM"); empty
    // when the quantity does not convert to it.
    std::string localizedStringForCurrentValue(const XJQuantity& quantity,
                                               const class XJUnitPreferenceController& units) const;
    // Equal by identifier.
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::string description() const override;

protected:
    explicit XJDisplayType(int64_t identifier) : identifier_(identifier) {}
    friend class XJDisplayTypeController;
    // Fills a type made by a subclass from its row (the identifier is the constructor's).
    bool _initFromDictionary(const KQDictionary& dictionary, std::string* reason);

    std::string displayName_;
    std::string listIcon_;
    int64_t categoryIdentifier_ = 0;

private:
    bool _storesSamples() const {
        return kind_ == "quantity" || kind_ == "category" || kind_ == "correlation" || kind_ == "workout" || kind_ == "series" ||
               kind_ == "activity";
    }
    bool _rowFlag(const char* key, bool fallback) const {
        const KQValue flag = row_.get(key);
        return flag.isNil() ? fallback : flag.boolValue();
    }

    int64_t identifier_;
    KQDictionary row_;
    std::vector<std::string> keywords_;
    std::string summary_;
    std::string summaryForPairedWatch_;
    std::string kind_ = "none";
    XJObjectTypeRef objectType_;
    bool hierarchical_ = false;
    bool searchable_ = true;
    std::map<int64_t, std::string> labels_;
    std::shared_ptr<XJDisplayTypeChartingRules> chartingRules_;
    int64_t presentationOptions_ = 0;
    std::string color_;
    std::vector<XJUnitRef> units_;
    XJUnitRef imperialUnit_;
    int64_t decimals_ = 0;
    double clientScale_ = 1;
    std::optional<XJDisplayTypeEntryRanges> entry_;
};
using XJDisplayTypeRef = std::shared_ptr<const XJDisplayType>;

// The numbers of the display categories, one numbering for the registry file's rows and every table
// the apps key by a category (sections, recommended apps, videos, the pages of one category).
enum XJDisplayCategoryIdentifier : int64_t {
    XJDisplayCategoryIdentifierNone = 0,
    XJDisplayCategoryIdentifierVitalSigns = 1,
    XJDisplayCategoryIdentifierFitness = 2,
    XJDisplayCategoryIdentifierResults = 3,
    XJDisplayCategoryIdentifierNutrition = 4,
    XJDisplayCategoryIdentifierSleep = 5,
    XJDisplayCategoryIdentifierBodyMeasurements = 6,
    // The user's own characteristics: listed on no page of categories.
    XJDisplayCategoryIdentifierMe = 7,
    XJDisplayCategoryIdentifierReproductiveHealth = 8,
    XJDisplayCategoryIdentifierHealthRecords = 9,
    XJDisplayCategoryIdentifierMindfulness = 10,
    XJDisplayCategoryIdentifierHeart = 11,
    XJDisplayCategoryIdentifierOther = 12,
};

class XJDisplayCategory : public KQObject {
    KQ_CLASS(XJDisplayCategory, KQObject)

public:
    static std::shared_ptr<const XJDisplayCategory> initFromDictionary(const KQDictionary& dictionary,
                                                                       std::string* reason = nullptr);
    KQDictionary dictionaryRepresentation() const { return row_; }
    int64_t categoryID() const { return identifier_; }
    const std::string& displayName() const { return displayName_; }
    const std::string& listIcon() const { return listIcon_; }
    const std::string& color() const { return color_; }
    // The colour charts draw the category's series in; nil when the row names none.
    UXColorRef seriesColor() const;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override { return uint64_t(identifier_); }
    std::string description() const override { return displayName_; }

protected:
    XJDisplayCategory() = default;

private:
    KQDictionary row_;
    int64_t identifier_ = 0;
    std::string displayName_, listIcon_, color_;
};
using XJDisplayCategoryRef = std::shared_ptr<const XJDisplayCategory>;
