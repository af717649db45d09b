/*
 * Assembles a registry-style row, feeds it to the base type's dictionary initialiser and then
 * stores the series, names and formatter beside it. Both public initialisers pass through
 * _initWithGraphSeries: one brings the caller's display and unit names, the other takes its name,
 * unit-name overrides and charting rules from an existing type. The accessors answer from the
 * stored fields, and only the colour can fall back to the base class.
 */
#include "health/InteractiveCharts/QVInteractiveChartDisplayType.h"

#include <mutex>

#include "platform/core/KQFormat.h"


int64_t QVInteractiveChartDisplayType::_internalDisplayTypeIdentifier() {
    static std::mutex lock;
    // One counter serves the whole process, and the lock keeps two threads from drawing the same
    // number. The first call returns XJDisplayTypeIdentifierEnding itself, the next one more.
    static int64_t next = XJDisplayTypeIdentifierEnding;
    std::lock_guard<std::mutex> held(lock);
    return next++;
}

std::shared_ptr<QVInteractiveChartDisplayType> QVInteractiveChartDisplayType::_initWithGraphSeries(
    XJGraphSeriesRef series, std::string displayName, const KQValue& unitDisplayNameOverrides,
    std::shared_ptr<XJDisplayTypeChartingRules> chartingRules, std::string unitName,
    XJInteractiveChartDataFormatterRef valueFormatter, int64_t dataTypeCode) {
    // Drawn once and used for both the row and the constructor, so the two agree.
    const int64_t identifier = _internalDisplayTypeIdentifier();
    KQDictionary row{{XJDisplayTypeLookupKeyDisplayTypeIdentifier, KQValue(identifier)},
                     {XJDisplayTypeLookupKeyDataTypeCode, KQValue(dataTypeCode)},
                     {XJDisplayTypeLookupKeyCategoryID, KQValue(int64_t(0))},
                     // The registry row needs a name; the type answers the one given, empty included.
                     {XJDisplayTypeLookupKeyDisplayName, KQValue(displayName.empty() ? std::string("QVInteractiveChartInternalDisplayType") : displayName)},
                     // The base type's rows all name a kind; a chart's own type stands for none.
                     {XJDisplayTypeLookupKeyKind, KQValue("none")}};
    // Overrides and rules enter the row only when there are some, so an absent one is a missing
    // key and not a nil value.
    if (!unitDisplayNameOverrides.isNil()) row.set(XJDisplayTypeLookupKeyUnitDisplayNameOverrides, unitDisplayNameOverrides);
    if (chartingRules) row.set(XJDisplayTypeLookupKeyChartRules, KQValue(chartingRules));
    auto type = std::shared_ptr<QVInteractiveChartDisplayType>(new QVInteractiveChartDisplayType(identifier));
    // A row that the base type turns down gives null, so callers must allow for getting no type.
    if (!type->_initFromDictionary(row, nullptr)) return nullptr;
    type->graphSeries_ = std::move(series);
    type->specifiedDisplayName_ = std::move(displayName);
    type->specifiedUnitName_ = std::move(unitName);
    type->specifiedValueFormatter_ = std::move(valueFormatter);
    return type;
}

std::shared_ptr<QVInteractiveChartDisplayType>
QVInteractiveChartDisplayType::initWithGraphSeriesDisplayNameUnitNameValueFormatterDataTypeCode(
    XJGraphSeriesRef series, std::string displayName, std::string unitName, XJInteractiveChartDataFormatterRef valueFormatter,
    int64_t dataTypeCode) {
    return _initWithGraphSeries(std::move(series), std::move(displayName), KQValue(), nullptr, std::move(unitName),
                                std::move(valueFormatter), dataTypeCode);
}

std::shared_ptr<QVInteractiveChartDisplayType>
QVInteractiveChartDisplayType::initWithGraphSeriesBaseDisplayTypeValueFormatterDataTypeCode(
    XJGraphSeriesRef series, const XJDisplayType& baseDisplayType, XJInteractiveChartDataFormatterRef valueFormatter,
    int64_t dataTypeCode) {
    return _initWithGraphSeries(std::move(series), baseDisplayType.displayName(), KQValue(baseDisplayType.unitNameKeyOverrides()),
                                baseDisplayType.chartingRules(), "", std::move(valueFormatter), dataTypeCode);
}

UXColorRef QVInteractiveChartDisplayType::colorWithDisplayCategoryController(const XJDisplayCategoryController& categories) const {
    // Without a setColor call the override is null and the category's colour applies.
    return colorOverride_ ? colorOverride_ : XJDisplayType::colorWithDisplayCategoryController(categories);
}

std::string QVInteractiveChartDisplayType::description() const {
    return KQFormat("QVInteractiveChartInternalDisplayType(%@)", specifiedDisplayName_);
}
