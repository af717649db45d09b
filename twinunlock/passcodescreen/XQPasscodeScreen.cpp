#include "twinunlock/passcodescreen/XQPasscodeScreen.h"

#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXNavigationController.h"
#include "twinunlock/core/XQPasscodeState.h"

KQ_REGISTER_CLASS(XQPasscodeScreen)

namespace {

KQ_LOG_HANDLE(screenLog, "com.orvane.twin-unlock", "PasscodeScreen")

std::string text(const char* key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable"); }

}  // namespace

std::shared_ptr<XQPasscodeScreen> XQPasscodeScreen::initWithPresenter(
    std::function<std::shared_ptr<UXViewController>()> presenter) {
    auto screen = std::shared_ptr<XQPasscodeScreen>(new XQPasscodeScreen());
    screen->presenter_ = std::move(presenter);
    auto journal = XQUserAuthenticationJournal::init();
    journal->setDelegate(std::static_pointer_cast<XQUserAuthenticationModelDelegate>(screen));
    screen->journal_ = journal;
    screen->status_ = text("ONLY_REMOTE_UNLOCK_UNKNOWN");
    screen->onlyRemoteUnlock_ = XQPasscodeState::isUnlockOnly();
    return screen;
}

XQPasscodeScreen::~XQPasscodeScreen() {
    if (screenConnection_) screenConnection_->invalidate();
    if (clientConnection_) clientConnection_->invalidate();
}

std::shared_ptr<XQPasscodeScreen> XQPasscodeScreen::self() {
    return std::static_pointer_cast<XQPasscodeScreen>(shared_from_this());
}

void XQPasscodeScreen::attach() {
    auto me = self();
    screenConnection_ = XQPasscodeScreenConnection::initWithScreen(std::static_pointer_cast<XQPasscodeScreenServer>(me));
    std::weak_ptr<XQPasscodeScreen> weak = me;
    screenConnection_->setInvalidationHandler([weak] {
        KQLogError(screenLog(), "The paired-unlock daemon does not take this passcode screen");
        KQQueue::main()->async([weak] {
            // A request shown for a daemon that is gone has no one to answer.
            if (auto s = weak.lock(); s && s->flow_ && s->flow_->action() != XQPasscodeFlowEnableOnlyRemoteUnlock)
                s->flow_->cancel();
        });
    });
    clientConnection_ = XQUnlockConnection::initWithClient(std::static_pointer_cast<XQUnlockClient>(me));
    clientConnection_->server()->checkIn();
    KQLogDefault(screenLog(), "Passcode screen attached");
}

void XQPasscodeScreen::requestRemoteActionTypeExistingPasscodeCompletion(int64_t action, int64_t passcodeType,
                                                                        std::optional<std::string> existingPasscode,
                                                                        std::function<void(KQValue, KQErrorRef)> completion) {
    std::weak_ptr<XQPasscodeScreen> weak = self();
    KQQueue::main()->async([weak, action, passcodeType, existing = std::move(existingPasscode), completion]() mutable {
        auto s = weak.lock();
        if (!s) return completion(KQValue(), KQError::make(XQPasscodeScreenErrorDomain, XQPasscodeScreenErrorCancelled));
        KQLogDefault(screenLog(), "The watch asks for remote action %lld (passcode type %lld)",
                     static_cast<long long>(action), static_cast<long long>(passcodeType));
        if (s->flow_) {
            KQLogError(screenLog(), "A passcode request is already shown; remote action %lld is answered busy",
                       static_cast<long long>(action));
            return completion(KQValue(), KQError::make(XQPasscodeScreenErrorDomain, XQPasscodeScreenErrorBusy));
        }
        std::weak_ptr<XQPasscodeScreen> again = s;
        auto flow = XQPasscodeFlow::initWithAction(
            action, std::move(existing), s->journal_, [again, completion](const KQErrorRef& error, const std::string&) {
                auto screen = again.lock();
                if (screen) screen->setStatus(!error ? "REMOTE_ACTION_DONE" : "REMOTE_ACTION_NOT_DONE");
                completion(KQValue(), error);
                if (screen) screen->close(screen->flow_, nullptr);
            });
        s->show(flow);
    });
}

void XQPasscodeScreen::requestEnableOnlyRemoteUnlock() {
    if (flow_) return;
    std::weak_ptr<XQPasscodeScreen> weak = self();
    auto flow = XQPasscodeFlow::initWithAction(
        XQPasscodeFlowEnableOnlyRemoteUnlock, std::nullopt, journal_, [weak](const KQErrorRef& error, const std::string& passcode) {
            auto s = weak.lock();
            if (!s) return;
            if (!error) {
                s->setStatus("ONLY_REMOTE_UNLOCK_WORKING");
                s->clientConnection_->server()->enableOnlyRemoteUnlockWithPasscode(passcode);
            }
            s->close(s->flow_, nullptr);
        });
    show(flow);
}

void XQPasscodeScreen::requestDisableOnlyRemoteUnlock() {
    setStatus("ONLY_REMOTE_UNLOCK_WORKING");
    clientConnection_->server()->disableOnlyRemoteUnlock();
}

void XQPasscodeScreen::didEnableOnlyRemoteUnlockError(bool success, KQErrorRef error) {
    std::weak_ptr<XQPasscodeScreen> weak = self();
    KQQueue::main()->async([weak, success, error] {
        if (auto s = weak.lock()) {
            if (!success) KQLogError(screenLog(), "Only remote unlock was not turned on: %@", error);
            if (success) s->onlyRemoteUnlock_ = true;
            s->setStatus(success ? "ONLY_REMOTE_UNLOCK_IS_ON" : "ONLY_REMOTE_UNLOCK_FAILED");
        }
    });
}

void XQPasscodeScreen::didDisableOnlyRemoteUnlockError(bool success, KQErrorRef error) {
    std::weak_ptr<XQPasscodeScreen> weak = self();
    KQQueue::main()->async([weak, success, error] {
        if (auto s = weak.lock()) {
            if (!success) KQLogError(screenLog(), "Only remote unlock was not turned off: %@", error);
            if (success) s->onlyRemoteUnlock_ = false;
            s->setStatus(success ? "ONLY_REMOTE_UNLOCK_IS_OFF" : "ONLY_REMOTE_UNLOCK_FAILED");
        }
    });
}

void XQPasscodeScreen::deviceLockModelRequestsDeviceWipe(XQUserAuthenticationModel&) {
    // Nothing here can erase the phone; the pending wipe stays in the journal.
    KQLogError(screenLog(), "Too many wrong passcodes: the lockout journal asks for the phone to be erased");
}

void XQPasscodeScreen::show(std::shared_ptr<XQPasscodeFlow> flow) {
    flow_ = std::move(flow);
    auto nav = UXNavigationController::initWithRootViewController(flow_->entry());
    shown_ = nav;
    auto over = presenter_ ? presenter_() : nullptr;
    if (over) over->presentViewControllerAnimatedCompletion(nav, true, nullptr);
    else KQLogError(screenLog(), "There is nothing to show the passcode screen over");
}

void XQPasscodeScreen::close(const std::shared_ptr<XQPasscodeFlow>& flow, std::function<void()> then) {
    if (!flow || flow != flow_) return;
    flow_.reset();
    auto shown = std::move(shown_);
    if (shown && shown->presentingViewController()) shown->dismissViewControllerAnimatedCompletion(true, std::move(then));
    else if (then) then();
}

void XQPasscodeScreen::setStatus(const char* key) {
    status_ = text(key);
    if (statusHandler_) statusHandler_(status_);
}
