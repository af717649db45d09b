#pragma once

// A fake watch app registry serving KQWatchAppRegistryServiceName on the
// in-process hub, for the tests of its clients. Seed what it answers; make
// the next fetches fail; hold or delay the app-info answers (virtual time);
// count the requests. Answers come from the registry's own queue.
//
//   auto registry = KQTestWatchAppRegistry::init();
//   registry->setInstalledApplications(apps);
//   registry->startListening();

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/testing/KQTestServiceHost.h"
#include "platform/kits/appregistry/KQWatchAppRegistry.h"

class KQTestWatchAppRegistry : public KQObject, public KQQIPCListenerDelegate, public KQWatchAppRegistryInterface {
    KQ_CLASS(KQTestWatchAppRegistry, KQObject)

public:
    static std::shared_ptr<KQTestWatchAppRegistry> init();
    ~KQTestWatchAppRegistry() override;

    // An app-info dictionary with the keys the registry uses; absent fields left out.
    static KQDictionary appInfo(std::optional<int64_t> kitVersion, std::optional<std::string> companionBundleID,
                                std::optional<std::string> extensionBundleID, std::optional<int64_t> installStatus,
                                std::optional<std::string> uniqueID);

    void startListening();
    void invalidate();

    // None: answered with neither a dictionary nor an error.
    void setInstalledApplications(std::optional<KQDictionary> applications);
    void setInstalledComplications(std::optional<KQDictionary> complications);
    // The next `count` fetches of that kind fail with `error`.
    void failInstalledApplications(int count, KQErrorRef error);
    void failInstalledComplications(int count, KQErrorRef error);
    // App-info answers come from the installed applications; seconds before
    // each (none: never answered).
    void setInfoAnswerDelay(std::optional<double> seconds);
    void setWatchAppForCompanionApp(const std::string& companionBundleID, const std::string& watchBundleID);
    // Posts the applications-updated notification.
    void postApplicationsUpdated();

    size_t installedApplicationsRequests() const;
    size_t installedComplicationsRequests() const;
    // Bundle IDs asked for app info, in order.
    std::vector<std::string> infoRequests() const;

    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;
    void fetchInstalledApplications(std::string pairingID, std::function<void(KQValue, KQErrorRef)> reply) override;
    void fetchInstalledComplications(std::string pairingID, std::function<void(KQValue, KQErrorRef)> reply) override;
    void fetchInfoForApplication(std::string watchAppBundleID, std::string pairingID,
                                 std::function<void(KQValue, KQErrorRef)> reply) override;
    void fetchWatchAppBundleID(std::string companionAppBundleID, std::function<void(KQValue, KQErrorRef)> reply) override;

protected:
    KQTestWatchAppRegistry();

private:
    struct Failing {
        int count = 0;
        KQErrorRef error;
    };
    void answerList(const std::optional<KQDictionary>& list, Failing& failing, size_t& requests,
                    std::function<void(KQValue, KQErrorRef)> reply);

    mutable std::mutex mutex_;
    KQQueueRef queue_;
    KQTestServiceHost host_;
    std::optional<KQDictionary> applications_ = KQDictionary();
    std::optional<KQDictionary> complications_ = KQDictionary();
    Failing failApplications_;
    Failing failComplications_;
    std::optional<double> infoDelay_ = 0.0;
    std::map<std::string, std::string> watchApps_;
    size_t applicationRequests_ = 0;
    size_t complicationRequests_ = 0;
    std::vector<std::string> infoRequests_;
    std::vector<std::function<void(KQValue, KQErrorRef)>> held_;
};
