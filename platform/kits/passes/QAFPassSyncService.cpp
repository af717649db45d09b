#include "platform/kits/passes/QAFPassSyncService.h"

#include "platform/core/KQFormat.h"
#include "platform/kits/passes/QAFLogging.h"

// MARK: - Sync state

std::shared_ptr<QAFPassSyncStateItem> QAFPassSyncStateItem::initWithPass(const QKPass& pass) {
    auto item = std::shared_ptr<QAFPassSyncStateItem>(new QAFPassSyncStateItem());
    item->uniqueID = pass.uniqueID;
    item->passType = pass.passType;
    item->manifestHash = pass.manifestHash();
    return item;
}

bool QAFPassSyncStateItem::isEqual(const KQObject& other) const {
    auto o = dynamic_cast<const QAFPassSyncStateItem*>(&other);
    return o && o->uniqueID == uniqueID && o->passType == passType && o->manifestHash == manifestHash;
}

std::string QAFPassSyncStateItem::description() const {
    return KQFormat("<QAFPassSyncStateItem %s type=%lld>", uniqueID.c_str(), static_cast<long long>(passType));
}

std::shared_ptr<QAFPassSyncState> QAFPassSyncState::initWithPasses(const std::vector<std::shared_ptr<QKPass>>& passes) {
    auto state = std::shared_ptr<QAFPassSyncState>(new QAFPassSyncState());
    for (const auto& pass : passes)
        if (pass) state->items_[pass->uniqueID] = QAFPassSyncStateItem::initWithPass(*pass);
    return state;
}

bool QAFPassSyncState::isEqual(const KQObject& other) const {
    auto o = dynamic_cast<const QAFPassSyncState*>(&other);
    if (!o || o->items_.size() != items_.size()) return false;
    for (const auto& [id, item] : items_) {
        auto it = o->items_.find(id);
        if (it == o->items_.end() || !it->second->isEqual(*item)) return false;
    }
    return true;
}

// MARK: - Service

void QAFPassSyncService::initWithEngineRole(int64_t role) {
    role_ = role;
    queue_ = KQQueue::serial("com.orvane.passes.passSyncQueue");
    service_ = QLXService::initWithService(QAFPassSyncServiceName);
}

void QAFPassSyncService::record(std::string entry) {
    std::lock_guard lock(mutex_);
    journal_.push_back(std::move(entry));
}

std::vector<std::string> QAFPassSyncService::journal() const {
    std::lock_guard lock(mutex_);
    return journal_;
}

std::shared_ptr<QAFPassSyncState> QAFPassSyncService::lastSyncState() const {
    std::lock_guard lock(mutex_);
    return lastState_;
}

void QAFPassSyncService::start() {
    record("start");
    std::lock_guard lock(mutex_);
    started_ = true;
}

void QAFPassSyncService::initiateSync() {
    record("initiateSync");
    suggestSync();
}

void QAFPassSyncService::suggestSync() {
    record("suggestSync");
    {
        std::lock_guard lock(mutex_);
        if (!started_ || dropAll_) return;
    }
    std::weak_ptr<QAFPassSyncService> weak = std::static_pointer_cast<QAFPassSyncService>(shared_from_this());
    queue_->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        auto state = self->currentLibraryPassSyncStateWithReconciledState(self->lastSyncState());
        std::lock_guard lock(self->mutex_);
        self->lastState_ = state;
    });
}

void QAFPassSyncService::handlePassLibraryChanged() {
    record("handlePassLibraryChanged");
    suggestSync();
}

void QAFPassSyncService::handleCatalogChanged(const std::shared_ptr<QKCatalog>& catalog) {
    record("handleCatalogChanged " + (catalog ? catalog->description() : std::string("(null)")));
}

void QAFPassSyncService::handleSettingsChangedForPassWithUniqueID(int64_t settings, const std::string& uniqueID) {
    record(KQFormat("handleSettingsChanged %lld %s", static_cast<long long>(settings), uniqueID.c_str()));
}

void QAFPassSyncService::setDropAllMessages(bool drop) {
    record(drop ? "setDropAllMessages YES" : "setDropAllMessages NO");
    std::lock_guard lock(mutex_);
    dropAll_ = drop;
}

bool QAFPassSyncService::dropAllMessages() const {
    std::lock_guard lock(mutex_);
    return dropAll_;
}

std::shared_ptr<QAFPassSyncState> QAFPassSyncService::currentLibraryPassSyncStateWithReconciledState(
    const std::shared_ptr<QAFPassSyncState>&) {
    return QAFPassSyncState::initWithPasses({});
}

int64_t QAFPassSyncService::settingsForPassWithUniqueID(const std::string&) { return 0; }
void QAFPassSyncService::handleIncomingPassSettingsForPassWithUniqueID(int64_t, const std::string&) {}
void QAFPassSyncService::handleIncomingCatalog(const std::shared_ptr<QKCatalog>&) {}
std::shared_ptr<QKCatalog> QAFPassSyncService::catalogToSend() { return nullptr; }

void QAFPassSyncService::passSyncEngineRequestsAddPassDataForSyncStateItemCompletion(
    QAFPassSyncService&, const KQData&, const std::shared_ptr<QAFPassSyncStateItem>&, Completion completion) {
    if (completion) completion(false);
}

void QAFPassSyncService::passSyncEngineRequestsUpdatePassDataForSyncStateItemCompletion(
    QAFPassSyncService&, const KQData&, const std::shared_ptr<QAFPassSyncStateItem>&, Completion completion) {
    if (completion) completion(false);
}

void QAFPassSyncService::passSyncEngineRequestsRemovePassWithUniqueIDCompletion(QAFPassSyncService&,
                                                                              const std::string&,
                                                                              Completion completion) {
    if (completion) completion(false);
}

std::optional<KQData> QAFPassSyncService::passSyncEngineDataForPassWithUniqueID(QAFPassSyncService&,
                                                                              const std::string&) {
    return std::nullopt;
}

KQOnceCallback<bool> QAFPassSyncService::once(Completion answered, const char* name) {
    return KQOnceCallback<bool>([answered = std::move(answered)](bool ok) {
        if (answered) answered(ok);
    }, name);
}

namespace {

std::shared_ptr<QAFPassSyncStateItem> itemOf(const KQData& data) {
    auto pass = QKPass::passWithArchiveData(data);
    return pass ? QAFPassSyncStateItem::initWithPass(*pass) : nullptr;
}

}  // namespace

void QAFPassSyncService::_requestAddPassData(KQData passData, Completion answered) {
    auto self = std::static_pointer_cast<QAFPassSyncService>(shared_from_this());
    auto done = once(std::move(answered), "pass sync add completion");
    queue_->async([self, passData = std::move(passData), done] {
        self->passSyncEngineRequestsAddPassDataForSyncStateItemCompletion(*self, passData, itemOf(passData),
                                                                          [done](bool ok) { done(ok); });
    });
}

void QAFPassSyncService::_requestUpdatePassData(KQData passData, Completion answered) {
    auto self = std::static_pointer_cast<QAFPassSyncService>(shared_from_this());
    auto done = once(std::move(answered), "pass sync update completion");
    queue_->async([self, passData = std::move(passData), done] {
        self->passSyncEngineRequestsUpdatePassDataForSyncStateItemCompletion(*self, passData, itemOf(passData),
                                                                             [done](bool ok) { done(ok); });
    });
}

void QAFPassSyncService::_requestRemovePassWithUniqueID(std::string uniqueID, Completion answered) {
    auto self = std::static_pointer_cast<QAFPassSyncService>(shared_from_this());
    auto done = once(std::move(answered), "pass sync remove completion");
    queue_->async([self, uniqueID = std::move(uniqueID), done] {
        self->passSyncEngineRequestsRemovePassWithUniqueIDCompletion(*self, uniqueID, [done](bool ok) { done(ok); });
    });
}

void QAFPassSyncService::_receiveSettingsForPassWithUniqueID(int64_t settings, std::string uniqueID) {
    auto self = std::static_pointer_cast<QAFPassSyncService>(shared_from_this());
    queue_->async([self, settings, uniqueID = std::move(uniqueID)] {
        self->handleIncomingPassSettingsForPassWithUniqueID(settings, uniqueID);
    });
}

void QAFPassSyncService::_receiveCatalog(std::shared_ptr<QKCatalog> catalog) {
    auto self = std::static_pointer_cast<QAFPassSyncService>(shared_from_this());
    queue_->async([self, catalog = std::move(catalog)] { self->handleIncomingCatalog(catalog); });
}
