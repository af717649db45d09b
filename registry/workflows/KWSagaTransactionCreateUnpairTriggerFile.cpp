#include "registry/workflows/KWSagaTransactionCreateUnpairTriggerFile.h"

#include "platform/core/KQFormat.h"
#include "platform/log/KQLog.h"
#include "registry/devicelink/VXLogHandles.h"
#include "registry/workflows/KWRoutingSlipEntry.h"
#include "registry/workflows/KWSagaOperand.h"
#include "registry/workflows/KWSagaServices.h"

KW_REGISTER_TRANSACTION(KWSagaTransactionCreateUnpairTriggerFile)

namespace {

void recordFailure(const std::shared_ptr<KWRoutingSlipEntry>& entry, int64_t code, const std::string& description) {
    KQLogError(VXLogClient(), "KWSagaTransactionCreateUnpairTriggerFile: %{public}@", description);
    entry->addError(KQError::make(KWSagaTransactionCreateUnpairTriggerFileErrorDomain, code,
                                  {{KQLocalizedDescriptionKey, description}}));
    entry->persist();
}

}  // namespace

std::shared_ptr<KWSagaTransactionCreateUnpairTriggerFile> KWSagaTransactionCreateUnpairTriggerFile::init() {
    return std::shared_ptr<KWSagaTransactionCreateUnpairTriggerFile>(new KWSagaTransactionCreateUnpairTriggerFile());
}

void KWSagaTransactionCreateUnpairTriggerFile::beginTransactionWithRoutingSlipEntryServiceRegistry(
    const EntryRef& entry, const RegistryRef& registry) {
    auto service = KWServiceForName<VXCreateUnpairTriggerFile>(registry, KWSagaServiceNameVXCreateUnpairTriggerFile);
    const KQValue shouldCreate = entry->objectForKeyedSubscript(KWOperandShouldCreateUnpairTriggerFile);
    // Without either the step cannot do its work; failing it walks the slip back
    // instead of reporting a trigger file that was never touched.
    if (!service) {
        recordFailure(entry, KWSagaTransactionCreateUnpairTriggerFileErrorMissingService, "Missing service");
    } else if (!shouldCreate.isNumber()) {
        recordFailure(entry, KWSagaTransactionCreateUnpairTriggerFileErrorMissingOperand, "Missing operand");
    } else {
        const int64_t oldState = service->unpairTriggerFileDoesNotExist() ? 0 : 1;
        entry->setOperandForName(KWSagaOperandNumber::initWithNumber(oldState), KWOperandOldUnpairTriggerFileState);
        // Kept before the file changes, so a rollback after a restart restores it.
        entry->persist();
        service->createUnpairTriggerFile(shouldCreate.boolValue());
    }
    scheduleTransactionDidComplete(entry);
}

void KWSagaTransactionCreateUnpairTriggerFile::beginRollbackWithRoutingSlipEntryServiceRegistry(
    const EntryRef& entry, const RegistryRef& registry) {
    auto service = KWServiceForName<VXCreateUnpairTriggerFile>(registry, KWSagaServiceNameVXCreateUnpairTriggerFile);
    const KQValue oldState = entry->objectForKeyedSubscript(KWOperandOldUnpairTriggerFileState);
    if (!oldState.isNil()) {
        if (service) {
            service->createUnpairTriggerFile(oldState.boolValue());
        } else {
            recordFailure(entry, KWSagaTransactionCreateUnpairTriggerFileErrorMissingService, "Missing service");
        }
    }
    scheduleTransactionDidComplete(entry);
}
