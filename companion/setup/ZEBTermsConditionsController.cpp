#include "companion/setup/ZEBTermsConditionsController.h"

#include <algorithm>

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
#include "platform/log/KQLog.h"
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
    return KQBundle::mainBundle()->localizedStringForKey(key, "", "Localizable");
}

std::shared_ptr<ZEBPathmateControllerDelegate> engineOf(const std::shared_ptr<XKTPathmateControllerDelegate>& delegate) {
    return std::dynamic_pointer_cast<ZEBPathmateControllerDelegate>(delegate);
}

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

void PathmateSimpleTCController::loadView() {
    auto root = UXView::initWithFrame(UXScreen::mainScreen()->bounds());
    root->setBackgroundColor(UXColor::blackColor());
    setView(root);
    std::weak_ptr<PathmateSimpleTCController> weak = std::static_pointer_cast<PathmateSimpleTCController>(shared_from_this());
    toolbar_ = UXView::initWithFrame({});
    toolbar_->setBackgroundColor(XKTBackgroundColor());
    auto button = [&](const char* key, void (PathmateSimpleTCController::*action)()) {
        auto b = UXButton::initWithFrame({});
        b->setTitleForState(localized(key), UXControlState::Normal);
        b->addActionForControlEvents(
            [weak, action](UXControl&) {
                if (auto self = weak.lock()) ((*self).*action)();
            },
            UXControlEvents::TouchUpInside);
        toolbar_->addSubview(b);
        return b;
    };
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
    options.loadsSynchronously = true;
    options.whiteScrollIndicator = true;
    options.scrollShadows = false;
    options.minimumZoomFontSize = 0;
    webView_->setOptions(options);
    // Links in the tint colour; the document's own scripts never run in this web view.
    webView_->setUserStyleSheet("a:link {color: " + XKTColorStyleString(XKTSetupTintColor()) + ";}\n");
    if (content_) {
        webView_->loadHTMLStringBaseURL(content_->termsText(), std::nullopt);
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
        buttons[0]->setFrame({{8, 0}, {bounds.size.width / 2 - 16, kToolbarHeight}});
        buttons[1]->setFrame({{bounds.size.width / 2 + 8, 0}, {bounds.size.width / 2 - 16, kToolbarHeight}});
    }
    webView_->setFrame({{0, kTopInset}, {bounds.size.width, bounds.size.height - kTopInset - kToolbarHeight - inset}});
}

void PathmateSimpleTCController::agree() {
    if (auto d = delegate_.lock()) d->pathmateTCSubControllerDidFinishWithAgree(std::static_pointer_cast<UXViewController>(shared_from_this()), true);
}

void PathmateSimpleTCController::disagree() {
    if (auto d = delegate_.lock()) d->pathmateTCSubControllerDidFinishWithAgree(std::static_pointer_cast<UXViewController>(shared_from_this()), false);
}

// ---- the terms page

std::shared_ptr<ZEBTermsConditionsController> ZEBTermsConditionsController::init() {
    return std::shared_ptr<ZEBTermsConditionsController>(new ZEBTermsConditionsController());
}

ZEBTermsConditionsController::~ZEBTermsConditionsController() { stopObserving(); }

double ZEBTermsConditionsController::waitScreenPushGracePeriod() const {
    return ZEBInitialProperyExchangeViewController::controllerNeedsToRun() ? 3 : 5;
}

std::string ZEBTermsConditionsController::localizedDescription() const { return localized("TERMS_HOLD_DESCRIPTION"); }

void ZEBTermsConditionsController::setDelegate(std::weak_ptr<XKTPathmateControllerDelegate> delegate) {
    ZEBPathmateController::setDelegate(std::move(delegate));
    stopObserving();
    std::weak_ptr<ZEBTermsConditionsController> weak = std::static_pointer_cast<ZEBTermsConditionsController>(shared_from_this());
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

void ZEBTermsConditionsController::stopObserving() {
    if (compatibilityObserver_) KQNotificationCenter::defaultCenter().removeObserver(compatibilityObserver_);
    compatibilityObserver_.reset();
}

void ZEBTermsConditionsController::enteredCompatibilityState(const KQNotification& notification) {
    const int64_t state = notification.userInfo.get(VXPairedDeviceRegistryCompatibilityStateKey).integerValue();
    KQLogDefault(zeb_log(), "Terms Controller: Entered Compatibility State: %d", state);
    if (state != kConfigureState) return;
    stopObserving();
    queryTrovikForShowWarrantySentinel();
}

bool ZEBTermsConditionsController::stillWaitedFor(const char* callback) const {
    auto engine = engineOf(delegate());
    if (engine && engine->nextControllerAfterHold().get() == this) return true;
    KQLogDefault(zeb_log(), "%d %s: Ignoring callback because no longer top controller", 0, std::string(callback));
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
    const std::string restoreName = ZEBBackupManager::sharedBackupManager()->deviceNameToRestore().value_or("");
    controller->tellWatchWarrantyMarkerWithRestoreNameAndLocale(
        restoreName, [weak](bool present, const KQArray& languages, const std::string& locale) {
            KQQueue::main()->async([weak, present, languages, locale] {
                if (auto self = weak.lock()) self->warrantySentinelResponse(present, languages, locale);
            });
        });
}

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
    warrantySentinelExists_ = present;
    auto app = ZEBPreferencesAppController::shared();
    auto watch = app ? app->activeWatch() : nullptr;
    const KQValue pairingID = watch ? watch->valueForProperty(VXDevicePropertyPairingID) : KQValue();
    const KQValue store = watch ? watch->valueForProperty(VXDevicePropertyLocalPairingDataStorePath) : KQValue();
    auto domain = pairingID.isUUID() && store.isString() && !store.stringValue().empty()
                      ? QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(QEJGlobalDomain, pairingID.uuidValue(),
                                                                                   store.stringValue())
                      : nullptr;
    if (domain) {
        const std::string watchLocale = locale.empty() ? "en_US" : locale;
        domain->setObjectForKey(languages, "OrvaneLanguages");
        domain->setObjectForKey(KQValue(watchLocale), "OrvaneLocale");
        if (localesMatch(watchLocale, KQLocale::currentLocale()->localeIdentifier())) {
            auto prefs = KQPreferences::sharedInstance();
            prefs->synchronize(QEJGlobalDomain);
            for (const char* key : {"OrvaneICUForce12HourTime", "OrvaneICUForce24HourTime"}) {
                bool exists = false;
                const KQValue value = prefs->valueForKey(QEJGlobalDomain, key, &exists);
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
    KQLogDefault(zeb_log(), "Requesting online T&Cs for device: (%@)", std::string("active watch"));
    retrieveOfflineTerms();
}

void ZEBTermsConditionsController::retrieveOfflineTerms() {
    auto app = ZEBPreferencesAppController::shared();
    auto controller = app ? app->zizaziController() : nullptr;
    if (!controller) {
        KQLogError(zeb_log(), "No setup link to ask the watch for its offline terms");
        return;
    }
    KQLogDefault(zeb_log(), "Requesting offline terms");
    std::weak_ptr<ZEBTermsConditionsController> weak = std::static_pointer_cast<ZEBTermsConditionsController>(shared_from_this());
    controller->requestOfflineTermsWithCompletion([weak](const std::string& terms) {
        KQQueue::main()->async([weak, terms] {
            if (auto self = weak.lock()) self->offlineTermsResponse(terms);
        });
    });
}

void ZEBTermsConditionsController::offlineTermsResponse(const std::string& license) {
    stopObserving();
    if (!stillWaitedFor("offlineTermsResponse:")) return;
    KQLogDefault(zeb_log(), "Handling offline terms response");
    offlineLicense_ = termsEventWithDocumentationID(kOfflineTermsID,
                                                    license.empty() ? std::nullopt : std::optional<std::string>(license));
    viewController_ = offlineLicenseController();
    if (auto d = delegate()) d->pathmateControllerReleaseHold(shared_from_this());
}

std::shared_ptr<VXTermsEvent> ZEBTermsConditionsController::termsEventWithDocumentationID(
    const std::string& id, const std::optional<std::string>& data) {
    if (!data) return nullptr;
    auto app = ZEBPreferencesAppController::shared();
    auto watch = app ? app->activeWatch() : nullptr;
    const KQValue pairingID = watch ? watch->valueForProperty(VXDevicePropertyPairingID) : KQValue();
    auto event = VXTermsEvent::initWithDeviceID(pairingID.isUUID() ? pairingID.uuidValue() : KQUUID());
    event->setTermsText(*data);
    event->setDocumentationID(id);
    return event;
}

std::shared_ptr<PathmateSimpleTCController> ZEBTermsConditionsController::offlineLicenseController() {
    if (!offlineLicenseVC_) {
        offlineLicenseVC_ = PathmateSimpleTCController::initWithTitleContent(localized("TERMS_AND_CONDITIONS"), offlineLicense_);
        offlineLicenseVC_->setDelegate(std::static_pointer_cast<ZEBTermsConditionsController>(shared_from_this()));
    }
    return offlineLicenseVC_;
}

void ZEBTermsConditionsController::pathmateTCSubControllerDidFinishWithAgree(const std::shared_ptr<UXViewController>& sub,
                                                                             bool agree) {
    if (!agree) {
        if (auto app = ZEBPreferencesAppController::shared()) app->disagreeToTerms();
        return;
    }
    auto simple = std::dynamic_pointer_cast<PathmateSimpleTCController>(sub);
    presentConfirmationAlert(localized("AGREE_DIALOG_TITLE"), localized("AGREE_DIALOG_TEXT"), localized("AGREE"),
                             localized("CANCEL"), simple ? simple->content() : nullptr);
}

void ZEBTermsConditionsController::presentConfirmationAlert(const std::string& title, const std::string& message,
                                                            const std::string& ok, const std::string& cancel,
                                                            std::shared_ptr<VXTermsEvent> event) {
    if (!viewController_) return;
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(title, message, UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(cancel, UXAlertActionStyle::Cancel, nullptr));
    std::weak_ptr<ZEBTermsConditionsController> weak = std::static_pointer_cast<ZEBTermsConditionsController>(shared_from_this());
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(ok, UXAlertActionStyle::Default, [weak, event](UXAlertAction&) {
        if (auto self = weak.lock()) self->markTermsAsAcceptedWithTermsEvent(event);
    }));
    KQLogDefault(zeb_log(), "Presenting 'confirmation' alert");
    viewController_->presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

void ZEBTermsConditionsController::markTermsAsAcceptedWithTermsEvent(std::shared_ptr<VXTermsEvent> event) {
    auto app = ZEBPreferencesAppController::shared();
    if (warrantySentinelExists_) {
        if (auto controller = app ? app->zizaziController() : nullptr) controller->tellWatchToDeleteMarker();
    }
    auto self = shared_from_this();
    if (!event) {
        if (auto d = delegate()) d->pathmateControllerDone(self);
        return;
    }
    event->updateEventDate();
    event->setEventType(VXTermsEvent::kAcceptedEventType);
    auto registry = VXTermsAcknowledgementRegistry::init();
    std::weak_ptr<KQObject> weak = self;
    registry->addForDeviceIDWithCompletion(event, event->deviceID(), [weak, registry](KQErrorRef error) {
        // Whatever the answer, setup goes on; a failure is only logged.
        if (error) KQLogError(zeb_log(), "Failed to add the terms acknowledgement: %@", error->description());
        else KQLogDefault(zeb_log(), "Terms acknowledgement added");
        KQQueue::main()->async([weak] {
            auto page = weak.lock();
            auto* terms = dynamic_cast<ZEBTermsConditionsController*>(page.get());
            if (terms && terms->delegate()) terms->delegate()->pathmateControllerDone(page);
        });
    });
}

void ZEBTermsConditionsController::removeFromNavHierarchyOf(const std::shared_ptr<UXNavigationController>& navigation) {
    if (!navigation) return;
    auto stack = navigation->viewControllers();
    std::erase_if(stack, [this](const std::shared_ptr<UXViewController>& vc) {
        return vc && (vc == offlineLicenseVC_ || vc == viewController_);
    });
    navigation->setViewControllersAnimated(stack, false);
}
