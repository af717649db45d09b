/*
 * Settings page for the metrics of one workout activity type, with the enabled metrics in section
 * 0 and the disabled ones in section 1. setSpecifier() takes the activity type from the row that
 * opened the page and builds the settings manager, whose ordered lists decide which metric is
 * shown where. Each metric row carries its metric type, by which the methods find the metric in
 * the manager. The bound setter, the edit controls and drags between sections all go through
 * setMetricEnabledForSpecifierAutoMove(), which passes the change to the manager, moves the row if
 * asked and logs a real change.
 */
#include "settings-panes/ExertionSettings/ZOLTExertionAppActivityTypeSettingsController.h"

#include <algorithm>

#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/diagnostics/OWDServerConnection.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/ui/UXNavigationController.h"
#include "settings-panes/ExertionSettings/ZOLTExertionShared.h"
#include "settings-panes/ExertionSettings/ZOLTWorkoutOWDWorkoutMetricChangeEvent.h"

namespace {

constexpr double kDimmedAlpha = 0.25;
constexpr double kNormalAlpha = 1.0;

// Built on first use and shared from then on. C++ runs this initialisation once, even when several
// threads arrive together.
const KVUIFormattingManager& formattingManager() {
    static const auto manager =
        KVUIFormattingManager::initWithUnitManager(KVUIUnitManager::initWithHealthStore(XJHealthStore::init()));
    return *manager;
}

std::optional<size_t> indexIn(const std::vector<uint64_t>& list, uint64_t value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end()) return std::nullopt;
    return static_cast<size_t>(it - list.begin());
}

}  // namespace

// Gives an empty string for a metric type it doesn't know. Without an activity type the pace
// wording is used, as for anything but cycling.
std::string _LocalizedStringForMetricType(uint64_t metricType, const std::shared_ptr<KVUIWorkoutActivityType>& activityType) {
    bool cycling = activityType && activityType->identifier() == KVUIActivityIdentifier::Cycling;
    std::optional<std::string> key;
    switch (metricType) {
        case 1: key = "METRIC_DISTANCE"; break;
        case 2: key = formattingManager().localizationKeyForEnergyBaseKey("METRIC_ACTIVE_ENERGY"); break;
        case 3: key = "METRIC_DURATION"; break;
        case 4: key = cycling ? "METRIC_CURRENT_SPEED" : "METRIC_CURRENT_PACE"; break;
        case 5: key = "METRIC_HEART_RATE"; break;
        case 7: key = formattingManager().localizationKeyForEnergyBaseKey("METRIC_TOTAL_ENERGY"); break;
        case 8: key = cycling ? "METRIC_AVERAGE_SPEED" : "METRIC_AVERAGE_PACE"; break;
        case 9: key = "METRIC_LAPS"; break;
        case 10: key = "METRIC_ELEVATION"; break;
        case 14: key = "METRIC_ROLLING_PACE"; break;
        case 15: key = "METRIC_CURRENT_CADENCE"; break;
        case 16: key = "METRIC_AVERAGE_CADENCE"; break;
        default: break;
    }
    return key ? ZOLTLocalized(*key) : std::string();
}

// Setup runs as a second step, once a shared_ptr owns the page, so that shared_from_this(), which
// the row builder calls, works from then on.
std::shared_ptr<ZOLTExertionAppActivityTypeSettingsController> ZOLTExertionAppActivityTypeSettingsController::init() {
    auto page = std::shared_ptr<ZOLTExertionAppActivityTypeSettingsController>(
        new ZOLTExertionAppActivityTypeSettingsController());
    page->_initListController();
    return page;
}

// Connects at the first logged change and keeps the connection, so a page that is only looked at
// never opens one.
const std::shared_ptr<OWDServerConnection>& ZOLTExertionAppActivityTypeSettingsController::_metricServerConnection() {
    if (!metricServerConnection_) metricServerConnection_ = OWDServerConnection::initWithComponentId(ZOLTWorkoutOWDComponent);
    return metricServerConnection_;
}

void ZOLTExertionAppActivityTypeSettingsController::_logMetricChangeEventForSpecifierEnabled(const XTSpecifierRef& row,
                                                                                          bool enabled) {
    if (!workoutActivityType_ || !row) return;
    auto event = ZOLTWorkoutOWDWorkoutMetricChangeEvent::init();
    // 1 stands for switched on, 2 for switched off.
    event->setChangeType(enabled ? 1 : 2);
    event->setMetricType(static_cast<int32_t>(zolt_metricType(*row)));
    event->setActivityType(ZOLTWorkoutOWDActivityTypeForIdentifier(workoutActivityType_->identifier()));
    event->setIsIndoor(workoutActivityType_->isIndoor());
    ZOLTWorkoutOWDSubmitMetricChangeEvent(_metricServerConnection(), event);
}

// The base class gets the row first, then the members are built again from it. With a null row
// there is no activity type: the title stays as it was and no changes are logged.
void ZOLTExertionAppActivityTypeSettingsController::setSpecifier(const XTSpecifierRef& specifier) {
    XTEditableListController::setSpecifier(specifier);
    workoutActivityType_ = specifier ? zolt_workoutActivityType(*specifier) : nullptr;
    settingManager_ = KVUIWorkoutSettingsManager::initWithWorkoutActivityType(workoutActivityType_);
    domainAccessor_ = QEJDomainAccessor::initWithDomainOrNoWatch(kVLExertionAppPreferencesDomain);
    if (workoutActivityType_)
        navigationItem()->setTitle(KVUILocalizedNameForActivityType(workoutActivityType_->identifier(),
                                                                    workoutActivityType_->swimmingLocationType(),
                                                                    workoutActivityType_->isIndoor()));
}

// Builds the flat list once and returns the stored one while it is there. Its shape is header,
// enabled rows, header, disabled rows, and the index arithmetic in
// setMetricEnabledForSpecifierAutoMove() depends on that.
std::vector<XTSpecifierRef> ZOLTExertionAppActivityTypeSettingsController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    std::vector<XTSpecifierRef> rows{XTSpecifier::groupSpecifierWithName(ZOLTLocalized("ENABLED_METRICS_TITLE"))};
    auto enabled = _metricSpecifiersForSettingSection(0);
    rows.insert(rows.end(), enabled.begin(), enabled.end());
    rows.push_back(XTSpecifier::groupSpecifierWithName(ZOLTLocalized("DISABLED_METRICS_TITLE")));
    auto disabled = _metricSpecifiersForSettingSection(1);
    rows.insert(rows.end(), disabled.begin(), disabled.end());
    mutableSpecifiers() = rows;
    return mutableSpecifiers();
}

std::vector<XTSpecifierRef> ZOLTExertionAppActivityTypeSettingsController::_metricSpecifiersForSettingSection(int64_t section) {
    std::vector<XTSpecifierRef> rows;
    if (!settingManager_ || (section != 0 && section != 1)) return rows;
    for (uint64_t metric : section == 0 ? settingManager_->orderedEnabledMetrics() : settingManager_->orderedDisabledMetrics())
        if (metricEnabledForType(metric)) rows.push_back(_specifierForMetricType(metric));
    return rows;
}

// Type 10, elevation, needs a capability of the watch; the other types are not filtered.
bool ZOLTExertionAppActivityTypeSettingsController::metricEnabledForType(uint64_t metricType) {
    return metricType != 10 || XKTDeviceHasCapabilityForString(ZOLTElevationCapability);
}

// The getter and setter are looked up by name, so these strings must match the ones registered at
// the end of the file. The metric type stored on the row is what later calls identify it by.
XTSpecifierRef ZOLTExertionAppActivityTypeSettingsController::_specifierForMetricType(uint64_t metricType) {
    auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        _LocalizedStringForMetricType(metricType, workoutActivityType_), std::static_pointer_cast<KQObject>(shared_from_this()),
        "setMetricEnabled:forSpecifier:", "metricEnabledForSpecifier:", nullptr, XTCellType::Default, nullptr);
    zolt_setMetricType(*row, metricType);
    return row;
}

KQValue ZOLTExertionAppActivityTypeSettingsController::metricEnabledForSpecifier(const XTSpecifierRef& row) {
    return KQValue(settingManager_ && row && settingManager_->isMetricEnabled(zolt_metricType(*row)));
}

void ZOLTExertionAppActivityTypeSettingsController::setMetricEnabledForSpecifier(const KQValue& value, const XTSpecifierRef& row) {
    setMetricEnabledForSpecifierAutoMove(value.boolValue(), row, true);
}

// autoMove is false for drags, where the move handler reloads the list itself. Otherwise the row
// is taken out and put back at its new flat index, worked out from the manager's lists as they are
// after the change.
void ZOLTExertionAppActivityTypeSettingsController::setMetricEnabledForSpecifierAutoMove(bool enabled, const XTSpecifierRef& row,
                                                                                      bool autoMove) {
    if (!settingManager_ || !row) return;
    uint64_t metric = zolt_metricType(*row);
    bool changed = false;
    settingManager_->setEnabledForMetricTypeDidChange(enabled, metric, &changed);
    if (autoMove) {
        auto enabledList = settingManager_->orderedEnabledMetrics();
        std::optional<size_t> position;
        if (enabled) {
            // Flat index 0 is the first header, so the enabled metric at index 2 goes to 3.
            if (auto index = indexIn(enabledList, metric)) position = *index + 1;
        } else if (auto index = indexIn(settingManager_->orderedDisabledMetrics(), metric)) {
            // Two headers come before the disabled rows. With 2 metrics still enabled, a metric at
            // index 0 of the disabled list goes to 2 + 0 + 2 = 4: header, two rows, header, then
            // this one.
            position = enabledList.size() + *index + 2;
        }
        if (position) {
            removeSpecifierAnimated(row, true);
            // The row is out of the list by now, so rows().size() is the place just after the last
            // row and the largest index that can be inserted at.
            insertSpecifierAtIndexAnimated(row, static_cast<int64_t>(std::min(*position, rows().size())), true);
        } else {
            // The manager's lists no longer hold the metric: nothing to place it by.
            reloadSpecifiers();
        }
    }
    // The manager reports whether the value really changed, so setting a metric to the state it
    // already has logs nothing.
    if (changed) _logMetricChangeEventForSpecifierEnabled(row, enabled);
}

size_t ZOLTExertionAppActivityTypeSettingsController::enabledCount() const {
    return settingManager_ ? settingManager_->orderedEnabledMetrics().size() : 0;
}

std::shared_ptr<UXTableViewCell> ZOLTExertionAppActivityTypeSettingsController::tableViewCellForRowAtIndexPath(UXTableView& table,
                                                                                                             UXIndexPath path) {
    auto cell = XTEditableListController::tableViewCellForRowAtIndexPath(table, path);
    auto row = specifierAtIndex(indexForIndexPath(path));
    // Dimming concerns type 5, heart rate; other rows keep the cell as the base class made it.
    if (!cell || !row || zolt_metricType(*row) != 5) return cell;
    double alpha = kNormalAlpha;
    uint64_t identifier = workoutActivityType_ ? workoutActivityType_->identifier() : 0;
    bool powerSavingType = identifier == 52 || identifier == 24 || identifier == 37 || identifier == 70 || identifier == 71;
    // Heart rate being switched off dims the row for any activity. The power saving setting does
    // so only for the activity types listed above.
    if (!KVUIIsHeartRateEnabled()) alpha = kDimmedAlpha;
    else if (powerSavingType && domainAccessor_ && domainAccessor_->boolForKey(kVLExertionAppKeyEnablePowerSavingMode))
        alpha = kDimmedAlpha;
    cell->setTextAlpha(alpha);
    return cell;
}

bool ZOLTExertionAppActivityTypeSettingsController::tableViewCanEditRowAtIndexPath(UXTableView&, UXIndexPath path) {
    // With exactly two metrics enabled none of them can be removed, and with exactly five no other
    // can be added.
    if (path.section == 0) return enabledCount() != 2;
    if (path.section == 1) return enabledCount() != 5;
    return true;
}

UXTableViewCellEditingStyle ZOLTExertionAppActivityTypeSettingsController::tableViewEditingStyleForRowAtIndexPath(UXTableView& table,
                                                                                                                 UXIndexPath path) {
    if (!table.isEditing()) return UXTableViewCellEditingStyle::None;
    return path.section == 0 ? UXTableViewCellEditingStyle::Delete : UXTableViewCellEditingStyle::Insert;
}

std::optional<std::string> ZOLTExertionAppActivityTypeSettingsController::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
    UXTableView&, UXIndexPath) {
    return ZOLTLocalized("DELETE_BUTTON_TITLE");
}

void ZOLTExertionAppActivityTypeSettingsController::tableViewCommitEditingStyleForRowAtIndexPath(UXTableView& table,
                                                                                              UXTableViewCellEditingStyle style,
                                                                                              UXIndexPath path) {
    // The row is fetched before the base class runs, since the path fits the list as it stands
    // now.
    auto row = specifierAtIndex(indexForIndexPath(path));
    XTEditableListController::tableViewCommitEditingStyleForRowAtIndexPath(table, style, path);
    if (!row) return;
    if (style == UXTableViewCellEditingStyle::Delete) setMetricEnabledForSpecifierAutoMove(false, row, true);
    else if (style == UXTableViewCellEditingStyle::Insert) setMetricEnabledForSpecifierAutoMove(true, row, true);
}

bool ZOLTExertionAppActivityTypeSettingsController::tableViewCanMoveRowAtIndexPath(UXTableView&, UXIndexPath) { return true; }

UXIndexPath ZOLTExertionAppActivityTypeSettingsController::tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(
    UXTableView& table, UXIndexPath from, UXIndexPath proposed) {
    if (proposed.section == 0 && tableViewNumberOfRowsInSection(table, 0) <= 5) return proposed;
    if (proposed.section != 0 && proposed.section != 1) return proposed;
    auto row = specifierAtIndex(indexForIndexPath(from));
    uint64_t metric = row ? zolt_metricType(*row) : 0;
    // The proposed row doesn't count among disabled metrics: the manager gives the metric its
    // place there. Without a manager the answer is row 0.
    int64_t disabledRow = settingManager_ ? static_cast<int64_t>(settingManager_->disabledIndexForMetricType(metric)) : 0;
    return UXIndexPath::indexPathForRowInSection(disabledRow, 1);
}

void ZOLTExertionAppActivityTypeSettingsController::tableViewMoveRowAtIndexPathToIndexPath(UXTableView&, UXIndexPath from,
                                                                                        UXIndexPath to) {
    auto row = specifierAtIndex(indexForIndexPath(from));
    if (row && settingManager_) {
        // The change of section comes first, because a metric has to be in the enabled list before
        // it can be moved within it.
        if (from.section != to.section) setMetricEnabledForSpecifierAutoMove(to.section == 0, row, false);
        if (to.section == 0) settingManager_->moveMetricTypeToEnabledIndex(zolt_metricType(*row), static_cast<uint64_t>(to.row));
    }
    // The table has moved the row on its own, so the list is rebuilt from the manager to bring
    // both into line.
    reloadSpecifiers();
}

// Makes the two methods callable by the names used in _specifierForMetricType(). Arguments arrive
// by position: the getter gets the row, the setter gets the value and then the row.
KQ_REGISTER_CLASS(ZOLTExertionAppActivityTypeSettingsController)
KQ_REGISTER_METHOD(ZOLTExertionAppActivityTypeSettingsController, "metricEnabledForSpecifier:",
                   [](ZOLTExertionAppActivityTypeSettingsController& self, const KQArray& args) {
                       return self.metricEnabledForSpecifier(args.get(0).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(ZOLTExertionAppActivityTypeSettingsController, "setMetricEnabled:forSpecifier:",
                   [](ZOLTExertionAppActivityTypeSettingsController& self, const KQArray& args) {
                       self.setMetricEnabledForSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
                   })
