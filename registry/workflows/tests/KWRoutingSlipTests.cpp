#include "registry/workflows/tests/KWSagaTestSupport.h"

#include <gtest/gtest.h>

#include "platform/diagnostics/KQDiagnosticsTesting.h"
#include "registry/store/OWDVeskaRegistryRequestReport.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "registry/store/VXDataFileHistoryHelpersMigration.h"
#include "registry/store/VXOSTransaction.h"

namespace {

using State = KWRoutingSlipState;
using Names = std::vector<std::string>;

class KWRoutingSlipTest : public KWSagaTest {
protected:
    std::vector<std::pair<State, int64_t>> archivePoints() const {
        std::vector<std::pair<State, int64_t>> points;
        for (const auto& archive : owner->archives) points.emplace_back(archive.state, archive.index);
        return points;
    }
    static std::vector<std::shared_ptr<OWDVeskaRegistryRequestReport>> reports() {
        std::vector<std::shared_ptr<OWDVeskaRegistryRequestReport>> list;
        for (const auto& metric : KQDiagnosticsTesting::submittedMetrics(OWDVeskaRegistryRequestReport::kMetricIdentifier))
            list.push_back(std::dynamic_pointer_cast<OWDVeskaRegistryRequestReport>(metric.record));
        return list;
    }
    // The transaction object of each call of `kind`, in order.
    static std::vector<const KWTransaction*> objects(const std::string& kind) {
        std::vector<const KWTransaction*> list;
        for (const auto& call : KWTestTransaction::calls()) {
            if (call.kind == kind) list.push_back(call.transaction);
        }
        return list;
    }
};

TEST_F(KWRoutingSlipTest, AllSuccessRunsInOrderArchivesAtEveryChangeAndCompletes) {
    auto list = entries(3);
    list[1]->setOperands(flag("hold"));
    auto slip = start(list);

    // While running, the slip keeps the daemon alive.
    ASSERT_TRUE(KWTestTransaction::isHolding());
    ASSERT_NE(slip->osTransaction(), nullptr);
    EXPECT_EQ(slip->osTransaction()->name().rfind("saga.", 0), 0u);
    EXPECT_EQ(slip->state(), State::InProcess);
    KWTestTransaction::completeHeld();
    runUntilIdle();

    EXPECT_EQ(KWTestTransaction::callNames("begin"), (Names{"e0", "e1", "e2"}));
    EXPECT_TRUE(KWTestTransaction::callNames("rollback").empty());
    for (const auto& call : KWTestTransaction::calls()) EXPECT_TRUE(call.onSlipQueue);
    EXPECT_EQ(owner->completedTransactions, (Names{"e0", "e1", "e2"}));
    EXPECT_TRUE(owner->completedRollbacks.empty());
    EXPECT_FALSE(owner->notifiedOffQueue);
    EXPECT_EQ(progress->completedUnitCount(), 3);
    EXPECT_EQ(progress->totalUnitCount(), 3);
    EXPECT_EQ(slip->state(), State::Completed);
    EXPECT_FALSE(slip->didFail());
    EXPECT_EQ(slip->osTransaction(), nullptr);
    EXPECT_TRUE(log().containsLine("Saga transaction completed execution without errors."));
    EXPECT_TRUE(log().containsLine("Saga completed"));
    EXPECT_EQ(archivePoints(), (std::vector<std::pair<State, int64_t>>{
                                   {State::InProcess, 0}, {State::InProcess, 1}, {State::InProcess, 2},
                                   {State::Completed, 2}}));

    // Resuming a completed slip begins nothing and lets the transactions go.
    resumeOnQueue(slip);
    EXPECT_EQ(KWTestTransaction::calls().size(), 3u);
    EXPECT_TRUE(slip->transactionReferences().empty());
}

TEST_F(KWRoutingSlipTest, FailureWalksBackNewestFirstToTheObjectsThatRanForward) {
    struct Case {
        size_t failing;
        Names rollbacks;           // rollback requests, in order
        Names rollbackNotices;     // what the owner hears
        int64_t total;
    };
    const Case cases[] = {
        {0, {}, {"e0"}, 1},
        {3, {"e2", "e1", "e0"}, {"e3", "e2", "e1", "e0"}, 7},
        {4, {"e3", "e2", "e1", "e0"}, {"e4", "e3", "e2", "e1", "e0"}, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        KWTestTransaction::reset();
        owner = KWTestSlipOwner::init();
        progress = KQProgress::init();
        log().clear();
        auto list = entries(5);
        list[c.failing]->setOperands(flag("fail"));
        auto slip = start(list);

        EXPECT_EQ(KWTestTransaction::callNames("rollback"), c.rollbacks);
        EXPECT_EQ(owner->completedRollbacks, c.rollbackNotices);
        EXPECT_EQ(owner->completedTransactions.size(), c.failing);
        // Each rollback goes to the very object that ran the entry forward.
        auto forward = objects("begin");
        auto back = objects("rollback");
        for (size_t i = 0; i < back.size(); ++i) EXPECT_EQ(back[i], forward[c.failing - 1 - i]);
        EXPECT_EQ(progress->totalUnitCount(), c.total);
        EXPECT_EQ(progress->completedUnitCount(), c.total);
        EXPECT_FALSE(progress->isCancellable());
        EXPECT_EQ(slip->state(), State::Completed);
        EXPECT_TRUE(slip->didFail());
        EXPECT_EQ(slip->transactionIndex(), 0);
        EXPECT_TRUE(log().containsLine("Saga transaction encountered errors during execution and was rolled back!"));
    }
}

TEST_F(KWRoutingSlipTest, CancellingDuringAnEntryLetsItFinishThenRollsBackTheEarlierOnes) {
    auto list = entries(4);
    list[2]->setOperands(flag("hold"));
    auto slip = start(list);
    ASSERT_TRUE(KWTestTransaction::isHolding());
    progress->cancel();
    runUntilIdle();
    EXPECT_TRUE(KWTestTransaction::isHolding());  // a running step is never interrupted

    KWTestTransaction::completeHeld();
    runUntilIdle();
    ASSERT_EQ(list[2]->errors().size(), 1u);
    EXPECT_TRUE(list[2]->errors()[0]->is("com.orvane.veskaregistry.kw.KWRoutingSlip", 1));
    EXPECT_EQ(list[2]->errors()[0]->localizedDescription(), "transaction cancelled");
    EXPECT_EQ(KWTestTransaction::callNames("begin"), (Names{"e0", "e1", "e2"}));
    EXPECT_EQ(KWTestTransaction::callNames("rollback"), (Names{"e1", "e0"}));
    EXPECT_EQ(owner->completedRollbacks, (Names{"e2", "e1", "e0"}));
    EXPECT_EQ(slip->state(), State::Completed);
    EXPECT_EQ(progress->completedUnitCount(), progress->totalUnitCount());
}

TEST_F(KWRoutingSlipTest, AClassThatCannotRollBackClearsCancellableUntilTheNextResumeWithRegistry) {
    KWRoutingSlip::Entries list{
        entry("e0", KWTestNoRollbackTransaction::kqClass(), flag("hold")),
        entry("e1", KWTestTransaction::kqClass(), flag("hold")),
        entry("e2", KWTestNoRollbackTransaction::kqClass(), flag("hold")),
        entry("e3", KWTestTransaction::kqClass(), flag("hold")),
    };
    auto slip = start(list);
    EXPECT_TRUE(progress->isCancellable());  // the first entry is begun without looking
    KWTestTransaction::completeHeld();
    runUntilIdle();
    EXPECT_TRUE(progress->isCancellable());
    KWTestTransaction::completeHeld();
    runUntilIdle();
    EXPECT_FALSE(progress->isCancellable());  // e2 cannot roll back
    KWTestTransaction::completeHeld();
    runUntilIdle();
    EXPECT_FALSE(progress->isCancellable());  // stays cleared for the rest of the run
    ASSERT_EQ(slip->transactionIndex(), 3);

    // After a restart resumeWithServiceRegistry makes it cancellable again.
    auto restarted = decode(owner->archives.back().data);
    ASSERT_NE(restarted, nullptr);
    auto newProgress = KQProgress::init();
    newProgress->setCancellable(false);
    progress = newProgress;
    attach(restarted);
    resumeOnQueue(restarted);
    EXPECT_TRUE(newProgress->isCancellable());
    EXPECT_EQ(newProgress->totalUnitCount(), 4);
}

TEST_F(KWRoutingSlipTest, ADecodedSlipResumesByItsStateAndErrors) {
    struct Case {
        const char* name;
        bool addError;
        bool complete;
        bool withProgress;
        Names begins;
        Names rollbacks;
    };
    const Case cases[] = {
        {"no errors: restart the current entry", false, false, true, {"e1", "e2"}, {}},
        {"no progress object runs the same", false, false, false, {"e1", "e2"}, {}},
        {"an error: roll back from the current entry", true, false, true, {}, {"e1", "e0"}},
        {"completed: nothing begins", false, true, true, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KWTestTransaction::reset();
        owner = KWTestSlipOwner::init();
        auto list = entries(3);
        list[1]->setOperands(flag("hold"));
        auto first = start(list);
        ASSERT_TRUE(KWTestTransaction::isHolding());
        if (c.complete) {
            KWTestTransaction::completeHeld();
            runUntilIdle();
        }
        KQData archive = owner->archives.back().data;
        KWTestTransaction::reset();  // the daemon stops here

        auto slip = decode(archive);
        ASSERT_NE(slip, nullptr);
        EXPECT_EQ(slip->state(), c.complete ? State::Completed : State::InProcess);
        EXPECT_EQ(slip->delegate(), nullptr);
        EXPECT_EQ(slip->progress(), nullptr);
        EXPECT_TRUE(slip->transactionReferences().empty());
        if (!c.complete) slip->objectForKeyedSubscript("e1")->setOperands({});  // e1 finishes this time
        if (c.addError) slip->currentEntry()->addError(KQError::make("com.orvane.veskaregistry.saga.migrator", 0));
        progress = KQProgress::init();
        attach(slip, c.withProgress);
        resumeOnQueue(slip);

        EXPECT_EQ(KWTestTransaction::callNames("begin"), c.begins);
        EXPECT_EQ(KWTestTransaction::callNames("rollback"), c.rollbacks);
        EXPECT_EQ(slip->state(), State::Completed);
        EXPECT_EQ(slip->osTransaction(), nullptr);  // a resumed in-process slip holds none
    }
}

TEST_F(KWRoutingSlipTest, TimeMeasurementReportsOncePerTransactionWithItsTypeCodeAndDuration) {
    auto list = entries(2);
    list[0]->setOperands(flag("hold"));
    list[1]->setOperands(flag("fail"));
    auto slip = start(list);
    advance(2.5);
    KWTestTransaction::completeHeld();
    runUntilIdle();

    auto sent = reports();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0]->requestType(), "companiontransaction.KWTestTransaction");
    EXPECT_EQ(sent[0]->requestResponseCode(), 0u);
    EXPECT_EQ(sent[0]->requestDuration(), 2500000000u);
    EXPECT_EQ(sent[1]->requestType(), "companiontransaction.KWTestTransaction");
    EXPECT_EQ(sent[1]->requestResponseCode(), 1u);
    EXPECT_EQ(sent[1]->requestDuration(), 0u);
    EXPECT_EQ(sent[2]->requestType(), "companionrollback.KWTestTransaction");
    EXPECT_EQ(sent[2]->requestResponseCode(), 1u);

    // Only the first submission after a start reports.
    slip->startMeasuringTimeWithRequestType("companiontransaction.Manual");
    slip->submitTimeMeasurementWithDeviceReturnCode(nullptr, 0);
    slip->submitTimeMeasurementWithDeviceReturnCode(nullptr, 0);
    runUntilIdle();
    EXPECT_EQ(reports().size(), 4u);
}

TEST_F(KWRoutingSlipTest, HostTicksConvertByTheTimebase) {
    auto slip = KWRoutingSlip::initWithRoutingSlipEntries({});
    slip->setTimebaseInfo({125, 3});
    EXPECT_EQ(slip->abs_to_nanos(24), 1000u);
    EXPECT_DOUBLE_EQ(slip->abs_to_seconds(24000000), 1.0);
    EXPECT_EQ(slip->abs_to_nanos(UINT64_MAX / 2), static_cast<uint64_t>((unsigned __int128)(UINT64_MAX / 2) * 125 / 3));
    slip->setTimebaseInfo({1, 0});
    EXPECT_EQ(slip->abs_to_nanos(24), 0u);
}

TEST_F(KWRoutingSlipTest, NothingToRunCompletesTheSlipAsFailedInsteadOfStayingInProcess) {
    // No entries at all.
    auto empty = start({});
    EXPECT_EQ(empty->state(), State::Completed);
    EXPECT_TRUE(empty->didFail());
    EXPECT_EQ(empty->osTransaction(), nullptr);
    EXPECT_TRUE(log().contains("Saga has no entry at index 0 of 0"));

    // An entry whose class is not a transaction class here fails like a step
    // that failed at once; earlier entries are rolled back.
    owner = KWTestSlipOwner::init();
    KWRoutingSlip::Entries list{entry("e0", KWTestTransaction::kqClass()), entry("e1", KQProgress::kqClass()),
                                entry("e2", KWTestTransaction::kqClass())};
    auto decoded = decode(encode(KWRoutingSlip::initWithRoutingSlipEntries(list)));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->objectForKeyedSubscript("e1")->transactionClass(), nullptr);
    EXPECT_EQ(decoded->objectForKeyedSubscript("e1")->transactionClassName(), "KQProgress");
    attach(decoded);
    resumeOnQueue(decoded);
    EXPECT_EQ(KWTestTransaction::callNames("begin"), (Names{"e0"}));
    EXPECT_EQ(KWTestTransaction::callNames("rollback"), (Names{"e0"}));
    auto errors = decoded->objectForKeyedSubscript("e1")->errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0]->is(KWRoutingSlipErrorDomain, KWRoutingSlipErrorNoTransaction));
    EXPECT_EQ(decoded->state(), State::Completed);
    EXPECT_EQ(owner->completedRollbacks, (Names{"e1", "e0"}));
}

TEST_F(KWRoutingSlipTest, ASecondCompletionFromAFinishedTransactionIsIgnored) {
    auto list = entries(3);
    list[1]->setOperands(flag("hold"));
    auto slip = start(list);
    ASSERT_EQ(slip->transactionIndex(), 1);
    KWTestTransaction::completeLastAgain();  // e0 reports again while e1 runs
    runUntilIdle();
    EXPECT_EQ(slip->transactionIndex(), 1);
    EXPECT_TRUE(log().contains("which is not the running transaction"));
    KWTestTransaction::completeHeld();
    runUntilIdle();
    EXPECT_EQ(KWTestTransaction::callNames("begin"), (Names{"e0", "e1", "e2"}));
    EXPECT_EQ(slip->state(), State::Completed);
}

TEST_F(KWRoutingSlipTest, ArchiveKeepsEntriesIndexStateAndFailureAndRefusesDamage) {
    auto list = entries(3);
    list[1]->setOperands({{"pelwaveID", KWSagaOperandUUID::initWithUUID(KQUUID::UUID())}});
    list[1]->addError(KQError::make("test", 3));
    auto slip = KWRoutingSlip::initWithRoutingSlipEntries(list);
    slip->setDidFail(true);
    attach(slip);
    slip->setTransactionIndex(2);
    slip->setState(State::InProcess);

    auto decoded = decode(encode(slip));
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->transactionIndex(), 2);
    EXPECT_TRUE(decoded->didFail());
    EXPECT_EQ(decoded->state(), State::InProcess);
    ASSERT_EQ(decoded->entries().size(), 3u);
    size_t i = 0;
    for (const auto& e : *decoded) {
        EXPECT_EQ(e->name(), list[i]->name());
        EXPECT_EQ(e->transactionClass(), KWTestTransaction::kqClass());
        EXPECT_EQ(e->routingSlip(), decoded);
        ++i;
    }
    EXPECT_EQ(decoded->objectForKeyedSubscript("e1")->objectForKeyedSubscript("pelwaveID"),
              list[1]->objectForKeyedSubscript("pelwaveID"));
    ASSERT_EQ(decoded->objectForKeyedSubscript("e1")->errors().size(), 1u);
    EXPECT_TRUE(decoded->objectForKeyedSubscript("e1")->errors()[0]->is("test", 3));
    EXPECT_EQ(decoded->queue(), nullptr);
    EXPECT_FALSE(decoded->progressUpdatedForRollback());
    EXPECT_EQ(list[0]->description(), "KWRoutingSlipEntry: KWTestTransaction e0({\n}) (\n)");

    // Damage yields no slip: bytes that are no archive, an index outside the
    // entries, an unknown state.
    KQErrorRef error;
    EXPECT_EQ(decode(KQDataWithString("not an archive"), &error), nullptr);
    EXPECT_NE(error, nullptr);
    struct Tamper {
        const char* key;
        int64_t value;
    };
    for (const Tamper& t : {Tamper{"transactionIndex", 3}, Tamper{"transactionIndex", -1}, Tamper{"state", 7}}) {
        SCOPED_TRACE(t.key);
        auto archiver = KQKeyedArchiver::initRequiringSecureCoding(true);
        KQArray entryValues;
        for (const auto& e : list) entryValues.add(KQValue(e));
        archiver->encodeObjectForKey(entryValues, "entries");
        archiver->encodeInt64ForKey(std::string(t.key) == "transactionIndex" ? t.value : 0, "transactionIndex");
        archiver->encodeInt64ForKey(std::string(t.key) == "state" ? t.value : 1, "state");
        auto fields = archiver->encodedData();
        ASSERT_TRUE(fields.has_value());
        auto unarchiver = KQKeyedUnarchiver::initForReadingFromData(*fields);
        ASSERT_NE(unarchiver, nullptr);
        EXPECT_THROW(KWRoutingSlip::initWithCoder(*unarchiver), KQException);
    }
}

TEST_F(KWRoutingSlipTest, TheRegistryMigrationFileKeepsTheSlipAndADamagedFileGivesNone) {
    auto list = entries(2);
    list[0]->setOperands(flag("hold"));
    auto slip = start(list);
    ASSERT_TRUE(VXDataFileHistoryHelpersMigration::archiveMigrationRoutingSlip(slip));
    auto loaded = kq::as<KWRoutingSlip>(VXDataFileHistoryHelpersMigration::unarchiveMigrationRoutingSlip());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->state(), State::InProcess);
    EXPECT_EQ(loaded->entries().size(), 2u);

    const std::string path = VXDataFilePaths::pathToVeskaRegistryMigrationRoutingSlip();
    auto data = encode(slip);
    data.resize(data.size() / 2);
    writeFile(path, data);
    EXPECT_EQ(VXDataFileHistoryHelpersMigration::unarchiveMigrationRoutingSlip(), nullptr);
    KWTestTransaction::completeHeld();
    runUntilIdle();
}

}  // namespace
