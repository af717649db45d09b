#pragma once

// The record of one watch met over Bluetooth LE: its presence (name, signal
// strength, time windows) and its pairing, which gathers a pairing agent, a
// connection and a device-link pipe, asks the platform agent to pair,
// answers the watch through the pairer and ends with success or an error
// under a time-out. KWDeviceInfo is the peer's identity, which the
// collection keeps beside the record.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/bluetooth/RVPairingAgent.h"
#include "platform/bluetooth/RVPeer.h"
#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQTimerSource.h"
#include "registry/bluetooth/KWPairingAgentManager.h"
#include "registry/bluetooth/KWResource.h"

class KWDevice;
class KWDeviceInfo;
class KWPairer;
class KWPairerDelegate;
class KWPairerList;
class KWPeripheralObserver;
class KWPeripheralObserverFactory;
class RVPeripheralDelegate;

enum class KWPairingPhase : uint64_t { Idle = 0, WaitForAgent = 1, Connect = 2, StartToPair = 3 };

inline constexpr const char* KWTethraErrorDomain = "com.orvane.veskaregistry.tethra";
inline constexpr const char* KWTethraResetErrorDomain = "com.orvane.veskaregistry.Tethra";
inline constexpr const char* KWRegistryErrorDomain = "com.orvane.VeskaRegistry";
inline constexpr const char* KWRadveltErrorDomain = "com.orvane.VeskaRegistry.Radvelt";
inline constexpr const char* KWPairingCharacteristicUUIDString = "5F6C6A23-8AC8-400E-810B-017134943460";

class KWDeviceInfoDelegate {
public:
    virtual ~KWDeviceInfoDelegate() = default;
    virtual void deviceInfoPeerDidInvalidate(const std::shared_ptr<KWDeviceInfo>&, const std::shared_ptr<RVPeer>&) = 0;
    virtual void deviceInfoDeviceDidDeallocate(const std::shared_ptr<KWDeviceInfo>&) = 0;
    virtual void deviceInfoPairingFailure(const std::shared_ptr<KWDeviceInfo>&) {}
    virtual void deviceInfoPairingSuccess(const std::shared_ptr<KWDeviceInfo>&) {}
};

class KWDeviceInfo : public KQObject {
    KQ_CLASS(KWDeviceInfo, KQObject)

public:
    static std::shared_ptr<KWDeviceInfo> initWithPeer(std::shared_ptr<RVPeer> peer);

    std::shared_ptr<KWDevice> newPeripheralDeviceWithAdvertisementDataRSSI(const KQDictionary& advertisementData,
                                                                          std::optional<int64_t> RSSI);
    std::shared_ptr<KWDevice> newCentralDevice();
    // Drops the observer factory, the peer and the connectors; the UUID stays.
    void reset();
    bool isPairing() const;

    // From the device.
    void deviceDidDeallocate();
    void devicePeerDidInvalidate(const std::shared_ptr<RVPeer>& peer);
    void devicePairingFailure();
    void devicePairingSuccess();

    // None for a central peer.
    std::shared_ptr<KWPeripheralObserverFactory> peripheralFactory();
    // None once the device is gone.
    std::shared_ptr<KWResource> newConnectorWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner);

    const std::shared_ptr<RVPeer>& peer() const { return peer_; }
    const KQUUID& uuid() const { return uuid_; }
    const std::string& btAddress() const { return btAddress_; }
    void setDelegate(std::weak_ptr<KWDeviceInfoDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<KWDevice> device() const { return device_.lock(); }

protected:
    explicit KWDeviceInfo(std::shared_ptr<RVPeer> peer);

private:
    std::shared_ptr<RVPeer> peer_;
    KQUUID uuid_;
    std::shared_ptr<KWPeripheralObserverFactory> peripheralFactory_;
    std::shared_ptr<KWResourceManager> connectors_;
    std::string btAddress_;
    std::weak_ptr<KWDeviceInfoDelegate> delegate_;
    std::weak_ptr<KWDevice> device_;
};

class KWDevice : public KQObject, public KWResourceOwnerDelegate, public RVPairingAgentDelegate {
    KQ_CLASS(KWDevice, KQObject)

public:
    static constexpr double kDiscoveryWindow = 5;
    static constexpr double kPairingRequestWindow = 60;
    static constexpr double kOOBPairingTimeout = 14;
    static constexpr double kPairingTimeout = 120;

    static std::shared_ptr<KWDevice> newDeviceWithInfoAdvertisementDataRSSI(std::shared_ptr<KWDeviceInfo> info,
                                                                           const KQDictionary& advertisementData,
                                                                           std::optional<int64_t> RSSI);
    static std::shared_ptr<KWDevice> newDeviceWithInfo(std::shared_ptr<KWDeviceInfo> info);
    ~KWDevice() override;

    // Read once from the preferences, on first use.
    static int64_t minRSSIInteger();
    static int64_t proxRSSIInteger();
    // A missing RSSI counts as 0.
    static bool isInRangeWithRSSI(std::optional<int64_t> RSSI);
    static bool isProximateWithRSSI(std::optional<int64_t> RSSI);
    static std::optional<std::string> stringFromPairingPhase(uint64_t phase);
    static std::optional<std::string> stringFromRVPairingType(int64_t type);

    const std::shared_ptr<KWDeviceInfo>& info() const { return info_; }
    const std::shared_ptr<RVPeer>& peer() const { return info_->peer(); }
    const KQUUID& uuid() const { return info_->uuid(); }
    const std::string& btAddress() const { return info_->btAddress(); }
    const std::shared_ptr<KWPairerList>& pairers();

    bool displayable() const;
    bool proximate() const;
    bool isPeripheral() const;
    void updateWithPeripheralAdvertisementDataRSSI(const std::shared_ptr<RVPeripheral>& peripheral,
                                                   const KQDictionary& advertisementData, std::optional<int64_t> RSSI);
    bool updateWithPeer(const std::shared_ptr<RVPeer>& peer);
    void setEnableOOBPairing(bool enable);
    bool enableOOBPairing() const { return enableOOBPairing_; }

    bool isExpired();
    bool isDisplayabilityExpired();
    bool isProximateExpired();

    std::shared_ptr<KWPeripheralObserver> newObserverWithDelegate(std::weak_ptr<RVPeripheralDelegate> delegate);
    // Writes to the pairing characteristic under the writer's 30 s time-out;
    // the writer keeps itself alive until the completion ran. A central peer
    // has no peripheral to write to and ends in the time-out.
    void writeData(const KQData& data, std::function<void()> begin,
                   std::function<void(const KQErrorRef&)> completion);

    void reset();
    void cancelPairingWithError(const KQErrorRef& error);
    void updateAndEnterState(std::optional<KWPairingPhase> phase);
    void update() { updateAndEnterState(std::nullopt); }

    bool isPairing() const { return phase_ != KWPairingPhase::Idle || endingPairing_; }
    bool hasPairer() const;
    std::shared_ptr<KWPairer> newPairerWithDelegate(std::weak_ptr<KWPairerDelegate> delegate);
    std::shared_ptr<KWPairer> newPairerWithDelegateWithParameters(std::weak_ptr<KWPairerDelegate> delegate,
                                                                  std::optional<KQDictionary> parameters);
    void setParameters(std::optional<KQDictionary> parameters) { parameters_ = std::move(parameters); }

    void resourceAvailabilityDidChange(const std::shared_ptr<KWResource>&) override;
    void pairerListDidBecomeEmpty();
    void pairerListDidBecomeNonEmpty();

    void pairingAgentPeerDidRequestPairingTypePasskey(const std::shared_ptr<RVPairingAgent>&,
                                                      const std::shared_ptr<RVPeer>&, RVPairingType,
                                                      std::optional<uint32_t> passkey) override;
    void pairingAgentPeerDidCompletePairing(const std::shared_ptr<RVPairingAgent>&,
                                            const std::shared_ptr<RVPeer>&) override;
    void pairingAgentPeerDidFailToCompletePairingError(const std::shared_ptr<RVPairingAgent>&,
                                                       const std::shared_ptr<RVPeer>&, const KQErrorRef&) override;

    const std::string& name() const { return name_; }
    std::optional<int64_t> RSSI() const { return RSSI_; }
    KWPairingPhase pairingPhase() const { return phase_; }
    // A request of the watch not yet passed to a pairer.
    bool pendingPairingRequest() const { return pendingPairingRequest_; }
    const std::shared_ptr<KWPairingAgent>& agent() const { return agent_; }
    const std::shared_ptr<KWResource>& pairingConnector() const { return pairingConnector_; }
    const std::shared_ptr<KWResource>& pipe() const { return pipe_; }
    const KQTimerSourceRef& pairingTimer() const { return pairingTimer_; }
    double pairingTimeout() const { return pairingTimeout_; }
    double lastDiscoveredDate() const { return lastDiscoveredDate_; }
    void setLastDiscoveredDate(double date) { lastDiscoveredDate_ = date; }
    double lastPairingRequestDate() const { return lastPairingRequestDate_; }
    void setLastPairingRequestDate(double date) { lastPairingRequestDate_ = date; }
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::string description() const override;

protected:
    explicit KWDevice(std::shared_ptr<KWDeviceInfo> info) : info_(std::move(info)) {}

private:
    void markDates(double now);
    void connectAction();
    void startAction();
    void resetPairingTimeout(double seconds);
    void resetInternal();
    void forceDisconnectConnector();
    void dropConnectorAndPipe();
    void post(std::function<void(KWDevice&)> step);
    bool forThisPeer(const std::shared_ptr<RVPeer>& peer) const;

    std::shared_ptr<KWDeviceInfo> info_;
    std::shared_ptr<KWDevice> me_;
    std::string name_;
    std::optional<int64_t> RSSI_;
    double lastDiscoveredDate_ = 0, lastDisplayableDate_ = 0, lastProximateDate_ = 0, lastPairingRequestDate_ = 0;
    bool pendingPairingRequest_ = false;
    int64_t lastPairingRequestType_ = 0;
    std::optional<uint32_t> lastPairingRequestPasskey_;
    bool enableOOBPairing_ = false;
    bool enableOOBPairingIsSet_ = false;
    std::optional<KQDictionary> parameters_;
    KWPairingPhase phase_ = KWPairingPhase::Idle;
    bool endingPairing_ = false;
    KQErrorRef pairingError_;
    KQTimerSourceRef pairingTimer_;
    double pairingTimeout_ = 0;
    std::shared_ptr<KWPairingAgent> agent_;
    std::shared_ptr<KWResource> pairingConnector_;
    std::shared_ptr<KWResource> pipe_;
    std::shared_ptr<KWPairerList> pairers_;
};

// Now, in seconds since the reference date.
double KWAbsoluteTimeNow();
