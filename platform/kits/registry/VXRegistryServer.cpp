#include "platform/kits/registry/VXRegistryServer.h"

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/device/KQLockState.h"
#include "platform/kits/registry/VXDataFileHistoryHelpers.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "platform/kits/registry/VXPairingProxy.h"
#include "platform/kits/registry/VXRegistry.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/notify/KQKelpra.h"

KQ_REGISTER_SECURE_CODING(VXClientInfo)

// ---- VXClientInfo

std::shared_ptr<VXClientInfo> VXClientInfo::initWithProcess(int32_t pid, std::string appPath) {
    return std::shared_ptr<VXClientInfo>(new VXClientInfo(pid, std::move(appPath)));
}

std::shared_ptr<VXClientInfo> VXClientInfo::initWithCoder(KQCoder& coder) {
    return initWithProcess(coder.decodeInt32ForKey("pid"), coder.decodeStringForKey("appPath"));
}

void VXClientInfo::encodeWithCoder(KQCoder& coder) const {
    coder.encodeInt32ForKey(pid_, "pid");
    coder.encodeObjectForKey(appPath_, "appPath");
}

std::string VXClientInfo::description() const { return "<VXClientInfo " + std::to_string(pid_) + " " + appPath_ + ">"; }

// ---- VXRegistryServer

std::shared_ptr<VXRegistryServer> VXRegistryServer::init() {
    return std::shared_ptr<VXRegistryServer>(new VXRegistryServer());
}

VXRegistryServer::VXRegistryServer() : queue_(KQQueue::serial("com.orvane.veskaregistry.registryserver")) {}

VXRegistryServer::~VXRegistryServer() {
    if (firstUnlockToken_ != KQKelpra::kInvalidToken) KQKelpra::cancel(firstUnlockToken_);
    if (changeNotifyToken_ != KQKelpra::kInvalidToken) KQKelpra::cancel(changeNotifyToken_);
    if (server_) server_->invalidate();
}

template <class F>
void VXRegistryServer::onQueue(F&& work) {
    if (queue_->isCurrent()) {
        work();
    } else {
        queue_->sync(std::forward<F>(work));
    }
}

void VXRegistryServer::_queue_ensureLoaded() {
    if (loaded_) return;
    loaded_ = true;
    KQErrorRef error;
    history_ = VXDataFileHistoryHelpers::unarchiveDeviceHistory(&error);
    if (!history_) {
        if (error) {
            // Keep the unreadable file for inspection instead of overwriting it with the empty registry.
            KQLogError(vx_framework_log(), "Device history unreadable, starting with an empty registry: %{public}@",
                       error->description());
            VXDataFileHistoryHelpers::moveAsideCorruptFile(VXDataFilePaths::pathToVeskaRegistryHistoryFile());
        }
        history_ = VXDeviceCollectionHistory::init();
    }
    changeToken_ = history_->nextIndex();
    pastStates_.emplace_back(changeToken_, _queue_snapshot());

    if (KQLockState::isProtectedDataAvailable()) {
        _queue_loadSecureProperties();
        return;
    }
    std::weak_ptr<VXRegistryServer> weakSelf = kq::weakSelf(this);
    firstUnlockToken_ = KQKelpra::registerDispatch(KQFirstUnlockNotification, queue_, [weakSelf](int) {
        if (auto self = weakSelf.lock()) self->_queue_loadSecureProperties();
    });
    // An unlock between the check and the registration would otherwise be missed.
    if (KQLockState::isProtectedDataAvailable()) _queue_loadSecureProperties();
}

void VXRegistryServer::_queue_loadSecureProperties() {
    if (secure_) return;
    if (firstUnlockToken_ != KQKelpra::kInvalidToken) {
        KQKelpra::cancel(firstUnlockToken_);
        firstUnlockToken_ = KQKelpra::kInvalidToken;
    }
    KQErrorRef error;
    auto store = VXDataFileHistoryHelpers::unarchiveSecureProperties(&error);
    if (!store) {
        if (error) {
            KQLogError(vx_framework_log(), "Secure properties unreadable, starting with none: %{public}@",
                       error->description());
            VXDataFileHistoryHelpers::moveAsideCorruptFile(VXDataFilePaths::pathToVeskaRegistrySecurePropertiesFile());
        }
        store = VXSecureDevicePropertyStore::init();
    }
    secure_ = store;
    auto observers = std::move(secureObservers_);
    secureObservers_.clear();
    Collection snapshot = _queue_snapshot();
    for (auto& observer : observers) {
        KQQueueRef target = observer.queue ? observer.queue : queue_;
        target->async([block = std::move(observer.block), snapshot, store] { block(snapshot, store); });
    }
}

VXRegistryServer::Collection VXRegistryServer::_queue_snapshot() const {
    return history_->deviceCollection()->mutableCopy();
}

void VXRegistryServer::_queue_commit(const std::shared_ptr<VXDeviceCollectionDiff>& applied, bool secureChanged) {
    KQErrorRef error;
    if (!VXDataFileHistoryHelpers::archiveDeviceHistory(history_, &error)) {
        KQLogFault(vx_framework_log(), "Failed to store the device history: %{public}@",
                   error ? error->description() : std::string());
    }
    if (secureChanged && secure_ && !VXDataFileHistoryHelpers::archiveSecureProperties(secure_, &error)) {
        KQLogFault(vx_framework_log(), "Failed to store the secure properties: %{public}@",
                   error ? error->description() : std::string());
    }
    if (!applied || applied->isEmpty()) return;

    changeToken_ = history_->nextIndex();
    Collection snapshot = _queue_snapshot();
    pastStates_.emplace_back(changeToken_, snapshot);
    while (pastStates_.size() > kKeptChangeStates) pastStates_.pop_front();

    std::shared_ptr<const VXDeviceCollectionDiff> diff = applied;
    for (const auto& [token, observer] : observers_) {
        KQQueueRef target = observer.queue ? observer.queue : queue_;
        target->async([block = observer.block, diff, snapshot, store = secure_, changeToken = changeToken_] {
            block(diff, snapshot, store, changeToken);
        });
    }
    _notifyClients();
}

void VXRegistryServer::_notifyClients() {
    if (changeNotifyToken_ == KQKelpra::kInvalidToken) {
        changeNotifyToken_ = KQKelpra::registerCheck(VXRegistryDidChangeKelpraNotification);
    }
    KQKelpra::setState(changeNotifyToken_, changeToken_);
    KQKelpra::post(VXRegistryDidChangeKelpraNotification);
}

void VXRegistryServer::grabRegistryWithReadBlock(const ReadBlock& block) {
    onQueue([&] {
        _queue_ensureLoaded();
        block(history_->deviceCollection(), secure_);
    });
}

void VXRegistryServer::grabRegistryWithWriteBlockAsync(WriteBlock block) {
    std::weak_ptr<VXRegistryServer> weakSelf = kq::weakSelf(this);
    queue_->async([weakSelf, block = std::move(block)] {
        auto self = weakSelf.lock();
        if (!self) return;
        self->_queue_ensureLoaded();
        auto diff = block(self->history_->deviceCollection(), self->secure_);
        if (!diff) return;
        auto applied = self->history_->applyDiff(*diff);
        if (applied) self->_queue_commit(applied, true);
    });
}

void VXRegistryServer::grabHistoryWithReadBlock(const HistoryReadBlock& block) {
    onQueue([&] {
        _queue_ensureLoaded();
        block(history_, secure_);
    });
}

void VXRegistryServer::grabHistoryWithWriteBlock(const HistoryWriteBlock& block) {
    onQueue([&] {
        _queue_ensureLoaded();
        Collection before = _queue_snapshot();
        uint64_t indexBefore = history_->nextIndex();
        bool changed = block(history_, secure_);
        // What the block applied is stored even when it answered "no change".
        if (!changed && history_->nextIndex() == indexBefore) return;
        auto diff = VXDeviceCollection::diffFrom(before.get(), history_->deviceCollection().get());
        _queue_commit(diff, true);
    });
}

VXRegistryServer::Collection VXRegistryServer::collection() {
    Collection result;
    onQueue([&] {
        _queue_ensureLoaded();
        result = _queue_snapshot();
    });
    return result;
}

VXRegistryServer::SecureStore VXRegistryServer::secureProperties() {
    SecureStore result;
    onQueue([&] {
        _queue_ensureLoaded();
        result = secure_;
    });
    return result;
}

uint64_t VXRegistryServer::changeToken() {
    uint64_t result = 0;
    onQueue([&] {
        _queue_ensureLoaded();
        result = changeToken_;
    });
    return result;
}

void VXRegistryServer::addSecurePropertiesObserverWithReadBlock(KQQueueRef queue, ReadBlock block) {
    if (!block) return;
    onQueue([&] {
        _queue_ensureLoaded();
        if (!secure_) {
            secureObservers_.push_back(SecureObserver{std::move(queue), std::move(block)});
            return;
        }
        KQQueueRef target = queue ? queue : queue_;
        target->async([block = std::move(block), snapshot = _queue_snapshot(), store = secure_] { block(snapshot, store); });
    });
}

uint64_t VXRegistryServer::addDiffObserverWithWriteBlock(KQQueueRef queue, DiffObserver observer) {
    if (!observer) return 0;
    uint64_t token = 0;
    onQueue([&] {
        token = nextObserverToken_++;
        observers_[token] = Observer{std::move(queue), std::move(observer)};
    });
    return token;
}

void VXRegistryServer::removeDiffObserver(uint64_t token) {
    onQueue([&] { observers_.erase(token); });
}

const KQClass* VXRegistryServer::proxyClass() const { return VXPairingProxy::kqClass(); }

void VXRegistryServer::startListeningWithTarget(std::weak_ptr<KQObject> target) {
    std::shared_ptr<VXQIPCServer> server;
    onQueue([&] {
        if (server_) return;
        server_ = VXQIPCServer::initWithProxyClass(proxyClass(), kq::weakAs<VXQIPCServerDelegate>(this), std::move(target));
        server = server_;
    });
    if (server) {
        server->resume();
    } else if (!qipcServer()) {
        KQLogFault(vx_framework_log(), "Registry server has no usable endpoint class");
    }
}

std::shared_ptr<VXQIPCServer> VXRegistryServer::qipcServer() {
    std::shared_ptr<VXQIPCServer> server;
    onQueue([&] { server = server_; });
    return server;
}

void VXRegistryServer::qipcGetDeviceCollectionWithBlock(
    std::function<void(std::shared_ptr<VXMutableDeviceCollection>, std::shared_ptr<VXSecureDevicePropertyStore>, uint64_t)> reply) {
    std::shared_ptr<VXMutableDeviceCollection> collection;
    std::shared_ptr<VXSecureDevicePropertyStore> store;
    uint64_t token = 0;
    onQueue([&] {
        _queue_ensureLoaded();
        collection = history_->deviceCollection()->mutableCopy();
        if (secure_) store = std::static_pointer_cast<VXSecureDevicePropertyStore>(secure_->copy());
        token = changeToken_;
    });
    reply(collection, store, token);
}

void VXRegistryServer::qipcGetDiffSinceTokenValueGetSecurePropertiesWithBlock(
    uint64_t token, bool wantSecureProperties,
    std::function<void(std::shared_ptr<VXDeviceCollectionDiff>, std::optional<KQDictionary>, bool, uint64_t)> reply) {
    std::shared_ptr<VXDeviceCollectionDiff> diff;
    std::optional<KQDictionary> secure;
    bool reset = false;
    uint64_t current = 0;
    onQueue([&] {
        _queue_ensureLoaded();
        current = changeToken_;
        const VXDeviceCollection* now = history_->deviceCollection().get();
        Collection base;
        for (const auto& [pastToken, state] : pastStates_) {
            if (pastToken == token) base = state;
        }
        reset = !base;
        diff = VXDeviceCollection::diffFrom(base.get(), now);
        if (wantSecureProperties && secure_) secure = VXRegistry::getReferencedSecureProperties(secure_.get(), *diff);
    });
    reply(diff, secure, reset, current);
}

void VXRegistryServer::qipcRetrieveSecurePropertiesBlock(KQSet propertyIDs,
                                                         std::function<void(std::optional<KQDictionary>)> reply) {
    std::optional<KQDictionary> result;
    onQueue([&] {
        _queue_ensureLoaded();
        if (secure_) result = secure_->securePropertiesForIDs(propertyIDs);
    });
    reply(result);
}

void VXRegistryServer::qipcGetChangeHistoryWithBlock(std::function<void(std::shared_ptr<VXDeviceCollectionHistory>)> reply) {
    std::shared_ptr<VXDeviceCollectionHistory> copy;
    onQueue([&] {
        _queue_ensureLoaded();
        // A decoded copy, so the reply never shares the live history.
        auto data = KQKeyedArchiver::archivedDataWithRootObject(KQValue(history_));
        if (data) copy = KQKeyedUnarchiver::unarchivedObjectOfClass(VXDeviceCollectionHistory::kqClass(), *data)
                             .objectAs<VXDeviceCollectionHistory>();
    });
    reply(copy);
}

void VXRegistryServer::qipcSwitchIndex(std::function<void(uint32_t)> reply) {
    uint32_t index = 0;
    onQueue([&] {
        _queue_ensureLoaded();
        index = history_->switchIndex();
    });
    reply(index);
}

void VXRegistryServer::qipcDeviceIDAtSwitchIndexWithBlock(
    uint32_t index, std::function<void(std::optional<KQUUID>, std::optional<KQDate>)> reply) {
    std::optional<KQUUID> pairingID;
    std::optional<KQDate> date;
    onQueue([&] {
        _queue_ensureLoaded();
        pairingID = history_->deviceIDAtSwitchIndex(index, &date);
    });
    reply(pairingID, date);
}

void VXRegistryServer::qipcClientInfo(std::function<void(std::optional<KQArray>)> reply) {
    KQArray clients;
    if (auto server = qipcServer()) {
        for (const auto& proxy : server->proxies()) {
            clients.add(KQValue(VXClientInfo::initWithProcess(proxy->processIdentifier(), proxy->appPath())));
        }
    }
    reply(clients);
}

void VXRegistryServer::qipcApplyDiffWithSecurePropertiesBlock(std::shared_ptr<VXDeviceCollectionDiff> diff,
                                                              KQDictionary secureProperties,
                                                              std::function<void(KQErrorRef)> reply) {
    KQErrorRef error;
    onQueue([&] {
        _queue_ensureLoaded();
        for (const auto& [key, value] : secureProperties) {
            if (!key.objectAs<VXSecureDevicePropertyID>() || value.isNil()) {
                error = KQError::make(VXRegistryErrorDomain, VXRegistryErrorInvalidDiff,
                                      {{KQLocalizedDescriptionKey, "secure properties must be keyed by their IDs"}});
                return;
            }
        }
        if (!secureProperties.empty() && !secure_) {
            error = KQError::make(VXRegistryErrorDomain, VXRegistryErrorSecurePropertiesUnavailable,
                                  {{KQLocalizedDescriptionKey, "secure properties unavailable before first unlock"}});
            return;
        }
        for (const auto& [key, value] : secureProperties) {
            secure_->setSecureProperty(value, *key.objectAs<VXSecureDevicePropertyID>());
        }
        auto applied = diff ? history_->applyDiff(*diff) : nullptr;
        if (applied || !secureProperties.empty()) _queue_commit(applied, !secureProperties.empty());
    });
    reply(error);
}
