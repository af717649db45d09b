#pragma once

// Installing one phone app from the store: whether it is installed and at
// which version (its application record), and the store purchase that
// installs it, reported to weakly held observers on the main queue. Also the
// partner edition app's identifiers, which internal installs may override.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/launch/KQApplicationWorkspace.h"

class ZEBAppInstallationControllerObserver {
public:
    virtual ~ZEBAppInstallationControllerObserver() = default;
    virtual void didInitiatePurchase() {}
    virtual void didBeginInstallationWithSuccess(bool success) { (void)success; }
    virtual void didCompleteInstallationWithSuccess(bool success) { (void)success; }
    virtual void appIsAvailableStateDidChange(uint64_t state) { (void)state; }
};

// The key of an application record's short version in its info dictionary.
inline constexpr const char ZEBAppShortVersionKey[] = "KQBundleShortVersion";

class ZEBAppInstallationController : public KQObject, public KQApplicationWorkspaceObserver {
    KQ_CLASS(ZEBAppInstallationController, KQObject)

public:
    static std::shared_ptr<ZEBAppInstallationController> initWithBundleIDAndStoreIdentifier(std::string bundleID,
                                                                                             std::optional<int64_t> storeID);
    ~ZEBAppInstallationController() override;

    void addObserver(const std::shared_ptr<ZEBAppInstallationControllerObserver>& observer);
    void removeObserver(const ZEBAppInstallationControllerObserver* observer);
    bool isInstalled() const;
    std::optional<std::string> versionString() const;
    // Looks the store item up and buys it when exactly one is found.
    void startInstalling();

    void applicationsDidInstall(const std::vector<KQApplicationRecord>& records) override;

protected:
    ZEBAppInstallationController() = default;

private:
    template <class Call>
    void tellObservers(Call call);

    std::string bundleID_;
    std::optional<int64_t> storeID_;
    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<ZEBAppInstallationControllerObserver>> observers_;
    bool listening_ = false;
};

// The partner edition's phone app; internal installs may override each value
// in the preference domain "com.orvane.Zizazi-LaurexOverride" ("BundleID",
// "StoreID", "MinimumAppVersion").
std::string ZEBLaurexAppBundleID();
int64_t ZEBLaurexStoreID();
std::string ZEBLaurexMinimumAppVersion();
inline constexpr const char ZEBLaurexOverrideDomain[] = "com.orvane.Zizazi-LaurexOverride";
