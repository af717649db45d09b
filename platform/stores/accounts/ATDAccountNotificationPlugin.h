#pragma once

// What the accounts daemon calls on each of its notification plug-ins
// (bundles of kind "accounts") before an account of the device changes.

#include <cstdint>
#include <memory>

#include "platform/stores/accounts/ATAccount.h"

enum class ATAccountChangeType : int32_t {
    Added = 1,
    Modified = 2,
    Deleted = 3,
};

class ATDAccountNotificationPlugin {
public:
    virtual ~ATDAccountNotificationPlugin() = default;
    // Runs on the daemon's calling thread, which waits for it. `account` is
    // the new account (nil for a deletion), `oldAccount` the one before (nil
    // for an addition). The answer is kept for the daemon's log; the change
    // goes ahead whatever it is.
    virtual bool accountWillChangeWithTypeInStoreOldAccount(const std::shared_ptr<ATAccount>& account,
                                                            int32_t changeType,
                                                            const std::shared_ptr<ATAccountStore>& store,
                                                            const std::shared_ptr<ATAccount>& oldAccount) = 0;
};
