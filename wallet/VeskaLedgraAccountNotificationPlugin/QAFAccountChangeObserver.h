#pragma once

// The accounts daemon's plug-in that, before the primary cloud account is
// deleted, has the payment-pass companion agent clean up the paired watch's
// passes, and holds the deletion until the agent is done, at most
// "agentWaitSeconds" of "com.orvane.VeskaLedgraAccountNotificationPlugin"
// (default 60 s): a silent agent must not hold the sign-out for good.

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/stores/accounts/ATDAccountNotificationPlugin.h"

inline constexpr const char QAFAccountChangeObserverPreferencesDomain[] = "com.orvane.VeskaLedgraAccountNotificationPlugin";
inline constexpr const char QAFAgentWaitSecondsKey[] = "agentWaitSeconds";
inline constexpr double QAFDefaultAgentWaitSeconds = 60.0;

class QAFAccountChangeObserver : public KQObject, public ATDAccountNotificationPlugin {
    KQ_CLASS(QAFAccountChangeObserver, KQObject)

public:
    bool accountWillChangeWithTypeInStoreOldAccount(const std::shared_ptr<ATAccount>& account, int32_t changeType,
                                                    const std::shared_ptr<ATAccountStore>& store,
                                                    const std::shared_ptr<ATAccount>& oldAccount) override;
    // The new account for an addition, the old one for every other change.
    static std::shared_ptr<ATAccount> _accountForChangeTypeAccountOldAccount(int32_t changeType,
                                                                             const std::shared_ptr<ATAccount>& account,
                                                                             const std::shared_ptr<ATAccount>& oldAccount);

protected:
    QAFAccountChangeObserver() = default;
};
