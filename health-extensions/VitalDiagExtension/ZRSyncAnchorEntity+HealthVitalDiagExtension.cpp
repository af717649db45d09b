#include "health-extensions/VitalDiagExtension/ZRSyncAnchorEntity+HealthVitalDiagExtension.h"

#include "health-extensions/VitalDiagExtension/ZeroruZiagnosticOperation.h"
#include "platform/stores/health/XJTableFormatter.h"
#include "platform/stores/health/daemon/ZREntities.h"

void zre_reportSyncAnchorsForSyncProvenanceDiagnosticOperationDatabase(int64_t syncProvenance,
                                                                       ZeroruZiagnosticOperation& operation,
                                                                       ZRSQLiteDatabase& database) {
    auto table = XJTableFormatter::initWithColumnTitles(std::vector<std::string>{"Type", "Next", "Acked", "Received"});
    bool hasAnchors = false;
    KQErrorRef error;
    const bool ok = ZRSyncAnchorEntityEnumerateSyncAnchorsForStoreID(
        syncProvenance, database, &error,
        [&](const std::string& schema, int64_t entity, int64_t next, int64_t acked, int64_t received) {
            hasAnchors = true;
            if (next == 0 && acked == 0 && received == 0) return;
            table->appendRow({ZRSyncEntityIdentifier::identifierWithSchemaEntity(schema, entity).description(),
                              KQFormat("%lld", (long long)next), KQFormat("%lld", (long long)acked),
                              KQFormat("%lld", (long long)received)});
        });
    operation.appendString(table->formattedTable());
    operation.appendNewline();
    if (!ok)
        operation.log("ERROR: Failed to retrieve sync anchor information: %@", error);
    else if (!hasAnchors)
        operation.appendString("\tNo sync anchors found for this store.");
}
