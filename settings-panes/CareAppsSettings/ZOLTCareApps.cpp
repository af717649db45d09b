/*
 * Builds two settings panes that meet at one stored number, the progress update frequency in
 * seconds. The main pane loads its rows from the bundle, rewords some of them for the watch's
 * capabilities, and hands the stand reminder group to either the notification rows or the
 * application group. The chooser pane turns a tapped row into seconds, saves them, pushes the key
 * to the watch and refreshes its parent. The chooser's check mark and the parent's summary both
 * read through storedFrequency(), so they agree on what a missing value means. The helpers in the
 * unnamed namespace serve both panes.
 */
#include "settings-panes/CareAppsSettings/ZOLTCareApps.h"

#include <set>

#include "platform/diagnostics/KQAggregateCounters.h"
#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQPluralStrings.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/settingskit/XTSpecifierDataSource.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/ui/UXNavigationController.h"

extern "C" {
const char ZOLTCareSettingsDomain[] = "com.orvane.veskalifestyle";
const char ZOLTCareSettingsProgressUpdateFrequencyKey[] = "ProgressUpdateFrequency";
const char ZOLTCareSettingsProgressUpdateFreqNoneID[] = "ZERO_HOURS_ID";
const char ZOLTCareSettingsProgressUpdateFreqTwoHoursID[] = "TWO_HOURS_ID";
const char ZOLTCareSettingsProgressUpdateFreqFourHoursID[] = "FOUR_HOURS_ID";
const char ZOLTCareSettingsProgressUpdateFreqSixHoursID[] = "SIX_HOURS_ID";
const char ZOLTCareSettingsProgressUpdateFreqEightHoursID[] = "EIGHT_HOURS_ID";
const char ZOLTCareSettingsProgressUpdateGroupID[] = "PROGRESS_UPDATE_GROUP_ID";
// Fills the number in the stand reminder footer. It is shown as text and sets no schedule here.
const int64_t kMinutesForStandReminder = 50;
}

namespace {

// In seconds: 14400 / 3600 = 4 hours. It has to equal one entry of kFrequencies, or a watch with
// nothing stored would show no checked row.
constexpr int64_t kDefaultFrequency = 14400;

// Ties a row identifier from the row file to the seconds that are stored for it. The identifier
// points at a static array and is not owned.
struct Frequency {
    const char* identifier;
    int64_t seconds;
};
// Naming, checking and storing all walk this table, so a new choice needs an entry here and a row
// with the same identifier in the row file. Zero seconds stands for no updates and selects its own
// texts.
constexpr Frequency kFrequencies[] = {{ZOLTCareSettingsProgressUpdateFreqNoneID, 0},
                                      {ZOLTCareSettingsProgressUpdateFreqTwoHoursID, 7200},
                                      {ZOLTCareSettingsProgressUpdateFreqFourHoursID, 14400},
                                      {ZOLTCareSettingsProgressUpdateFreqSixHoursID, 21600},
                                      {ZOLTCareSettingsProgressUpdateFreqEightHoursID, 28800}};

// Made once per process; the progress frequency is counted by the chooser.
const std::set<std::string>& countedSettings() {
    // Matched against a row's XTKeyNameKey property, letter for letter. A key that is not listed
    // is still written, just not counted.
    static const std::set<std::string> keys{"EnableStandReminders", "ProgressUpdateFrequency", "EnableGoalCompletions",
                                            "EnableAchievements",   "EnableWeeklySummary",     "EnableProgressUpdates",
                                            "KinloopEnableNotifications", "EnableRemoteAchievements",
                                            "FirstDayOfFitnessWeek"};
    return keys;
}

// Looked up through the main pane's class, and used by the chooser too, so both take their texts
// from the same bundle.
std::shared_ptr<KQBundle> paneBundle() { return KQBundle::bundleForClass(ZOLTCareAppsSettingsController::kqClass()); }

// Without a bundle the key itself is returned. For keys such as PROGRESS_UPDATE_%@ the placeholder
// survives, so formatting still has a place for the hours.
std::string text(const std::string& key, const std::string& table) {
    auto bundle = paneBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, table) : key;
}

// Integer division drops part hours: 7200 gives 2, 5400 gives 1, and anything under 3600 gives 0.
std::string hoursText(int64_t seconds) { return KQLocalizedInteger(seconds / 3600); }

// Returns the first match, or null when the row file has no such row. Callers test the result and
// leave out the rewording.
XTSpecifierRef findRow(const std::vector<XTSpecifierRef>& rows, const std::string& identifier) {
    for (const auto& row : rows)
        if (row->identifier() == identifier) return row;
    return nullptr;
}

// Appended to a string key to pick the wheelchair wording. It is empty for other watches, which
// leaves the plain key.
std::string wheelchairSuffix() {
    return XKTDeviceHasCapabilityForString(ZOLTWheelchairCapability) ? XJHealthStore::localizationStringAdditionForWheelchairUser()
                                                                     : std::string();
}

// The strings table is the same for both row files, so CareAppsGroupSettings rows also find their
// texts in CareAppsSettings.
std::vector<XTSpecifierRef> loadRows(const std::string& name, const std::shared_ptr<KQObject>& target) {
    return XTSpecifierDataSource::loadSpecifiersFromPlistInBundleTargetStringsTable(name, paneBundle(), target, "CareAppsSettings");
}

// Synchronizes before reading, then uses the exists flag to tell a missing key from a stored zero:
// missing gives 14400, while a stored 0 stays 0 and means no updates.
int64_t storedFrequency(QEJDomainAccessor& accessor) {
    accessor.synchronize();
    bool exists = false;
    int64_t value = accessor.integerForKey(ZOLTCareSettingsProgressUpdateFrequencyKey, &exists);
    return exists ? value : kDefaultFrequency;
}

}  // namespace

std::shared_ptr<ZOLTCareAppsSettingsController> ZOLTCareAppsSettingsController::init() {
    // Plain new, because the constructor is protected and std::make_shared could not reach it.
    auto pane = std::shared_ptr<ZOLTCareAppsSettingsController>(new ZOLTCareAppsSettingsController());
    pane->_initNotificationAppController();
    pane->navigationItem()->setTitle(pane->localizedPaneTitle());
    return pane;
}

std::string ZOLTCareAppsSettingsController::localizedPaneTitle() { return text("PANE_TITLE", "CareAppsSettings"); }

// Loads fresh rows at every call, so the wording follows the capabilities at that moment. Both
// places that can show the group get it from here.
std::vector<XTSpecifierRef> ZOLTCareAppsSettingsController::_groupSpecifiers() {
    auto rows = loadRows("CareAppsGroupSettings", std::static_pointer_cast<KQObject>(shared_from_this()));
    std::string suffix = wheelchairSuffix();
    if (auto label = findRow(rows, "STAND_REMINDERS_ENABLED_LABEL"))
        label->setName(text("STAND_REMINDERS_ENABLED_LABEL" + suffix, "CareAppsSettings"));
    if (auto footer = findRow(rows, "STAND_REMINDERS_ENABLED_FOOTER")) {
        // The number goes through the fitness formatter rather than std::to_string, so 50.0 reads
        // as 50 in the footer.
        auto formatting = KVUIFormattingManager::initWithUnitManager(KVUIUnitManager::initWithHealthStore(nullptr));
        footer->setPropertyForKey(KQFormat(text("STAND_REMINDERS_ENABLED_FOOTER" + suffix, "CareAppsSettings"),
                                           formatting->stringWithNumberDecimalPrecision(double(kMinutesForStandReminder), 1)),
                                  XTFooterTextGroupKey);
    }
    return rows;
}

// Works as a pair with applicationGroupSpecifiers(): both test alertingMode(), and for a given
// mode exactly one of them supplies the stand reminder group. Change the two conditions together,
// or the group shows twice or not at all.
std::optional<std::vector<XTSpecifierRef>> ZOLTCareAppsSettingsController::notificationApplicationSpecifiers() {
    auto rows = loadRows("CareAppsSettings", std::static_pointer_cast<KQObject>(shared_from_this()));
    // Coaching and wheelchair wording combine: the coaching key gets the wheelchair suffix on top,
    // so the strings table needs both forms.
    if (XJBehavior::activePairedWatchHasSmartFitnessCoaching())
        if (auto footer = findRow(rows, "GOAL_COMPLETIONS_ENABLED_FOOTER"))
            footer->setPropertyForKey(text("GOAL_COMPLETIONS_ENABLED_FOOTER_SMART_COACH" + wheelchairSuffix(), "CareAppsSettings"),
                                      XTFooterTextGroupKey);
    if (alertingMode() != 0) {
        // Inserted as a block at the front, which keeps the group's footer row ahead of the label
        // it belongs to.
        auto group = _groupSpecifiers();
        rows.insert(rows.begin(), group.begin(), group.end());
    }
    return rows;
}

std::optional<std::vector<XTSpecifierRef>> ZOLTCareAppsSettingsController::applicationGroupSpecifiers() {
    if (alertingMode() != 0) return std::nullopt;
    return _groupSpecifiers();
}

void ZOLTCareAppsSettingsController::setPreferenceValueSpecifier(const KQValue& value, const XTSpecifierRef& specifier) {
    std::string key = specifier ? specifier->propertyForKey(XTKeyNameKey).stringValue() : std::string();
    // The empty key test comes first because a null specifier yields an empty key, and the later
    // terms dereference the specifier. The comparison has to run before the base writes, while the
    // row can still hold the old value. Turning goal completions off counts under a name ending in
    // EnableGoalCompletions.0.
    if (!key.empty() && !value.isNil() && countedSettings().count(key) && !(value == specifier->propertyForKey(XTValueKey)))
        KQAggregateCounters::addValue("com.orvane.veskalifestyle.setting." + key + "." + std::to_string(value.integerValue()), 1);
    XKTNotificationAppController::setPreferenceValueSpecifier(value, specifier);
}

KQ_REGISTER_CLASS(ZOLTCareAppsSettingsController)
KQ_REGISTER_METHOD(ZOLTCareAppsSettingsController, "getProgressUpdateFrequency:",
                   [](ZOLTCareAppsSettingsController&, const KQArray&) {
                       // Ignores both arguments: the summary comes from the stored value, so the
                       // chooser need not be open.
                       return ZOLTCareAppsProgressUpdatesSettingsController::progressUpdateFrequency();
                   })

std::shared_ptr<ZOLTCareAppsProgressUpdatesSettingsController> ZOLTCareAppsProgressUpdatesSettingsController::init() {
    auto page = std::shared_ptr<ZOLTCareAppsProgressUpdatesSettingsController>(new ZOLTCareAppsProgressUpdatesSettingsController());
    page->_initNotificationAppController();
    // The tap handler calls this manager without a null test, so it has to be set before a row can
    // be picked.
    page->syncManager_ = QEJManager::init();
    return page;
}

std::string ZOLTCareAppsProgressUpdatesSettingsController::localizedPaneTitle() {
    return text("PROGRESS_UPDATE_PANE_TITLE", "ProgressUpdateFrequency");
}

// Gives the identifier of the bundle that holds the panes, unlike the main pane, which returns the
// activity app's fixed one.
std::string ZOLTCareAppsProgressUpdatesSettingsController::applicationBundleIdentifier() {
    auto bundle = paneBundle();
    return bundle ? bundle->bundleIdentifier() : std::string();
}

// Created on first use and then kept. While creation gives null, the next call tries again, so
// callers test the result before using it.
const std::shared_ptr<QEJDomainAccessor>& ZOLTCareAppsProgressUpdatesSettingsController::domainAccessor() {
    if (!domainAccessor_) domainAccessor_ = QEJDomainAccessor::initWithDomainOrNoWatch(ZOLTCareSettingsDomain);
    return domainAccessor_;
}

std::vector<XTSpecifierRef> ZOLTCareAppsProgressUpdatesSettingsController::specifiers() {
    // Rows are built once and served from the cache. A new stored value becomes visible only after
    // the rows are rebuilt, which is why the tap handler reloads.
    if (hasSpecifiers()) return mutableSpecifiers();
    auto rows = loadSpecifiersFromPlistNameTarget("ProgressUpdateFrequency", std::static_pointer_cast<KQObject>(shared_from_this()));
    for (const auto& f : kFrequencies)
        if (auto row = findRow(rows, f.identifier))
            row->setName(f.seconds == 0 ? text("PROGRESS_UPDATE_NONE", "ProgressUpdateFrequency")
                                        : KQFormat(text("PROGRESS_UPDATE_%@", "ProgressUpdateFrequency"), hoursText(f.seconds)));
    // With no accessor the page still opens and shows the four hour default as checked.
    int64_t current = domainAccessor() ? storedFrequency(*domainAccessor()) : kDefaultFrequency;
    if (auto group = findRow(rows, ZOLTCareSettingsProgressUpdateGroupID)) {
        // A stored value that is none of the five checks no row; its footer shows its truncated hours.
        XTSpecifierRef checked;
        for (const auto& f : kFrequencies)
            if (f.seconds == current) checked = findRow(rows, f.identifier);
        // Holds the row object itself, not its identifier, so it has to come from the rows being
        // returned. An empty value means no row is checked.
        group->setPropertyForKey(checked ? KQValue(checked) : KQValue(), XTRadioGroupCheckedSpecifierKey);
        group->setPropertyForKey(current == 0 ? text("PROGRESS_UPDATE_GROUP_FOOTER_NONE", "ProgressUpdateFrequency")
                                              : KQFormat(text("PROGRESS_UPDATE_GROUP_FOOTER_FORMAT_%@", "ProgressUpdateFrequency"),
                                                         hoursText(current)),
                                 XTFooterTextGroupKey);
    }
    navigationItem()->setTitle(localizedPaneTitle());
    mutableSpecifiers() = rows;
    return mutableSpecifiers();
}

void ZOLTCareAppsProgressUpdatesSettingsController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    for (const auto& f : kFrequencies) {
        // A row outside the table, or a missing accessor, stores nothing, yet the reload and the
        // base call below still happen.
        if (!row || row->identifier() != f.identifier || !domainAccessor()) continue;
        domainAccessor()->setIntegerForKey(f.seconds, ZOLTCareSettingsProgressUpdateFrequencyKey);
        // Saved before the push, so the sync does not run ahead of the new value.
        domainAccessor()->synchronize();
        syncManager_->synchronizeVeskaDomainKeys(ZOLTCareSettingsDomain, KQSet{std::string(ZOLTCareSettingsProgressUpdateFrequencyKey)});
        KQAggregateCounters::addValue("com.orvane.veskalifestyle.setting.ProgressUpdateFrequency." + std::to_string(f.seconds), 1);
        break;
    }
    // Rebuilds the rows from the store, which moves the check mark and rewrites the footer. The
    // parent's row is then reloaded so that its summary follows.
    reloadSpecifiers();
    if (auto parent = std::dynamic_pointer_cast<XTListController>(parentController())) parent->reloadSpecifier(specifier());
    XKTNotificationAppController::tableViewDidSelectRowAtIndexPath(table, path);
}

// Static, with its own accessor, so the main pane can ask without a chooser page. A stored 21600
// gives 6 hours in the SELECTED_PROGRESS_UPDATE_%@ text, which is a separate string from the one
// naming the rows.
std::string ZOLTCareAppsProgressUpdatesSettingsController::progressUpdateFrequency() {
    auto accessor = QEJDomainAccessor::initWithDomainOrNoWatch(ZOLTCareSettingsDomain);
    int64_t value = accessor ? storedFrequency(*accessor) : kDefaultFrequency;
    if (value == 0) return text("PROGRESS_UPDATE_NONE", "ProgressUpdateFrequency");
    return KQFormat(text("SELECTED_PROGRESS_UPDATE_%@", "ProgressUpdateFrequency"), hoursText(value));
}

KQ_REGISTER_CLASS(ZOLTCareAppsProgressUpdatesSettingsController)
