// Migration of a watch from another phone, the watches' migration messages,
// the key machinery that keeps a migration key on the watch, and watch
// pushing (a pipe and a pusher kept alive while any client asks for them).

#include "platform/core/KQProgress.h"
#include "platform/core/KQString.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "registry/statemachine/VXStateMachine.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"
#include "registry/bluetooth/KWScalablePipeManager.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/store/VXActiveDeviceAssertionManager.h"
#include "registry/store/VXDataCollector.h"
#include "registry/store/VXKeychainSyncStatusManager.h"
#include "registry/store/VXOSTransaction.h"
#include "registry/store/VXPowerAssertion.h"
#include "registry/store/VXSimpleReferenceCounter.h"
#include "registry/store/VXVexlinPairingReport.h"
#include "registry/workflows/KWMigrationKeyPusher.h"
#include "registry/workflows/KWWatchPusher.h"

namespace {
KQLogHandle log() { return vx_daemon_log(); }
std::shared_ptr<VXQueue> daemonQueue() { return VXQueue::registryDaemonQueue(); }

constexpr const char kDomain[] = "com.orvane.VeskaRegistry";
constexpr int64_t kSwitchTypeMigration = 2;
constexpr int64_t kWatchFatalMigrationError = 8;
constexpr const char kStartAdvertising[] = "com.orvane.veskaregistry.qlxplugin.startadvertising";
constexpr const char kStopAdvertising[] = "com.orvane.veskaregistry.qlxplugin.stopadvertising";
constexpr const char kPusherPipeName[] = "com.orvane.kw";

KQErrorRef controllerError(int64_t code, const char* description) {
    return KQError::make(kDomain, code, {{KQLocalizedDescriptionKey, description}});
}
}  // namespace

KQErrorRef VXPairingDaemon::migrationBusyError() { return controllerError(1101, "VeskaRegistry is busy"); }

// ---- client operations

void VXPairingDaemon::qipcSetMigrationConsentedForDeviceIDWithBlock(bool consented, KQUUID pairingID,
                                                                    std::function<void()> reply) {
    bool archived = false;
    grabRegistryWithReadBlock([&](const Collection& collection, const SecureStore&) {
        auto device = collection ? collection->objectForKeyedSubscript(pairingID) : nullptr;
        archived = device && device->isArchived();
    });
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), consented, pairingID, archived, reply] {
        auto self = weak.lock();
        if (!self) return;
        // Called on the registry connection's queue; the check writes daemon state.
        if (consented) self->checkAndDisableStandAloneMode();
        // Before the migrator exists nothing could record it: answered at once.
        if (!archived || !self->phoneMigratorMade_) {
            if (reply) reply();
            return;
        }
        KQLogDefault(log(), "qipcSetMigrationConsented: Setting migration consent to %@ for device ID %@",
                     KQString::yesNo(consented), pairingID.UUIDString());
        self->neighbours_->phoneMigratorSetMigrationConsent(consented, pairingID, reply);
    });
}

void VXPairingDaemon::qipcBeginMigrationWithDeviceIDCompletion(KQUUID pairingID, ErrorReply reply) {
    bool consented = false;
    grabRegistryWithReadBlock([&](const Collection& collection, const SecureStore&) {
        auto device = collection ? collection->objectForKeyedSubscript(pairingID) : nullptr;
        consented = device && device->valueForProperty(VXDevicePropertyMigrationConsent).boolValue();
    });
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), pairingID, consented, reply] {
        auto self = weak.lock();
        if (!self) return;
        if (!consented) {
            if (reply) reply(controllerError(1100, "Consent not given for migration"));
            return;
        }
        // One request at a time: a second one is told at once instead of never.
        if (self->migrationActivity_) {
            KQLogDefault(log(), "qipcBeginMigrationWithDeviceID:completion: a migration request is under way");
            if (reply) reply(migrationBusyError());
            return;
        }
        VXDataCollector::createSharedInstance();
        auto progress = KQProgress::progressWithTotalUnitCount(1);
        self->migrationActivity_ = VXPowerAssertionActivity::activityWithName("migrationRetryWrapper");
        KQLogDefault(log(), "qipcBeginMigrationWithDeviceID:completion: Enqueuing migration");
        VXQueue::delayPairingRequestQueue()->dispatchAsync([weak, pairingID, progress, reply] {
            if (auto self = weak.lock()) self->_runMigration(pairingID, progress, reply);
        });
    });
}

void VXPairingDaemon::_runMigration(const KQUUID& pairingID, const std::shared_ptr<KQProgress>& progress,
                                   ErrorReply reply) {
    // Without a migrator (before the first unlock) the run could never end: refused like a busy registry.
    if (statusCode() != VXPairedDeviceRegistryStatusCodeReady || !phoneMigratorMade_) {
        migrationActivity_.reset();
        if (reply) reply(migrationBusyError());
        return;
    }
    if (election_) migrationVote_ = election_->newStatusCodeVote(VXPairedDeviceRegistryStatusCodeMigrating);
    KQQueue::main()->sync([&] {
        auto assertions = VXActiveDeviceAssertionManager::sharedInstance();
        assertions->releaseAllAssertions();
        migrationAssertion_ =
            assertions->takeAssertionForPairingIDRequestorPIDProcessName(pairingID, 0, "VeskaRegistry.migration");
    });
    auto weak = kq::weakSelf(this);
    _switchActiveDeviceWithDeviceIDForceVXSwitchSwitchTypeCompletion(
        pairingID, true, kSwitchTypeMigration, [weak, pairingID, progress, reply](KQErrorRef) {
            daemonQueue()->dispatchAsync([weak, pairingID, progress, reply] {
                auto self = weak.lock();
                if (!self) return;
                KQLogDefault(log(), "qipcBeginMigrationWithDeviceID:completion: Starting migration to %@",
                             pairingID.UUIDString());
                self->neighbours_->phoneMigratorBeginMigration(
                    pairingID, self->qlxService_, self->qlxServiceCloud_, self->activeRecoveryManager_, progress,
                    std::static_pointer_cast<KQObject>(self->activeMachine_), [weak, reply](KQErrorRef error) {
                        daemonQueue()->dispatchAsync([weak, reply, error] {
                            if (auto self = weak.lock()) self->_endMigration(error, reply);
                        });
                    });
            });
        });
}

void VXPairingDaemon::_endMigration(const KQErrorRef& error, const ErrorReply& reply) {
    KQLogDefault(log(), "qipcBeginMigrationWithDeviceID:completion: Migration done- error %{public}@",
                 error ? error->domain() + " " + std::to_string(error->code()) : std::string("(null)"));
    if (error && error->code() == kWatchFatalMigrationError) {
        KQLogDefault(log(), "qipcBeginMigrationWithDeviceID:completion: Migration done- watch returned fatal error, "
                            "unpairing");
        startRecovery();
    }
    KQQueue::main()->sync([&] {
        VXActiveDeviceAssertionManager::sharedInstance()->releaseAllAssertions();
        migrationAssertion_.reset();
    });
    if (migrationVote_) migrationVote_->invalidate();
    migrationVote_.reset();
    if (reply) reply(error);
    migrationActivity_.reset();
}

void VXPairingDaemon::qipcBeginMigrationWithDeviceIDPasscodeWithBlock(KQUUID pairingID, std::string passcode,
                                                                       Done reply) {
    KQLogDefault(log(), "qipcBeginMigrationWithDeviceID: Setting migration consent for device ID %@",
                 pairingID.UUIDString());
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), pairingID, passcode = std::move(passcode), reply] {
        auto self = weak.lock();
        if (!self) return;
        if (!self->phoneMigratorMade_) {
            if (reply) reply();
            return;
        }
        self->neighbours_->phoneMigratorSetPasscode(passcode);
        self->neighbours_->phoneMigratorSetMigrationConsent(true, pairingID, reply);
    });
}

void VXPairingDaemon::qipcBeginMigrationWithCompletion(ErrorReply reply) {
    if (reply) reply(controllerError(1200, "Not implemented on watch"));
}

void VXPairingDaemon::qipcGetLastMigrationRequestPhoneNameWithCompletion(
    std::function<void(std::optional<std::string>)> reply) {
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), reply] {
        auto self = weak.lock();
        std::optional<std::string> name;
        if (self && self->phoneMigratorMade_) name = self->neighbours_->phoneMigratorLastMigrationRequestPhoneName();
        if (reply) reply(name);
    });
}

void VXPairingDaemon::qipcGetMigrationCountForPairingIDCompletion(KQUUID,
                                                                  std::function<void(int64_t, KQErrorRef)> reply) {
    if (reply) reply(0, nullptr);
}

void VXPairingDaemon::qipcScanForMigratableWatchesWithBlock(Done reply) {
    neighbours_->migrationAutoTriggerCheckIfShouldRetry();
    if (reply) reply();
}

void VXPairingDaemon::qipcGetMigrationPairingCharacteristicReadDataWithCompletion(
    std::function<void(std::optional<KQData>)> reply) {
    KQLogDefault(log(), "Call to qipcGetMigrationPairingCharacteristicReadDataWithCompletion");
    if (reply) reply(std::nullopt);
}

// The challenge is key material: only its length is logged.
void VXPairingDaemon::qipcPutMigrationChallengeCharacteristicWriteDataCompletion(KQData data, ErrorReply reply) {
    KQLogDefault(log(), "Call to qipcPutMigrationChallengeCharacteristicWriteData(%lu bytes)", data.size());
    if (reply) reply(nullptr);
}

// ---- messages from watches

void VXPairingDaemon::remoteObjectReceivedMigrationRequestWithShouldCancel(const std::shared_ptr<VXRemoteObjectCloud>&,
                                                                           bool shouldCancel,
                                                                           std::function<void(int32_t)> response) {
    KQLogDefault(log(), "receivedMigrationRequestWithShouldCancel:%@", KQString::yesNo(shouldCancel));
    KQKelpra::post(shouldCancel ? kStopAdvertising : kStartAdvertising);
    if (response) response(0);
}

void VXPairingDaemon::remoteObjectReceivedMigratedAwayWithAdvertisedName(
    const std::shared_ptr<VXRemoteObjectCloud>&, const std::optional<std::string>& advertisedName) {
    const std::string name = advertisedName.value_or("");
    KQLogDefault(log(), "receivedMigratedAwayWithAdvertisedName:%@", name);
    std::optional<KQUUID> match;
    grabRegistryWithReadBlock([&](const Collection& collection, const SecureStore&) {
        if (!collection) return;
        collection->enumerateDevices([&](const KQUUID& id, const std::shared_ptr<const VXDevice>& device) {
            if (match) return;
            const KQValue value = device->valueForProperty(VXDevicePropertyAdvertisedName);
            KQLogDefault(log(), "Testing for matching device: %@", value.isString() ? value.stringValue() : "(null)");
            if (advertisedName && value.isString() && value.stringValue() == *advertisedName) {
                KQLogDefault(log(), "receivedMigratedAwayWithAdvertisedName:%@ Device match found, unpairing (lite!)",
                             name);
                match = id;
            }
        });
    });
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), match, name] {
        auto self = weak.lock();
        if (!self) return;
        if (!match) {
            KQLogDefault(log(), "receivedMigratedAwayWithAdvertisedName: No match found to %@", name);
            return;
        }
        auto manager =
            self->_getRecoveryManagerForDeviceIDForReasons(*match, "cloud unpair message received during migration");
        if (manager) {
            self->lightenUnpair(manager);
            manager->setRecoveryRequested(true);
            manager->writeRecoveryDatabase();
        }
        self->nothingNeedsToBeUnpaired_ = false;
        self->unpairIfNeededWithBlock(nullptr);
    });
}

void VXPairingDaemon::remoteObjectReceivedWatchMigrationCompletion(uint64_t status) {
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this), status] {
        auto self = weak.lock();
        if (!self) return;
        if (self->phoneMigratorMade_) self->neighbours_->phoneMigratorMigrationCompletionReceived(status);
        VXVexlinPairingReporter::init()->submitPairingReportWithRegistryDeviceID(self, self->mirrorOfActiveDeviceID_);
    });
}

// ---- the key machinery

void VXPairingDaemon::startMigration() {
    KQLogDefault(log(), "startMigration");
    if (!mirrorOfActiveDevice_) return;
    if (!keychainSyncStatusManager_) {
        keychainSyncStatusManager_ = VXKeychainSyncStatusManager::initWithQueue(daemonQueue()->queue());
        keychainSyncStatusManager_->addObserver(std::static_pointer_cast<VXKeychainSyncStatusManagerObserver>(self()));
    }
    if (!migrationKeyPusher_) {
        if (auto keymaster = neighbours_->keymaster()) {
            migrationKeyPusher_ = KWMigrationKeyPusher::initWithRegistry(self(), keymaster, keychainSyncStatusManager_);
            migrationKeyPusher_->setKeyChannel(qlxServiceClassA_);
        }
    }
}

// ---- watch pushing

void VXPairingDaemon::startPushing() {
    if (pushingReferenceCounter_ == 0) {
        KQLogDefault(log(), "Starting to push watches");
        checkAndDisableStandAloneMode();
        if (!KQPreferences::sharedInstance()->boolForKey(kDomain, "pushDisabled")) {
            pusherPipeManager_ = KWScalablePipeManagerManagerFactory::sharedPipeManagerManagerFactory()
                                     ->pipeManagerManagerWithNameTypePriority(kPusherPipeName, 1, 1);
            pusherPipe_ = pusherPipeManager_->newManagerWithDelegate(
                std::weak_ptr<KWResourceOwnerDelegate>(std::static_pointer_cast<KWResourceOwnerDelegate>(self())));
            watchPusherTransaction_ = VXOSTransaction::transactionWithName("watchPusher");
            watchPusher_ = KWWatchPusher::init();
        }
    }
    ++pushingReferenceCounter_;
}

void VXPairingDaemon::stopPushing() {
    if (pushingReferenceCounter_ == 1) {
        KQLogDefault(log(), "Stopping watch pushing");
        pusherPipe_.reset();
        pusherPipeManager_.reset();
        watchPusherTransaction_.reset();
        if (watchPusher_) {
            watchPusher_->invalidate();
            lastWatchPusher_ = std::move(watchPusher_);
        }
        watchPusher_.reset();
    }
    if (pushingReferenceCounter_ > 0) --pushingReferenceCounter_;
}
