/*
 * Runs one prompt session for access to single documents, from the host's call to the stored
 * choice. setPromptSession checks the session, opens the store transaction and creates the picker,
 * which goes on screen as soon as the view is loaded too. When the person finishes, a status for
 * each sample is written to the store, and the completion of that write reports to the host.
 * Telling the host and ending the transaction are separate steps: the first happens at most once
 * per controller, the second normally waits until the view has disappeared, or happens at once
 * when the host goes away.
 */
#include "health-extensions/CareAccessService/XJCareAccessServiceDocumentPickerViewController.h"

#include <map>

#include "health-extensions/CareAccessService/XJCareAccessServiceAuthorizationViewController.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/health/XJAuthorizationDelegateTransaction.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJLogs.h"

KQ_REGISTER_CLASS(XJCareAccessServiceDocumentPickerViewController)

namespace {
using Self = XJCareAccessServiceDocumentPickerViewController;
constexpr int64_t kPickerPresentationStyle = 1;
}  // namespace

std::shared_ptr<Self> Self::initWithLayoutNameBundle(std::optional<std::string> layoutName, std::shared_ptr<KQObject> bundle) {
    std::shared_ptr<Self> controller(new Self());
    controller->_initWithLayoutNameBundle(std::move(layoutName), std::move(bundle));
    controller->healthStore_ = XJHealthStore::init();
    return controller;
}

Self::~XJCareAccessServiceDocumentPickerViewController() {
    if (applicationStateMonitor_) applicationStateMonitor_->invalidate();
}

std::shared_ptr<XJCareAccessHostRemoteViewControllerInterface> Self::_careAccessHostViewController() const {
    return std::dynamic_pointer_cast<XJCareAccessHostRemoteViewControllerInterface>(_remoteViewControllerProxy());
}

// The checks run before promptSession_ is replaced, so a refused session is not stored. A missing
// host identifier is refused in the same way as a mismatch, which means the code after the check
// can rely on a host being there.
void Self::setPromptSession(XJObjectAuthorizationPromptSessionRef session) {
    const auto& host = _hostApplicationBundleIdentifier();
    if (!session) {
        XJCareAccessLogPrecondition("promptSession != nil");
        return _finishWithError(XJCareAccessPreconditionError("promptSession != nil"));
    }
    // The session's own naming of the app is checked against the verified host, never trusted.
    if (!host || session->bundleIdentifier() != *host) {
        KQLogError(XJLogAuthorization(), "Prompt session for %{public}@ refused for host %{public}@", session->bundleIdentifier(),
                   host.value_or("(none)"));
        return _finishWithError(KQError::make(XJErrorDomain, XJErrorCodeAuthorizationDenied,
                                              KQDictionary{{KQLocalizedDescriptionKey, "The prompt session names another app"}}));
    }
    promptSession_ = std::move(session);
    _beginAuthorizationSessionWithIdentifier(promptSession_->sessionIdentifier());
    // If the prompt session carried no identifier, the begin method has already reported the error
    // and left this empty, so no picker is built.
    if (!sessionIdentifier_) return;
    documentPickerController_ = XJDocumentPickerViewController::initWithSamplesPresentationStyle(promptSession_->samplesRequiringAuthorization(),
                                                                                                  kPickerPresentationStyle);
    documentPickerController_->setDelegate(_self());
    _configureNavigationController();
}

// The caller must have made sure that a verified host exists, as setPromptSession does, because
// its identifier is dereferenced below without another test.
void Self::_beginAuthorizationSessionWithIdentifier(std::optional<KQUUID> sessionIdentifier) {
    if (!sessionIdentifier) {
        XJCareAccessLogPrecondition("sessionIdentifier != nil");
        return _finishWithError(XJCareAccessPreconditionError("sessionIdentifier != nil"));
    }
    if (sessionIdentifier_) {
        XJCareAccessLogPrecondition("_sessionIdentifier == nil");
        return _finishWithError(XJCareAccessPreconditionError("_sessionIdentifier == nil"));
    }
    KQLogDebug(XJLogLegacy(), "%@: beginning authorization delegate transaction", className());
    // Must be in place before the store can answer, since callbacks are matched against it.
    sessionIdentifier_ = *sessionIdentifier;
    _configureApplicationStateMonitor();
    std::weak_ptr<Self> weak = _self();
    XJBeginAuthorizationDelegateTransaction(
        healthStore_, *sessionIdentifier, *_hostApplicationBundleIdentifier(),
        [weak](const KQUUID& session, XJSourceRef source) {
            XJCareAccessOnMainForSession<Self>(weak, session, [source](Self& self) {
                // The answer is queued on the main queue, so even an immediate reply arrives after
                // setPromptSession, running on that queue, has returned with the picker in place.
                if (self.documentPickerController_) self.documentPickerController_->setSource(source);
            });
        },
        [weak](const KQUUID& session, KQErrorRef error) {
            XJCareAccessOnMainForSession<Self>(weak, session, [error](Self& self) {
                // Clearing the identifier tells viewDidDisappear and _hostDidTerminate that there
                // is no transaction left to end.
                self.sessionIdentifier_.reset();
                self._finishWithError(error);
            });
        });
}

void Self::viewDidLoad() {
    XJViewController::viewDidLoad();
    _configureNavigationController();
}

// Called both when the picker is made and when the view loads, since either may come first. The
// call that finds both present does the work, and navigationController_ makes later calls do
// nothing.
void Self::_configureNavigationController() {
    if (navigationController_ || !documentPickerController_ || !isViewLoaded()) return;
    navigationController_ = XJNavigationController::initWithRootViewController(documentPickerController_);
    addChildViewController(navigationController_);
    view()->addSubview(navigationController_->view());
    navigationController_->view()->setFrame(view()->bounds());
    navigationController_->didMoveToParentViewController(_self());
}

void Self::documentPickerViewControllerDidFinishError(XJDocumentPickerViewController& picker, KQErrorRef error) {
    if (error) {
        KQLogDefault(XJLogAuthorization(), "Document selection failed with error: %@.", error);
        // Kept so that viewDidDisappear can close the transaction with the same error the host is
        // told now.
        transactionError_ = error;
        return _finishWithError(error);
    }
    KQLogDefault(XJLogAuthorization(), "Successfully selected authorization for document picker.");
    std::map<KQUUID, int64_t> statuses;
    // Every sample first gets 1, then the enabled ones are overwritten with 2, so the order of the
    // two loops matters. With samples A, B, C and just B enabled, the map ends as A 1, B 2, C 1;
    // samples the person left out are written too, not omitted.
    for (const auto& sample : picker.allSamples()) statuses[sample->UUID()] = 1;
    for (const auto& sample : picker.enabledSamples()) statuses[sample->UUID()] = 2;
    std::weak_ptr<Self> weak = _self();
    healthStore_->setObjectAuthorizationStatusesForBundleIdentifierCompletion(
        statuses, *_hostApplicationBundleIdentifier(), [weak](KQErrorRef error) {
            // The completion moves to the main queue before touching the controller. The host is
            // told after the write has ended, so on success the statuses are already stored when
            // it hears of it.
            KQQueue::main()->async([weak, error] {
                auto self = weak.lock();
                if (!self) return;
                KQLogDefault(XJLogAuthorization(), "Finished setting status with error: %@.", error);
                self->transactionError_ = error;
                self->_finishWithError(error);
            });
        });
}

// Later outcomes are dropped: if the picker has reported and the host app then quits, the host
// side is not called again. The flag is not reset, so a controller reports for one prompt session
// in its life.
void Self::_finishWithError(KQErrorRef error) {
    if (finished_) return;
    finished_ = true;
    if (auto host = _careAccessHostViewController()) host->didFinishWithError(error);
}

void Self::_endTransaction(KQErrorRef error) {
    if (!sessionIdentifier_) return;
    XJEndAuthorizationDelegateTransaction(healthStore_, *sessionIdentifier_, error);
    sessionIdentifier_.reset();
}

// The ordinary end of the transaction. If the view goes away before the person has chosen,
// transactionError_ is empty and the transaction ends without an error.
void Self::viewDidDisappear(bool animated) {
    XJViewController::viewDidDisappear(animated);
    if (!sessionIdentifier_) return;
    KQErrorRef error = std::move(transactionError_);
    transactionError_.reset();
    KQLogDebug(XJLogLegacy(), "%@: finishing authorization delegate transaction", className());
    _endTransaction(error);
}

void Self::_configureApplicationStateMonitor() {
    const auto& host = _hostApplicationBundleIdentifier();
    if (!host || applicationStateMonitor_) return;
    std::weak_ptr<Self> weak = _self();
    applicationStateMonitor_ = XJCareAccessMakeHostStateMonitor(*host, [weak](uint32_t state) {
        if (auto self = weak.lock()) self->_hostApplicationStateDidChange(state);
    });
}

// Uses the stricter bound for each prompt session: states 0 to 3 end it, 4 and above leave it
// running.
void Self::_hostApplicationStateDidChange(uint32_t state) {
    if (state >= XJCareAccessHostBoundWhenBackgrounded) return;
    KQLogDebug(XJLogAuthorization(), "Host application state changed to %ld, terminating authorization session.", int64_t(state));
    _hostDidTerminate();
}

void Self::_hostDidTerminate() {
    if (applicationStateMonitor_) applicationStateMonitor_->invalidate();
    applicationStateMonitor_.reset();
    if (!sessionIdentifier_) return;
    KQErrorRef error = XJCareAccessHostTerminatedError();
    // Reports first and then ends the transaction without waiting for the view, as the host may
    // not be there to take it down. The identifier is gone afterwards, so a later viewDidDisappear
    // finds nothing to end.
    _finishWithError(error);
    _endTransaction(error);
}
