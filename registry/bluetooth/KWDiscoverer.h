#pragma once

// Finding advertising watches. While any KWDiscoverer lives, the process's
// one KWDiscovererManager keeps a scan for the pairing service running on the
// shared central role, feeds every sighting into its device collection and
// tells every discoverer the collection's events. It also judges whether
// Bluetooth works: nothing found for 10 s of an open scan, or a fourth
// pairing failure in a row, says it may have failed; a pairing success says
// it works.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/bluetooth/RVCentralManager.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/launch/KQUserAlert.h"
#include "registry/bluetooth/KWDeviceCollection.h"
#include "registry/bluetooth/KWResource.h"

class KWCentralManager;
class KWDiscoverer;
class KWDiscovererManager;
class VXPowerAssertionActivity;

inline constexpr const char* KWPairingServiceUUIDString = "9AA4730F-B25C-4CC3-B821-C931559FC196";
const KQUUID& KWPairingServiceUUID();

enum class KWDiscovererBluetoothState : uint64_t { Unknown = 0, Working = 1, MayHaveFailed = 2 };

// Every operation is optional.
class KWDiscovererDelegate {
public:
    virtual ~KWDiscovererDelegate() = default;
    virtual void discovererDeviceDidAppear(const std::shared_ptr<KWDiscoverer>&, const std::shared_ptr<KWDevice>&) {}
    virtual void discovererDeviceDidUpdate(const std::shared_ptr<KWDiscoverer>&, const std::shared_ptr<KWDevice>&) {}
    virtual void discovererDeviceDidBecomeDisplayable(const std::shared_ptr<KWDiscoverer>&,
                                                      const std::shared_ptr<KWDevice>&) {}
    virtual void discovererDeviceDidBecomeProximate(const std::shared_ptr<KWDiscoverer>&,
                                                    const std::shared_ptr<KWDevice>&) {}
    virtual void discovererDeviceDidDisappear(const std::shared_ptr<KWDiscoverer>&,
                                              const std::shared_ptr<KWDevice>&) {}
    virtual void discovererDeviceDidBecomeUndisplayable(const std::shared_ptr<KWDiscoverer>&,
                                                        const std::shared_ptr<KWDevice>&) {}
    virtual void discovererDeviceDidBecomeUnproximate(const std::shared_ptr<KWDiscoverer>&,
                                                      const std::shared_ptr<KWDevice>&) {}
    virtual void discovererBluetoothMayHaveFailed(const std::shared_ptr<KWDiscoverer>&) {}
    virtual void discovererBluetoothIsWorking(const std::shared_ptr<KWDiscoverer>&) {}
};

// A client's hold on discovery; releasing it ends it.
class KWDiscoverer : public KQObject {
    KQ_CLASS(KWDiscoverer, KQObject)

public:
    ~KWDiscoverer() override;

    const std::shared_ptr<KWDiscovererManager>& manager() const { return manager_; }
    std::weak_ptr<KWDiscovererDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<KWDiscovererDelegate> delegate) { delegate_ = std::move(delegate); }

    std::map<KQUUID, std::shared_ptr<KWDevice>> devices() const;
    KWDeviceSet displayableDevices() const;
    KWDeviceSet proximateDevices() const;
    // The collection drops all its devices.
    void clear();

    // Relayed by the manager.
    void tell(void (KWDiscovererDelegate::*event)(const std::shared_ptr<KWDiscoverer>&,
                                                  const std::shared_ptr<KWDevice>&),
              const std::shared_ptr<KWDevice>& device);
    void discovererBluetoothMayHaveFailed();
    void discovererBluetoothIsWorking();

protected:
    KWDiscoverer(std::shared_ptr<KWDiscovererManager> manager, std::weak_ptr<KWDiscovererDelegate> delegate)
        : manager_(std::move(manager)), delegate_(std::move(delegate)) {}
    friend class KWDiscovererManager;

private:
    std::shared_ptr<KWDiscovererManager> manager_;
    std::weak_ptr<KWDiscovererDelegate> delegate_;
};

class KWDiscovererManager : public KQObject,
                            public RVCentralManagerDelegate,
                            public KWResourceOwnerDelegate,
                            public KWDeviceCollectionDelegate {
    KQ_CLASS(KWDiscovererManager, KQObject)

public:
    static constexpr double kDiscoveryWatchSeconds = 10;

    // On the engine queue.
    static std::shared_ptr<KWDiscovererManager> init();
    ~KWDiscovererManager() override;

    std::shared_ptr<KWDiscoverer> newDiscovererWithDelegate(std::weak_ptr<KWDiscovererDelegate> delegate);
    void clear();
    void update();

    // Empty: no peer list.
    void setDiscoverDeviceUUIDs(std::vector<KQUUID> uuids);
    const std::vector<KQUUID>& discoverDeviceUUIDs() const { return discoverDeviceUUIDs_; }
    void setScanForProximity(bool scan);
    bool scanForProximity() const { return scanForProximity_; }

    const std::shared_ptr<KWDeviceCollection>& deviceCollection() const { return deviceCollection_; }
    const KWDeviceMap& devicesDictionary() const;
    bool isScanning() const { return isScanning_; }
    const std::shared_ptr<KWCentralManager>& central() const { return central_; }
    bool holdsPowerAssertion() const { return powerAssertion_ != nullptr; }
    int64_t discoveryCounter() const { return discoveryCounter_; }
    double lodgeDuration() const { return lodgeDuration_; }

    void clearAndStartDiscoveryCounter();
    void cancelDiscoveryCounter();
    void notifyDelegateOfPossibleBluetoothFailure();
    void notifyDelegateOfBluetoothSuccess();
    void removeDiscoverer();
    // The internal alert's answer: 0 files a bug report, 1 ignores.
    void recordButtonPress(uint32_t button);
    // The alert is made, answered and taken down on the main queue.
    void alertResponseWithResponseFlags(uint32_t flags);
    void dismissBluetoothAlert();
    void _dismissBluetoothAlert();

    void resourceAvailabilityDidChange(const std::shared_ptr<KWResource>&) override;
    void centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(const std::shared_ptr<RVCentralManager>&,
                                                                  const std::shared_ptr<RVPeripheral>&,
                                                                  const KQDictionary& advertisementData,
                                                                  int64_t RSSI) override;

    void collectionDeviceDidAppear(const std::shared_ptr<KWDeviceCollection>&,
                                   const std::shared_ptr<KWDevice>&) override;
    void collectionDeviceDidBecomeDisplayable(const std::shared_ptr<KWDeviceCollection>&,
                                              const std::shared_ptr<KWDevice>&) override;
    void collectionDeviceDidBecomeProximate(const std::shared_ptr<KWDeviceCollection>&,
                                            const std::shared_ptr<KWDevice>&) override;
    void collectionDeviceDidUpdate(const std::shared_ptr<KWDeviceCollection>&,
                                   const std::shared_ptr<KWDevice>&) override;
    void collectionDeviceDidDisappear(const std::shared_ptr<KWDeviceCollection>&,
                                      const std::shared_ptr<KWDevice>&) override;
    void collectionDeviceDidBecomeUndisplayable(const std::shared_ptr<KWDeviceCollection>&,
                                                const std::shared_ptr<KWDevice>&) override;
    void collectionDeviceDidBecomeUnproximate(const std::shared_ptr<KWDeviceCollection>&,
                                              const std::shared_ptr<KWDevice>&) override;
    void collectionPairingFailure(const std::shared_ptr<KWDeviceCollection>&) override;
    void collectionPairingSuccess(const std::shared_ptr<KWDeviceCollection>&) override;

protected:
    KWDiscovererManager() = default;

private:
    void setTimerDuration(double seconds, std::function<void()> action);
    void scheduleUpdate();
    void stopScan();
    // The next update scans again with the current settings.
    void restartScan();
    bool centralAvailable() const;
    void releasePowerAssertion();
    void eachDiscoverer(const std::function<void(KWDiscoverer&)>& call);
    void presentBluetoothAlert();

    std::shared_ptr<KWCentralManager> central_;
    bool isScanning_ = false;
    std::vector<std::weak_ptr<KWDiscoverer>> discoverers_;
    int64_t pairingFailures_ = 0;
    KWDiscovererBluetoothState newBluetoothState_ = KWDiscovererBluetoothState::Unknown;
    KWDiscovererBluetoothState bluetoothState_ = KWDiscovererBluetoothState::Unknown;
    KQTimerSourceRef currentTimer_;
    bool wasNeedingDiscovering_ = false;
    int64_t discoveryCounter_ = 0;
    double discoveryStartTime_ = 0;
    KQDate lodgeDate_;
    double lodgeDuration_ = 0;
    std::shared_ptr<KQUserNotification> alert_;
    std::shared_ptr<VXPowerAssertionActivity> powerAssertion_;
    bool scanForProximity_ = false;
    std::vector<KQUUID> discoverDeviceUUIDs_;
    std::shared_ptr<KWDeviceCollection> deviceCollection_;
};
