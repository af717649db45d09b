#pragma once

// The app-conduit kit: which watch apps a paired watch has or could have
// (one record per watch app, keyed by its bundle identifier), installing and
// removing them with progress, the always-install setting and app
// preferences pushed to the watch. The records live in one property-list
// file under the state root (KQAppConduitRecordsPath), one dictionary per
// pairing ID; sessions and tests seed it. Answers run on the kit's queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"

inline constexpr const char KQAppConduitRecordsPath[] = "/var/owner/Library/WatchAppRecords/WatchApps.plist";
// Posted system-wide when a watch's app records change.
inline constexpr const char KQAppConduitApplicationsUpdatedNotification[] = "com.orvane.appconduit.applicationsUpdated";
inline constexpr const char KQAppConduitErrorDomain[] = "com.orvane.appconduit";
// Install failures of the watch (KQAppConduitInstall.h): it answered that it could not, or it could not be asked.
inline constexpr int64_t KQAppConduitErrorWatchRefused = 4;
inline constexpr int64_t KQAppConduitErrorWatchUnreachable = 5;

// The watch entry's key of the preferences sent to watch apps.
inline constexpr const char KQAppConduitAppPreferencesKey[] = "appPreferences";

// Record keys (values ours).
inline constexpr const char KQAppConduitContainerBundleIDKey[] = "containerBundleID";
inline constexpr const char KQAppConduitWatchAppBundleIDKey[] = "watchAppBundleID";
inline constexpr const char KQAppConduitApplicationNameKey[] = "applicationName";
// 1 installing, 2 installed, 4 being removed; anything else not installed.
inline constexpr const char KQAppConduitServerStatusKey[] = "serverStatus";
inline constexpr const char KQAppConduitIsBetaKey[] = "isBeta";
inline constexpr const char KQAppConduitFrameworkVersionKey[] = "frameworkVersion";
inline constexpr const char KQAppConduitTeamIDKey[] = "teamID";
inline constexpr const char KQAppConduitShipsWithOSKey[] = "shipsWithOS";
// 1 marks a first-generation watch app.
inline constexpr const char KQAppConduitFrameworkCompatibilityKey[] = "frameworkCompatibility";
inline constexpr const char KQAppConduitShowOnWatchKey[] = "showOnWatch";
// 2: the watch app needs a newer build of its phone app first.
inline constexpr const char KQAppConduitArchitectureCompatibilityKey[] = "architectureCompatibility";
// The watch can run it (installed compatible apps list only these).
inline constexpr const char KQAppConduitIsCompatibleKey[] = "isCompatible";

enum class KQAppConduitInstallState : int64_t { Installing = 1, Installed = 2, NotInstalled = 3, Removing = 4 };

// What the device connection tells its observers (main queue is not promised).
class KQAppConduitObserver {
public:
    virtual ~KQAppConduitObserver() = default;
    // `phase` 1 copies to the watch, 2 installs there.
    virtual void updateInstallProgressForApplicationProgressInstallPhase(const std::string& bundleID, double progress,
                                                                        int64_t phase) {
        (void)bundleID, (void)progress, (void)phase;
    }
    virtual void applicationInstallStateDidChange(const std::string& bundleID, KQAppConduitInstallState state) {
        (void)bundleID, (void)state;
    }
};

class KQAppConduitDeviceConnection : public KQObject {
    KQ_CLASS(KQAppConduitDeviceConnection, KQObject)

public:
    using Device = VXPairedDeviceRegistry::DeviceRef;
    // Watch app bundle identifier to record; nullopt with the error.
    using AppsCompletion = std::function<void(const std::optional<KQDictionary>& apps, const KQErrorRef& error)>;
    using DoneCompletion = std::function<void(bool success, const KQErrorRef& error)>;

    static std::shared_ptr<KQAppConduitDeviceConnection> sharedDeviceConnection();

    void addObserver(const std::shared_ptr<KQAppConduitObserver>& observer);
    void removeObserver(const KQAppConduitObserver* observer);

    void fetchInstalledCompatibleApplicationsWithDeviceWithErrorCompletion(const Device& device, AppsCompletion completion);
    void fetchInstalledApplicationsWithDeviceWithErrorCompletion(const Device& device, AppsCompletion completion);
    // Phase 1 then phase 2 progress, then the final state; an unknown app fails.
    // On the watch when the process installs there (KQAppConduitInstall.h): the
    // watch's reports are the progress, and its failure leaves the app not installed.
    void installApplicationOnDeviceWithCompletion(const std::string& bundleID, const Device& device, DoneCompletion completion);
    void removeApplicationFromDeviceWithCompletion(const std::string& bundleID, const Device& device, DoneCompletion completion);

    // A newly set-up watch: with YES, every app of its records that it can run
    // and does not have yet is installed (each as installApplicationOnDevice…
    // does, its progress to the observers); an app that needs a newer build of
    // its phone app first waits for that update. NO leaves them all to the user.
    void setAllExistingAppsShouldBeInstalledForNewDevice(bool install, const Device& device);

    // Install the watch version of phone apps installed later (the General
    // pane's switch; NO until set).
    bool alwaysInstallForDevice(const Device& device);
    // The same answer, on the kit's queue.
    void getAlwaysInstallForPairedDeviceCompletion(const Device& device, std::function<void(bool alwaysInstall)> completion);
    void setAlwaysInstallForDevice(bool alwaysInstall, const Device& device);

    // The watch app's own preferences, pushed to the watch (recorded).
    void pushAppPreferencesForApplicationKeysDomainOnDevice(const std::string& bundleID, const std::set<std::string>& keys,
                                                            const std::string& domain, const Device& device);

    // The watch app's whole preferences dictionary, sent to the watch: kept in
    // the watch's entry of the records file under KQAppConduitAppPreferencesKey
    // (watch app identifier to dictionary). Answers on the kit's queue; an
    // unknown watch fails.
    void updatePreferencesForApplicationWithIdentifierPreferencesForPairedDeviceCompletion(const std::string& bundleID,
                                                                                       const KQDictionary& preferences,
                                                                                       const Device& device,
                                                                                       DoneCompletion completion);

    const KQQueueRef& queue() const { return queue_; }

protected:
    KQAppConduitDeviceConnection();

private:
    class WatchInstalls;

    // Asks the watch when this process installs there; false (nothing done) otherwise.
    bool installOnWatch(const std::string& bundleID, const Device& device, const DoneCompletion& completion);
    // The final state (installed without an error, else not installed), its notifications and the completion.
    void finishInstall(const std::string& bundleID, const Device& device, const KQErrorRef& error, const DoneCompletion& completion);
    void fetch(const Device& device, bool compatibleOnly, AppsCompletion completion);
    void setState(const std::string& bundleID, const Device& device, KQAppConduitInstallState state);
    void notifyProgress(const std::string& bundleID, double progress, int64_t phase);
    void notifyState(const std::string& bundleID, KQAppConduitInstallState state);
    std::vector<std::shared_ptr<KQAppConduitObserver>> liveObservers();

    KQQueueRef queue_;
    std::mutex mutex_;
    std::vector<std::weak_ptr<KQAppConduitObserver>> observers_;
    std::shared_ptr<WatchInstalls> watchInstalls_;  // made on the queue, on the first install on the watch
};
