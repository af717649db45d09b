#pragma once

// The registry client: what processes other than the registry daemon read
// of the registry, over the registry connection service.
//
// Every read asks the daemon synchronously (never call it on a queue the
// registry daemon's answers need). When the daemon cannot be reached the
// reads answer empty: no devices, no pairing identifier, switch index 0.
//
// waitForPairingStorePathPairingID runs its block before it returns, with
// the active watch's pairing data-store path and pairing identifier. While
// no active paired watch has a path it waits for registry changes, at most
// the "pairingStorePathWaitSeconds" preference of "com.orvane.VeskaRegistry"
// (default 30 s, on the uptime clock); after that, or when the registry
// cannot be reached, the block gets no path and no identifier.
//
// Loading this kit also names the active watch to the synced preference
// domains (QEJDomainAccessor's one-argument form).
//
// From its first use the shared instance follows the registry's change
// notifications and posts, on the process's default notification centre,
// VXPairedDeviceRegistryDeviceDidUnpairNotification for each watch that left
// the paired set, VXPairedDeviceRegistryDeviceDidPairNotification for each
// watch that joined it, then VXPairedDeviceRegistryDeviceDidBecomeInactive and
// VXPairedDeviceRegistryDeviceDidBecomeActive when the active watch changed;
// the watch's pairing ID is under VXPairedDeviceRegistryPairingIDKey.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/registry/VXDevice.h"

class VXDeviceCollection;
class VXDevicePropertyObserver;
class VXQIPCPairingDelegate;
class VXWatchPairingExtendedMetadata;

// Pins the watch it was taken for as the active one while held; dropping
// the last reference (or invalidate) gives it back to the registry.
class VXActiveDeviceAssertion : public KQObject {
    KQ_CLASS(VXActiveDeviceAssertion, KQObject)

public:
    static std::shared_ptr<VXActiveDeviceAssertion> initWithIdentifierPairingIDRelease(
        std::string identifier, KQUUID pairingID, std::function<void(const std::string&)> release);
    ~VXActiveDeviceAssertion() override;
    void invalidate();
    bool isActive() const;
    const std::string& identifier() const { return identifier_; }
    const KQUUID& pairingID() const { return pairingID_; }
    std::string description() const override;

protected:
    VXActiveDeviceAssertion() = default;

private:
    mutable std::mutex mutex_;
    std::string identifier_;
    KQUUID pairingID_;
    std::function<void(const std::string&)> release_;  // none once released
};

inline constexpr const char VXPairedDeviceRegistryDeviceDidUnpairNotification[] =
    "VXPairedDeviceRegistryDeviceDidUnpairNotification";
inline constexpr const char VXPairedDeviceRegistryDeviceDidPairNotification[] =
    "VXPairedDeviceRegistryDeviceDidPairNotification";
inline constexpr const char VXPairedDeviceRegistryDeviceDidBecomeActive[] = "VXPairedDeviceRegistryDeviceDidBecomeActive";
inline constexpr const char VXPairedDeviceRegistryDeviceDidBecomeInactive[] =
    "VXPairedDeviceRegistryDeviceDidBecomeInactive";
inline constexpr const char VXPairedDeviceRegistryPairingIDKey[] = "VXPairingID";

// Status and compatibility (VXPairedDeviceRegistrySetup.cpp): posted on the
// main queue when the value read from the registry changes.
inline constexpr const char VXPairedDeviceRegistryStatusDidChange[] = "VXPairedDeviceRegistryStatusDidChange";
inline constexpr const char VXPairedDeviceRegistryStatusKey[] = "VXPairedDeviceRegistryStatus";
inline constexpr const char VXPairedDeviceRegistryDeviceDidEnterCompatibilityStateNotification[] =
    "VXPairedDeviceRegistryDeviceDidEnterCompatibilityStateNotification";
// The device (a VXDevice) and its new compatibility state.
inline constexpr const char VXPairedDeviceRegistryDevice[] = "VXPairedDeviceRegistryDevice";
inline constexpr const char VXPairedDeviceRegistryCompatibilityStateKey[] = "VXPairedDeviceRegistryCompatibilityState";
// Pairing (VXPairedDeviceRegistryPairing.cpp), posted on the main queue: a
// pairing began (the published status became 1), a watch's Bluetooth pairing
// request reached the registry (its record's Bluetooth-paired flag turned
// YES; the device under VXPairedDeviceRegistryDevice), and the daemon asks
// for the passkey of a passcode pairing (the watch's pairing ID under
// VXPairedDeviceRegistryPairingIDKey, the device when the registry knows it).
inline constexpr const char VXPairedDeviceRegistryDeviceDidBeginPairingNotification[] =
    "VXPairedDeviceRegistryDeviceDidBeginPairingNotification";
inline constexpr const char VXPairedDeviceRegistryDeviceDidReceiveBTPairingRequestNotification[] =
    "VXPairedDeviceRegistryDeviceDidReceiveBTPairingRequestNotification";
inline constexpr const char VXPairedDeviceRegistryDeviceNeedsPasscode[] = "VXPairedDeviceRegistryDeviceNeedsPasscode";
// The key the advertising phone shows for the watch to scan, under
// VXPairedDeviceRegistryOOBKeyKey (in process only: it is a secret).
inline constexpr const char VXPairedDeviceRegistryHasNewOOBKeyNotification[] = "VXPairedDeviceRegistryHasNewOOBKeyNotification";
inline constexpr const char VXPairedDeviceRegistryOOBKeyKey[] = "VXOOBKey";
// How many watches one phone keeps paired at most.
inline constexpr size_t VXMaxPairedDeviceCount = 10;

inline constexpr const char VXPairedDeviceRegistryPreferencesDomain[] = "com.orvane.VeskaRegistry";
inline constexpr const char VXPairingStorePathWaitSecondsKey[] = "pairingStorePathWaitSeconds";
inline constexpr double VXDefaultPairingStorePathWaitSeconds = 30.0;

class VXPairedDeviceRegistry : public KQObject {
    KQ_CLASS(VXPairedDeviceRegistry, KQObject)

public:
    using DeviceRef = std::shared_ptr<const VXDevice>;
    using PairingStorePathBlock =
        std::function<void(const std::optional<std::string>& pairingDataStorePath, const std::optional<KQUUID>& pairingID)>;

    static std::shared_ptr<VXPairedDeviceRegistry> sharedInstance();
    ~VXPairedDeviceRegistry() override;
    // The kit's orderly end (its statics go after it, and the kit's queues
    // must not run then): the shared instance, if there is one, is
    // invalidated and dropped. It runs by itself when the process exits.
    static void endSharedInstance();
    // Follows no more registry changes, lets the work under way on the kit's
    // queues finish (waits for each but the one it is called on) and closes
    // the connections.
    void invalidate();

    // Paired devices in registry order.
    std::vector<DeviceRef> getPairedDevices();
    // Every device the registry knows, paired or not, in registry order.
    std::vector<DeviceRef> getAllDevices();
    // The active paired device, if any. It follows the order of the kit's own notifications: while the
    // main queue posts a change's paired and active notifications, it is the watch that change made
    // active (as the change saw it); elsewhere the registry's own answer.
    DeviceRef getActivePairedDevice();
    DeviceRef deviceForPairingID(const KQUUID& pairingID);
    // The device whose VXDevicePropertyBluetoothIdentifier is the UUID of
    // that text; none for text that is no UUID.
    DeviceRef deviceForBTDeviceID(const std::string& bluetoothDeviceID);
    // The active paired device's pairing identifier.
    std::optional<KQUUID> pairingID();
    uint32_t switchIndex();
    // The registry's switches of the active watch from `index` on, oldest first, each switch to a watch
    // with its index, when it happened and the watch's pairing ID (a switch to no watch is no event).
    // The callback runs before this returns; nothing without a registry.
    using SwitchEventCallback = std::function<void(uint32_t switchIndex, const KQDate& date, const KQUUID& pairingID)>;
    void getSwitchEventsFromIndexInlineCallback(uint32_t index, const SwitchEventCallback& callback);

    void waitForPairingStorePathPairingID(const PairingStorePathBlock& block);
    // The active paired watch's pairing data-store path now, without waiting; none without one.
    std::optional<std::string> pairingStorePath();
    // The path, or the pairing identifier's UUID string, of that wait.
    std::optional<std::string> waitForPairingStorePath();
    std::optional<std::string> waitForPairingIDString();

    using ActiveDeviceAssertionHandler =
        std::function<void(KQErrorRef error, std::shared_ptr<VXActiveDeviceAssertion> assertion)>;
    // Makes the device the active watch and hands back an assertion that keeps
    // it so. The handler runs later, on a queue of the client, with an error
    // and no assertion when the registry refused or cannot be reached.
    void setActivePairedDeviceWithActiveDeviceAssertionHandler(const DeviceRef& device,
                                                               ActiveDeviceAssertionHandler handler);

    // --- What setup reads (VXPairedDeviceRegistrySetup.cpp) ---
    // 0 invalid, 1 pairing, 2 ready, 3 switching, 4 migrating, 5 unpairing:
    // the status the daemon publishes on the active record; 0 when the
    // registry cannot be reached, 2 when it answers with no status published.
    int64_t status();
    // 1 check, 2 update, 3 configure, 4 normal, of the active record; 0 when none.
    uint16_t compatibilityState();
    using DeviceMatcher = std::function<bool(const DeviceRef&)>;
    // Every device, archived ones included, that the matcher keeps, in registry order.
    std::vector<DeviceRef> getAllDevicesWithArchivedDevicesMatching(const DeviceMatcher& matcher);
    std::vector<DeviceRef> getDevicesMatching(const DeviceMatcher& matcher) {
        return getAllDevicesWithArchivedDevicesMatching(matcher);
    }
    // Keeps paired devices.
    static DeviceMatcher pairedDevicesSelectorBlock();
    bool pairedDeviceCountIsLessThanMaxPairedDevices();

    // --- Pairing as setup drives it (VXPairedDeviceRegistryPairing.cpp) ---
    // Nothing here waits: every answer runs later on the main queue. An
    // unreachable registry answers with the connection's error, or with no
    // metadata.
    using OperationHasBegun = std::function<void(KQErrorRef error)>;
    using MetadataCompletion = std::function<void(std::shared_ptr<VXWatchPairingExtendedMetadata> metadata)>;
    void waitForWatchPairingExtendedMetadataForAdvertisedNameCompletion(const std::string& advertisedName,
                                                                        MetadataCompletion completion);
    // Options keyed by VXPairOptionTrovikPairingVersion. No error: pairing began.
    void companionOOBDiscoverAndPairWithNameWithOutOfBandPairingKeyWithOptionsOperationHasBegun(
        const std::string& advertisedName, const KQData& oobKey, const KQDictionary& options, OperationHasBegun begun);
    // The watch-initiated road: the phone advertises under `advertisedName` and
    // shows its key (VXPairedDeviceRegistryHasNewOOBKeyNotification); the watch
    // connects and pairs. No error: advertising began.
    void trovikOOBAdvertiseAndPairWithNameOperationHasBegun(const std::string& advertisedName, OperationHasBegun begun);
    void companionPasscodePairWithDeviceWithOptionsOperationHasBegun(const DeviceRef& device, const KQDictionary& options,
                                                                     OperationHasBegun begun);
    // Options keyed by VXUnpairOptionObliterate and the like, as numbers.
    void unpairWithDeviceWithOptionsOperationHasBegun(const DeviceRef& device, const KQDictionary& options,
                                                      OperationHasBegun begun);
    // A user's switch to that watch (not an automatic one); the completion gets
    // the daemon's error, none once the watch is active.
    void setActivePairedDeviceOperationHasCompleted(const DeviceRef& device, OperationHasBegun completed);
    // Asks the daemon to show its unpair information dialog again when the last unpair calls for it.
    void retriggerUnpairInfoDialog();
    // The user's consent to move that watch to this phone (or its withdrawal); sent, not waited for.
    void setMigrationConsentedForDevice(const DeviceRef& device, bool consented);
    void notifyPasscodeForDevice(const std::string& passcode, const DeviceRef& device);
    // Asks the registry for a compatibility state of the watch being paired (4: normal, as setup does at its end).
    void enterCompatibilityStateForDevice(int64_t state, const DeviceRef& device);
    void notifyPairingShouldContinue();
    void abortPairingWithReason(const std::string& reason);
    void startWatchSetupPush();
    void stopWatchSetupPush();
    void beginDiscovery();
    void endDiscovery();
    void pairingClientDidEnterPhase(const std::string& phase);
    void resumePairingClientCrashMonitoring();

    // Property observers of VXDevice::addPropertyObserverForPropertyChanges;
    // `device` gives the values the first change is measured from.
    void addPropertyObserver(const DeviceRef& device, const std::shared_ptr<VXDevicePropertyObserver>& observer,
                             const std::vector<std::string>& properties);
    // Stops telling `observer` of those properties of that watch (all of
    // them when `properties` is empty).
    void removePropertyObserver(const DeviceRef& device, const std::shared_ptr<VXDevicePropertyObserver>& observer,
                                const std::vector<std::string>& properties);

protected:
    VXPairedDeviceRegistry();

private:
    // Every notification the kit posts goes out on the main queue, where
    // observers may touch views, in the order given, from this registry.
    // With `active`, they are one look's paired and active changes, and while they are posted the
    // active watch the main queue reads is that look's.
    void postOnMainQueue(std::vector<std::pair<std::string, KQDictionary>> notifications,
                         std::optional<DeviceRef> active = std::nullopt);
    void startFollowingDevices();
    void _queue_compareDevices();
    void _queue_notifyPropertyObservers(const std::shared_ptr<const VXDeviceCollection>& collection);
    // Posts the status and compatibility notifications for what changed.
    void _queue_compareStatus(const std::shared_ptr<const VXDeviceCollection>& collection);

    // Nullptr when the registry cannot be reached.
    std::shared_ptr<const VXDeviceCollection> fetchCollection();
    std::shared_ptr<KQQIPCConnection> connection();
    // The pairing operations, with the client's own object for the daemon's calls.
    std::shared_ptr<KQQIPCConnection> pairingConnection();
    template <class Call>
    void sendPairing(Call call, std::function<void(KQErrorRef)> failed = {});
    // A request about one watch; without a pairing ID it answers pairing error 5 at once.
    void sendForDevice(const DeviceRef& device, OperationHasBegun begun,
                       const std::function<void(VXQIPCPairingDelegate&, const KQUUID&, const OperationHasBegun&)>& call);
    // Pairing began, Bluetooth requests and property observers, for what changed.
    void _queue_comparePairing(const std::shared_ptr<const VXDeviceCollection>& collection);

    std::shared_ptr<KQQIPCConnection> pairingConnection_;
    std::shared_ptr<KQObject> pairingSink_;
    std::vector<KQUUID> bluetoothPairedSeen_;

    std::mutex mutex_;  // connection_ only
    std::shared_ptr<KQQIPCConnection> connection_;
    KQQueueRef assertionQueue_;
    KQQueueRef devicesQueue_;
    // On devicesQueue_: the paired watches and the active one last seen.
    std::vector<KQUUID> pairedSeen_;
    std::optional<KQUUID> activeSeen_;
    bool seenOnce_ = false;
    // On the main queue, while it posts one look's paired and active notifications: that look's active watch.
    DeviceRef announcedActive_;
    std::atomic<bool> delivering_ = false;
    std::optional<int64_t> statusSeen_;
    std::optional<uint16_t> compatibilitySeen_;
    int deviceTokens_[2] = {-1, -1};
    struct PropertyWatch {
        KQUUID pairingID;
        std::weak_ptr<VXDevicePropertyObserver> observer;
        std::map<std::string, KQValue> lastValues;
    };
    std::vector<PropertyWatch> propertyWatches_;  // on devicesQueue_
};

// The watches that could be paired by hand: records the registry knows that
// are neither paired nor archived and have an advertised name, in registry
// order. `begin` asks the daemon to look for them, `end` to stop.
class VXDeviceDiscoveryController : public KQObject {
    KQ_CLASS(VXDeviceDiscoveryController, KQObject)

public:
    static std::shared_ptr<VXDeviceDiscoveryController> init();
    ~VXDeviceDiscoveryController() override;
    void begin();
    void end();
    bool isDiscovering() const { return discovering_; }
    std::vector<VXPairedDeviceRegistry::DeviceRef> discoveredDevices() const;
    VXPairedDeviceRegistry::DeviceRef deviceWithAdvertisedName(const std::string& advertisedName) const;

protected:
    VXDeviceDiscoveryController() = default;

private:
    bool discovering_ = false;
};

// Nil-safe reads of a device (a null device is no watch): NO, nil.
bool VXDeviceSupportsCapability(const VXPairedDeviceRegistry::DeviceRef& device, std::string_view capabilityUUID);
KQValue VXDeviceValueForProperty(const VXPairedDeviceRegistry::DeviceRef& device, std::string_view key);

// The device's system version packed as major << 16 | minor << 8 | patch
// (so 0x20000 is 2.0 and 0x40000 is 4.0), from its VXDevicePropertySystemVersion
// text; 0 without a device or a readable version. Minor and patch above 255
// count as 255.
uint32_t VXBriselVersionForRemoteDevice(const VXPairedDeviceRegistry::DeviceRef& device);
uint32_t VXBriselVersionFromString(std::string_view version);
// The same packing, for callers that name it by the raw version text.
inline uint32_t VXRawVersionFromString(std::string_view version) { return VXBriselVersionFromString(version); }
inline bool VXVersionIsGreaterThanOrEqual(uint32_t version, uint32_t other) { return version >= other; }
