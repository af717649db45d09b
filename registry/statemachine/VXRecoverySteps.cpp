#include "registry/statemachine/VXRecoverySteps.h"

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/devicelink/QLXLocalPairing.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/kits/backup/JXManager.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJHealthStore.h"
#include "registry/statemachine/VXRootCommander.h"
#include "registry/store/VXAccountsManager.h"

KQ_REGISTER_SECURE_CODING(VXRecoveryStepDisableDaemons)
KQ_REGISTER_SECURE_CODING(VXRecoveryStepResetNVRAM)
KQ_REGISTER_SECURE_CODING(VXRecoveryStepTriggerHealthSync)
KQ_REGISTER_SECURE_CODING(VXRecoveryStepDeleteAccounts)
KQ_REGISTER_SECURE_CODING(VXRecoveryStepNimbrelDeletePaymentCards)
KQ_REGISTER_SECURE_CODING(VXRecoveryStepQLXUnpairStart)
KQ_REGISTER_SECURE_CODING(VXRecoveryStepQLXFinalize)
KQ_REGISTER_SECURE_CODING(VXRecoveryStepQuarrowReset)
KQ_REGISTER_SECURE_CODING(VXRecoveryStepQLXUnpair)
KQ_REGISTER_SECURE_CODING(VXRecoveryStepQLXUnpairStartQS)
KQ_REGISTER_SECURE_CODING(VXRecoveryStepUnpairBluetooth)
KQ_REGISTER_SECURE_CODING(VXRecoveryStepQLXFinalizeQS)
KQ_REGISTER_SECURE_CODING(VXRecoveryStepDeletePairingStore)
KQ_REGISTER_SECURE_CODING(VXRecoveryStepBackup)
KQ_REGISTER_SECURE_CODING(VXRecoveryStepObliterate)

namespace {

// Classes by name: the remote unpair step lives in another library and may be absent.
VXRecoveryStep::ClassSet classesNamed(std::initializer_list<const char*> names) {
    VXRecoveryStep::ClassSet classes;
    for (const char* name : names) {
        if (const KQClass* cls = KQClass::named(name)) classes.insert(cls);
    }
    return classes;
}

void report(const std::weak_ptr<VXRecoveryManagerStepDelegate>& weak, const std::shared_ptr<VXRecoveryStep>& step) {
    if (auto delegate = weak.lock()) delegate->stepFinished(step);
}

KQQueueRef completionQueue() { return KQQueue::global(KQQoS::UserInitiated); }

std::string errorText(const KQErrorRef& error) { return error ? error->description() : std::string("(null)"); }

// The run-time lookups of the soft-linked clients: made once, kept (a test
// reset forgets them with the other shared instances).
class VXSoftLinkedClasses : public KQObject {
    KQ_CLASS(VXSoftLinkedClasses, KQObject)

public:
    static std::shared_ptr<VXSoftLinkedClasses> shared() {
        return KQShared<VXSoftLinkedClasses>::get([] { return std::shared_ptr<VXSoftLinkedClasses>(new VXSoftLinkedClasses()); });
    }
    const KQClass* companionAgentConnection() {
        std::call_once(agentOnce_, [this] {
            agent_ = lookUp(QAFCompanionAgentConnectionClassName);
            if (!agent_) KQLogError(vx_daemon_log(), "Soft link of %{public}s failed", QAFCompanionAgentConnectionClassName);
        });
        return agent_;
    }
    const KQClass* backupManager() {
        std::call_once(backupOnce_, [this] { backup_ = lookUp(JXManagerClassName); });
        return backup_;
    }

protected:
    VXSoftLinkedClasses() = default;

private:
    static const KQClass* lookUp(const char* name) {
        const KQClass* cls = KQClass::named(name);
        return cls && cls->canCreate() ? cls : nullptr;
    }
    std::once_flag agentOnce_, backupOnce_;
    const KQClass* agent_ = nullptr;
    const KQClass* backup_ = nullptr;
};

}  // namespace

// ---- kinds

bool VXRecoveryClassOnlyStep::isEqual(const KQObject& other) const {
    return &other == this || other.isKindOfClass(objectClass());
}

void VXRecoveryIdentifiedStep::encodeWithCoder(KQCoder& coder) const {
    if (auto id = deviceID()) coder.encodeObjectForKey(KQValue(*id), "deviceID");
}

bool VXRecoveryIdentifiedStep::isEqual(const KQObject& other) const {
    if (&other == this) return true;
    auto* step = kq::as<const VXRecoveryIdentifiedStep>(&other);
    if (!step || step->objectClass() != objectClass()) return false;
    auto mine = deviceID();
    return mine && mine == step->deviceID();
}

uint64_t VXRecoveryIdentifiedStep::hash() const {
    auto id = deviceID();
    return id ? id->hash() : 0;
}

std::optional<KQUUID> VXRecoveryIdentifiedStep::deviceID() const {
    std::lock_guard lock(mutex_);
    return deviceID_;
}

void VXRecoveryIdentifiedStep::setDeviceID(const std::optional<KQUUID>& deviceID) {
    std::lock_guard lock(mutex_);
    deviceID_ = deviceID;
}

std::optional<KQUUID> VXRecoveryIdentifiedStep::decodeDeviceID(KQCoder& coder) {
    KQValue value = coder.decodeObjectOfClassForKey(KQValueClasses::uuid(), "deviceID");
    if (!value.isUUID()) return std::nullopt;
    return value.uuidValue();
}

KQValue VXRecoveryIdentifiedStep::migrateDeviceID(const KQDictionary& parameters) {
    KQValue uuid = parameters.get("bluetoothUUID");
    if (!uuid.isUUID() || uuid.uuidValue() == deviceID()) return {};
    setDeviceID(uuid.uuidValue());
    return KQValue::null();
}

std::string VXRecoveryIdentifiedStep::describe(const char* format) const {
    auto id = deviceID();
    return KQFormat(format, className(), id ? id->UUIDString() : std::string("(null)"));
}

// ---- class-only steps

#define VX_CLASS_ONLY_FACTORIES(Name)                                          \
    std::shared_ptr<Name> Name::init() { return std::shared_ptr<Name>(new Name()); }               \
    std::shared_ptr<Name> Name::initWithCoder(KQCoder&) { return init(); }

VX_CLASS_ONLY_FACTORIES(VXRecoveryStepDisableDaemons)
VX_CLASS_ONLY_FACTORIES(VXRecoveryStepResetNVRAM)
VX_CLASS_ONLY_FACTORIES(VXRecoveryStepTriggerHealthSync)
VX_CLASS_ONLY_FACTORIES(VXRecoveryStepDeleteAccounts)
VX_CLASS_ONLY_FACTORIES(VXRecoveryStepNimbrelDeletePaymentCards)
VX_CLASS_ONLY_FACTORIES(VXRecoveryStepQLXUnpairStart)
VX_CLASS_ONLY_FACTORIES(VXRecoveryStepQLXFinalize)
VX_CLASS_ONLY_FACTORIES(VXRecoveryStepQuarrowReset)

#undef VX_CLASS_ONLY_FACTORIES

double VXRecoveryStepDisableDaemons::start(const std::shared_ptr<VXRecoveryManagerStepDelegate>& delegate) {
    auto step = selfStep();
    VXRootCommander::init()->enableVeskaDaemonsWithBoolWithQueueWithCompletion(
        false, nullptr, [delegate, step](KQErrorRef) { delegate->stepFinished(step); });
    return 10;
}

std::optional<VXRecoveryStep::ClassSet> VXRecoveryStepDisableDaemons::dependencies() const {
    return classesNamed({"VXRecoveryStepBackup", "VXRecoveryStepTriggerHealthSync", "VXRecoveryStepQuarrowReset",
                         "VXRecoveryStepNimbrelDeletePaymentCards", "VXRecoveryStepDeleteAccounts"});
}

double VXRecoveryStepResetNVRAM::start(const std::shared_ptr<VXRecoveryManagerStepDelegate>&) {
    KQLogDefault(vx_daemon_log(), "VXRecovery: NVRAM reset not implemented on companion or simulator");
    return 0;
}

double VXRecoveryStepTriggerHealthSync::start(const std::shared_ptr<VXRecoveryManagerStepDelegate>& delegate) {
    auto step = selfStep();
    XJHealthStore::init()->forceVeskaSyncWithPullRequestCompletion(
        true, [delegate, step](bool, KQErrorRef) { delegate->stepFinished(step); });
    return 20;
}

std::optional<VXRecoveryStep::ClassSet> VXRecoveryStepTriggerHealthSync::dependencies() const {
    return classesNamed({"VXRecoveryStepQLXUnpairStartQS"});
}

double VXRecoveryStepDeleteAccounts::start(const std::shared_ptr<VXRecoveryManagerStepDelegate>& delegate) {
    auto step = selfStep();
    VXAccountsManager::sharedInstance()->signOutAccountsWithKillQueueCompletion(
        true, KQQueue::main(), [delegate, step](const KQErrorRef&) { delegate->stepFinished(step); });
    return 60;
}

std::optional<VXRecoveryStep::ClassSet> VXRecoveryStepDeleteAccounts::dependencies() const {
    return classesNamed({"VXRecoveryStepQLXUnpairStartQS"});
}

double VXRecoveryStepNimbrelDeletePaymentCards::start(const std::shared_ptr<VXRecoveryManagerStepDelegate>& delegate) {
    const KQClass* cls = VXSoftLinkedClasses::shared()->companionAgentConnection();
    if (!cls) {
        KQLogDefault(vx_daemon_log(), "VXRecovery: Failed to soft link VeskaCardvane QAFCompanionAgentConnection");
        return 0;
    }
    auto object = cls->create();
    auto* connection = dynamic_cast<QAFCompanionAgentConnectionProtocol*>(object.get());
    if (!connection) {
        KQLogDefault(vx_daemon_log(), "VXRecovery: Failed to create VeskaCardvane QAFCompanionAgentConnection");
        return 0;
    }
    {
        std::lock_guard lock(mutex_);
        connection_ = object;
    }
    auto step = selfStep();
    connection->handlePendingUnpairingWithCompletion([delegate, step](KQErrorRef) {
        KQLogDefault(vx_daemon_log(), "VXRecovery: Nimbrel card deletion complete");
        delegate->stepFinished(step);
    });
    return 20;
}

void VXRecoveryStepNimbrelDeletePaymentCards::invalidate() {
    std::lock_guard lock(mutex_);
    connection_.reset();
}

double VXRecoveryStepQLXUnpairStart::start(const std::shared_ptr<VXRecoveryManagerStepDelegate>&) { return 0; }

KQValue VXRecoveryStepQLXUnpairStart::migrateWithDictionary(const KQDictionary& parameters) {
    KQValue uuid = parameters.get("bluetoothUUID");
    auto replacement = VXRecoveryStepQLXUnpairStartQS::initWithPairedBluetoothDeviceID(
        uuid.isUUID() ? std::optional<KQUUID>(uuid.uuidValue()) : std::nullopt);
    return replacement ? KQValue(std::static_pointer_cast<KQObject>(replacement)) : KQValue();
}

double VXRecoveryStepQLXFinalize::start(const std::shared_ptr<VXRecoveryManagerStepDelegate>&) { return 0; }

KQValue VXRecoveryStepQLXFinalize::migrateWithDictionary(const KQDictionary& parameters) {
    KQValue uuid = parameters.get("bluetoothUUID");
    auto replacement = VXRecoveryStepQLXFinalizeQS::initWithPairedBluetoothDeviceID(
        uuid.isUUID() ? std::optional<KQUUID>(uuid.uuidValue()) : std::nullopt);
    return replacement ? KQValue(std::static_pointer_cast<KQObject>(replacement)) : KQValue();
}

double VXRecoveryStepQuarrowReset::start(const std::shared_ptr<VXRecoveryManagerStepDelegate>& delegate) {
    {
        std::lock_guard lock(mutex_);
        recoveryManager_ = delegate;
    }
    KQLogDefault(vx_daemon_log(), "VXRecovery: Quarrow reset not implemented on companion or simulator");
    return 0;
}

void VXRecoveryStepQuarrowReset::setSecureElement(std::shared_ptr<KQSecureElement> element) {
    std::lock_guard lock(mutex_);
    secureElement_ = std::move(element);
}

void VXRecoveryStepQuarrowReset::secureElementDeletionOfAppletsDidUpdateToProgress(const std::shared_ptr<KQSecureElement>&,
                                                                                  double progress) {
    KQLogDefault(vx_daemon_log(), "VXRecovery: Deletion of applets progress updated: %.1f%% complete\n", progress * 100);
}

void VXRecoveryStepQuarrowReset::secureElementDeletionOfAppletsDidFinishWithSuccess(const std::shared_ptr<KQSecureElement>&,
                                                                                   bool success) {
    KQLogDefault(vx_daemon_log(), success ? "VXRecovery: Deletion of applets finished with success\n"
                                          : "VXRecovery: Deletion of applets finished with failure\n");
    std::weak_ptr<VXRecoveryManagerStepDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        delegate = recoveryManager_;
    }
    report(delegate, selfStep());
}

void VXRecoveryStepQuarrowReset::invalidate() {
    std::shared_ptr<KQSecureElement> element;
    {
        std::lock_guard lock(mutex_);
        element.swap(secureElement_);
    }
    if (element) element->unregisterObserver(this);
}

// ---- Bluetooth-UUID steps

VXRecoveryStepQLXUnpair::VXRecoveryStepQLXUnpair()
    : unpairQueue_(KQQueue::serial("com.orvane.veskaregistry.recoverymanager.VXRecoveryStepQLXUnpair.unpair")),
      deleteQueue_(KQQueue::serial("com.orvane.veskaregistry.recoverymanager.VXRecoveryStepQLXUnpair.deletePairedDevice")) {}

std::shared_ptr<VXRecoveryStepQLXUnpair> VXRecoveryStepQLXUnpair::init() { return std::shared_ptr<VXRecoveryStepQLXUnpair>(new VXRecoveryStepQLXUnpair()); }

std::shared_ptr<VXRecoveryStepQLXUnpair> VXRecoveryStepQLXUnpair::initWithPairedBluetoothDeviceID(
    const std::optional<KQUUID>& deviceID) {
    return makeWithDeviceID<VXRecoveryStepQLXUnpair>(deviceID, true);
}

std::shared_ptr<VXRecoveryStepQLXUnpair> VXRecoveryStepQLXUnpair::initWithCoder(KQCoder& coder) {
    return decodeWithDeviceID<VXRecoveryStepQLXUnpair>(coder);
}

double VXRecoveryStepQLXUnpair::start(const std::shared_ptr<VXRecoveryManagerStepDelegate>& delegate) {
    std::weak_ptr<VXRecoveryManagerStepDelegate> weak = delegate;
    auto step = std::static_pointer_cast<VXRecoveryStepQLXUnpair>(selfStep());
    unpairQueue_->async([weak, step] {
        const auto id = step->deviceID();
        if (!id) return report(weak, step);
        const std::string name = step->className();
        KQLogDefault(vx_daemon_log(), "VXRecovery: %{public}@: Calling QLXLocalPairingDeletePairedDevice(%{public}@)...", name,
                     id->UUIDString());
        auto deleted = KQSemaphore::create(0);
        step->deleteQueue_->async([id, deleted] {
            QLXLocalPairingDeletePairedDevice(
                *id,
                [deleted](KQErrorRef error) {
                    if (error) KQLogError(vx_daemon_log(), "Error %{public}@", error->description());
                    deleted->signal();
                },
                completionQueue());
        });
        deleted->wait(kDeleteWait);
        KQLogDefault(vx_daemon_log(), "VXRecovery: %{public}@: Calling QLXLocalPairingStopForDevice(%{public}@)...", name,
                     id->UUIDString());
        QLXLocalPairingStopForDevice(
            *id,
            [weak, step, id, name](KQErrorRef error) {
                if (error) KQLogError(vx_daemon_log(), "Error %{public}@", error->description());
                KQLogDefault(vx_daemon_log(), "VXRecovery: %{public}@: Calling QLXLocalPairingUnpairForDevice(%{public}@)...",
                             name, id->UUIDString());
                QLXLocalPairingUnpairForDevice(*id, [weak, step](KQErrorRef) { report(weak, step); }, completionQueue());
            },
            completionQueue());
    });
    return 120;
}

std::optional<VXRecoveryStep::ClassSet> VXRecoveryStepQLXUnpair::dependencies() const {
    return classesNamed({"VXRecoveryStepRemoteUnpair", "VXRecoveryStepDeleteAccounts", "VXRecoveryStepQLXUnpairStartQS",
                         "VXRecoveryStepQuarrowReset", "VXRecoveryStepTriggerHealthSync"});
}

std::shared_ptr<VXRecoveryStepQLXUnpairStartQS> VXRecoveryStepQLXUnpairStartQS::initWithPairedBluetoothDeviceID(
    const std::optional<KQUUID>& deviceID) {
    return makeWithDeviceID<VXRecoveryStepQLXUnpairStartQS>(deviceID, true);
}

std::shared_ptr<VXRecoveryStepQLXUnpairStartQS> VXRecoveryStepQLXUnpairStartQS::initWithCoder(KQCoder& coder) {
    return decodeWithDeviceID<VXRecoveryStepQLXUnpairStartQS>(coder);
}

double VXRecoveryStepQLXUnpairStartQS::start(const std::shared_ptr<VXRecoveryManagerStepDelegate>& delegate) {
    std::weak_ptr<VXRecoveryManagerStepDelegate> weak;
    {
        std::lock_guard lock(mutex_);
        recoveryManager_ = delegate;
        weak = recoveryManager_;
    }
    auto step = selfStep();
    const auto id = deviceID();
    if (!id) return 0;
    KQLogDefault(vx_daemon_log(), "VXRecovery: Calling QLXLocalPairingUnpairStartForDevice...");
    QLXLocalPairingUnpairStartForDevice(
        *id,
        [weak, step](KQErrorRef error) {
            KQLogDefault(vx_daemon_log(), "VXRecovery: Error %{public}@", errorText(error));
            report(weak, step);
        },
        completionQueue());
    return 20;
}

std::shared_ptr<VXRecoveryStepUnpairBluetooth> VXRecoveryStepUnpairBluetooth::initWithPairedBluetoothDeviceID(
    const std::optional<KQUUID>& deviceID) {
    return makeWithDeviceID<VXRecoveryStepUnpairBluetooth>(deviceID, false);
}

std::shared_ptr<VXRecoveryStepUnpairBluetooth> VXRecoveryStepUnpairBluetooth::initWithCoder(KQCoder& coder) {
    return decodeWithDeviceID<VXRecoveryStepUnpairBluetooth>(coder);
}

double VXRecoveryStepUnpairBluetooth::start(const std::shared_ptr<VXRecoveryManagerStepDelegate>& delegate) {
    std::lock_guard lock(mutex_);
    recoveryManager_ = delegate;
    queue_ = KQQueue::serial(kQueueLabel);
    btManager_ = RVCentralManager::initWithDelegateQueueOptions(kq::weakAs<RVCentralManagerDelegate>(this), queue_);
    return 60;
}

void VXRecoveryStepUnpairBluetooth::centralManagerDidUpdateState(const std::shared_ptr<RVCentralManager>& manager) {
    if (manager->state() != RVManagerState::PoweredOn) return;
    if (auto id = deviceID()) unpairPeer(*id);
}

std::shared_ptr<RVPeer> VXRecoveryStepUnpairBluetooth::getPairedPeer(const KQUUID& uuid) {
    std::shared_ptr<RVPairingAgent> agent;
    {
        std::lock_guard lock(mutex_);
        agent = btAgent_;
    }
    if (!agent) return nullptr;
    for (const auto& peer : agent->retrievePairedPeers()) {
        if (peer->identifier() == uuid) return peer;
    }
    return nullptr;
}

void VXRecoveryStepUnpairBluetooth::unpairPeer(const KQUUID& uuid) {
    std::shared_ptr<RVPairingAgent> agent;
    {
        std::lock_guard lock(mutex_);
        if (!btManager_) return;  // invalidated meanwhile
        btAgent_ = btManager_->sharedPairingAgent();
        agent = btAgent_;
    }
    if (!agent) return report();
    agent->setDelegate(kq::weakAs<RVPairingAgentDelegate>(this));
    if (auto peer = getPairedPeer(uuid)) {
        agent->unpairPeer(peer);
    } else {
        report();
    }
}

void VXRecoveryStepUnpairBluetooth::pairingAgentPeerDidUnpair(const std::shared_ptr<RVPairingAgent>&,
                                                              const std::shared_ptr<RVPeer>& peer) {
    if (peer && peer->identifier() == deviceID()) report();
}

void VXRecoveryStepUnpairBluetooth::report() {
    std::weak_ptr<VXRecoveryManagerStepDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        delegate = recoveryManager_;
    }
    ::report(delegate, selfStep());
}

void VXRecoveryStepUnpairBluetooth::invalidate() {
    std::shared_ptr<RVCentralManager> manager;
    std::shared_ptr<RVPairingAgent> agent;
    {
        std::lock_guard lock(mutex_);
        manager.swap(btManager_);
        agent.swap(btAgent_);
    }
    if (agent) agent->setDelegate({});
    if (manager) manager->setDelegate({});
}

std::optional<VXRecoveryStep::ClassSet> VXRecoveryStepUnpairBluetooth::dependencies() const {
    return classesNamed({"VXRecoveryStepQLXUnpair"});
}

std::shared_ptr<VXRecoveryStepQLXFinalizeQS> VXRecoveryStepQLXFinalizeQS::initWithPairedBluetoothDeviceID(
    const std::optional<KQUUID>& deviceID) {
    return makeWithDeviceID<VXRecoveryStepQLXFinalizeQS>(deviceID, true);
}

std::shared_ptr<VXRecoveryStepQLXFinalizeQS> VXRecoveryStepQLXFinalizeQS::initWithCoder(KQCoder& coder) {
    return decodeWithDeviceID<VXRecoveryStepQLXFinalizeQS>(coder);
}

double VXRecoveryStepQLXFinalizeQS::start(const std::shared_ptr<VXRecoveryManagerStepDelegate>& delegate) {
    auto step = selfStep();
    const auto id = deviceID();
    if (!id) return 0;
    QLXLocalPairingStopForDevice(
        *id,
        [delegate, step, id](KQErrorRef error) {
            if (error) KQLogError(vx_daemon_log(), "Error %{public}@", error->description());
            QLXLocalPairingUnpairForDevice(
                *id,
                [delegate, step](KQErrorRef error) {
                    if (error) KQLogError(vx_daemon_log(), "Error %{public}@", error->description());
                    delegate->stepFinished(step);
                },
                completionQueue());
        },
        completionQueue());
    return 100;
}

std::optional<VXRecoveryStep::ClassSet> VXRecoveryStepQLXFinalizeQS::dependencies() const {
    return classesNamed({"VXRecoveryStepQLXUnpair"});
}

// ---- pairing-ID steps

std::shared_ptr<VXRecoveryStepDeletePairingStore> VXRecoveryStepDeletePairingStore::initWithPairedVXDeviceID(
    const std::optional<KQUUID>& deviceID) {
    return makeWithDeviceID<VXRecoveryStepDeletePairingStore>(deviceID, false);
}

std::shared_ptr<VXRecoveryStepDeletePairingStore> VXRecoveryStepDeletePairingStore::initWithCoder(KQCoder& coder) {
    return decodeWithDeviceID<VXRecoveryStepDeletePairingStore>(coder);
}

double VXRecoveryStepDeletePairingStore::start(const std::shared_ptr<VXRecoveryManagerStepDelegate>& delegate) {
    auto step = selfStep();
    VXRootCommander::init()->deletePairedStoreWithUUIDWithQueueWithCompletion(
        deviceID(), nullptr, [delegate, step](KQErrorRef error) {
            if (error) {
                KQLogDefault(vx_daemon_log(), "VXRecovery: VeskaRegistry root daemon call to delete pairing store failed: %@",
                             error->description());
            }
            delegate->stepFinished(step);
        });
    return 60;
}

std::optional<VXRecoveryStep::ClassSet> VXRecoveryStepDeletePairingStore::dependencies() const {
    return classesNamed({"VXRecoveryStepDisableDaemons"});
}

std::shared_ptr<VXRecoveryStepBackup> VXRecoveryStepBackup::initWithPairedVXDeviceID(
    const std::optional<KQUUID>& deviceID) {
    return makeWithDeviceID<VXRecoveryStepBackup>(deviceID, true);
}

std::shared_ptr<VXRecoveryStepBackup> VXRecoveryStepBackup::initWithCoder(KQCoder& coder) {
    return decodeWithDeviceID<VXRecoveryStepBackup>(coder);
}

double VXRecoveryStepBackup::start(const std::shared_ptr<VXRecoveryManagerStepDelegate>& delegate) {
    const KQClass* cls = VXSoftLinkedClasses::shared()->backupManager();
    auto object = cls ? cls->create() : nullptr;
    auto* manager = dynamic_cast<JXManagerProtocol*>(object.get());
    const auto id = deviceID();
    if (!manager || !id) {
        KQLogDefault(vx_daemon_log(), "VXRecovery: %{public}@ Soft link failure", className());
        return 0;
    }
    manager->setUpWithQueue(KQQueue::serial("com.orvane.veskaregistry.recoverymanager.backup"));
    {
        std::lock_guard lock(mutex_);
        backupManager_ = object;
    }
    auto step = selfStep();
    const std::string name = className();
    manager->createBackupForPairingIDCompletionHandler(*id, [delegate, step, name](KQValue, KQErrorRef error) {
        if (error) KQLogDefault(vx_daemon_log(), "VXRecovery: %{public}@ Backup error: (%{public}@)", name, error->description());
        delegate->stepFinished(step);
    });
    return 10;
}

void VXRecoveryStepBackup::invalidate() {
    std::lock_guard lock(mutex_);
    backupManager_.reset();
}

// ---- state-path step

std::shared_ptr<VXRecoveryStepObliterate> VXRecoveryStepObliterate::initWithDeviceRegistryStatePath(
    const std::optional<std::string>& path) {
    auto step = std::shared_ptr<VXRecoveryStepObliterate>(new VXRecoveryStepObliterate());
    step->statePath_ = path;
    return step;
}

std::shared_ptr<VXRecoveryStepObliterate> VXRecoveryStepObliterate::initWithCoder(KQCoder& coder) {
    KQValue path = coder.decodeObjectOfClassForKey(KQValueClasses::string(), "statePath");
    return initWithDeviceRegistryStatePath(path.isString() ? std::optional<std::string>(path.stringValue()) : std::nullopt);
}

void VXRecoveryStepObliterate::encodeWithCoder(KQCoder& coder) const {
    if (statePath_) coder.encodeObjectForKey(KQValue(*statePath_), "statePath");
}

bool VXRecoveryStepObliterate::isEqual(const KQObject& other) const {
    if (&other == this) return true;
    auto* step = kq::as<const VXRecoveryStepObliterate>(&other);
    return step && step->objectClass() == objectClass() && statePath_ && statePath_ == step->statePath_;
}

uint64_t VXRecoveryStepObliterate::hash() const {
    return statePath_ ? std::hash<std::string>{}(*statePath_) : 0;
}

std::string VXRecoveryStepObliterate::description() const {
    return KQFormat("%@ ObliterationEnabled: %@ BrickEnabled: %@ DeviceRegistryStatePath: %@ PreserveESimEnabled: %@",
                    className(), std::string("NO"), std::string("NO"), statePath_.value_or("(null)"), std::string("NO"));
}

double VXRecoveryStepObliterate::start(const std::shared_ptr<VXRecoveryManagerStepDelegate>&) {
    KQLogDefault(vx_daemon_log(), "VXRecovery: Obliteration not implemented on companion or simulator");
    return 0;
}

std::optional<VXRecoveryStep::ClassSet> VXRecoveryStepObliterate::dependencies() const {
    return classesNamed({"VXRecoveryStepRemoteUnpair", "VXRecoveryStepDisableDaemons", "VXRecoveryStepResetNVRAM",
                         "VXRecoveryStepQuarrowReset"});
}
