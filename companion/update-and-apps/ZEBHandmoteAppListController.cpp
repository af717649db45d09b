/*
 * Builds a watch app's settings page and carries out its two kinds of change: installing or
 * removing the app, and writing a setting. specifiers() assembles the rows and points their
 * setters, getters and actions at selectors registered here, through which taps come back to the
 * page. An install or removal marks the opening row as changing, and the kit's answer or an
 * install-state report later clears that mark on the main queue. A setting is written to the app's
 * per-watch domain first, then the whole domain is read back and sent to the watch. The partner
 * edition's page reuses all of this and changes only which rows appear.
 */
#include "companion/update-and-apps/ZEBHandmoteAppListController.h"

#include "companion/settings/ZEBSettingsListController.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBUtilities.h"
#include "companion/update-and-apps/ZEBAppInstallationController.h"
#include "companion/update-and-apps/ZEBApplicationLinkCell.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQRoot.h"
#include "platform/launch/AWApplicationWorkspace.h"
#include "platform/launch/KQApplicationWorkspace.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/settingskit/XTLinkCell.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXScreen.h"

// The selector strings registered below must match, letter for letter, the ones specifiers() puts
// on its rows. The handlers tolerate short argument lists: the one-argument calls pass a null
// specifier, and the setters do nothing with fewer than two arguments.
KQ_REGISTER_CLASS(ZEBHandmoteAppListController)
KQ_REGISTER_CLASS(ZEBLaurexSettingsViewController)
KQ_REGISTER_METHOD(ZEBHandmoteAppListController, "glovelingAppShows:", [](ZEBHandmoteAppListController& self, const KQArray& args) {
    return self.glovelingAppShows(args.count() ? args.get(0).template objectAs<XTSpecifier>() : nullptr);
})
KQ_REGISTER_METHOD(ZEBHandmoteAppListController, "setGlovelingAppShows:specifier:",
                   [](ZEBHandmoteAppListController& self, const KQArray& args) {
                       if (args.count() >= 2) self.setGlovelingAppShowsSpecifier(args.get(0), args.get(1).template objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(ZEBHandmoteAppListController, "setPreferenceValue:specifier:",
                   [](ZEBHandmoteAppListController& self, const KQArray& args) {
                       if (args.count() >= 2) self.setPreferenceValueSpecifier(args.get(0), args.get(1).template objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(ZEBHandmoteAppListController, "launchTrialwing:", [](ZEBHandmoteAppListController& self, const KQArray& args) {
    self.launchTrialwing(args.count() ? args.get(0).template objectAs<XTSpecifier>() : nullptr);
})

namespace {

// These identifiers are how later updates find the switch and its group again through
// specifierForID(). Pages without the switch, such as detail pages or the beta row's page, yield
// nothing for them, hence the null checks at each lookup.
constexpr const char kSwitchID[] = "SHOWS_ON_TROVIK";
constexpr const char kGroupID[] = "SHOW_ON_TROVIK_GROUP_ID";
constexpr size_t kDomainPartLimit = 155;

std::string localizable(const std::string& key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable"); }

bool isReverseDNS(const std::string& text) {
    // The empty test has to come first, since front() and back() are undefined on an empty string.
    if (text.empty() || text.size() > kDomainPartLimit || text.front() == '.' || text.back() == '.') return false;
    if (text.find("..") != std::string::npos) return false;
    // The unsigned char parameter matters: std::isalnum is undefined for negative values, which a
    // plain char can give for non-ASCII bytes.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; });
}

// Only an explicit Forbidden blocks; any other answer, including one that states no restriction,
// counts as allowed.
bool allowed(const char* setting) {
    return KQDeviceManagement::sharedConnection()->effectiveBoolValueForSetting(setting) != KQRestrictionValue::Forbidden;
}

}  // namespace

std::optional<std::string> ZEBHandmoteAppDomain(const std::string& teamID, const std::string& watchAppID) {
    // Both parts are checked before joining, so a bad one yields no domain rather than a
    // half-built name. For example "AB12" and "com.example.watch" give "AB12.com.example.watch",
    // while "com..watch" or an empty team gives none.
    if (!isReverseDNS(teamID) || !isReverseDNS(watchAppID)) return std::nullopt;
    return teamID + "." + watchAppID;
}

std::shared_ptr<ZEBHandmoteAppListController> ZEBHandmoteAppListController::init() {
    auto page = std::shared_ptr<ZEBHandmoteAppListController>(new ZEBHandmoteAppListController());
    page->_initHandmotePage();
    return page;
}

// Needs a page already owned by a shared pointer, because shared_from_this() throws otherwise;
// that is why this runs from the init() factories and not from the constructor. The notification
// block holds the page weakly, so the registration does not keep a closed page alive.
void ZEBHandmoteAppListController::_initHandmotePage() {
    _initListController();
    auto self = std::static_pointer_cast<ZEBHandmoteAppListController>(shared_from_this());
    KQAppConduitDeviceConnection::sharedDeviceConnection()->addObserver(self);
    std::weak_ptr<ZEBHandmoteAppListController> weak = self;
    restrictionObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        KQDeviceManagementEffectiveSettingsChangedNotification, nullptr, nullptr, [weak](const KQNotification&) {
            if (auto page = weak.lock()) page->profileConnectionDidReceiveEffectiveSettingsChanged();
        });
}

// Passes the raw pointer, since shared_from_this() no longer works during destruction. The token
// is present only if _initHandmotePage() got as far as the second registration.
ZEBHandmoteAppListController::~ZEBHandmoteAppListController() {
    KQAppConduitDeviceConnection::sharedDeviceConnection()->removeObserver(this);
    if (restrictionObserver_) KQNotificationCenter::defaultCenter().removeObserver(*restrictionObserver_);
}

// The preferences app's active watch wins whenever that app controller exists, even if it has no
// watch. ZEBActiveDevice() is asked only without the controller, so the result can be null.
VXPairedDeviceRegistry::DeviceRef ZEBHandmoteAppListController::device() const {
    auto app = ZEBPreferencesAppController::shared();
    return app ? app->activeWatch() : ZEBActiveDevice();
}

std::string ZEBHandmoteAppListController::phoneAppID() const { return specifier() ? specifier()->identifier() : std::string(); }

std::string ZEBHandmoteAppListController::watchAppID() const {
    return specifier() ? specifier()->propertyForKey(ZEBHandmoteAppBundleIDKey).stringValue() : std::string();
}

int64_t ZEBHandmoteAppListController::installState() const {
    return specifier() ? specifier()->propertyForKey(ZEBHandmoteInstallationState).integerValue() : 0;
}

// Rebuilds the whole list from the opening row's current properties. Blocks are put in at the
// front one after another, so the final order is custom rows, then the beta button or the switch
// with its group, then the app's own settings.
std::vector<XTSpecifierRef> ZEBHandmoteAppListController::specifiers() {
    const auto& row = specifier();
    if (!row) return {};
    const std::string phoneApp = phoneAppID();
    const bool beta = ZEBIsBetaApp(phoneApp);
    // The bundle path is put on the opening row before appSettingsSpecifiers() is called. Without
    // an install record or a location the property is left as it was.
    if (auto record = KQApplicationWorkspace::defaultWorkspace()->applicationRecordWithBundleIdentifier(phoneApp);
        record && record->bundleLocation)
        row->setPropertyForKey(KQRoot::resolve(*record->bundleLocation) + "/Settings-Watch.bundle", XTAppSettingsBundleKey);
    std::vector<XTSpecifierRef> rows = appSettingsSpecifiers();

    const KQValue version = row->propertyForKey(ZEBHandmoteTocksetVersionKey);
    // Only a version string other than "1.0" gets the per-watch treatment; with "1.0" or no string
    // the rows stay as appSettingsSpecifiers() returned them.
    if (version.isString() && version.stringValue() != "1.0") {
        const std::string team = row->propertyForKey(ZEBHandmoteAppTeamIDKey).stringValue();
        const auto domain = ZEBHandmoteAppDomain(team, watchAppID());
        if (!domain) KQLogError(zeb_log(), "No settings domain for team (%@) and watch app (%@)", team, watchAppID());
        // Without a domain the loop runs over an empty list and changes nothing. Otherwise it
        // walks a copy of the list, but the entries refer to the same rows, so the edits show in
        // the result.
        for (const auto& each : domain ? rows : std::vector<XTSpecifierRef>{}) {
            // A row that stores a value is moved to the app's domain for this watch. Its container
            // and app group keys are removed, so that the new defaults domain is the one location
            // left on it, and its setter is redirected so that a change also reaches the watch.
            if (!each->propertyForKey(XTDefaultsKey).isNil() || !each->propertyForKey(XTKeyNameKey).isNil()) {
                each->setPropertyForKey(true, XTIsPerWatchKey);
                each->setPropertyForKey(*domain, XTDefaultsKey);
                each->removePropertyForKey(XTContainerBundleIDKey);
                each->removePropertyForKey(XTAppGroupBundleIDKey);
                each->setTarget(shared_from_this());
                each->setSetter("setPreferenceValue:specifier:");
            }
            // A row leading to a nested settings page must open this class instead of the plain
            // one, or values changed there would bypass setPreferenceValueSpecifier(). The nested
            // page reads its app, team and version from its own opening row, so these are copied
            // down.
            if (const KQClass* detail = each->detailControllerClass(); detail && detail->isSubclassOfClass(XTAppListController::kqClass())) {
                each->setDetailControllerClass(ZEBHandmoteAppListController::kqClass());
                for (const char* key : {XTAppSettingsBundleIDKey, XTAppSettingsBundleKey, ZEBHandmoteAppBundleIDKey, ZEBHandmoteTocksetVersionKey,
                                        ZEBHandmoteAppTeamIDKey, ZEBNotificationAppPWSectionInfo})
                    each->setPropertyForKey(row->propertyForKey(key), key);
                each->setPropertyForKey(true, XTIsThirdPartyDetailKey);
            }
        }
    }

    // Nested pages carry the mark set in the loop above and skip this block, so the switch and the
    // beta button stay on the app's first page.
    if (!row->propertyForKey(XTIsThirdPartyDetailKey).boolValue()) {
        const int64_t s = installState();
        // The beta button takes the place of the switch unless the watch app is installing (1) or
        // installed (2). A beta app in state 3 gets the button; the same app in state 2 falls
        // through to the switch.
        if (s != 1 && s != 2 && beta) {
            const std::string title = ZEBIsBetaTestingAppInstalled() ? "TRIALWING_APP_INSTRUCTION" : "TRIALWING_APP_INSTALL_INSTRUCTION";
            auto button = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(localizable(title), shared_from_this(), {}, {},
                                                                                         nullptr, XTCellType::Button, nullptr);
            button->setPropertyForKey(KQValue(std::const_pointer_cast<KQObject>(std::static_pointer_cast<const KQObject>(
                                          UXImage::imageNamedInBundleScale("trialwing-icon", nullptr, UXScreen::mainScreen()->scale())))),
                                      XTIconImageKey);
            button->setButtonAction("launchTrialwing:");
            rows.insert(rows.begin(), button);
        } else if (s != 3 && showsOnTrovikEnabled()) {
            auto group = XTSpecifier::groupSpecifierWithID(kGroupID);
            group->setPropertyForKey(s == 1 ? localizable("TROVIK_APP_INSTALLING") : s == 4 ? localizable("TROVIK_APP_UNINSTALLING") : "",
                                     XTFooterTextGroupKey);
            std::string title = localizable("SHOWS_ON_TROVIK_%@");
            // Only the first placeholder is replaced, and a translation without one is used as it
            // stands.
            if (auto at = title.find("%@"); at != std::string::npos) title.replace(at, 2, localizable("ORVANE_WATCH_ALL_STRING"));
            auto toggle = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
                title, shared_from_this(), "setGlovelingAppShows:specifier:", "glovelingAppShows:", nullptr, XTCellType::Switch, nullptr);
            toggle->setIdentifier(kSwitchID);
            // Set the enabled state before the row is inserted, so a switch locked by device
            // management never appears as usable first.
            restrictShowOnWatchSpecifierIfNecessary(toggle);
            rows.insert(rows.begin(), {group, toggle});
        }
    }
    // Inserted last so that a subclass's rows end up above everything else.
    auto custom = customSpecifiers();
    rows.insert(rows.begin(), custom.begin(), custom.end());
    // Runs after all insertions so that custom rows are filtered too.
    XKTRemoveCapabilityIncompatibleSpecifiersFromArray(rows, device());
    setSpecifiers(rows);
    return rows;
}

// While a change is pending the switch shows the requested value, not the install state. After
// switching off an installed app, the state is still 2 but the pending value is false, so the
// switch stays off instead of jumping back.
KQValue ZEBHandmoteAppListController::glovelingAppShows(const XTSpecifierRef&) {
    const auto& row = specifier();
    if (!row) return false;
    if (row->propertyForKey(ZEBHandmoteStateChanging).boolValue()) return row->propertyForKey(ZEBHandmoteCurrentState).boolValue();
    const int64_t s = installState();
    return s == 1 || s == 2;
}

// Records the wanted value, sends the request, then updates the rows without waiting for the
// answer. The closing work is done by _resetAfterHandmoteResponseWithState(), reached from the
// kit's answer or from an install-state report.
void ZEBHandmoteAppListController::setGlovelingAppShowsSpecifier(const KQValue& value, const XTSpecifierRef&) {
    const auto& row = specifier();
    if (!row) return;
    const bool on = value.boolValue();
    const bool beta = ZEBIsBetaApp(phoneAppID());
    const std::string app = ZEBWatchAppIDOfRow(row);
    std::weak_ptr<ZEBHandmoteAppListController> weak = std::static_pointer_cast<ZEBHandmoteAppListController>(shared_from_this());
    // The kit answers success or failure: installed (2) or not (3) after an install, the reverse after a removal.
    auto answered = [weak, on](bool success, const KQErrorRef&) {
        const int64_t state = on ? (success ? 2 : 3) : (success ? 3 : 2);
        KQQueue::main()->async([weak, on, state] {
            auto self = weak.lock();
            if (!self || !self->specifier()) return;
            // Written on the main queue, where the page reads it.
            self->specifier()->setPropertyForKey(state, ZEBHandmoteInstallationState);
            // A successful install gives 2, which still counts as waiting, so the row stays marked
            // as changing until an install-state report arrives. A failed install (3), a
            // successful removal (3) and a failed removal (2) end the change at once.
            const bool waiting = on ? (state == 1 || state == 2) : (state == 4 || state == 5);
            if (!waiting) self->_resetAfterHandmoteResponseWithState(state);
        });
    };
    row->setPropertyForKey(on, ZEBHandmoteCurrentState);
    if (on) KQAppConduitDeviceConnection::sharedDeviceConnection()->installApplicationOnDeviceWithCompletion(app, device(), answered);
    else KQAppConduitDeviceConnection::sharedDeviceConnection()->removeApplicationFromDeviceWithCompletion(app, device(), answered);
    row->setPropertyForKey(true, ZEBHandmoteStateChanging);
    auto toggle = specifierForID(kSwitchID);
    auto group = specifierForID(kGroupID);
    // Must follow the two property writes above, since the restriction check reads the switch
    // through glovelingAppShows(). With removal forbidden, for instance, a switch just turned on
    // becomes locked right here.
    if (toggle) restrictShowOnWatchSpecifierIfNecessary(toggle);
    if (group) group->setPropertyForKey(localizable(on ? "TROVIK_APP_INSTALLING" : "TROVIK_APP_UNINSTALLING"), XTFooterTextGroupKey);
    if (!beta || on) {
        if (group) reloadSpecifierAnimated(group, true);
        if (toggle) reloadSpecifierAnimated(toggle, true);
    } else {
        // Removing a beta app disables the switch until the answer, overriding the restriction
        // result above. The full rebuild after the answer may replace the switch with the beta
        // button.
        if (toggle) toggle->setPropertyForKey(false, XTEnabledKey);
        if (toggle) reloadSpecifierAnimated(toggle, false);
        if (group) reloadSpecifierAnimated(group, false);
    }
    // The list that opened this page is rebuilt too; a parent of another type is skipped.
    if (auto parent = std::dynamic_pointer_cast<XTListController>(parentController())) parent->reloadSpecifiers();
}

// Ends a pending change: stores the final state and clears the changing mark, after which
// glovelingAppShows() follows the install state again. The work is queued on the main queue, so
// callers may be on another one, and the effect is not visible when this returns.
void ZEBHandmoteAppListController::_resetAfterHandmoteResponseWithState(int64_t state) {
    std::weak_ptr<ZEBHandmoteAppListController> weak = std::static_pointer_cast<ZEBHandmoteAppListController>(shared_from_this());
    KQQueue::main()->async([weak, state] {
        auto self = weak.lock();
        if (!self || !self->specifier()) return;
        self->specifier()->setPropertyForKey(state, ZEBHandmoteInstallationState);
        self->specifier()->setPropertyForKey(false, ZEBHandmoteStateChanging);
        // A beta app can need different rows in the new state, such as the button instead of the
        // switch, so reloading single rows is not enough.
        if (ZEBIsBetaApp(self->phoneAppID())) {
            self->reloadSpecifiers();
            return;
        }
        if (auto toggle = self->specifierForID(kSwitchID)) self->reloadSpecifierAnimated(toggle, true);
        if (auto group = self->specifierForID(kGroupID)) {
            group->removePropertyForKey(XTFooterTextGroupKey);
            self->reloadSpecifierAnimated(group, true);
        }
    });
}

void ZEBHandmoteAppListController::updateInstallStateForApplicationInstallState(const std::string& bundleID, int64_t state) {
    KQLogDefault(zeb_log(), "updateInstallStateForApplication:(%@) installState:(%d)", bundleID, int(state));
    // Reports arrive for other apps as well; only the one matching this page's watch app is used.
    if (bundleID == watchAppID()) _resetAfterHandmoteResponseWithState(state);
}

void ZEBHandmoteAppListController::restrictShowOnWatchSpecifierIfNecessary(const XTSpecifierRef& toggle) {
    if (!toggle) return;
    const bool on = glovelingAppShows(toggle).boolValue();
    // Only the next possible move matters. A switch that is on can only remove the app, so it
    // needs removal allowed; one that is off needs installation allowed. With installation
    // forbidden and removal allowed, an on switch works and an off switch is locked.
    const bool enabled = (on || allowed(KQDeviceManagementSettingAllowAppInstallation)) &&
                         (allowed(KQDeviceManagementSettingAllowAppRemoval) || !on);
    toggle->setPropertyForKey(enabled, XTEnabledKey);
}

void ZEBHandmoteAppListController::profileConnectionDidReceiveEffectiveSettingsChanged() {
    if (auto toggle = specifierForID(kSwitchID)) {
        restrictShowOnWatchSpecifierIfNecessary(toggle);
        reloadSpecifier(toggle);
    }
}

void ZEBHandmoteAppListController::setPreferenceValueSpecifier(const KQValue& value, const XTSpecifierRef& row) {
    auto watch = device();
    // Checked before anything is written, so without a watch the setting stays unchanged.
    if (!watch) {
        KQLogError(zeb_log(), "%d %s - Had nil Device!", __LINE__, "-[ZEBHandmoteAppListController setPreferenceValue:specifier:]");
        return;
    }
    // The write comes first so that the read-back below includes the new value.
    XTWritePreferenceValueForSpecifier(value, row);
    const auto& page = specifier();
    const auto domain = page ? ZEBHandmoteAppDomain(page->propertyForKey(ZEBHandmoteAppTeamIDKey).stringValue(), watchAppID()) : std::nullopt;
    KQDictionary preferences;
    auto accessor = domain ? QEJDomainAccessor::initWithDomainPairedDevice(*domain, watch) : nullptr;
    if (!accessor) {
        KQLogError(zeb_log(), "%s: domainAccessor for identifier (%@) is nil! Specifier: %@",
                   "-[ZEBHandmoteAppListController setPreferenceValue:specifier:]", watchAppID(), row ? row->identifier() : std::string());
    } else {
        // Synchronize before listing the keys, so the copy reflects the stored domain. The watch
        // is sent every non-nil key of the domain, not just the changed one.
        accessor->synchronize();
        for (const KQValue& key : accessor->copyKeyList()) {
            const KQValue stored = accessor->objectForKey(key.stringValue());
            if (!stored.isNil()) preferences.set(key, stored);
        }
    }
    const std::string app = watchAppID();
    KQAppConduitDeviceConnection::sharedDeviceConnection()->updatePreferencesForApplicationWithIdentifierPreferencesForPairedDeviceCompletion(
        app, preferences, watch, [app](bool, const KQErrorRef& error) {
            if (error)
                KQLogError(zeb_log(), "%s: -updatePreferencesForApplicationWithIdentifier for identifier: (%@) failed with error: %@",
                           "-[ZEBHandmoteAppListController setPreferenceValue:specifier:]", app, error->description());
        });
}

void ZEBHandmoteAppListController::launchTrialwing(const XTSpecifierRef&) {
    // Starts from the beta-testing app's store address. The app's own install address replaces it
    // only when the beta-testing app is installed and such an address exists.
    std::string url = ZEBBetaTestingStoreURL();
    if (ZEBIsBetaTestingAppInstalled())
        if (auto install = ZEBBetaTestingInstallURL(phoneAppID())) url = *install;
    AWApplicationWorkspace::defaultWorkspace()->openTrustedURLWithOptions(url, {});
}

std::shared_ptr<XTTableCell> ZEBHandmoteAppListController::cellForSpecifier(const XTSpecifierRef& specifier) {
    // Install cells get the first chance; a null result falls back to the regular cell for the
    // row.
    if (auto cell = ZEBAppInstallCellForSpecifier(specifier)) return cell;
    return XTAppListController::cellForSpecifier(specifier);
}

// ---- the partner edition's page

std::shared_ptr<ZEBLaurexSettingsViewController> ZEBLaurexSettingsViewController::init() {
    auto page = std::shared_ptr<ZEBLaurexSettingsViewController>(new ZEBLaurexSettingsViewController());
    page->_initHandmotePage();
    return page;
}

std::vector<XTSpecifierRef> ZEBLaurexSettingsViewController::customSpecifiers() {
    auto group = XTSpecifier::groupSpecifierWithID("LAUREX_INSTALL_GROUP");
    auto cell = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("", shared_from_this(), {}, {}, nullptr, XTCellType::Link,
                                                                                nullptr);
    // The cell class is given by name, which must match the name registered for ZEBLaurexAppCell.
    // The height of 74 holds that cell's icon, which starts at 10 and is 55 tall, with 9 left
    // below it.
    cell->setPropertyForKey(std::string("ZEBLaurexAppCell"), XTCellClassKey);
    cell->setPropertyForKey(74.0, XTTableCellHeightKey);
    return {group, cell};
}

bool ZEBLaurexSettingsViewController::showsOnTrovikEnabled() {
    // Asked anew on each rebuild of the rows, so an install of the partner phone app shows up at
    // the next reload.
    return ZEBAppInstallationController::initWithBundleIDAndStoreIdentifier(ZEBLaurexAppBundleID(), ZEBLaurexStoreID())->isInstalled();
}
