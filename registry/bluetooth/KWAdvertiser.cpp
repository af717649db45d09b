/*
 * Runs the advertising side of Bluetooth pairing: it publishes the pairing service, advertises it
 * and passes requests from centrals to handlers and owners. Advertisers are light handles, and the
 * manager they share holds the one peripheral, the pairing agent and the key generator. Setters,
 * delegate callbacks and resource changes record new state and lead to update(), which takes the
 * next step that the state allows. The steps run in order: peripheral available, agent and key
 * available unless pairing is off, service added, advertising started. Flags mark a step as
 * pending or done, so update() can be called at any time without repeating it.
 */
#include "registry/bluetooth/KWAdvertiser.h"

#include <mutex>

#include "platform/bluetooth/RVDefines.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"
#include "registry/bluetooth/KWDiscoverer.h"
#include "registry/bluetooth/KWFactory.h"

namespace {

// A resource that was never requested counts as unavailable, so callers need no null check of
// their own.
bool isAvailable(const std::shared_ptr<KWResource>& resource) {
    return resource && resource->availability() == KWResourceAvailability::ResourceIsAvailable;
}


// Answers one attribute request exactly once: the first answer wins, and a
// request whose handler drops its completion unanswered gets `fallback`, so
// no central is left waiting.
class KWRequestAnswer {
public:
    KWRequestAnswer(std::shared_ptr<RVPeripheralManager> manager, std::shared_ptr<RVATTRequest> request,
                    int64_t fallback)
        : manager_(std::move(manager)), request_(std::move(request)), fallback_(fallback) {}
    // Runs when the last copy of the handler's completion is gone. If an answer was already given,
    // the flag makes this do nothing.
    ~KWRequestAnswer() { answer(fallback_); }
    KWRequestAnswer(const KWRequestAnswer&) = delete;
    KWRequestAnswer& operator=(const KWRequestAnswer&) = delete;

    const std::shared_ptr<RVATTRequest>& request() const { return request_; }
    void answer(int64_t result) {
        {
            // Completions may come from any thread, so the flag is tested and set under the lock.
            // The response is sent after the lock is released, so the manager is not called while
            // it is held.
            std::lock_guard<std::mutex> lock(mutex_);
            if (answered_) return;
            answered_ = true;
        }
        if (manager_) manager_->respondToRequestWithResult(request_, result);
    }

private:
    std::mutex mutex_;
    std::shared_ptr<RVPeripheralManager> manager_;
    std::shared_ptr<RVATTRequest> request_;
    int64_t fallback_;
    bool answered_ = false;
};

}  // namespace

// The text is parsed on the first call and the same object is returned from then on, so callers
// may keep the reference.
const KQUUID& KWSwitchModesCharacteristicUUID() {
    static const KQUUID uuid = *KQUUID::initWithUUIDString(KWSwitchModesCharacteristicUUIDString);
    return uuid;
}

// --- KWAdvertiserManagerCharacteristic ----------------------------------------

std::shared_ptr<KWAdvertiserManagerCharacteristic> KWAdvertiserManagerCharacteristic::make(
    KQUUID uuid, bool encryptionRequired, KWAdvertiserReadHandler readHandler, KWAdvertiserWriteHandler writeHandler) {
    auto entry = std::shared_ptr<KWAdvertiserManagerCharacteristic>(new KWAdvertiserManagerCharacteristic());
    entry->uuid_ = uuid;
    entry->encryptionRequired_ = encryptionRequired;
    entry->readHandler_ = std::move(readHandler);
    entry->writeHandler_ = std::move(writeHandler);
    return entry;
}

// Builds a new object on each call from which handlers are present. Null means there is neither a
// read nor a write handler; publishService() leaves such an entry out and addCharacteristic()
// compares it with its replacement.
std::shared_ptr<RVMutableCharacteristic> KWAdvertiserManagerCharacteristic::characteristic() const {
    const bool readable = static_cast<bool>(readHandler_);
    const bool writeable = static_cast<bool>(writeHandler_);
    if (!readable && !writeable) return nullptr;
    uint32_t properties = 0;
    uint32_t permissions = 0;
    // Properties say what a central may ask for and permissions say on what terms, so both must be
    // set together. An entry with a read handler and encryption required gets the Read property
    // and the ReadEncryptionRequired permission, and nothing for writing.
    if (readable) {
        properties |= RVCharacteristicPropertyRead;
        permissions |= encryptionRequired_ ? RVAttributePermissionReadEncryptionRequired : RVAttributePermissionReadable;
    }
    if (writeable) {
        properties |= RVCharacteristicPropertyWrite;
        permissions |=
            encryptionRequired_ ? RVAttributePermissionWriteEncryptionRequired : RVAttributePermissionWriteable;
    }
    // No fixed value is given, because reads are answered by the handler at the time of each
    // request.
    return RVMutableCharacteristic::initWithTypePropertiesValuePermissions(uuid_, properties, std::nullopt, permissions);
}

std::string KWAdvertiserManagerCharacteristic::description() const {
    return KQFormat("Characteristic: %@ encryptionRequired: %@ readable:%@ writeable:%@", uuid_.UUIDString(),
                    KQString::yesNo(encryptionRequired_), KQString::yesNo(static_cast<bool>(readHandler_)),
                    KQString::yesNo(static_cast<bool>(writeHandler_)));
}

// --- KWAdvertiser -----------------------------------------------------------------

std::shared_ptr<KWAdvertiserManager> KWAdvertiser::manager() const {
    // The cast is not checked at run time. It relies on advertisers being created by a
    // KWAdvertiserManager, as newAdvertiserWithDelegate() does.
    return std::static_pointer_cast<KWAdvertiserManager>(resourceManager());
}

KWDeviceMap KWAdvertiser::devices() const { return manager()->devicesDictionary(); }

// This and the three methods below pass an event on to the owner, with the advertiser as the first
// argument. When the owner is gone or is not a KWAdvertiserDelegate, the event is dropped.
void KWAdvertiser::collectionDeviceDidAppear(const std::shared_ptr<KWDevice>& device) {
    if (auto owner = ownerAs<KWAdvertiserDelegate>()) owner->advertiserDeviceDidAppear(me(), device);
}

void KWAdvertiser::collectionDeviceDidDisappear(const std::shared_ptr<KWDevice>& device) {
    if (auto owner = ownerAs<KWAdvertiserDelegate>()) owner->advertiserDeviceDidDisappear(me(), device);
}

void KWAdvertiser::advertiserReceivedPairingRequestForDevice(const std::shared_ptr<KWDevice>& device) {
    if (auto owner = ownerAs<KWAdvertiserDelegate>()) owner->advertiserReceivedPairingRequestForDevice(me(), device);
}

void KWAdvertiser::advertiserReceivedData(const KQData& data) {
    if (auto owner = ownerAs<KWAdvertiserDelegate>()) owner->advertiserReceivedData(me(), data);
}

// --- KWAdvertiserManager ------------------------------------------------------------

std::shared_ptr<KWAdvertiserManager> KWAdvertiserManager::init() {
    auto manager = std::shared_ptr<KWAdvertiserManager>(new KWAdvertiserManager(KWFactory::queue()));
    // The collection gets a weak reference to the manager, which needs the manager to be owned by
    // a shared_ptr already, so this is done here and not in the constructor. Being weak, it also
    // avoids a cycle between the two.
    manager->deviceCollection_ =
        KWDeviceCollection::initWithDelegate(kq::weakAs<KWDeviceCollectionDelegate>(manager.get()));
    manager->scheduleUpdate();
    return manager;
}

// Runs update() later on the manager's queue. The block holds a weak reference, so a waiting
// update does not keep the manager alive.
void KWAdvertiserManager::scheduleUpdate() {
    queue()->async([KQ_WEAK_SELF] {
        if (auto self = weakSelf.lock()) self->update();
    });
}

std::shared_ptr<KWAdvertiser> KWAdvertiserManager::newAdvertiserWithDelegate(
    std::weak_ptr<KWResourceOwnerDelegate> owner) {
    auto advertiser = newTypedResource(std::move(owner));
    // A late owner learns of the requests that came before it.
    queue()->async([self = me(), weak = std::weak_ptr<KWAdvertiser>(advertiser)] {
        // The advertiser may have been released or invalidated between its creation and this
        // block. The weak reference keeps the waiting block from prolonging its life, while the
        // manager is held strongly until the block has run.
        auto advertiser = weak.lock();
        if (!advertiser || advertiser->invalidated()) return;
        for (const auto& [uuid, device] : self->devicesDictionary())
            if (device->pendingPairingRequest()) advertiser->advertiserReceivedPairingRequestForDevice(device);
    });
    return advertiser;
}

// Adds an entry or replaces the one with the same UUID. With advertisers present, the service is
// published again if its visible shape changes; without any, the entry just waits in the map for
// the next publication.
void KWAdvertiserManager::addCharacteristic(const KQUUID& uuid, bool encryptionRequired,
                                            KWAdvertiserReadHandler readHandler,
                                            KWAdvertiserWriteHandler writeHandler) {
    auto entry =
        KWAdvertiserManagerCharacteristic::make(uuid, encryptionRequired, std::move(readHandler), std::move(writeHandler));
    KQLogDefault(VXLogKWLibrary(), "KWAdvertiserManager: adding %@", entry->description());
    if (referenceCounter() > 0) {
        auto old = characteristics_.find(uuid);
        if (old == characteristics_.end()) {
            shouldUpdateCharacteristics_ = true;
        } else {
            // Compares what a central would see, not the handlers. Replacing one read handler with
            // another gives equal characteristics, so the new handler takes over without
            // publishing again. Adding a write handler changes the properties and does publish.
            auto before = old->second->characteristic();
            auto after = entry->characteristic();
            // When one side is null the pointers differ, so the entry counts as changed. When both
            // are null, neither was or would be published, so nothing changes.
            const bool same = before && after ? before->isEqual(*after) : before == after;
            if (!same) shouldUpdateCharacteristics_ = true;
        }
    }
    // Stored before update(), because update() may publish at once and reads this map to do so.
    characteristics_[uuid] = std::move(entry);
    if (shouldUpdateCharacteristics_) update();
}

// Publishes again just when an entry was really removed and someone is advertising; an unknown
// UUID has no effect.
void KWAdvertiserManager::removeCharacteristic(const KQUUID& uuid) {
    if (characteristics_.erase(uuid) && referenceCounter() > 0) {
        shouldUpdateCharacteristics_ = true;
        update();
    }
}

// An unchanged name returns early, so advertising is not interrupted for nothing. A null name
// leaves the local name out of the advertisement.
void KWAdvertiserManager::setName(std::optional<std::string> name) {
    if (name == name_) return;
    name_ = std::move(name);
    update();
}

void KWAdvertiserManager::setFastAdvertising(bool fast) {
    if (fast == fastAdvertising_) return;
    fastAdvertising_ = fast;
    update();
}

// Here update() is queued and not called directly, so the caller's current work finishes first.
// The flag itself changes at once, and any update() in between already sees it.
void KWAdvertiserManager::setNotAvailableToPair(bool notAvailable) {
    notAvailableToPair_ = notAvailable;
    scheduleUpdate();
}

void KWAdvertiserManager::setDontAdvertiseWithServiceUUID(bool dont) {
    dontAdvertiseWithServiceUUID_ = dont;
    scheduleUpdate();
}

void KWAdvertiserManager::createResource() {
    KWResourceManager::createResource();
    // The peripheral is normally not ready yet at this point. The update() below then stops at its
    // availability check, and a later one goes on from there.
    peripheral_ = KWFactory::sharedFactory()->agentManager()->newPeripheralManagerWithDelegate(
        kq::weakAs<KWResourceOwnerDelegate>(this));
    update();
}

// Takes the service off the air before letting go of the peripheral, since both calls need its
// manager. All the step flags are cleared as well, so the next peripheral starts from publishing.
void KWAdvertiserManager::destroyResource() {
    KWResourceManager::destroyResource();
    isAdvertising_ = false;
    if (peripheralAvailable()) {
        peripheral_->manager()->stopAdvertising();
        // Another holder may keep the role: the next first advertiser publishes anew.
        peripheral_->manager()->removeAllServices();
    }
    peripheral_.reset();
    agent_.reset();
    key_.reset();
    waitingForServiceToBeAdded_ = false;
    serviceAdded_ = false;
    waitingForAdvertisingToStart_ = false;
    // With peripheral_ gone, this update() just reports the resource as becoming available again
    // and returns.
    update();
}

// Has to hold before peripheral_->manager() is used: it covers a missing resource, one that is not
// available yet and one without a manager.
bool KWAdvertiserManager::peripheralAvailable() const { return isAvailable(peripheral_) && peripheral_->manager(); }

void KWAdvertiserManager::stopAdvertising() {
    if (peripheralAvailable()) peripheral_->manager()->stopAdvertising();
}

// Compares the wanted state with the reached state and takes the steps that are possible now.
// Steps that finish later set a waiting flag and return here from their callback. The order
// matters: changes first undo finished steps, then the resources are checked, and publishing comes
// before advertising.
void KWAdvertiserManager::update() {
    using A = KWResourceAvailability;
    if (shouldUpdateCharacteristics_) {
        shouldUpdateCharacteristics_ = false;
        // Clearing both flags makes publishService() run again further down. Advertising is left
        // running, so peripheralManagerDidAddServiceError() can report the resource as available
        // again once the service is back.
        waitingForServiceToBeAdded_ = false;
        serviceAdded_ = false;
        setAvailabilityWithError(A::ResourceIsBecomingAvailable, nullptr);
        if (peripheralAvailable()) peripheral_->manager()->removeAllServices();
    }

    // The new parameters are taken over even when nothing is being advertised. If a start is still
    // pending, it is left alone: started_ keeps the old values, and the start callback notices the
    // difference.
    if (requested() != active_) {
        active_ = requested();
        if (isAdvertising_) {
            isAdvertising_ = false;
            waitingForAdvertisingToStart_ = false;
            if (peripheralAvailable()) {
                // The resource is not available between the stop and the next successful start, so
                // holders are told before the advertising ends.
                setAvailabilityWithError(A::ResourceIsBecomingAvailable, nullptr);
                stopAdvertising();
            }
        }
    }

    // The pairing agent and key generator are requested once the peripheral has been, and just
    // while pairing is allowed. The null checks keep repeated updates from creating new ones.
    if (peripheral_ && !notAvailableToPair_) {
        auto factory = KWFactory::sharedFactory();
        if (!agent_)
            agent_ = factory->agentManager()->newAgentWithDelegateFromCentral(kq::weakAs<KWResourceOwnerDelegate>(this),
                                                                             false);
        if (!key_) key_ = factory->keyGeneratorManager()->newGeneratorWithDelegate(kq::weakAs<KWResourceOwnerDelegate>(this));
    }

    // Without a peripheral no earlier step counts any more. Resetting all four flags makes the
    // service be added and advertised afresh when the peripheral returns; a waiting flag left set
    // would block that step.
    if (!peripheralAvailable()) {
        waitingForAdvertisingToStart_ = false;
        isAdvertising_ = false;
        waitingForServiceToBeAdded_ = false;
        serviceAdded_ = false;
        setAvailabilityWithError(A::ResourceIsBecomingAvailable, nullptr);
        return;
    }

    // While pairing is possible, advertising waits for the agent and the key, so that a central
    // which answers the advertisement can be paired. With pairing turned off neither is needed, so
    // neither is waited for.
    if (notAvailableToPair_ || (isAvailable(agent_) && isAvailable(key_))) {
        if (!serviceAdded_ && !waitingForServiceToBeAdded_) publishService();
        // Advertising starts after the service was confirmed. On the first pass serviceAdded_ is
        // normally still false here, and the callback's own update() gets past this line.
        if (serviceAdded_ && !isAdvertising_ && !waitingForAdvertisingToStart_) startAdvertising();
    }

    // Releases what pairing needed. If pairing is allowed again later, the block above requests
    // both anew.
    if (notAvailableToPair_) {
        agent_.reset();
        key_.reset();
    }
}

void KWAdvertiserManager::publishService() {
    // Set before addService(), so that another update() during the wait does not add the service a
    // second time.
    waitingForServiceToBeAdded_ = true;
    std::vector<std::shared_ptr<RVMutableCharacteristic>> list;
    for (const auto& [uuid, entry] : characteristics_)
        if (auto c = entry->characteristic()) list.push_back(std::move(c));
    // This characteristic is not kept in characteristics_; the write callback recognises its UUID
    // and handles it directly. It is offered just while pairing is possible, after the registered
    // entries.
    if (!notAvailableToPair_)
        list.push_back(RVMutableCharacteristic::initWithTypePropertiesValuePermissions(
            KWSwitchModesCharacteristicUUID(), RVCharacteristicPropertyWrite | RVCharacteristicPropertyNotify,
            std::nullopt, RVAttributePermissionWriteable));
    auto service = RVMutableService::initWithTypePrimary(KWPairingServiceUUID(), true);
    service->setCharacteristics(std::move(list));
    KQLogDefault(VXLogKWLibrary(), "KWAdvertiserManager: publishing the pairing service with %zu characteristics",
                 service->mutableCharacteristics().size());
    peripheral_->manager()->addService(service);
}

void KWAdvertiserManager::startAdvertising() {
    waitingForAdvertisingToStart_ = true;
    // Remembers what this start was made with. active_ may change before the callback arrives, and
    // comparing the two there shows whether the advertisement is already out of date.
    started_ = active_;
    // Keys are set just for what applies. A name with normal speed and pairing allowed gives the
    // local name and the service UUID, without an interval key; with pairing off, the service UUID
    // is left out too.
    KQDictionary data;
    if (active_.name) data.set(RVAdvertisementDataLocalNameKey, *active_.name);
    if (!notAvailableToPair_ && !active_.dontAdvertiseWithServiceUUID)
        data.set(RVAdvertisementDataServiceUUIDsKey, KQArray{KQValue(KWPairingServiceUUID())});
    if (active_.fast) data.set(RVAdvertisementDataAdvertisingIntervalKey, KWFastAdvertisingInterval);
    KQLogDefault(VXLogKWLibrary(), "KWAdvertiserManager: starting to advertise %@", data);
    auto manager = peripheral_->manager();
    // Ends an earlier advertisement first, so that the new data takes its place and the start does
    // not run into RVErrorAlreadyAdvertising, which the callback counts as success.
    manager->stopAdvertising();
    manager->startAdvertising(data);
}

void KWAdvertiserManager::peripheralManagerDidStartAdvertisingError(const std::shared_ptr<RVPeripheralManager>&,
                                                                    const KQErrorRef& error) {
    using A = KWResourceAvailability;
    // An already running advertisement is as good as a started one, so this one error takes the
    // success path.
    if (!error || (error->domain() == RVErrorDomain && error->code() == RVErrorAlreadyAdvertising)) {
        isAdvertising_ = true;
        waitingForAdvertisingToStart_ = false;
        // For example, a start with the name "A" is pending when setName("B") is called: started_
        // still holds "A" and active_ holds "B". Both flags are then false, so the update() at the
        // end starts again with "B".
        if (started_ != active_) {
            // The parameters changed while the start was pending: advertise them now.
            KQLogDefault(VXLogKWLibrary(), "KWAdvertiserManager: parameters changed during the start, restarting");
            isAdvertising_ = false;
            setAvailabilityWithError(A::ResourceIsBecomingAvailable, nullptr);
            stopAdvertising();
        } else {
            setAvailabilityWithError(A::ResourceIsAvailable, nullptr);
        }
    } else {
        KQLogError(VXLogKWLibrary(), "KWAdvertiserManager: advertising did not start: %@", error);
        // The waiting flag stays set on failure, so the update() below does not try again at once
        // and loop on the same error.
        setAvailabilityWithError(A::ResourceWillNotBecomeAvailable, error);
    }
    update();
}

void KWAdvertiserManager::peripheralManagerDidAddServiceError(const std::shared_ptr<RVPeripheralManager>&,
                                                              const std::shared_ptr<RVService>& service,
                                                              const KQErrorRef& error) {
    // The callback may concern another service; taking that for the pairing service would start
    // advertising too early.
    if (!service || service->UUID() != KWPairingServiceUUID()) return;
    if (error) {
        KQLogError(VXLogKWLibrary(), "KWAdvertiserManager: the pairing service was not published: %@", error);
        // Leaves the waiting flag set and skips update(), so a failed publication is not repeated
        // from here.
        return;
    }
    serviceAdded_ = true;
    waitingForServiceToBeAdded_ = false;
    // A re-publication does not stop advertising; it is live again now.
    if (isAdvertising_) setAvailabilityWithError(KWResourceAvailability::ResourceIsAvailable, nullptr);
    update();
}

// Each request is answered on its own: switch-mode writes right here, the others by the handler
// registered for their UUID. A request without a characteristic cannot be matched and is skipped.
void KWAdvertiserManager::peripheralManagerDidReceiveWriteRequests(
    const std::shared_ptr<RVPeripheralManager>& manager, const std::vector<std::shared_ptr<RVATTRequest>>& requests) {
    for (const auto& request : requests) {
        if (!request || !request->characteristic()) continue;
        const KQUUID uuid = request->characteristic()->UUID();
        if (uuid == KWSwitchModesCharacteristicUUID()) {
            const KQData value = request->value();
            // The value goes to all advertisers, but the central gets one answer, sent after the
            // loop. The characteristic and the central are remembered inside the loop, so they
            // change just when an advertiser is there to hear of the write.
            eachResource([&](KWAdvertiser& advertiser) {
                switchModesCharacteristic_ = request->characteristic();
                subscribedCentral_ = request->central();
                advertiser.advertiserReceivedData(value);
            });
            manager->respondToRequestWithResult(request, RVATTErrorSuccess);
            continue;
        }
        // Shared because the completion is stored in a copyable function while the answer itself
        // cannot be copied. Every copy of the completion points to the same answer, so calling two
        // of them still sends one response.
        auto answer = std::make_shared<KWRequestAnswer>(manager, request, RVATTErrorWriteNotPermitted);
        auto entry = characteristics_.find(uuid);
        if (entry == characteristics_.end() || !entry->second->writeHandler()) {
            KQLogError(VXLogKWLibrary(), "KWAdvertiserManager: no write handler for %@", uuid.UUIDString());
            continue;  // the answer's fallback refuses the write
        }
        // The handler may answer now or later; the captured pointer keeps the request and its
        // manager alive until then.
        entry->second->writeHandler()(request->value(), [answer](bool success) {
            answer->answer(success ? RVATTErrorSuccess : RVATTErrorWriteNotPermitted);
        });
    }
}

void KWAdvertiserManager::peripheralManagerDidReceiveReadRequest(const std::shared_ptr<RVPeripheralManager>& manager,
                                                                 const std::shared_ptr<RVATTRequest>& request) {
    if (!request || !request->characteristic()) return;
    const KQUUID uuid = request->characteristic()->UUID();
    // Created before the lookup, so that the early return for an unknown UUID also answers the
    // central when this object is destroyed.
    auto answer = std::make_shared<KWRequestAnswer>(manager, request, RVATTErrorRequestNotSupported);
    auto entry = characteristics_.find(uuid);
    if (entry == characteristics_.end() || !entry->second->readHandler()) {
        KQLogError(VXLogKWLibrary(), "KWAdvertiserManager: no read handler for %@", uuid.UUIDString());
        return;  // the answer's fallback: request not supported
    }
    // The handler supplies the whole value, and the part the central asked for is cut out here. A
    // null value means that the read cannot be served.
    entry->second->readHandler()([answer](std::optional<KQData> data) {
        if (!data) {
            answer->answer(RVATTErrorRequestNotSupported);
            return;
        }
        const size_t offset = answer->request()->offset();
        // An offset equal to the size is valid and gives an empty value. With 10 bytes, offset 4
        // returns the last 6, offset 10 returns none and offset 11 is refused.
        if (offset > data->size()) {
            answer->answer(RVATTErrorInvalidOffset);
            return;
        }
        // The value has to be on the request before the answer goes out, because the response
        // carries the request itself.
        answer->request()->setValue(KQData(data->begin() + static_cast<std::ptrdiff_t>(offset), data->end()));
        answer->answer(RVATTErrorSuccess);
    });
}

// Devices are collected once in the manager, and each advertiser's owner hears of them through its
// advertiser.
void KWAdvertiserManager::collectionDeviceDidAppear(const std::shared_ptr<KWDeviceCollection>&,
                                                    const std::shared_ptr<KWDevice>& device) {
    eachResource([&](KWAdvertiser& advertiser) { advertiser.collectionDeviceDidAppear(device); });
}

void KWAdvertiserManager::collectionDeviceDidDisappear(const std::shared_ptr<KWDeviceCollection>&,
                                                       const std::shared_ptr<KWDevice>& device) {
    eachResource([&](KWAdvertiser& advertiser) { advertiser.collectionDeviceDidDisappear(device); });
}

void KWAdvertiserManager::pairingAgentPeerDidRequestPairingTypePasskey(const std::shared_ptr<RVPairingAgent>& agent,
                                                                       const std::shared_ptr<RVPeer>& peer,
                                                                       RVPairingType type,
                                                                       std::optional<uint32_t> passkey) {
    if (!peer) return;
    std::shared_ptr<KWDevice> device;
    if (auto it = devicesDictionary().find(peer->identifier()); it != devicesDictionary().end()) device = it->second;
    // A peer that has not been seen before is added to the collection first, so that the request
    // always has a device to belong to. If the collection gives none, the request is dropped.
    if (!device) device = deviceCollection_->newDeviceWithPeer(peer);
    if (!device) return;
    // A device that holds an agent of its own hears the request through it;
    // passing it on as well would answer the watch twice.
    if (!device->agent()) device->pairingAgentPeerDidRequestPairingTypePasskey(agent, peer, type, passkey);
    // Advertisers are told in a separate block, after the device has dealt with the request above.
    // The block holds the manager and the device strongly, so both still exist when it runs.
    queue()->async([self = me(), device] {
        self->eachResource([&](KWAdvertiser& advertiser) { advertiser.advertiserReceivedPairingRequestForDevice(device); });
    });
}
