/*
 * Picks one of three start-up modes on a serial queue and runs that mode's steps in a fixed order.
 * One shared state, guarded by its mutex, holds the queue, the exit handler, the list of steps run
 * and what the exit path must keep alive. The serving modes end by posting the launch
 * notification, while the exit path opens idle listeners and arms a timer on the main queue that
 * ends the process.
 */
#include "faces/daemon/QELDDaemon.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>

#include "faces/complications/QELDComplicationStore.h"
#include "faces/complications/QELDComplicationStoreCoordinator.h"
#include "faces/gallery/QELDGalleryFamilyCurators.h"
#include "faces/snapshots/QELDFaceSnapshotCoordinator.h"
#include "faces/store/QELDActivityTracker.h"
#include "faces/store/QELDCollectionCoordinator.h"
#include "faces/store/QELDCollectionStore.h"
#include "faces/store/QELDMigrator.h"
#include "faces/sync/QELDSyncController.h"
#include "platform/core/KQShared.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/faces/QELCollectionInterfaces.h"
#include "platform/kits/faces/QELDaemonEnvironment.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/notify/KQKelpra.h"

namespace {

KQLogHandle logDaemon() { return QELLoggingObjectForDomain(1); }

const char* const kFaceSyncService = "com.orvane.private.meltra.clockface.sync";
const char* const kFanoutStream = "com.orvane.fanoutd.matching";
const char* const kActivityStream = "com.orvane.qipc.activity";

struct DaemonState {
    std::mutex mutex;
    KQQueueRef queue;
    std::function<void(int)> exitHandler;
    std::vector<std::string> steps;
    // The exit path's listeners and timer live until the process ends.
    std::vector<std::shared_ptr<KQQIPCListener>> listeners;
    // Kept here so that the timer outlives the block that schedules it.
    KQTimerRef exitTimer;
};

std::shared_ptr<DaemonState> state() {
    return KQShared<DaemonState>::get([] { return std::make_shared<DaemonState>(); });
}

// Takes the state's mutex itself, so it must not be called with that mutex held: std::mutex is not
// recursive.
void step(const char* name) {
    auto s = state();
    std::lock_guard lock(s->mutex);
    s->steps.emplace_back(name);
}

// The set of paired devices decides what survives: the two stores and the sync directories all get
// the same set, so a device has its data kept or dropped in all three together. Devices that are
// null or have no pairing ID add nothing to it.
void cleanupOrphanedStores() {
    std::set<KQUUID> current;
    for (const auto& device : VXPairedDeviceRegistry::sharedInstance()->getAllDevices())
        if (auto uuid = device ? device->pairingID() : std::nullopt) current.insert(*uuid);
    std::string list;
    for (const auto& uuid : current) list += (list.empty() ? "" : ", ") + uuid.UUIDString();
    KQLogDefault(logDaemon(), "Cleaning up orphaned stores and sync data with current device uuids: %@", "{(" + list + ")}");
    QELDCollectionStore::cleanupOrphanedStoresWithCurrentDeviceUUIDs(current);
    QELDComplicationStore::cleanupOrphanedStoresWithCurrentDeviceUUIDs(current);
    QELDSyncController::cleanupOrphanedSyncDirectoriesWithCurrentDeviceUUIDs(current);
}

void postDidLaunch() {
    KQKelpra::post(QELDaemonDidLaunchKelpraNotification);
    step("did launch");
}

}  // namespace

void QELDDaemon::run() {
    KQLogDefault(logDaemon(), "daemon is running");
    if (KQDaemonRuntime::usesSockets() && !QLXSocketLink::install({kFaceSyncService}))
        KQLogError(logDaemon(), "No watch simulator: the watch cannot be reached");
    auto s = state();
    KQQueueRef queue = KQQueue::serial("com.orvane.veskatimekitd.daemon-queue");
    {
        // The queue is stored before any work is put on it, so start-up code that asks
        // daemonQueue() finds it set.
        std::lock_guard lock(s->mutex);
        s->queue = queue;
    }
    // The installed app is tested first, so the snapshot tool's setting has no effect without the
    // app.
    queue->async([] {
        if (!QELDCompanionAppIsInstalled()) {
            killDaemon();
        } else if (QELDebugDaemonRunningSnapshotTestingTool()) {
            runSnapshotTool();
        } else {
            runDaemon();
        }
    });
}

// Null until run() has stored the queue, for instance when a test calls runDaemon() directly.
KQQueueRef QELDDaemon::daemonQueue() {
    auto s = state();
    std::lock_guard lock(s->mutex);
    return s->queue;
}

void QELDDaemon::runDaemon() {
    QELDActivityTracker::sharedInstance()->checkin();
    step("activity tracker");
    // 432000 s is 5 days. The step is recorded inside the block, so it is missing from the list
    // when the interval has not yet elapsed.
    QELDPerformActivityIfIntervalElapsed("CleanupUnpairedDevices", [] {
        cleanupOrphanedStores();
        step("orphan clean-up");
    }, 432000);
    // Runs before the collection server starts; its counterpart, the post-migrator, waits until
    // both store servers and the sync controller are up.
    QELDMigrator::runPreMigrator();
    step("pre-migrator");
    // The gallery curators register here, before the collection service takes clients.
    QELDMakeGalleryFamilyCurators();
    step("curators");
    QELDCollectionCoordinator::runCollectionServer();
    step("collection server");
    // 2592000 s is 30 days. The block uses the shared collection coordinator, so it follows the
    // start of the collection server.
    QELDPerformActivityIfIntervalElapsed("CleanupResources", [] {
        QELDCollectionCoordinator::sharedInstance()->removeOrphanedResourceDirectories();
        step("resource clean-up");
    }, 2592000);
    QELDComplicationStoreCoordinator::runComplicationStoreServer();
    step("complication store server");
    // Called for its side effect: the first use creates the controller.
    QELDSyncController::sharedInstance();
    step("sync controller");
    QELDMigrator::runPostMigrator();
    step("post-migrator");
    QELCompanionAppLibrary::sharedAppLibrary();
    step("app library");
    QELDFaceSnapshotCoordinator::runSnapshotServer();
    step("snapshot server");
    // Posted last, so whoever hears the notification finds the start-up steps above done.
    postDidLaunch();
}

void QELDDaemon::runSnapshotTool() {
    KQLogDefault(logDaemon(), "SNAPSHOT TEST MODE: all nonessential features are disabled");
    // Comes before the snapshot server so that the override is in place when that service starts.
    QELDebugLoadLocaleOverride();
    step("locale override");
    QELDFaceSnapshotCoordinator::runSnapshotServer();
    step("snapshot server");
    postDidLaunch();
}

void QELDDaemon::killDaemon() {
    KQLogDefault(logDaemon(), "veskatimekitcompaniond should not be running because zizazi is not installed--killing process!");
    auto s = state();
    // The timer is stored in the state, so a strong capture in its block would make the two keep
    // each other alive.
    std::weak_ptr<DaemonState> weak = s;
    KQQueue::main()->async([weak] {
        auto timer = KQTimer::scheduledTimer(10.0, false, [weak](const KQTimerRef&) {
            KQLogDefault(logDaemon(), "daemon exiting");
            std::function<void(int)> exit;
            if (auto s = weak.lock()) {
                // The handler is copied under the lock and called after its release, so it may
                // itself use functions that take the same mutex.
                std::lock_guard lock(s->mutex);
                exit = s->exitHandler;
            }
            if (exit)
                exit(0);
            else
                KQDaemonRuntime::exitNow(0);
        });
        if (auto s = weak.lock()) {
            std::lock_guard lock(s->mutex);
            s->exitTimer = timer;
        }
    });
    // Gathered in a local list because step() locks the mutex in each round; the list moves into
    // the shared state once the loop is over.
    std::vector<std::shared_ptr<KQQIPCListener>> listeners;
    for (const char* service : {QELCollectionConnService, QELComplicationStoreConnService, QELFaceSnapshotConnService}) {
        auto listener = KQQIPCListener::initWithServiceName(service);
        listener->resume();
        listeners.push_back(listener);
        step(service);
    }
    {
        std::lock_guard lock(s->mutex);
        s->listeners = std::move(listeners);
    }
    for (const char* stream : {KQLaunchMatchingStream, kFanoutStream, kActivityStream}) {
        // The empty handler takes in the stream's events and does nothing with them.
        KQLaunchEvents::setHandler(stream, KQQueue::main(), [](KQValue) {});
        step(stream);
    }
}

void QELDDaemon::setExitHandler(std::function<void(int)> handler) {
    auto s = state();
    std::lock_guard lock(s->mutex);
    s->exitHandler = std::move(handler);
}

std::vector<std::string> QELDDaemon::startupStepsForTesting() {
    auto s = state();
    std::lock_guard lock(s->mutex);
    return s->steps;
}
