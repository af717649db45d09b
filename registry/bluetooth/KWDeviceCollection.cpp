#include "registry/bluetooth/KWDeviceCollection.h"

#include <vector>

#include "platform/kits/registry/VXRegistryFunctions.h"
#include "registry/bluetooth/KWFactory.h"
#include "registry/bluetooth/KWTimer.h"

std::shared_ptr<KWDeviceCollection> KWDeviceCollection::initWithDelegate(
    std::weak_ptr<KWDeviceCollectionDelegate> delegate) {
    auto collection = std::shared_ptr<KWDeviceCollection>(new KWDeviceCollection());
    collection->delegate_ = std::move(delegate);
    collection->startTime_ = KWAbsoluteTimeNow();
    return collection;
}

KWDeviceCollection::~KWDeviceCollection() { KWCancelTimer(purgeTimer_); }

void KWDeviceCollection::clear() {
    KQLogDefault(VXLogKWLibrary(), "KWDeviceCollection: Clearing all devices");
    proximate_.clear();
    displayable_.clear();
    // Records may call back into the collection as they go.
    auto dropped = std::move(devices_);
    devices_.clear();
}

void KWDeviceCollection::post(void (KWDeviceCollectionDelegate::*event)(const std::shared_ptr<KWDeviceCollection>&,
                                                                        const std::shared_ptr<KWDevice>&),
                              const std::shared_ptr<KWDevice>& device) {
    KWFactory::queue()->async(
        [self = std::static_pointer_cast<KWDeviceCollection>(shared_from_this()), event, device] {
            if (auto delegate = self->delegate_.lock()) ((*delegate).*event)(self, device);
        });
}

void KWDeviceCollection::update() {
    auto keepAlive = shared_from_this();
    if (static_cast<int64_t>(devices_.size()) > maxDevicesSeen_) maxDevicesSeen_ = static_cast<int64_t>(devices_.size());
    std::vector<KQUUID> keys;
    keys.reserve(devices_.size());
    for (const auto& entry : devices_) keys.push_back(entry.first);
    bool expiredOne = false;
    for (const KQUUID& uuid : keys) {
        auto it = devices_.find(uuid);
        if (it == devices_.end()) continue;
        std::shared_ptr<KWDevice> device = it->second;
        const bool expired = device->isExpired();
        const bool displayabilityExpired = device->isDisplayabilityExpired();
        const bool proximateExpired = device->isProximateExpired();
        const std::string id = uuid.UUIDString();
        if (proximateExpired && proximate_.erase(device)) {
            KQLogDefault(VXLogKWLibrary(), "KWDeviceCollection: Device %@ %@ has become unproximate", id, device->name());
            post(&KWDeviceCollectionDelegate::collectionDeviceDidBecomeUnproximate, device);
        }
        if (displayabilityExpired && displayable_.erase(device)) {
            KQLogDefault(VXLogKWLibrary(), "KWDeviceCollection: Device %@ %@ has become undisplayable", id,
                         device->name());
            post(&KWDeviceCollectionDelegate::collectionDeviceDidBecomeUndisplayable, device);
        }
        if (expired) {
            devices_.erase(uuid);
            KQLogDefault(VXLogKWLibrary(), "KWDeviceCollection: Device %@ %@ has expired", id, device->name());
            post(&KWDeviceCollectionDelegate::collectionDeviceDidDisappear, device);
            expiredOne = true;
        }
        if (!displayabilityExpired && displayable_.insert(device).second) {
            KQLogDefault(VXLogKWLibrary(), "KWDeviceCollection: Device %@ %@ has become displayable", id, device->name());
            post(&KWDeviceCollectionDelegate::collectionDeviceDidBecomeDisplayable, device);
        }
        if (!proximateExpired && proximate_.insert(device).second) {
            KQLogDefault(VXLogKWLibrary(), "KWDeviceCollection: Device %@ %@ has become proximate", id, device->name());
            post(&KWDeviceCollectionDelegate::collectionDeviceDidBecomeProximate, device);
        }
    }
    // Also after a clear, so the timer never ticks on over an empty collection.
    if (expiredOne || (devices_.empty() && purgeTimer_)) updateTimer();
}

void KWDeviceCollection::updateTimer() {
    if (!devices_.empty()) {
        if (purgeTimer_) return;
        me_ = std::static_pointer_cast<KWDeviceCollection>(shared_from_this());
        purgeTimer_ = KWStartTimer(
            KWFactory::queue(), kPurgeInterval, kPurgeInterval, 0.5,
            [KQ_WEAK_SELF] {
                if (auto self = weakSelf.lock()) self->update();
            },
            KQClockKind::Wall);
        return;
    }
    if (!purgeTimer_ && !me_) return;
    KWCancelTimer(purgeTimer_);
    KQLogDefault(vx_daemon_log(), "During the last discovery %ld unique devices were seen in about %1.2f seconds",
                 static_cast<long>(maxDevicesSeen_), KWAbsoluteTimeNow() - startTime_);
    me_.reset();
}

void KWDeviceCollection::record(const std::shared_ptr<KWDeviceInfo>& info, const std::shared_ptr<KWDevice>& device) {
    devices_[info->uuid()] = device;
    updateTimer();
    infos_[info->uuid()] = info;
    info->setDelegate(kq::weakAs<KWDeviceInfoDelegate>(this));
}

std::shared_ptr<KWDevice> KWDeviceCollection::newDeviceWithPeripheralAdvertisementDataRSSI(
    const std::shared_ptr<RVPeripheral>& peripheral, const KQDictionary& advertisementData,
    std::optional<int64_t> RSSI) {
    if (!peripheral || !KWDevice::isInRangeWithRSSI(RSSI)) return nullptr;
    auto info = KWDeviceInfo::initWithPeer(peripheral);
    auto device = info->newPeripheralDeviceWithAdvertisementDataRSSI(advertisementData, RSSI);
    record(info, device);
    post(&KWDeviceCollectionDelegate::collectionDeviceDidAppear, device);
    update();
    return device;
}

std::shared_ptr<KWDevice> KWDeviceCollection::newDeviceWithPeer(const std::shared_ptr<RVPeer>& peer) {
    if (!peer) return nullptr;
    auto info = KWDeviceInfo::initWithPeer(peer);
    auto device = info->newCentralDevice();
    record(info, device);
    post(&KWDeviceCollectionDelegate::collectionDeviceDidAppear, device);
    KWFactory::queue()->async([self = std::static_pointer_cast<KWDeviceCollection>(shared_from_this())] {
        self->update();
    });
    return device;
}

void KWDeviceCollection::deviceInfoPeerDidInvalidate(const std::shared_ptr<KWDeviceInfo>&,
                                                     const std::shared_ptr<RVPeer>& peer) {
    if (peer && devices_.count(peer->identifier())) update();
}

void KWDeviceCollection::deviceInfoDeviceDidDeallocate(const std::shared_ptr<KWDeviceInfo>& info) {
    // Only this info: a newer one of the same peer stays.
    if (auto it = infos_.find(info->uuid()); it != infos_.end() && it->second == info) infos_.erase(it);
    if (auto delegate = delegate_.lock())
        delegate->collectionDeviceInfoDidDealloc(std::static_pointer_cast<KWDeviceCollection>(shared_from_this()), info);
}

void KWDeviceCollection::deviceInfoPairingFailure(const std::shared_ptr<KWDeviceInfo>&) {
    if (auto delegate = delegate_.lock())
        delegate->collectionPairingFailure(std::static_pointer_cast<KWDeviceCollection>(shared_from_this()));
}

void KWDeviceCollection::deviceInfoPairingSuccess(const std::shared_ptr<KWDeviceInfo>&) {
    if (auto delegate = delegate_.lock())
        delegate->collectionPairingSuccess(std::static_pointer_cast<KWDeviceCollection>(shared_from_this()));
}
