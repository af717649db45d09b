#include "registry/workflows/tests/KWSagaTestSupport.h"

#include <gtest/gtest.h>

#include "platform/notify/KQNotificationCenter.h"

KW_REGISTER_TRANSACTION(KWTestTransaction)
KW_REGISTER_TRANSACTION(KWTestNoRollbackTransaction)
KQ_REGISTER_CLASS(KWTestSlipOwner)

namespace {

struct Held {
    std::shared_ptr<KWTestTransaction> transaction;
    std::shared_ptr<KWRoutingSlipEntry> entry;
};

std::optional<Held>& held() {
    static std::optional<Held> h;
    return h;
}

std::optional<Held>& lastCompleted() {
    static std::optional<Held> h;
    return h;
}

void completeOnQueue(const Held& h) {
    lastCompleted() = h;
    h.entry->queue()->async([h] {
        if (auto delegate = h.transaction->delegate()) delegate->transactionDidComplete(h.transaction);
    });
}

}  // namespace

std::shared_ptr<KWTestTransaction> KWTestTransaction::init() {
    return std::shared_ptr<KWTestTransaction>(new KWTestTransaction());
}

std::shared_ptr<KWTestNoRollbackTransaction> KWTestNoRollbackTransaction::init() {
    return std::shared_ptr<KWTestNoRollbackTransaction>(new KWTestNoRollbackTransaction());
}

std::vector<KWTestTransaction::Call>& KWTestTransaction::calls() {
    static std::vector<Call> c;
    return c;
}

std::vector<std::string> KWTestTransaction::callNames(const std::string& kind) {
    std::vector<std::string> names;
    for (const auto& call : calls()) {
        if (call.kind == kind) names.push_back(call.entry);
    }
    return names;
}

void KWTestTransaction::completeHeld() {
    ASSERT_TRUE(held().has_value());
    Held h = *held();
    held().reset();
    completeOnQueue(h);
}

bool KWTestTransaction::isHolding() { return held().has_value(); }

void KWTestTransaction::completeLastAgain() {
    ASSERT_TRUE(lastCompleted().has_value());
    completeOnQueue(*lastCompleted());
}

void KWTestTransaction::reset() {
    calls().clear();
    held().reset();
    lastCompleted().reset();
}

void KWTestTransaction::beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry,
                                                                          const RegistryRef&) {
    run("begin", entry);
}

void KWTestTransaction::beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef&) {
    run("rollback", entry);
}

void KWTestTransaction::run(const std::string& kind, const EntryRef& entry) {
    calls().push_back({kind, entry->name(), this, entry->queue() && entry->queue()->isCurrent()});
    if (kind == "begin" && entry->objectForKeyedSubscript("fail").boolValue()) {
        entry->addError(KQError::make("test", 7, {{KQLocalizedDescriptionKey, "scripted failure"}}));
        entry->persist();
    }
    Held h{kq::as<KWTestTransaction>(shared_from_this()), entry};
    if (kind == "begin" && entry->objectForKeyedSubscript("hold").boolValue()) {
        held() = h;
        return;
    }
    completeOnQueue(h);
}

void KWTestSlipOwner::routingSlipRequestsArchiving(const std::shared_ptr<KWRoutingSlip>& slip) {
    auto data = KQKeyedArchiver::archivedDataWithRootObject(KQValue(slip));
    archives.push_back({slip->state(), slip->transactionIndex(), data ? *data : KQData()});
}

void KWTestSlipOwner::routingSlipEntryDidCompleteTransaction(const std::shared_ptr<KWRoutingSlip>& slip,
                                                             const std::shared_ptr<KWRoutingSlipEntry>& entry) {
    if (!slip->queue()->isCurrent()) notifiedOffQueue = true;
    completedTransactions.push_back(entry->name());
}

void KWTestSlipOwner::routingSlipEntryDidCompleteRollback(const std::shared_ptr<KWRoutingSlip>& slip,
                                                          const std::shared_ptr<KWRoutingSlipEntry>& entry) {
    if (!slip->queue()->isCurrent()) notifiedOffQueue = true;
    completedRollbacks.push_back(entry->name());
}

void KWSagaTest::SetUp() {
    KQTestEnvironment::SetUp();
    KWTestTransaction::reset();
    queue = KQQueue::serial("com.orvane.test.saga");
    owner = KWTestSlipOwner::init();
    progress = KQProgress::init();
}

void KWSagaTest::TearDown() {
    KWTestTransaction::reset();
    KQTestEnvironment::TearDown();
}

KWRoutingSlip::Entries KWSagaTest::entries(size_t count, const KQClass* cls) {
    KWRoutingSlip::Entries list;
    for (size_t i = 0; i < count; ++i) list.push_back(entry("e" + std::to_string(i), cls));
    return list;
}

std::shared_ptr<KWRoutingSlipEntry> KWSagaTest::entry(const std::string& name, const KQClass* cls,
                                                      KWRoutingSlipEntry::Operands operands) {
    return KWRoutingSlipEntry::initWithNameTransactionClassOperands(name, cls, std::move(operands));
}

KWRoutingSlipEntry::Operands KWSagaTest::flag(const std::string& name) {
    return {{name, KWSagaOperandNumber::initWithNumber(true)}};
}

void KWSagaTest::attach(const std::shared_ptr<KWRoutingSlip>& slip, bool withProgress) {
    slip->setQueue(queue);
    slip->setDelegate(kq::weakAs<KWRoutingSlipDelegate>(owner.get()));
    if (withProgress) slip->setProgress(progress);
}

void KWSagaTest::resumeOnQueue(const std::shared_ptr<KWRoutingSlip>& slip, std::shared_ptr<KWServiceRegistry> registry) {
    queue->async([slip, registry] { slip->resumeWithServiceRegistry(registry); });
    runUntilIdle();
}

std::shared_ptr<KWRoutingSlip> KWSagaTest::start(KWRoutingSlip::Entries list, bool withProgress) {
    auto slip = KWRoutingSlip::initWithRoutingSlipEntries(std::move(list));
    attach(slip, withProgress);
    resumeOnQueue(slip);
    return slip;
}

std::shared_ptr<KWRoutingSlip> KWSagaTest::decode(const KQData& data, KQErrorRef* error) {
    return KQKeyedUnarchiver::unarchivedObjectOfClass(KWRoutingSlip::kqClass(), data, error).objectAs<KWRoutingSlip>();
}

KQData KWSagaTest::encode(const std::shared_ptr<KWRoutingSlip>& slip) {
    auto data = KQKeyedArchiver::archivedDataWithRootObject(KQValue(slip));
    EXPECT_TRUE(data.has_value());
    return data ? *data : KQData();
}

void KWTestCompletionService::report(KQErrorRef error) {
    reported = true;
    reportedError = std::move(error);
    KQNotificationCenter::defaultCenter().postNotificationName(KWSagaTransactionMigrationCompletionRequestNotification);
}
