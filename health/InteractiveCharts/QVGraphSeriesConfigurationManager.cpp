/*
 * Keeps chart configurations in up to five levels, one per zoom, and finds them by display type or
 * by graph series. The outer manager turns a time scope into a level key and forwards the call;
 * the level does the storing. Adding is what creates a level, while lookups leave the map alone,
 * so a missing level can be told from an emptied one. Within a level, two maps and two order lists
 * describe the same configurations and have to be changed together.
 */
#include "health/InteractiveCharts/QVGraphSeriesConfigurationManager.h"

#include <algorithm>

#include "platform/core/KQAssert.h"

KQ_REGISTER_CLASS(QVGraphSeriesConfiguration)
KQ_REGISTER_CLASS(_QVGraphSeriesZoomLevelConfigurationManager)
KQ_REGISTER_CLASS(QVGraphSeriesConfigurationManager)

std::shared_ptr<QVGraphSeriesConfiguration> QVGraphSeriesConfiguration::init() {
    return std::shared_ptr<QVGraphSeriesConfiguration>(new QVGraphSeriesConfiguration());
}

std::shared_ptr<_QVGraphSeriesZoomLevelConfigurationManager> _QVGraphSeriesZoomLevelConfigurationManager::init() {
    return std::shared_ptr<_QVGraphSeriesZoomLevelConfigurationManager>(new _QVGraphSeriesZoomLevelConfigurationManager());
}

void _QVGraphSeriesZoomLevelConfigurationManager::addConfiguration(const QVGraphSeriesConfigurationRef& configuration) {
    // The configuration must be complete before it is added, since its display type and series
    // supply the keys. Setting another series on it afterwards would not move its UUID entry.
    KQ_ASSERT(configuration && configuration->displayType() && configuration->graphSeries());
    const int64_t identifier = configuration->displayType()->displayTypeIdentifier();
    // This test has to come before the map is written, or the identifier would always look known.
    // Adding identifiers 8, 75 and 8 again leaves the order as 8, 75, with the second
    // configuration for 8 in the map.
    if (!displayTypeIdentifierToConfiguration_.count(identifier)) identifierOrder_.push_back(identifier);
    displayTypeIdentifierToConfiguration_[identifier] = configuration;
    graphSeriesUUIDToConfiguration_[configuration->graphSeries()->UUID()] = configuration;
    graphSeriesInOrderAdded_.push_back(configuration->graphSeries());
}

void _QVGraphSeriesZoomLevelConfigurationManager::removeConfigurationForDisplayType(const XJDisplayType& displayType) {
    const int64_t identifier = displayType.displayTypeIdentifier();
    auto found = displayTypeIdentifierToConfiguration_.find(identifier);
    if (found == displayTypeIdentifierToConfiguration_.end()) return;
    // A copy of the pointer, not a reference: erasing the map entry may destroy the configuration,
    // and the series is still needed for the two erasures further down.
    const XJGraphSeriesRef series = found->second->graphSeries();
    displayTypeIdentifierToConfiguration_.erase(found);
    std::erase(identifierOrder_, identifier);
    graphSeriesUUIDToConfiguration_.erase(series->UUID());
    // Removes every equal entry, so a series that was added twice disappears from the list in one
    // call.
    std::erase_if(graphSeriesInOrderAdded_, [&](const XJGraphSeriesRef& each) { return each->isEqual(*series); });
}

void _QVGraphSeriesZoomLevelConfigurationManager::reset() {
    displayTypeIdentifierToConfiguration_.clear();
    identifierOrder_.clear();
    graphSeriesUUIDToConfiguration_.clear();
    graphSeriesInOrderAdded_.clear();
}

QVGraphSeriesConfigurationRef _QVGraphSeriesZoomLevelConfigurationManager::configurationForDisplayType(
    const XJDisplayType& displayType) const {
    auto found = displayTypeIdentifierToConfiguration_.find(displayType.displayTypeIdentifier());
    return found == displayTypeIdentifierToConfiguration_.end() ? nullptr : found->second;
}

QVGraphSeriesConfigurationRef _QVGraphSeriesZoomLevelConfigurationManager::configurationForGraphSeries(
    const XJGraphSeries& series) const {
    auto found = graphSeriesUUIDToConfiguration_.find(series.UUID());
    return found == graphSeriesUUIDToConfiguration_.end() ? nullptr : found->second;
}

std::vector<XJDisplayTypeRef> _QVGraphSeriesZoomLevelConfigurationManager::allDisplayTypes() const {
    std::vector<XJDisplayTypeRef> types;
    // Relies on identifierOrder_ and the map holding the same identifiers; at() throws if one is
    // listed without a configuration.
    for (int64_t identifier : identifierOrder_) types.push_back(displayTypeIdentifierToConfiguration_.at(identifier)->displayType());
    return types;
}

std::shared_ptr<QVGraphSeriesConfigurationManager> QVGraphSeriesConfigurationManager::init() {
    return std::shared_ptr<QVGraphSeriesConfigurationManager>(new QVGraphSeriesConfigurationManager());
}

// Maps scopes to level keys: hour 1, day 2, week 3, month 4, year 5. The keys are separate from
// the scope values, so a result must not be passed back in as a scope. Lookups come through here
// as well as additions, so the check on the scope applies to both.
int64_t QVGraphSeriesConfigurationManager::_zoomLevelForGraphZoom(XJTimeScope zoom) {
    KQ_ASSERT_MSG(zoom != 5, "%s", "Invalid zoom level provided");
    switch (zoom) {
        case XJTimeScopeYear: return 5;
        case XJTimeScopeMonth: return 4;
        case XJTimeScopeDay: return 2;
        case XJTimeScopeHour: return 1;
        default: return 3;
    }
}

std::shared_ptr<_QVGraphSeriesZoomLevelConfigurationManager> QVGraphSeriesConfigurationManager::_configurationManagerForZoom(
    XJTimeScope zoom) const {
    // Uses find rather than operator[], which would insert a null level that the loops in reset
    // and removeConfigurationsForDisplayType would then dereference.
    auto found = zoomLevelConfigurationManagers_.find(_zoomLevelForGraphZoom(zoom));
    return found == zoomLevelConfigurationManagers_.end() ? nullptr : found->second;
}

void QVGraphSeriesConfigurationManager::addConfigurationZoom(const QVGraphSeriesConfigurationRef& configuration,
                                                             XJTimeScope zoom) {
    // operator[] inserts a null pointer for a new key, and the reference lets the next line fill
    // that same slot. This keeps every stored level non-null.
    auto& level = zoomLevelConfigurationManagers_[_zoomLevelForGraphZoom(zoom)];
    if (!level) level = _QVGraphSeriesZoomLevelConfigurationManager::init();
    level->addConfiguration(configuration);
}

void QVGraphSeriesConfigurationManager::removeConfigurationsForDisplayType(const XJDisplayType& displayType) {
    // Levels that don't hold the display type return early, so the type need not be present in
    // each one.
    for (auto& [key, level] : zoomLevelConfigurationManagers_) level->removeConfigurationForDisplayType(displayType);
}

void QVGraphSeriesConfigurationManager::reset() {
    for (auto& [key, level] : zoomLevelConfigurationManagers_) level->reset();
}

QVGraphSeriesConfigurationRef QVGraphSeriesConfigurationManager::configurationForDisplayTypeZoom(
    const XJDisplayType& displayType, XJTimeScope zoom) const {
    auto level = _configurationManagerForZoom(zoom);
    // Null covers two cases: the level was never created, or it has no configuration for this
    // type.
    return level ? level->configurationForDisplayType(displayType) : nullptr;
}

QVGraphSeriesConfigurationRef QVGraphSeriesConfigurationManager::configurationForGraphSeriesZoom(
    const XJGraphSeries& series, XJTimeScope zoom) const {
    auto level = _configurationManagerForZoom(zoom);
    return level ? level->configurationForGraphSeries(series) : nullptr;
}

std::optional<std::vector<XJDisplayTypeRef>> QVGraphSeriesConfigurationManager::allDisplayTypesForZoom(XJTimeScope zoom) const {
    auto level = _configurationManagerForZoom(zoom);
    if (!level) return std::nullopt;
    return level->allDisplayTypes();
}

std::optional<std::vector<XJGraphSeriesRef>> QVGraphSeriesConfigurationManager::allGraphSeriesForZoom(XJTimeScope zoom) const {
    auto level = _configurationManagerForZoom(zoom);
    if (!level) return std::nullopt;
    return level->allGraphSeries();
}

std::vector<XJDisplayTypeRef> QVGraphSeriesConfigurationManager::allDisplayTypes() const {
    std::vector<XJDisplayTypeRef> ordered;
    // These five scopes reach all the keys the mapping can give. If week holds A and B, and day
    // holds B and C, the result is A, B, C.
    for (XJTimeScope zoom : {XJTimeScopeYear, XJTimeScopeMonth, XJTimeScopeWeek, XJTimeScopeDay, XJTimeScopeHour}) {
        for (const XJDisplayTypeRef& type : allDisplayTypesForZoom(zoom).value_or(std::vector<XJDisplayTypeRef>{})) {
            // Compares with isEqual rather than by pointer, so equal types held as separate
            // objects at different levels count as one.
            bool seen = std::any_of(ordered.begin(), ordered.end(), [&](const XJDisplayTypeRef& each) { return each->isEqual(*type); });
            if (!seen) ordered.push_back(type);
        }
    }
    return ordered;
}
