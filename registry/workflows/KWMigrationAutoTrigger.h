#pragma once

// Moves a watch from another phone to this one without the user asking here.
// Every change of its inputs (lock states, the cloud account, the consent the
// registry records, the active watch's initial sync, switch assertions, the
// registry's status code, the migrator's busy state, the migration key) runs
// one decision pass. A pass that may go ahead asks each migratable watch over
// the cloud service to advertise (at most once a day per watch), scans for the
// migratable watches, and 5 s later (or at the first sighting) starts the
// migration of the most recently paired one in range, then turns its outcome
// into a consent change, a five-minute lockout, a delayed retry alert, or a
// permanent-failure alert with an unpair. Everything runs on the registry
// daemon queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/twinsync/XTYInitialSyncStateObserver.h"
#include "platform/launch/KQPersistentTimer.h"
#include "registry/bluetooth/KWDiscoverer.h"
#include "registry/bluetooth/KWResource.h"
#include "registry/store/VXActiveDeviceAssertionManager.h"
#include "registry/workflows/KWLockStateWatch.h"

class KWKey;
class KWPhoneMigrator;
class VXOSTransaction;
class VXPreferences;
class VXRegistryServer;
class VXRemoteObjectCloud;
class VXDeviceCollectionDiff;
class VXSecureDevicePropertyStore;

inline constexpr const char* KWMigrationAutoTriggerPreferencesDomain = "com.orvane.veskaregistryd";
inline constexpr const char* KWMigrationAutoTriggerAdvertisingTimerIdentifier =
    "com.orvane.veskaregistry.migrationautotrigger.advertisingrequestmessage";
inline constexpr const char* KWMigrationAutoTriggerSendDateKeyPrefix = "lastAdvertisingNotificationDate";
inline constexpr double KWMigrationAutoTriggerMessageInterval = 86400;
inline constexpr double KWMigrationAutoTriggerStartDelay = 5;
inline constexpr double KWMigrationAutoTriggerSoftErrorAlertDelay = 120;
inline constexpr double KWMigrationAutoTriggerLockoutSeconds = 300;
inline constexpr double KWMigrationAutoTriggerRescanSeconds = 60;
inline constexpr double KWMigrationAutoTriggerConsentWindow = 86400;
inline constexpr const char* KWMigrationFailedAlertName = "MigrationFailed";
inline constexpr const char* KWMigrationFailedPermanentlyAlertName = "MigrationFailedPermanentlyForThisWatch";

// The repeating alerts as the trigger uses them; the daemon hands over its alert engine.
class KWMigrationAlertPresenter {
public:
    virtual ~KWMigrationAlertPresenter() = default;
    virtual void resetStateForAlertWithName(const std::string& name) = 0;
    virtual void setEnabledWithName(bool enabled, const std::string& name) = 0;
    virtual void presentAlertsIfNeeded() = 0;
};

enum class KWMigrationFailureType : int64_t {
    None = 0,
    RetrySoon = 1,
    UserMayRetry = 2,
    Permanent = 3,
};

class KWMigrationAutoTrigger : public KQObject,
                               public KWResourceOwnerDelegate,
                               public KWDiscovererDelegate,
                               public VXActiveDeviceAssertionManagerObserver,
                               public XTYInitialSyncStateObserverDelegate {
    KQ_CLASS(KWMigrationAutoTrigger, KQObject)

public:
    // Made on the registry daemon queue (the engine queue) once the migrator exists.
    static std::shared_ptr<KWMigrationAutoTrigger> initWithRegistryMigrator(std::shared_ptr<VXRegistryServer> registry,
                                                                            std::shared_ptr<KWPhoneMigrator> migrator);
    ~KWMigrationAutoTrigger() override;

    // ---- inputs
    void setCloud(std::shared_ptr<VXRemoteObjectCloud> cloud);
    void setAlertPresenter(std::shared_ptr<KWMigrationAlertPresenter> alerts) { alerts_ = std::move(alerts); }
    void checkIfShouldRetryMigrationWhenQLXDevicesChange();
    void resourceAvailabilityDidChange(const std::shared_ptr<KWResource>& resource) override;
    void activeDeviceAssertionManagerChangedState() override;
    void queryDeviceSyncStatusIfNeeded();
    void initialSyncStateObserverClientCanRetryFailedRequests(const std::shared_ptr<XTYInitialSyncStateObserver>&) override;
    void initialSyncStateObserverSyncDidResetForPairingIdentifier(const std::shared_ptr<XTYInitialSyncStateObserver>&,
                                                                  const KQUUID& pairingIdentifier) override;
    void initialSyncStateObserverInitialSyncDidCompleteForPairingIdentifier(
        const std::shared_ptr<XTYInitialSyncStateObserver>&, const KQUUID& pairingIdentifier) override;

    // ---- the decision pass
    void update();
    bool _hasMigrationConsent(const KQUUID& pairingID);
    void registerForNotifications();
    void unregisterForNotifications();
    bool isUIUnlocked();
    static bool isDateAgedMoreThan(const std::optional<KQDate>& date, double seconds);

    // ---- discovery, start and outcome
    void startWatchScanWithCompletion(std::function<void()> completion);
    void discovererDeviceDidBecomeDisplayable(const std::shared_ptr<KWDiscoverer>& discoverer,
                                              const std::shared_ptr<KWDevice>& device) override;
    void setTimerDurationWithBlock(double seconds, std::function<void()> block);
    void cancelTimer();
    void startMigrationAfterTimeout(double seconds);
    void startMigrationOnMRUIfWatchWasFoundWithCompletion(std::function<void(bool)> completion);
    static KWMigrationFailureType failureTypeWithError(const KQErrorRef& error);
    // The lockout holds Bluetooth identifiers, and only Bluetooth identifiers are filtered through it.
    void addBluetoothIdentifierToShortTermFailureLockout(const KQUUID& bluetoothID);
    bool shortTermFailureLockoutContainsBluetoothIdentifier(const KQUUID& bluetoothID);
    std::set<KQUUID> shortTermFailureLockoutFilterBluetoothIdentifiers(const std::set<KQUUID>& bluetoothIDs);
    void setMigrationSoftErrorAlertDelayTimerDeviceIDWithBlock(double seconds, const KQUUID& pairingID,
                                                                std::function<void(bool fired)> block);
    void cancelMigrationSoftErrorAlertDelayTimerWithDeviceID(const std::optional<KQUUID>& pairingID);

    // ---- advertising requests
    void sendMessageToAvailableWatchesWithIntervalCompletion(double seconds, std::function<void()> completion);
    std::optional<std::string> _cloudIdentifierForDevice(const std::shared_ptr<const VXDevice>& device,
                                                         const std::shared_ptr<VXSecureDevicePropertyStore>& secure);
    bool hasMessageTimeIntervalExpiredForCloudIdentifier(double seconds, const std::string& rawCloudIdentifier);
    void sendMessageToWatchWithRawCloudIdentifiers(const std::set<std::string>& rawCloudIdentifiers);
    void setLastMessageSendDateForRawCloudIdentifiers(const std::optional<KQDate>& date,
                                                      const std::set<std::string>& rawCloudIdentifiers);
    void resetAllMessageSendTimersWithCompletion(std::function<void()> completion);
    // The completion is not called when a listed watch is due now or still waits for its answer.
    void calculateNextMessageSendIntervalWithCompletion(std::function<void(double seconds)> completion);
    void veskaRegistryAdvertisingRequestTimeout(const KQPersistentTimerRef& timer);
    void setShouldClearAdvertisingIntervalTimeouts(bool clear);
    static std::string sendDateKeyForRawCloudIdentifier(const std::string& rawCloudIdentifier);

    // ---- state, for the daemon's status and the tests
    bool holdsTransaction() const { return transaction_ != nullptr; }
    bool holdsKey() const { return key_ != nullptr; }
    bool holdsRetryAlertTransaction() const { return retryAlertTransaction_ != nullptr; }
    bool hasDiscoverer() const { return discoverer_ != nullptr; }
    bool hasAdvertisingRequestTimer() const { return advertisingRequestTimer_ != nullptr; }
    bool notificationsRegistered() const { return lockStates_.isRegistered(); }
    bool didntHaveTheKey() const { return didntHaveTheKey_; }
    const std::shared_ptr<KWDiscoverer>& discoverer() const { return discoverer_; }
    const KQQueueRef& queue() const { return queue_; }

protected:
    KWMigrationAutoTrigger() = default;

private:
    struct Pass {
        bool uiUnlocked = false;
        bool uiJustUnlocked = false;
        bool noPasscode = false;
        bool unlocked = false;
        bool justUnlocked = false;
        bool hasAccounts = false;
        bool accountsAppeared = false;
        bool currentPaired = false;
        bool currentArchived = false;
    };
    // A migratable watch as one registry read saw it.
    struct Candidate {
        KQUUID pairingID;
        std::optional<KQUUID> bluetoothID;
        std::optional<KQDate> pairedDate;
        std::optional<std::string> cloudID;
        std::shared_ptr<const VXDevice> device;
    };
    std::shared_ptr<KWMigrationAutoTrigger> selfRef() {
        return std::static_pointer_cast<KWMigrationAutoTrigger>(shared_from_this());
    }
    void decide(Pass pass, const std::optional<std::vector<KQUUID>>& migratable);
    void observeDiff(const std::shared_ptr<const VXDeviceCollectionDiff>& diff, const std::optional<KQUUID>& active);
    std::vector<Candidate> candidates(const std::optional<std::vector<KQUUID>>& ids);
    void handleSyncStatus(const KQUUID& pairingID, bool completed, const KQErrorRef& error);
    void migrationDidEnd(const Candidate& watch, const KQErrorRef& error);
    void expireLockout();
    void showAlert(const char* name);
    void withdrawConsent(const std::optional<KQUUID>& pairingID, bool consent);
    void applyNextInterval(double seconds);

    KQQueueRef queue_;
    std::shared_ptr<VXRemoteObjectCloud> cloud_;
    std::shared_ptr<KWMigrationAlertPresenter> alerts_;
    std::shared_ptr<VXOSTransaction> transaction_;
    std::shared_ptr<KWPhoneMigrator> migrator_;
    bool wasUIUnlocked_ = false;
    bool hadAccounts_ = false;
    bool wasUnlocked_ = false;
    bool didntHaveTheKey_ = false;
    bool aWatchWasDiscovered_ = false;
    KWLockStateWatch lockStates_{"KWMigrationAutoTrigger"};
    KQTimerSourceRef currentTimer_;
    std::shared_ptr<KWDiscoverer> discoverer_;
    std::optional<KQDate> lastMigrationScanDate_;
    bool flagsUpdatedForceMigration_ = false;
    bool flagsUpdatedForceMigrationMessage_ = false;
    std::shared_ptr<VXPreferences> prefs_;
    KQPersistentTimerRef advertisingRequestTimer_;
    bool shouldClearAdvertisingIntervalTimeouts_ = false;
    std::shared_ptr<KWKey> key_;
    bool hasSwitchAssertion_ = false;
    std::optional<KQUUID> currentDeviceForSyncState_;
    std::shared_ptr<XTYInitialSyncStateObserver> syncObserver_;
    bool needsSync_ = false;
    bool syncStateKnown_ = false;
    bool syncStatePending_ = false;
    std::optional<KQUUID> lastActiveDevice_;
    std::shared_ptr<VXRegistryServer> registry_;
    std::set<KQUUID> bluetoothIdentifierShortTermFailureLockout_;
    std::optional<KQDate> shortTermFailureLockoutCreationDate_;
    KQTimerSourceRef migrationSoftErrorAlertDelayTimer_;
    std::function<void(bool)> migrationSoftErrorAlertDelayBlock_;
    std::optional<KQUUID> migrationSoftErrorDeviceID_;
    std::shared_ptr<VXOSTransaction> retryAlertTransaction_;
    uint64_t diffToken_ = 0;
};
