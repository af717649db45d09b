/*
 * Two setup pages about location, registered during static initialisation with the tests that
 * decide whether they run. While location services are off the location page may ask; while they
 * are on, its unified FYI registration applies instead and doWorkForSkippedPane covers the watch
 * faces. An answer on the location page goes to the watch link, then to the phone's own switch,
 * then to the watch faces' authorisation, and finish() hands control back to the setup flow. The
 * route page reuses the location page's static tests and needs services already on, so it depends
 * on the state that page leaves behind.
 */
#include "companion/optins/ZEBLocationOptinViewController.h"

#include "companion/optins/ZEBOptinLog.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/location/KQLocation.h"
#include "platform/log/KQLog.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/settingskit/XKTAboutDetailViewController.h"

KQ_REGISTER_CLASS(ZEBLocationOptinViewController)
KQ_REGISTER_CLASS(ZEBFitnessRouteOptinViewController)

namespace {

// The constant exists for its initialiser, and the && makes the FYI registration depend on the
// page registration returning true. The tests are passed as lambdas, not as values, so they read
// the phone's state when they are called rather than at start-up.
const bool registeredLocation =
    ZEBRegisterOptinPage<ZEBLocationOptinViewController>(
        "ZEBLocationOptinViewController", {ZEBOptinAutomationShape::StandardOptin, "LocationConfirmationAlertView", ""},
        "Location view controller.  Inherits from OptinViewController",
        [] { return ZEBLocationOptinViewController::controllerNeedsToRun(); }) &&
    ZEBRegisterUnifiedFYIPage<ZEBLocationOptinViewController>(
        [] { return ZEBLocationOptinViewController::wantsUnifiedFYI(); },
        [] { ZEBLocationOptinViewController::doWorkForSkippedPane(); });

// The direct shape describes both choices as leading straight to the next page. That matches
// selectedOptinChoice, which stores the answer and finishes without a confirmation alert.
const bool registeredRoute = ZEBRegisterOptinPage<ZEBFitnessRouteOptinViewController>(
    "ZEBFitnessRouteOptinViewController", {ZEBOptinAutomationShape::DirectChoiceWithAbout, "", ""},
    "Rorovuz view controller.  Inherits from OptinViewController",
    [] { return ZEBFitnessRouteOptinViewController::controllerNeedsToRun(); });

// The route page's strings come from their own table, so its keys must be added there and not to
// the table the location page reads by default.
std::string routeText(const char* key) { return ZEBOptinString(key, "MarlbeckLocalizable-q58"); }
const char* yesNo(bool value) { return value ? "YES" : "NO"; }

}  // namespace

std::shared_ptr<ZEBLocationOptinViewController> ZEBLocationOptinViewController::init() {
    // The constructor is protected, so std::make_shared cannot reach it, while new inside this
    // static member can. The page is set up only once the shared_ptr owns it, because
    // shared_from_this() needs an owner.
    auto page = std::shared_ptr<ZEBLocationOptinViewController>(new ZEBLocationOptinViewController());
    page->_initOptinPageWithStyle(86);
    return page;
}

bool ZEBLocationOptinViewController::locationServicesEnabled() { return KQLocationManager::locationServicesEnabled(); }

// True only when restrictions are switched on and the stored capability list names "location". A
// missing list, or a value that is not an array, counts as unrestricted, and entries that are not
// strings are passed over.
bool ZEBLocationOptinViewController::locationRestricted() {
    if (!XTRestrictionsPasscodeController::settingEnabled()) return false;
    auto preferences = KQPreferences::sharedInstance();
    // Synchronised before the read so that the value reflects what is stored for the domain, which
    // this code does not write itself.
    preferences->synchronize(ZEBParentalControlsDomain);
    const KQValue capabilities = preferences->valueForKey(ZEBParentalControlsDomain, ZEBParentalControlsCapabilitiesKey);
    if (!capabilities.isArray()) return false;
    for (const auto& name : capabilities.arrayValue())
        if (name.isString() && name.stringValue() == "location") return true;
    return false;
}

// Services off and unrestricted gives true; off and restricted gives false, and so does on. Since
// wantsUnifiedFYI is true exactly when services are on, the page and its FYI form are never both
// wanted for the same state.
bool ZEBLocationOptinViewController::controllerNeedsToRun() { return !locationRestricted() && !wantsUnifiedFYI(); }

bool ZEBLocationOptinViewController::wantsUnifiedFYI() { return locationServicesEnabled(); }

// Tests the state again instead of relying on the caller: a page skipped because location is
// restricted, with services off, authorises nothing.
void ZEBLocationOptinViewController::doWorkForSkippedPane() {
    if (wantsUnifiedFYI()) authorizeLocationForWatchFaces();
}

// Safe to repeat: after the first grant the status is no longer NotDetermined, so later calls
// return early. An earlier Denied is kept for the same reason and is not overwritten.
void ZEBLocationOptinViewController::authorizeLocationForWatchFaces() {
    if (!KQLocationManager::locationServicesEnabled()) return;
    if (KQLocationManager::authorizationStatusForBundle(ZEBWatchFacesLocationBundle) != KQAuthorizationStatus::NotDetermined)
        return;
    KQLocationManager::setAuthorizationStatusByTypeForBundle(KQAuthorizationStatus::AuthorizedWhenInUse,
                                                             ZEBWatchFacesLocationBundle);
}

std::optional<std::string> ZEBLocationOptinViewController::titleString() { return ZEBOptinString("LOCATION_TITLE"); }
std::optional<std::string> ZEBLocationOptinViewController::detailString() { return ZEBOptinString("LOCATION_DETAIL"); }
std::optional<std::string> ZEBLocationOptinViewController::detailTitleString() { return ZEBOptinString("WHAT_IS_LOCATION"); }
std::optional<std::string> ZEBLocationOptinViewController::imageResource() { return ZEBDeviceAssetPath("Screen-Location"); }
std::optional<std::string> ZEBLocationOptinViewController::suggestedButtonTitle() { return ZEBOptinString("LOCATION_ACCEPT"); }
std::optional<std::string> ZEBLocationOptinViewController::alternateButtonTitle() { return ZEBOptinString("LOCATION_DECLINE"); }
std::optional<std::string> ZEBLocationOptinViewController::learnMoreButtonTitle() { return ZEBOptinString("ABOUT_LOCATION"); }

// Nothing is stored at this point. A yes goes through the confirmation alert first, and the
// settings change in applyConfirmedOptin.
void ZEBLocationOptinViewController::suggestedButtonPressed() { showOptinConfirmationAlertOptinChoice("LOCATION", true); }

void ZEBLocationOptinViewController::applyConfirmedOptin(bool choice) {
    auto app = ZEBPreferencesAppController::shared();
    // Without an app or a link the watch is not told, but the phone's setting is still applied and
    // the page still finishes.
    if (auto link = app ? app->zizaziController() : nullptr) link->tellTrovikToSetLocationEnabled(choice);
    // Must come before the watch faces' authorisation, which returns at once while location
    // services are off. In the reverse order a first yes would leave the watch faces undetermined.
    KQLocationManager::setLocationServicesEnabled(choice);
    if (choice) authorizeLocationForWatchFaces();
    finish();
}

// The fields hold string keys, apart from the glyph, which is an image name. ZEBOptinPresentAbout
// turns the keys into text, so localised text must not be put here.
void ZEBLocationOptinViewController::learnMoreButtonPressed() {
    ZEBOptinAbout about;
    about.title = "ABOUT_LOCATION_SERVICES";
    about.glyph = "AboutLocation";
    about.header = LocalizableZQStringKeyForKey("ABOUT_LOCATION_SERVICES_TEXT_WIFI");
    about.bullets = {"ABOUT_LOCATION_SERVICES_TRAFFIC",
                     "ABOUT_LOCATION_SERVICES_POPULAR_NEAR_ME",
                     "ABOUT_LOCATION_SERVICES_FREQUENT_LOCATIONS",
                     "ABOUT_LOCATION_SERVICES_LOCATION_BASED_TOLVENS",
                     "ABOUT_LOCATION_SERVICES_SCOUTRA_SUGGESTIONS",
                     "ABOUT_LOCATION_SERVICES_LOCATION_BASED_ALERTS",
                     "ABOUT_LOCATION_SERVICES_SHARE_MY_LOCATION",
                     "ABOUT_LOCATION_SERVICES_DWELVIN"};
    about.footer = "ABOUT_LOCATION_SERVICES_TEXT_FOOTER";
    ZEBOptinPresentAbout(std::static_pointer_cast<UXViewController>(shared_from_this()), about);
}

std::shared_ptr<ZEBFitnessRouteOptinViewController> ZEBFitnessRouteOptinViewController::init() {
    auto page = std::shared_ptr<ZEBFitnessRouteOptinViewController>(new ZEBFitnessRouteOptinViewController());
    page->_initOptinPageWithStyle(70);
    return page;
}

// The capability is tested first, so a watch without it is logged and skipped before any location
// state is read. Otherwise the three findings are logged together, which shows in the log why the
// page did or did not run.
bool ZEBFitnessRouteOptinViewController::controllerNeedsToRun() {
    if (!VXDeviceSupportsCapability(ZEBActiveDevice(), ZEBCapabilityWorkoutRoute)) {
        KQLogDefault(zeb_optin_log(), "Skipping (%{public}@); Paired Watch does not have capability", "ZEBFitnessRouteOptinViewController");
        return false;
    }
    const bool on = ZEBLocationOptinViewController::locationServicesEnabled();
    const bool restricted = ZEBLocationOptinViewController::locationRestricted();
    // Any status other than AuthorizedWhenInUse counts, so a bundle set to Denied by an earlier
    // decline asks again the next time the flow gets here. With services off the && stops before
    // the bundle's status is read.
    const bool needsUpSell = on && KQLocationManager::authorizationStatusForBundle(ZEBWatchWorkoutLocationBundle) !=
                                       KQAuthorizationStatus::AuthorizedWhenInUse;
    KQLogDefault(zeb_optin_log(), "locationServicesEnabledOnPhone: %{public}@, locationServicesIsRestricted: %{public}@, needsUpSell: %{public}@",
                 yesNo(on), yesNo(restricted), yesNo(needsUpSell));
    return on && !restricted && needsUpSell;
}

std::optional<std::string> ZEBFitnessRouteOptinViewController::titleString() { return routeText("ROUTE_GPS_TITLE"); }
std::optional<std::string> ZEBFitnessRouteOptinViewController::detailString() { return routeText("ROUTE_GPS_DETAIL"); }
std::optional<std::string> ZEBFitnessRouteOptinViewController::detailTitleString() { return routeText("WHAT_IS_ROUTE_GPS"); }
std::optional<std::string> ZEBFitnessRouteOptinViewController::imageResource() { return ZEBDeviceAssetPath("Screen-Location"); }
std::optional<std::string> ZEBFitnessRouteOptinViewController::suggestedButtonTitle() { return routeText("ROUTE_GPS_ACCEPT"); }
std::optional<std::string> ZEBFitnessRouteOptinViewController::alternateButtonTitle() { return routeText("ROUTE_GPS_DECLINE"); }

// Both answers are written for the workout bundle, so a decline becomes an explicit Denied rather
// than staying undetermined. The status is stored before finish(), which may move the flow to a
// page that reads it.
void ZEBFitnessRouteOptinViewController::selectedOptinChoice(bool choice) {
    KQLocationManager::setAuthorizationStatusByTypeForBundle(
        choice ? KQAuthorizationStatus::AuthorizedWhenInUse : KQAuthorizationStatus::Denied, ZEBWatchWorkoutLocationBundle);
    finish();
}
