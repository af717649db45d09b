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

class ZAVDatabaseFileManager;
class ZAVRecordMap;
class ZAVSeenMap;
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

    void setDbFileManager(std::shared_ptr<ZAVDatabaseFileManager> manager);
    void setTinyStore(std::shared_ptr<ZAVTinyStore> store);
    void setRecordMap(std::shared_ptr<ZAVRecordMap> map);
    void setSeenMap(std::shared_ptr<ZAVSeenMap> map);
    void setSyncCoordinator(std::shared_ptr<ZAVSyncCoordinator> coordinator);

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
};
