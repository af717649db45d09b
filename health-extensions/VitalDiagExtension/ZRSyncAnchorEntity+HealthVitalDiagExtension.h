#pragma once

// The sync anchors of one store as a table in an operation's report.

#include <cstdint>

class ZeroruZiagnosticOperation;
class ZRSQLiteDatabase;

void zre_reportSyncAnchorsForSyncProvenanceDiagnosticOperationDatabase(int64_t syncProvenance,
                                                                       ZeroruZiagnosticOperation& operation,
                                                                       ZRSQLiteDatabase& database);
