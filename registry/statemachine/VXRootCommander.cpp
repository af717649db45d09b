#include "registry/statemachine/VXRootCommander.h"

#include <mutex>

#include "platform/core/KQAssert.h"
#include "platform/core/KQShared.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "platform/kits/registry/VXErrorAdditions.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/store/VXOSTransaction.h"
#include "registry/store/VXPreferences.h"
#include "registry/store/VXVolatilePreferences.h"

namespace {

// The process-wide state of every root commander.
class VXRootCommanderState : public KQObject {
    KQ_CLASS(VXRootCommanderState, KQObject)

public:
    static std::shared_ptr<VXRootCommanderState> shared() {
        return KQShared<VXRootCommanderState>::get([] {
            auto state = std::shared_ptr<VXRootCommanderState>(new VXRootCommanderState());
            state->queue = KQQueue::serial(VXRootCommander::kQueueLabel, KQQueueAttributes::autoreleasing());
            state->preferences = VXVolatilePreferences::initWithDomain(VXRootCommander::kVolatileDomain);
            return state;
        });
    }
    ~VXRootCommanderState() override {
        if (connection) connection->invalidate();
    }

    KQQueueRef queue;
    std::shared_ptr<VXVolatilePreferences> preferences;
    std::mutex mutex;  // guards the two below; never held while waiting
    std::shared_ptr<KQQIPCConnection> connection;
    std::optional<bool> capability;

protected:
    VXRootCommanderState() = default;
};

KQErrorRef error5() { return vxGetPairingError(5); }

void deliver(const KQQueueRef& queue, const VXRootCommander::ErrorCompletion& completion, const KQErrorRef& error) {
    if (!completion) return;
    if (queue) {
        queue->async([completion, error] { completion(error); });
    } else {
        completion(error);
    }
}

// The OS transaction of one request, ended by whichever answer comes first.
struct RequestTransaction {
    explicit RequestTransaction(const std::string& name) : transaction(VXOSTransaction::transactionWithName(name)) {}
    void end() {
        std::lock_guard lock(mutex);
        transaction.reset();
    }
    std::mutex mutex;
    std::shared_ptr<VXOSTransaction> transaction;
};

// What a request does when the privileged daemon cannot be reached.
std::function<void()> connectionFailed(const KQQueueRef& queue, const VXRootCommander::ErrorCompletion& completion,
                                       const std::shared_ptr<RequestTransaction>& transaction) {
    return [queue, completion, transaction] {
        KQLogError(vx_daemon_log(), "Could not connect to root daemon");
        deliver(queue, completion, error5());
        transaction->end();
    };
}

std::shared_ptr<VXVolatilePreferences> preferences() { return VXRootCommanderState::shared()->preferences; }

void store(const char* key, KQValue value) {
    auto prefs = preferences();
    prefs->setObjectForKeyedSubscript(std::move(value), key);
    prefs->synchronize();
}

std::string uuidList(const std::vector<KQUUID>& uuids) {
    std::string text = "(";
    for (size_t i = 0; i < uuids.size(); ++i) text += (i ? ", " : "") + uuids[i].UUIDString();
    return text + ")";
}

}  // namespace

std::shared_ptr<VXRootCommander> VXRootCommander::init() {
    auto commander = std::shared_ptr<VXRootCommander>(new VXRootCommander());
    commander->_initialize();
    return commander;
}

void VXRootCommander::_initialize() { VXRootCommanderState::shared(); }

KQQueueRef VXRootCommander::rootCommanderQueue() { return VXRootCommanderState::shared()->queue; }

bool VXRootCommander::_supportsWatchCompanionCapability() {
    auto state = VXRootCommanderState::shared();
    std::lock_guard lock(state->mutex);
    if (!state->capability) state->capability = KQDeviceAnswers::hasCapability(KQDeviceCapabilityWatchCompanion);
    return *state->capability;
}

std::shared_ptr<KQQIPCConnection> VXRootCommander::_daemonConnection() {
    if (!_supportsWatchCompanionCapability()) return nullptr;
    auto state = VXRootCommanderState::shared();
    std::lock_guard lock(state->mutex);
    if (state->connection) return state->connection;
    // A dropped connection is made again on the next request, so a request
    // after an invalidation still reaches a restarted privileged daemon.
    auto connection = KQQIPCConnection::initWithServiceNameOptions(VXLaunchDaemonServiceName,
                                                                   KQQIPCConnectionOptions::Privileged);
    std::weak_ptr<KQQIPCConnection> weakConnection = connection;
    std::weak_ptr<VXRootCommanderState> weakState = state;
    connection->setInvalidationHandler([weakConnection, weakState] {
        KQLogError(vx_daemon_log(), "Private daemon connection invalidated");
        auto state = weakState.lock();
        if (!state) return;
        std::lock_guard lock(state->mutex);
        if (state->connection == weakConnection.lock()) state->connection.reset();
    });
    connection->setInterruptionHandler([] { KQLogError(vx_daemon_log(), "Private daemon connection interrupted"); });
    connection->setRemoteObjectInterface(VXLaunchDaemonQIPCInterface::interface());
    connection->resume();
    state->connection = connection;
    return connection;
}

std::shared_ptr<VXLaunchDaemonQIPCDaemonDelegate> VXRootCommander::_daemonProxyWithErrorStringWithErrorHandler(
    const std::string& work, std::function<void()> handler) {
    auto connection = _daemonConnection();
    if (!connection) return nullptr;
    return connection->remoteObjectProxyWithErrorHandler<VXLaunchDaemonQIPCDaemonDelegate>([work, handler](KQErrorRef error) {
        KQLogError(vx_daemon_log(), "QIPC error \"%@\": %{public}@", work, vx_safeDescription(error));
        if (handler) handler();
    });
}

std::shared_ptr<VXLaunchDaemonQIPCDaemonDelegate> VXRootCommander::_syncDaemonProxyWithErrorString(const std::string& work) {
    auto connection = _daemonConnection();
    if (!connection) return nullptr;
    return connection->synchronousRemoteObjectProxyWithErrorHandler<VXLaunchDaemonQIPCDaemonDelegate>([work](KQErrorRef error) {
        KQLogError(vx_daemon_log(), "QIPC error \"%@\": %{public}@", work, vx_safeDescription(error));
    });
}

void VXRootCommander::enableVeskaDaemonsWithBoolWithQueueWithCompletion(bool enable, KQQueueRef queue,
                                                                        ErrorCompletion completion) {
    auto me = std::static_pointer_cast<VXRootCommander>(shared_from_this());
    rootCommanderQueue()->async([me, enable, queue, completion] {
        me->_enableVeskaDaemonsWithBoolWithQueueWithCompletion(enable, queue, completion);
    });
}

void VXRootCommander::_enableVeskaDaemonsWithBoolWithQueueWithCompletion(bool enable, KQQueueRef queue,
                                                                         ErrorCompletion completion) {
    KQ_ASSERT_ON_QUEUE(rootCommanderQueue());
    if (!_supportsWatchCompanionCapability()) {
        KQLogDefault(vx_daemon_log(), "This platform has no watch-support daemons to switch");
        deliver(queue, completion, nullptr);
        return;
    }
    const int64_t stored = preferences()->objectForKeyedSubscript(kDaemonsEnabledKey).integerValue();
    const int64_t wanted = enable ? 2 : 1;
    KQLogDefault(vx_daemon_log(), "prefs value: %d", static_cast<int>(stored));
    const bool needed = stored == 0 || ((stored == 1 || stored == 2) && stored != wanted);
    if (!needed) {
        KQLogDefault(vx_daemon_log(), "Skipping VeskaLaunchDaemon setup because already set");
        deliver(queue, completion, nullptr);
        return;
    }
    KQLogDefault(vx_daemon_log(), "%@ VeskaLaunchDaemons", std::string(enable ? "enabling" : "disabling"));
    auto transaction = std::make_shared<RequestTransaction>("daemons");
    auto failed = [queue, completion, transaction] {
        store(kDaemonsEnabledKey, int64_t(0));
        KQLogError(vx_daemon_log(), "Could not connect to root daemon");
        deliver(queue, completion, error5());
        transaction->end();
    };
    auto proxy = _daemonProxyWithErrorStringWithErrorHandler("setting veska daemon state", failed);
    if (!proxy) return failed();
    proxy->qipcEnableVeskaDaemonsWithBoolWithCompletion(enable, [queue, completion, transaction, wanted](KQErrorRef error) {
        const bool inPlace = error && error->domain() == VXPairingErrorDomain && error->code() == 5;
        if (!error || inPlace) {
            // Code 5 is the launcher refusing a state already in place; logged so a real refusal is still seen.
            if (inPlace) KQLogError(vx_daemon_log(), "Error %{public}@", error->description());
            store(kDaemonsEnabledKey, wanted);
            deliver(queue, completion, nullptr);
        } else {
            store(kDaemonsEnabledKey, int64_t(0));
            KQLogError(vx_daemon_log(), "Error %{public}@", error->description());
            deliver(queue, completion, error);
        }
        transaction->end();
    });
}

void VXRootCommander::deletePairedStoreWithUUIDWithQueueWithCompletion(std::optional<KQUUID> storeUUID, KQQueueRef queue,
                                                                       ErrorCompletion completion) {
    auto me = std::static_pointer_cast<VXRootCommander>(shared_from_this());
    rootCommanderQueue()->async([me, storeUUID, queue, completion] {
        me->_deletePairedStoreWithUUIDWithQueueWithCompletion(storeUUID, queue, completion);
    });
}

std::string VXRootCommander::_getLocalPairingStorePairingID(const std::optional<KQUUID>& storeUUID) {
    return storeUUID ? VXDataFilePaths::pathToPairingDataStore(*storeUUID) : VXDataFilePaths::pathToPairingDataStoreDirectory();
}

void VXRootCommander::_deletePairedStoreWithUUIDWithQueueWithCompletion(std::optional<KQUUID> storeUUID, KQQueueRef queue,
                                                                        ErrorCompletion completion) {
    KQ_ASSERT_ON_QUEUE(rootCommanderQueue());
    KQLogDefault(vx_daemon_log(), "deleting paired store %{public}@",
                 storeUUID ? storeUUID->UUIDString() : std::string("(null)"));
    if (!storeUUID) {
        // Without a UUID the path would name every store at once.
        KQLogError(vx_daemon_log(), "Refusing to delete a paired store without its UUID");
        deliver(queue, completion, error5());
        return;
    }
    if (!_supportsWatchCompanionCapability()) {
        KQErrorRef error;
        KQFileManager::defaultManager()->removeItemAtPath(_getLocalPairingStorePairingID(storeUUID), &error);
        deliver(queue, completion, error);
        return;
    }
    auto transaction = std::make_shared<RequestTransaction>("delete");
    auto failed = connectionFailed(queue, completion, transaction);
    auto proxy = _daemonProxyWithErrorStringWithErrorHandler("deleting paired store", failed);
    if (!proxy) return failed();
    proxy->qipcDeletePairedStoreWithUUIDWithCompletion(storeUUID, [queue, completion, transaction](KQErrorRef error) {
        deliver(queue, completion, error);
        transaction->end();
    });
}

void VXRootCommander::cleanupPairedStoreWithUUIDsWithIndexWithQueueWithCompletion(const std::vector<KQUUID>& keep,
                                                                                  uint64_t index, KQQueueRef queue,
                                                                                  ErrorCompletion completion) {
    KQLogDefault(vx_daemon_log(), "cleaning up paired stores except %{public}@", uuidList(keep));
    if (!_supportsWatchCompanionCapability()) return deliver(queue, completion, error5());
    const uint64_t stored = preferences()->objectForKeyedSubscript(kCleanupIndexKey).unsignedValue();
    KQLogDefault(vx_daemon_log(), "token value: %lld", static_cast<long long>(stored));
    if (stored != 0 && stored == index + 1) {
        KQLogDefault(vx_daemon_log(), "Skipping cleanup, looks like we've already completed it");
        return deliver(queue, completion, nullptr);
    }
    auto transaction = std::make_shared<RequestTransaction>("cleanup");
    auto failed = connectionFailed(queue, completion, transaction);
    auto proxy = _daemonProxyWithErrorStringWithErrorHandler("cleaning up paired stores", failed);
    if (!proxy) return failed();
    KQArray list;
    for (const KQUUID& uuid : keep) list.add(KQValue(uuid));
    proxy->qipcCleanupPairingStoreWithUUIDsWithCompletion(list, [queue, completion, transaction, index](KQErrorRef error) {
        store(kCleanupIndexKey, uint64_t(index + 1));
        if (error) KQLogError(vx_daemon_log(), "qipcCleanupPairingStoreWithUUIDs: Error %{public}@", error->description());
        deliver(queue, completion, error);
        transaction->end();
    });
}

void VXRootCommander::sendQuarantine(bool quarantine, const KQUUID& storeUUID,
                                     std::optional<std::set<std::string>> services, KQQueueRef queue,
                                     ErrorCompletion completion) {
    if (!queue) queue = KQQueue::global();
    if (!_supportsWatchCompanionCapability()) return deliver(queue, completion, error5());
    auto transaction = std::make_shared<RequestTransaction>(quarantine ? "quarantining" : "unquarantining");
    auto failed = connectionFailed(queue, completion, transaction);
    auto proxy = _daemonProxyWithErrorStringWithErrorHandler(quarantine ? "quarantining data" : "unquarantining data", failed);
    if (!proxy) return failed();
    std::optional<KQSet> set;
    if (services) {
        set.emplace();
        for (const auto& name : *services) set->add(KQValue(name));
    }
    auto reply = [queue, completion, transaction, quarantine](KQErrorRef error) {
        if (error) {
            KQLogError(vx_daemon_log(),
                       quarantine ? "qipcQuarantineDataWithStoreUUID: Error %{public}@" : "qipcUnquarantineDataWithStoreUUID: Error %{public}@",
                       error->description());
        }
        deliver(queue, completion, error);
        transaction->end();
    };
    if (quarantine) {
        proxy->qipcQuarantineDataWithStoreUUIDServicesCompletion(storeUUID, set, reply);
    } else {
        proxy->qipcUnquarantineDataWithStoreUUIDServicesCompletion(storeUUID, set, reply);
    }
}

void VXRootCommander::quarantineDataWithStoreUUIDServicesQueueCompletion(const KQUUID& storeUUID,
                                                                         std::optional<std::set<std::string>> services,
                                                                         KQQueueRef queue, ErrorCompletion completion) {
    sendQuarantine(true, storeUUID, std::move(services), std::move(queue), std::move(completion));
}

void VXRootCommander::unquarantineDataWithStoreUUIDServicesQueueCompletion(const KQUUID& storeUUID,
                                                                           std::optional<std::set<std::string>> services,
                                                                           KQQueueRef queue, ErrorCompletion completion) {
    sendQuarantine(false, storeUUID, std::move(services), std::move(queue), std::move(completion));
}

void VXRootCommander::deleteQuarantinedDataWithStoreUUIDQueueCompletion(const KQUUID& storeUUID, KQQueueRef queue,
                                                                        std::function<void()> completion) {
    if (!queue) queue = KQQueue::global();
    auto done = [queue, completion] {
        if (completion) queue->async(completion);
    };
    if (!_supportsWatchCompanionCapability()) return done();
    auto transaction = std::make_shared<RequestTransaction>("deletingQ");
    auto failed = [done, transaction] {
        KQLogError(vx_daemon_log(), "Could not connect to root daemon");
        done();
        transaction->end();
    };
    auto proxy = _daemonProxyWithErrorStringWithErrorHandler("deleting quarantined data", failed);
    if (!proxy) return failed();
    proxy->qipcDeleteQuarantinedDataWithStoreUUIDCompletion(storeUUID, [done, transaction] {
        done();
        transaction->end();
    });
}

std::optional<KQData> VXRootCommander::backupHash() {
    KQ_ASSERT_MSG(!rootCommanderQueue()->isCurrent(), "%s", "backupHash on the root commander queue");
    KQ_ASSERT_MSG(!VXQueue::registryDaemonQueue()->queue()->isCurrent(), "%s", "backupHash on the registry daemon queue");
    const int64_t limit =
        VXPreferences::initWithDomain("com.orvane.VeskaRegistry")->objectForKeyedSubscript(kBackupHashRetryLimitKey).integerValue();
    for (int64_t attempt = 1;; ++attempt) {
        if (!_supportsWatchCompanionCapability()) {
            KQLogDefault(vx_daemon_log(), "Returning backupHash %@", std::string("(null)"));
            return std::nullopt;
        }
        bool failed = false;
        std::optional<KQData> hash;
        std::shared_ptr<VXLaunchDaemonQIPCDaemonDelegate> proxy;
        if (auto connection = _daemonConnection()) {
            proxy = connection->synchronousRemoteObjectProxyWithErrorHandler<VXLaunchDaemonQIPCDaemonDelegate>(
                [&failed](KQErrorRef error) {
                    KQLogError(vx_daemon_log(), "QIPC error \"Could not connect to root daemon for backup hash\": %{public}@",
                               error ? error->description() : std::string());
                    failed = true;
                });
        }
        if (!proxy) {
            failed = true;
        } else {
            RequestTransaction transaction("backupHash");
            proxy->qipcGetBackupHashWithCompletion([&](KQData data, KQErrorRef error) {
                if (error) {
                    KQLogError(vx_daemon_log(), "Could not connect to root daemon");
                    failed = true;
                } else {
                    hash = std::move(data);
                }
            });
            transaction.end();
        }
        if (!failed && hash) {
            KQLogDefault(vx_daemon_log(), "Returning backupHash %@", KQValue(*hash));
            return hash;
        }
        if (limit > 0 && attempt >= limit) {
            KQLogError(vx_daemon_log(), "Giving up on backupHash after %lld attempts", static_cast<long long>(attempt));
            return std::nullopt;
        }
        KQLogError(vx_daemon_log(), "Recursing due to qipc failure");
        KQSemaphore::create(0)->wait(1.0);
    }
}

void VXRootCommander::checkIfFlaggedForRecoveryWithQueueCompletion(KQQueueRef queue, FlaggedCompletion completion) {
    if (!completion) return;
    (queue ? queue : KQQueue::global())->async([completion] { completion(false, nullptr); });
}

void VXRootCommander::clearRecoveryFlagWithQueueCompletion(KQQueueRef queue, ErrorCompletion completion) {
    deliver(queue ? queue : KQQueue::global(), completion, nullptr);
}
