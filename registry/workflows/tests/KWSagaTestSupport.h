#pragma once

// Test support of the routing slip: a scripted transaction, an owner that
// records what the slip asks of it, and a fixture that runs slips on a queue.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQException.h"
#include "platform/core/KQProgress.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/testing/KQTestEnvironment.h"
#include "registry/workflows/KWRoutingSlip.h"
#include "registry/workflows/KWRoutingSlipEntry.h"
#include "registry/workflows/KWSagaOperand.h"
#include "registry/workflows/KWSagaServices.h"

// Operands the scripted transaction reads: "fail" (records an error when it
// runs forward), "hold" (does not complete until the test says so).
class KWTestTransaction : public KWTransaction {
    KQ_CLASS(KWTestTransaction, KWTransaction)

public:
    struct Call {
        std::string kind;  // "begin" or "rollback"
        std::string entry;
        const KWTransaction* transaction;
        bool onSlipQueue;
    };

    static std::shared_ptr<KWTestTransaction> init();
    static bool canRollback() { return true; }

    void beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    void beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;

    // Every begin and rollback, in order, since the last reset.
    static std::vector<Call>& calls();
    static std::vector<std::string> callNames(const std::string& kind);
    // The held transaction (with its entry), completed on the entry's queue.
    static void completeHeld();
    static bool isHolding();
    // Sends a second completion for the last transaction that completed.
    static void completeLastAgain();
    static void reset();

protected:
    KWTestTransaction() = default;
    void run(const std::string& kind, const EntryRef& entry);
};

class KWTestNoRollbackTransaction : public KWTestTransaction {
    KQ_CLASS(KWTestNoRollbackTransaction, KWTestTransaction)

public:
    static std::shared_ptr<KWTestNoRollbackTransaction> init();
    static bool canRollback() { return false; }

protected:
    KWTestNoRollbackTransaction() = default;
};

class KWTestSlipOwner : public KQObject, public KWRoutingSlipDelegate {
    KQ_CLASS(KWTestSlipOwner, KQObject)

public:
    struct Archive {
        KWRoutingSlipState state;
        int64_t index;
        KQData data;
    };

    static std::shared_ptr<KWTestSlipOwner> init() { return std::shared_ptr<KWTestSlipOwner>(new KWTestSlipOwner()); }

    void routingSlipRequestsArchiving(const std::shared_ptr<KWRoutingSlip>& slip) override;
    void routingSlipEntryDidCompleteTransaction(const std::shared_ptr<KWRoutingSlip>& slip,
                                                const std::shared_ptr<KWRoutingSlipEntry>& entry) override;
    void routingSlipEntryDidCompleteRollback(const std::shared_ptr<KWRoutingSlip>& slip,
                                             const std::shared_ptr<KWRoutingSlipEntry>& entry) override;

    std::vector<Archive> archives;
    std::vector<std::string> completedTransactions;
    std::vector<std::string> completedRollbacks;
    bool notifiedOffQueue = false;

protected:
    KWTestSlipOwner() = default;
};

// The phone migrator as the watch-completion step sees it.
class KWTestCompletionService : public KQObject, public KWSagaTransactionWaitForWatchCompletionService {
    KQ_CLASS(KWTestCompletionService, KQObject)

public:
    static std::shared_ptr<KWTestCompletionService> init() {
        return std::shared_ptr<KWTestCompletionService>(new KWTestCompletionService());
    }
    bool getWatchMigrationCompletionStatusWithError(KQErrorRef* error) override {
        if (error) *error = reportedError;
        return reported;
    }
    // The watch's report arrives: the migrator posts its notification.
    void report(KQErrorRef error = nullptr);

    bool reported = false;
    KQErrorRef reportedError;

protected:
    KWTestCompletionService() = default;
};

class KWSagaTest : public KQTestEnvironment {
protected:
    void SetUp() override;
    void TearDown() override;

    // "e0", "e1", … of the given class; operands per entry from `operands`.
    static KWRoutingSlip::Entries entries(size_t count, const KQClass* cls = KWTestTransaction::kqClass());
    static std::shared_ptr<KWRoutingSlipEntry> entry(const std::string& name, const KQClass* cls,
                                                     KWRoutingSlipEntry::Operands operands = {});
    static KWRoutingSlipEntry::Operands flag(const std::string& name);

    // Sets queue, owner and (optionally) progress, resumes, runs until idle.
    std::shared_ptr<KWRoutingSlip> start(KWRoutingSlip::Entries entries, bool withProgress = true);
    void attach(const std::shared_ptr<KWRoutingSlip>& slip, bool withProgress = true);
    void resumeOnQueue(const std::shared_ptr<KWRoutingSlip>& slip,
                       std::shared_ptr<KWServiceRegistry> registry = KWStaticServiceRegistry::init());
    // Decodes a slip the way an owner does after a restart; nullptr when it does not decode.
    static std::shared_ptr<KWRoutingSlip> decode(const KQData& data, KQErrorRef* error = nullptr);
    static KQData encode(const std::shared_ptr<KWRoutingSlip>& slip);

    KQQueueRef queue;
    std::shared_ptr<KWTestSlipOwner> owner;
    std::shared_ptr<KQProgress> progress;
};
