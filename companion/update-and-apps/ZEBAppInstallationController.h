#pragma once

// One phone app the companion app wants the user to have: whether it is
// installed and at which version (its application record), whether the
// signed-in store offers it (looked up once, then cached), and its purchase
// and installation, reported to weakly held observers on the main queue.
// Also the partner edition app's identifiers, which internal installs may
// override.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/kits/storeservices/KQStorePurchase.h"

// 0 undetermined (no lookup result yet), 1 available, 2 unavailable.
using ZEBAppAvailabilityStatus = uint64_t;
inline constexpr ZEBAppAvailabilityStatus ZEBAppAvailabilityUndetermined = 0;
inline constexpr ZEBAppAvailabilityStatus ZEBAppAvailabilityAvailable = 1;
inline constexpr ZEBAppAvailabilityStatus ZEBAppAvailabilityUnavailable = 2;

// All four are called on the main queue.
class ZEBAppInstallationDelegate {
public:
    virtual ~ZEBAppInstallationDelegate() = default;
    virtual void didInitiatePurchase() = 0;
    virtual void didBeginInstallationWithSuccess(bool success) = 0;
    virtual void didCompleteInstallationWithSuccess(bool success) = 0;
    virtual void appIsAvailableStateDidChange(ZEBAppAvailabilityStatus status) = 0;
};

// The key of an application record's short version in its info dictionary.
inline constexpr const char ZEBAppShortVersionKey[] = "KQBundleShortVersion";

class ZEBAppInstallationController : public KQObject, public KQStorePurchaseRequestDelegate {
    KQ_CLASS(ZEBAppInstallationController, KQObject)

public:
    static std::shared_ptr<ZEBAppInstallationController> initWithBundleIDAndStoreIdentifier(std::string bundleID,
                                                                                             std::optional<int64_t> storeID);
    ~ZEBAppInstallationController() override;

    void addObserver(const std::shared_ptr<ZEBAppInstallationDelegate>& observer);
    void removeObserver(const ZEBAppInstallationDelegate* observer);
    bool isInstalled() const;
    std::optional<std::string> versionString() const;
    // Looks the store item up and buys it when exactly one is found.
    void startInstalling();
    // 0 on the first call (which starts a lookup), then the cached 1 or 2.
    ZEBAppAvailabilityStatus isAvailableInStore();
    void checkAvailabilityInStore(std::function<void(bool available)> completion);
    // The completion gets 1 or 2, on the main queue.
    static void getAppAvailabilityStatusWithBundleIDAndStoreIdentifierAndCompletion(
        std::string bundleID, std::optional<int64_t> storeID, std::function<void(ZEBAppAvailabilityStatus)> completion);

    void notifyObserversThatControllerDidInitiatePurchase();
    void notifyObserversThatControllerDidBeginInstallationWithSuccess(bool success);
    void notifyObserversThatControllerDidCompleteInstallationWithSuccess(bool success);
    void notifyObserversThatAppAvailabilityChanged(bool available);

    void purchaseRequestPurchaseDidSucceed(KQStorePurchaseRequest& request,
                                           const std::shared_ptr<KQStoreLookupItem>& purchase) override;
    void purchaseRequestPurchaseDidFailWithError(KQStorePurchaseRequest& request, const std::shared_ptr<KQStoreLookupItem>& purchase,
                                                 const KQErrorRef& error) override;
    void _checkAwaitingInstallsWithUserInfo(const KQDictionary& userInfo);
    void _performAvailabilityCheck(std::function<void(bool available)> completion);
    void _setAvailableInStoreResult(bool available);

    const std::string& bundleIndentifier() const { return bundleID_; }
    const std::optional<int64_t>& storeIdentifier() const { return storeID_; }
    bool availableInStoreResult() const { return availableInStoreResult_; }
    bool needsAvailableInStoreCheck() const { return needsAvailableInStoreCheck_; }
    // A snapshot of the live observers.
    std::vector<std::shared_ptr<ZEBAppInstallationDelegate>> observers() const;
    bool isAwaitingRegistration() const;

protected:
    ZEBAppInstallationController() = default;

private:
    void tellObservers(std::function<void(ZEBAppInstallationDelegate&)> call);
    void stopAwaitingRegistration();

    bool availableInStoreResult_ = false;
    bool needsAvailableInStoreCheck_ = true;
    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<ZEBAppInstallationDelegate>> observers_;
    std::string bundleID_;
    std::optional<int64_t> storeID_;
    uint64_t registrationToken_ = 0;
};

// The partner edition's apps; internal installs may override each value in
// the preference domain "com.orvane.Zizazi-LaurexOverride" ("BundleID",
// "StoreID", "BundleExtensionID", "MinimumAppVersion").
std::string ZEBLaurexAppBundleID();
int64_t ZEBLaurexStoreID();
std::string ZEBLaurexAppExtensionBundleID();
std::string ZEBLaurexMinimumAppVersion();
inline constexpr const char ZEBLaurexOverrideDomain[] = "com.orvane.Zizazi-LaurexOverride";
