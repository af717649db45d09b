#pragma once

// The watch app registry's client: what the phone knows of the watch apps
// of the paired watch, over the connection service
// KQWatchAppRegistryServiceName. One shared device connection; every
// completion runs once, on the connection's own reply queue, with the answer
// or an error (KQWatchAppRegistryErrorDomain when the registry cannot be
// reached). No device means the active watch.
//
// Installed applications and installed complications answer a dictionary
// from the watch app's bundle ID to its app-info dictionary (keys below).
// The registry posts the system-wide notification
// KQWatchAppRegistryApplicationsUpdatedNotification when that list changes.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

class VXDevice;
class KQQIPCConnection;
class KQQIPCInterface;

inline constexpr const char KQWatchAppRegistryServiceName[] = "com.orvane.watchappregistry";
inline constexpr const char KQWatchAppRegistryApplicationsUpdatedNotification[] =
    "com.orvane.watchappregistry.applications-updated";
// The watch-app kit's own notice that the active watch's complications changed.
inline constexpr const char KQWatchAppsActiveComplicationsChangedNotification[] =
    "com.orvane.watchapps.active-complications-changed";
inline constexpr const char KQWatchAppRegistryErrorDomain[] = "KQWatchAppRegistryErrorDomain";
// The boolean entitlement a client needs of the registry's service between processes.
inline constexpr const char KQWatchAppRegistryClientEntitlement[] = "com.orvane.watchappregistry.client";

// App-info keys.
inline constexpr const char KQWatchAppInfoKitVersionKey[] = "WatchAppVersion";          // integer
inline constexpr const char KQWatchAppInfoContainerBundleIDKey[] = "CompanionAppBundleID";  // the phone app
inline constexpr const char KQWatchAppInfoPlugInBundleIDKey[] = "WatchExtensionBundleID";  // the watch extension
inline constexpr const char KQWatchAppInfoInstallStatusKey[] = "InstallStatus";          // integer; 2, 3 installed
inline constexpr const char KQWatchAppInfoUniqueIDKey[] = "ApplicationUniqueID";          // string
inline constexpr const char KQWatchAppInfoShowOnWatchKey[] = "ShowOnWatch";              // boolean; shown on the watch

enum class KQWatchAppRegistryError : int64_t {
    Unreachable = 1,
    NotFound = 2,
};

// What the registry serves (shared by the client and the registry's fakes).
// Pairing IDs are UUID strings, empty for the active watch; a nil value in a
// reply is no answer.
class KQWatchAppRegistryInterface {
public:
    virtual ~KQWatchAppRegistryInterface() = default;
    virtual void fetchInstalledApplications(std::string pairingID, std::function<void(KQValue, KQErrorRef)> reply) = 0;
    virtual void fetchInstalledComplications(std::string pairingID, std::function<void(KQValue, KQErrorRef)> reply) = 0;
    virtual void fetchInfoForApplication(std::string watchAppBundleID, std::string pairingID,
                                         std::function<void(KQValue, KQErrorRef)> reply) = 0;
    virtual void fetchWatchAppBundleID(std::string companionAppBundleID,
                                       std::function<void(KQValue, KQErrorRef)> reply) = 0;
};

std::shared_ptr<KQQIPCInterface> KQWatchAppRegistryQIPCInterface();

class KQWatchAppRegistryDeviceConnection : public KQObject {
    KQ_CLASS(KQWatchAppRegistryDeviceConnection, KQObject)

public:
    using DeviceRef = std::shared_ptr<const VXDevice>;
    using DictionaryCompletion = std::function<void(std::optional<KQDictionary> answer, KQErrorRef error)>;
    using StringCompletion = std::function<void(std::optional<std::string> answer, KQErrorRef error)>;

    static std::shared_ptr<KQWatchAppRegistryDeviceConnection> sharedDeviceConnection();
    ~KQWatchAppRegistryDeviceConnection() override;

    void fetchInstalledApplicationsForPairedDeviceCompletion(const DeviceRef& device, DictionaryCompletion completion);
    void fetchInstalledComplicationsForPairedDeviceCompletion(const DeviceRef& device, DictionaryCompletion completion);
    void fetchInfoForApplicationWithBundleIDForPairedDeviceCompletion(const std::string& watchAppBundleID,
                                                                      const DeviceRef& device,
                                                                      DictionaryCompletion completion);
    void fetchWatchAppBundleIDForCompanionAppBundleIDCompletion(const std::string& companionAppBundleID,
                                                                StringCompletion completion);

protected:
    KQWatchAppRegistryDeviceConnection();

private:
    std::shared_ptr<KQQIPCConnection> connection();
    // Sends one call; `finish` runs once on the reply queue.
    void send(std::function<void(KQWatchAppRegistryInterface&, std::function<void(KQValue, KQErrorRef)>)> call,
              std::function<void(KQValue, KQErrorRef)> finish);

    std::mutex mutex_;  // connection_ only
    std::shared_ptr<KQQIPCConnection> connection_;
    KQQueueRef replyQueue_;
};
