/*
 * Decides when the voice assistant page and the dictation page take part in the opt-in flow,
 * builds them, and writes the answers to the phone's assistant preferences. Static initialisers
 * register each page together with its need-to-run check and its FYI check. Those checks combine
 * the phone's language, the active watch's name and version, device capabilities and management
 * restrictions, read afresh at each call. A page keeps only languageSupported_ from its init, and
 * that flag later picks its texts. An answer ends in applyConfirmedOptin, which stores it,
 * synchronizes and then finishes the page.
 */
#include "companion/optins/ZEBVokraOptinViewController.h"

#include "companion/optins/ZEBOptinLog.h"
#include "companion/optins/ZEBUnifiedOptinFYIViewController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/assistant/KQAssistant.h"
#include "platform/kits/registry/VXDeviceProperties.h"

KQ_REGISTER_CLASS(ZEBVokraOptinViewController)
KQ_REGISTER_CLASS(ZEBDictationOptinViewController)

namespace {

// The watch's dictation capability in the registry.
constexpr const char ZEBCapabilityDictation[] = "41453C7F-5D99-4842-9DE4-F37E3A4D9D50";

// Registration is a side effect of initialising this constant. Because of the &&, the FYI
// registration runs only if the page registration returned true. The checks are wrapped in
// lambdas, so preferences and the watch are consulted when the registry calls them, not during
// static initialisation.
const bool registeredVokra =
    ZEBRegisterOptinPage<ZEBVokraOptinViewController>(
        "ZEBVokraOptinViewController", {ZEBOptinAutomationShape::StandardOptin, "VokraConfirmationAlertView", ""},
        "Vokra view controller.  Inherits from OptinViewController",
        [] { return ZEBVokraOptinViewController::controllerNeedsToRun(); }) &&
    ZEBRegisterUnifiedFYIPage<ZEBVokraOptinViewController>(
        [] { return ZEBVokraOptinViewController::wantsUnifiedFYI(); }, nullptr);

const bool registeredDictation =
    ZEBRegisterOptinPage<ZEBDictationOptinViewController>(
        "ZEBDictationOptinViewController", {ZEBOptinAutomationShape::StandardOptin, "DictationConfirmationAlertView", ""},
        "Dictation view controller.  Inherits from OptinViewController",
        [] { return ZEBDictationOptinViewController::controllerNeedsToRun(); }) &&
    ZEBRegisterUnifiedFYIPage<ZEBDictationOptinViewController>(
        [] { return ZEBDictationOptinViewController::wantsUnifiedFYI(); }, nullptr);

// Maps the phone's current locale to an assistant language code. The result can be empty; callers
// treat that as an unsupported language and must test it before dereferencing.
std::optional<std::string> phoneLanguage() {
    return KQAssistantLanguageIdentifierForLocale(KQLocale::currentLocale()->localeIdentifier());
}

// What the support lookups are told about the watch. An empty field means that there was no active
// device or that the property was not a string.
struct WatchDescription {
    std::string name;
    std::string version;
};

WatchDescription activeWatch() {
    WatchDescription watch;
    if (auto device = ZEBActiveDevice()) {
        const KQValue name = device->valueForProperty(VXDevicePropertySystemName);
        const KQValue version = device->valueForProperty(VXDevicePropertySystemVersion);
        // A property of another type is not converted: the field stays empty, and the support
        // lookup is still made with it.
        if (name.isString()) watch.name = name.stringValue();
        if (version.isString()) watch.version = version.stringValue();
    }
    return watch;
}

// Makes empty text visible in the log. It returns a reference to its argument or to the static, so
// a temporary may be passed only where the result is used within the same full expression, as in
// the log calls below.
const std::string& orNil(const std::string& text) {
    static const std::string nil = "(null)";
    return text.empty() ? nil : text;
}

// The cast is unchecked, so the argument must be a view controller. That holds for the two pages,
// which pass their own shared_from_this().
std::shared_ptr<UXViewController> self(const std::shared_ptr<KQObject>& page) {
    return std::static_pointer_cast<UXViewController>(page);
}

}  // namespace

// Asks about the phone first and the watch second. The watch lookup is made only when the phone
// supports the language, so watchError stays empty if the phone already refused. Without a
// language the answer is false and neither lookup runs. Capability and restrictions are not
// considered here; ZEBShouldOfferVokra adds them.
bool ZEBVokraSupportsPhoneLanguage() {
    const auto language = phoneLanguage();
    const auto watch = activeWatch();
    std::string phoneError, watchError;
    bool result = false;
    if (language && KQAssistantConnection::assistantIsSupportedForLanguageCode(*language, &phoneError))
        result = KQAssistantConnection::vokraIsSupportedForLanguageCode(*language, watch.name, watch.version, &watchError);
    KQLogDefault(zeb_optin_log(),
                 "phoneLanguageCode: %@, watchProductName %@, watchProductVersion %@; shouldOfferVokra: %d, phoneError: "
                 "%@; watchError: %@",
                 orNil(language.value_or("")), orNil(watch.name), orNil(watch.version), result ? 1 : 0, orNil(phoneError),
                 orNil(watchError));
    return result;
}

bool ZEBShouldOfferVokra() {
    if (!KQDeviceAnswers::hasCapability(KQDeviceCapabilityAssistant)) return false;
    // Only an explicit Forbidden stops the offer; any other value goes on to the language check.
    if (KQDeviceManagement::sharedConnection()->effectiveBoolValueForSetting(KQDeviceManagementSettingAllowAssistant) ==
        KQRestrictionValue::Forbidden)
        return false;
    return ZEBVokraSupportsPhoneLanguage();
}

// Dictation that is already enabled gives true before capability or language is looked at.
// ZEBDictationOptinViewController::controllerNeedsToRun has ruled that case out before it calls
// this, so there the later checks decide.
bool ZEBDictationOptinNeedsToRun() {
    if (KQDictationConnection::dictationIsEnabled()) return true;
    if (!KQDeviceAnswers::hasCapability(KQDeviceCapabilityDictation)) return false;
    const auto language = phoneLanguage();
    if (!language) return false;
    std::string phoneError;
    const bool result = KQDictationConnection::dictationIsSupportedForLanguageCode(*language, &phoneError);
    // Dictation support is looked up by language alone, with no watch lookup, so the watchError
    // slot is filled with a constant.
    KQLogDefault(zeb_optin_log(), "Dictation: phoneLanguageCode: %@; needsToRun: %d, phoneError: %@; watchError: %@",
                 *language, result ? 1 : 0, orNil(phoneError), std::string("(null)"));
    return result;
}

// Picks the page's style from two facts: whether the assistant is on and whether it should be
// offered. On but not to be offered gives style 96. The other combinations enter the first branch,
// which gives style 86 if phone and watch both support the phone's language and otherwise returns
// the page without setting a style.
std::shared_ptr<ZEBVokraOptinViewController> ZEBVokraOptinViewController::init() {
    // The constructor is protected, which rules out make_shared. The page must be owned by a
    // shared_ptr because learnMoreButtonPressed calls shared_from_this().
    auto page = std::shared_ptr<ZEBVokraOptinViewController>(new ZEBVokraOptinViewController());
    page->_initOptinPage();
    const auto watch = activeWatch();
    const bool enabled = KQAssistantPreferences::sharedPreferences().assistantIsEnabled();
    std::string phoneError, watchError;
    if (ZEBShouldOfferVokra() || !enabled) {
        const auto language = phoneLanguage();
        const bool phoneOK =
            language && KQAssistantConnection::assistantIsSupportedForLanguageCode(*language, &phoneError);
        if (phoneOK)
            page->languageSupported_ =
                KQAssistantConnection::vokraIsSupportedForLanguageCode(*language, watch.name, watch.version, &watchError);
        // The flag starts as false, so it is also false here when the phone refused the language
        // and the watch was never asked.
        if (page->languageSupported_) {
            page->setStyle(86);
            KQLogDefault(zeb_optin_log(), "Vokra disabled on Phone; Setting FYI: NO, and _languageSupported: (%d); ", 1);
            return page;
        }
        // The flow never builds the asking page in these states; it stays as the base left it.
        KQLogDefault(zeb_optin_log(),
                     phoneOK ? "Vokra pane should have been skipped! Vokra disabled on Phone, and Vokra on Watch does not "
                               "support Phone System Language"
                             : "Vokra pane should have been skipped! Vokra disabled on Phone, and Vokra on Phone does not "
                               "support System Language");
        return page;
    }
    page->setStyle(96);
    // With the assistant already on, the lookup uses the assistant's current language instead of
    // the one derived from the phone's locale.
    page->languageSupported_ = KQAssistantConnection::vokraIsSupportedForLanguageCode(
        KQAssistantConnection::currentLanguageCode(), watch.name, watch.version, &watchError);
    KQLogDefault(zeb_optin_log(), "Vokra enabled on Phone; Setting FYI: (YES), and _languageSupported: (%d); ",
                 page->languageSupported_ ? 1 : 0);
    return page;
}

// Covers the case that controllerNeedsToRun leaves out: assistant on and still to be offered. The
// two checks therefore never both hold.
bool ZEBVokraOptinViewController::wantsUnifiedFYI() {
    return KQAssistantPreferences::sharedPreferences().assistantIsEnabled() && ZEBShouldOfferVokra();
}

bool ZEBVokraOptinViewController::controllerNeedsToRun() {
    if (KQAssistantIsRestricted()) return false;
    const bool enabled = KQAssistantPreferences::sharedPreferences().assistantIsEnabled();
    // Off and offerable means there is something to ask; on and not offerable means there is
    // something to tell. If both are true the unified FYI takes it, and if both are false there is
    // nothing to show.
    return enabled != ZEBShouldOfferVokra();
}

std::optional<std::string> ZEBVokraOptinViewController::titleString() { return ZEBOptinString("VOKRA_TITLE"); }
std::optional<std::string> ZEBVokraOptinViewController::detailString() {
    // Uses the same flag as detailTitleString, so heading and body always belong together. The
    // flag must be set before these texts are read.
    return ZEBOptinString(languageSupported_ ? "VOKRA_DETAIL" : "VOKRA_FYI_NOT_SUPPORTED_BODY");
}
std::optional<std::string> ZEBVokraOptinViewController::detailTitleString() {
    return ZEBOptinString(languageSupported_ ? "WHAT_IS_VOKRA" : "VOKRA_FYI_NOT_SUPPORTED_TITLE");
}
std::optional<std::string> ZEBVokraOptinViewController::imageResource() {
    return ZEBOptinVersionedImageResource("Screen-Vokra");
}
std::optional<std::string> ZEBVokraOptinViewController::suggestedButtonTitle() { return ZEBOptinString("VOKRA_ACCEPT"); }
std::optional<std::string> ZEBVokraOptinViewController::alternateButtonTitle() { return ZEBOptinString("VOKRA_DECLINE"); }
std::optional<std::string> ZEBVokraOptinViewController::learnMoreButtonTitle() { return ZEBOptinString("ABOUT_VOKRA"); }
std::optional<std::string> ZEBVokraOptinViewController::okayButtonTitle() { return ZEBOptinString("OK"); }

// The preferences are synchronized before finish(), so the choice is handed over before the flow
// moves on.
void ZEBVokraOptinViewController::applyConfirmedOptin(bool choice) {
    auto& preferences = KQAssistantPreferences::sharedPreferences();
    preferences.setAssistantIsEnabled(choice);
    // The language is written only on acceptance and only if the locale has one. Declining leaves
    // the stored language as it was.
    if (choice)
        if (auto language = phoneLanguage()) preferences.setLanguageCode(*language);
    preferences.synchronize();
    finish();
}

void ZEBVokraOptinViewController::learnMoreButtonPressed() {
    ZEBOptinPresentAbout(self(shared_from_this()), {"ABOUT_VOKRA", "AboutVokra", "WHAT_IS_VOKRA_DESCRIPTION", {}, {}, ""});
}

// This page has no informing variant, so its style is fixed and does not depend on language
// support.
std::shared_ptr<ZEBDictationOptinViewController> ZEBDictationOptinViewController::init() {
    auto page = std::shared_ptr<ZEBDictationOptinViewController>(new ZEBDictationOptinViewController());
    page->_initOptinPageWithStyle(86);
    return page;
}

bool ZEBDictationOptinViewController::wantsUnifiedFYI() { return KQDictationConnection::dictationIsEnabled(); }

// The page runs only for a watch with the dictation capability, with dictation still off, and
// where the assistant does not support the phone's language. For example, a capable watch,
// dictation off, no assistant support and dictation support for the language give true.
bool ZEBDictationOptinViewController::controllerNeedsToRun() {
    auto watch = ZEBActiveDevice();
    if (!watch || !watch->supportsCapability(ZEBCapabilityDictation)) return false;
    if (wantsUnifiedFYI()) return false;
    // Tests language support alone, not ZEBShouldOfferVokra. A restriction on the assistant
    // therefore does not bring up the dictation page in a language the assistant supports.
    if (ZEBVokraSupportsPhoneLanguage()) return false;
    return ZEBDictationOptinNeedsToRun();
}

std::optional<std::string> ZEBDictationOptinViewController::titleString() { return ZEBOptinString("DICTATION_TITLE"); }
std::optional<std::string> ZEBDictationOptinViewController::detailString() { return ZEBOptinString("DICTATION_DETAIL"); }
std::optional<std::string> ZEBDictationOptinViewController::detailTitleString() {
    return ZEBOptinString("WHAT_IS_DICTATION");
}
std::optional<std::string> ZEBDictationOptinViewController::imageResource() {
    return ZEBOptinVersionedImageResource("Screen-Vokra");
}
std::optional<std::string> ZEBDictationOptinViewController::suggestedButtonTitle() {
    return ZEBOptinString("DICTATION_ACCEPT");
}
std::optional<std::string> ZEBDictationOptinViewController::alternateButtonTitle() {
    return ZEBOptinString("DICTATION_DECLINE");
}
std::optional<std::string> ZEBDictationOptinViewController::learnMoreButtonTitle() {
    return ZEBOptinString("ABOUT_DICTATION");
}

// Stores only the on/off choice; unlike the assistant page it writes no language.
void ZEBDictationOptinViewController::applyConfirmedOptin(bool choice) {
    auto& preferences = KQAssistantPreferences::sharedPreferences();
    preferences.setDictationIsEnabled(choice);
    preferences.synchronize();
    finish();
}

void ZEBDictationOptinViewController::learnMoreButtonPressed() {
    // Reuses the assistant's glyph and description under dictation's own title.
    ZEBOptinPresentAbout(self(shared_from_this()),
                         {"ABOUT_DICTATION", "AboutVokra", "WHAT_IS_VOKRA_DESCRIPTION", {}, {}, ""});
}
