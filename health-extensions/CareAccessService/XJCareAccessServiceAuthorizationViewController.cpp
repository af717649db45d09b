/*
 * Runs one app's authorization request as a chain of sheets inside a single store transaction. The
 * host hands over a record and a list of requests, which opens the session and asks the store for
 * the app's source; show() then puts up the first sheet once both the view and the source are
 * there. Each finished sheet leads to the next request in the list, and the last one, or an error,
 * leads to _finishWithError, which closes the transaction, clears the session state and tells the
 * host. currentSession_ ties the parts together: store answers are matched against it, and a host
 * that goes away ends whatever session it names.
 */
#include "health-extensions/CareAccessService/XJCareAccessServiceAuthorizationViewController.h"

#include <algorithm>

#include "platform/dispatch/KQQueue.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJAuthorizationDelegateTransaction.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJLogs.h"

KQ_REGISTER_CLASS(XJCareAccessServiceAuthorizationViewController)

namespace {
using Self = XJCareAccessServiceAuthorizationViewController;
}

KQErrorRef XJCareAccessHostTerminatedError() {
    return KQError::make(XJErrorDomain, XJErrorCodeHostTerminated,
                         KQDictionary{{KQLocalizedDescriptionKey, "The app that asked for authorization went away"}});
}

KQErrorRef XJCareAccessPreconditionError(const std::string& condition) {
    return KQError::make(XJErrorDomain, XJErrorCodeInvalidArgument,
                         KQDictionary{{KQLocalizedDescriptionKey, "Invalid parameter not satisfying: " + condition}});
}

// Kept apart from making the error, because _finishWithError logs a call from the wrong queue here
// and still ends the session with the caller's own error.
void XJCareAccessLogPrecondition(const std::string& condition) {
    KQLogError(XJLogAuthorization(), "Invalid parameter not satisfying: %{public}@", condition);
}

// The caller owns the monitor and invalidates it when done. A block already queued on the main
// queue can still run after that, so `changed` must cope with an owner that is gone; both
// controllers pass a closure over a weak pointer.
std::shared_ptr<KQApplicationStateMonitor> XJCareAccessMakeHostStateMonitor(const std::string& hostBundleIdentifier,
                                                                            std::function<void(uint32_t)> changed) {
    auto monitor = KQApplicationStateMonitor::init();
    monitor->updateInterestedBundleIDs({hostBundleIdentifier});
    monitor->setHandler([changed](const KQDictionary& information) {
        const auto state = static_cast<uint32_t>(information.get(KQApplicationStateKey).integerValue());
        KQQueue::main()->async([changed, state] { changed(state); });
    });
    return monitor;
}

// The object has to be held by a shared_ptr from the start, since _self() calls
// shared_from_this(). The health store is set here and not in the constructor, so other ways of
// creating the controller would leave healthStore_ null.
std::shared_ptr<Self> Self::initWithLayoutNameBundle(std::optional<std::string> layoutName, std::shared_ptr<KQObject> bundle) {
    std::shared_ptr<Self> controller(new Self());
    controller->_initWithLayoutNameBundle(std::move(layoutName), std::move(bundle));
    controller->healthStore_ = XJHealthStore::init();
    return controller;
}

Self::~XJCareAccessServiceAuthorizationViewController() {
    if (applicationStateMonitor_) applicationStateMonitor_->invalidate();
}

// Built on first use, which is the first clinical records sheet, and then kept for later ones. It
// wraps healthStore_, so that must be set before the first call.
const std::shared_ptr<XJHealthRecordsStore>& Self::healthRecordsStore() {
    if (!healthRecordsStore_) healthRecordsStore_ = XJHealthRecordsStore::initWithHealthStore(healthStore_);
    return healthRecordsStore_;
}

std::shared_ptr<XJCareAccessHostRemoteViewControllerInterface> Self::_careAccessHostViewController() const {
    // The result is null when there is no proxy or when it does not implement the host interface;
    // _finishWithError then skips the report and still does its cleanup.
    return std::dynamic_pointer_cast<XJCareAccessHostRemoteViewControllerInterface>(_remoteViewControllerProxy());
}

void Self::viewDidLoad() {
    XJViewController::viewDidLoad();
    if (showAtViewLoad_) show();
}

// Logging alone would leave the host waiting, so the session is ended as well. Callers return
// straight after this call, because the session state has been cleared by then.
void Self::_failPrecondition(const std::string& condition) {
    XJCareAccessLogPrecondition(condition);
    _finishWithError(XJCareAccessPreconditionError(condition));
}

// All three checks come before anything is stored, so a refused call leaves the earlier record and
// list in place. A call made while a session is open ends that open session with the error.
// Uniqueness matters later: _presentNextRequest finds its place in the list by equality, and two
// equal requests would make that place ambiguous.
void Self::setRequestRecordPresentationRequests(XJAuthorizationRequestRecordRef record,
                                                std::vector<XJAuthorizationPresentationRequestRef> requests) {
    if (!xj_allElementsUnique(requests)) return _failPrecondition("[presentationRequests xj_allElementsUnique]");
    if (requests.empty()) return _failPrecondition("presentationRequests.count > 0");
    if (currentSession_) return _failPrecondition("self.currentTransactionSessionIdentifier == nil");
    requestRecord_ = std::move(record);
    presentationRequests_ = std::move(requests);
    // A null record is passed on as a missing identifier, so the check for it and its error live
    // in one place, at the start of the begin method.
    _beginAuthorizationSessionWithIdentifier(requestRecord_ ? std::optional<KQUUID>(requestRecord_->sessionIdentifier()) : std::nullopt);
}

void Self::_beginAuthorizationSessionWithIdentifier(std::optional<KQUUID> sessionIdentifier) {
    if (!sessionIdentifier) return _failPrecondition("sessionIdentifier != nil");
    if (currentSession_) return _failPrecondition("self.currentTransactionSessionIdentifier == nil");
    const auto& host = _hostApplicationBundleIdentifier();
    if (!host) return _failPrecondition("hostBundleIdentifier != nil");
    KQLogDebug(XJLogAuthorization(), "%@: beginning authorization delegate transaction with identifier %{public}@", className(),
               sessionIdentifier->UUIDString());
    // Set before the transaction begins, because answers from the store are dropped unless their
    // session equals this one.
    currentSession_ = *sessionIdentifier;
    _configureApplicationStateMonitor();
    std::weak_ptr<Self> weak = _self();
    XJBeginAuthorizationDelegateTransaction(
        healthStore_, *sessionIdentifier, *host,
        [weak](const KQUUID& session, XJSourceRef source) {
            XJCareAccessOnMainForSession<Self>(weak, session, [source](Self& self) {
                self.currentSource_ = source;
                // A show() that came before the source was known is taken up here, now that
                // currentSource_ is filled.
                if (self.showAtNextSourceFetch_) self.show();
            });
        },
        [weak](const KQUUID& session, KQErrorRef error) {
            XJCareAccessOnMainForSession<Self>(weak, session, [error](Self& self) {
                // The store ended the transaction on its side already.
                self.currentSession_.reset();
                // With currentSession_ already cleared, this call skips
                // XJEndAuthorizationDelegateTransaction and does just the cleanup and the report
                // to the host.
                self._finishWithError(error);
            });
        });
}

// May be called at any time after the requests are set, and postpones itself until it can go on.
// If neither view nor source is ready, the first call sets showAtViewLoad_, viewDidLoad calls
// again and sets showAtNextSourceFetch_, and the source callback makes the third call, which
// presents.
void Self::show() {
    if (!isViewLoaded()) {
        showAtViewLoad_ = true;
        return;
    }
    if (!currentSource_) {
        showAtNextSourceFetch_ = true;
        return;
    }
    showAtViewLoad_ = showAtNextSourceFetch_ = false;
    if (!requestRecord_) return _failPrecondition("requestRecord != nil");
    if (!presentationRequests_) return _failPrecondition("presentationRequests != nil");
    // A repeated show() while a request is current changes nothing, so the chain does not start
    // over from the first sheet.
    if (presentedRequest_) return;
    // front() needs a non-empty list, which setRequestRecordPresentationRequests ensures by
    // refusing an empty one.
    _presentRequestIfNeeded(presentationRequests_->front());
}

void Self::_presentRequestIfNeeded(const XJAuthorizationPresentationRequestRef& request) {
    if (!currentSession_) return _failPrecondition("self.currentTransactionSessionIdentifier != nil");
    if (!currentSource_) return _failPrecondition("source != nil");
    // Recorded before the sheet is built, since moving on from a sheet that is not shown needs to
    // know which request was current. It also selects the host state bound from here on.
    presentedRequest_ = request;
    auto sheet = _promptControllerForPresentationRequestSource(request, currentSource_);
    // No sheet means the type was not recognised, and the session has already been ended with an
    // error inside the factory method.
    if (!sheet) return;
    // A sheet that declines to be shown counts as finished without error. With requests A, B and C
    // where B declines, the person sees A and then C; if C declines too, the session ends well
    // after A.
    if (!sheet->shouldPresent()) return _didFinishPresentingRequestWithError(nullptr);
    presentViewControllerAnimatedCompletion(XJNavigationController::initWithRootViewController(sheet), true, nullptr);
}

// Each branch sets this controller as the delegate, which is how promptControllerDidFinishError
// gets called and the chain goes on. An unknown type ends the session and gives null.
std::shared_ptr<XJCareAccessServicePromptController> Self::_promptControllerForPresentationRequestSource(
    const XJAuthorizationPresentationRequestRef& request, const XJSourceRef& source) {
    if (request->type() == XJAuthorizationPresentationTypeClinicalHealthRecords) {
        auto authorization = XJClinicalSourceAuthorizationController::initWithHealthStoreHealthRecordsStoreSourceTypesRequestedForReading(
            healthStore_, healthRecordsStore(), source, request->typesRequiringReadAuthorization());
        auto context = XJClinicalAuthorizationSequenceContext::initWithAuthorizationController(authorization);
        context->setReadUsageDescription(request->readUsageDescription());
        context->setSource(source);
        auto sheet = XJClinicalAuthorizationIntroViewController::initWithContext(context);
        sheet->setDelegate(_self());
        return sheet;
    }
    if (request->type() == XJAuthorizationPresentationTypeZeroruZata) {
        auto sheet = XJAuthorizationSheetViewController::initWithHealthStoreStyle(healthStore_, 1);
        sheet->setDelegate(_self());
        sheet->typesToRead = request->typesRequiringReadAuthorization();
        sheet->typesToShare = request->typesRequiringShareAuthorization();
        sheet->updateDescription = request->shareUsageDescription();
        sheet->shareDescription = request->readUsageDescription();
        sheet->source = source;
        return sheet;
    }
    _failPrecondition("request.type == XJAuthorizationPresentationTypeZeroruZata");
    return nullptr;
}

// The next step waits for the dismissal to complete, because the following sheet is presented from
// this same controller. An error ends the whole session, so requests later in the list are not
// shown.
void Self::promptControllerDidFinishError(XJCareAccessServicePromptController&, KQErrorRef error) {
    std::weak_ptr<Self> weak = _self();
    dismissViewControllerAnimatedCompletion(true, [weak, error] {
        auto self = weak.lock();
        if (!self) return;
        if (error)
            self->_finishWithError(error);
        else
            self->_didFinishPresentingRequestWithError(nullptr);
    });
}

// Compares by value, not by pointer, against the last entry; this is enough because the list holds
// no equal requests.
bool Self::_isPresentingLastRequest() const {
    return presentedRequest_ && presentationRequests_ && !presentationRequests_->empty() &&
           presentationRequests_->back()->isEqual(*presentedRequest_);
}

void Self::_didFinishPresentingRequestWithError(KQErrorRef error) {
    if (_isPresentingLastRequest() || !presentedRequest_) return _finishWithError(error);
    _presentNextRequest();
}

void Self::_presentNextRequest() {
    if (!currentSession_) return _failPrecondition("self.currentTransactionSessionIdentifier != nil");
    if (!presentedRequest_) return _failPrecondition("presentedRequest != nil");
    if (_isPresentingLastRequest()) return _failPrecondition("[self _isPresentingLastRequest] == NO");
    const auto& list = *presentationRequests_;
    auto at = std::find_if(list.begin(), list.end(), [&](const auto& r) { return r->isEqual(*presentedRequest_); });
    // Keeps at + 1 inside the list. For A, B, C with B current, `at` is index 1 and index 2 is
    // presented next.
    if (at == list.end() || at + 1 == list.end()) return _finishWithError(nullptr);
    _presentRequestIfNeeded(*(at + 1));
}

// The bound follows the request on screen, so it can change from sheet to sheet. Host state 3 ends
// the session under a request that asks for dismissal in the background (3 < 4), but not under
// another one (3 >= 2); state 1 ends both.
uint32_t Self::_appStateTerminationUpperBound() const {
    return presentedRequest_ && presentedRequest_->shouldDismissWhenBackgrounded() ? XJCareAccessHostBoundWhenBackgrounded
                                                                                   : XJCareAccessHostBoundDefault;
}

void Self::_configureApplicationStateMonitor() {
    const auto& host = _hostApplicationBundleIdentifier();
    if (!host || applicationStateMonitor_) return;
    std::weak_ptr<Self> weak = _self();
    // The controller owns the monitor and the monitor holds this closure, so a strong pointer here
    // would keep both alive for good.
    applicationStateMonitor_ = XJCareAccessMakeHostStateMonitor(*host, [weak](uint32_t state) {
        if (auto self = weak.lock()) self->_hostApplicationStateDidChange(state);
    });
}

void Self::_hostApplicationStateDidChange(uint32_t state) {
    if (state >= _appStateTerminationUpperBound()) return;
    KQLogDebug(XJLogAuthorization(), "Host application state changed to %ld, terminating authorization session.", int64_t(state));
    _hostDidTerminate();
}

void Self::_hostDidTerminate() {
    if (applicationStateMonitor_) applicationStateMonitor_->invalidate();
    applicationStateMonitor_.reset();
    // The monitor outlives a session that ended in the ordinary way, so without this test a host
    // quitting later would be reported as a second ending.
    if (currentSession_) _finishWithError(XJCareAccessHostTerminatedError());
}

void Self::_finishWithError(KQErrorRef error) {
    if (!KQQueue::main()->isCurrent()) {
        // A caller off the main queue is a programming error; the session still ends, in its place.
        XJCareAccessLogPrecondition("the main queue");
        std::weak_ptr<Self> weak = _self();
        KQQueue::main()->async([weak, error] {
            if (auto self = weak.lock()) self->_finishWithError(error);
        });
        return;
    }
    // The identifier is needed for this call, so the transaction is closed before the fields are
    // reset. Resetting them also makes store answers still under way for this session fall
    // through.
    if (currentSession_) XJEndAuthorizationDelegateTransaction(healthStore_, *currentSession_, error);
    currentSession_.reset();
    currentSource_.reset();
    presentedRequest_.reset();
    if (presentedViewController()) dismissViewControllerAnimatedCompletion(true, nullptr);
    if (auto host = _careAccessHostViewController()) host->didFinishWithError(error);
}
