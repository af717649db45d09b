#include "platform/kits/storeservices/KQStorePurchase.h"

#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"

namespace {

struct PurchaseScript {
    std::mutex lock;
    KQErrorRef error;
    std::vector<int64_t> bought;
};

std::shared_ptr<PurchaseScript> script() {
    return KQShared<PurchaseScript>::get([] { return std::make_shared<PurchaseScript>(); });
}

}  // namespace

void KQStorePurchase::purchaseItemWithCompletion(const std::shared_ptr<KQStoreLookupItem>& item,
                                                 std::function<void(bool, KQErrorRef)> completion) {
    auto s = script();
    KQErrorRef error;
    {
        std::lock_guard guard(s->lock);
        error = s->error;
        if (!item) error = KQError::make(KQStorePurchaseErrorDomain, 1);
        if (!error) s->bought.push_back(item->storeItemIdentifier());
    }
    if (!completion) return;
    KQQueue::global()->async([completion = std::move(completion), error] { completion(error == nullptr, error); });
}

void KQStorePurchaseTesting::setPurchaseError(KQErrorRef error) {
    auto s = script();
    std::lock_guard guard(s->lock);
    s->error = std::move(error);
}

std::vector<int64_t> KQStorePurchaseTesting::purchasedItemIdentifiers() {
    auto s = script();
    std::lock_guard guard(s->lock);
    return s->bought;
}
