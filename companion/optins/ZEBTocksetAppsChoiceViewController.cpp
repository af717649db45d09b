/*
 * Turns a button press into two stored settings for the active watch: whether existing apps are
 * installed, and whether installation is always on. The two main buttons meet in
 * selectedOptinChoice(), which tells the setup controller, writes both settings to the app conduit
 * connection and then finishes the page. The more-options path writes just the second setting
 * before finishing. The texts and the writes find their watch through activeWatch(), which looks
 * it up anew on each call.
 */
#include "companion/optins/ZEBTocksetAppsChoiceViewController.h"

#include "companion/setup/ZEBBackupManager.h"
#include "companion/setup/ZEBSetupController.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/kits/appconduit/KQAppConduit.h"

KQ_REGISTER_CLASS(ZEBTocksetAppsChoiceViewController)

namespace {

// The constant exists for its initialiser: the page is registered during static initialisation,
// before any code here asks for it.
const bool registeredApps = ZEBRegisterOptinPage<ZEBTocksetAppsChoiceViewController>(
    "ZEBTocksetAppsChoiceViewController", {ZEBOptinAutomationShape::DirectChoiceWithMoreOptions, "", ""},
    "Tockset apps view controller.  Inherits from OptinViewController",
    [] { return ZEBTocksetAppsChoiceViewController::controllerNeedsToRun(); });

ZEBDeviceRef activeWatch() {
    auto app = ZEBPreferencesAppController::shared();
    auto watch = app ? app->activeWatch() : nullptr;
    // Without an app controller, or when it holds no watch, the shared active device stands in.
    if (!watch) return ZEBActiveDevice();
    // The registry's current record of that watch: its capabilities may have changed since the app kept it.
    auto id = watch->pairingID();
    // A watch without a pairing ID can't be looked up, and an ID may have no record; either way
    // the app's own reference is returned.
    auto current = id ? VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(*id) : nullptr;
    return current ? current : watch;
}

std::string watchText(const ZEBDeviceRef& watch) { return watch ? watch->description() : "(null)"; }

}  // namespace

std::shared_ptr<ZEBTocksetAppsChoiceViewController> ZEBTocksetAppsChoiceViewController::init() {
    auto page = std::shared_ptr<ZEBTocksetAppsChoiceViewController>(new ZEBTocksetAppsChoiceViewController());
    page->_initOptinPageWithStyle(74);
    return page;
}

bool ZEBTocksetAppsChoiceViewController::controllerNeedsToRun() {
    // After a restore from backup the question is skipped.
    return !ZEBBackupManager::sharedBackupManager()->didRestore();
}

std::optional<std::string> ZEBTocksetAppsChoiceViewController::titleString() { return ZEBOptinString("TOCKSET_TITLE"); }
std::optional<std::string> ZEBTocksetAppsChoiceViewController::detailString() {
    // The capability is read whenever the text is requested, so the wording follows the watch that
    // is active then.
    if (XKTDeviceHasCapabilityForString(activeWatch(), XKTAppMigrationCapabilityKey))
        return ZEBOptinString("TOCKSET_DETAIL_UPGRADE_NEEDED", "Localizable-q2p6");
    return ZEBOptinString("TOCKSET_DETAIL");
}
std::optional<std::string> ZEBTocksetAppsChoiceViewController::detailTitleString() {
    return ZEBOptinString("TOCKSET_DETAIL_TITLE");
}
std::optional<std::string> ZEBTocksetAppsChoiceViewController::imageResource() {
    return ZEBOptinVersionedImageResource("Screen-Loopra");
}
std::optional<std::string> ZEBTocksetAppsChoiceViewController::suggestedButtonTitle() {
    return ZEBOptinString("TOCKSET_CHOICE_OK");
}
std::optional<std::string> ZEBTocksetAppsChoiceViewController::alternateButtonTitle() {
    return ZEBOptinString("TOCKSET_CHOICE_DECLINE");
}
std::optional<std::string> ZEBTocksetAppsChoiceViewController::moreOptionsButtonString() {
    return ZEBOptinString("TOCKSET_MORE_OPTIONS");
}

void ZEBTocksetAppsChoiceViewController::suggestedButtonPressed() {
    KQLogDefault(zeb_setup_log(), "User Selected to Install All Existing Apps.");
    selectedOptinChoice(true);
}

void ZEBTocksetAppsChoiceViewController::alternateButtonPressed() {
    KQLogDefault(zeb_setup_log(), "User Selected to Manually Install Existing Apps Later.");
    selectedOptinChoice(false);
}

void ZEBTocksetAppsChoiceViewController::selectedOptinChoice(bool choice) {
    auto app = ZEBPreferencesAppController::shared();
    // The setup controller may be absent; the installer settings below are written regardless.
    if (auto engine = app ? app->setupController() : nullptr) engine->setInstalledAllApps(choice);
    // Looked up once, so both settings and both log lines concern the same watch.
    const auto watch = activeWatch();
    // The store the finished page and the General pane read.
    auto installer = KQAppConduitDeviceConnection::sharedDeviceConnection();
    installer->setAllExistingAppsShouldBeInstalledForNewDevice(choice, watch);
    // Stays true even when choice is false: declining holds back the existing apps and leaves
    // automatic installation on.
    installer->setAlwaysInstallForDevice(true, watch);
    KQLogDefault(zeb_setup_log(), "setAllExistingAppsShouldBeInstalled:%d forNewDevice:%@", choice ? 1 : 0, watchText(watch));
    KQLogDefault(zeb_setup_log(), "setAlwaysInstall:1 forNewDevice:%@", watchText(watch));
    // Comes last, so the settings are stored before the flow moves on.
    finish();
}

// Leaves the existing-apps setting and the setup controller untouched; only the always-install
// setting is written.
void ZEBTocksetAppsChoiceViewController::selectedMoreOptions() {
    KQAppConduitDeviceConnection::sharedDeviceConnection()->setAlwaysInstallForDevice(false, activeWatch());
    finish();
}
