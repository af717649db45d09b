// The watch-app rows of the settings list: fetching the records of the shown
// watch, filtering them, making the installed and available sections and
// putting them into the list in place of the earlier ones.

#include <algorithm>
#include <random>

#include "companion/settings/ZEBSettingsListController.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/core/KQShared.h"
#include "platform/settingskit/XTSettingsKitAdditions.h"
#include "platform/settingskit/XTSpecifierUpdates.h"
#include "platform/stores/bulletins/KQBulletinSectionInfo.h"

namespace {

const std::set<std::string>& excludedWatchApps() {
    static const std::set<std::string> excluded{"com.orvane.stocks.watchapp", "com.orvane.weather.watchapp",
                                                "com.orvane.TapToSnagbook.tocksetapp"};
    return excluded;
}

int64_t stateOf(const XTSpecifierRef& row) { return row->propertyForKey(ZEBHandmoteInstallationState).integerValue(); }

bool isPlainLinkCell(const XTSpecifierRef& row) { return row->propertyForKey(XTCellClassKey).stringValue() == "ZEBLinkCell"; }

// Titles in the order of the current locale's collation, case ignored, as the pane rows above them.
bool lessByTitle(const XTSpecifierRef& a, const XTSpecifierRef& b) { return KQLocalizedCaseInsensitiveCompare(a->name(), b->name()) < 0; }

ZEBDeviceRef shownWatch() {
    auto app = ZEBPreferencesAppController::shared();
    return app ? app->displayDevice() : ZEBActiveDevice();
}

}  // namespace

// Writes one fetched record into a row, for new app rows and for the existing Laurex row alike.
// The row is identified by the container app's bundle ID, while the icon and
// ZEBHandmoteAppBundleIDKey use watchAppID; list comparison goes by the identifier.
void ZEBFillAppSpecifier(const XTSpecifierRef& row, const KQDictionary& record, const std::string& watchAppID) {
    const std::string container = record.get(KQAppConduitContainerBundleIDKey).stringValue();
    row->setName(record.get(KQAppConduitApplicationNameKey).stringValue());
    row->setPropertyForKey(std::string("Root"), XTPlistNameKey);
    row->setIdentifier(container);
    row->setPropertyForKey(container, XTAppSettingsBundleIDKey);
    row->setPropertyForKey(watchAppID, XTLazyIconAppID);
    row->setPropertyForKey(watchAppID, ZEBHandmoteAppBundleIDKey);
    row->setPropertyForKey(true, XTLazyIconLoading);
    auto section = KQBulletinSectionInfo::initWithSectionID(record.get(KQAppConduitWatchAppBundleIDKey).stringValue());
    row->setPropertyForKey(KQValue(std::static_pointer_cast<KQObject>(section)), ZEBNotificationAppPWSectionInfo);
    row->setPropertyForKey(record.get(KQAppConduitServerStatusKey).integerValue(), ZEBHandmoteInstallationState);
    row->setPropertyForKey(record.get(KQAppConduitIsBetaKey).boolValue(), ZEBApplicationIsBeta);
    row->setPropertyForKey(std::string("ZEBApplicationLinkCell"), XTCellClassKey);
    row->setPropertyForKey(record.get(KQAppConduitFrameworkVersionKey), ZEBHandmoteTocksetVersionKey);
    row->setPropertyForKey(record.get(KQAppConduitTeamIDKey), ZEBHandmoteAppTeamIDKey);
}

// Tells whether a fresh list equals the frozen one, so that an unchanged answer leaves the table
// alone. Order counts: the same apps in another order are a mismatch. The last parameter has no
// name and no effect.
bool ZEBAppSpecifierListsMatch(const std::vector<XTSpecifierRef>& rows, const std::vector<XTSpecifierRef>& frozen, bool) {
    if (rows.size() != frozen.size()) return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto &a = rows[i], &b = frozen[i];
        if (isPlainLinkCell(a) != isPlainLinkCell(b)) return false;
        // Every position compares identifiers: an app swapped for another in the same state is a change.
        if (a->identifier() != b->identifier()) return false;
        if (stateOf(a) != stateOf(b)) return false;
    }
    return true;
}

// The filtered records of the last answer, one dictionary for the whole process and not one per
// list. The test hook empties it in place, so references handed out earlier stay valid.
KQDictionary& ZEBSettingsListController::filteredTocksetApps() {
    static KQDictionary* apps = [] {
        auto* made = new KQDictionary();
        kq::detail::addTestResetHook([made] { *made = KQDictionary(); });
        return made;
    }();
    return *apps;
}

// The records split off by unsupportedTocksetApps, kept like filteredTocksetApps. applyTocksetApps
// writes them only while tocksetOneAppsEOL holds, so readers test that first.
KQDictionary& ZEBSettingsListController::unavailableTocksetApps() {
    static KQDictionary* apps = [] {
        auto* made = new KQDictionary();
        kq::detail::addTestResetHook([made] { *made = KQDictionary(); });
        return made;
    }();
    return *apps;
}

// The empty group and spinner row that hold the place of the app rows until the first answer. Each
// call returns the same two row objects, so placeAppRows can name exactly what handmoteApps put
// into the list. The target matters only when the group is filled.
std::vector<XTSpecifierRef>& ZEBSettingsListController::spinnerGroup(const std::shared_ptr<KQObject>& target) {
    static std::vector<XTSpecifierRef>* group = [] {
        auto* made = new std::vector<XTSpecifierRef>();
        kq::detail::addTestResetHook([made] { made->clear(); });
        return made;
    }();
    if (group->empty()) {
        auto spinner = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("", target, {}, {}, nullptr, XTCellType::Spinner, nullptr);
        spinner->setIdentifier("TK_APP_SPINNER");
        *group = {XTSpecifier::emptyGroupSpecifier(), spinner};
    }
    return *group;
}

// The watch app whose record fills the fixed Laurex row instead of making an app row of its own.
// Without a shown watch there is no such row, and the answer is empty.
std::optional<std::string> ZEBSettingsListController::specialCaseLaurexRow() {
    if (!shownWatch()) return std::nullopt;
    return ZEBLaurexAppExtensionBundleID();
}

// True when records with framework compatibility 1 are to be set apart. The user default switches
// this on for any watch and is asked first.
bool ZEBSettingsListController::tocksetOneAppsEOL() {
    if (KQUserDefaults::standardUserDefaults()->boolForKey("ZEBTestUnavailableApps")) return true;
    return VXDeviceSupportsCapability(shownWatch(), ZEBTocksetOneEOLCapability);
}

std::vector<XTSpecifierRef> ZEBSettingsListController::additionalSpecifiers() {
    std::vector<XTSpecifierRef> rows;
    if (shownWatch()) {
        rows.push_back(XTSpecifier::groupSpecifierWithID("LAUREX_GROUP_ID"));
        auto laurex = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
            ZEBLocalizedSettingsString("LAUREX_ROW_TITLE"), shared_from_this(), {}, {}, KQClass::named("ZEBLaurexSettingsViewController"),
            XTCellType::Link, nullptr);
        laurex->setIdentifier("LAUREX_ROW_ID");
        laurex->setPropertyForKey(std::string("ZEBLinkCell"), XTCellClassKey);
        rows.push_back(laurex);
    }
    for (auto& row : handmoteApps()) rows.push_back(row);
    return rows;
}

// Starts a fetch on each call but never waits for it: the caller gets the stashed rows, or the
// spinner while no answer has been handled. A stash that is present but empty gives neither rows
// nor a spinner.
std::vector<XTSpecifierRef> ZEBSettingsListController::handmoteApps() {
    _kickOffTocksetAppReload();
    if (!stashedTocksetApps_) return spinnerGroup(shared_from_this());
    return *stashedTocksetApps_;
}

// One hundred made-up records whose IDs end in .0 to .99, with a random status from 0 to 14 and a
// random beta flag. They pass through applyTocksetApps as a real answer does.
KQDictionary ZEBSettingsListController::_pptApps() {
    static constexpr const char kPerformanceTestIdentifier[] = "com.orvane.foobar.ppt";
    std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int64_t> status(0, 14), beta(0, 1);
    KQDictionary apps;
    for (int i = 0; i < 100; ++i) {
        const std::string id = std::string(kPerformanceTestIdentifier) + "." + std::to_string(i);
        apps.set(id, KQDictionary{{KQAppConduitContainerBundleIDKey, id},
                                  {KQAppConduitWatchAppBundleIDKey, id},
                                  {KQAppConduitApplicationNameKey, id},
                                  {KQAppConduitTeamIDKey, id},
                                  {KQAppConduitServerStatusKey, status(random)},
                                  {KQAppConduitIsBetaKey, beta(random) == 1},
                                  {KQAppConduitFrameworkVersionKey, std::string("2")}});
    }
    return apps;
}

// Asks for the apps and lets applyTocksetApps handle the answer. The weak reference lets the list
// go away while a fetch is running.
void ZEBSettingsListController::_kickOffTocksetAppReload() {
    std::weak_ptr<ZEBSettingsListController> weak = std::static_pointer_cast<ZEBSettingsListController>(shared_from_this());
    if (ZEBPreferencesAppController::_forceComplexTopLevel()) {
        // Handled on the next main-queue turn, as a fetch answer is: asked while the list builds its rows,
        // the made-up apps then find the spinner group in the list and take its place.
        KQQueue::main()->async([weak] {
            if (auto self = weak.lock()) self->applyTocksetApps(_pptApps());
        });
        return;
    }
    KQAppConduitDeviceConnection::sharedDeviceConnection()->fetchInstalledCompatibleApplicationsWithDeviceWithErrorCompletion(
        VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice(),
        [weak](const std::optional<KQDictionary>& apps, const KQErrorRef& error) {
            // The list is touched on the main queue only. The answer is captured by value, because
            // the references may end with the completion.
            KQQueue::main()->async([weak, apps, error] {
                auto self = weak.lock();
                if (!self) return;
                auto app = ZEBPreferencesAppController::shared();
                if (error && !(app && app->isInSetupFlow()))
                    KQLogError(zeb_log(), "Error Reloading Apps: %{public}@", error->description());
                self->applyTocksetApps(apps);
            });
        });
}

// Picks the records marked to show on the watch with framework compatibility 1, or none unless
// tocksetOneAppsEOL holds. Records with compatibility 1 but without the mark end up in neither
// list, since filterHandmoteApps drops them too.
KQDictionary ZEBSettingsListController::unsupportedTocksetApps(const KQDictionary& apps) {
    KQDictionary unavailable;
    if (!tocksetOneAppsEOL()) return unavailable;
    for (const auto& [keyValue, value] : apps) {
        const std::string key = keyValue.stringValue();
        const KQDictionary record = value.dictionaryValue();
        if (record.get(KQAppConduitShowOnWatchKey).boolValue() && record.get(KQAppConduitFrameworkCompatibilityKey).integerValue() == 1)
            unavailable.set(key, value);
    }
    return unavailable;
}

// Keeps the records that may become app rows and, on the way, writes the Laurex record into its
// fixed row. It has to run after unavailableTocksetApps has been set, because those records are
// subtracted at the end.
KQDictionary ZEBSettingsListController::filterHandmoteApps(const KQDictionary& apps) {
    KQDictionary kept;
    const bool eol = tocksetOneAppsEOL();
    const auto laurex = specialCaseLaurexRow();
    for (const auto& [keyValue, value] : apps) {
        const std::string key = keyValue.stringValue();
        if (excludedWatchApps().contains(key)) continue;
        const KQDictionary record = value.dictionaryValue();
        if (laurex && key == *laurex) {
            // If the row is not in the list, the record is still skipped below, so Laurex never
            // shows up among the app rows.
            if (auto row = specifierForID("LAUREX_ROW_ID"); row && row->identifier() == "LAUREX_ROW_ID") {
                ZEBFillAppSpecifier(row, record, key);
                // The row keeps its own identifier: the next app list finds it by that name, and the search
                // results and URLs name it so.
                row->setIdentifier("LAUREX_ROW_ID");
            }
            continue;
        }
        if (record.get(KQAppConduitShipsWithOSKey).boolValue()) continue;
        if (eol && record.get(KQAppConduitFrameworkCompatibilityKey).integerValue() == 1) continue;
        kept.set(key, value);
    }
    if (eol)
        for (const auto& [key, value] : unavailableTocksetApps()) kept.remove(key.stringValue());
    return kept;
}

// Builds new row objects and sorts them into sections. It also resets handmoteAppMapping_ and
// hasRowsPendingInstallation_, so both describe the records passed last. The skips at the top of
// the loop repeat those of filterHandmoteApps for excluded, Laurex and system apps.
std::vector<XTSpecifierRef> ZEBSettingsListController::specifiersForTKApps(const KQDictionary& apps) {
    handmoteAppMapping_.clear();
    hasRowsPendingInstallation_ = false;
    // Only Forbidden turns installing off; any other answer leaves the available rows enabled.
    const bool installAllowed =
        KQDeviceManagement::sharedConnection()->effectiveBoolValueForSetting("allowAppInstallation") != KQRestrictionValue::Forbidden;
    const auto laurex = specialCaseLaurexRow();
    std::vector<XTSpecifierRef> installed, available, all;
    for (const auto& [keyValue, value] : apps) {
        const std::string key = keyValue.stringValue();
        if (excludedWatchApps().contains(key) || (laurex && key == *laurex)) continue;
        const KQDictionary record = value.dictionaryValue();
        if (record.get(KQAppConduitShipsWithOSKey).boolValue()) continue;
        auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("", shared_from_this(), {}, KQSelector("handmoteAppValue:"),
                                                                                nullptr, XTCellType::TitleValue, nullptr);
        ZEBFillAppSpecifier(row, record, key);
        // Keyed by the watch app's ID, while the row itself is identified by its container app.
        handmoteAppMapping_[key] = row;
        // The state decides the section. 2 and 4 go to the installed rows, which open a detail
        // page and stay enabled even when installing is forbidden. Every other value goes to the
        // available rows, and 1 also makes didEnterBackground ask for a refresh on return.
        const int64_t state = stateOf(row);
        if (!showAppSections_) {
            all.push_back(row);
        } else if (state == 2 || state == 4) {
            row->setCellType(XTCellType::LinkList);
            row->setDetailControllerClass(KQClass::named("ZEBHandmoteAppListController"));
            row->setPropertyForKey(int64_t(2), ZEBHandmoteAppSectionKey);
            row->setPropertyForKey(true, XTEnabledKey);
            installed.push_back(row);
        } else {
            row->setPropertyForKey(int64_t(3), ZEBHandmoteAppSectionKey);
            row->setPropertyForKey(installAllowed, XTEnabledKey);
            if (state == 1) hasRowsPendingInstallation_ = true;
            available.push_back(row);
        }
    }
    std::vector<XTSpecifierRef> result;
    // An empty list adds nothing, not even its group, so two installed apps and no available ones
    // give three rows: the group and the two apps. The stable sort leaves apps with equal titles
    // in the dictionary's order.
    auto section = [&result](std::vector<XTSpecifierRef>& list, const std::string& title) {
        if (list.empty()) return;
        std::stable_sort(list.begin(), list.end(), lessByTitle);
        result.push_back(title.empty() ? XTSpecifier::emptyGroupSpecifier() : XTSpecifier::groupSpecifierWithName(title));
        result.insert(result.end(), list.begin(), list.end());
    };
    if (showAppSections_) {
        section(installed, ZEBLocalizedSettingsString("Installed_Apps_Section_Title"));
        section(available, ZEBLocalizedSettingsString("Available_Apps_Section_Title"));
    } else {
        section(all, "");
    }
    return result;
}

// Copies the identifiers and states that ZEBAppSpecifierListsMatch compares. The rows themselves
// stay live in the list, and a state changed there later would blur the comparison with the next
// answer.
std::vector<XTSpecifierRef> ZEBSettingsListController::freezeDryAppStates(const std::vector<XTSpecifierRef>& rows) {
    std::vector<XTSpecifierRef> frozen;
    for (const auto& row : rows) {
        auto copy = XTSpecifier::init();
        copy->setCellType(row->cellType());
        copy->setIdentifier(row->identifier());
        if (row->cellType() != XTCellType::Group)
            copy->setPropertyForKey(row->propertyForKey(ZEBHandmoteInstallationState), ZEBHandmoteInstallationState);
        frozen.push_back(copy);
    }
    return frozen;
}

// Reloads the app group's section after app rows came or went. The section is the number of groups
// before it: in [group, row, app group] one group precedes, so it is 1. Rows ahead of the first
// group form a section of their own, which adds one.
void ZEBSettingsListController::refreshOrvaneAppGroupFooterState() {
    auto group = specifierForID(ZEBAppGroupID);
    if (!group || !group->isGroup() || !table()) return;
    int64_t section = 0;
    for (const auto& row : rows()) {
        if (row == group) break;
        if (row->isGroup()) ++section;
    }
    if (!rows().empty() && !rows().front()->isGroup()) ++section;
    table()->reloadSectionsWithRowAnimation({section}, UXTableViewRowAnimation::Automatic);
}

// Swaps the app rows in the list, going by what the stash says is there now: no stash means the
// spinner, a filled one the earlier rows, an empty one nothing. It therefore has to run before
// applyTocksetApps overwrites the stash.
void ZEBSettingsListController::placeAppRows(const std::vector<XTSpecifierRef>& rows) {
    if (!stashedTocksetApps_) {
        const auto& spinner = spinnerGroup(shared_from_this());
        if (rows.empty()) {
            removeContiguousSpecifiersAnimated(spinner, true);
            refreshOrvaneAppGroupFooterState();
        } else {
            replaceContiguousSpecifiersWithSpecifiersAnimated(spinner, rows, true);
        }
    } else if (!stashedTocksetApps_->empty()) {
        if (rows.empty()) {
            removeContiguousSpecifiersAnimated(*stashedTocksetApps_, true);
            refreshOrvaneAppGroupFooterState();
        } else {
            replaceContiguousSpecifiersWithSpecifiersAnimated(*stashedTocksetApps_, rows, true);
        }
    } else if (auto group = specifierForID(ZEBAppGroupID); group && group->isGroup()) {
        // The end of the app group: before the next group after it.
        int64_t at = indexOfSpecifier(group) + 1;
        const auto& list = this->rows();
        while (at < int64_t(list.size()) && !list[size_t(at)]->isGroup()) ++at;
        // With the app group at index 4, two rows in it and the next group at 7, the search starts
        // at 5 and stops at 7, so the new rows land in front of the next group.
        insertContiguousSpecifiersAtIndexAnimated(rows, at, true);
        refreshOrvaneAppGroupFooterState();
    }
}

// Takes one fetch answer to the table, the stash and the search index. The order matters: the
// unavailable records are set before the filter subtracts them, the comparison comes before
// anything is placed, and the stash is replaced after placeAppRows has read it. A missing answer
// counts as one without apps.
void ZEBSettingsListController::applyTocksetApps(const std::optional<KQDictionary>& answer) {
    const KQDictionary apps = answer.value_or(KQDictionary());
    if (tocksetOneAppsEOL()) {
        unavailableTocksetApps() = unsupportedTocksetApps(apps);
        KQNotificationCenter::defaultCenter().postNotificationName(ZEBUnavailableAppsChangedNotification);
    }
    filteredTocksetApps() = filterHandmoteApps(apps);
    auto rows = specifiersForTKApps(filteredTocksetApps());
    // The first answer always goes on, even an empty one, because the spinner still has to leave
    // the list.
    if (stashedTocksetApps_ && ZEBAppSpecifierListsMatch(rows, stashedTocksetAppsState_, false)) return;
    // The rows before the change, or none on the first answer; the search index is updated only by
    // the difference between them and the new rows.
    const std::vector<XTSpecifierRef> before = stashedTocksetApps_.value_or(std::vector<XTSpecifierRef>{});
    const size_t countBefore = this->rows().size();
    placeAppRows(rows);
    auto updates = XTSpecifierUpdates::updatesWithSpecifiers(before);
    updates->replaceAllSpecifiersWithSpecifiers(rows);
    auto inserted = updates->specifiersForOperation(XTSpecifierUpdateOperation::Insert);
    auto removed = updates->specifiersForOperation(XTSpecifierUpdateOperation::Remove);
    if (!inserted.empty()) insertContiguousSpecifiersForIndexing(inserted);
    if (!removed.empty()) removeContiguousSpecifiersFromIndexing(removed);
    // Only rows the list took are stashed: rows it never placed cannot be replaced later.
    const bool placed = rows.empty() || indexOfSpecifier(rows.front()) >= 0;
    (void)countBefore;
    stashedTocksetApps_ = placed ? rows : std::vector<XTSpecifierRef>{};
    stashedTocksetAppsState_ = freezeDryAppStates(*stashedTocksetApps_);
    addUnavailableAppsSectionIfNeeded();
}

// Adds the row for the unavailable apps once. specifiers() adds the same two rows on a rebuild,
// and each side looks for the group first, so an answer after a rebuild adds no second one.
void ZEBSettingsListController::addUnavailableAppsSectionIfNeeded() {
    if (!tocksetOneAppsEOL() || unavailableTocksetApps().empty()) return;
    if (auto group = specifierForID("UNAVAILABLE_APPS_GROUP_ID"); group && group->isGroup()) return;
    auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        KQBundle::mainBundle()->localizedStringForKey("UNAVAILABLE_APPS", {}, "Localizable"), shared_from_this(), {}, {},
        KQClass::named("ZEBUnavailableAppsViewController"), XTCellType::Link, nullptr);
    addSpecifiersAnimated({XTSpecifier::groupSpecifierWithID("UNAVAILABLE_APPS_GROUP_ID"), row}, true);
}

