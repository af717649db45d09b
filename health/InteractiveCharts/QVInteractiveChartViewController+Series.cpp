// The chart's stacks: one series configuration manager per stack, a series
// per display type and time scope, overlays, and unit changes reaching the
// axis scaling rules.

#include <algorithm>

#include "health/InteractiveCharts/QVInteractiveChartDisplayType.h"
#include "health/InteractiveCharts/QVInteractiveChartViewController.h"
#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/charts/XJChartTime.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartSupport.h"

namespace {
// Holds the chart's content as one configuration manager per stack, each keeping series
// configurations by display type and time scope, and hands the graph view its series from there.
// _setVisibleDisplayTypes builds a whole new list, while the replace, add and remove operations
// edit one manager in place. Types are added through one shared path that uses a type's own series
// if it has one and otherwise builds a standard series per scope. Edits end in
// _updateAfterConfigurationChangeIncludeDateAxis, which marks the graph for reloading. Stack
// offsets index the manager list, so the stacks must be set before any call that takes an offset.
const std::shared_ptr<QVGraphSeriesConfigurationManager>& managerAt(
    const std::vector<std::shared_ptr<QVGraphSeriesConfigurationManager>>& managers, int64_t stackOffset) {
    // The negative test comes first, so the cast to size_t below cannot wrap. With three managers,
    // offset 3 raises "index 3 beyond bounds [0 .. 2]"; with none, the upper bound reads -1.
    if (stackOffset < 0 || stackOffset >= int64_t(managers.size()))
        KQ_RAISE(KQRangeException, "index %lld beyond bounds [0 .. %lld]", (long long)stackOffset, (long long)managers.size() - 1);
    return managers[size_t(stackOffset)];
}
}  // namespace

// Joins the types in stack order without removing duplicates. Callers that test for exactly one
// type therefore see a type used in two stacks as two.
std::vector<XJDisplayTypeRef> QVInteractiveChartViewController::_allDisplayTypes() const {
    std::vector<XJDisplayTypeRef> all;
    for (const auto& manager : allGraphSeriesConfigurationManagers_) {
        const auto types = manager->allDisplayTypes();
        all.insert(all.end(), types.begin(), types.end());
    }
    return all;
}

// Takes the first type of the first stack only. If that stack is empty the result is null, even
// when later stacks hold types.
XJDisplayTypeRef QVInteractiveChartViewController::_primaryDisplayType() const {
    if (allGraphSeriesConfigurationManagers_.empty()) return nullptr;
    const auto types = allGraphSeriesConfigurationManagers_.front()->allDisplayTypes();
    return types.empty() ? nullptr : types.front();
}

// Searches the stacks in order at the current zoom and returns the first match. A series
// configured only for another scope is not found, so the answer can change when the zoom does.
QVGraphSeriesConfigurationRef QVInteractiveChartViewController::_configurationForSeries(const XJGraphSeriesRef& series) const {
    if (!series) return nullptr;
    const XJTimeScope zoom = _dateZoom();
    for (const auto& manager : allGraphSeriesConfigurationManagers_)
        if (auto configuration = manager->configurationForGraphSeriesZoom(*series, zoom)) return configuration;
    return nullptr;
}

// If a display type appears in several stacks, the configuration from the earliest one is
// returned.
QVGraphSeriesConfigurationRef QVInteractiveChartViewController::_configurationForDisplayType(const XJDisplayTypeRef& displayType) const {
    if (!displayType) return nullptr;
    const XJTimeScope zoom = _dateZoom();
    for (const auto& manager : allGraphSeriesConfigurationManagers_)
        if (auto configuration = manager->configurationForDisplayTypeZoom(*displayType, zoom)) return configuration;
    return nullptr;
}

XJDisplayTypeRef QVInteractiveChartViewController::_displayTypeForSeries(const XJGraphSeriesRef& series) const {
    auto configuration = _configurationForSeries(series);
    return configuration ? configuration->displayType() : nullptr;
}

// Building

void QVInteractiveChartViewController::_setVisibleDisplayTypes(const Stacks& stacks) {
    // The new managers are filled in a local list and assigned together at the end. Until then
    // lookups through the member still see the old stacks, which is why the add helpers take the
    // manager as an argument.
    std::vector<std::shared_ptr<QVGraphSeriesConfigurationManager>> managers;
    for (const auto& stack : stacks) {
        auto manager = QVGraphSeriesConfigurationManager::init();
        manager->reset();
        // The whole stack goes along with each type, so the horizontal section count covers types
        // that have not been added yet.
        for (const auto& displayType : stack) _addDisplayTypeToConfigurationAllDisplayTypesConfigurationManager(displayType, stack, *manager);
        managers.push_back(manager);
    }
    allGraphSeriesConfigurationManagers_ = managers;
    _updateAfterConfigurationChangeIncludeDateAxis(true);
}

// Null means the type brings no series of its own, either because it is not the custom class or
// because its series is null. Both cases send the caller down the standard path.
XJGraphSeriesRef QVInteractiveChartViewController::_customGraphSeriesForDisplayType(const XJDisplayTypeRef& displayType) const {
    auto custom = kq::as<QVInteractiveChartDisplayType>(displayType);
    return custom ? custom->graphSeries() : nullptr;
}

void QVInteractiveChartViewController::_addDisplayTypeToConfigurationAllDisplayTypesConfigurationManager(
    const XJDisplayTypeRef& displayType, const std::vector<XJDisplayTypeRef>& allDisplayTypes, QVGraphSeriesConfigurationManager& manager) {
    if (!displayType) return;
    // A custom series leaves here, before the hiding check, which applies to standard series only.
    if (auto series = _customGraphSeriesForDisplayType(displayType)) {
        _configureCustomDisplayTypeGraphSeriesConfigurationManager(displayType, series, manager);
        return;
    }
    std::vector<QVTimeScopeConfigurationPropertiesRef> records;
    // One record is made per scope the chart offers. The series step walks these records, so a
    // scope missing here gets no series.
    for (XJTimeScope scope : _chartTimeScopes()) {
        auto record = QVTimeScopeConfigurationProperties::init();
        record->setTimeScope(scope);
        record->setNumberOfHorizontalDisplayTypes(_numHorizontalDisplayTypesForTimeScopeDisplayTypes(scope, allDisplayTypes));
        record->setHorizontalIndex(0);
        records.push_back(record);
    }
    _addSeriesForDisplayTypeUpdatingTimeScopePropertiesConfigurationManager(displayType, records, manager);
}

// One configuration object, and so one series, is registered under every offered scope. Changing
// it for one scope changes it for the others; standard types get a separate configuration per
// scope instead.
void QVInteractiveChartViewController::_configureCustomDisplayTypeGraphSeriesConfigurationManager(const XJDisplayTypeRef& displayType,
                                                                                                 const XJGraphSeriesRef& series,
                                                                                                 QVGraphSeriesConfigurationManager& manager) {
    auto configuration = QVGraphSeriesConfiguration::init();
    configuration->setGraphSeries(series);
    configuration->setDisplayType(displayType);
    for (XJTimeScope scope : _chartTimeScopes()) manager.addConfigurationZoom(configuration, scope);
}

void QVInteractiveChartViewController::_addSeriesForDisplayTypeUpdatingTimeScopePropertiesConfigurationManager(
    const XJDisplayTypeRef& displayType, const std::vector<QVTimeScopeConfigurationPropertiesRef>& properties,
    QVGraphSeriesConfigurationManager& manager) {
    // A hidden type adds no configuration for any scope.
    if (_shouldHideSeriesForDisplayType(displayType)) return;
    for (const auto& record : properties)
        if (auto configuration = _createGraphSeriesConfigurationFromDisplayTypeTimeScope(displayType, record->timeScope()))
            manager.addConfigurationZoom(configuration, record->timeScope());
}

QVGraphSeriesConfigurationRef QVInteractiveChartViewController::_createGraphSeriesConfigurationFromDisplayTypeTimeScope(
    const XJDisplayTypeRef& displayType, XJTimeScope timeScope) const {
    const auto& categories = profile_->displayCategoryController();
    // Without a category controller the category is null. The series is still requested, and the
    // configuration then gets a null tint colour. The display type itself must not be null, which
    // the add step has already checked.
    auto category = categories ? categories->categoryWithID(displayType->categoryIdentifier()) : nullptr;
    auto series = xj_standardSeriesForTimeScopeDisplayCategoryUnitControllerDataCacheControllerDisplayCategoryController(
        *displayType, timeScope, category, profile_->unitController(), profile_->dataCacheController(), categories);
    if (!series) return nullptr;
    auto configuration = QVGraphSeriesConfiguration::init();
    configuration->setDisplayType(displayType);
    configuration->setTintColor(category ? category->seriesColor() : nullptr);
    configuration->setGraphSeries(series);
    return configuration;
}

bool QVInteractiveChartViewController::_displayTypeIsHorizontalForTimeScopeDisplayType(XJTimeScope timeScope,
                                                                                      const XJDisplayTypeRef& displayType) {
    // A type without charting rules counts as not horizontal, so it adds nothing to the section
    // count.
    if (!displayType || !displayType->chartingRules()) return false;
    const int64_t style = displayType->chartingRules()->chartStyleForTimeScope(timeScope);
    return style == 5 || style == 6 || style == 7 || style == 9;
}

// Sums sections, not types. Two horizontal types with 2 and 3 sections give 5, and a type that is
// not horizontal at this scope adds 0.
int64_t QVInteractiveChartViewController::_numHorizontalDisplayTypesForTimeScopeDisplayTypes(
    XJTimeScope timeScope, const std::vector<XJDisplayTypeRef>& displayTypes) {
    int64_t count = 0;
    for (const auto& type : displayTypes)
        if (_displayTypeIsHorizontalForTimeScopeDisplayType(timeScope, type)) count += qv_stackedChartSectionsCountForTimeScope(type, timeScope);
    return count;
}

int64_t QVInteractiveChartViewController::_countOfHorizontalSectionsForConfigurationManagerTimeScope(
    const QVGraphSeriesConfigurationManager& manager, XJTimeScope timeScope) const {
    // A manager with nothing for this scope yields an empty list, and so a count of 0.
    return _numHorizontalDisplayTypesForTimeScopeDisplayTypes(timeScope, manager.allDisplayTypesForZoom(timeScope).value_or(
                                                                             std::vector<XJDisplayTypeRef>{}));
}

// Common last step after the stacks change. The flag decides whether the axis date range is worked
// out again; overlays pass false so that the range on screen stays put.
void QVInteractiveChartViewController::_updateAfterConfigurationChangeIncludeDateAxis(bool includeDateAxis) {
    // The range is updated before the graph is marked, so the reload works with the new dates.
    if (includeDateAxis && _chartHasDateAxis()) _updateGraphViewAxisDateRange();
    if (auto graph = _graphView()) graph->setNeedsReloadSeries();
    _showHideNoGraphSeriesLabels();
    // The label is reset with no type, since the type it named may have just been removed.
    _updateSelectedSeriesLabel(nullptr);
}

// Public stack operations

void QVInteractiveChartViewController::replaceCurrentDisplayTypesWithTypesStackOffsetResetDateRange(
    const std::vector<XJDisplayTypeRef>& types, int64_t stackOffset, bool resetDateRange) {
    // Copies the shared pointer instead of binding a reference, so the manager stays alive through
    // the updates below even if the list is replaced meanwhile.
    const auto manager = managerAt(allGraphSeriesConfigurationManagers_, stackOffset);
    for (const auto& type : manager->allDisplayTypes()) manager->removeConfigurationsForDisplayType(*type);
    // Each new type is passed as a list of its own, so its horizontal count covers that type alone
    // and not its neighbours in the stack.
    for (const auto& type : types) _addDisplayTypeToConfigurationAllDisplayTypesConfigurationManager(type, {type}, *manager);
    _updateAfterConfigurationChangeIncludeDateAxis(resetDateRange);
    _automaticAutoScale();
    // The old selection may point at series that were just removed. Hiding the lollipop and
    // selecting null clears it, which also sets displayState_ back to 0.
    _hideLollipopAnimated();
    _setSelectedGraphSeriesAnimated(nullptr, true);
}

// Adds to what the stack already shows. Unlike a replacement, it keeps the date range and leaves
// the lollipop alone.
void QVInteractiveChartViewController::addOverlayDisplayTypeStackOffset(const XJDisplayTypeRef& displayType, int64_t stackOffset) {
    const auto manager = managerAt(allGraphSeriesConfigurationManagers_, stackOffset);
    _addDisplayTypeToConfigurationAllDisplayTypesConfigurationManager(displayType, {displayType}, *manager);
    _updateAfterConfigurationChangeIncludeDateAxis(false);
    _automaticAutoScale();
}

void QVInteractiveChartViewController::removeOverlayDisplayTypeStackOffset(const XJDisplayTypeRef& displayType, int64_t stackOffset) {
    const auto manager = managerAt(allGraphSeriesConfigurationManagers_, stackOffset);
    // A null type removes nothing, but the reload and the rescaling still run. An offset out of
    // range raises before anything is changed.
    if (displayType) manager->removeConfigurationsForDisplayType(*displayType);
    _updateAfterConfigurationChangeIncludeDateAxis(false);
    _automaticAutoScale();
}

// An offset out of range raises instead of returning an empty list, so an empty result means an
// existing stack without types.
std::vector<XJDisplayTypeRef> QVInteractiveChartViewController::currentDisplayTypesForStackOffset(int64_t stackOffset) const {
    return managerAt(allGraphSeriesConfigurationManagers_, stackOffset)->allDisplayTypes();
}

XJGraphSeriesRef QVInteractiveChartViewController::graphSeriesForDisplayTypeTimeScopeStackOffset(const XJDisplayTypeRef& displayType,
                                                                                                XJTimeScope timeScope,
                                                                                                int64_t stackOffset) const {
    // The offset is checked before the other arguments, so a bad one raises even when the type is
    // null or the scope invalid.
    const auto& manager = managerAt(allGraphSeriesConfigurationManagers_, stackOffset);
    if (!displayType || !XJTimeScopeIsValid(timeScope)) return nullptr;
    // A scope the chart does not offer has no series, even where its level is shared.
    const auto scopes = _chartTimeScopes();
    if (std::find(scopes.begin(), scopes.end(), timeScope) == scopes.end()) return nullptr;
    auto configuration = manager->configurationForDisplayTypeZoom(*displayType, timeScope);
    return configuration ? configuration->graphSeries() : nullptr;
}

// Answers the graph view's request for the series of one stack at one zoom. The zoom comes from
// the caller and need not be the current one. A zoom without configurations gives an empty list.
std::vector<XJGraphSeriesRef> QVInteractiveChartViewController::graphViewGraphSeriesForZoomStackOffset(XJGraphView&, XJTimeScope zoom,
                                                                                                      int64_t stackOffset) {
    const auto& manager = managerAt(allGraphSeriesConfigurationManagers_, stackOffset);
    auto series = manager->allGraphSeriesForZoom(zoom).value_or(std::vector<XJGraphSeriesRef>{});
    const auto types = manager->allDisplayTypesForZoom(zoom).value_or(std::vector<XJDisplayTypeRef>{});
    // Observers hear of the types before the graph view receives the series, so they can configure
    // them first. This happens on every request, so observers must cope with repeated calls. The
    // series list was taken beforehand, so a stack change made by an observer does not show in
    // this result.
    _notifyObservers([&](QVInteractiveChartViewObserver& observer) {
        observer.configureDisplayTypesTimeScopeStackOffset(types, zoom, stackOffset);
    });
    return series;
}

// Unit preferences

void QVInteractiveChartViewController::_unitPreferencesDidUpdate(const KQNotification& notification) {
    // Registered on the main queue; the notification's values are copied into the block.
    std::vector<XJObjectTypeRef> types;
    // Entries that are not object types are dropped, so the rules below are matched against real
    // types only.
    for (const KQValue& value : notification.userInfo.get(XJUnitPreferenceControllerUnitPreferenceChangedKey).arrayValue())
        if (auto type = kq::as<XJObjectType>(value.objectValue())) types.push_back(type);
    // Order matters: the scaling rules get their new unit first, then cached values are dropped,
    // and only then is the axis rescaled. Rescaling earlier would work with the old unit. The
    // visible range handler runs last, on the finished state.
    _updateAxisScalingRulesForUnitPreferenceChangesOfTypes(types);
    if (auto graph = _graphView()) graph->invalidateDataSourceCaches();
    _automaticAutoScale();
    _handleVisibleRangeChange();
}

void QVInteractiveChartViewController::_updateAxisScalingRulesForUnitPreferenceChangesOfTypes(const std::vector<XJObjectTypeRef>& types) {
    // Compares identifiers and not pointers, so a different object for the same type still
    // matches. Null entries are passed over.
    auto changed = [&](const XJObjectTypeRef& objectType) {
        return std::any_of(types.begin(), types.end(), [&](const auto& type) { return type && type->identifier() == objectType->identifier(); });
    };
    for (const auto& manager : allGraphSeriesConfigurationManagers_) {
        for (const auto& displayType : manager->allDisplayTypes()) {
            const auto& objectType = displayType->objectType();
            // Only quantity types are handled, and only those named in the change; other display
            // types keep their rules as they are.
            if (!kq::isKindOf<XJQuantityType>(objectType) || !changed(objectType)) continue;
            auto unit = profile_->unitController() ? profile_->unitController()->unitForDisplayType(displayType) : nullptr;
            // With no unit controller, or no unit for this type, the rule keeps the unit it had.
            if (!unit) continue;
            // Goes through every offered scope and not just the visible one. Otherwise a later
            // zoom change would bring up a series whose axis still scales in the old unit.
            for (XJTimeScope scope : _chartTimeScopes()) {
                auto configuration = manager->configurationForDisplayTypeZoom(*displayType, scope);
                if (!configuration || !configuration->graphSeries()) continue;
                auto* rule = dynamic_cast<XJInteractiveChartsAxisScalingRule*>(configuration->graphSeries()->axisScalingRule().get());
                // Rules of another class, or ones that do not accept a unit, are left untouched.
                if (rule && rule->respondsToSetUnit()) rule->setUnit(unit);
            }
        }
    }
}
