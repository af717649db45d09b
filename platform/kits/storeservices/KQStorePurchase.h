#pragma once

// Buying a store item (free or paid alike) so that it downloads and installs:
// one purchase per request, answered once on another queue with success or
// the error. What the store then installs shows as the application's record
// (KQApplicationWorkspace). The test face scripts a failure and keeps what
// was bought.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/kits/storeservices/KQStoreLookup.h"

inline constexpr const char KQStorePurchaseErrorDomain[] = "KQStorePurchaseErrorDomain";

class KQStorePurchase {
public:
    static void purchaseItemWithCompletion(const std::shared_ptr<KQStoreLookupItem>& item,
                                           std::function<void(bool success, KQErrorRef error)> completion);
};

namespace KQStorePurchaseTesting {
// Every purchase from now on fails with this error (none: they succeed, as after a reset).
void setPurchaseError(KQErrorRef error);
// The store item identifiers bought, in order.
std::vector<int64_t> purchasedItemIdentifiers();
}  // namespace KQStorePurchaseTesting
