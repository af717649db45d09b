#include "registry/workflows/KWSagaTransactionPairing.h"

#include <algorithm>

#include "platform/bluetooth/RVDefines.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "platform/prefs/KQPreferences.h"
#include "registry/bluetooth/KWCharacteristicWriter.h"
#include "registry/bluetooth/KWDevice.h"
#include "registry/bluetooth/KWFactory.h"
#include "registry/bluetooth/KWKeymaster.h"
#include "registry/bluetooth/KWPeripheralConnector.h"
#include "registry/bluetooth/KWPeripheralObserver.h"
#include "registry/bluetooth/KWTimer.h"
#include "registry/devicelink/wire/VXPBMessages.h"
#include "registry/workflows/KWRoutingSlipEntry.h"
#include "registry/workflows/KWSagaOperand.h"
#include "registry/workflows/KWSagaPairingTransactions.h"

KW_REGISTER_TRANSACTION(KWSagaTransactionPairing)

namespace {

using State = KWSagaTransactionPairingState;

constexpr const char* kDaemonDomain = "com.orvane.veskaregistryd";

const KQUUID& readCharacteristic() {
    static const KQUUID uuid = *KQUUID::initWithUUIDString(KWSagaTransactionPairingReadCharacteristicUUIDString);
    return uuid;
}
const KQUUID& writeCharacteristic() {
    static const KQUUID uuid = *KQUUID::initWithUUIDString(KWSagaTransactionPairingWriteCharacteristicUUIDString);
    return uuid;
}

}  // namespace

std::shared_ptr<KWSagaTransactionPairing> KWSagaTransactionPairing::init() {
    return std::shared_ptr<KWSagaTransactionPairing>(new KWSagaTransactionPairing());
}

KWSagaTransactionPairing::~KWSagaTransactionPairing() {
    KWCancelTimer(globalTimer_);
    KWCancelTimer(pairingTimer_);
}

std::weak_ptr<KWSagaTransactionPairing> KWSagaTransactionPairing::weakSelf() {
    return kq::as<KWSagaTransactionPairing>(shared_from_this());
}

KQErrorRef KWSagaTransactionPairing::error(int64_t code, std::string description, KQDictionary extra) {
    extra.set(KQLocalizedDescriptionKey, std::move(description));
    return KQError::make(KWSagaTransactionPairingErrorDomain, code, std::move(extra));
}

bool KWSagaTransactionPairing::iAmACompanion() const {
    return routingSlipEntry_ && routingSlipEntry_->objectForKeyedSubscript(KWOperandIAmACompanionDevice).boolValue();
}

bool KWSagaTransactionPairing::alreadyPaired() const {
    return routingSlipEntry_ && routingSlipEntry_->objectForKeyedSubscript(KWOperandNewlyPairedPelwaveID).isUUID();
}

bool KWSagaTransactionPairing::startedPairing() const {
    if (alreadyPaired()) return true;
    if (iAmACompanion())
        return std::any_of(readers_.begin(), readers_.end(), [](const ReaderEntry& e) { return e->pairer != nullptr; });
    return !pairers_.empty();
}

bool KWSagaTransactionPairing::isReadingCharacteristic() const {
    return std::any_of(readers_.begin(), readers_.end(), [](const ReaderEntry& e) { return e->reader && !e->readData; });
}

// ---- begin and rollback

void KWSagaTransactionPairing::beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                               const RegistryRef& registry) {
    serviceRegistry_ = registry;
    factory_ = KWServiceForName<KWFactory>(registry, KWSagaServiceNameKWFactory);
    oobKeyStash_ = KWServiceForName<KWSagaServiceOOBStash>(registry, KWSagaServiceNameKWSagaServiceOOBStash);
    routingSlipEntry_ = entry;
    if (!fakePipeManager_) fakePipeManager_ = KWNullResourceManager::initWithQueue(entry->queue());
    updateAdvertisingName();
    KQLogDefault(vx_daemon_log(), "KWSagaTransactionPairing: Setting transaction timeout of %1.0f seconds", kGlobalTimeout);
    startGlobalTimer();
    setState(State::Pairing);
}

void KWSagaTransactionPairing::beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                            const RegistryRef& registry) {
    serviceRegistry_ = registry;
    factory_ = KWServiceForName<KWFactory>(registry, KWSagaServiceNameKWFactory);
    routingSlipEntry_ = entry;
    reconnectedServices_ = false;
    if (state_ == State::RollingBack) {
        update();
        return;
    }
    setState(State::RollingBack);
}

// ---- settings and timers

void KWSagaTransactionPairing::updateAdvertisingName() {
    std::optional<std::string> name;
    auto prefs = KQPreferences::sharedInstance();
    if (!KWMigrationInternalPreference("ShouldNotDiscoverWithName") &&
        prefs->boolForKey(kDaemonDomain, "QLXAdvertiseMigrationWithNameEnabled")) {
        KQValue value = prefs->valueForKey("com.orvane.qlxd", "QLXAdvertiseMigrationName");
        name = value.isString() ? value.stringValue() : std::string("migration");
    }
    setAdvertisingName(name);
}

void KWSagaTransactionPairing::setAdvertisingName(const std::optional<std::string>& name) {
    if (name == advertisingName_) return;
    advertisingName_ = name;
    if (factory_) factory_->setAdvertisingName(name);
}

// Both timers run on the entry's queue (the engine queue), where every
// decision about them is taken, so no hop is needed to read them.
void KWSagaTransactionPairing::startGlobalTimer() {
    KWCancelTimer(globalTimer_);
    auto weak = weakSelf();
    globalTimer_ = KWStartTimer(routingSlipEntry_->queue(), kGlobalTimeout, 0, 0, [weak] {
        if (auto self = weak.lock()) {
            KWCancelTimer(self->globalTimer_);
            self->timedOut();
        }
    });
}

void KWSagaTransactionPairing::startPairingTimer() {
    KWCancelTimer(pairingTimer_);
    auto weak = weakSelf();
    pairingTimer_ = KWStartTimer(routingSlipEntry_->queue(), kPairingTimeout, 0, 0, [weak] {
        if (auto self = weak.lock()) {
            KWCancelTimer(self->pairingTimer_);
            self->timedOut();
        }
    });
}

void KWSagaTransactionPairing::cancelTimers() {
    KWCancelTimer(globalTimer_);
    KWCancelTimer(pairingTimer_);
}

void KWSagaTransactionPairing::setState(State state) {
    if (state == state_) return;
    KQLogDefault(vx_daemon_log(), "Changing KWSagaTransactionPairing state from %d -> %d", int(state_), int(state));
    state_ = state;
    if (state != State::Pairing) {
        cancelTimers();
        if (state != State::Paired) {
            pairers_.clear();
            pairingDevices_.clear();
        }
        unpairer_.reset();
        discoverer_.reset();
        sharedKey_.reset();
        if (state == State::RollingBack || state == State::Idle) {
            advertiser_.reset();
            for (auto& e : readers_)
                if (e->reader) e->reader->invalidate();
            readers_.clear();
            connector_.reset();
            connectorManager_.reset();
        }
    }
    update();
    if (state == State::Idle || state == State::Paired) reportTransactionDidComplete();
}

// ---- update

void KWSagaTransactionPairing::update() {
    if (state_ == State::Pairing) updatePairing();
    else if (state_ == State::RollingBack) updateRollingBack();
}

void KWSagaTransactionPairing::updatePairing() {
    if (!disconnector_) {
        disconnector_ = KWServiceForName<KWSetServiceDisconnection>(serviceRegistry_, KWSagaServiceNameSetServiceDisconnection);
        if (disconnector_) disconnector_->setServiceDisconnectionWithBool(true);
    }
    if (!notifier_) {
        notifier_ = KWServiceForName<KWRegisterQLXAccountPlusDeviceNotificationRequest>(
            serviceRegistry_, KWSagaServiceNameQLXAccountPlusDeviceNotifier);
        if (notifier_) notifier_->clearPairingFlags();
    }
    if (alreadyPaired()) {
        connectUp(routingSlipEntry_->objectForKeyedSubscript(KWOperandNewlyPairedPelwaveID).uuidValue());
        return;
    }
    auto self = kq::as<KWSagaTransactionPairing>(shared_from_this());
    if (!sharedKey_) {
        if (auto keymaster = KWServiceForName<KWKeymaster>(serviceRegistry_, KWSagaServiceNameKWMigrationKeymaster))
            sharedKey_ = keymaster->newKeyWithDelegate(self);
    }
    const bool keyReady = sharedKey_ && sharedKey_->availability() == KWResourceAvailability::ResourceIsAvailable;
    if (!factory_) return;
    if (iAmACompanion()) {
        if (!keyReady || discoverer_ || !readers_.empty() || !pairers_.empty()) return;
        std::vector<KQUUID> uuids;
        if (KQValue id = routingSlipEntry_->objectForKeyedSubscript(KWOperandDiscoverablePelwaveID); id.isUUID())
            uuids.push_back(id.uuidValue());
        factory_->setDiscovererDeviceUUIDs(std::move(uuids));
        factory_->setDiscovererShouldScanForProximity(false);
        discoverer_ = factory_->newDiscovererWithDelegate(self);
        if (!discoverer_) return;
        auto discoverer = discoverer_;
        for (const auto& device : discoverer->displayableDevices()) {
            routingSlipEntry_->queue()->async([self, discoverer, device] {
                self->discovererDeviceDidBecomeDisplayable(discoverer, device);
            });
        }
        return;
    }
    if (!pairingTimer_) startPairingTimer();
    if (!keyReady) return;
    factory_->setAdvertiserNotAvailableToPair(startedPairing());
    factory_->setDontAdvertiseWithServiceUUID(true);
    if (!advertiser_) {
        factory_->setAdvertisingName(advertisingName_);
        factory_->setFastAdvertising(false);
        advertiser_ = factory_->newAdvertiserWithDelegate(self);
    }
    if (!oobKeyGenerator_) oobKeyGenerator_ = factory_->newKeyGeneratorWithDelegate(self);
    if (!oobKeyGenerator_ || oobKeyGenerator_->availability() != KWResourceAvailability::ResourceIsAvailable) return;
    const auto generated = oobKeyGenerator_->key();
    if (oobKeyStash_ && !oobKeyStash_->recallOOBKey()) oobKeyStash_->storeOOBKeyWithTimeout(generated);
    if (oobKeyStash_) {
        const auto stashed = oobKeyStash_->recallOOBKey();
        if (stashed && stashed != generated) {
            routingSlipEntry_->addError(error(2, "OOB key changed"));
            routingSlipEntry_->persist();
            setState(State::RollingBack);
            return;
        }
    }
    if (!calledReadyToPair_) {
        calledReadyToPair_ = true;
        if (auto ready = KWServiceForName<KWSagaTransactionPairingIsReadyToPair>(
                serviceRegistry_, KWSagaServiceNameKWSagaTransactionPairingIsReadyToPair)) {
            KQLogDefault(vx_daemon_log(), "Ready to pair, calling service delegate");
            ready->pairingTransactionIsReadyToPair(self);
        }
    }
}

void KWSagaTransactionPairing::updateRollingBack() {
    if (!disconnector_)
        disconnector_ = KWServiceForName<KWSetServiceDisconnection>(serviceRegistry_, KWSagaServiceNameSetServiceDisconnection);
    if (!reconnectedServices_) {
        reconnectedServices_ = true;
        if (disconnector_) disconnector_->setServiceDisconnectionWithBool(false);
    }
    if (!alreadyPaired()) {
        setState(State::Idle);
        return;
    }
    if (!unpairer_) {
        const KQUUID peer = routingSlipEntry_->objectForKeyedSubscript(KWOperandNewlyPairedPelwaveID).uuidValue();
        unpairer_ = KWMassUnpairer::initWithDelegate(kq::as<KWSagaTransactionPairing>(shared_from_this()),
                                                     std::set<KQUUID>{peer});
    }
}

void KWSagaTransactionPairing::connectUp(const KQUUID& peripheral) {
    if (!iAmACompanion() || connector_) return;
    if (!connectorManager_)
        connectorManager_ = KWPeripheralConnectorManagerFactory::sharedConnectorManagerFactory()->connectorManagerWithUuid(peripheral);
    if (connectorManager_)
        connector_ = connectorManager_->newResourceWithDelegate(kq::as<KWSagaTransactionPairing>(shared_from_this()));
}

// ---- companion: discovery, read, write

void KWSagaTransactionPairing::discovererDeviceDidBecomeDisplayable(const std::shared_ptr<KWDiscoverer>&,
                                                                    const std::shared_ptr<KWDevice>& device) {
    // Not gated on the discoverer: the replays queued for watches displayable at once still count after it is dropped.
    if (state_ != State::Pairing || alreadyPaired() || !globalTimer_ || !device) return;
    const KQValue wanted = routingSlipEntry_->objectForKeyedSubscript(KWOperandDiscoverablePelwaveID);
    const bool isWatch = (wanted.isUUID() && wanted.uuidValue() == device->uuid()) ||
                         (advertisingName_ && *advertisingName_ == device->name());
    if (!isWatch) return;
    connectUp(device->uuid());
    auto self = kq::as<KWSagaTransactionPairing>(shared_from_this());
    auto entry = std::make_shared<KWSagaTransactionPairingReaderEntry>();
    entry->device = device;
    entry->reader = KWCharacteristicReader::initWithDelegateTimeout(self, kReadTimeout, device->newObserverWithDelegate({}),
                                                                    KWPairingServiceUUID(), readCharacteristic());
    readers_.push_back(entry);
    discoverer_.reset();
}

KWSagaTransactionPairing::ReaderEntry KWSagaTransactionPairing::findPairingReaderEntryWithReader(
    const std::shared_ptr<KWCharacteristicReader>& reader, bool remove) {
    auto it = std::find_if(readers_.begin(), readers_.end(), [&](const ReaderEntry& e) { return e->reader == reader; });
    if (it == readers_.end()) return nullptr;
    ReaderEntry found = *it;
    if (remove) readers_.erase(it);
    return found;
}

KWSagaTransactionPairing::ReaderEntry KWSagaTransactionPairing::findPairingReaderEntryWithPairer(
    const std::shared_ptr<KWPairer>& pairer, bool remove) {
    auto it = std::find_if(readers_.begin(), readers_.end(), [&](const ReaderEntry& e) { return e->pairer == pairer; });
    if (it == readers_.end()) return nullptr;
    ReaderEntry found = *it;
    if (remove) readers_.erase(it);
    return found;
}

void KWSagaTransactionPairing::characteristicReaderDidRead(const std::shared_ptr<KWCharacteristicReader>& reader,
                                                           const std::optional<KQData>& data) {
    if (state_ != State::Pairing) return;
    auto entry = findPairingReaderEntryWithReader(reader, false);
    if (!data) {
        KQLogError(vx_daemon_log(), "Reader read no data");
        failWithError(error(10, "Reader read no data"));
        return;
    }
    if (!entry) {
        KQLogError(vx_daemon_log(), "Could not locate pairing reader entry for read response");
        return;
    }
    entry->readData = true;
    const auto payload = sharedKey_ ? sharedKey_->decryptPayload(*data) : std::nullopt;
    if (!payload) {
        KQLogError(vx_daemon_log(), "Could not decrypt OOB key in read response");
        failWithError(error(6, "Could not decrypt payload"));
        return;
    }
    readers_ = {entry};
    if (!watchReadFirstTime_) {
        watchReadFirstTime_ = true;
        updateAdvertisingName();
        startGlobalTimer();
    }
    auto record = VXPBBTMigrationOOBRead::initWithData(*payload);
    if (!record) {
        failWithError(error(6, "Could not decrypt payload"));
        return;
    }
    if (record->errorCode() != 0) {
        const bool fatal = record->errorIsFatal();
        failWithError(error(fatal ? 8 : 7, fatal ? "Watch returned FATAL error code" : "Watch returned error code",
                            {{"watchErrorCode", KQValue(int64_t(record->errorCode()))}}));
        return;
    }
    writeChallenge(entry, record);
}

void KWSagaTransactionPairing::writeChallenge(const ReaderEntry& entry, const std::shared_ptr<VXPBBTMigrationOOBRead>& record) {
    entry->writer = KWCharacteristicWriter::initWithPeripheral(entry->device->newObserverWithDelegate({}),
                                                               KWPairingServiceUUID(), writeCharacteristic());
    if (entry->reader) entry->reader->invalidate();
    entry->reader.reset();
    auto challenge = VXPBBTMigrationChallengeWrite::init();
    challenge->setChallenge(record->challenge());
    if (KQValue name = KQDeviceAnswers::copyAnswer(KQDeviceAnswerUserAssignedDeviceName); name.isString()) {
        const std::string text = name.stringValue();
        challenge->setEncryptedPhoneName(sharedKey_->encryptPayload(KQData(text.begin(), text.end())));
    }
    const auto sealed = sharedKey_->encryptPayload(challenge->data());
    if (!sealed) {
        KQLogError(vx_daemon_log(), "Could not archive challenge response for write");
        return;
    }
    const KQData oobKey = record->oobKey().value_or(KQData());
    auto weak = weakSelf();
    entry->writer->writeDataTimeout(*sealed, kWriteTimeout, [] {}, [weak, entry, oobKey](const KQErrorRef& error) {
        if (auto self = weak.lock()) self->challengeWritten(entry, oobKey, error);
    });
}

void KWSagaTransactionPairing::challengeWritten(const ReaderEntry& entry, const KQData& oobKey, const KQErrorRef& failure) {
    if (state_ != State::Pairing) return;
    if (failure) {
        KQLogError(vx_daemon_log(), "Characteristic write of challenge failed with error %@", failure->description());
        failWithError(failure);
        return;
    }
    entry->oobKey = oobKey;
    entry->device->setEnableOOBPairing(true);
    startPairingTimer();
    update();
    entry->pairer = entry->device->newPairerWithDelegate(kq::as<KWSagaTransactionPairing>(shared_from_this()));
}

void KWSagaTransactionPairing::characteristicReaderDidFailWithError(const std::shared_ptr<KWCharacteristicReader>&,
                                                                    const KQErrorRef& failure) {
    if (state_ != State::Pairing) return;
    failWithError(failure);
}

// ---- advertising role

void KWSagaTransactionPairing::advertiserDeviceDidAppear(const std::shared_ptr<KWAdvertiser>&, const std::shared_ptr<KWDevice>&) {
    if (state_ == State::Pairing) update();
}

void KWSagaTransactionPairing::advertiserReceivedPairingRequestForDevice(const std::shared_ptr<KWAdvertiser>&,
                                                                         const std::shared_ptr<KWDevice>& device) {
    if (KWMigrationInternalPreference("migrationShouldIgnoreBTPairingRequest")) {
        KQLogDefault(vx_daemon_log(), "KWSagaTransactionPairing: ************* Debug/Test Mode! Ignoring Bluetooth Pairing Requests!");
        return;
    }
    if (!pairingTimer_ || startedPairing() || iAmACompanion() || !device) return;
    if (auto pairer = device->newPairerWithDelegate(kq::as<KWSagaTransactionPairing>(shared_from_this()))) {
        pairers_.push_back(pairer);
        pairingDevices_.push_back(device);
    }
}

// ---- pairing

std::shared_ptr<KWResource> KWSagaTransactionPairing::pairerNewEndpointWithDelegate(const std::shared_ptr<KWPairer>&,
                                                                                   std::weak_ptr<KWResourceOwnerDelegate> owner) {
    return fakePipeManager_ ? fakePipeManager_->newResourceWithDelegate(std::move(owner)) : nullptr;
}

void KWSagaTransactionPairing::pairerRequestWithTypePasskey(const std::shared_ptr<KWPairer>& pairer, int64_t type,
                                                            std::optional<uint32_t>) {
    if (state_ != State::Pairing || !pairer) return;
    if (type == 1 || type == 2) {
        pairer->invalidateWithError(error(5, "Wrong Bluetooth pairing type received"));
        return;
    }
    if (type != 5 || !pairingTimer_ || alreadyPaired()) return;
    std::optional<KQData> key;
    if (iAmACompanion()) {
        if (auto entry = findPairingReaderEntryWithPairer(pairer, false)) key = entry->oobKey;
        if (!key) return;
    } else {
        key = oobKeyStash_ ? oobKeyStash_->recallOOBKey() : std::nullopt;
        if (!key) {
            KQLogError(vx_daemon_log(), "KWPairerDelegate pairer:requestWithType:passkey: OOBKey is missing");
            return;
        }
    }
    pairer->respondWithTypeAcceptData(5, true, KQDictionary{{RVPairingDataOOBTKKey, *key}});
}

void KWSagaTransactionPairing::pairerCompletedWithError(const std::shared_ptr<KWPairer>& pairer, const KQErrorRef& failure) {
    if (state_ != State::Pairing || !pairer) return;
    if (iAmACompanion()) findPairingReaderEntryWithPairer(pairer, true);
    if (failure) {
        std::erase(pairers_, pairer);
        std::erase(pairingDevices_, pairer->device());
        routingSlipEntry_->addError(failure);
        routingSlipEntry_->persist();
        setState(State::RollingBack);
        return;
    }
    pairers_.push_back(pairer);
    pairingDevices_.push_back(pairer->device());
    routingSlipEntry_->setOperandForName(KWSagaOperandUUID::initWithUUID(pairer->device()->uuid()), KWOperandNewlyPairedPelwaveID);
    routingSlipEntry_->persist();
    if (pairer->device()->pairingConnector()) connector_ = pairer->device()->pairingConnector();
    setState(State::Paired);
}

void KWSagaTransactionPairing::unpairerDidFinishUnpairingDevices(const std::shared_ptr<KWMassUnpairer>&,
                                                                 const std::set<KQUUID>& unpaired) {
    if (state_ != State::RollingBack) return;
    const KQValue peer = routingSlipEntry_->objectForKeyedSubscript(KWOperandNewlyPairedPelwaveID);
    if (!peer.isUUID() || unpaired.count(peer.uuidValue())) {
        routingSlipEntry_->setOperandForName(nullptr, KWOperandNewlyPairedPelwaveID);
    } else {
        routingSlipEntry_->addError(error(4, "Bluetooth was not able to unpair device " + peer.uuidValue().UUIDString() +
                                                 " during rollback"));
    }
    routingSlipEntry_->persist();
    setState(State::Idle);
}

// ---- time-outs and failure

void KWSagaTransactionPairing::timedOut() {
    KQLogError(vx_daemon_log(), "Migration Bluetooth pairing timed out- logging error and rolling back");
    if (state_ == State::Pairing && isReadingCharacteristic()) failWithError(error(9, "Timeout discovering characteristics"));
    else failWithError(error(state_ == State::Pairing ? 0 : 1, "Timeout"));
}

void KWSagaTransactionPairing::failWithError(const KQErrorRef& failure) {
    KQLogError(vx_daemon_log(), "KWSagaTransactionPairing: failWithError: %@", failure->description());
    if (factory_) factory_->setAdvertiserNotAvailableToPair(true);
    routingSlipEntry_->addError(failure);
    routingSlipEntry_->persist();
    auto pairers = std::move(pairers_);
    pairers_.clear();
    for (auto& pairer : pairers) pairer->invalidateWithError(failure);
    for (auto& entry : readers_)
        if (entry->pairer) entry->pairer->invalidateWithError(failure);
    pairingDevices_.clear();
    if (state_ == State::Pairing) setState(State::RollingBack);
    else if (state_ == State::RollingBack) setState(State::Idle);
}
