// Device properties between the phone and the active watch, over the class C
// device-link service, and the device-link data copied into the registry.

#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/kits/registry/VXSecureDevicePropertyStore.h"
#include "platform/log/KQLog.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/daemon/VXTethraFacade.h"
#include "registry/devicelink/VXImmutableQLXDevice.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/devicelink/wire/VXDeviceProperties.h"
#include "registry/statemachine/VXStateMachine.h"
#include "registry/statemachine/VXStateMachineState.h"
#include "registry/store/VXLocalPropertyMonitor.h"
#include "registry/store/VXOSTransaction.h"

namespace {
KQLogHandle log() { return vx_daemon_log(); }
std::shared_ptr<VXQueue> daemonQueue() { return VXQueue::registryDaemonQueue(); }
// The largest signed 64-bit value marks a version number the device link did not report. The
// compatibility code below treats it apart from 0, which makes it fall back to the pairing
// protocol version.
constexpr uint64_t kNotReported = 0x7FFFFFFFFFFFFFFFull;

// A property set as the watch's data writes it (change type 1).
std::shared_ptr<VXDevicePropertyDiffType> setDiff(KQValue value) {
    return VXDevicePropertyDiffType::initWithDiff(VXDevicePropertyDiff::initWithValue(std::move(value)),
                                                  VXDiffChangeType::Update);
}

// Gives no value both for a null device and for a record whose Bluetooth identifier is missing or
// is not a UUID. Such a record therefore cannot equal the real identifier a look-up compares it
// with.
std::optional<KQUUID> bluetoothIDOf(const std::shared_ptr<const VXDevice>& device) {
    if (!device) return std::nullopt;
    const KQValue value = device->valueForProperty(VXDevicePropertyBluetoothIdentifier);
    return value.isUUID() ? std::optional<KQUUID>(value.uuidValue()) : std::nullopt;
}
}  // namespace

// Made on first use and then kept, so later callers get the same monitor along with the observers
// already added to it.
std::shared_ptr<VXLocalPropertyMonitor> VXPairingDaemon::localPropertyMonitor() {
    if (!localProperties_) localProperties_ = VXLocalPropertyMonitor::init();
    return localProperties_;
}

void VXPairingDaemon::initLocalProperties() {
    auto monitor = localPropertyMonitor();
    auto observer = std::static_pointer_cast<VXLocalPropertyMonitorObserver>(self());
    // Removing first keeps a repeated call from leaving the daemon registered twice, which would
    // send each change twice.
    monitor->removePropertyObserver(observer);
    monitor->addPropertyObserver(observer);
}

// ---- phone to watch

void VXPairingDaemon::localMonitorPropertiesDidChangeThisIsAllOfThem(const std::shared_ptr<VXLocalPropertyMonitor>&,
                                                                     const KQDictionary& properties, bool all) {
    // The full set, still to go out, carries this change.
    if (initRemoteProperties_) return;
    // The incoming dictionary is const, so the workaround's version goes into a copy. It replaces
    // a compatibility version already among the changes and adds one if there is none.
    KQDictionary toSend = properties;
    if (version4CompatibilityWorkaround())
        toSend.set(VXDevicePropertyPairingCompatibilityVersion, KQValue(maxPairingCompatibilityVersion()));
    qlxSendPropertiesThisIsAllOfThem(toSend, all);
}

// Carries both partial updates and the full set to the watch. The two differ in what the result
// does: a full set feeds the state machine with an event, while a partial one at most logs a
// failure.
void VXPairingDaemon::qlxSendPropertiesThisIsAllOfThem(const KQDictionary& properties, bool all) {
    // An empty dictionary ends here, even when it is marked as the full set, so it raises neither
    // of the two events below.
    if (properties.empty()) return;
    KQLogDefault(log(), "Sending properties: %@", KQValue(properties).description());
    // Read before the hop to the daemon queue, so the update stays addressed to the watch that was
    // active when it was asked for, even if another becomes active while the block waits.
    const auto bluetoothID = _bluetoothIDOfActiveDevice();
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), properties, all, bluetoothID] {
        auto self = weak.lock();
        if (!self) return;
        // Both are needed: the identifier names the receiver and the class C service does the
        // sending. With either one absent the update is logged and dropped, and no result block
        // runs.
        if (!bluetoothID || !self->qlxServiceClassC_) {
            KQLogError(log(), "Can't send property update because no active device");
            return;
        }
        self->qlxServiceClassC_->sendPropertyChangesIsAllPropertiesToQLXBTUUIDWithSentBlock(
            properties, all, *bluetoothID, [weak, all, bluetoothID](bool sent) {
                auto self = weak.lock();
                if (!self) return;
                // A partial update ends here, whatever its result. The events below stand for the
                // first full exchange of properties, which a later small change must not report
                // again.
                if (!all) {
                    if (!sent) KQLogDefault(log(), "Property update failed to send");
                    return;
                }
                // A result for a watch that is no longer the active one is not this watch's milestone.
                if (self->_bluetoothIDOfActiveDevice() != bluetoothID) return;
                // Success and failure both move the state machine, so a pairing that waits for the
                // full set learns of either. The phone migrator is told of success alone.
                self->processEvent(sent ? "initialPropertiesSent" : "initialPropertiesSendFailure");
                if (sent) self->neighbours_->phoneMigratorPropertiesSent();
            });
    });
}

// Picks between two ways of sending. Once the full set has been asked for, a call just polls the
// monitor for changes; until then, it tries to send everything and puts that off if the phone or
// the link is not ready.
void VXPairingDaemon::refreshPropertyCache() {
    auto monitor = localPropertyMonitor();
    if (!initRemoteProperties_) {
        KQLogDefault(log(), "refreshPropertyCache: Sending an incremental property update.");
        monitor->pollProperties();
        return;
    }
    auto classC = qlxServiceClassC_ ? qlxServiceClassC_->defaultPairedDevice() : nullptr;
    // The flag is still set when this returns, so a later call takes the same path and tries
    // again. Changes reported by the monitor meanwhile are held back, because the full set will
    // contain them.
    if (!isDeviceUnlocked() || !classC || !classC->isConnected()) {
        KQLogDefault(log(),
                     "refreshPropertyCache: Deferring sending all the device properties because the device is "
                     "pre-first unlock or QLX is not paired or not connected.");
        return;
    }
    // The flag must be cleared before the monitor is refreshed. The change handler above returns
    // early while it is set, so the full set would be thrown away there.
    initRemoteProperties_ = false;
    KQLogDefault(log(), "refreshPropertyCache: QLX is paired and connected! Sending all the properties now.");
    monitor->registerForNotifications();
    monitor->refreshPropertyCache();
}

void VXPairingDaemon::remoteObjectReceivedPropertyRequest(const std::shared_ptr<VXRemoteObjectClassC>& service,
                                                          const VXRemoteObjectMessageRef& requestIdentifier,
                                                          const std::optional<KQUUID>&) {
    // Answers with the monitor's whole dictionary, tied to the request by its identifier. This
    // path does not look at the flag for the first full set, nor does it raise an event, and no
    // block is given for the result.
    if (!service) return;
    service->sendPropertyResponseWithTimeout(std::nullopt, localPropertyMonitor()->properties(), requestIdentifier,
                                             nullptr);
}

// ---- watch to phone

std::shared_ptr<const VXDevice> VXPairingDaemon::_deviceFromQLXBTUUID(const std::optional<KQUUID>& bluetoothID) {
    return _deviceFromQLXBTUUIDInCollection(collection(), bluetoothID);
}

std::shared_ptr<const VXDevice> VXPairingDaemon::_deviceFromQLXBTUUIDInCollection(
    const Collection& current, const std::optional<KQUUID>& bluetoothID) {
    if (!current) return nullptr;
    // A message without an originator is taken to come from the active watch. The result can still
    // be null, when the collection has no active device.
    if (!bluetoothID) {
        KQLogDefault(log(), "QLX has no originator for message, assuming active device");
        return current->activeDevice();
    }
    std::shared_ptr<const VXDevice> found;
    // The enumeration goes over the whole collection, so the test on found keeps the first match
    // and ignores a later record with the same identifier.
    current->enumerateDevices([&](const KQUUID&, const std::shared_ptr<const VXDevice>& device) {
        if (!found && bluetoothIDOf(device) == bluetoothID) found = device;
    });
    return found;
}

void VXPairingDaemon::remoteObjectReceivedPropertyChanges(const std::shared_ptr<VXRemoteObjectClassC>&,
                                                          const KQDictionary& properties, bool isAllProperties,
                                                          const std::optional<KQUUID>& fromQLXBTUUID) {
    // Only the pairing ID leaves the read block. The write happens later, perhaps much later if
    // the phone is still locked, and must then go to the record as it stands at that time, not to
    // a copy taken now.
    std::optional<KQUUID> pairingID;
    grabRegistryWithReadBlock([&](const Collection& collection, const SecureStore&) {
        if (auto device = _deviceFromQLXBTUUIDInCollection(collection, fromQLXBTUUID)) pairingID = device->pairingID();
    });
    if (!pairingID) {
        KQLogError(log(), "Property update received from unknown remote device BTUUID is %{public}@ will not update properties",
                   fromQLXBTUUID ? fromQLXBTUUID->UUIDString() : std::string("(null)"));
        return;
    }
    // The store path names a folder of this phone that a later deletion follows: the watch never sets it.
    KQDictionary accepted = properties;
    // The entry is taken out of a copy and the rest of the update still goes through, so one
    // refused property does not cost the watch its other values.
    if (accepted.contains(VXDevicePropertyLocalPairingDataStorePath)) {
        KQLogError(log(), "Dropping %{public}@ from the watch's property update", std::string(VXDevicePropertyLocalPairingDataStorePath));
        accepted.remove(VXDevicePropertyLocalPairingDataStorePath);
    }
    auto weak = kq::weakSelf(this);
    // The transaction marks received properties that are not stored yet, and the counter says how
    // many updates hold it. Both are touched on the daemon queue. This block is queued before the
    // write is, so the count goes up before the matching decrement after the write can run.
    daemonQueue()->dispatchAsync([weak] {
        auto self = weak.lock();
        if (!self) return;
        if (!self->receivedPropertiesTransaction_)
            self->receivedPropertiesTransaction_ = VXOSTransaction::transactionWithName("unsavedreceivedproperties");
        ++self->receivedPropertiesTransactionRefCounter_;
    });
    // Nothing of the watch is written before the phone's first unlock.
    VXQueue::firstUnlockQueue()->dispatchAsync([weak, pairingID, accepted, isAllProperties] {
        auto self = weak.lock();
        if (!self) return;
        // The true pairs with the increment above: it tells the shared writer to give this
        // update's count back once the write is through.
        self->_updateDeviceIDWithProperties(*pairingID, accepted, true, [weak, isAllProperties] {
            auto self = weak.lock();
            if (!self) return;
            // A partial update is stored like a full one but stops here, because what follows
            // marks the end of the first exchange and moves the state machine.
            if (!isAllProperties) {
                KQLogDefault(log(), "Property update received from remote device (partial properties)");
                return;
            }
            KQLogDefault(log(), "Full set of properties received from remote device");
            KQTracePoint(0x2BBA01B0);
            if (self->kw_) self->kw_->propertiesReceived();
            self->neighbours_->phoneMigratorPropertiesReceived();
            self->processEvent("initialPropertiesReceived");
        });
    });
}

// The entry for callers that hold no count on the received-properties transaction. Passing false
// keeps their writes from releasing a transaction that a watch update still needs.
void VXPairingDaemon::updateDeviceIDWithPropertiesWithCompletion(const KQUUID& pairingID,
                                                                 const KQDictionary& properties,
                                                                 Completion completion) {
    _updateDeviceIDWithProperties(pairingID, properties, false, std::move(completion));
}

// Turns a plain dictionary into property diffs for one record. The conversion runs inside the
// write block because it needs the secure store, and the follow-up runs on the daemon queue after
// the write.
void VXPairingDaemon::_updateDeviceIDWithProperties(const KQUUID& pairingID, const KQDictionary& properties,
                                                    bool counted, Completion completion) {
    grabRegistryWithWriteBlockAsync(
        [pairingID, properties](const Collection&, const SecureStore& secure) -> std::shared_ptr<VXDeviceCollectionDiff> {
            // No diff means nothing is written, yet the follow-up below is queued separately, so
            // the completion and the count are still dealt with.
            if (properties.empty()) return nullptr;
            VXDevicePropertyDiffs diffs;
            for (const auto& [key, original] : properties) {
                if (!key.isString()) continue;
                const std::string name = key.stringValue();
                KQValue value = original;
                // A paired date may arrive as a number of seconds since the reference date. It is
                // turned into a date here, before the storing step, so the record holds the same
                // type as for a date set on the phone.
                if (name == VXDevicePropertyPairedDate && value.isNumber())
                    value = KQValue(KQDate::dateWithTimeIntervalSinceReferenceDate(value.doubleValue()));
                // A property that is not a history property has its value put in the secure store,
                // and the record gets what the store returns in its place. Readers must resolve it
                // before use. A null skips this, since it asks for a removal and has no value to
                // keep.
                if (!value.isNull() && !VXIsHistoryDeviceProperty(name) && secure)
                    value = KQValue(secure->storeSecureProperty(value));
                // A null in the dictionary means delete: an entry with a name and a null becomes a
                // removal, not a stored null. A property that is absent from the dictionary gets
                // no diff and keeps its value, even when the update is marked as the full set.
                if (value.isNull() || value.isNil())
                    diffs[name] = VXDevicePropertyDiffType::remove();
                else
                    diffs[name] = setDiff(value);
            }
            return VXDeviceCollectionDiff::initWithDevice(pairingID, std::move(diffs), VXDiffChangeType::Update);
        });
    _afterRegistryWrites([weak = kq::weakSelf(this), counted, completion = std::move(completion)] {
        auto self = weak.lock();
        // With two updates under way the counter is 2. The first to finish brings it to 1 and the
        // transaction stays, the second brings it to 0 and releases it. The clamp keeps the
        // counter from going below zero.
        if (self && counted && --self->receivedPropertiesTransactionRefCounter_ <= 0) {
            self->receivedPropertiesTransactionRefCounter_ = 0;
            self->receivedPropertiesTransaction_.reset();
        }
        if (completion) completion();
    });
}

// ---- device-link data into the registry

void VXPairingDaemon::_updatePairedDevicePropertiesFromQLXDeviceCompletion(const VXImmutableQLXDeviceRef& qlxDevice,
                                                                          Completion completion) {
    auto weak = kq::weakSelf(this);
    std::optional<std::string> cloudIdentifier;
    // The cloud identifier and the state machine's state are fetched before the write is queued,
    // so the block works with the pair that held at the time of the call.
    if (qlxDevice && qlxServiceCloud_) cloudIdentifier = qlxServiceCloud_->qlxDeviceIdentifierForBTUUID(qlxDevice->kquuid());
    auto state = activeMachine_ ? activeMachine_->state() : nullptr;
    grabRegistryWithWriteBlockAsync([weak, qlxDevice, cloudIdentifier, state](
                                        const Collection& collection,
                                        const SecureStore& secure) -> std::shared_ptr<VXDeviceCollectionDiff> {
        if (!qlxDevice) return nullptr;
        auto device = _deviceFromQLXBTUUIDInCollection(collection, qlxDevice->kquuid());
        if (!device) {
            KQLogError(log(), "No matching VXDevice found for QLXDevice %{public}@", qlxDevice->kquuid().UUIDString());
            return nullptr;
        }
        KQLogDefault(log(),
                     "QLXDevice properties: modelIdentifier=%{public}@ productName=%{public}@ productVersion=%{public}@ "
                     "productBuildVersion=%{public}@ name=%@ deviceColor=%{public}@ enclosureColor=%{public}@ "
                     "compatibilityVersion=%lld-%lld ppv=%lld",
                     qlxDevice->modelIdentifier(), qlxDevice->productName(), qlxDevice->productVersion(),
                     qlxDevice->productBuildVersion(), qlxDevice->name(), qlxDevice->deviceColor(),
                     qlxDevice->enclosureColor(), static_cast<long long>(qlxDevice->minCompatibilityVersion()),
                     static_cast<long long>(qlxDevice->maxCompatibilityVersion()),
                     static_cast<long long>(qlxDevice->pairingProtocolVersion()));
        VXDevicePropertyDiffs diffs;
        auto set = [&](const char* key, KQValue value) { diffs[key] = setDiff(std::move(value)); };
        // An empty string counts as not reported and is skipped, so a device that leaves a field
        // out does not wipe the value already in the record.
        auto setString = [&](const char* key, const std::string& value) {
            if (!value.empty()) set(key, KQValue(value));
        };
        setString(VXDevicePropertySystemName, qlxDevice->productName());
        setString(VXDevicePropertySystemVersion, qlxDevice->productVersion());
        // The build is read from the record before this write changes it. The comparison near the
        // end needs the old value to tell an updated watch from one seen with the same build.
        const KQValue oldBuildValue = device->valueForProperty(VXDevicePropertySystemBuildVersion);
        const std::string newBuild = qlxDevice->productBuildVersion();
        if (!newBuild.empty()) {
            set(VXDevicePropertySystemBuildVersion, KQValue(newBuild));
            if (state) state->setRemoteDeviceBuild(newBuild);
        }
        setString(VXDevicePropertyColor, qlxDevice->deviceColor());
        setString(VXDevicePropertyEnclosureColor, qlxDevice->enclosureColor());
        // The record holds a secure-store reference, so it is resolved and compared as text.
        // Storing only a changed identifier avoids a new secure entry on each refresh of the same
        // watch.
        if (cloudIdentifier && secure) {
            const KQValue stored = secure->resolve(device->valueForProperty(VXDevicePropertyMigrationQLXCloudIdentifier));
            if (!stored.isString() || stored.stringValue() != *cloudIdentifier)
                set(VXDevicePropertyMigrationQLXCloudIdentifier,
                    KQValue(secure->storeSecureProperty(KQValue(*cloudIdentifier))));
        }
        const uint64_t maximum = qlxDevice->maxCompatibilityVersion();
        const uint64_t minimum = qlxDevice->minCompatibilityVersion();
        const uint64_t protocol = qlxDevice->pairingProtocolVersion();
        // The maximum wins when it is a real number. A maximum of 14 gives 14; a maximum of 0 with
        // protocol version 5 gives 5. A maximum that was not reported gives no version at all,
        // whatever the protocol version is, and the stored ones stay.
        std::optional<uint64_t> version;
        if (maximum != kNotReported && maximum != 0)
            version = maximum;
        else if (maximum == 0 && protocol != kNotReported)
            version = protocol;
        if (version) {
            set(VXDevicePropertyPairingCompatibilityVersion, KQValue(*version));
            set(VXDevicePropertyMaxPairingCompatibilityVersion, KQValue(*version));
            // This is the maximum from before this write, since the diffs are not applied yet. If
            // it was 14 and the watch now reports 15, the marketing version kept for the old
            // software is removed. With no earlier number, or an equal one, it stays.
            const KQValue held = device->valueForProperty(VXDevicePropertyMaxPairingCompatibilityVersion);
            if (held.isNumber() && held.unsignedValue() != *version)
                diffs[VXDevicePropertyMarketingVersion] = VXDevicePropertyDiffType::remove();
        }
        // The minimum follows the same rule by itself, so it can be updated when the maximum is
        // not. A minimum of 0 with protocol version 5 is stored as 5.
        if (minimum != kNotReported && minimum != 0)
            set(VXDevicePropertyMinPairingCompatibilityVersion, KQValue(minimum));
        else if (minimum == 0 && protocol != kNotReported)
            set(VXDevicePropertyMinPairingCompatibilityVersion, KQValue(protocol));
        const auto pairingID = device->pairingID();
        // The alert needs a paired watch and a known earlier build that differs from the new one.
        // The first build stored for a watch therefore raises none, nor does a refresh that
        // reports the same build.
        if (oldBuildValue.isString() && !newBuild.empty() && device->isPaired() && oldBuildValue.stringValue() != newBuild) {
            daemonQueue()->dispatchAsync([weak, newBuild, oldBuild = oldBuildValue.stringValue()] {
                if (auto self = weak.lock())
                    self->presentWatchWasUpdatedAlertIfNeededForNewBuildVersionOldBuildVersion(newBuild, oldBuild);
            });
        }
        // The diff is addressed by pairing ID, so a record without one cannot be updated.
        if (!pairingID) return nullptr;
        return VXDeviceCollectionDiff::initWithDevice(*pairingID, std::move(diffs), VXDiffChangeType::Update);
    });
    // Queued apart from the write above, so the completion also runs when no record matched or
    // there was no device.
    _afterRegistryWrites([completion = std::move(completion)] {
        if (completion) completion();
    });
}

// ---- the watch-support daemons

void VXPairingDaemon::enableDaemons() {
    // The reply is asked for on the daemon queue, where the service and the state machine are
    // used. Redelivery is requested before the event, so the request is already made when the
    // state machine moves on.
    neighbours_->rootCommanderEnableVeskaDaemons(true, daemonQueue()->queue(), [weak = kq::weakSelf(this)](KQErrorRef) {
        auto self = weak.lock();
        if (!self) return;
        if (self->qlxService_) self->qlxService_->redeliverMessages();
        self->processEvent("daemonsEnabled");
    });
}
