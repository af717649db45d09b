#pragma once

// The companion app's small shared functions: test flags from the app's
// defaults and the internal-build settings, watch capability tests, the
// active-watch lookup, the pairing pre-check, the switching test, the
// software-update bookkeeping, links and a few resource names. Main thread
// unless said otherwise.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/KQClassHooks.h"
#include "platform/core/KQError.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXAutomationManager.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXGraphics.h"

// The companion app's preference domain, also its per-watch synced domain.
inline constexpr const char kZizaziDomain[] = "com.orvane.Zizazi";
inline constexpr const char ZEBQuickSwitchPairingErrorDomain[] = "com.orvane.Zizazi-QuickSwitchPairing";
enum ZEBQuickSwitchPairingError : int64_t {
    ZEBQuickSwitchPairingErrorNotSupported = 0,
    ZEBQuickSwitchPairingErrorMaximumReached = 1,
};
inline constexpr const char ZEBAutomationHelperDomain[] = "com.orvane.veskapathmate.automationhelper";
inline constexpr const char ZEBBuildWatchIsUpdatingFromKey[] = "BuildWatchIsUpdatingFrom";

inline constexpr const char ZEBCapabilitySeekwell[] = "02168E84-5DD8-4B19-9204-A79F04B33A32";
inline constexpr const char ZEBCapabilityInitialPropertyExchange[] = "0054136F-C120-452A-93D8-9259272B812F";
inline constexpr const char ZEBCapabilityQuickSwitch[] = "A6E3ECD8-FC98-42E0-B5AD-AC9ECA775FBE";
inline constexpr const char ZEBCapabilityInternalPing[] = "C5BAD2E8-BB79-4E9E-8A0D-757C60D31053";
// The watch holds cellular plans of its own.
inline constexpr const char ZEBCapabilityCellularPlans[] = "4AA3FF3B-3224-42E6-995E-481F49AE9260";
// The watch has its own cellular data.
inline constexpr const char ZEBCapabilityCellularData[] = "7BC27683-0D7B-4DDB-AEA4-3AB71AC83693";

using ZEBDeviceRef = VXPairedDeviceRegistry::DeviceRef;

// Calls an operation of another part of the app by name when the object answers it; nil otherwise.
KQValue ZEBPerformIfAnswered(const std::shared_ptr<KQObject>& object, const char* selector);

// Internal automation: the view path of a screen's default view ("Class:DefaultView"),
// and a default view with one button leading to another screen's default view (weight 1), no text fields.
std::string ZEBAutomationViewPath(const std::string& className);
KQDictionary ZEBAutomationOneButtonView(const std::string& button, const std::string& destinationClass);
// A setup page's one default view: the setup-support placeholder button leads on to the next view (weight 1),
// no text fields; and the sub-view list naming that view of the class.
KQDictionary ZEBAutomationPlaceholderToNextView();
KQArray ZEBAutomationDefaultSubViews(const std::string& className);
// Gives the automation the class's four descriptions (its static operations of the same names).
template <class Class>
bool ZEBRegisterAutomationDescription() {
    const KQClass* cls = Class::kqClass();
    KQClassHooks::addClassMethod(cls, UXAutomationViewsAndActionsSelector,
                                 [](const KQArray&) { return KQValue(Class::viewsAndActions()); });
    KQClassHooks::addClassMethod(cls, UXAutomationSubViewsSelector, [](const KQArray&) { return KQValue(Class::subViews()); });
    KQClassHooks::addClassMethod(cls, UXAutomationDocumentationDescriptionSelector,
                                 [](const KQArray&) { return KQValue(Class::documentationDescription()); });
    KQClassHooks::addClassMethod(cls, UXAutomationSnagbookComponentSelector,
                                 [](const KQArray&) { return KQValue(Class::snagbookComponent()); });
    return true;
}
#define ZEB_REGISTER_AUTOMATION_DESCRIPTION(Class)                                                       \
    namespace {                                                                                          \
    const bool KQ_CONCAT(zebAutomationDescription_, __LINE__) = ZEBRegisterAutomationDescription<Class>(); \
    }

// The two phone models ("Telvar-7A", "Telvar-7B") too old to serve a watch with its own cellular data.
bool ZEBPhoneCannotServeCellularWatches(const std::string& productType);

// Flags.
bool ZEBShouldSkipSetupFlow();
bool ZEBShouldSuppressInternalSettingsUI();
bool ZEBShouldSuppressUIForSim();
bool ZEBShouldSuppressSensitiveUI();
bool ZEBIsInternalUIEnabled();
bool ZEBShouldShowInternalAutomationUI();
bool ZEBShouldRunInternalCameraUserTesting();
int64_t ZEBCurrentCameraUserTestingID();
bool ZEBIsCameraUserTesting();
bool ZEBIsWristOnlyUserStudy();
bool ZEBIsInternalNonAutomationInstall();
bool ZEBShouldDisableGalleryFeatures();
bool ZEBIsMagicSwitchEnabled();
bool ZEBIsLastUnpairReasonThree();

// Registry and watch tests.
ZEBDeviceRef ZEBActiveDevice();
// A switch clears the old watch's active record before it marks the new one, and the registry's status
// lives on the active record: in between, paired watches but none active, the status reads Ready.
bool ZEBRegistryIsBetweenWatches();
bool ZEBDeviceSupportsSeekwellWatch(const ZEBDeviceRef& device);
bool ZEBActiveDeviceSupportsSeekwellWatch();
bool ZEBDeviceSupportsInitialPropertyExchange(const ZEBDeviceRef& device);
bool ZEBDeviceSupportsQuickSwitch(const ZEBDeviceRef& device);
bool ZEBActiveDeviceSupportsInternalPing();
// NO with an error of ZEBQuickSwitchPairingErrorDomain in `error` (when given).
bool ZEBCanPairAnotherWatch(KQErrorRef* error = nullptr);
bool ZEBIsWatchSwitchingAvailable();
// Whether a software update recorded for the watch is still under way; a
// record of another build (the update finished) is removed.
bool ZEBIsWatchUpdateInProgress(const ZEBDeviceRef& device);
void ZEBRecordBuildWatchIsUpdatingFrom(const ZEBDeviceRef& device);
void ZEBClearBuildWatchIsUpdatingFrom(const ZEBDeviceRef& device);

// The stored "ledgraRegistrationSupportedInRegion" (YES when absent), at
// once; the companion agent's answer is stored and handed to `completion`
// later, on any queue. Without an agent that answers, the block is never called.
bool ZEBIsPaymentRegistrationSupportedInRegion(std::function<void(bool)> completion = nullptr);
// The walkie-talkie app's watch app, from its synced settings domain of the
// watch active at the first call; YES when the key is absent.
bool ZEBIsWalkieTalkieAppInstalled();

// The last occurrence of `needle` in `text`, case ignored in every script, as the UTF-16 range that
// attributed texts count in; none when `needle` is empty or absent.
std::optional<UXRange> ZEBLastRangeOfStringIgnoringCase(const std::string& text, const std::string& needle);

// Links. Hosts are build settings.
inline constexpr const char ZEBHelpSiteHost[] = "help.orvane.example";
std::string ZEBURLStringWithLocaleQuery(const std::string& base);
std::string ZEBWatchMarketingURL();
std::string ZEBLearnMoreURL();

// The beta-testing app (build settings).
inline constexpr const char ZEBBetaTestingBundleIdentifier[] = "com.orvane.pilotry";
inline constexpr const char ZEBBetaTestingURLScheme[] = "pilotry";
inline constexpr const char ZEBBetaTestingURLHost[] = "launch";
inline constexpr const char ZEBBetaTestingStoreScheme[] = "bazaro";
inline constexpr const char ZEBBetaTestingStoreItemIdentifier[] = "1000000001";
bool ZEBIsBetaTestingAppInstalled();
// The beta-testing app's link that installs the watch app of the phone app
// `bundleIdentifier`; none when the phone has no such app or its store item
// identifier is missing or not all digits.
std::optional<std::string> ZEBBetaTestingInstallURL(const std::string& bundleIdentifier);
std::string ZEBBetaTestingStoreURL();
bool ZEBIsBetaApp(const std::string& bundleIdentifier);

// Resources.
std::string ZEBDeviceAssetsPrefix();
std::string ZEBDeviceAssetPath(const std::string& name);
std::string ZEBEditionResourceName(const std::string& name, int64_t edition);
// A 1x1-point image filled with the colour.
UXImageRef ZEBImageWithColor(const UXColorRef& color);
// Made once per process.
UXImageRef ZEBClearImage();
UXImageRef ZEBNavigationBarBackgroundImage();
UXImageRef ZEBSeparatorImage();
class UXNavigationBar;
// Black bar style, no shadow line, the shared background image, the kit's tint.
void ZEBStyleSetupNavigationBar(const std::shared_ptr<UXNavigationBar>& bar);
// The script that gives the SPAN and P elements of server-driven pages the kit's text colour.
const std::string& ZEBFarpaneTextStyleScript();
bool ZEBIsReferenceScreenHeight736();
bool ZEBIsTallScreenBelowScale3();
// "Kovra <version> <build> <class> Setup Assistant", made once per process.
const std::string& ZEBSetupUserAgent();

class UXViewController;
// The alert that switching watches waits for the running update; its OK
// runs `completion`.
void ZEBPresentSwitchDuringUpdateWarning(const std::shared_ptr<UXViewController>& presenter,
                                         std::function<void()> completion = nullptr);
