#pragma once

// The calendar daemon's service locator: every component reaches the others
// through it, and each is created lazily, once, on first use. Creation runs
// on the serial queue "ZAVEnvironment"; a creation block never asks a getter
// whose object does not exist yet (that would wait on its own queue), so the
// objects a creation needs are fetched before entering the queue.

#include <memory>
#include <mutex>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"

class ZAVDaemon;
class ZAVDatabaseFileManager;
class ZAVRecordMap;
class ZAVSeenMap;
class ZAVSyncController;
class ZAVSyncCoordinator;
class ZAVTinyStore;

inline constexpr const char ZAVEnvironmentQueueLabel[] = "ZAVEnvironment";

class ZAVEnvironment : public KQObject {
    KQ_CLASS(ZAVEnvironment, KQObject)

public:
    static std::shared_ptr<ZAVEnvironment> init();

    std::shared_ptr<ZAVDatabaseFileManager> dbFileManager();
    std::shared_ptr<ZAVTinyStore> tinyStore();
    std::shared_ptr<ZAVRecordMap> recordMap();
    // nil while the seen map cannot be opened; the next call tries again.
    std::shared_ptr<ZAVSeenMap> seenMap();
    // The paired-sync client; made on first use, serving its activity service from then on.
    std::shared_ptr<ZAVSyncCoordinator> syncCoordinator();
    // Made on first use, after the tiny store and the record map its creation reads.
    std::shared_ptr<ZAVSyncController> syncController();
    // Set by the entry point; held strongly (the daemon holds the environment weakly).
    std::shared_ptr<ZAVDaemon> daemon();

    void setDbFileManager(std::shared_ptr<ZAVDatabaseFileManager> manager);
    void setTinyStore(std::shared_ptr<ZAVTinyStore> store);
    void setRecordMap(std::shared_ptr<ZAVRecordMap> map);
    void setSeenMap(std::shared_ptr<ZAVSeenMap> map);
    void setSyncCoordinator(std::shared_ptr<ZAVSyncCoordinator> coordinator);
    void setSyncController(std::shared_ptr<ZAVSyncController> controller);
    void setDaemon(std::shared_ptr<ZAVDaemon> daemon);

    const KQQueueRef& q() const { return q_; }

protected:
    ZAVEnvironment() = default;

private:
    // The stored object, or the one `make` creates on the queue if the field is still empty.
    template <class T, class Make>
    std::shared_ptr<T> lazily(std::shared_ptr<T>& field, Make make);
    template <class T>
    void replace(std::shared_ptr<T>& field, std::shared_ptr<T> value);

    KQQueueRef q_;
    std::mutex fieldsMutex_;  // the fields below; never held while waiting
    std::shared_ptr<ZAVDatabaseFileManager> dbFileManager_;
    std::shared_ptr<ZAVTinyStore> tinyStore_;
    std::shared_ptr<ZAVRecordMap> recordMap_;
    std::shared_ptr<ZAVSeenMap> seenMap_;
    std::shared_ptr<ZAVSyncCoordinator> syncCoordinator_;
    std::shared_ptr<ZAVSyncController> syncController_;
    std::shared_ptr<ZAVDaemon> daemon_;
};
