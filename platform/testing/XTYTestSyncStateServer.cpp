#include "platform/testing/XTYTestSyncStateServer.h"

#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/notify/KQKelpra.h"

KQ_REGISTER_CLASS(XTYTestSyncStateServer)

std::shared_ptr<XTYTestSyncStateServer> XTYTestSyncStateServer::init() {
    return std::shared_ptr<XTYTestSyncStateServer>(new XTYTestSyncStateServer());
}

XTYTestSyncStateServer::~XTYTestSyncStateServer() {
    if (listener_) listener_->invalidate();
}

void XTYTestSyncStateServer::startListening() {
    auto listener = KQQIPCListener::initWithServiceName(XTYInitialSyncStateConnServiceName);
    listener->setDelegate(std::static_pointer_cast<XTYTestSyncStateServer>(shared_from_this()));
    {
        std::lock_guard lock(mutex_);
        listener_ = listener;
    }
    listener->resume();
}

void XTYTestSyncStateServer::invalidate() {
    std::shared_ptr<KQQIPCListener> listener;
    std::vector<std::shared_ptr<KQQIPCConnection>> connections;
    {
        std::lock_guard lock(mutex_);
        listener = std::move(listener_);
        connections = std::move(connections_);
    }
    if (listener) listener->invalidate();
    for (auto& c : connections) c->invalidate();
}

bool XTYTestSyncStateServer::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                                               const std::shared_ptr<KQQIPCConnection>& connection) {
    connection->setExportedInterface(XTYSyncStateProviderQIPCInterface());
    connection->setRemoteObjectInterface(XTYSyncStateObserverQIPCInterface());
    connection->setExportedObject(XTYWeakSyncStateProvider<XTYTestSyncStateServer>::make(
        std::static_pointer_cast<XTYTestSyncStateServer>(shared_from_this())));
    {
        std::lock_guard lock(mutex_);
        connections_.push_back(connection);
    }
    connection->resume();
    return true;
}

void XTYTestSyncStateServer::setEntry(std::shared_ptr<XTYDeviceSyncStateEntry> entry) {
    if (!entry || !entry->pairingID()) return;
    std::lock_guard lock(mutex_);
    entries_.set(*entry->pairingID(), KQValue(entry));
}

void XTYTestSyncStateServer::setInitialSyncComplete(const KQUUID& pairingID, bool complete) {
    setEntry(XTYDeviceSyncStateEntry::initWithPairingIDSyncState(
        pairingID, complete ? XTYInitialSyncState::Complete : XTYInitialSyncState::NotComplete));
}

void XTYTestSyncStateServer::setFailsRequestsForPairingID(const KQUUID& pairingID, bool fails) {
    std::lock_guard lock(mutex_);
    if (fails) failing_.insert(pairingID);
    else failing_.erase(pairingID);
}

void XTYTestSyncStateServer::setHoldsAnswers(bool hold) {
    std::lock_guard lock(mutex_);
    hold_ = hold;
}

size_t XTYTestSyncStateServer::heldAnswerCount() const {
    std::lock_guard lock(mutex_);
    return held_.size();
}

std::function<void()> XTYTestSyncStateServer::takeHeldAnswer(size_t index) {
    std::lock_guard lock(mutex_);
    if (index >= held_.size()) return nullptr;
    std::function<void()> answer = std::move(held_[index]);
    held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(index));
    return answer;
}

void XTYTestSyncStateServer::releaseHeldAnswer(size_t index) {
    if (auto answer = takeHeldAnswer(index)) answer();
}

// The answer's reply block goes with it, outside the lock.
void XTYTestSyncStateServer::failHeldAnswer(size_t index) { takeHeldAnswer(index); }

void XTYTestSyncStateServer::requestDeviceSyncStateEntriesForPairingIDsCompletion(
    KQArray pairingIDs, std::function<void(KQDictionary)> completion) {
    KQDictionary answer;
    bool fail = false;
    bool hold = false;
    {
        std::lock_guard lock(mutex_);
        for (const auto& id : pairingIDs) {
            if (!id.isUUID()) continue;
            requested_.push_back(id.uuidValue());
            if (failing_.count(id.uuidValue())) fail = true;
            KQValue entry = entries_.get(id);
            if (entry.isNil())
                entry = KQValue(XTYDeviceSyncStateEntry::initWithPairingIDSyncState(id.uuidValue(),
                                                                                   XTYInitialSyncState::NotComplete));
            answer.set(id, entry);
        }
        hold = hold_;
    }
    // Dropping the reply block makes the client's call fail.
    if (fail) return;
    auto send = [completion, answer] { completion(answer); };
    if (!hold) return send();
    std::lock_guard lock(mutex_);
    held_.push_back(send);
}

void XTYTestSyncStateServer::registerSyncStateObserverIfNeeded() {}

void XTYTestSyncStateServer::sendDidUpdateSync(const KQUUID& pairingID) {
    std::vector<std::shared_ptr<KQQIPCConnection>> connections;
    {
        std::lock_guard lock(mutex_);
        connections = connections_;
    }
    for (auto& c : connections)
        if (auto proxy = c->remoteObjectProxy<XTYSyncStateObserverInterface>()) proxy->didUpdateSyncForPairingID(pairingID);
}

void XTYTestSyncStateServer::sendDidResetSync(const KQUUID& pairingID) {
    std::vector<std::shared_ptr<KQQIPCConnection>> connections;
    {
        std::lock_guard lock(mutex_);
        connections = connections_;
    }
    for (auto& c : connections)
        if (auto proxy = c->remoteObjectProxy<XTYSyncStateObserverInterface>()) proxy->didResetSyncForPairingID(pairingID);
}

void XTYTestSyncStateServer::interruptClients() {
    {
        std::lock_guard lock(mutex_);
        connections_.clear();
    }
    KQQIPCTesting::interruptService(XTYInitialSyncStateConnServiceName);
}

void XTYTestSyncStateServer::postDaemonDidLaunch() { KQKelpra::post(XTYDaemonDidLaunchKelpraNotification); }

std::vector<KQUUID> XTYTestSyncStateServer::requestedPairingIDs() const {
    std::lock_guard lock(mutex_);
    return requested_;
}

size_t XTYTestSyncStateServer::registeredClientCount() const {
    std::lock_guard lock(mutex_);
    return connections_.size();
}
