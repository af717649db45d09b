#include "registry/workflows/KWSagaTransactionCreateUnpairTriggerFile.h"

#include <gtest/gtest.h>

#include "registry/workflows/KWSagaServices.h"
#include "registry/workflows/tests/KWSagaTestSupport.h"

namespace {

// The daemon's trigger-file service as the step sees it: whether a valid
// file exists, and every create (YES) or delete (NO) asked of it.
class FakeTriggerFileService : public KQObject, public VXCreateUnpairTriggerFile {
    KQ_CLASS(FakeTriggerFileService, KQObject)

public:
    static std::shared_ptr<FakeTriggerFileService> init() {
        return std::shared_ptr<FakeTriggerFileService>(new FakeTriggerFileService());
    }
    void createUnpairTriggerFile(bool create) override {
        calls.push_back(create);
        fileIsValid = create;
    }
    bool unpairTriggerFileDoesNotExist() override {
        checkedBeforeChange = calls.empty();
        return !fileIsValid;
    }

    bool fileIsValid = false;
    bool checkedBeforeChange = false;
    std::vector<bool> calls;

protected:
    FakeTriggerFileService() = default;
};

class KWCreateUnpairTriggerFileTest : public KWSagaTest {
protected:
    void SetUp() override {
        KWSagaTest::SetUp();
        service = FakeTriggerFileService::init();
        registry = KWStaticServiceRegistry::init();
        registry->addServiceForName(service, KWSagaServiceNameVXCreateUnpairTriggerFile);
    }

    static std::shared_ptr<KWRoutingSlipEntry> triggerEntry(std::optional<bool> shouldCreate) {
        KWRoutingSlipEntry::Operands operands;
        if (shouldCreate) operands[KWOperandShouldCreateUnpairTriggerFile] = KWSagaOperandNumber::initWithNumber(*shouldCreate);
        return entry("updateUnpairTrigger", KWSagaTransactionCreateUnpairTriggerFile::kqClass(), std::move(operands));
    }
    // The trigger step, then a step that fails so the slip walks back over it.
    std::shared_ptr<KWRoutingSlip> runThenRollBack(const std::shared_ptr<KWRoutingSlipEntry>& trigger) {
        auto slip = KWRoutingSlip::initWithRoutingSlipEntries(
            {trigger, entry("after", KWTestTransaction::kqClass(), flag("fail"))});
        attach(slip);
        resumeOnQueue(slip, registry);
        return slip;
    }

    std::shared_ptr<FakeTriggerFileService> service;
    std::shared_ptr<KWStaticServiceRegistry> registry;
};

TEST_F(KWCreateUnpairTriggerFileTest, RecordsTheOldStateBeforeChangingTheFileAndRollsBackToIt) {
    struct Case {
        bool validBefore;
        bool shouldCreate;
        int64_t recorded;
        std::vector<bool> calls;  // forward, then rollback
    };
    const Case cases[] = {
        {true, true, 1, {true, true}},     // over a valid (or rewritten old-text) file: rolls back to create
        {false, true, 0, {true, false}},   // created from nothing: rolls back to delete
        {false, false, 0, {false, false}}, // deleting what is not there: the rollback deletes again, harmlessly
        {true, false, 1, {false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.validBefore << c.shouldCreate);
        service->calls.clear();
        service->fileIsValid = c.validBefore;
        owner = KWTestSlipOwner::init();
        auto trigger = triggerEntry(c.shouldCreate);
        auto slip = runThenRollBack(trigger);

        EXPECT_TRUE(service->checkedBeforeChange);
        EXPECT_EQ(trigger->objectForKeyedSubscript(KWOperandOldUnpairTriggerFileState), KQValue(c.recorded));
        EXPECT_TRUE(kq::isKindOf<KWSagaOperandNumber>(trigger->operands().at(KWOperandOldUnpairTriggerFileState)));
        EXPECT_EQ(service->calls, c.calls);
        EXPECT_TRUE(trigger->errors().empty());
        EXPECT_EQ(slip->state(), KWRoutingSlipState::Completed);
        EXPECT_EQ(owner->completedTransactions, (std::vector<std::string>{"updateUnpairTrigger"}));
        EXPECT_EQ(owner->completedRollbacks, (std::vector<std::string>{"after", "updateUnpairTrigger"}));
    }
}

TEST_F(KWCreateUnpairTriggerFileTest, RecordedStateIsArchivedBeforeTheFileChangesAndRestoredAfterARestart) {
    service->fileIsValid = true;
    auto trigger = triggerEntry(false);
    auto slip = KWRoutingSlip::initWithRoutingSlipEntries(
        {trigger, entry("after", KWTestTransaction::kqClass(), flag("hold"))});
    attach(slip);
    resumeOnQueue(slip, registry);
    ASSERT_TRUE(KWTestTransaction::isHolding());
    EXPECT_FALSE(service->fileIsValid);

    // The entry asked for an archive holding the old state before the delete.
    auto atRecord = decode(owner->archives.at(1).data);
    ASSERT_NE(atRecord, nullptr);
    EXPECT_EQ(atRecord->entries()[0]->objectForKeyedSubscript(KWOperandOldUnpairTriggerFileState), KQValue(1));

    // A restart while the next step ran: the owner rolls the slip back, and a
    // fresh transaction object restores the file from the archived operand.
    auto restarted = decode(owner->archives.back().data);
    ASSERT_NE(restarted, nullptr);
    restarted->currentEntry()->addError(KQError::make("com.orvane.veskaregistry.saga.migrator", 0));
    attach(restarted);
    resumeOnQueue(restarted, registry);
    EXPECT_EQ(service->calls, (std::vector<bool>{false, true}));
    EXPECT_TRUE(service->fileIsValid);
    EXPECT_EQ(restarted->state(), KWRoutingSlipState::Completed);
}

TEST_F(KWCreateUnpairTriggerFileTest, RollbackWithoutRecordedStateLeavesTheFileAlone) {
    service->fileIsValid = true;
    auto trigger = triggerEntry(true);
    auto slip = KWRoutingSlip::initWithRoutingSlipEntries({trigger});
    attach(slip);
    slip->setState(KWRoutingSlipState::InProcess);  // as if decoded mid-walk, before the step ran
    trigger->addError(KQError::make("com.orvane.veskaregistry.saga.migrator", 0));
    resumeOnQueue(slip, registry);
    EXPECT_TRUE(service->calls.empty());
    EXPECT_EQ(slip->state(), KWRoutingSlipState::Completed);
    EXPECT_EQ(owner->completedRollbacks, (std::vector<std::string>{"updateUnpairTrigger"}));
}

TEST_F(KWCreateUnpairTriggerFileTest, CompletesLaterOnTheEntrysQueueAndFailsWithoutServiceOrOperand) {
    // Every path completes through the delegate on the entry's queue, never inline.
    struct Recorder : KWTransactionDelegate {
        void transactionDidComplete(const std::shared_ptr<KWTransaction>&) override {
            ++count;
            onQueue = queue && queue->isCurrent();
        }
        KQQueueRef queue;
        int count = 0;
        bool onQueue = false;
    };
    auto recorder = std::make_shared<Recorder>();
    recorder->queue = queue;
    auto trigger = triggerEntry(true);
    auto slip = KWRoutingSlip::initWithRoutingSlipEntries({trigger});
    slip->setQueue(queue);
    auto transaction = KWSagaTransactionCreateUnpairTriggerFile::init();
    transaction->setDelegate(recorder);
    EXPECT_TRUE(KWSagaTransactionCreateUnpairTriggerFile::canRollback());
    for (bool rollback : {false, true}) {
        recorder->count = 0;
        if (rollback) {
            transaction->beginRollbackWithRoutingSlipEntryServiceRegistry(trigger, registry);
        } else {
            transaction->beginTransactionWithRoutingSlipEntryServiceRegistry(trigger, registry);
        }
        EXPECT_EQ(recorder->count, 0);
        runUntilIdle();
        EXPECT_EQ(recorder->count, 1);
        EXPECT_TRUE(recorder->onQueue);
    }

    // Without the service, or without the input operand, the step cannot do
    // its work: it records the failure, so the slip walks back.
    struct Case {
        bool withService;
        std::optional<bool> shouldCreate;
        int64_t code;
        const char* text;
    };
    for (const Case& c : {Case{false, true, 1, "Missing service"}, Case{true, std::nullopt, 2, "Missing operand"}}) {
        SCOPED_TRACE(c.text);
        owner = KWTestSlipOwner::init();
        service->calls.clear();
        auto failing = triggerEntry(c.shouldCreate);
        auto run = KWRoutingSlip::initWithRoutingSlipEntries({failing});
        attach(run);
        resumeOnQueue(run, c.withService ? std::shared_ptr<KWServiceRegistry>(registry) : KWStaticServiceRegistry::init());
        ASSERT_EQ(failing->errors().size(), 1u);
        EXPECT_TRUE(failing->errors()[0]->is(KWSagaTransactionCreateUnpairTriggerFileErrorDomain, c.code));
        EXPECT_EQ(failing->errors()[0]->localizedDescription(), c.text);
        EXPECT_TRUE(failing->objectForKeyedSubscript(KWOperandOldUnpairTriggerFileState).isNil());
        EXPECT_TRUE(service->calls.empty());
        EXPECT_TRUE(run->didFail());
        EXPECT_EQ(run->state(), KWRoutingSlipState::Completed);
    }
}

}  // namespace
