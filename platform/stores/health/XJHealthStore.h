#pragma once

// The health store as its clients see it. For now only the forced sync with
// the watch; the rest joins as callers need it. Answers come on the store's
// own queue. What a forced sync does (and when it ends) is scripted through
// XJHealthStoreTesting.

#include <functional>
#include <memory>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"

class XJHealthStore : public KQObject {
    KQ_CLASS(XJHealthStore, KQObject)

public:
    using SyncCompletion = std::function<void(bool success, KQErrorRef error)>;

    static std::shared_ptr<XJHealthStore> init();

    // Asks for a sync with the paired watch, pulling its data too when
    // `pullRequest` is set. The completion runs at most once.
    void forceVeskaSyncWithPullRequestCompletion(bool pullRequest, SyncCompletion completion);

    const KQQueueRef& queue() const { return queue_; }

    // The suffix interface texts take for a wheelchair user ("_WHEELCHAIR").
    static std::string localizationStringAdditionForWheelchairUser() { return "_WHEELCHAIR"; }

protected:
    XJHealthStore();

private:
    const KQQueueRef queue_;
};
