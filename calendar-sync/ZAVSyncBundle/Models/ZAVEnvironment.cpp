/*
 * Creates the daemon's shared components on demand and hands out the same instance afterwards. A
 * mutex guards the fields, while a serial queue makes sure that creations run one at a time.
 * Getters fetch what a creation depends on first and only then enter the queue; setters can put an
 * object in place before it would be created.
 */
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"

#include "calendar-sync/ZAVSyncBundle/Models/ZAVDatabaseFileManager.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVRecordMap.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVSeenMap.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVTinyStore.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncController.h"
#include "calendar-sync/ZAVSyncBundle/ZAVSyncCoordinator.h"

KQ_REGISTER_CLASS(ZAVEnvironment)

std::shared_ptr<ZAVEnvironment> ZAVEnvironment::init() {
    auto environment = std::shared_ptr<ZAVEnvironment>(new ZAVEnvironment());
    environment->q_ = KQQueue::serial(ZAVEnvironmentQueueLabel);
    return environment;
}

// Looks at the field under the mutex and, if it is empty, looks again on the queue before
// creating. Two threads that both find it empty line up there, and the second one picks up the
// first one's object. When make returns null the field stays empty, so the next call tries again.
template <class T, class Make>
std::shared_ptr<T> ZAVEnvironment::lazily(std::shared_ptr<T>& field, Make make) {
    {
        std::lock_guard lock(fieldsMutex_);
        if (field) return field;
    }
    std::shared_ptr<T> result;
    q_->sync([&] {
        {
            std::lock_guard lock(fieldsMutex_);
            result = field;
        }
        if (result) return;
        // Runs without the mutex, since a creation may call getters that lock it, and std::mutex
        // cannot be locked twice by one thread.
        result = make();
        std::lock_guard lock(fieldsMutex_);
        // A setter may have filled the field while make ran; its object wins and the new one is
        // dropped.
        if (!field) field = result;
        result = field;
    });
    return result;
}

template <class T>
void ZAVEnvironment::replace(std::shared_ptr<T>& field, std::shared_ptr<T> value) {
    // Takes the mutex but not the queue, so a setter does not wait for a creation in progress.
    std::lock_guard lock(fieldsMutex_);
    field = std::move(value);
}

std::shared_ptr<ZAVDatabaseFileManager> ZAVEnvironment::dbFileManager() {
    return lazily(dbFileManager_, [] { return ZAVDatabaseFileManager::init(); });
}

std::shared_ptr<ZAVTinyStore> ZAVEnvironment::tinyStore() {
    // Replacing the manager later does not remake a store that already exists.
    auto manager = dbFileManager();
    return lazily(tinyStore_, [&] { return ZAVTinyStore::initWithDatabaseManager(manager); });
}

std::shared_ptr<ZAVRecordMap> ZAVEnvironment::recordMap() {
    auto manager = dbFileManager();
    return lazily(recordMap_, [&] { return ZAVRecordMap::initWithDatabaseManager(manager); });
}

std::shared_ptr<ZAVSeenMap> ZAVEnvironment::seenMap() {
    auto manager = dbFileManager();
    return lazily(seenMap_, [&] { return ZAVSeenMap::initWithDatabaseManager(manager); });
}

std::shared_ptr<ZAVSyncCoordinator> ZAVEnvironment::syncCoordinator() {
    // shared_from_this needs an environment owned by a shared_ptr, which init() provides. The
    // coordinator is given only a weak reference to it.
    std::weak_ptr<ZAVEnvironment> weak = std::static_pointer_cast<ZAVEnvironment>(shared_from_this());
    return lazily(syncCoordinator_, [&] { return ZAVSyncCoordinator::initWithEnvironment(weak); });
}

void ZAVEnvironment::setDbFileManager(std::shared_ptr<ZAVDatabaseFileManager> manager) { replace(dbFileManager_, std::move(manager)); }

void ZAVEnvironment::setTinyStore(std::shared_ptr<ZAVTinyStore> store) { replace(tinyStore_, std::move(store)); }

void ZAVEnvironment::setRecordMap(std::shared_ptr<ZAVRecordMap> map) { replace(recordMap_, std::move(map)); }

void ZAVEnvironment::setSeenMap(std::shared_ptr<ZAVSeenMap> map) { replace(seenMap_, std::move(map)); }

void ZAVEnvironment::setSyncCoordinator(std::shared_ptr<ZAVSyncCoordinator> coordinator) {
    replace(syncCoordinator_, std::move(coordinator));
}

std::shared_ptr<ZAVSyncController> ZAVEnvironment::syncController() {
    // Its creation reads these; made here, their creation would wait on the queue it runs on.
    dbFileManager();
    tinyStore();
    recordMap();
    auto self = std::static_pointer_cast<ZAVEnvironment>(shared_from_this());
    return lazily(syncController_, [&] { return ZAVSyncController::initWithEnvironment(self); });
}

std::shared_ptr<ZAVDaemon> ZAVEnvironment::daemon() {
    // There is no lazy creation here: the result is null until setDaemon is called.
    std::lock_guard lock(fieldsMutex_);
    return daemon_;
}

void ZAVEnvironment::setSyncController(std::shared_ptr<ZAVSyncController> controller) {
    replace(syncController_, std::move(controller));
}

void ZAVEnvironment::setDaemon(std::shared_ptr<ZAVDaemon> daemon) { replace(daemon_, std::move(daemon)); }
