/*
 * Answers questions about the install, the user's settings and the paired watches, and builds the
 * links, images and texts that several screens share. Flags and watch tests read their stores
 * afresh at each call, whereas the shared images, the page script, the user agent and the
 * walkie-talkie accessor are made at first use and then kept. The update bookkeeping works as a
 * set: one function records a watch's build, another compares it with the build the watch reports
 * now, and a third removes it.
 */
#include "companion/shell/ZEBUtilities.h"

#include "platform/core/KQSelector.h"

#include "companion/setup/ZEBSetupFlowPreferences.h"
#include "companion/shell/ZEBLog.h"
#include "platform/core/KQString.h"
#include "platform/kits/passes/QAFCompanionAgentPaySettings.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include <algorithm>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQBundle.h"
#include "platform/stores/walkietalkie/XUSContactsDataSource.h"
#include "platform/stores/walkietalkie/XUSWatchApp.h"
#include "platform/ui/UXAlertController.h"
#include "platform/core/KQURL.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/intl/KQLocale.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/launch/KQInstalledApplications.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXScrollView.h"

namespace {

bool appDefault(const char* key) { return KQUserDefaults::standardUserDefaults()->boolForKey(key); }

bool internalInstall() { return KQDeviceAnswers::isInternalInstall(); }

bool automation() {
    // The install type is tested first, so the stored setting has no effect outside internal
    // installs.
    return internalInstall() &&
           KQPreferences::sharedInstance()->valueForKey(ZEBAutomationHelperDomain, "_ShowInternalAutomationUI").boolValue();
}

// Through `exists` a caller can tell an absent key from a stored false, which matters for settings
// that are on by default. Callers that don't care pass null.
KQValue registryDefault(const char* key, bool* exists) {
    return KQPreferences::sharedInstance()->valueForKey(VXPairedDeviceRegistryPreferencesDomain, key, exists);
}

// The result can be null, and the update functions below test for that before using it.
std::shared_ptr<QEJDomainAccessor> pairedDomain(const ZEBDeviceRef& device) {
    return QEJDomainAccessor::initWithDomainPairedDevice(kZizaziDomain, device);
}

// An empty or non-string build counts as unknown, so the update functions never record or compare
// an empty one.
std::optional<std::string> systemBuild(const ZEBDeviceRef& device) {
    KQValue build = VXDeviceValueForProperty(device, VXDevicePropertySystemBuildVersion);
    if (!build.isString() || build.stringValue().empty()) return std::nullopt;
    return build.stringValue();
}

// What a URL host may hold: unreserved and sub-delimiter characters, ':' and brackets.
std::string percentEncodeHostAllowed(std::string_view text) {
    // '=' and '&' are in the set, so a whole query such as "country=FR&lang=fr-FR" passes
    // unchanged. A space becomes %20, '/' becomes %2F and '%' itself becomes %25, so text that is
    // already encoded must not be passed in.
    static const std::string_view allowed = "-._~!$&'()*+,;=:[]";
    std::string out;
    // Bytes are taken as unsigned because std::isalnum is undefined for negative values, and a
    // sign-extended byte would print as more than two hex digits.
    for (unsigned char c : text) {
        if (std::isalnum(c) || allowed.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += KQFormat("%%%02X", static_cast<unsigned>(c));
        }
    }
    return out;
}

// A string stored under `overrideKey` replaces the whole link, locale query included; a value of
// another type is ignored. `logFormat` needs exactly one %@, which receives the final link.
std::string linkWithOverride(const char* scheme, const char* path, const char* overrideKey, const char* logFormat) {
    std::string link = ZEBURLStringWithLocaleQuery(KQFormat("%s://%s%s", scheme, ZEBHelpSiteHost, path));
    KQValue custom = KQUserDefaults::standardUserDefaults()->objectForKey(overrideKey);
    if (custom.isString()) link = custom.stringValue();
    KQLogDefault(zeb_log(), logFormat, link);
    return link;
}

}  // namespace

bool ZEBShouldSkipSetupFlow() { return internalInstall() && appDefault("SkipSetupFlow"); }
// This flag and the next two depend on the app default alone, so they also count on installs that
// are not internal.
bool ZEBShouldSuppressInternalSettingsUI() { return appDefault("SuppressInternalSettingsUI"); }
bool ZEBShouldSuppressUIForSim() { return appDefault("SuppressUIForSim"); }
bool ZEBShouldSuppressSensitiveUI() { return appDefault("SuppressSensitiveUI"); }
bool ZEBIsInternalUIEnabled() { return internalInstall() && appDefault("ZEBEnableInternalUI"); }
bool ZEBShouldShowInternalAutomationUI() { return automation(); }
bool ZEBShouldRunInternalCameraUserTesting() {
    // The automation setting wins: while it is on, camera user testing stays off whatever its own
    // default says.
    return internalInstall() && appDefault("ZEBIsInternalCameraUserTesting") && !automation();
}
int64_t ZEBCurrentCameraUserTestingID() {
    // On installs that are not internal, or while automation is on, a stored identifier is ignored
    // and 0 is returned, which ZEBIsCameraUserTesting reads as no test.
    if (!ZEBIsInternalNonAutomationInstall()) return 0;
    return KQUserDefaults::standardUserDefaults()->integerForKey("ZEBCameraUserTestingID");
}
bool ZEBIsCameraUserTesting() { return static_cast<int32_t>(ZEBCurrentCameraUserTestingID()) > 0; }
bool ZEBIsWristOnlyUserStudy() { return ZEBIsInternalNonAutomationInstall() && appDefault("ZEBWristOnlyUserStudy"); }
bool ZEBIsInternalNonAutomationInstall() { return internalInstall() && !automation(); }
bool ZEBShouldDisableGalleryFeatures() { return appDefault("ZEBDisableGalleryFeatures"); }

bool ZEBIsMagicSwitchEnabled() {
    bool exists = false;
    KQValue value = registryDefault("EnableMagicSwitch", &exists);
    // On unless switched off: an absent key gives true, and only a stored value that reads as
    // false gives false.
    return !exists || value.boolValue();
}

bool ZEBIsLastUnpairReasonThree() { return registryDefault("lastUnpairReason", nullptr).integerValue() == 3; }

// A null object, an unanswered selector and an operation that itself returns nil all look the same
// to the caller.
KQValue ZEBPerformIfAnswered(const std::shared_ptr<KQObject>& object, const char* selector) {
    if (!object || !KQSelectors::respondsToSelector(object.get(), selector)) return {};
    return KQSelectors::perform(object, selector);
}

std::string ZEBAutomationViewPath(const std::string& className) { return className + ":" + UXAutomationDefaultView; }

KQDictionary ZEBAutomationOneButtonView(const std::string& button, const std::string& destinationClass) {
    // The destination is the full view path, class name and default view joined by ':', because
    // the automation has to find a view on another screen.
    KQDictionary destination{{UXAutomationDestinationKey, ZEBAutomationViewPath(destinationClass)},
                             {UXAutomationWeightKey, int64_t(1)}};
    KQDictionary view{{UXAutomationButtonsKey, KQDictionary{{button, destination}}}, {UXAutomationTextFieldsKey, KQArray{}}};
    return {{UXAutomationDefaultView, view}};
}

KQDictionary ZEBAutomationPlaceholderToNextView() {
    return {{QDRZizaziDefaultView,
             KQDictionary{{QDRZizaziButtonsKey, KQDictionary{{QDRZizaziPlaceholderButton, QDRZizaziKeywordView(QDRZizaziNextView, 1)}}},
                          {QDRZizaziTextFieldsKey, KQArray{}}}}};
}

// A list holding one pair, the class name and then the view name; the view is the one
// ZEBAutomationPlaceholderToNextView describes, so the two must keep using the same view key.
KQArray ZEBAutomationDefaultSubViews(const std::string& className) {
    return KQArray{KQArray{className, std::string(QDRZizaziDefaultView)}};
}

bool ZEBPhoneCannotServeCellularWatches(const std::string& productType) {
    return productType == "Telvar-7A" || productType == "Telvar-7B";
}

// Returns the first device marked active and skips null entries. The result is null when no watch
// is active, as happens for a moment during a switch.
ZEBDeviceRef ZEBActiveDevice() {
    for (auto& device : VXPairedDeviceRegistry::sharedInstance()->getAllDevices())
        if (device && device->isActive()) return device;
    return nullptr;
}

bool ZEBRegistryIsBetweenWatches() {
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    // Both halves are needed: with no paired watches at all there is no active one either, but
    // that is not a switch.
    return !registry->getActivePairedDevice() && !registry->getPairedDevices().empty();
}

bool ZEBDeviceSupportsSeekwellWatch(const ZEBDeviceRef& device) {
    return VXDeviceSupportsCapability(device, ZEBCapabilitySeekwell);
}
bool ZEBActiveDeviceSupportsSeekwellWatch() { return ZEBDeviceSupportsSeekwellWatch(ZEBActiveDevice()); }
bool ZEBDeviceSupportsInitialPropertyExchange(const ZEBDeviceRef& device) {
    return VXDeviceSupportsCapability(device, ZEBCapabilityInitialPropertyExchange);
}
bool ZEBDeviceSupportsQuickSwitch(const ZEBDeviceRef& device) {
    return VXDeviceSupportsCapability(device, ZEBCapabilityQuickSwitch);
}
bool ZEBActiveDeviceSupportsInternalPing() {
    return VXDeviceSupportsCapability(ZEBActiveDevice(), ZEBCapabilityInternalPing);
}

// Two conditions must hold: the watch already paired supports quick switching, and the registry
// has room for one more. With no paired watch the first condition is met by itself.
bool ZEBCanPairAnotherWatch(KQErrorRef* error) {
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    auto paired = registry->getAllDevicesWithArchivedDevicesMatching(VXPairedDeviceRegistry::pairedDevicesSelectorBlock());
    // The emptiness test has to come first, since front() on an empty vector is undefined. Only
    // the first watch in the list is asked for the capability.
    const bool severalAllowed = paired.empty() || ZEBDeviceSupportsQuickSwitch(paired.front());
    if (severalAllowed && registry->pairedDeviceCountIsLessThanMaxPairedDevices()) return true;
    // Lack of quick switching takes precedence over a full registry: if both apply, the error is
    // NotSupported. On success `error` is left untouched.
    if (error)
        *error = KQError::make(ZEBQuickSwitchPairingErrorDomain, severalAllowed ? ZEBQuickSwitchPairingErrorMaximumReached
                                                                               : ZEBQuickSwitchPairingErrorNotSupported);
    return false;
}

bool ZEBIsWatchSwitchingAvailable() {
    bool exists = false;
    KQValue magic = registryDefault("EnableMagicSwitch", &exists);
    // Only a stored value that reads as false stops here; an absent key counts as on, the same
    // rule as in ZEBIsMagicSwitchEnabled.
    if (exists && !magic.boolValue()) return false;
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    if (registry->compatibilityState() != 4) return false;
    auto paired = registry->getPairedDevices();
    if (paired.size() <= 1) return false;
    // One watch below this version makes switching unavailable for all of them, even between two
    // others that are new enough.
    for (const auto& device : paired)
        if (VXBriselVersionForRemoteDevice(device) < 0x20200u) return false;
    return true;
}

// If "1A100" was recorded and the watch still reports "1A100", the update is under way and the
// result is true. Once it reports "1A200" the record is stale, so it is removed and the result is
// false. The query can therefore write to the watch's domain.
bool ZEBIsWatchUpdateInProgress(const ZEBDeviceRef& device) {
    auto build = systemBuild(device);
    // With an unknown build nothing can be compared, so the answer is false and the record stays
    // for a later call.
    if (!build) return false;
    auto domain = pairedDomain(device);
    if (!domain) return false;
    domain->synchronize();
    auto stored = domain->stringForKey(ZEBBuildWatchIsUpdatingFromKey);
    if (!stored) return false;
    if (*stored == *build) return true;
    ZEBClearBuildWatchIsUpdatingFrom(device);
    return false;
}

void ZEBRecordBuildWatchIsUpdatingFrom(const ZEBDeviceRef& device) {
    auto build = systemBuild(device);
    // An unknown build also leaves `domain` null, so the single test below covers both cases and
    // makes it valid to dereference `build`.
    auto domain = build ? pairedDomain(device) : nullptr;
    if (!domain) return;
    domain->setObjectForKey(*build, ZEBBuildWatchIsUpdatingFromKey);
    domain->synchronize();
}

// Needs no known build, unlike recording, so a record can be removed even when the watch does not
// report one.
void ZEBClearBuildWatchIsUpdatingFrom(const ZEBDeviceRef& device) {
    auto domain = pairedDomain(device);
    if (!domain) return;
    domain->removeObjectForKey(ZEBBuildWatchIsUpdatingFromKey);
    domain->synchronize();
}

std::optional<UXRange> ZEBLastRangeOfStringIgnoringCase(const std::string& text, const std::string& needle) {
    // Case folded for every script: a link written "Confidentialité" is found in "CONFIDENTIALITÉ".
    const auto ranges = KQCaseInsensitiveRangesOfString(text, needle);
    if (ranges.empty()) return std::nullopt;
    // Relies on the matches coming in text order. For "Terms and terms" and the needle "TERMS" the
    // last match is location 10, length 5. The length is that of the match, not of the needle.
    return UXRange{ranges.back().location, ranges.back().length};
}

// For country FR and language fr-FR this appends "/?country=FR&lang=fr-FR". The base must
// therefore have no query and no closing slash of its own.
std::string ZEBURLStringWithLocaleQuery(const std::string& base) {
    auto locale = KQLocale::currentLocale();
    const std::string country = locale ? locale->countryCode() : std::string();
    const auto languages = KQLocale::preferredLanguages();
    const std::string language = languages.empty() ? std::string() : languages.front();
    // The query is added whole or not at all: if either part is missing, the base is returned
    // unchanged.
    if (country.empty() || language.empty()) return base;
    return base + "/?" + percentEncodeHostAllowed(KQFormat("country=%@&lang=%@", country, language));
}

std::string ZEBWatchMarketingURL() {
    return linkWithOverride("https", "/help/watch-app/learn-more", "ZEBOrvaneWatchLinkURLOverride", "watchMarketing link %@");
}

std::string ZEBLearnMoreURL() {
    return linkWithOverride("http", "/help/watch-app/guided-tours", "ZEBLearnMoreLinkURLOverride", "learnMore link %@");
}

// Gives two answers at different times: the return value is what an earlier call stored, while the
// agent's fresh answer goes to `completion` and becomes the return value of later calls.
bool ZEBIsPaymentRegistrationSupportedInRegion(std::function<void(bool)> completion) {
    constexpr const char* key = "ledgraRegistrationSupportedInRegion";
    KQValue stored = KQUserDefaults::standardUserDefaults()->objectForKey(key);
    const bool immediate = stored.isNil() ? true : stored.boolValue();
    const KQClass* cls = ZEBCompanionAgentConnectionClass();
    auto connection = cls ? cls->create() : nullptr;
    // The cast gives null both when there is no connection and when the object does not implement
    // the protocol, so one test handles both.
    auto agent = std::dynamic_pointer_cast<QAFCompanionAgentPaySettingsProtocol>(connection);
    if (!agent) return immediate;
    // The block holds `connection` so that the object outlives this function and is still there
    // when the reply comes.
    agent->shouldShowOrvanePaySettingsWithCompletion([connection, completion](bool show) {
        // This must be the same key as the one read at the top, or later calls would not see the
        // stored answer.
        KQUserDefaults::standardUserDefaults()->setObjectForKey(show, "ledgraRegistrationSupportedInRegion");
        if (completion) completion(show);
    });
    return immediate;
}

bool ZEBIsBetaTestingAppInstalled() {
    return KQInstalledApplications::recordForBundleIdentifier(ZEBBetaTestingBundleIdentifier).has_value();
}

std::optional<std::string> ZEBBetaTestingInstallURL(const std::string& bundleIdentifier) {
    auto record = KQInstalledApplications::recordForBundleIdentifier(bundleIdentifier);
    if (!record || !record->storeItemIdentifier) return std::nullopt;
    // Emptiness is tested separately because std::all_of is true for an empty range, which would
    // let through a link with no identifier in it.
    const std::string& item = *record->storeItemIdentifier;
    // The identifier becomes part of a link another app acts on.
    if (item.empty() || !std::all_of(item.begin(), item.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    return KQFormat("%s://%s/v1/app/%@?action=installWatchApp", ZEBBetaTestingURLScheme, ZEBBetaTestingURLHost,
                    KQURL::percentEncodePath(item));
}

std::string ZEBBetaTestingStoreURL() {
    return KQFormat("%s://apps.%s/app/id%s", ZEBBetaTestingStoreScheme, "orvane.example", ZEBBetaTestingStoreItemIdentifier);
}

bool ZEBIsBetaApp(const std::string& bundleIdentifier) {
    auto record = KQInstalledApplications::recordForBundleIdentifier(bundleIdentifier);
    // An app that is not installed has no record and counts as not beta.
    return record && record->isBetaBuild;
}

std::string ZEBDeviceAssetsPrefix() { return "DeviceAssets/"; }
std::string ZEBDeviceAssetPath(const std::string& name) { return KQFormat("%@%@", ZEBDeviceAssetsPrefix(), name); }
std::string ZEBEditionResourceName(const std::string& name, int64_t edition) {
    // Only edition 2 has resources under a name of its own: "Case" becomes "Case-laurex" for 2 and
    // stays "Case" for any other number.
    return edition == 2 ? name + "-laurex" : name;
}

// The context collects the drawing and the image is made from those operations, so both are given
// the same size and scale.
UXImageRef ZEBImageWithColor(const UXColorRef& color) {
    UXGraphicsContext context({1, 1}, false, 1);
    context.setFillColor(color);
    context.fillPath(UXBezierPath::bezierPathWithRect({0, 0, 1, 1}));
    return UXImage::imageWithOperations({1, 1}, 1, false, context.operations());
}

UXImageRef ZEBClearImage() {
    static const UXImageRef image = ZEBImageWithColor(UXColor::clearColor());
    return image;
}

UXImageRef ZEBNavigationBarBackgroundImage() {
    static const UXImageRef image = ZEBImageWithColor(UXColor::colorWithWhiteAlpha(0, 0.99));
    return image;
}

UXImageRef ZEBSeparatorImage() {
    // The kit's colour is read at the first call only; a later change of that colour does not
    // reach this image.
    static const UXImageRef image = ZEBImageWithColor(XKTSeparatorColor());
    return image;
}

void ZEBStyleSetupNavigationBar(const std::shared_ptr<UXNavigationBar>& bar) {
    if (!bar) return;
    constexpr int64_t kBarStyleBlack = 1;
    bar->setBarStyle(kBarStyleBlack);
    // The transparent image takes the place of the bar's own shadow line, which is how the line
    // disappears.
    bar->setShadowImage(ZEBClearImage());
    bar->setBackgroundImageForBarMetrics(ZEBNavigationBarBackgroundImage(), 0);
    bar->setTintColor(XKTTintColor());
}

const std::string& ZEBFarpaneTextStyleScript() {
    // The positional %1$@ puts the single colour argument into both loops. The text is built once,
    // so the colour is the one in force at the first call.
    static const std::string script = KQFormat(
        "var spans = document.getElementsByTagName('SPAN');"
        " for (var i = 0; i < spans.length; i++) { spans[i].style.color = '%1$@'; }"
        " var paragraphs = document.getElementsByTagName('P');"
        " for (var i = 0; i < paragraphs.length; i++) { paragraphs[i].style.color = '%1$@'; }",
        XKTColorStyleString(XKTTextColor()));
    return script;
}

// The screen's portrait height, so the answer holds in landscape too.
bool ZEBIsReferenceScreenHeight736() { return UXScreen::mainScreen()->referenceBounds().size.height == 736; }

bool ZEBIsTallScreenBelowScale3() {
    auto screen = UXScreen::mainScreen();
    // Both comparisons are strict: height 568 gives false, 667 at scale 2 gives true, and 736 at
    // scale 3 gives false. This reads the screen's bounds, not the reference bounds used in the
    // test above.
    return screen->bounds().size.height > 568 && screen->scale() < 3;
}

const std::string& ZEBSetupUserAgent() {
    static const std::string agent = [] {
        // The fallback is used when the answer is missing, is not a string or is empty, so one
        // unavailable answer does not spoil the rest of the text.
        auto answer = [](const char* key, const char* fallback) {
            KQValue value = KQDeviceAnswers::copyAnswer(key);
            return value.isString() && !value.stringValue().empty() ? value.stringValue() : std::string(fallback);
        };
        std::string text = KQFormat("Kovra %@ %@ %@ Setup Assistant", answer("ProductVersion", "1.0"),
                                    answer("BuildVersion", "1A001a"), answer("DeviceClass", ""));
        KQLogDefault(zeb_log(), "Zizazi User-Agent = %@", text);
        return text;
    }();
    return agent;
}

namespace {
// Kept for the life of the process (and dropped between tests).
struct ZEBWalkieTalkieDomain {
    std::shared_ptr<QEJDomainAccessor> accessor;
};
}  // namespace

bool ZEBIsWalkieTalkieAppInstalled() {
    // The accessor is created on the first call and reused, so a later change of active watch does
    // not change which domain is read.
    auto domain = KQShared<ZEBWalkieTalkieDomain>::get([] {
        return std::make_shared<ZEBWalkieTalkieDomain>(
            ZEBWalkieTalkieDomain{QEJDomainAccessor::initWithDomainOrNoWatch(XUSSettingsDomain)});
    });
    bool exists = false;
    bool installed = false;
    // Without an accessor `exists` stays false, so the function answers yes, just as it does for
    // an absent key.
    if (domain->accessor) {
        domain->accessor->synchronize();
        installed = domain->accessor->boolForKeyKeyExistsAndHasValidFormat(XUSWatchAppInstalledKey, &exists);
    }
    // Only a key that is present and false gives no; the raw values are logged beside the result
    // so that a yes by default can be told from a stored one.
    const bool result = !exists || installed;
    KQLogDefault(XUSLogDefault(), "%s returning %@ (keyExists=%@ isWalkieTalkieInstalled=%@)", "BOOL ZEBIsWalkieTalkieAppInstalled()",
                 KQString::yesNo(result), KQString::yesNo(exists), KQString::yesNo(installed));
    return result;
}

void ZEBPresentSwitchDuringUpdateWarning(const std::shared_ptr<UXViewController>& presenter,
                                         std::function<void()> completion) {
    KQLogDefault(zeb_log(), "Presenting 'switch during update warning' alert");
    // Without a presenter no alert appears and `completion` is dropped without being run, so
    // callers must not count on it.
    if (!presenter) return;
    auto bundle = KQBundle::mainBundle();
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        bundle->localizedStringForKey("SWITCHING_AND_UPDATES_WARNING_TITLE", {}, "Localizable"),
        bundle->localizedStringForKey("SWITCHING_AND_UPDATES_WARNING_BODY", {}, "Localizable"),
        UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
        bundle->localizedStringForKey("OK", {}, "Localizable"), UXAlertActionStyle::Default,
        [completion = std::move(completion)](UXAlertAction&) {
            if (completion) completion();
        }));
    // The null here is the block for the end of the presentation. The caller's own block sits in
    // the OK action, so it runs when the user confirms and not when the alert appears.
    presenter->presentViewControllerAnimatedCompletion(alert, true, nullptr);
}
