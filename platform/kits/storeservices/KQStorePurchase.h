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

// The distributed notification the phone posts when apps are registered
// (name ours): user info "bundleIDs" (array of strings) and "isPlaceholder"
// (boolean; YES while only the download's placeholder is registered).
inline constexpr const char KQApplicationsRegisteredNotification[] = "com.orvane.launch.applicationsRegistered";

class KQStorePurchaseRequest;

// Told once per purchase of a started request, on the store's queue.
class KQStorePurchaseRequestDelegate {
public:
    virtual ~KQStorePurchaseRequestDelegate() = default;
    virtual void purchaseRequestPurchaseDidSucceed(KQStorePurchaseRequest& request,
                                                   const std::shared_ptr<KQStoreLookupItem>& purchase) = 0;
    virtual void purchaseRequestPurchaseDidFailWithError(KQStorePurchaseRequest& request,
                                                         const std::shared_ptr<KQStoreLookupItem>& purchase,
                                                         const KQErrorRef& error) = 0;
};

// A request buying several items. A bought app is registered on the phone a
// moment later: first as a placeholder, then for real, with its record added
// to the installed-applications list (its "version" as the short version,
// its "name" as the localised name) and KQApplicationsRegisteredNotification
// posted for each step.
class KQStorePurchaseRequest : public KQObject {
    KQ_CLASS(KQStorePurchaseRequest, KQObject)

public:
    static std::shared_ptr<KQStorePurchaseRequest> initWithPurchases(std::vector<std::shared_ptr<KQStoreLookupItem>> purchases);
    const std::vector<std::shared_ptr<KQStoreLookupItem>>& purchases() const { return purchases_; }
    void setDelegate(std::weak_ptr<KQStorePurchaseRequestDelegate> delegate) { delegate_ = std::move(delegate); }
    // The completion says, on the store's queue, whether the request started
    // (with the error when not); only a started request tells its delegate.
    void startWithCompletionBlock(std::function<void(bool started, KQErrorRef error)> completion);

protected:
    KQStorePurchaseRequest() = default;

private:
    std::vector<std::shared_ptr<KQStoreLookupItem>> purchases_;
    std::weak_ptr<KQStorePurchaseRequestDelegate> delegate_;
};

// Seconds between a bought app's purchase and its registration.
inline constexpr double KQStoreRegistrationDelay = 1.0;

namespace KQStorePurchaseTesting {
// The next request fails to start with this error.
void failNextRequestStart(KQErrorRef error);
// Every purchase from now on fails with this error (none: they succeed, as after a reset).
void setPurchaseError(KQErrorRef error);
// The store item identifiers bought, in order.
std::vector<int64_t> purchasedItemIdentifiers();
}  // namespace KQStorePurchaseTesting
