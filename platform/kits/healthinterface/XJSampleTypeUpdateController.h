#pragma once

// Tells the pages of the health interface when samples of a type are saved
// or deleted anywhere, from the store's change records. Observers are held
// weakly per type and told on the controller's own serial queue, never the
// main one. Any thread.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQWeakContainers.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/health/XJHealthStore.h"

class XJSampleTypeUpdateController;

class XJSampleTypeUpdateControllerObserver {
public:
    virtual ~XJSampleTypeUpdateControllerObserver() = default;
    virtual void updateControllerDidReceiveUpdateForTypeSamplesAddedObjectsRemoved(XJSampleTypeUpdateController& controller,
                                                                                  const XJObjectTypeRef& type,
                                                                                  const std::vector<XJSampleRef>& samplesAdded,
                                                                                  const std::vector<KQUUID>& objectsRemoved) = 0;
};

class XJSampleTypeUpdateController : public KQObject {
    KQ_CLASS(XJSampleTypeUpdateController, KQObject)

public:
    static std::shared_ptr<XJSampleTypeUpdateController> initWithHealthStore(std::shared_ptr<XJHealthStore> healthStore);
    ~XJSampleTypeUpdateController() override;

    // Adding twice keeps one entry. The store is watched for a type while it has observers.
    void addObserverForType(const std::shared_ptr<XJSampleTypeUpdateControllerObserver>& observer, const XJObjectTypeRef& type);
    void removeObserverForType(const std::shared_ptr<XJSampleTypeUpdateControllerObserver>& observer, const XJObjectTypeRef& type);

    const std::shared_ptr<XJHealthStore>& healthStore() const { return healthStore_; }
    const KQQueueRef& queue() const { return queue_; }

protected:
    XJSampleTypeUpdateController() = default;

private:
    struct Watched {
        uint64_t storeToken = 0;
        KQWeakSet<XJSampleTypeUpdateControllerObserver> observers;
    };
    void _deliver(const XJObjectTypeRef& type, const std::vector<XJSampleRef>& added, const std::vector<KQUUID>& removed);

    std::shared_ptr<XJHealthStore> healthStore_;
    KQQueueRef queue_;
    std::mutex mutex_;
    std::map<std::string, Watched> watched_;  // by type identifier
};
