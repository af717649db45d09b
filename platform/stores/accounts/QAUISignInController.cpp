/*
 * Plays the sign-in sheet from a script that tests control. setPrepareAnswer stores an answer, the
 * prepare step records the sheet and reads that answer under the same lock, and the completion
 * gets it later on the main queue. _finishForTesting and _cancelForTesting do not touch the
 * script: they call the delegate directly on the caller's thread.
 */
#include "platform/stores/accounts/QAUISignInController.h"

#include "platform/stores/accounts/ATMessagingAccounts.h"

#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/accounts/ATAccount.h"

KQ_REGISTER_CLASS(QAUISignInController)

namespace {

struct SignInScript {
    std::mutex lock;
    bool shouldContinue = true;
    KQErrorRef error;
    std::vector<std::shared_ptr<QAUISignInController>> prepared;
};

std::shared_ptr<SignInScript> script() {
    return KQShared<SignInScript>::get([] { return std::make_shared<SignInScript>(); });
}

}  // namespace

std::shared_ptr<QAUISignInController> QAUISignInController::init() {
    return std::shared_ptr<QAUISignInController>(new QAUISignInController());
}

void QAUISignInController::prepareInViewControllerCompletion(const std::shared_ptr<UXViewController>&,
                                                              std::function<void(bool, KQErrorRef)> completion) {
    auto s = script();
    bool shouldContinue;
    KQErrorRef error;
    {
        // Flag and error are copied under one lock, so a concurrent setPrepareAnswer cannot pair
        // the flag of one answer with the error of another.
        std::lock_guard guard(s->lock);
        s->prepared.push_back(std::static_pointer_cast<QAUISignInController>(shared_from_this()));
        shouldContinue = s->shouldContinue;
        error = s->error;
    }
    // The sheet is already recorded here, so preparedSheets lists it even when no completion was
    // given.
    if (!completion) return;
    KQQueue::main()->async([completion = std::move(completion), shouldContinue, error] { completion(shouldContinue, error); });
}

void QAUISignInController::_finishForTesting(bool success) {
    if (success) {
        const bool messaging = serviceType_ == QAUIServiceTypeMessaging;
        auto account = ATAccount::initWithTypeIdentifier(
            messaging ? ATAccountTypeIdentifierMessagingAccount : ATAccountTypeIdentifierOrvaneAccount, "user@example.com");
        // The account is added before the delegate is told, so a delegate that looks in the
        // default store on success finds it.
        ATAccountStore::defaultStore()->addAccount(account);
        // The messaging services list the signed-in account too.
        if (messaging) QLXAddSignedInServiceAccount(QLXServiceNameChirva, *account);
    }
    // The delegate is held weakly. If it is gone nothing is reported, but an account added above
    // stays.
    if (auto delegate = delegate_.lock())
        delegate->signInControllerDidCompleteWithSuccessError(*this, success, success ? nullptr : KQError::make("QAUIErrorDomain", 1));
}

void QAUISignInController::_cancelForTesting() {
    if (auto delegate = delegate_.lock()) delegate->signInControllerDidCancel(*this);
}

void QAUISignInTesting::setPrepareAnswer(bool shouldContinue, KQErrorRef error) {
    auto s = script();
    std::lock_guard guard(s->lock);
    s->shouldContinue = shouldContinue;
    s->error = std::move(error);
}

std::vector<std::shared_ptr<QAUISignInController>> QAUISignInTesting::preparedSheets() {
    auto s = script();
    std::lock_guard guard(s->lock);
    return s->prepared;
}
