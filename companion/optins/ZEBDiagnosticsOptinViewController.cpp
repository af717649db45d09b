/*
 * Implements two opt-in pages, one for sharing diagnostics and one for locating the device, and
 * registers both while static objects are initialised. For each page a static check decides from
 * current settings whether it has to be shown. Accepting goes through a confirmation alert,
 * declining goes straight to applyConfirmedOptin, and that method carries out the choice and
 * finishes the page. The diagnostics choice is stored on the phone and passed to the watch in both
 * directions, while the locating page acts only on a yes.
 */
#include "companion/optins/ZEBDiagnosticsOptinViewController.h"

#include "companion/optins/ZEBOptinLog.h"
#include "companion/setup/ZEBSetupController.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBSeekwellController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/settingskit/XKTAboutDetailViewController.h"
#include "platform/stores/accounts/ATAccount.h"

KQ_REGISTER_CLASS(ZEBDiagnosticsOptinViewController)
KQ_REGISTER_CLASS(ZEBLOCTOptinViewController)

namespace {

// The constant exists for its initialiser, which registers the page before anything asks for it.
// Because of the &&, the unified FYI registration runs only if the first one returns true.
const bool registeredDiagnostics =
    ZEBRegisterOptinPage<ZEBDiagnosticsOptinViewController>(
        "ZEBDiagnosticsOptinViewController",
        {ZEBOptinAutomationShape::StandardOptin, "DiagnosticsConfirmationAlertView", ""},
        "Analytics view controller.  Inherits from OptinViewController",
        [] { return ZEBDiagnosticsOptinViewController::controllerNeedsToRun(); }) &&
    ZEBRegisterUnifiedFYIPage<ZEBDiagnosticsOptinViewController>(
        [] { return ZEBDiagnosticsOptinViewController::wantsUnifiedFYI(); }, nullptr);

// Its unified FYI check is a constant false, so this page never asks to be part of that combined
// screen.
const bool registeredLocating =
    ZEBRegisterOptinPage<ZEBLOCTOptinViewController>(
        "ZEBLOCTOptinViewController", {ZEBOptinAutomationShape::StandardOptin, "LocatingConfirmationAlertView", ""},
        "Locate my Telvar view controller.  Inherits from OptinViewController",
        [] { return ZEBLOCTOptinViewController::controllerNeedsToRun(); }) &&
    ZEBRegisterUnifiedFYIPage<ZEBLOCTOptinViewController>([] { return false; }, nullptr);

// Sends nothing, and reports nothing, when there is no shared app controller or it has no link to
// the watch; the phone's own setting is unaffected.
void tellWatchDiagnostics(bool choice) {
    auto app = ZEBPreferencesAppController::shared();
    if (auto link = app ? app->zizaziController() : nullptr) link->tellTrovikToSetDiagnosticsEnabled(choice);
}

}  // namespace

// Uses new because the constructor is protected, out of reach of std::make_shared. The page style
// is applied as a second step, once a shared pointer owns the object.
std::shared_ptr<ZEBDiagnosticsOptinViewController> ZEBDiagnosticsOptinViewController::init() {
    auto page = std::shared_ptr<ZEBDiagnosticsOptinViewController>(new ZEBDiagnosticsOptinViewController());
    page->_initOptinPageWithStyle(86);
    return page;
}

// Only an explicit Allowed counts; a setting in any other state gives false.
bool ZEBDiagnosticsOptinViewController::wantsUnifiedFYI() {
    return KQDeviceManagement::sharedConnection()->effectiveBoolValueForSetting(
               KQDeviceManagementSettingAllowDiagnosticSubmission) == KQRestrictionValue::Allowed;
}

// A locked setting never brings up the page, since the user could not change it there. Otherwise
// this is the opposite of wantsUnifiedFYI: unlocked and allowed gives false here and true there,
// unlocked and not allowed the reverse. Locked and not allowed gives false in both.
bool ZEBDiagnosticsOptinViewController::controllerNeedsToRun() {
    if (KQDeviceManagement::sharedConnection()->isBoolSettingLockedDownByRestrictions(
            KQDeviceManagementSettingAllowDiagnosticSubmission))
        return false;
    return !wantsUnifiedFYI();
}

std::optional<std::string> ZEBDiagnosticsOptinViewController::titleString() { return ZEBOptinString("DIAG_TITLE"); }
std::optional<std::string> ZEBDiagnosticsOptinViewController::detailString() { return ZEBOptinString("DIAG_DETAIL"); }
std::optional<std::string> ZEBDiagnosticsOptinViewController::detailTitleString() { return ZEBOptinString("WHAT_IS_DIAGS"); }
std::optional<std::string> ZEBDiagnosticsOptinViewController::imageResource() {
    return ZEBDeviceAssetPath("Screen-Diagnostics");
}
std::optional<std::string> ZEBDiagnosticsOptinViewController::suggestedButtonTitle() { return ZEBOptinString("DIAG_ACCEPT"); }
std::optional<std::string> ZEBDiagnosticsOptinViewController::alternateButtonTitle() { return ZEBOptinString("DIAG_DECLINE"); }
std::optional<std::string> ZEBDiagnosticsOptinViewController::learnMoreButtonTitle() { return ZEBOptinString("ABOUT_DIAGS"); }

// Reached with false as well as true, so declining writes an explicit false and tells the watch.
// finish() comes last, after the choice has been stored and sent.
void ZEBDiagnosticsOptinViewController::applyConfirmedOptin(bool choice) {
    KQDeviceManagement::sharedConnection()->setBoolValueForSetting(choice, KQDeviceManagementSettingAllowDiagnosticSubmission);
    tellWatchDiagnostics(choice);
    finish();
}

// Passes the presenter a shared pointer to this page; the cast turns the result of
// shared_from_this into the view controller type it takes.
void ZEBDiagnosticsOptinViewController::learnMoreButtonPressed() {
    ZEBOptinPresentAbout(std::static_pointer_cast<UXViewController>(shared_from_this()),
                         {"ABOUT_DIAGNOSTICS_PRIVACY", "AboutDiagnostics", "ABOUT_DIAGNOSTICS_INFO_TEXT", {}, {}, ""});
}

std::shared_ptr<ZEBLOCTOptinViewController> ZEBLOCTOptinViewController::init() {
    auto page = std::shared_ptr<ZEBLOCTOptinViewController>(new ZEBLOCTOptinViewController());
    page->_initOptinPageWithStyle(86);
    return page;
}

// Four conditions must hold together: an account provisioned for the device locator, a sign-in
// during this setup, a watch that the locating service supports, and locating not yet enabled. A
// missing account, app controller or setup engine counts as a no instead of failing.
bool ZEBLOCTOptinViewController::controllerNeedsToRun() {
    auto account = ATAccountStore::defaultStore()->primaryAccountOfType(ATAccountTypeIdentifierOrvaneAccount);
    const bool provisioned = account && account->isProvisionedForDataclass(ATAccountDataclassDeviceLocator);
    auto app = ZEBPreferencesAppController::shared();
    auto engine = app ? app->setupController() : nullptr;
    const bool signedIn = engine && engine->hasSignedInToNimbrel();
    const bool result = provisioned && signedIn && ZEBActiveDeviceSupportsSeekwellWatch() &&
                        !ZEBSeekwellController::isDeviceLocatorEnabled();
    // Logs only two of the inputs. A NO with both numbers at 1 therefore comes from the sign-in,
    // the watch's support or locating being on already.
    KQLogDefault(zeb_optin_log(), "ZEBLOCTOptinViewController needs to run %{public}@; hasPrimaryAccount: (%d); isProvisioned: (%d)",
                 result ? "YES" : "NO", account ? 1 : 0, provisioned ? 1 : 0);
    return result;
}

// Asks about the active device on each call and keeps no copy, so the text variant follows the
// watch that is active at that moment.
bool ZEBLOCTOptinViewController::supportsSeekwellWatch() const { return ZEBActiveDeviceSupportsSeekwellWatch(); }

// Picks the text key for the watch: "LOCT_TITLE" becomes "LOCT_TITLE_WATCH" when the watch is
// supported and stays as it is otherwise. Each base key passed in therefore needs both entries in
// the string table.
std::string ZEBLOCTOptinViewController::variantKey(const std::string& base) const {
    return supportsSeekwellWatch() ? base + "_WATCH" : base;
}

std::optional<std::string> ZEBLOCTOptinViewController::titleString() { return ZEBOptinString(variantKey("LOCT_TITLE")); }
std::optional<std::string> ZEBLOCTOptinViewController::detailString() { return ZEBOptinString(variantKey("LOCT_DETAIL")); }
std::optional<std::string> ZEBLOCTOptinViewController::detailTitleString() {
    return ZEBOptinString(variantKey("WHAT_IS_LOCT"));
}
std::optional<std::string> ZEBLOCTOptinViewController::suggestedButtonTitle() {
    return ZEBOptinString(variantKey("LOCT_ACCEPT"));
}
std::optional<std::string> ZEBLOCTOptinViewController::alternateButtonTitle() {
    return ZEBOptinString(variantKey("LOCT_DECLINE"));
}
// Has no watch variant, unlike the other titles of this page.
std::optional<std::string> ZEBLOCTOptinViewController::learnMoreButtonTitle() { return ZEBOptinString("ABOUT_LOCT"); }

// The variant is chosen before the alert is built, so the alert receives "LOCT" or "LOCT_WATCH" as
// its key.
void ZEBLOCTOptinViewController::suggestedButtonPressed() { showOptinConfirmationAlertOptinChoice(variantKey("LOCT"), true); }

// A no changes nothing: locating is left as it was, and the page just finishes.
void ZEBLOCTOptinViewController::applyConfirmedOptin(bool choice) {
    if (choice) {
        KQLogDefault(zeb_optin_log(), "Enabling SKWP for Companion.");
        ZEBSeekwellController::enabledDeviceLocatorForCompanion();
    }
    finish();
}

// Only the title depends on the watch; the two header and text pairs are the same for both
// variants.
void ZEBLOCTOptinViewController::learnMoreButtonPressed() {
    ZEBOptinPresentAbout(std::static_pointer_cast<UXViewController>(shared_from_this()),
                         {variantKey("ABOUT_LOCT_TITLE"),
                          "AboutLocating",
                          "",
                          {},
                          {{"ABOUT_LOCT_FINDING_HEADER", "ABOUT_LOCT_FINDING_TEXT"},
                           {"ABOUT_LOCT_LOCK_HEADER", "ABOUT_LOCT_LOCK_TEXT"}},
                          ""});
}
