// The registry records of a watch while it pairs: from a discovery, a pairing
// request and an engine device, its Bluetooth paired status and local
// pairing store, storing it as paired; the active-watch diffs, the
// identifier look-ups and the paired-state counters.

#include <cstdlib>
#include <filesystem>

#include "platform/core/KQDate.h"
#include "platform/diagnostics/KQAggregateCounters.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/kits/registry/VXDeviceDiff.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/kits/registry/VXSecureDevicePropertyStore.h"
#include "platform/kits/registry/VXWatchPairingExtendedMetadata.h"
#include "platform/bluetooth/RVDefines.h"
#include "platform/bluetooth/RVPeer.h"
#include "platform/log/KQLog.h"
#include "platform/prefs/KQPreferences.h"
#include "registry/bluetooth/KWDevice.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/devicelink/VXConnectivityPublisher.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/statemachine/VXRecoveryManager.h"
#include "registry/statemachine/VXStateMachine.h"
#include "registry/statemachine/VXStateMachineState.h"
#include "registry/store/VXActiveDeviceAssertionManager.h"
#include "registry/store/VXSimpleReferenceCounter.h"
#include "registry/store/VXVexlinPairingReport.h"

namespace {
KQLogHandle log() { return vx_daemon_log(); }
std::shared_ptr<VXQueue> daemonQueue() { return VXQueue::registryDaemonQueue(); }
constexpr int64_t kDefaultMinimumRSSI = -80;
constexpr int64_t kMaximumRSSI = 20;
// Two readings no further apart than this count as the same. The rewrite rule and the duplicate
// test for discoveries both use it.
constexpr int64_t kRSSIDifference = 10;
constexpr double kRSSIRefreshSeconds = 2;
// An engine device brings no reading of its own to this code, so its record is offered this fixed
// one through the same rule as a discovery.
constexpr int64_t kEngineDeviceRSSI = -30;
// Twelve hours, in seconds.
constexpr double kTallyIntervalSeconds = 43200;

std::shared_ptr<VXDevicePropertyDiffType> update(KQValue value) {
    return VXDevicePropertyDiffType::initWithDiff(VXDevicePropertyDiff::initWithValue(std::move(value)),
                                                  VXDiffChangeType::Update);
}
std::shared_ptr<VXDevicePropertyDiffType> add(KQValue value) {
    return VXDevicePropertyDiffType::initWithDiff(VXDevicePropertyDiff::initWithValue(std::move(value)),
                                                  VXDiffChangeType::Add);
}
// Anything that is not a number counts as 0, so a record without a stored reading is compared as
// if its reading were 0.
int64_t integerOf(const KQValue& value) { return value.isNumber() ? value.integerValue() : 0; }
}  // namespace

// ---- the RSSI rule shared by discoveries and engine devices

bool VXPairingDaemon::shouldRewriteRSSI(const KQValue& storedRSSI, const KQValue& storedUpdate, int64_t rssi,
                                        const KQDate& now) {
    // Without a stored time the age is the whole span since the reference date, which is far past
    // the limit, so a first reading is not held back by its age.
    const double age = now.timeIntervalSinceReferenceDate() - (storedUpdate.isNumber() ? storedUpdate.doubleValue() : 0);
    const int64_t stored = integerOf(storedRSSI);
    // A negative age means the clock was set back after the last update. Without that case the
    // stored time would lie in the future and block new readings until the clock caught up.
    const bool stale = age > kRSSIRefreshSeconds || age < 0;
    // Both conditions must hold, which keeps a watch that advertises many times a second from
    // causing a write each time. With -60 stored, a stale entry and a new reading of -49, -60 is
    // below -59 and the reading is written. A new reading of -50 is exactly 10 away and is not.
    return stale && (stored < rssi - kRSSIDifference || stored > rssi + kRSSIDifference);
}

void VXPairingDaemon::_addRSSIIfDue(VXDevicePropertyDiffs& diffs, const std::shared_ptr<const VXDevice>& stored,
                                    int64_t rssi, const std::string& name, const KQUUID& pairingID) {
    const KQDate now = KQDate::now();
    const KQValue storedRSSI = stored ? stored->valueForProperty(VXDevicePropertyRSSI) : KQValue();
    const KQValue storedUpdate = stored ? stored->valueForProperty(VXDevicePropertyLastRSSIUpdate) : KQValue();
    if (!shouldRewriteRSSI(storedRSSI, storedUpdate, rssi, now)) return;
    // The reading and its time are written together, because the next decision measures the age of
    // this reading by that time. Writing just one of them would upset the rule above.
    diffs[VXDevicePropertyRSSI] = update(rssi);
    diffs[VXDevicePropertyLastRSSIUpdate] = update(now.timeIntervalSinceReferenceDate());
    KQLogDefault(log(), "Updating or creating device %@ %{public}@", name, pairingID.UUIDString());
}

// ---- a discovery

void VXPairingDaemon::createDeviceFromBluetoothDiscoveryWithAdvertisementDataWithBluetoothPeerWithRSSIWithBlock(
    const KQDictionary& advertisementData, const std::shared_ptr<KQObject>& peer, int64_t rssi,
    std::function<void(std::optional<KQUUID>)> block) {
    // A name that is missing or is not a string becomes empty and is turned away below, since the
    // name is what an unpaired watch is recognised by.
    const KQValue localName = advertisementData.get(RVAdvertisementDataLocalNameKey);
    const std::string name = localName.isString() ? localName.stringValue() : std::string();
    bool thresholdSet = false;
    // A numeric preference replaces the default lower limit. If it is unset or of another type,
    // the default of -80 holds.
    const KQValue threshold = KQPreferences::sharedInstance()->valueForKey("com.orvane.Preferences", "MinimumRSSIValue",
                                                                           &thresholdSet);
    const int64_t minimum = thresholdSet && threshold.isNumber() ? threshold.integerValue() : kDefaultMinimumRSSI;
    // The lower limit is exclusive and the upper one inclusive. With the defaults, -80 is
    // rejected, -79 and 20 pass and 21 is rejected. A discovery turned away here gets no answer:
    // the block is not called.
    if (rssi > kMaximumRSSI || rssi <= minimum || name.empty()) return;
    auto rvPeer = std::dynamic_pointer_cast<RVPeer>(peer);
    if (!rvPeer) return;
    const KQUUID bluetoothID = rvPeer->identifier();
    // Tells whether this name was handled since the set was last emptied. It is read before the
    // name is inserted further down, or each discovery would look like a repeat.
    const bool seenBefore = bluetoothDiscoveryEventDedupe_ && bluetoothDiscoveryEventDedupe_->count(name);

    // These two carry three outcomes out of the read block. Not matched means a new watch, which
    // gets a random ID below. Matched with an ID means a known record to refresh. Matched without
    // an ID means a repeat that is not worth a write.
    std::optional<KQUUID> pairingID;
    bool matched = false;
    grabRegistryWithReadBlock([&](const Collection& collection, const SecureStore&) {
        if (!collection) return;
        collection->enumerateDevices([&](const KQUUID& id, const std::shared_ptr<const VXDevice>& device) {
            // Paired records are passed over, so an advertisement cannot change a paired watch
            // just because the names are equal. The matched flag keeps the first unpaired record
            // of that name.
            if (matched || device->isPaired()) return;
            const KQValue stored = device->valueForProperty(VXDevicePropertyAdvertisedName);
            if (!stored.isString() || stored.stringValue() != name) return;
            matched = true;
            const KQValue storedRSSI = device->valueForProperty(VXDevicePropertyRSSI);
            // A repeat needs a name seen before and a stored reading close to the new one. With
            // -60 stored, a new -52 is 8 away and is a repeat, while -49 is 11 away and goes on to
            // refresh the record.
            const bool duplicate = seenBefore && storedRSSI.isNumber() &&
                                   std::llabs(storedRSSI.integerValue() - rssi) <= kRSSIDifference;
            if (!duplicate) pairingID = id;
        });
    });
    if (!matched) pairingID = KQUUID::random();
    if (!pairingID) {
        // The repeat is answered through the daemon queue, as a stored discovery is, so the block
        // does not run inside this call in either case.
        if (block) daemonQueue()->dispatchAsync([block] { block(std::nullopt); });
        return;
    }
    const KQUUID id = *pairingID;
    if (!bluetoothDiscoveryEventDedupe_) bluetoothDiscoveryEventDedupe_.emplace();
    bluetoothDiscoveryEventDedupe_->insert(name);
    // The tables are filled before the write is queued, so code on the daemon queue can already
    // find the peer for this ID while the record is still on its way.
    bluetoothIDToPairingID_[bluetoothID] = id;
    pairingIDToBluetoothPeer_[id] = peer;
    // The same diff serves a new watch and a refreshed one. The properties that identify the watch
    // are written each time; the reading joins them only when it is due, judged against the record
    // as it stands when the write runs.
    grabRegistryWithWriteBlockAsync([weak = kq::weakSelf(this), id, name, bluetoothID, rssi](
                                        const Collection& collection, const SecureStore&) {
        VXDevicePropertyDiffs diffs = {{VXDevicePropertyAdvertisedName, update(name)},
                                       {VXDevicePropertyBluetoothIdentifier, update(bluetoothID)},
                                       {VXDevicePropertyPairingID, update(id)}};
        if (auto self = weak.lock())
            self->_addRSSIIfDue(diffs, collection ? collection->objectForKeyedSubscript(id) : nullptr, rssi, name, id);
        return VXDeviceCollectionDiff::initWithDevice(id, std::move(diffs), VXDiffChangeType::Add);
    });
    _afterRegistryWrites([weak = kq::weakSelf(this), id, bluetoothID, peer, block] {
        auto self = weak.lock();
        if (!self) return;
        // Set a second time because a mirror update between the two steps replaces the whole map
        // with the identifiers found in the records, and this record may not have been among them
        // yet.
        self->bluetoothIDToPairingID_[bluetoothID] = id;
        self->pairingIDToBluetoothPeer_[id] = peer;
        // The ID is handed out after the write, so the caller can look up the record straight
        // away.
        if (block) block(id);
    });
}

// ---- a pairing request

void VXPairingDaemon::createDeviceFromPairingRequestWithBlock(const std::string& advertisedName,
                                                              std::function<void(std::optional<KQUUID>)> block) {
    KQLogDefault(log(), "createDeviceFromPairingRequest: advertisedName=%{public}@", advertisedName);
    auto weak = kq::weakSelf(this);
    // The record is not touched until the metadata wait ends. The result flag is ignored: whether
    // there is metadata is judged by the pointer alone.
    qipcWaitForWatchPairingExtendedMetadataForAdvertisedNameCompletion(
        advertisedName, [weak, advertisedName, block](bool, std::shared_ptr<VXWatchPairingExtendedMetadata> metadata) {
            auto self = weak.lock();
            if (!self) return;
            // The ID is chosen inside the write block and needed again in the step after it, so
            // the two share this holder. It has its final value by then because that step is
            // queued behind the write.
            auto id = std::make_shared<KQUUID>();
            self->grabRegistryWithWriteBlockAsync([weak, advertisedName, metadata, id](const Collection& collection,
                                                                                      const SecureStore&) {
                auto self = weak.lock();
                // A pairing request reuses the active watch's record if there is one and makes a
                // new ID otherwise. Looking this up inside the write keeps an activation queued
                // earlier from being missed.
                const auto active = collection ? collection->activeDeviceID() : std::nullopt;
                *id = active.value_or(KQUUID::random());
                // Without metadata this is a null value, which the broadcast ignores, so the chip
                // ID announced last stays in place.
                const KQValue chipID = metadata ? KQValue(uint64_t(metadata->chipID())) : KQValue();
                if (self) self->broadcastActiveDeviceChipIDFrom(chipID, "received from extended pairing metadata");
                // Without metadata the product type and chip ID are removed and not left alone.
                // The record may be an older one that is being reused, and its values could
                // describe another watch.
                VXDevicePropertyDiffs properties = {
                    {VXDevicePropertyAdvertisedName, update(advertisedName)},
                    {VXDevicePropertyProductType,
                     metadata ? update(metadata->productType()) : VXDevicePropertyDiffType::remove()},
                    {VXDevicePropertyChipID, metadata ? update(chipID) : VXDevicePropertyDiffType::remove()},
                    {VXDevicePropertyPairingID, update(*id)},
                };
                // Activation may give diffs for more than one record, so its whole map is the
                // starting point. The pairing properties are then worked into the entry for this
                // watch.
                VXDeviceDiffs entries;
                if (self)
                    if (auto activation = self->_diffsForSetIsActiveWithPairingIDInCollection(true, *id, collection))
                        entries = *activation;
                // The map has one entry per pairing ID. Assigning the pairing properties directly
                // would overwrite the activation diffs for the same record, so the two sets are
                // joined first.
                VXDevicePropertyDiffs merged;
                if (auto own = entries.find(*id); own != entries.end() && own->second->diff())
                    merged = own->second->diff()->diffs();
                // Runs after the activation diffs are copied, so a pairing property would win if
                // both sets had the same key.
                for (auto& [key, diff] : properties) merged[key] = diff;
                entries[*id] = VXDeviceDiffType::initWithDiff(VXDeviceDiff::initWithDiffs(std::move(merged)),
                                                              VXDiffChangeType::Update);
                return VXDeviceCollectionDiff::initWithDiffs(std::move(entries));
            });
            // The follow-up is queued from inside the metadata callback, after the write, and so
            // cannot run before the ID has been chosen.
            self->_afterRegistryWrites([id, block] {
                if (block) block(*id);
            });
        });
}

// ---- an engine device

void VXPairingDaemon::updateVXMutableDeviceFromKWDeviceWithVXUUIDWithBlock(
    const std::shared_ptr<KWDevice>& device, const std::optional<KQUUID>& pairingID,
    std::function<void(std::optional<KQUUID>)> block) {
    // Without a given ID a new one is made, so such a call adds a record and does not look for an
    // existing one by its Bluetooth identifier.
    const KQUUID id = pairingID.value_or(KQUUID::random());
    std::string name = device ? device->name() : std::string();
    // An engine device may have no name yet. The name the state machine is pairing with stands in
    // for it, and if that is missing too, the advertised name is written as an empty string.
    if (name.empty() && activeMachine_ && activeMachine_->state())
        name = activeMachine_->state()->advertisedName().value_or("");
    // A null device is allowed. The Bluetooth identifier, address and peer are then left out, and
    // the record gets its name, its pairing ID and, if due, the fixed reading.
    const std::optional<KQUUID> bluetoothID = device ? std::optional(device->uuid()) : std::nullopt;
    const std::string address = device ? device->btAddress() : std::string();
    if (bluetoothID) bluetoothIDToPairingID_[*bluetoothID] = id;
    grabRegistryWithWriteBlockAsync([weak = kq::weakSelf(this), id, name, bluetoothID, address](
                                        const Collection& collection, const SecureStore&) {
        VXDevicePropertyDiffs diffs = {{VXDevicePropertyAdvertisedName, update(name)}, {VXDevicePropertyPairingID, update(id)}};
        if (bluetoothID) diffs[VXDevicePropertyBluetoothIdentifier] = update(*bluetoothID);
        if (auto self = weak.lock())
            self->_addRSSIIfDue(diffs, collection ? collection->objectForKeyedSubscript(id) : nullptr, kEngineDeviceRSSI,
                                name, id);
        // An empty address is not written, so an address already in the record is kept.
        if (!address.empty()) diffs[VXDevicePropertyBluetoothMACAddress] = update(address);
        return VXDeviceCollectionDiff::initWithDevice(id, std::move(diffs), VXDiffChangeType::Add);
    });
    _afterRegistryWrites([weak = kq::weakSelf(this), id, bluetoothID, device, block] {
        auto self = weak.lock();
        if (!self) return;
        if (bluetoothID) self->bluetoothIDToPairingID_[*bluetoothID] = id;
        // The peer is remembered only when the engine device has one. A peer found earlier by a
        // discovery stays in the table otherwise.
        if (device && device->peer()) self->pairingIDToBluetoothPeer_[id] = device->peer();
        if (block) block(id);
    });
}

// ---- Bluetooth paired status and the local pairing store

void VXPairingDaemon::sendQIPCBTPairRequestMessageWithCompletion(const KQUUID& pairingID, Completion completion) {
    KQLogDefault(log(), "sendQIPCBTPairRequestMessage: pairingID=%{public}@", pairingID.UUIDString());
    // Despite the name, this sends nothing itself. It records the watch as not yet paired over
    // Bluetooth; the function below sets the same property to true when it is asked to notify.
    grabRegistryWithWriteBlockAsync([pairingID](const Collection&, const SecureStore&) {
        return VXDeviceCollectionDiff::initWithDevice(
            pairingID, {{VXDevicePropertyPairingStatusBluetoothPaired, add(false)}}, VXDiffChangeType::Update);
    });
    _afterRegistryWrites([completion = std::move(completion)] {
        if (completion) completion();
    });
}

void VXPairingDaemon::createLocalPairingStoreAndNotifyPairingBeginningWithBlock(const KQUUID& pairingID, bool notify,
                                                                                std::function<void(bool)> block) {
    KQLogDefault(log(), "deviceID=%{public}@ notify=%d", pairingID.UUIDString(), notify ? 1 : 0);
    // Carries the result from the write block to the step after it. It starts as false and stays
    // so on each early return, so the block hears true only when a store path was made.
    auto made = std::make_shared<bool>(false);
    grabRegistryWithWriteBlockAsync([weak = kq::weakSelf(this), pairingID, notify, made](
                                        const Collection& collection,
                                        const SecureStore&) -> std::shared_ptr<VXDeviceCollectionDiff> {
        auto self = weak.lock();
        // The record is checked before the folder is made, so an unknown pairing ID does not leave
        // a folder behind that no record points to.
        if (!self || !collection || !collection->objectForKeyedSubscript(pairingID)) return nullptr;
        const auto path = self->makeLocalPairingStorePairingID(pairingID);
        if (!path) return nullptr;
        *made = true;
        VXDevicePropertyDiffs diffs = {{VXDevicePropertyLocalPairingDataStorePath, add(*path)}};
        // The paired status goes into the same diff as the store path, so whoever sees the watch
        // become paired over Bluetooth also finds the path in its record.
        if (notify) diffs[VXDevicePropertyPairingStatusBluetoothPaired] = add(true);
        return VXDeviceCollectionDiff::initWithDevice(pairingID, std::move(diffs), VXDiffChangeType::Update);
    });
    _afterRegistryWrites([made, block] {
        if (block) block(*made);
    });
}

// ---- storing the watch as paired

void VXPairingDaemon::setIsPairedWithPairingIDWithCompletion(bool paired, const KQUUID& pairingID,
                                                            Completion completion) {
    KQLogDefault(log(), "paired=%@ deviceID=%{public}@", std::string(paired ? "YES" : "NO"), pairingID.UUIDString());
    // Storing a watch as paired takes several steps in a fixed order: the assertion, the trigger
    // file, the paired diff, the clean-up, then the reports. The clean-up and reports follow the
    // diff because they depend on the record being paired.
    if (paired) {
        // The call waits for the main queue, so it must not be made from there. Once it returns,
        // the assertion is held, before the record is marked as paired. An assertion already held
        // is kept and not taken again.
        KQQueue::main()->sync([&] {
            if (!pairingInitialSyncSwitchAssertion_)
                pairingInitialSyncSwitchAssertion_ =
                    VXActiveDeviceAssertionManager::sharedInstance()->takeAssertionForPairingIDRequestorPIDProcessName(
                        pairingID, 0, kInitialSyncAssertionProcessName);
        });
        // The client list is emptied only if the mirror names this watch as the active one;
        // storing another watch as paired leaves it as it is.
        if (mirrorOfActiveDeviceID_ == pairingID) pairingClients_->removeAllObjects();
    }
    // The file's stamp asks the privileged daemon, which the daemon queue may not wait for.
    _offDaemonQueue(
        [weak = kq::weakSelf(this)] {
            if (auto self = weak.lock()) self->createUnpairTriggerFile(true);
        },
        nullptr);
    // Filled in by reference inside the history block and read after it, so they rely on that call
    // having finished its block before it returns.
    bool changed = false;
    uint32_t switchIndex = 0;
    size_t deviceCount = 0;
    grabHistoryWithWriteBlock([&](const auto& history, const auto&) {
        auto collection = history->deviceCollection();
        auto device = collection ? collection->objectForKeyedSubscript(pairingID) : nullptr;
        if (!device) return false;
        // The counts are taken in the same pass as the change, so the report describes the
        // registry at the moment of pairing, before the clean-up below removes records.
        switchIndex = history->switchIndex();
        deviceCount = collection->count();
        // A watch already stored as paired gets no second diff and no new paired date. With
        // changed still false, the reports are skipped too and just the clean-up and completion
        // follow.
        if (device->isPaired()) return false;
        changed = true;
        auto diff = VXDeviceCollectionDiff::initWithDevice(
            pairingID, VXMutableDevice::diffsToPair(paired, KQDate::now()), VXDiffChangeType::Update);
        return history->applyDiff(*diff) != nullptr;
    });
    // The pairing the scan was for is done: the other watches it found are strays now, though they go on
    // advertising, so the clean-up below takes their records.
    if (paired) std::erase_if(pairingIDToBluetoothPeer_, [&](const auto& entry) { return entry.first != pairingID; });
    auto weak = kq::weakSelf(this);
    // The reports wait for the clean-up to end. The count passed along is the earlier one, so
    // removed strays are still part of it.
    cleanUpDevicesWithCompletion(true, [weak, pairingID, changed, switchIndex, deviceCount,
                                        completion = std::move(completion)] {
        auto self = weak.lock();
        if (!self) return;
        if (!changed) {
            if (completion) completion();
            return;
        }
        self->_afterStoringPaired(pairingID, switchIndex, deviceCount, completion);
    });
}

void VXPairingDaemon::_afterStoringPaired(const KQUUID& pairingID, uint32_t switchIndex, size_t deviceCount,
                                         Completion completion) {
    auto state = activeMachine_ ? activeMachine_->state() : nullptr;
    // The recovery manager and the saved slot belong to the pairing the state machine is working
    // on, so they are left alone if this is some other watch.
    if (state && state->deviceID() == pairingID) {
        if (activeRecoveryManager_) activeRecoveryManager_->setDeviceID(pairingID);
        saveActiveSlotToPairedSlot();
    }
    VXVexlinPairingReporter::init()->submitPairingReportWithRegistryDeviceID(self(), pairingID);
    // Gathered under one read of the registry and copied into the block below, so the report does
    // not have to go back to the records. Each one stays empty if its property is missing or not a
    // string.
    std::optional<std::string> hardware, buildType, serial;
    int64_t enclosure = 0;
    const bool internal = isInternalInstall();
    grabRegistryWithReadBlock([&](const Collection& collection, const SecureStore& secure) {
        auto device = collection ? collection->objectForKeyedSubscript(pairingID) : nullptr;
        if (!device) return;
        auto text = [&](const char* key) -> std::optional<std::string> {
            const KQValue value = device->valueForProperty(key);
            return value.isString() ? std::optional(value.stringValue()) : std::nullopt;
        };
        hardware = text(VXDevicePropertyHWModelString);
        buildType = text(VXDevicePropertyBuildType);
        enclosure = integerOf(device->valueForProperty(VXDevicePropertyEnclosureMaterial));
        // The serial number is collected only when the phone and the watch both have an internal
        // install. The check stands after the other fields, which are reported in either case.
        if (!internal || !device->valueForProperty(VXDevicePropertyIsInternalInstall).boolValue()) return;
        KQValue number = device->valueForProperty(VXDevicePropertySerialNumber);
        // The serial number may be held as a reference into the secure store and is then resolved
        // first. If it cannot be resolved to a string, the report goes without it.
        if (auto id = number.objectAs<VXSecureDevicePropertyID>(); id && secure) number = secure->securePropertyForID(*id);
        if (number.isString()) serial = number.stringValue();
    });
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), switchIndex, deviceCount, hardware, buildType, serial,
                                  enclosure, completion] {
        auto self = weak.lock();
        if (!self) return;
        // Fetched again on the daemon queue instead of reusing the one above, since the machine
        // can change while this block waits.
        auto state = self->activeMachine_ ? self->activeMachine_->state() : nullptr;
        if (state) {
            // The state holds the publisher's counter from an earlier point, and this turns it
            // into the number of drop-outs since then. With 9 held and 12 now, 3 is stored. A
            // value of -1 is left as it is.
            if (state->qlxDisconnectCounter() != -1 && self->connectivityPublisher_)
                state->setQlxDisconnectCounter(self->connectivityPublisher_->dropoutCounter() -
                                               state->qlxDisconnectCounter());
            if (state->pairingReport() && state->pairingReport()->shouldFilePairingReport())
                state->submitPairingReportWithPairingAttemptCounterAndSwitchCounterAndPairedDeviceCountAndTrovikHardwareAndTrovikSerialAndBuildTypeAndEnclosureMaterialShouldLogOnly(
                    self->pairingAttemptCounter_, switchIndex, deviceCount, hardware, serial, buildType, enclosure,
                    false);
        }
        // Cleared after the report, which takes the counter as an argument. The next pairing then
        // counts its attempts from zero.
        self->pairingAttemptCounter_ = 0;
        if (completion) completion();
    });
}

// ---- the active-watch diffs

void VXPairingDaemon::activateDeviceWithCompletion(const KQUUID& pairingID, Completion completion) {
    auto weak = kq::weakSelf(this);
    // The diffs are worked out inside the write, against the collection of that moment. Two
    // activations queued in a row therefore each see the result of the one before and leave one
    // watch active.
    grabRegistryWithWriteBlockAsync(
        [weak, pairingID](const Collection& collection, const SecureStore&) -> std::shared_ptr<VXDeviceCollectionDiff> {
            auto self = weak.lock();
            auto entries = self ? self->_diffsForSetIsActiveWithPairingIDInCollection(true, pairingID, collection)
                                : std::nullopt;
            return entries ? VXDeviceCollectionDiff::initWithDiffs(std::move(*entries)) : nullptr;
        });
    // The clean-up is started after the activation is stored, so it judges the records with the
    // new active watch in place. The completion is passed on to it and not called here.
    _afterRegistryWrites([weak, completion = std::move(completion)] {
        if (auto self = weak.lock()) self->cleanUpDevicesWithCompletion(false, completion);
    });
}

std::optional<VXDeviceDiffs> VXPairingDaemon::_diffsForSetIsActiveWithPairingIDInCollection(
    bool active, const std::optional<KQUUID>& pairingID, const Collection& collection) {
    // Builds the changes that keep at most one watch active. With A active, activating B gives two
    // entries, one that activates B and one that deactivates A. Activating A again gives a single
    // entry with a fresh status. Both entries belong in one diff, so no reader sees two active
    // watches or none in between.
    const KQDate now = KQDate::now();
    const auto current = collection ? collection->activeDeviceID() : std::nullopt;
    VXDeviceDiffs entries;
    auto entry = [](VXDevicePropertyDiffs diffs) {
        return VXDeviceDiffType::initWithDiff(VXDeviceDiff::initWithDiffs(std::move(diffs)), VXDiffChangeType::Update);
    };
    // The status code and compatibility state describe the active watch, so they are cleared
    // together with the active flag. Otherwise the old watch would keep a status that is no longer
    // updated.
    auto deactivation = [&] {
        VXDevicePropertyDiffs diffs = VXMutableDevice::diffsToActivate(false, now);
        for (auto& [key, diff] : VXMutableDevice::diffsToClearStatusCodeAndCompatibilityState()) diffs[key] = diff;
        return entry(std::move(diffs));
    };
    if (active && pairingID) {
        VXDevicePropertyDiffs diffs;
        // A watch that is already active gets no activation diffs, so its time of activation is
        // not moved to now. Its status code and compatibility state are still written below.
        if (current != pairingID) diffs = VXMutableDevice::diffsToActivate(true, now);
        for (auto& [key, diff] : VXMutableDevice::diffsToSetStatusCode(statusCode(), compatibilityState()))
            diffs[key] = diff;
        entries[*pairingID] = entry(std::move(diffs));
        if (current && current != pairingID) entries[*current] = deactivation();
    } else if (pairingID) {
        // The named watch is deactivated without a check that it was the active one, and no other
        // watch takes its place.
        entries[*pairingID] = deactivation();
    } else if (current) {
        // With no pairing ID the current active watch is deactivated, whatever the active flag
        // says.
        entries[*current] = deactivation();
    }
    // Tells callers that there is nothing to write, so they can pass on a null diff instead of an
    // empty one. It happens when no ID is given and no watch is active.
    if (entries.empty()) return std::nullopt;
    return entries;
}

std::optional<VXDeviceDiffs> VXPairingDaemon::_diffsForSetIsActiveWithPairingID(bool active,
                                                                                const std::optional<KQUUID>& pairingID) {
    // Uses the collection as it is now. Code already inside a write block calls the variant above
    // with the collection it was given, so that it works on the state it is changing.
    return _diffsForSetIsActiveWithPairingIDInCollection(active, pairingID, collection());
}

std::shared_ptr<VXDeviceCollectionDiff> VXPairingDaemon::_getSetIsActiveDiffWithIsActiveWithPairingID(
    bool active, const std::optional<KQUUID>& pairingID) {
    // Wraps the entries in a collection diff, with null standing for nothing to change.
    auto entries = _diffsForSetIsActiveWithPairingID(active, pairingID);
    return entries ? VXDeviceCollectionDiff::initWithDiffs(std::move(*entries)) : nullptr;
}

// ---- look-ups

void VXPairingDaemon::setPairingIDForBluetoothID(const KQUUID& pairingID, const KQUUID& bluetoothID) {
    // Changes the look-up table alone, not a record. The entry lasts until the next mirror update
    // rebuilds the table from the records.
    bluetoothIDToPairingID_[bluetoothID] = pairingID;
}

void VXPairingDaemon::getPairedPairingIDForBluetoothIDCompletion(const KQUUID& bluetoothID,
                                                                std::function<void(std::optional<KQUUID>)> completion) {
    // Searches the records and not the look-up table, which can also hold watches whose record is
    // not stored yet. The paired flag is not checked, so an unpaired record with this identifier
    // matches as well.
    std::optional<KQUUID> found;
    grabRegistryWithReadBlock([&](const Collection& collection, const SecureStore&) {
        if (!collection) return;
        collection->enumerateDevices([&](const KQUUID& id, const std::shared_ptr<const VXDevice>& device) {
            const KQValue stored = device->valueForProperty(VXDevicePropertyBluetoothIdentifier);
            // The first match is kept if two records carry the same identifier.
            if (!found && stored.isUUID() && stored.uuidValue() == bluetoothID) found = id;
        });
    });
    // The answer comes through the daemon queue even though it is known already, so the completion
    // does not run inside this call. An empty value means no record matched.
    daemonQueue()->dispatchAsync([completion, found] {
        if (completion) completion(found);
    });
}

std::optional<KQUUID> VXPairingDaemon::_bluetoothIDFromPairingID(const std::optional<KQUUID>& pairingID) {
    if (!pairingID) return std::nullopt;
    // Holding the collection in a local keeps it alive while the device is looked up, even if the
    // registry moves to a new one. An unknown pairing ID and a record without a UUID both give no
    // value.
    auto current = collection();
    auto device = current ? current->objectForKeyedSubscript(*pairingID) : nullptr;
    const KQValue id = device ? device->valueForProperty(VXDevicePropertyBluetoothIdentifier) : KQValue();
    return id.isUUID() ? std::optional(id.uuidValue()) : std::nullopt;
}

std::optional<KQUUID> VXPairingDaemon::_bluetoothIDOfActiveStateMachineDevice() {
    // Starts from the watch the state machine works on, which need not be the one marked active in
    // the registry. A missing machine, state or device ID gives no value.
    return _bluetoothIDFromPairingID(activeMachine_ && activeMachine_->state() ? activeMachine_->state()->deviceID()
                                                                               : std::nullopt);
}

// ---- the paired-state counters

void VXPairingDaemon::updateIsPairedTallyDKey() {
    // The timer is made on the first call and its handler calls this function again. Later calls
    // find it in place and just report, so calling this often does not add timers.
    if (!isPairedTallyTimer_) {
        isPairedTallyTimer_ = KQTimerSource::create(daemonQueue()->queue(), KQClockKind::Uptime, kTallyIntervalSeconds,
                                                    kTallyIntervalSeconds, 0);
        // The handler holds the daemon weakly. The daemon owns the timer, so a strong reference
        // here would keep both alive for good.
        isPairedTallyTimer_->setEventHandler([weak = kq::weakSelf(this)] {
            if (auto self = weak.lock()) self->updateIsPairedTallyDKey();
        });
        isPairedTallyTimer_->resume();
    }
    // These are the values reported when there is no collection. A watch that is active but has no
    // build string also counts under "none".
    bool paired = false;
    std::string build = "none";
    grabRegistryWithReadBlock([&](const Collection& collection, const SecureStore&) {
        if (!collection) return;
        paired = collection->paired();
        auto active = collection->activeDevice();
        const KQValue version = active ? active->valueForProperty(VXDevicePropertySystemBuildVersion) : KQValue();
        if (version.isString()) build = version.stringValue();
    });
    KQAggregateCounters::setValue("com.orvane.VeskaRegistry.isPaired", paired ? 1 : 0);
    // The build is part of the key, so each build has a counter of its own. Build 20A1 would set
    // the key ending in pairedDeviceBuild.20A1 to 1.
    KQAggregateCounters::setValue("com.orvane.veskaregistry.pairedDeviceBuild." + build, 1);
}
