#include "faces/store/QELDMigrator.h"

#include <atomic>
#include <functional>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/prefs/KQPreferences.h"

namespace {

const char* const kLastSystemVersionMigrated = "LastSystemVersionMigrated";

struct MigrationState {
    bool due;
    MigrationState() {
        KQValue stored = KQPreferences::sharedInstance()->valueForKey(QELFacePreferencesDomain, kLastSystemVersionMigrated);
        due = !stored.isString() || stored.stringValue() != QELBuildVersion();
    }
};

bool migrationDue() {
    return KQShared<MigrationState>::get([] { return std::make_shared<MigrationState>(); })->due;
}

struct SnapshotHook {
    std::mutex mutex;  // short sections only
    std::function<void()> handler;
    std::atomic<unsigned> requests{0};
};

std::shared_ptr<SnapshotHook> snapshotHook() {
    return KQShared<SnapshotHook>::get([] { return std::make_shared<SnapshotHook>(); });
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
    KQPreferences::sharedInstance()->setValueForKey(QELFacePreferencesDomain, kLastSystemVersionMigrated, QELBuildVersion());
    KQLogDefault(QELLoggingObjectForDomain(17), "post migration complete");
}

void QELDFaceSnapshotCoordinator::updateAllSnapshots() {
    auto hook = snapshotHook();
    hook->requests++;
    std::function<void()> handler;
    {
        std::lock_guard lock(hook->mutex);
        handler = hook->handler;
    }
    if (handler) handler();
}

void QELDFaceSnapshotCoordinator::setUpdateAllSnapshotsHandler(std::function<void()> handler) {
    auto hook = snapshotHook();
    std::lock_guard lock(hook->mutex);
    hook->handler = std::move(handler);
}

unsigned QELDFaceSnapshotCoordinator::updateAllSnapshotsRequestCount() { return snapshotHook()->requests.load(); }
