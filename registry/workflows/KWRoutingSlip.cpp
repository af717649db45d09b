#include "registry/workflows/KWRoutingSlip.h"

#include "platform/core/KQAssert.h"
#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQProgress.h"
#include "platform/log/KQLog.h"
#include "registry/devicelink/VXLogHandles.h"
#include "registry/store/OWDVeskaRegistryRequestReport.h"
#include "registry/store/VXOSTransaction.h"
#include "registry/workflows/KWRoutingSlipEntry.h"

KQ_REGISTER_CLASS(KWStaticServiceRegistry)
KQ_REGISTER_SECURE_CODING(KWRoutingSlip)

std::string KWRoutingSlipStateDescription(KWRoutingSlipState state) {
    switch (state) {
        case KWRoutingSlipState::NotStarted: return "NotStarted";
        case KWRoutingSlipState::InProcess: return "InProcess";
        case KWRoutingSlipState::Completed: return "Completed";
    }
    return "unknown";
}

// ---- service registry

std::shared_ptr<KWStaticServiceRegistry> KWStaticServiceRegistry::init() {
    return std::shared_ptr<KWStaticServiceRegistry>(new KWStaticServiceRegistry());
}

std::shared_ptr<KQObject> KWStaticServiceRegistry::serviceForName(std::string_view name) const {
    auto it = services_.find(name);
    return it == services_.end() ? nullptr : it->second;
}

void KWStaticServiceRegistry::addServiceForName(std::shared_ptr<KQObject> service, std::string_view name) {
    auto it = services_.find(name);
    if (!service) {
        if (it != services_.end()) services_.erase(it);
    } else if (it != services_.end()) {
        it->second = std::move(service);
    } else {
        services_.emplace(std::string(name), std::move(service));
    }
}

// ---- creation and archive

std::shared_ptr<KWRoutingSlip> KWRoutingSlip::initWithRoutingSlipEntries(Entries entries) {
    auto slip = std::shared_ptr<KWRoutingSlip>(new KWRoutingSlip());
    for (auto& entry : entries) {
        if (!entry) continue;
        entry->setRoutingSlip(slip);
        slip->entryMap_[entry->name()] = entry;  // of two with one name the later wins
        slip->entries_.push_back(std::move(entry));
    }
    return slip;
}

std::shared_ptr<KWRoutingSlip> KWRoutingSlip::initWithCoder(KQCoder& coder) {
    KQValue decoded = coder.decodeObjectOfClassesForKey({KQValueClasses::array(), KWRoutingSlipEntry::kqClass()}, "entries");
    Entries entries;
    for (const KQValue& value : decoded.arrayValue()) {
        auto entry = value.objectAs<KWRoutingSlipEntry>();
        if (!entry) throw KQException(KQInvalidUnarchiveOperationException, "KWRoutingSlip: entries hold a non-entry");
        entries.push_back(entry);
    }
    const int64_t index = coder.decodeInt64ForKey("transactionIndex");
    const bool didFail = coder.decodeBoolForKey("didFail");
    const int64_t state = coder.decodeInt64ForKey("state");
    // The walk keeps the index inside the entries; anything else is damage.
    const int64_t count = static_cast<int64_t>(entries.size());
    if (index < 0 || (count > 0 ? index >= count : index != 0))
        throw KQException(KQInvalidUnarchiveOperationException,
                          KQFormat("KWRoutingSlip: transaction index %lld outside %lld entries", index, count));
    if (state < 0 || state > static_cast<int64_t>(KWRoutingSlipState::Completed))
        throw KQException(KQInvalidUnarchiveOperationException, KQFormat("KWRoutingSlip: unknown state %lld", state));

    auto slip = initWithRoutingSlipEntries(std::move(entries));
    slip->transactionIndex_ = index;
    slip->didFail_ = didFail;
    slip->state_ = static_cast<KWRoutingSlipState>(state);
    return slip;
}

void KWRoutingSlip::encodeWithCoder(KQCoder& coder) const {
    KQArray entries;
    for (const auto& entry : entries_) entries.add(KQValue(entry));
    coder.encodeObjectForKey(entries, "entries");
    coder.encodeInt64ForKey(transactionIndex_, "transactionIndex");
    coder.encodeBoolForKey(didFail_, "didFail");
    coder.encodeInt64ForKey(static_cast<int64_t>(state_), "state");
}

std::shared_ptr<KWRoutingSlip> KWRoutingSlip::self() { return kq::as<KWRoutingSlip>(shared_from_this()); }

// ---- time measurement

void KWRoutingSlip::startMeasuringTimeWithRequestType(std::string requestType) {
    requestType_ = std::move(requestType);
    timebaseInfo_ = KQClock::timebase();
    startTime_ = abs_to_seconds(KQClock::machTicks());
    submitted_ = false;
}

void KWRoutingSlip::submitTimeMeasurementWithDeviceReturnCode(const std::shared_ptr<const VXDevice>& device,
                                                             uint32_t returnCode) {
    if (submitted_) return;
    submitted_ = true;
    const double duration = abs_to_seconds(KQClock::machTicks()) - startTime_;
    OWDVeskaRegistryRequestReport::submitWithDeviceRequestTypeDurationAndResponseCode(device, requestType_, duration,
                                                                                     returnCode);
}

uint64_t KWRoutingSlip::abs_to_nanos(uint64_t ticks) const {
    if (timebaseInfo_.denom == 0) return 0;
    // Wide product: ticks of a long uptime times a numerator must not wrap.
    return static_cast<uint64_t>(static_cast<unsigned __int128>(ticks) * timebaseInfo_.numer / timebaseInfo_.denom);
}

double KWRoutingSlip::abs_to_seconds(uint64_t ticks) const {
    return static_cast<double>(abs_to_nanos(ticks)) / 1000000000.0;
}

// ---- the walk

std::shared_ptr<KWRoutingSlipEntry> KWRoutingSlip::currentEntry() const {
    if (transactionIndex_ < 0 || transactionIndex_ >= static_cast<int64_t>(entries_.size())) return nullptr;
    return entries_[static_cast<size_t>(transactionIndex_)];
}

std::shared_ptr<KWRoutingSlipEntry> KWRoutingSlip::objectForKeyedSubscript(std::string_view entryName) const {
    auto it = entryMap_.find(entryName);
    return it == entryMap_.end() ? nullptr : it->second;
}

void KWRoutingSlip::resumeWithServiceRegistry(std::shared_ptr<KWServiceRegistry> registry) {
    KQLogDefault(VXLogClient(), "Switching to saga entry %@: %@ %@", transactionIndex_, transaction_,
                 transaction_ ? transaction_->className() : std::string("(null)"));
    serviceRegistry_ = std::move(registry);
    if (progress_) {
        progress_->setCancellable(true);
        progress_->setTotalUnitCount(static_cast<int64_t>(entries_.size()));
    }
    didFail_ = false;
    for (const auto& entry : entries_) {
        if (!entry->errors().empty()) didFail_ = true;
    }
    resume();
}

void KWRoutingSlip::resume() {
    switch (state_) {
        case KWRoutingSlipState::Completed:
            transactionReferences_.clear();
            return;
        case KWRoutingSlipState::NotStarted:
            osTransaction_ = VXOSTransaction::transactionWithName("saga");
            didFail_ = false;
            setState(KWRoutingSlipState::InProcess);
            beginCurrentEntry(false);
            return;
        case KWRoutingSlipState::InProcess:
            if (transaction_ || completingWithoutTransaction_) return;
            beginCurrentEntry(true);
            return;
    }
}

std::shared_ptr<KWTransaction> KWRoutingSlip::takeTransaction() {
    if (transaction_) return transaction_;
    auto it = transactionReferences_.find(transactionIndex_);
    if (it != transactionReferences_.end()) {
        transaction_ = it->second;
        return transaction_;
    }
    auto entry = currentEntry();
    auto created = entry ? entry->newTransaction() : nullptr;
    if (!created) return nullptr;
    created->setDelegate(kq::weakAs<KWTransactionDelegate>(this));
    transactionReferences_[transactionIndex_] = created;
    transaction_ = created;
    return transaction_;
}

void KWRoutingSlip::beginCurrentEntry(bool checkCanRollback) {
    KQ_ASSERT(queue_ != nullptr);
    auto entry = currentEntry();
    if (!entry) {
        // Nothing to run or roll back: complete at once as failed rather than
        // stay in process for ever; the owner sees a completed, failed slip.
        KQLogError(VXLogClient(), "Saga has no entry at index %lld of %zu; completing it as failed", transactionIndex_,
                   entries_.size());
        didFail_ = true;
        completeSlip();
        return;
    }
    const bool rollback = didFail_;
    auto transaction = takeTransaction();
    const std::string className = transaction ? transaction->className() : entry->transactionClassName();
    startMeasuringTimeWithRequestType(std::string("companion") + (rollback ? "rollback." : "transaction.") + className);

    if (!transaction) {
        // A class this build does not know counts as a step that failed at once,
        // so the walk goes on (or turns) like after any other failure.
        KQLogError(VXLogClient(), "Saga entry %@ names no known transaction class (%@)", entry->name(),
                   entry->transactionClassName());
        entry->addError(KQError::make(
            KWRoutingSlipErrorDomain, KWRoutingSlipErrorNoTransaction,
            {{KQLocalizedDescriptionKey, KQFormat("no transaction class %@", entry->transactionClassName())}}));
        completingWithoutTransaction_ = true;
        queue_->async([slip = self()] {
            slip->completingWithoutTransaction_ = false;
            slip->completeCurrentEntry();
        });
        return;
    }

    if (checkCanRollback && !KWTransactionClassCanRollback(transaction->objectClass()) && progress_)
        progress_->setCancellable(false);

    queue_->async([slip = self(), entry, transaction, rollback] {
        if (rollback) {
            KQLogDefault(VXLogClient(), "Rolling back saga entry %@", entry);
            transaction->beginRollbackWithRoutingSlipEntryServiceRegistry(entry, slip->serviceRegistry_);
        } else {
            KQLogDefault(VXLogClient(), "Starting saga entry %@", entry);
            transaction->beginTransactionWithRoutingSlipEntryServiceRegistry(entry, slip->serviceRegistry_);
        }
    });
}

void KWRoutingSlip::transactionDidComplete(const std::shared_ptr<KWTransaction>& transaction) {
    KQ_ASSERT_ON_QUEUE(queue_);
    KQLogDefault(VXLogClient(), "Call to transactionDidComplete from %@", transaction);
    if (!transaction || transaction != transaction_) {
        // A second or stray completion must not move the walk a second time.
        KQLogError(VXLogClient(), "Ignoring completion from %@, which is not the running transaction", transaction);
        return;
    }
    transaction_.reset();
    completeCurrentEntry();
}

void KWRoutingSlip::completeCurrentEntry() {
    auto entry = currentEntry();
    if (!entry->errors().empty()) didFail_ = true;
    submitTimeMeasurementWithDeviceReturnCode(nullptr, didFail_ ? 1 : 0);

    if (!didFail_ && progress_ && progress_->isCancelled()) {
        entry->addError(KQError::make(KWRoutingSlipErrorDomain, KWRoutingSlipErrorCancelled,
                                      {{KQLocalizedDescriptionKey, "transaction cancelled"}}));
        didFail_ = true;
    }

    if (didFail_) {
        if (progress_) {
            progress_->setCancellable(false);
            const int64_t completed = progress_->incrementCompletedUnitCount();
            if (!progressUpdatedForRollback_) progress_->setTotalUnitCount(2 * completed - 1);
        }
        progressUpdatedForRollback_ = true;
        queue_->async([slip = self(), entry] {
            if (auto delegate = slip->delegate()) delegate->routingSlipEntryDidCompleteRollback(slip, entry);
        });
    } else {
        if (progress_) progress_->incrementCompletedUnitCount();
        queue_->async([slip = self(), entry] {
            if (auto delegate = slip->delegate()) delegate->routingSlipEntryDidCompleteTransaction(slip, entry);
        });
    }

    if (updateCurrentTransactionIndex()) {
        resume();
    } else {
        completeSlip();
    }
}

void KWRoutingSlip::completeSlip() {
    if (progress_) progress_->setCompletedUnitCount(progress_->totalUnitCount());
    setState(KWRoutingSlipState::Completed);
    KQLogDefault(VXLogClient(), "Saga completed");
    printDescription();
    osTransaction_.reset();
}

// ---- index and state

void KWRoutingSlip::setTransactionIndex(int64_t index) {
    if (index == transactionIndex_) return;
    transactionIndex_ = index;
    persist();
}

bool KWRoutingSlip::incrementCurrentTransactionIndex() {
    const int64_t count = static_cast<int64_t>(entries_.size());
    if (transactionIndex_ < 0 || transactionIndex_ >= count - 1) return false;
    setTransactionIndex(transactionIndex_ + 1);
    return true;
}

bool KWRoutingSlip::decrementCurrentTransactionIndex() {
    const int64_t count = static_cast<int64_t>(entries_.size());
    if (transactionIndex_ < 1 || transactionIndex_ > count) return false;
    setTransactionIndex(transactionIndex_ - 1);
    return true;
}

bool KWRoutingSlip::updateCurrentTransactionIndex() {
    return didFail_ ? decrementCurrentTransactionIndex() : incrementCurrentTransactionIndex();
}

void KWRoutingSlip::persist() {
    if (auto delegate = this->delegate()) delegate->routingSlipRequestsArchiving(self());
}

void KWRoutingSlip::setState(KWRoutingSlipState state) {
    if (state == state_) return;
    state_ = state;
    persist();
}

void KWRoutingSlip::printDescription() const {
    KQLogDefault(VXLogClient(), didFail_ ? "Saga transaction encountered errors during execution and was rolled back!"
                                         : "Saga transaction completed execution without errors.");
    for (const auto& entry : entries_) KQLogDefault(VXLogClient(), "%@", entry);
}
