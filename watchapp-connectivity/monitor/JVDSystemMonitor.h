/*
 * Declares a monitor that keeps the last known state of the watch and lets the daemon query it.
 * Notification handlers and direct inputs bring news of a change, while the retrieval operations
 * deliver fresh results through the onqueue_ delegate methods. Observers then learn of it through
 * one virtual method per event. The cached values sit under stateMutex_, the observer set and
 * switch flags under lock_, and the interest table under monitoredLock_, so code that needs
 * several of these must keep each section short.
 */
#pragma once

// The connectivity daemon's single view of the world outside it: pairing,
// the active watch and its connection, the watch apps installed on it and
// their complications, and the process states of the phone apps clients
// care about. It tells its observers of every change: queued events only
// after the initial set-up completed, one at a time, on the main queue;
// the immediate ones (2, 12 to 15) at once.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQOperationQueue.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/notify/KQNotificationCenter.h"
#include "watchapp-connectivity/monitor/JVDOperations.h"

// Forward declarations are enough here because the header holds both types only through
// shared_ptr. Code that calls into them has to include their own headers.
class KQApplicationStateMonitor;
class KQComplicationBudget;

// The observer events, numbered as their slots.
enum class JVDSystemEvent : int {
    // Numbering starts at 1, so a zero-initialised event matches no enumerator. The values are
    // explicit, which keeps a number stable when an entry is added between others.
    InitialSetUpComplete = 1,
    ActiveDeviceSwitchStarted = 2,
    ActiveDeviceConnectedChanged = 3,
    PairedListChanged = 4,
    RemoteFirstUnlockedChanged = 5,
    InstalledApplicationsChanged = 6,
    WatchAppsInstalledChanged = 7,
    ComplicationsInstalledChanged = 8,
    RemainingComplicationUserInfoTransfersReset = 9,
    ActiveComplicationsChanged = 10,
    WatchAppUIStatesChanged = 11,
    AppDidSuspend = 12,
    AppDidTerminate = 13,
    ProcessStateChanged = 14,
    UpdatingInstalledApps = 15,
};

// "systemObserverInitialSetUpComplete" and so on.
std::string JVDSystemEventName(JVDSystemEvent event);

// Every event is optional: an override returns true; the defaults return
// false, which counts as not implemented.
class JVDSystemObserver {
public:
    virtual ~JVDSystemObserver() = default;
    // The result tells whether the event is implemented, not whether handling it succeeded. An
    // override that finds nothing to do still returns true.
    virtual bool systemObserverInitialSetUpComplete() { return false; }
    virtual bool systemObserverActiveDeviceSwitchStarted() { return false; }
    virtual bool systemObserverActiveDeviceConnectedChanged() { return false; }
    virtual bool systemObserverPairedListChanged() { return false; }
    virtual bool systemObserverRemoteFirstUnlockedChanged() { return false; }
    virtual bool systemObserverInstalledApplicationsChanged() { return false; }
    virtual bool systemObserverWatchAppsInstalledChanged() { return false; }
    virtual bool systemObserverComplicationsInstalledChanged() { return false; }
    virtual bool systemObserverRemainingComplicationUserInfoTransfersReset() { return false; }
    virtual bool systemObserverActiveComplicationsChanged() { return false; }
    // Event 11 carries a dictionary and events 12 to 14 a bundle ID. The others carry nothing, so
    // an observer has to read the new state from the monitor's queries. Mark overrides with the
    // override keyword: a slightly different parameter type would declare a new function and leave
    // the default answering false.
    virtual bool systemObserverWatchAppUIStatesChanged(const KQDictionary&) { return false; }
    virtual bool systemObserverAppDidSuspendForBundleID(const std::string&) { return false; }
    virtual bool systemObserverAppDidTerminateForBundleID(const std::string&) { return false; }
    virtual bool systemObserverProcessStateChangedForBundleID(const std::string&) { return false; }
    virtual bool systemObserverUpdatingInstalledApps() { return false; }
    // For the state dump.
    virtual std::string observerDescription() const { return "<observer>"; }
};

inline constexpr const char JVDStoredInstalledWatchAppsKey[] = "JVDStoredInstalledWatchApps";
// An entry that matches no real app. As its text says, it keeps the interest list from being
// empty, which would otherwise mean a subscription to every app.
inline constexpr const char JVDMonitoredBundleIDPlaceholder[] = "fake.bundleid.to.avoid.subscribing.to.all";

// The monitor is itself the delegate of the retrieval operations. They take their delegate as a
// weak pointer, so an outstanding operation does not keep the monitor alive.
class JVDSystemMonitor : public KQObject, public JVDOperationDelegate {
    KQ_CLASS(JVDSystemMonitor, KQObject)

public:
    static constexpr double kCoupraComplicationsWaitSeconds = 10.0;

    static std::shared_ptr<JVDSystemMonitor> sharedSystemMonitor();
    ~JVDSystemMonitor() override;

    // Observers are held weakly.
    void addObserver(const std::shared_ptr<JVDSystemObserver>& observer);
    // Needs a live shared pointer, so call it while the observer still exists. An observer that is
    // already destroyed needs no removal to be harmless, since its weak entry has expired.
    void removeObserver(const std::shared_ptr<JVDSystemObserver>& observer);

    // Queries.
    bool isPaired() const;
    // For this and the other optional queries, no value and an empty answer are different things.
    // With no active watch, for example, the pairing retrieval delivers no pairing ID and no set
    // at all, rather than an empty set.
    std::optional<std::string> pairingID() const;
    std::optional<JVDStringSet> pairedDevicesPairingIDs() const;
    std::optional<std::string> pairedDeviceInformation() const;
    bool activeDeviceConnected() const;
    bool remoteFirstUnlocked() const;
    bool initialSetUpComplete() const;
    bool initialSetUpFailed() const;
    // Not const, unlike the queries around it, so it cannot be called through a const monitor.
    std::string deviceInformation();
    std::optional<KQDictionary> currentInstalledApplicationsInformation() const;
    std::optional<JVDStringSet> KovraApplicationsContainingWatchApp() const;
    std::optional<JVDStringMap> KovraAppBundleIDToExtensionBundleID() const;
    std::optional<JVDStringSet> KovraApplicationsWithWatchAppInstalled() const;
    std::optional<JVDStringSet> KovraApplicationsContainingComplications() const;
    std::optional<JVDStringSet> KovraApplicationsContainingActiveComplications() const;
    std::optional<JVDStringMap> KovraAppBundleIDToUniqueInstallID() const;
    bool wristlaneServiceAvailable() const;
    std::optional<std::string> appInstallationIDForBundleID(const std::string& bundleID) const;
    // Accepts an optional, so the answer of another optional query can be passed on without
    // unwrapping it first.
    std::optional<std::string> extensionBundleIDForCompanionAppID(const std::optional<std::string>& bundleID) const;
    std::optional<KQURL> dataContainerURLForBundleID(const std::string& bundleID) const;
    // The answer arrives through the handler as an ID and an error. Test the ID before
    // dereferencing it, since it may have no value.
    void watchAppBundleIDForCompanionAppBundleIDWithCompletionHandler(
        const std::string& bundleID, std::function<void(std::optional<std::string>, KQErrorRef)> handler) const;
    std::optional<std::string> pairingIDForBTUUID(const KQUUID& bluetoothUUID) const;
    uint32_t applicationStateForBundleID(const std::string& bundleID) const;
    // Waits at most 10 seconds for the budget object; may answer none.
    std::shared_ptr<KQComplicationBudget> coupraComplications();
    // Takes 64 bits, so the 32-bit answer of applicationStateForBundleID widens without loss.
    static std::string applicationStateStringForState(uint64_t state);

    // Inputs from the daemon's other parts.
    void setActiveDeviceConnected(bool connected);
    void handleSwitchStartedByQLX();
    void setRemoteFirstUnlocked(bool unlocked);
    bool retrySetupInitialStateIfNeeded();
    void startMonitoringBundleID(const std::optional<std::string>& bundleID);
    void stopMonitoringBundleID(const std::optional<std::string>& bundleID);

    // JVDOperationDelegate (main queue).
    void onqueue_retrievedPairingStateIsPairedPairingIDPairedDeviceInformationPairedDevicesPairingIDs(
        bool paired, const std::optional<std::string>& pairingID,
        const std::optional<std::string>& pairedDeviceInformation,
        const std::optional<JVDStringSet>& pairedDevicesPairingIDs) override;
    // During the initial retrieval this delivery comes after the pairing one and before the
    // installed apps. Without an active watch neither of these two comes, so nothing may depend on
    // their arrival.
    void onqueue_retrievedKovraApplicationsContainingActiveComplications(const JVDStringSet& applications) override;
    // All six values come from one retrieval and belong together; storing only some of them would
    // mix two states. The dictionary is keyed by watch app bundle ID, while the sets and maps use
    // the containing app's ID, as in "com.pending" mapped to "com.pending.ext".
    void
    onqueue_retrievedInstalledAppsListCurrentlyInstalledAppsKovraApplicationsContainingWatchAppKovraAppBundleIDToExtensionBundleIDKovraApplicationsWithWatchAppInstalledKovraAppBundleIDToUniqueInstallIDKovraApplicationsContainingComplications(
        const KQDictionary& currentlyInstalledApps, const JVDStringSet& containingWatchApp,
        const JVDStringMap& extensionBundleIDs, const JVDStringSet& watchAppInstalled, const JVDStringMap& uniqueInstallIDs,
        const JVDStringSet& containingComplications) override;

    // The monitor's part of the state dump.
    std::string state();

    // The stored installed-watch-app list (user defaults).
    static void saveInstalledWatchApps(const std::optional<JVDStringSet>& apps);
    static std::optional<JVDStringSet> loadInstalledWatchApps();

    // Notification handlers (public for the registry's and the platform's posts).
    void handlePairingChangedNotification(const KQNotification& notification);
    void handleDeviceBecameInactiveNotification(const KQNotification& notification);
    void handleSwitchCompletedNotification(const KQNotification& notification);
    void handleSwitchStartedByKQ();
    void handleInstalledApplicationsChanged();
    void handleActiveComplicationsChanged();
    void handleRemainingComplicationUserInfoTransfersReset();
    void handleApplicationStateChange(const KQDictionary& information);

    // Returns a reference to the member, so copy the pointer if the queue must outlive the
    // monitor.
    const std::shared_ptr<KQOperationQueue>& operationQueue() const { return operationQueue_; }
    const std::shared_ptr<KQOperationQueue>& notifyOperationQueue() const { return notifyOperationQueue_; }

protected:
    // Protected, so outside code goes through sharedSystemMonitor() while a subclass can still
    // construct its own instance.
    JVDSystemMonitor();

private:
    void initialize();
    void resetInitialState();
    void subscribeToAllNotifications();
    void setUpInitialState();
    void setUpApplicationStateMonitor();
    void createCoupraComplications();
    void onqueue_handleSwitchStarted();
    void setIsPairedPairingIDPairedDeviceInformationPairedDevicesPairingIDs(
        bool paired, const std::optional<std::string>& pairingID,
        const std::optional<std::string>& pairedDeviceInformation,
        const std::optional<JVDStringSet>& pairedDevicesPairingIDs);
    std::shared_ptr<KQOperation> notifyObserversQueued(JVDSystemEvent event);
    // The bundle ID matters to events 12 to 14, whose observer methods take one; it stays empty
    // for the rest.
    void notifyObservers(JVDSystemEvent event, const std::string& bundleID = {});
    // Returns strong references, so no observer in the list can be destroyed while the caller
    // walks it.
    std::vector<std::shared_ptr<JVDSystemObserver>> observerSnapshot();
    std::vector<std::string> monitoredKeysLocked() const;
    // shared_from_this() needs an owning shared_ptr, so this cannot be used from the constructor;
    // work that needs it belongs in a later step.
    std::weak_ptr<JVDSystemMonitor> weak() {
        return std::static_pointer_cast<JVDSystemMonitor>(shared_from_this());
    }

    // Mutable so that the const queries can lock it.
    mutable std::mutex stateMutex_;  // the value fields below; short sections only
    // Both flags start false, which is a third state: set-up has neither completed nor failed yet.
    bool initialSetUpComplete_ = false;
    bool initialSetUpFailed_ = false;
    bool isPaired_ = false;
    std::optional<std::string> pairingID_;
    std::optional<JVDStringSet> pairedDevicesPairingIDs_;
    std::optional<std::string> pairedDeviceInformation_;
    std::optional<std::string> deviceInformationPrefix_;
    bool activeDeviceConnected_ = false;
    bool remoteFirstUnlocked_ = false;
    std::optional<KQDictionary> currentInstalledApplicationsInformation_;
    std::optional<JVDStringSet> KovraApplicationsContainingWatchApp_;
    std::optional<JVDStringMap> KovraAppBundleIDToExtensionBundleID_;
    std::optional<JVDStringSet> KovraApplicationsWithWatchAppInstalled_;
    std::optional<JVDStringSet> KovraApplicationsContainingComplications_;
    std::optional<JVDStringSet> KovraApplicationsContainingActiveComplications_;
    std::optional<JVDStringMap> KovraAppBundleIDToUniqueInstallID_;

    std::mutex lock_;  // the observer set and the two switch flags
    // Weak entries do not keep observers alive, so each has to be locked and checked before use.
    std::vector<std::weak_ptr<JVDSystemObserver>> observers_;
    bool switchNotifiedByQLX_ = false;
    bool switchNotifiedByVX_ = false;

    mutable std::mutex monitoredLock_;  // the interest table
    std::map<std::string, long> monitoredBundleIDs_;

    std::mutex coupraLock_;
    std::shared_ptr<KQComplicationBudget> coupraComplications_;
    KQSemaphoreRef coupraComplicationsCreationSemaphore_;

    std::shared_ptr<KQOperationQueue> operationQueue_;
    std::shared_ptr<KQOperationQueue> notifyOperationQueue_;
    std::shared_ptr<KQApplicationStateMonitor> monitor_;
    std::vector<KQObserverToken> centerTokens_;
    std::vector<int> kelpraTokens_;
};
