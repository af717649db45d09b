/*
 * Decides whether each of the four sign-in pages has to run, keeps a page held while its
 * background sign-in is unsettled, and handles the sign-in, failure or skip that follows. The
 * class hook can be asked without a page: it calls controllerNeedsToRunForService, which weighs
 * the phone's accounts against flags on the setup engine. Once a page is held, several events lead
 * to checkIfCanReleaseHold, which tests its conditions afresh and then shows or skips the page. A
 * sign-in sets a flag on the engine that the checks of other pages read, so the engine is the
 * state the pages share.
 */
#include "companion/accounts/ZEBServiceLoginPages.h"

#include "companion/accounts/ZEBOrvaneIDController.h"
#include "companion/accounts/ZEBOrvaneIDUtilities.h"
#include "companion/setup/ZEBOrvaneIDSilentSignIn.h"
#include "companion/setup/ZEBSetupController.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/core/KQClassHooks.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/setupsupport/QDRSetupAnalyticsReporter.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/kits/setupsupport/QDRZizaziMagicCode.h"
#include "platform/log/KQLog.h"
#include "platform/stores/accounts/ATPairedDeviceAccounts.h"
#include "platform/stores/followup/XFFollowUpController.h"

using Service = ZEBServiceLoginViewController::Service;

// Defines one page class: its registration, its init and its class-level needs-to-run answer. init
// first puts the object in a shared_ptr and only then calls _initServicePage, because that method
// uses shared_from_this, which needs an owning pointer in place. The needsToRun_ constant exists
// to run addClassMethod during static initialisation. Its name takes the line of the macro's use,
// so two uses on one line would collide. A call without arguments leaves engine null, and the
// answer is then false.
#define ZEB_SERVICE_LOGIN_PAGE_DEFS(Name, Kind)                                                                     \
    KQ_REGISTER_CLASS(Name)                                                                                         \
    KQ_REGISTER_CONFORMANCE(Name, XKTPathmateController)                                                            \
    std::shared_ptr<Name> Name::init() {                                                                            \
        auto page = std::shared_ptr<Name>(new Name());                                                              \
        page->_initServicePage(Kind);                                                                               \
        return page;                                                                                                \
    }                                                                                                               \
    namespace {                                                                                                     \
    const bool KQ_CONCAT(needsToRun_, __LINE__) = [] {                                                              \
        KQClassHooks::addClassMethod(Name::kqClass(), ZEBPathmateControllerNeedsToRunForDelegateSelector,          \
                                     [](const KQArray& arguments) {                                                 \
                                         std::shared_ptr<KQObject> engine;                                          \
                                         if (arguments.count() > 0) engine = arguments[0].objectValue();            \
                                         return KQValue(ZEBServiceLoginViewController::controllerNeedsToRunForService(Kind, engine)); \
                                     });                                                                            \
        return true;                                                                                                \
    }();                                                                                                            \
    }
ZEB_SERVICE_LOGIN_PAGE_DEFS(ZEBNimbrelLoginViewController, Service::Nimbrel)
ZEB_SERVICE_LOGIN_PAGE_DEFS(ZEBChirvaLoginViewController, Service::Chirva)
ZEB_SERVICE_LOGIN_PAGE_DEFS(ZEBOcutelLoginViewController, Service::Ocutel)
ZEB_SERVICE_LOGIN_PAGE_DEFS(ZEBHarvelStoreLoginViewController, Service::HarvelStore)
#undef ZEB_SERVICE_LOGIN_PAGE_DEFS
KQ_REGISTER_CLASS(ZEBServiceLoginViewController)

namespace {

std::string text(const std::string& key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable"); }

// Null means that the store has no account for the service; callers treat that as a normal case,
// not an error.
std::shared_ptr<ATAccount> accountOf(Service service, const ATAccountStore& store) {
    switch (service) {
        case Service::Nimbrel: return ZEBNimbrelAuthController::NimbrelAccountInAccountStore(store);
        case Service::Chirva: return ZEBChirvaOcutelAuthController::ChirvaAccountInAccountStore(store);
        case Service::Ocutel: return ZEBChirvaOcutelAuthController::ocutelAccountInAccountStore(store);
        case Service::HarvelStore: return ZEBHarvelStoreAuthController::HarvelStoreAccountInAccountStore(store);
    }
    return nullptr;
}

// A missing account on either side counts as a different identity. With no cloud account, for
// instance, the messaging page cannot be skipped on the strength of the cloud sign-in.
bool sameIdentity(const std::shared_ptr<ATAccount>& a, const std::shared_ptr<ATAccount>& b) {
    return a && b && ZEBOrvaneIDUtilities::checkIfAccountIsForSameOrvaneIDAsAccount(a, b);
}

// False also when no watch is active, which keeps the video-calling and media-store pages from
// running.
bool watchHas(const char* capability) {
    auto watch = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    return watch && watch->supportsCapability(capability);
}

// A snapshot of the engine's three flags for one service. flagsOf fills it by position and all
// three are bool, so a changed order would still compile but swap their meanings.
struct Flags {
    bool silentSucceeded, waiting, signedIn;
};

Flags flagsOf(const ZEBSetupController& e, Service service) {
    switch (service) {
        case Service::Nimbrel:
            return {e.silentNimbrelSignInWasSuccessful(), e.waitingForSilentNimbrelSignInToComplete(), e.hasSignedInToNimbrel()};
        case Service::Chirva:
            return {e.silentChirvaSignInWasSuccessful(), e.waitingForSilentChirvaSignInToComplete(), e.hasSignedInToChirva()};
        case Service::Ocutel:
            return {e.silentOcutelSignInWasSuccessful(), e.waitingForSilentOcutelSignInToComplete(), e.hasSignedInToOcutel()};
        case Service::HarvelStore:
            return {e.silentHarvelStoreSignInWasSuccessful(), e.waitingForSilentHarvelStoreSignInToComplete(),
                    e.hasSignedInToHarvelStore()};
    }
    // Reached only for a value outside the enum; all three flags are then false.
    return {};
}

// The one follow-up item shared by the cloud and media-store pages. Its identifier is the one that
// loggedInSuccessfullyWithPathmateControllerDoneBlock clears, so the two must stay equal or a
// posted reminder would outlive the sign-in.
std::shared_ptr<const XFFollowUpItem> accountFollowUpItem() {
    auto item = XFFollowUpItem::initWithIdentifierTitleActions(
        ZEBOrvaneIDFollowUpIdentifier, text("ORVANEID_FOLLOWUP_TITLE"),
        {XFFollowUpAction::initWithLabelURL(text("SIGNIN_ORVANE_ID"), std::string("zizazi:FOLLOWUP=com.orvane.Zizazi.OrvaneID-FollowUp"))});
    item->setInformativeText(text("ORVANEID_FOLLOWUP_DESCRIPTION"));
    return item;
}

// Posting and clearing both go through here, so they use the same client identifier although each
// call makes its own controller.
std::shared_ptr<XFFollowUpController> followUps() {
    return XFFollowUpController::initWithClientIdentifier(XKTFollowUpController::baseDomainIdentifier());
}

}  // namespace

const ZEBServiceLoginViewController::Texts& ZEBServiceLoginViewController::textsFor(Service service) {
    // The rows are in the order of the Service enum, because the enum value is the index:
    // Service::Ocutel is 2 and picks the third row. The cloud row's detail entry is not read,
    // since detailText takes detailTextKey_ for that page.
    static const Texts texts[] = {
        {"ORVANEID_TITLE", "", "NimbrelHoldActivity", "ORVANEID_ACCOUNT_HOLD_DESCRIPTION", true, true, "ZEBOrvaneIDLoginEvent", 8},
        {"CHIRVA_TITLE", "CHIRVA_WHY_SIGN_IN", "ChirvaHoldActivity", "MESSAGES_ACCOUNT_HOLD_DESCRIPTION", false, false,
         "ZEBChirvaLoginEvent", 9},
        {"OCUTEL_TITLE", "OCUTEL_WHY_SIGN_IN", "OcutelHoldActivity", "OCUTEL_ACCOUNT_HOLD_DESCRIPTION", true, false,
         "ZEBOcutelLoginEvent", 9},
        {"HARVELSTORE_TITLE", "HARVELSTORE_WHY_SIGN_IN", "HarvelStoreHoldActivity", "HARVEL_ACCOUNT_HOLD_DESCRIPTION", true, true,
         "ZEBHarvelStoreLoginEvent", 9},
    };
    return texts[static_cast<int>(service)];
}

// The order of the tests matters. A successful background sign-in ends the matter before any
// account is compared; after that, a service without an account on the phone gets no page. Without
// a setup engine the answer is false.
bool ZEBServiceLoginViewController::controllerNeedsToRunForService(Service service, const std::shared_ptr<KQObject>& engineObject) {
    auto engine = kq::as<ZEBSetupController>(engineObject);
    if (!engine) return false;
    // This static method has no page whose store it could use, so it opens its own and sees the
    // accounts as they are at the time of the question.
    const auto store = ATAccountStore::init();
    const auto account = accountOf(service, *store);
    const Flags flags = flagsOf(*engine, service);
    if (flags.silentSucceeded) {
        // Asking has a side effect here: each query after a successful background sign-in records
        // the event. The same call gets 1 after a sign-in on the page and 2 after a skip.
        if (service == Service::Nimbrel) QDRSetupAnalyticsReporter::recordSigninEventPair(0);
        return false;
    }
    const auto cloud = accountOf(Service::Nimbrel, *store);
    switch (service) {
        case Service::Nimbrel: return account != nullptr;
        case Service::Chirva:
            if (!account) return false;
            // The page is skipped only if the cloud sign-in happened and both accounts are one
            // identity. An account of another identity still needs its own password.
            return !(engine->hasSignedInToNimbrel() && sameIdentity(account, cloud));
        case Service::Ocutel: {
            if (!watchHas(ZEBOcutelCapability) || !account) return false;
            // A cloud sign-in for the same identity normally covers video calling too, unless the
            // combined sign-in failed. With hasSignedInToNimbrel true and equal identities, a
            // combined failure of false skips the page and true runs it. The cloud flag alone
            // cannot tell these apart, because signInFailedWithError sets it in the failed case as
            // well.
            if (cloud && engine->hasSignedInToNimbrel() && sameIdentity(account, cloud)) return engine->hasCombinedQLXSignInFailed();
            const auto messaging = accountOf(Service::Chirva, *store);
            // Reached when the cloud sign-in does not cover this account; a messaging sign-in of
            // the same identity can still spare the user the page.
            return !(messaging && engine->hasSignedInToChirva() && sameIdentity(account, messaging));
        }
        case Service::HarvelStore:
            // This service goes by its own signed-in flag and compares no identities.
            if (flags.signedIn || !watchHas(ZEBHarvelStoreCapability)) return false;
            return account != nullptr;
    }
    return false;
}

// Sets service_ before _initLoginPage, so that an override reached from there already answers for
// the right service. The account is looked up once, and later changes in the store do not alter
// account_.
void ZEBServiceLoginViewController::_initServicePage(Service service) {
    service_ = service;
    _initLoginPage();
    account_ = accountOf(service, *accountStore());
    setTitleString(text(textsFor(service).title));
    if (service == Service::Nimbrel) {
        // Gives detailTextKey_ a usable key at once; the region answer below may replace it.
        quarrowSupportedInTrovikRegion(true);
        std::weak_ptr<ZEBServiceLoginViewController> weak = std::static_pointer_cast<ZEBServiceLoginViewController>(shared_from_this());
        // The answer may come after the page is gone, so only a weak pointer is captured, and the
        // page's state is changed on the main queue.
        ZEBIsPaymentRegistrationSupportedInRegion([weak](bool supported) {
            KQQueue::main()->async([weak, supported] {
                if (auto page = weak.lock()) page->quarrowSupportedInTrovikRegion(supported);
            });
        });
    }
}

// Uses only the stored token, since shared_from_this is no longer usable during destruction.
ZEBServiceLoginViewController::~ZEBServiceLoginViewController() { stopObservingSilentSignIn(); }

// Null when there is no delegate or it is of another class, so every caller checks the result.
std::shared_ptr<ZEBSetupController> ZEBServiceLoginViewController::engine() const {
    return std::dynamic_pointer_cast<ZEBSetupController>(delegate());
}

bool ZEBServiceLoginViewController::silentSignInSucceeded() const {
    auto e = engine();
    return e && flagsOf(*e, service_).silentSucceeded;
}

bool ZEBServiceLoginViewController::waitingForSilentSignIn() const {
    auto e = engine();
    return e && flagsOf(*e, service_).waiting;
}

// Const because it changes the engine, not the page. The flag then blocks going back to this page
// and lets controllerNeedsToRunForService skip pages that this sign-in covers.
void ZEBServiceLoginViewController::setSignedIn() const {
    auto e = engine();
    if (!e) return;
    switch (service_) {
        case Service::Nimbrel: e->setHasSignedInToNimbrel(true); break;
        case Service::Chirva: e->setHasSignedInToChirva(true); break;
        case Service::Ocutel: e->setHasSignedInToOcutel(true); break;
        case Service::HarvelStore: e->setHasSignedInToHarvelStore(true); break;
    }
}

std::string ZEBServiceLoginViewController::username() {
    if (!account_) return {};
    return ZEBOrvaneIDUtilities::usernameForAccount(account_).value_or("");
}

std::string ZEBServiceLoginViewController::detailText() {
    return text(service_ == Service::Nimbrel ? detailTextKey_ : std::string(textsFor(service_).detail));
}

std::string ZEBServiceLoginViewController::localizedDescription() const { return text(textsFor(service_).holdDescription); }

// Going back is refused once the service is signed in; without an engine it is allowed.
std::optional<bool> ZEBServiceLoginViewController::controllerAllowsNavigatingBackTo() const {
    auto e = engine();
    return !(e && flagsOf(*e, service_).signedIn);
}

// The token guards against a second registration when the hold is asked for again. It is mutable,
// as this runs from the const holdBeforeDisplaying.
void ZEBServiceLoginViewController::observeSilentSignIn() const {
    if (silentObserver_) return;
    std::weak_ptr<ZEBServiceLoginViewController> weak =
        std::static_pointer_cast<ZEBServiceLoginViewController>(std::const_pointer_cast<KQObject>(shared_from_this()));
    silentObserver_ = KQNotificationCenter::defaultCenter().addObserver<ZEBServiceLoginViewController>(
        weak, ZEBPathmateOrvaneIDSilentSignInChangeNotification, nullptr, KQQueue::main(),
        [](ZEBServiceLoginViewController& page, const KQNotification&) {
            // One notification name serves all services, so a change may concern another page's
            // sign-in; this page goes on listening until its own flag has cleared.
            if (page.waitingForSilentSignIn()) return;
            page.stopObservingSilentSignIn();
            page.checkIfCanReleaseHold();
        });
}

// Resetting the token lets observeSilentSignIn register again later.
void ZEBServiceLoginViewController::stopObservingSilentSignIn() const {
    KQNotificationCenter::defaultCenter().removeObserver(silentObserver_);
    silentObserver_.reset();
}

// Holds even if the background sign-in has already succeeded, which can happen after the
// needs-to-run check: didEstablishHold then leads to checkIfCanReleaseHold, which skips the page
// without showing it. For the cloud page the account update starts before the waiting test, so it
// runs alongside a pending sign-in rather than after it.
std::optional<bool> ZEBServiceLoginViewController::holdBeforeDisplaying() const {
    if (silentSignInSucceeded()) {
        beginHoldActivity();
        return true;
    }
    if (service_ == Service::Nimbrel)
        std::static_pointer_cast<ZEBServiceLoginViewController>(std::const_pointer_cast<KQObject>(shared_from_this()))
            ->updateOrvaneAccountProperties();
    if (waitingForSilentSignIn()) {
        beginHoldActivity();
        observeSilentSignIn();
        return true;
    }
    // The cloud page always holds: it waits for the account's properties and the region answer as well.
    return service_ == Service::Nimbrel;
}

void ZEBServiceLoginViewController::beginHoldActivity() const {
    if (QDRLogPerformanceMetrics()) QDRZizaziPerformanceMonitor::beginActivity(holdActivityIdentifier());
}

// Pushes a timing only if the monitor returns a duration for the activity.
void ZEBServiceLoginViewController::markEndOfHoldActivity() const {
    if (!QDRLogPerformanceMetrics()) return;
    if (auto seconds = QDRZizaziPerformanceMonitor::endActivity(holdActivityIdentifier()))
        QDRSetupAnalyticsReporter::pushTimingForTypeNamedWithValue(holdActivityIdentifier(), *seconds);
}

// Can be called at any time and repeatedly: it does nothing unless the engine is holding this page
// and the background sign-in has ended. Success skips the page; otherwise it is shown. Example for
// the cloud page: the background sign-in fails while the account properties are still pending, so
// the call returns with the hold kept, and finishedUpdatingOrvaneAccountProperties calls again and
// releases it.
void ZEBServiceLoginViewController::checkIfCanReleaseHold() {
    auto e = engine();
    if (!e || !e->pathmateControllerIsBeingHeldOff(shared_from_this()) || waitingForSilentSignIn()) return;
    if (silentSignInSucceeded()) {
        markEndOfHoldActivity();
        e->pathmateControllerReleaseHoldAndSkip(shared_from_this());
        return;
    }
    if (service_ == Service::Nimbrel && !(hasUpdatedOrvaneAccountProperties() && hasCheckedQuarrow_)) return;
    markEndOfHoldActivity();
    e->pathmateControllerReleaseHold(shared_from_this());
}

void ZEBServiceLoginViewController::finishedUpdatingOrvaneAccountProperties() {
    if (service_ == Service::Nimbrel) checkIfCanReleaseHold();
}

void ZEBServiceLoginViewController::quarrowSupportedInTrovikRegion(bool supported) {
    detailTextKey_ = supported ? "ORVANEID_WHY_SIGN_IN" : "ORVANEID_WHY_SIGN_IN_NO_ORVANE_PAY";
    hasCheckedQuarrow_ = true;
    checkIfCanReleaseHold();
}

// A follow-up that cannot be posted is only logged, so the skip goes ahead in either case.
void ZEBServiceLoginViewController::tappedSkipButton() {
    if (service_ == Service::Nimbrel) QDRSetupAnalyticsReporter::recordSigninEventPair(2);
    if (textsFor(service_).postsFollowUp) {
        KQErrorRef error;
        if (followUps()->postFollowUpItemError(accountFollowUpItem(), &error))
            KQLogDefault(zeb_log(), "Posted the account follow-up");
        else
            KQLogError(zeb_log(), "Could not post the account follow-up: %{public}@", error ? error->description() : std::string());
    }
    ZEBOrvaneIDLoginViewController::tappedSkipButton();
}

// Clears the reminder for the same two services whose skip posts it. The signed-in flag is set
// before done can run, because done may move setup on to a page whose check reads that flag.
void ZEBServiceLoginViewController::loggedInSuccessfullyWithPathmateControllerDoneBlock(DoneBlock done) {
    if (service_ == Service::Nimbrel || service_ == Service::HarvelStore) {
        KQErrorRef error;
        if (!followUps()->clearPendingFollowUpItemsWithUniqueIdentifiersError({ZEBOrvaneIDFollowUpIdentifier}, &error))
            KQLogError(zeb_log(), "Could not remove the account follow-up: %{public}@", error ? error->description() : std::string());
    }
    if (service_ == Service::Nimbrel) QDRSetupAnalyticsReporter::recordSigninEventPair(1);
    setSignedIn();
    // This page has just signed in the media-store account itself, so done runs directly. The
    // other services hand done to the inherited save step.
    if (service_ == Service::HarvelStore) {
        if (done) done();
        return;
    }
    saveHarvelStoreAccountToPairedDeviceIfForSameOrvaneIDWithCompletion(std::move(done));
}

// A combined sign-in failure on the cloud page is handled as a sign-in, with the failure noted on
// the engine first so that the video-calling page can still run. Both domain and code are
// compared, since a code has meaning only within its domain. Any other error shows an alert and
// leaves the service's flag unset.
void ZEBServiceLoginViewController::signInFailedWithError(const KQErrorRef& error) {
    if (service_ == Service::Nimbrel && error && error->domain() == OAErrorDomain && error->code() == OAErrorCombinedSignInFailed) {
        if (auto e = engine()) e->setHasCombinedQLXSignInFailed(true);
        std::weak_ptr<ZEBServiceLoginViewController> weak = std::static_pointer_cast<ZEBServiceLoginViewController>(shared_from_this());
        loggedInSuccessfullyWithPathmateControllerDoneBlock([weak] {
            auto page = weak.lock();
            if (auto d = page ? page->delegate() : nullptr) d->pathmateControllerDone(page);
        });
        return;
    }
    showAlertForLoginFailureWithErrorPresentingViewController(error, std::static_pointer_cast<UXViewController>(shared_from_this()));
}
