/*
 * Compares the build version recorded in the face preferences with the running one and gates both
 * migration steps on the result. The two steps ask migrationDue, which keeps one shared answer, so
 * recording the new version does not alter it. The post step alone writes that version.
 */
#include "faces/store/QELDMigrator.h"


#include "faces/snapshots/QELDFaceSnapshotCoordinator.h"
#include "platform/core/KQShared.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/prefs/KQPreferences.h"

namespace {

const char* const kLastSystemVersionMigrated = "LastSystemVersionMigrated";

struct MigrationState {
    bool due;
    MigrationState() {
        KQValue stored = KQPreferences::sharedInstance()->valueForKey(QELFacePreferencesDomain, kLastSystemVersionMigrated);
        // A missing or non-string value counts as due, and so does any difference, a return to an
        // older build included.
        due = !stored.isString() || stored.stringValue() != QELBuildVersion();
    }
};

bool migrationDue() {
    return KQShared<MigrationState>::get([] { return std::make_shared<MigrationState>(); })->due;
}

}  // namespace

void QELDMigrator::runPreMigrator() {
    if (!migrationDue()) return;
    KQLogDefault(QELLoggingObjectForDomain(17), "beginning pre migration");
    KQLogDefault(QELLoggingObjectForDomain(17), "pre migration complete");
}

void QELDMigrator::runPostMigrator() {
    if (!migrationDue()) return;
    KQLogDefault(QELLoggingObjectForDomain(17), "beginning post migration");
    KQLogDefault(QELLoggingObjectForDomain(4), "Updating all snapshots due to migration");
    QELDFaceSnapshotCoordinator::updateAllSnapshots();
    // Written after the snapshot call, so a process that ends before this line finds migration due
    // again at its next start.
    KQPreferences::sharedInstance()->setValueForKey(QELFacePreferencesDomain, kLastSystemVersionMigrated, QELBuildVersion());
    KQLogDefault(QELLoggingObjectForDomain(17), "post migration complete");
}
