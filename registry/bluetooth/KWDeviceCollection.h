#pragma once

// The device records of one Bluetooth role, indexed by peer UUID, with the
// sets of displayable and proximate devices. Expired records are purged once
// a second while any exist; every change is told to the delegate in a block
// of its own, after the pass that found it.

#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "platform/bluetooth/RVPeer.h"
#include "platform/dispatch/KQTimerSource.h"
#include "registry/bluetooth/KWDevice.h"

class KWDeviceCollection;

using KWDeviceMap = std::map<KQUUID, std::shared_ptr<KWDevice>>;
// Devices are one per peer: ordered by UUID.
struct KWDeviceByUUID {
    bool operator()(const std::shared_ptr<KWDevice>& a, const std::shared_ptr<KWDevice>& b) const {
        return a->uuid() < b->uuid();
    }
};
using KWDeviceSet = std::set<std::shared_ptr<KWDevice>, KWDeviceByUUID>;

// Every operation is optional.
class KWDeviceCollectionDelegate {
public:
    virtual ~KWDeviceCollectionDelegate() = default;
    virtual void collectionDeviceDidAppear(const std::shared_ptr<KWDeviceCollection>&,
                                           const std::shared_ptr<KWDevice>&) {}
    virtual void collectionDeviceDidDisappear(const std::shared_ptr<KWDeviceCollection>&,
                                              const std::shared_ptr<KWDevice>&) {}
    virtual void collectionDeviceDidUpdate(const std::shared_ptr<KWDeviceCollection>&,
                                           const std::shared_ptr<KWDevice>&) {}
    virtual void collectionDeviceInfoDidDealloc(const std::shared_ptr<KWDeviceCollection>&,
                                                const std::shared_ptr<KWDeviceInfo>&) {}
    virtual void collectionDeviceDidBecomeDisplayable(const std::shared_ptr<KWDeviceCollection>&,
                                                      const std::shared_ptr<KWDevice>&) {}
    virtual void collectionDeviceDidBecomeUndisplayable(const std::shared_ptr<KWDeviceCollection>&,
                                                        const std::shared_ptr<KWDevice>&) {}
    virtual void collectionDeviceDidBecomeProximate(const std::shared_ptr<KWDeviceCollection>&,
                                                    const std::shared_ptr<KWDevice>&) {}
    virtual void collectionDeviceDidBecomeUnproximate(const std::shared_ptr<KWDeviceCollection>&,
                                                      const std::shared_ptr<KWDevice>&) {}
    virtual void collectionPairingFailure(const std::shared_ptr<KWDeviceCollection>&) {}
    virtual void collectionPairingSuccess(const std::shared_ptr<KWDeviceCollection>&) {}
};

class KWDeviceCollection : public KQObject, public KWDeviceInfoDelegate {
    KQ_CLASS(KWDeviceCollection, KQObject)

public:
    static constexpr double kPurgeInterval = 1;

    // The delegate (the owning manager) is held weakly: it owns the collection.
    static std::shared_ptr<KWDeviceCollection> initWithDelegate(std::weak_ptr<KWDeviceCollectionDelegate> delegate);
    ~KWDeviceCollection() override;

    // Drops every record without telling the delegate.
    void clear();
    void update();
    // None, recording nothing, when the RSSI is out of range.
    std::shared_ptr<KWDevice> newDeviceWithPeripheralAdvertisementDataRSSI(
        const std::shared_ptr<RVPeripheral>& peripheral, const KQDictionary& advertisementData,
        std::optional<int64_t> RSSI);
    // A peer that asked to pair.
    std::shared_ptr<KWDevice> newDeviceWithPeer(const std::shared_ptr<RVPeer>& peer);

    void deviceInfoPeerDidInvalidate(const std::shared_ptr<KWDeviceInfo>&, const std::shared_ptr<RVPeer>&) override;
    void deviceInfoDeviceDidDeallocate(const std::shared_ptr<KWDeviceInfo>&) override;
    void deviceInfoPairingFailure(const std::shared_ptr<KWDeviceInfo>&) override;
    void deviceInfoPairingSuccess(const std::shared_ptr<KWDeviceInfo>&) override;

    const KWDeviceMap& devicesDictionary() const { return devices_; }
    const std::map<KQUUID, std::shared_ptr<KWDeviceInfo>>& deviceInfos() const { return infos_; }
    const KWDeviceSet& displayableDevices() const { return displayable_; }
    const KWDeviceSet& proximateDevices() const { return proximate_; }
    bool purgeTimerRunning() const { return purgeTimer_ != nullptr; }
    int64_t maxDevicesSeen() const { return maxDevicesSeen_; }

protected:
    KWDeviceCollection() = default;

private:
    void updateTimer();
    void record(const std::shared_ptr<KWDeviceInfo>& info, const std::shared_ptr<KWDevice>& device);
    void post(void (KWDeviceCollectionDelegate::*event)(const std::shared_ptr<KWDeviceCollection>&,
                                                        const std::shared_ptr<KWDevice>&),
              const std::shared_ptr<KWDevice>& device);

    std::weak_ptr<KWDeviceCollectionDelegate> delegate_;
    KWDeviceMap devices_;
    std::map<KQUUID, std::shared_ptr<KWDeviceInfo>> infos_;
    KWDeviceSet displayable_;
    KWDeviceSet proximate_;
    KQTimerSourceRef purgeTimer_;
    std::shared_ptr<KWDeviceCollection> me_;
    int64_t maxDevicesSeen_ = 0;
    double startTime_ = 0;
};
