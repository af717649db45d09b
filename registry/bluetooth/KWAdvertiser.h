#pragma once

// The phone in the Bluetooth LE peripheral role. While any KWAdvertiser
// lives, the process's one KWAdvertiserManager holds the shared peripheral
// role, publishes the pairing service with every registered characteristic,
// advertises under the requested name once the service is confirmed (and,
// while the phone is pairable, once the pairing agent and the out-of-band
// key are there), answers the centrals' reads and writes through the
// registered handlers and turns a central's pairing request into a device
// record. An advertiser's availability is 1 while advertising is live.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bluetooth/RVPairingAgent.h"
#include "platform/bluetooth/RVPeripheralManager.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "registry/bluetooth/KWDeviceCollection.h"
#include "registry/bluetooth/KWOOBKeyGenerator.h"
#include "registry/bluetooth/KWPairingAgentManager.h"
#include "registry/bluetooth/KWPeripheralManager.h"
#include "registry/bluetooth/KWResource.h"

class KWAdvertiser;
class KWAdvertiserManager;

// Written by a watch before pairing, so it needs no encryption.
inline constexpr const char* KWSwitchModesCharacteristicUUIDString = KWPairingCharacteristicUUIDString;
const KQUUID& KWSwitchModesCharacteristicUUID();
// The advertising interval of fast advertising, in the platform's units.
inline constexpr int64_t KWFastAdvertisingInterval = 48;

// A read handler answers the whole value (or none); the manager applies the
// request's offset. A write handler answers whether the value was taken.
using KWAdvertiserReadCompletion = std::function<void(std::optional<KQData>)>;
using KWAdvertiserReadHandler = std::function<void(KWAdvertiserReadCompletion)>;
using KWAdvertiserWriteCompletion = std::function<void(bool)>;
using KWAdvertiserWriteHandler = std::function<void(const KQData&, KWAdvertiserWriteCompletion)>;

// One characteristic a client registered.
class KWAdvertiserManagerCharacteristic : public KQObject {
    KQ_CLASS(KWAdvertiserManagerCharacteristic, KQObject)

public:
    static std::shared_ptr<KWAdvertiserManagerCharacteristic> make(KQUUID uuid, bool encryptionRequired,
                                                                   KWAdvertiserReadHandler readHandler,
                                                                   KWAdvertiserWriteHandler writeHandler);

    // The platform characteristic: properties and permissions follow the
    // handlers present; none without any handler. It has no fixed value, so
    // every read reaches the read handler.
    std::shared_ptr<RVMutableCharacteristic> characteristic() const;
    std::string description() const override;

    const KQUUID& characteristicUUID() const { return uuid_; }
    bool encryptionRequired() const { return encryptionRequired_; }
    const KWAdvertiserReadHandler& readHandler() const { return readHandler_; }
    const KWAdvertiserWriteHandler& writeHandler() const { return writeHandler_; }

protected:
    KWAdvertiserManagerCharacteristic() = default;

private:
    KQUUID uuid_;
    bool encryptionRequired_ = false;
    KWAdvertiserReadHandler readHandler_;
    KWAdvertiserWriteHandler writeHandler_;
};

class KWAdvertiserDelegate {
public:
    virtual ~KWAdvertiserDelegate() = default;
    virtual void advertiserDeviceDidAppear(const std::shared_ptr<KWAdvertiser>&, const std::shared_ptr<KWDevice>&) = 0;
    virtual void advertiserReceivedPairingRequestForDevice(const std::shared_ptr<KWAdvertiser>&,
                                                           const std::shared_ptr<KWDevice>&) = 0;
    virtual void advertiserDeviceDidDisappear(const std::shared_ptr<KWAdvertiser>&, const std::shared_ptr<KWDevice>&) {}
    // A write to the switch-modes characteristic, as the central sent it.
    virtual void advertiserReceivedData(const std::shared_ptr<KWAdvertiser>&, const KQData&) {}
};

// Its owner adopts KWAdvertiserDelegate (next to KWResourceOwnerDelegate).
class KWAdvertiser : public KWResource {
    KQ_CLASS(KWAdvertiser, KWResource)

public:
    std::shared_ptr<KWAdvertiserManager> manager() const;
    KWDeviceMap devices() const;

    void collectionDeviceDidAppear(const std::shared_ptr<KWDevice>& device);
    void collectionDeviceDidDisappear(const std::shared_ptr<KWDevice>& device);
    void advertiserReceivedPairingRequestForDevice(const std::shared_ptr<KWDevice>& device);
    void advertiserReceivedData(const KQData& data);

protected:
    using KWResource::KWResource;
    friend class KWResourceManager;

private:
    std::shared_ptr<KWAdvertiser> me() { return std::static_pointer_cast<KWAdvertiser>(shared_from_this()); }
};

class KWAdvertiserManager : public KWResourceManagerOf<KWAdvertiser>,
                            public RVPeripheralManagerDelegate,
                            public KWDeviceCollectionDelegate,
                            public RVPairingAgentDelegate,
                            public KWResourceOwnerDelegate,
                            public KWOOBKeyGeneratorDelegate {
    KQ_CLASS(KWAdvertiserManager, KWResourceManager)

public:
    // On the engine queue.
    static std::shared_ptr<KWAdvertiserManager> init();

    std::shared_ptr<KWAdvertiser> newAdvertiserWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner);

    // A handler replaced under the same UUID takes effect at once; the
    // service is published again only when the platform characteristic changes.
    void addCharacteristic(const KQUUID& uuid, bool encryptionRequired, KWAdvertiserReadHandler readHandler,
                           KWAdvertiserWriteHandler writeHandler);
    void removeCharacteristic(const KQUUID& uuid);
    const KWDeviceMap& devicesDictionary() const { return deviceCollection_->devicesDictionary(); }

    void setName(std::optional<std::string> name);
    const std::optional<std::string>& name() const { return name_; }
    void setFastAdvertising(bool fast);
    bool fastAdvertising() const { return fastAdvertising_; }
    void setNotAvailableToPair(bool notAvailable);
    bool notAvailableToPair() const { return notAvailableToPair_; }
    void setDontAdvertiseWithServiceUUID(bool dont);
    bool dontAdvertiseWithServiceUUID() const { return dontAdvertiseWithServiceUUID_; }

    void update();

    bool isAdvertising() const { return isAdvertising_; }
    bool serviceAdded() const { return serviceAdded_; }
    const std::shared_ptr<KWPairingAgent>& agent() const { return agent_; }
    const std::shared_ptr<KWOOBKeyGenerator>& key() const { return key_; }
    const std::shared_ptr<KWPeripheralManager>& peripheral() const { return peripheral_; }
    const std::shared_ptr<KWDeviceCollection>& deviceCollection() const { return deviceCollection_; }
    const std::shared_ptr<RVCharacteristic>& switchModesCharacteristic() const { return switchModesCharacteristic_; }
    const std::shared_ptr<RVCentral>& subscribedCentral() const { return subscribedCentral_; }

    void resourceAvailabilityDidChange(const std::shared_ptr<KWResource>&) override { update(); }
    void generatorUpdatedKey(const std::shared_ptr<KWOOBKeyGenerator>&) override { update(); }

    void peripheralManagerDidAddServiceError(const std::shared_ptr<RVPeripheralManager>&,
                                             const std::shared_ptr<RVService>& service,
                                             const KQErrorRef& error) override;
    void peripheralManagerDidReceiveReadRequest(const std::shared_ptr<RVPeripheralManager>&,
                                                const std::shared_ptr<RVATTRequest>& request) override;
    void peripheralManagerDidReceiveWriteRequests(const std::shared_ptr<RVPeripheralManager>&,
                                                  const std::vector<std::shared_ptr<RVATTRequest>>& requests) override;
    void peripheralManagerDidStartAdvertisingError(const std::shared_ptr<RVPeripheralManager>&,
                                                   const KQErrorRef& error) override;

    void collectionDeviceDidAppear(const std::shared_ptr<KWDeviceCollection>&,
                                   const std::shared_ptr<KWDevice>& device) override;
    void collectionDeviceDidDisappear(const std::shared_ptr<KWDeviceCollection>&,
                                      const std::shared_ptr<KWDevice>& device) override;

    void pairingAgentPeerDidRequestPairingTypePasskey(const std::shared_ptr<RVPairingAgent>& agent,
                                                      const std::shared_ptr<RVPeer>& peer, RVPairingType type,
                                                      std::optional<uint32_t> passkey) override;

protected:
    using KWResourceManagerOf::KWResourceManagerOf;
    void createResource() override;
    void destroyResource() override;

private:
    struct Parameters {
        std::optional<std::string> name;
        bool fast = false;
        bool dontAdvertiseWithServiceUUID = false;
        bool operator==(const Parameters&) const = default;
    };

    bool peripheralAvailable() const;
    Parameters requested() const { return {name_, fastAdvertising_, dontAdvertiseWithServiceUUID_}; }
    void stopAdvertising();
    void publishService();
    void startAdvertising();
    void scheduleUpdate();
    std::shared_ptr<KWAdvertiserManager> me() {
        return std::static_pointer_cast<KWAdvertiserManager>(shared_from_this());
    }

    std::shared_ptr<KWPairingAgent> agent_;
    std::shared_ptr<KWPeripheralManager> peripheral_;
    std::shared_ptr<KWOOBKeyGenerator> key_;
    bool isAdvertising_ = false;
    std::shared_ptr<KWDeviceCollection> deviceCollection_;
    Parameters active_;
    // What the pending (or running) start was made with.
    Parameters started_;
    bool serviceAdded_ = false;
    bool waitingForServiceToBeAdded_ = false;
    bool waitingForAdvertisingToStart_ = false;
    bool shouldUpdateCharacteristics_ = false;
    std::map<KQUUID, std::shared_ptr<KWAdvertiserManagerCharacteristic>> characteristics_;
    std::shared_ptr<RVCharacteristic> switchModesCharacteristic_;
    std::shared_ptr<RVCentral> subscribedCentral_;
    bool fastAdvertising_ = false;
    bool notAvailableToPair_ = false;
    bool dontAdvertiseWithServiceUUID_ = false;
    std::optional<std::string> name_;
};
