#pragma once

// Saga step that creates or deletes the registry's unpair trigger file and,
// on rollback, puts the file back into the state it had before the step.

#include <memory>

#include "registry/workflows/KWTransaction.h"

inline constexpr const char* KWSagaTransactionCreateUnpairTriggerFileErrorDomain =
    "com.orvane.veskaregistry.saga.KWSagaTransactionCreateUnpairTriggerFileErrorDomain";
inline constexpr int64_t KWSagaTransactionCreateUnpairTriggerFileErrorMissingService = 1;
inline constexpr int64_t KWSagaTransactionCreateUnpairTriggerFileErrorMissingOperand = 2;

// Operands: input "shouldCreateUnpairTriggerFile" (number, bool); recorded
// "oldUnpairTriggerFileState" (number 0 or 1).
inline constexpr const char* KWOperandShouldCreateUnpairTriggerFile = "shouldCreateUnpairTriggerFile";
inline constexpr const char* KWOperandOldUnpairTriggerFileState = "oldUnpairTriggerFileState";

class KWSagaTransactionCreateUnpairTriggerFile : public KWTransaction {
    KQ_CLASS(KWSagaTransactionCreateUnpairTriggerFile, KWTransaction)

public:
    static std::shared_ptr<KWSagaTransactionCreateUnpairTriggerFile> init();
    static bool canRollback() { return true; }

    void beginTransactionWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;
    void beginRollbackWithRoutingSlipEntryServiceRegistry(const EntryRef& entry, const RegistryRef& registry) override;

protected:
    KWSagaTransactionCreateUnpairTriggerFile() = default;
};
