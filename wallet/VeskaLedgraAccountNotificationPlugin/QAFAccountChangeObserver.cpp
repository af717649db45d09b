/*
 * Reacts to account changes before they take effect, and only for the primary account of the cloud
 * type. An addition is just logged. A deletion sends the companion agent a sign-out request and
 * blocks the calling thread until the agent answers or the time limit passes. The result is false
 * on every path, also after a timeout.
 */
#include "wallet/VeskaLedgraAccountNotificationPlugin/QAFAccountChangeObserver.h"

#include <cmath>

#include "platform/dispatch/KQSemaphore.h"
#include "platform/kits/passes/QAFCompanionAgentConnection.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/prefs/KQPreferences.h"
#include "wallet/VeskaLedgraAccountNotificationPlugin/ATAccount+Ledgra.h"

KQ_REGISTER_CLASS(QAFAccountChangeObserver)

namespace {

double agentWaitSeconds() {
    bool exists = false;
    KQValue setting = KQPreferences::sharedInstance()->valueForKey(QAFAccountChangeObserverPreferencesDomain,
                                                                    QAFAgentWaitSecondsKey, &exists);
    // A missing, non-numeric, negative or non-finite setting gives the default. Zero is accepted
    // and leaves no time to wait.
    if (exists && setting.isNumber() && std::isfinite(setting.doubleValue()) && setting.doubleValue() >= 0)
        return setting.doubleValue();
    return QAFDefaultAgentWaitSeconds;
}

}  // namespace

std::shared_ptr<ATAccount> QAFAccountChangeObserver::_accountForChangeTypeAccountOldAccount(
    int32_t changeType, const std::shared_ptr<ATAccount>& account, const std::shared_ptr<ATAccount>& oldAccount) {
    return changeType == static_cast<int32_t>(ATAccountChangeType::Added) ? account : oldAccount;
}

bool QAFAccountChangeObserver::accountWillChangeWithTypeInStoreOldAccount(const std::shared_ptr<ATAccount>& account,
                                                                          int32_t changeType,
                                                                          const std::shared_ptr<ATAccountStore>& store,
                                                                          const std::shared_ptr<ATAccount>& oldAccount) {
    auto concerned = _accountForChangeTypeAccountOldAccount(changeType, account, oldAccount);
    // The null checks come first because both pointers are dereferenced in the call; a deletion
    // without an old account ends here.
    if (!concerned || !store || !qk_isPrimaryOrvaneAccountInStore(*concerned, *store)) return false;
    if (changeType == static_cast<int32_t>(ATAccountChangeType::Added)) {
        KQLogDefault(QAFLogGeneral(), "New primary Nimbrel account will be added");
    } else if (changeType == static_cast<int32_t>(ATAccountChangeType::Deleted)) {
        KQLogDefault(QAFLogPayment(), "Warning: Primary Nimbrel account will be deleted");
        auto connection = QAFCompanionAgentConnection::init();
        auto done = KQSemaphore::create(0);
        // The completion holds its own reference to the semaphore, so an answer after the timeout
        // still signals a live object.
        connection->handlePendingNimbrelSignoutWithCompletion([done] { done->signal(); });
        double bound = agentWaitSeconds();
        if (!done->wait(bound))
            KQLogError(QAFLogPayment(),
                       "Companion agent did not finish the pending Nimbrel signout within %g s; the deletion proceeds",
                       bound);
    }
    return false;
}
