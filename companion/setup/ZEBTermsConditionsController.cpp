/*
 * Holds setup at the terms step until there is a page to show, then records the user's agreement.
 * Once the watch reaches kConfigureState it is asked for its warranty marker, languages and
 * locale; the online terms are tried next, and the watch's own texts are the fallback. Both roads
 * set viewController_ before they release the hold. Agreement, from a markup page or a plain one,
 * ends in markTermsAsAcceptedWithTermsEvent, which lets setup go on. Answers to these requests are
 * dropped when the engine no longer waits for this page.
 */
#include "companion/setup/ZEBTermsConditionsController.h"

#include <algorithm>

#include "companion/accounts/ZEBOAGenericTermsUIRequest.h"
#include "companion/setup/FPQSetupZizaziTermsStyle.h"
#include "companion/setup/ZEBBackupManager.h"
#include "companion/setup/ZEBPropertyExchangePages.h"
#include "companion/setup/ZEBSetupController.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQClassHooks.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/registry/VXTermsAcknowledgementRegistry.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/kits/accountkit/OAGenericTermsUIRequest.h"
#include "platform/log/KQLog.h"
#include "platform/core/KQString.h"
#include "platform/core/KQURL.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXWebView.h"

KQ_REGISTER_CLASS(PathmateSimpleTCController)
KQ_REGISTER_CLASS(ZEBTermsConditionsController)
KQ_REGISTER_CONFORMANCE(ZEBTermsConditionsController, XKTPathmateController)
KQ_REGISTER_CLASS_METHOD(ZEBTermsConditionsController, XKTPathmateControllerNeedsToRunSelector,
                         [](const KQArray&) { return KQValue(ZEBTermsConditionsController::controllerNeedsToRun()); })

namespace {

std::string localized(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable");
}

// The question which page the hold is for belongs to the engine's interface, not the general
// delegate's, hence the cast. The result is null for a delegate of another type and for one that
// is gone.
std::shared_ptr<ZEBPathmateControllerDelegate> engineOf(const std::shared_ptr<XKTPathmateControllerDelegate>& delegate) {
    return std::dynamic_pointer_cast<ZEBPathmateControllerDelegate>(delegate);
}

std::shared_ptr<const VXDevice> activeWatch() {
    auto app = ZEBPreferencesAppController::shared();
    return app ? app->activeWatch() : nullptr;
}

// A text of the watch's offline answer; none when absent or empty.
std::optional<std::string> document(const KQDictionary& documents, const char* key) {
    const KQValue value = documents.get(key);
    if (!value.isString() || value.stringValue().empty()) return std::nullopt;
    return value.stringValue();
}

KQData bytesOf(const std::string& text) { return KQData(text.begin(), text.end()); }

// Begun in holdBeforeDisplaying and ended in endPerformancePhases; both must use the same name for
// the timing to pair up.
constexpr const char kHoldActivity[] = "TermsHoldActivity";
constexpr double kLinkTimeout = 30;

constexpr double kToolbarHeight = 44;
constexpr double kTopInset = 64;

}  // namespace

// ---- the simple terms page

std::shared_ptr<PathmateSimpleTCController> PathmateSimpleTCController::initWithTitleContent(
    const std::string& title, std::shared_ptr<VXTermsEvent> content) {
    auto page = std::shared_ptr<PathmateSimpleTCController>(new PathmateSimpleTCController());
    page->navigationItem()->setTitle(title);
    page->content_ = std::move(content);
    return page;
}

// Builds the toolbar and web view and loads the text, but adds neither to the root view:
// viewDidLoad does that and sets the frames, when the bounds can be read.
void PathmateSimpleTCController::loadView() {
    auto root = UXView::initWithFrame(UXScreen::mainScreen()->bounds());
    root->setBackgroundColor(UXColor::blackColor());
    setView(root);
    std::weak_ptr<PathmateSimpleTCController> weak = std::static_pointer_cast<PathmateSimpleTCController>(shared_from_this());
    toolbar_ = UXView::initWithFrame({});
    toolbar_->setBackgroundColor(XKTBackgroundColor());
    auto button = [&](const char* key, void (PathmateSimpleTCController::*action)()) {
        // Tinted, as the toolbar items they stand for are.
        auto b = UXButton::buttonWithType(UXButtonType::System);
        b->setTitleForState(localized(key), UXControlState::Normal);
        b->addActionForControlEvents(
            [weak, action](UXControl&) {
                if (auto self = weak.lock()) ((*self).*action)();
            },
            UXControlEvents::TouchUpInside);
        toolbar_->addSubview(b);
        return b;
    };
    // The order of these two calls matters. viewDidLoad finds the buttons by their place among the
    // toolbar's subviews, the first on the left and the second on the right.
    button("DISAGREE", &PathmateSimpleTCController::disagree);
    button("AGREE", &PathmateSimpleTCController::agree);

    webView_ = UXWebView::initWithFrame({});
    webView_->setOpaque(false);
    webView_->setBackgroundColor(XKTBackgroundColor());
    UXWebViewOptions options;
    options.opaque = false;
    options.dataDetectors = false;
    options.browserTakesTouches = false;
    options.doubleTapZoom = false;
    // The scripts below change document.body straight after the load call, so the document has to
    // be there when that call returns.
    options.loadsSynchronously = true;
    options.whiteScrollIndicator = true;
    options.scrollShadows = false;
    options.minimumZoomFontSize = 0;
    webView_->setOptions(options);
    // Links in the tint colour; the document's own scripts never run in this web view.
    webView_->setUserStyleSheet("a:link {color: " + XKTColorStyleString(XKTSetupTintColor()) + ";}\n");
    if (content_) {
        webView_->loadHTMLStringBaseURL(content_->termsText(), std::nullopt);
        // An inline style on the body wins over ordinary rules in the document's own style sheet,
        // so the terms take the setup colours whatever their markup asks for.
        webView_->stringByEvaluatingJavaScriptFromString("document.body.style.backgroundColor='" +
                                                         XKTColorStyleString(XKTBackgroundColor()) + "';");
        webView_->stringByEvaluatingJavaScriptFromString("document.body.style.color='" +
                                                         XKTColorStyleString(XKTTextColor()) + "';");
        webView_->stringByEvaluatingJavaScriptFromString(ZEBFarpaneTextStyleScript());
    }
}

void PathmateSimpleTCController::viewDidLoad() {
    UXViewController::viewDidLoad();
    view()->addSubview(webView_);
    view()->addSubview(toolbar_);
    const GRRect bounds = view()->bounds();
    auto window = UXApplication::sharedApplication()->keyWindow();
    const double inset = window ? window->safeAreaInsets().bottom : 0;
    toolbar_->setFrame({{0, bounds.size.height - inset - kToolbarHeight}, {bounds.size.width, kToolbarHeight}});
    const auto& buttons = toolbar_->subviews();
    if (buttons.size() == 2) {
        // With a width of 400 the first button spans 8 to 192 and the second 208 to 392, which
        // leaves 8 at each edge and 16 between them.
        buttons[0]->setFrame({{8, 0}, {bounds.size.width / 2 - 16, kToolbarHeight}});
        buttons[1]->setFrame({{bounds.size.width / 2 + 8, 0}, {bounds.size.width / 2 - 16, kToolbarHeight}});
    }
    // With a height of 812 and an inset of 34, the web view is 812 - 64 - 44 - 34 = 670 high and
    // ends at 734, just where the toolbar starts.
    webView_->setFrame({{0, kTopInset}, {bounds.size.width, bounds.size.height - kTopInset - kToolbarHeight - inset}});
}

void PathmateSimpleTCController::agree() {
    // The page hands itself over so that the receiver can read from content() which document was
    // agreed to.
    if (auto d = delegate_.lock()) d->pathmateTCSubControllerDidFinishWithAgree(std::static_pointer_cast<UXViewController>(shared_from_this()), true);
}

void PathmateSimpleTCController::disagree() {
    if (auto d = delegate_.lock()) d->pathmateTCSubControllerDidFinishWithAgree(std::static_pointer_cast<UXViewController>(shared_from_this()), false);
}

// ---- the terms page

std::shared_ptr<ZEBTermsConditionsController> ZEBTermsConditionsController::init() {
    return std::shared_ptr<ZEBTermsConditionsController>(new ZEBTermsConditionsController());
}

// The page may go before the watch ever reaches the awaited state, and the observer would then
// stay registered with the notification centre.
ZEBTermsConditionsController::~ZEBTermsConditionsController() { stopObserving(); }

double ZEBTermsConditionsController::waitScreenPushGracePeriod() const {
    return ZEBInitialProperyExchangeViewController::controllerNeedsToRun() ? 3 : 5;
}

std::string ZEBTermsConditionsController::localizedDescription() const { return localized("TERMS_HOLD_DESCRIPTION"); }

// Setting the delegate is what starts the work, so the page must already be owned by a shared_ptr.
// An observer left from an earlier delegate is removed first, or one state change would send the
// query twice.
void ZEBTermsConditionsController::setDelegate(std::weak_ptr<XKTPathmateControllerDelegate> delegate) {
    ZEBPathmateController::setDelegate(std::move(delegate));
    stopObserving();
    std::weak_ptr<ZEBTermsConditionsController> weak = std::static_pointer_cast<ZEBTermsConditionsController>(shared_from_this());
    // The state is tested before observing because the notification tells of entering it; a watch
    // that is already there might not announce it again.
    if (VXPairedDeviceRegistry::sharedInstance()->compatibilityState() == kConfigureState) {
        queryTrovikForShowWarrantySentinel();
        return;
    }
    compatibilityObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        VXPairedDeviceRegistryDeviceDidEnterCompatibilityStateNotification, nullptr, nullptr,
        [weak](const KQNotification& notification) {
            if (auto self = weak.lock()) self->enteredCompatibilityState(notification);
        });
    KQLogDefault(zeb_log(), "Terms Controller has begun observing for Compatibility State Changes");
}

// Clearing the token makes a second call do nothing, so the response handlers can call this
// without knowing whether an observer is still there.
void ZEBTermsConditionsController::stopObserving() {
    if (compatibilityObserver_) KQNotificationCenter::defaultCenter().removeObserver(compatibilityObserver_);
    compatibilityObserver_.reset();
}

void ZEBTermsConditionsController::enteredCompatibilityState(const KQNotification& notification) {
    const int64_t state = notification.userInfo.get(VXPairedDeviceRegistryCompatibilityStateKey).integerValue();
    KQLogDefault(zeb_log(), "Terms Controller: Entered Compatibility State: %d", state);
    // Other states leave the observer in place. The awaited one removes it before the query, so a
    // repeated notification does not ask the watch again.
    if (state != kConfigureState) return;
    stopObserving();
    queryTrovikForShowWarrantySentinel();
}

// Guards the steps that run on an answer from the watch or the server. By then the user may have
// moved on, and going further would release a hold that belongs to another page. No engine counts
// as not waiting.
bool ZEBTermsConditionsController::stillWaitedFor(const char* callback, std::source_location caller) const {
    auto engine = engineOf(delegate());
    if (engine && engine->nextControllerAfterHold().get() == this) return true;
    KQLogDefault(zeb_log(), "%d %s: Ignoring callback because no longer top controller", static_cast<int>(caller.line()),
                 std::string(callback));
    return false;
}

void ZEBTermsConditionsController::queryTrovikForShowWarrantySentinel() {
    auto app = ZEBPreferencesAppController::shared();
    auto controller = app ? app->zizaziController() : nullptr;
    if (!controller) {
        KQLogError(zeb_log(), "No setup link to ask the watch for its warranty marker");
        return;
    }
    std::weak_ptr<ZEBTermsConditionsController> weak = std::static_pointer_cast<ZEBTermsConditionsController>(shared_from_this());
    // When no device name is set for a restore, the watch gets an empty name.
    const std::string restoreName = ZEBBackupManager::sharedBackupManager()->deviceNameToRestore().value_or("");
    controller->tellWatchWarrantyMarkerWithRestoreNameAndLocale(
        restoreName, [weak](bool present, const KQArray& languages, const std::string& locale) {
            // The answer changes page state and may go on to build pages, so it is moved to the
            // main queue. Both closures hold the page weakly, so a slow watch does not keep it
            // alive.
            KQQueue::main()->async([weak, present, languages, locale] {
                if (auto self = weak.lock()) self->warrantySentinelResponse(present, languages, locale);
            });
        });
}

// Compares the four listed parts and nothing else in the identifiers. "en_US" matches "en_US",
// while "en_GB" fails on the country; "en" against "en_US" fails too, because only one side has a
// country.
bool ZEBTermsConditionsController::localesMatch(const std::string& watchLocale, const std::string& phoneLocale) {
    const auto watch = KQLocale::componentsFromLocaleIdentifier(watchLocale);
    const auto phone = KQLocale::componentsFromLocaleIdentifier(phoneLocale);
    for (const char* key : {KQLocaleLanguageCode, KQLocaleScriptCode, KQLocaleCountryCode, KQLocaleVariantCode}) {
        auto a = watch.find(key), b = phone.find(key);
        // Both absent, or both the same text; one absent does not match.
        if ((a == watch.end()) != (b == phone.end())) return false;
        if (a != watch.end() && a->second != b->second) return false;
    }
    return true;
}

void ZEBTermsConditionsController::warrantySentinelResponse(bool present, const KQArray& languages,
                                                            const std::string& locale) {
    stopObserving();
    if (!stillWaitedFor("warrantySentinelResponse:")) return;
    // Must be stored before the online request is made, which passes it on. It is read again for
    // the header of link requests and when the terms are accepted, to have the marker deleted.
    warrantySentinelExists_ = present;
    auto app = ZEBPreferencesAppController::shared();
    auto watch = app ? app->activeWatch() : nullptr;
    const KQValue pairingID = watch ? watch->valueForProperty(VXDevicePropertyPairingID) : KQValue();
    const KQValue store = watch ? watch->valueForProperty(VXDevicePropertyLocalPairingDataStorePath) : KQValue();
    // The store can be opened only with both a pairing UUID and a path that is not empty. Without
    // them the language and locale are not saved, but the terms are still requested.
    auto domain = pairingID.isUUID() && store.isString() && !store.stringValue().empty()
                      ? QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(QEJGlobalDomain, pairingID.uuidValue(),
                                                                                   store.stringValue())
                      : nullptr;
    if (domain) {
        // An empty answer counts as "en_US" for both the stored value and the comparison below, so
        // a phone set to "en_US" then matches.
        const std::string watchLocale = locale.empty() ? "en_US" : locale;
        domain->setObjectForKey(languages, "OrvaneLanguages");
        domain->setObjectForKey(KQValue(watchLocale), "OrvaneLocale");
        // The phone's choice of 12 or 24 hours goes to the watch only when both use the same
        // locale; otherwise the watch's store keeps what it has for these keys.
        if (localesMatch(watchLocale, KQLocale::currentLocale()->localeIdentifier())) {
            auto prefs = KQPreferences::sharedInstance();
            // Brings the preferences up to date before the two keys are read, so that a recent
            // change on the phone is not missed.
            prefs->synchronize(QEJGlobalDomain);
            for (const char* key : {"OrvaneICUForce12HourTime", "OrvaneICUForce24HourTime"}) {
                bool exists = false;
                const KQValue value = prefs->valueForKey(QEJGlobalDomain, key, &exists);
                // An absent key means that the user forced neither format. Copying it anyway would
                // write an entry to the watch's store that the phone does not have.
                if (exists) domain->setObjectForKey(value, key);
            }
        }
        domain->synchronize();
    } else {
        KQLogError(zeb_log(), "No pairing data store for the watch's language and locale");
    }
    requestOnlineTermsAndConditions();
}

void ZEBTermsConditionsController::requestOnlineTermsAndConditions() {
    // The account terms request is not part of this build: the offline road, as after an online error.
    if (!KQClass::named("ZEBOAGenericTermsUIRequest")) {
        KQLogDefault(zeb_log(), "ZEBOAGenericTermsUIRequest is not available: offline terms");
        retrieveOfflineTerms();
        return;
    }
    auto watch = activeWatch();
    auto request = ZEBOAGenericTermsUIRequest::initWithTrovikDeviceShowWarranty(watch, warrantySentinelExists_);
    if (!request) {
        KQLogError(zeb_log(), "The online T&Cs request could not be made: offline terms");
        retrieveOfflineTerms();
        return;
    }
    const KQValue pairingID = watch ? watch->valueForProperty(VXDevicePropertyPairingID) : KQValue();
    KQLogDefault(zeb_log(), "Requesting online T&Cs for device: (%@)", pairingID);
    std::weak_ptr<ZEBTermsConditionsController> weak = std::static_pointer_cast<ZEBTermsConditionsController>(shared_from_this());
    // The request answers on the main queue.
    request->performDataRequestWithHandler([weak](const std::optional<KQData>& data, const KQErrorRef& error) {
        if (auto self = weak.lock()) self->handleOnlineTermsAndConditionsResponse(data, error);
    });
}

void ZEBTermsConditionsController::handleOnlineTermsAndConditionsResponse(const std::optional<KQData>& data,
                                                                         const KQErrorRef& error) {
    KQLogDefault(zeb_log(), "Online T&Cs request callback called with response (%@); error: (%@)",
                 data ? KQValue(int64_t(data->size())) : KQValue(), error ? KQValue(error->description()) : KQValue());
    if (!stillWaitedFor("handleOnlineTermsAndConditionsResponse:error:")) return;
    // An error counts even if data came with it. Data that is present but empty passes this test
    // and is caught below, when it gives no page.
    if (error || !data) {
        retrieveOfflineTerms();
        return;
    }
    // Set before the markup is loaded, because the button handler takes a set onlineTerms_ as the
    // sign that the page shown came from the server.
    onlineTerms_ = termsEventWithDocumentationID(kOnlineTermsID, std::string(data->begin(), data->end()));
    cleanupLoader();
    loader_ = makeLoader();
    // The loader reports back through loaderReceivedObjectModelActionSignal, which sets
    // viewController_ from the first page of the markup. The test below relies on that having
    // happened by the time this call returns.
    loader_->loadXMLUIWithDataBaseURL(bytesOf(onlineTerms_->termsText()), OAURLConfiguration::urlConfiguration()->genericTermsURL());
    // Markup that gives no page would let setup pass the terms unseen: the watch's terms instead.
    if (!viewController_) {
        KQLogError(zeb_log(), "The online T&Cs gave no page: offline terms");
        // With this left set, a later press of "agree" on the watch's terms would be recorded for
        // the online text, which the user never saw.
        onlineTerms_.reset();
        retrieveOfflineTerms();
        return;
    }
    endPerformancePhases();
    // The hold is released last, when viewController_ is set, so that the engine has a page to
    // show.
    if (auto d = delegate()) d->pathmateControllerReleaseHold(shared_from_this());
}

// The common fallback when the online request cannot be made, fails or gives no page. The texts
// arrive in one dictionary and are handled in offlineTermsResponse on the main queue.
void ZEBTermsConditionsController::retrieveOfflineTerms() {
    auto app = ZEBPreferencesAppController::shared();
    auto controller = app ? app->zizaziController() : nullptr;
    if (!controller) {
        KQLogError(zeb_log(), "No setup link to ask the watch for its offline terms");
        return;
    }
    KQLogDefault(zeb_log(), "Requesting offline terms");
    std::weak_ptr<ZEBTermsConditionsController> weak = std::static_pointer_cast<ZEBTermsConditionsController>(shared_from_this());
    controller->requestOfflineTermsDocumentsWithCompletion([weak](const KQDictionary& documents) {
        KQQueue::main()->async([weak, documents] {
            if (auto self = weak.lock()) self->offlineTermsResponse(documents);
        });
    });
}

void ZEBTermsConditionsController::offlineTermsResponse(const KQDictionary& documents) {
    stopObserving();
    if (!stillWaitedFor("offlineTermsResponse:")) return;
    KQLogDefault(zeb_log(), "Handling offline terms response");
    // Each text becomes an event of its own, so that an agreement is recorded for the document it
    // was given to. A text that is absent or empty leaves its event null.
    offlineLicense_ = termsEventWithDocumentationID(kOfflineTermsID, document(documents, "Terms"));
    offlineMultiterms_ = termsEventWithDocumentationID(kOfflineTermsID, document(documents, "Multiterms"));
    offlineWarranty_ = termsEventWithDocumentationID(kOfflineTermsID, document(documents, "Warranty"));
    if (offlineMultiterms_) {
        cleanupLoader();
        loader_ = makeLoader();
        // The slash at the end matters: relative names in the markup resolve inside the resource
        // folder, whereas without it the last path part would be dropped and they would resolve
        // beside the folder.
        const std::string resources = KQURL::fileURLWithPath(KQBundle::mainBundle()->resourcePath() + "/").absoluteString();
        loader_->loadXMLUIWithDataBaseURL(bytesOf(offlineMultiterms_->termsText()), resources);
        if (!viewController_) KQLogError(zeb_log(), "The offline multi-terms gave no page: the licence alone");
    }
    // Still null when there was no multi-terms text or its markup gave no page. The plain licence
    // page then takes its place, so there is a page before the hold is released.
    if (!viewController_) viewController_ = offlineLicenseController();
    endPerformancePhases();
    if (auto d = delegate()) d->pathmateControllerReleaseHold(shared_from_this());
}

// Ties a text to the watch it was fetched for, ready to be stored once the user agrees. No text
// gives a null event, which the callers take to mean that the document does not exist.
std::shared_ptr<VXTermsEvent> ZEBTermsConditionsController::termsEventWithDocumentationID(
    const std::string& id, const std::optional<std::string>& data) {
    if (!data) return nullptr;
    auto app = ZEBPreferencesAppController::shared();
    auto watch = app ? app->activeWatch() : nullptr;
    const KQValue pairingID = watch ? watch->valueForProperty(VXDevicePropertyPairingID) : KQValue();
    // Without a pairing UUID the event gets a default KQUUID, so the text can still be shown.
    auto event = VXTermsEvent::initWithDeviceID(pairingID.isUUID() ? pairingID.uuidValue() : KQUUID());
    event->setTermsText(*data);
    event->setDocumentationID(id);
    return event;
}

// Made on first use and then kept, so that each call gives the same page and
// removeFromNavHierarchyOf can find it by identity. The page takes its text when it is made, so
// offlineLicense_ must be set before the first call.
std::shared_ptr<PathmateSimpleTCController> ZEBTermsConditionsController::offlineLicenseController() {
    if (!offlineLicenseVC_) {
        offlineLicenseVC_ = PathmateSimpleTCController::initWithTitleContent(localized("TERMS_AND_CONDITIONS"), offlineLicense_);
        offlineLicenseVC_->setDelegate(std::static_pointer_cast<ZEBTermsConditionsController>(shared_from_this()));
    }
    return offlineLicenseVC_;
}

std::shared_ptr<PathmateSimpleTCController> ZEBTermsConditionsController::offlineWarrantyController() {
    if (!offlineWarrantyVC_) {
        offlineWarrantyVC_ = PathmateSimpleTCController::initWithTitleContent(localized("WARRANTY"), offlineWarranty_);
        offlineWarrantyVC_->setDelegate(std::static_pointer_cast<ZEBTermsConditionsController>(shared_from_this()));
    }
    return offlineWarrantyVC_;
}

void ZEBTermsConditionsController::pathmateTCSubControllerDidFinishWithAgree(const std::shared_ptr<UXViewController>& sub,
                                                                             bool agree) {
    if (!agree) {
        if (auto app = ZEBPreferencesAppController::shared()) app->disagreeToTerms();
        return;
    }
    // A plain page carries its own event. Any other sender, such as a page built from the
    // multi-terms markup, fails the cast and gets the event of the whole markup document.
    auto simple = std::dynamic_pointer_cast<PathmateSimpleTCController>(sub);
    // Agreement inside the offline multi-terms markup is recorded as that document's.
    auto event = simple ? simple->content() : offlineMultiterms_;
    presentConfirmationAlert(localized("AGREE_DIALOG_TITLE"), localized("AGREE_DIALOG_TEXT"), localized("AGREE"),
                             localized("CANCEL"), event);
}

void ZEBTermsConditionsController::presentConfirmationAlert(const std::string& title, const std::string& message,
                                                            const std::string& ok, const std::string& cancel,
                                                            std::shared_ptr<VXTermsEvent> event) {
    if (!viewController_) return;
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(title, message, UXAlertControllerStyle::Alert);
    // Cancel has no handler: the alert closes, nothing is recorded and the user is back at the
    // terms.
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(cancel, UXAlertActionStyle::Cancel, nullptr));
    std::weak_ptr<ZEBTermsConditionsController> weak = std::static_pointer_cast<ZEBTermsConditionsController>(shared_from_this());
    // The event travels inside the closure, so the agreement goes to the document the alert was
    // shown for and does not depend on the page's fields when the button is pressed.
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(ok, UXAlertActionStyle::Default, [weak, event](UXAlertAction&) {
        if (auto self = weak.lock()) self->markTermsAsAcceptedWithTermsEvent(event);
    }));
    KQLogDefault(zeb_log(), "Presenting 'confirmation' alert");
    viewController_->presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

// The last step of every agreement. The marker's deletion is sent off without waiting for an
// answer; the acknowledgement is then stored, and setup goes on once the registry has answered.
void ZEBTermsConditionsController::markTermsAsAcceptedWithTermsEvent(std::shared_ptr<VXTermsEvent> event) {
    auto app = ZEBPreferencesAppController::shared();
    if (warrantySentinelExists_) {
        if (auto controller = app ? app->zizaziController() : nullptr) controller->tellTrovikToDeleteWarrantySentinel();
    }
    auto self = shared_from_this();
    // With no event there is no registry answer to wait for, so the engine is told at once.
    if (!event) {
        if (auto d = delegate()) d->pathmateControllerDone(self);
        return;
    }
    // The event was made when the text arrived, perhaps well before the user agreed, so its date
    // is renewed at this point.
    event->updateEventDate();
    event->setEventType(VXTermsEvent::kAcceptedEventType);
    auto registry = VXTermsAcknowledgementRegistry::init();
    std::weak_ptr<KQObject> weak = self;
    // The closure also holds the registry, whose only other owner here is a local variable that
    // ends with this method. The page is held weakly.
    registry->addForDeviceIDWithCompletion(event, event->deviceID(), [weak, registry](KQErrorRef error) {
        // Whatever the answer, setup goes on; a failure is only logged.
        if (error) KQLogError(zeb_log(), "Failed to add the terms acknowledgement: %@", error->description());
        else KQLogDefault(zeb_log(), "Terms acknowledgement added");
        KQQueue::main()->async([weak] {
            auto page = weak.lock();
            // The weak pointer is to the base class, hence the cast. If the page is gone, page is
            // null and so is the result, so one test covers both cases.
            auto* terms = dynamic_cast<ZEBTermsConditionsController*>(page.get());
            if (terms && terms->delegate()) terms->delegate()->pathmateControllerDone(page);
        });
    });
}

void ZEBTermsConditionsController::removeFromNavHierarchyOf(const std::shared_ptr<UXNavigationController>& navigation) {
    if (!navigation) return;
    // The pages of the documents this page pushed go too, by identity: counting
    // entries below the top would leave one pushed document's pages behind.
    std::vector<std::shared_ptr<UXViewController>> terms{offlineLicenseVC_, offlineWarrantyVC_, viewController_};
    for (const auto& model : objectModels_)
        for (const auto& shown : model->displayedPages()) terms.push_back(shown);
    auto stack = navigation->viewControllers();
    // The list may hold nulls, for example when the warranty page was never opened, and the test
    // of vc keeps them from matching. A stack of start, terms, warranty, next becomes start, next.
    std::erase_if(stack, [&terms](const std::shared_ptr<UXViewController>& vc) {
        return vc && std::find(terms.begin(), terms.end(), vc) != terms.end();
    });
    navigation->setViewControllersAnimated(stack, false);
}

// The answer is always to hold, because there is no page until the watch or the server has
// replied. The timing starts here, and only while metrics are being recorded.
std::optional<bool> ZEBTermsConditionsController::holdBeforeDisplaying() const {
    if (QDRZizaziPerformanceMonitor::isRecordingMetrics()) QDRZizaziPerformanceMonitor::beginActivity(kHoldActivity);
    return true;
}

void ZEBTermsConditionsController::endPerformancePhases() {
    if (!QDRZizaziPerformanceMonitor::isRecordingMetrics()) return;
    // A phase for which endActivity returns no value is left out of the report.
    for (const char* phase : {kHoldActivity, "ZEBPostWristChoiceUserWaitPhase"})
        if (auto seconds = QDRZizaziPerformanceMonitor::endActivity(phase))
            QDRZizaziAggregateReporter::pushTimingNamedWithValue(phase, *seconds);
}

// ---- server-driven pages

std::shared_ptr<KFPLoader> ZEBTermsConditionsController::makeLoader() {
    // Each load gets a new loader. Callers run cleanupLoader first, so that an earlier load can no
    // longer report to this page.
    auto loader = KFPLoader::initWithStyle(KFPSetupZizaziTermsStyle::init());
    loader->setDelegate(std::static_pointer_cast<ZEBTermsConditionsController>(shared_from_this()));
    return loader;
}

// Taken from the page shown in this object's place; null while there is no such page or it is in
// no stack.
std::shared_ptr<UXNavigationController> ZEBTermsConditionsController::navigationController() const {
    return viewController_ ? viewController_->navigationController() : nullptr;
}

// The delegate is cleared as well as the load cancelled, so a loader that is still held elsewhere
// cannot call back. Without a loader this does nothing.
void ZEBTermsConditionsController::cleanupLoader() {
    if (!loader_) return;
    loader_->cancel();
    loader_->setDelegate({});
    loader_.reset();
}

void ZEBTermsConditionsController::loaderReceivedObjectModelActionSignal(const std::shared_ptr<KFPLoader>&,
                                                                         const std::shared_ptr<KFPObjectModel>& model,
                                                                         int64_t signal) {
    if (model && !model->defaultPages().empty()) {
        objectModel_ = model;
        model->setDelegate(std::static_pointer_cast<ZEBTermsConditionsController>(shared_from_this()));
        // Only the first document with pages supplies the page that setup shows. Documents loaded
        // later through links leave it alone and act through their signal.
        if (!viewController_) {
            viewController_ = model->defaultPages().front();
            shownObjectModel_ = model;
        }
    }
    if (signal == KFPActionSignalPop) {
        popObjectModelAnimated(true);
    } else if (signal == KFPActionSignalPresent && model) {
        model->presentInNavigationControllerAnimated(navigationController(), true);
        // Kept in the order of presenting, so that a pop signal takes the newest document and
        // removeFromNavHierarchyOf knows the pages of those still open.
        objectModels_.push_back(model);
    }
    // The load is over whatever the signal was. Dropping the loader lets the same link be pressed
    // again, and the page that started the load stops showing that it is busy.
    cleanupLoader();
    if (loadingPage_) loadingPage_->setLoading(false);
    loadingPage_.reset();
}

// viewController_ is left as it was. After a failed first load it is still null, which makes the
// callers choose their fallback; after a failed link the user stays on the same page.
void ZEBTermsConditionsController::loaderDidFailWithError(const std::shared_ptr<KFPLoader>&, const KQErrorRef& error) {
    KQLogError(zeb_log(), "Terms page load failed: %@", error ? KQValue(error->description()) : KQValue());
    if (loadingPage_) loadingPage_->setLoading(false);
    loadingPage_.reset();
    cleanupLoader();
}

// Removes the newest document's pages, but only those at the top of the stack. With pages P1, P2
// and a stack T, P1, P2, both go and only P1 animates. With T, P1, X the count stays 0, since X is
// not P2.
void ZEBTermsConditionsController::popObjectModelAnimated(bool animated) {
    if (objectModels_.empty()) return;
    auto navigation = navigationController();
    const auto pages = objectModels_.back()->displayedPages();
    if (navigation) {
        // The pages that are on top, last first; only the last pop animates.
        size_t poppable = 0;
        // The count is finished before the first pop, because this reference may be to the
        // navigation controller's own list, which the pops change.
        const auto& stack = navigation->viewControllers();
        while (poppable < pages.size() && poppable < stack.size() &&
               stack[stack.size() - 1 - poppable] == pages[pages.size() - 1 - poppable])
            ++poppable;
        for (size_t i = 0; i < poppable; ++i) navigation->popViewControllerAnimated(animated && i + 1 == poppable);
    }
    // The document is forgotten even if none of its pages could be popped, so the next pop signal
    // goes to the one before it.
    objectModels_.pop_back();
}

std::shared_ptr<UXViewController> ZEBTermsConditionsController::parentViewControllerForObjectModel(
    const std::shared_ptr<KFPObjectModel>&) {
    return navigationController();
}

// The scheme must be https and the host the same as that of the terms address, ignoring case. A
// subdomain of that host is refused, and so is a relative link, which has no host of its own.
bool ZEBTermsConditionsController::isAllowedTermsLink(const std::string& url) {
    auto link = KQURL::URLWithString(url);
    auto terms = KQURL::URLWithString(OAURLConfiguration::urlConfiguration()->genericTermsURL());
    return link && terms && KQString::equalsIgnoringCase(link->scheme(), "https") && !link->host().empty() &&
           KQString::equalsIgnoringCase(link->host(), terms->host());
}

void ZEBTermsConditionsController::objectModelPressedLinkHttpMethod(const std::shared_ptr<KFPObjectModel>& model,
                                                                    const std::string& url, const std::string& method) {
    // A second press on a link that is still loading is ignored, so the request is not sent twice.
    // Both addresses are resolved the same way first, so that they are compared in one form.
    if (loader_ && KFPResolveURL(url, "") == KFPResolveURL(loader_->url(), "")) return;
    if (!isAllowedTermsLink(url)) {
        KQLogError(zeb_log(), "Refusing a terms link outside the terms host: (%@)", KQValue(url));
        return;
    }
    // Remembered so that the loader's callbacks, for success or failure, can take the busy state
    // off the page whose link was pressed.
    loadingPage_ = model ? model->visiblePage() : nullptr;
    if (loadingPage_) loadingPage_->setLoading(true);
    cleanupLoader();

    KQURLRequest request;
    request.URL = url;
    request.cachePolicy = KQURLRequestCachePolicy::ReloadIgnoringLocalCacheData;
    request.timeoutInterval = kLinkTimeout;
    KQData body;
    auto& headers = request.allHTTPHeaderFields;
    if (KQString::equalsIgnoringCase(method, "post")) {
        // Data that cannot be written as a property list gives an empty body, and the request
        // still goes out as a POST. Methods other than post keep the request's default method and
        // send no body.
        if (model && model->postbackData())
            body = KQPlist::dataFromValue(*model->postbackData(), KQPlistFormat::XML).value_or(KQData());
        request.HTTPMethod = "POST";
        headers.set("Content-Type", std::string("application/x-plist"));
    }
    // The header is sent only when the watch reported its marker; otherwise it is left out rather
    // than sent as false.
    if (warrantySentinelExists_) headers.set("X-Vyrm-Show-Warranty", std::string("true"));
    headers.set("X-Vyrm-Client-Info", OADeviceInfo::clientInfoHeader());
    headers.set("X-Vyrm-Country", KQString::uppercase(KQLocale::currentLocale()->countryCode()));
    const std::string languages = KQString::join(KQLocale::preferredLanguages(), ",");
    // Preferred languages "fr" and "en" give "fr,en"; an empty list gives "en".
    headers.set("X-Vyrm-Language", languages.empty() ? std::string("en") : languages);
    auto watch = activeWatch();
    headers.set(ZEBOAGenericTermsUIRequest::pairedClientInfoHeaderName(),
                ZEBOAGenericTermsUIRequest::clientInfoHeaderForDevice(watch));
    if (auto number = ZEBDeviceModelHeaderValue(watch); !number.empty())
        headers.set(ZEBOAGenericTermsUIRequest::deviceModelHeaderName(), number);
    loader_ = makeLoader();
    loader_->loadXMLUIWithRequest(request, std::move(body));
}

// Buttons in the markup are told apart by name alone. The two agreement names act differently for
// online and offline terms; the other two open a plain page of the watch's texts on top.
void ZEBTermsConditionsController::objectModelPressedButtonAttributes(const std::shared_ptr<KFPObjectModel>& model,
                                                                      const std::string& name, const KQDictionary&) {
    if (name == "agree") {
        if (onlineTerms_) {
            const KQDictionary info = model ? model->clientInfo() : KQDictionary();
            auto text = [&](const char* key) {
                const KQValue v = info.get(key);
                return v.isString() ? v.stringValue() : std::string();
            };
            // The alert needs its text and both button labels from the server, while the title may
            // be empty. If one of the three is missing, the press itself counts as the agreement.
            if (!text("agreeDialogText").empty() && !text("agreeDialogOK").empty() && !text("agreeDialogCancel").empty()) {
                presentConfirmationAlert(text("agreeDialogTitle"), text("agreeDialogText"), text("agreeDialogOK"),
                                         text("agreeDialogCancel"), onlineTerms_);
            } else {
                KQLogDefault(zeb_log(), "User agreed to terms with no confirmation");
                markTermsAsAcceptedWithTermsEvent(onlineTerms_);
            }
        } else {
            // viewController_ is the markup's first page here, not a plain terms page, so the
            // agreement goes to the multi-terms document.
            pathmateTCSubControllerDidFinishWithAgree(viewController_, true);
        }
    } else if (name == "disagree") {
        if (onlineTerms_) {
            if (auto app = ZEBPreferencesAppController::shared()) app->disagreeToTerms();
        } else {
            pathmateTCSubControllerDidFinishWithAgree(viewController_, false);
        }
    } else if (name == "KovraTerms" || name == "KovraWarranty") {
        auto page = name == "KovraTerms" ? offlineLicenseController() : offlineWarrantyController();
        if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(page, true);
    } else {
        // An unknown name returns before the cleanup below, so a link that is loading carries on;
        // the names handled above cancel it.
        return;
    }
    cleanupLoader();
}
