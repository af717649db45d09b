#include "registry/workflows/KWTransaction.h"

#include <map>
#include <mutex>

#include "platform/dispatch/KQQueue.h"
#include "registry/workflows/KWRoutingSlipEntry.h"

namespace {

struct TransactionClassTable {
    std::mutex mutex;
    std::map<const KQClass*, bool (*)()> canRollback;
};

TransactionClassTable& table() {
    static TransactionClassTable* instance = new TransactionClassTable;  // outlives unloading libraries
    return *instance;
}

bool (*lookup(const KQClass* cls))() {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.canRollback.find(cls);
    return it == t.canRollback.end() ? nullptr : it->second;
}

}  // namespace

namespace kq::detail {

TransactionClassRegistrar::TransactionClassRegistrar(const KQClass* cls, bool (*canRollback)()) : cls_(cls) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    t.canRollback[cls] = canRollback;
}

TransactionClassRegistrar::~TransactionClassRegistrar() {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    t.canRollback.erase(cls_);
}

}  // namespace kq::detail

const KQClass* KWTransactionClassNamed(std::string_view name) {
    const KQClass* cls = KQClass::named(name);
    return KWTransactionClassIsRegistered(cls) ? cls : nullptr;
}

bool KWTransactionClassIsRegistered(const KQClass* cls) { return cls && lookup(cls); }

bool KWTransactionClassCanRollback(const KQClass* cls) {
    auto canRollback = cls ? lookup(cls) : nullptr;
    return canRollback && canRollback();
}

std::shared_ptr<KWTransaction> KWTransactionClassCreate(const KQClass* cls) {
    if (!KWTransactionClassIsRegistered(cls)) return nullptr;
    return kq::as<KWTransaction>(cls->create());
}

void KWTransaction::scheduleTransactionDidComplete(const EntryRef& entry) {
    KQQueueRef queue = entry ? entry->queue() : nullptr;
    if (!queue) return;
    auto self = kq::as<KWTransaction>(shared_from_this());
    queue->async([self] { self->reportTransactionDidComplete(); });
}

void KWTransaction::reportTransactionDidComplete() {
    if (auto delegate = this->delegate()) delegate->transactionDidComplete(kq::as<KWTransaction>(shared_from_this()));
}

void KWTransaction::recordError(const EntryRef& entry, const std::string& domain, const std::string& text,
                                bool persist) {
    entry->addError(KQError::make(domain, 0, {{KQLocalizedDescriptionKey, text}}));
    if (persist) entry->persist();
}

void KWTransaction::refuseRollback(const EntryRef& entry, const std::string& domain) {
    KQQueueRef queue = entry ? entry->queue() : nullptr;
    if (!queue) return;
    auto self = kq::as<KWTransaction>(shared_from_this());
    queue->async([self, entry, domain] {
        recordError(entry, domain, "Unable to rollback", true);
        self->reportTransactionDidComplete();
    });
}
