#pragma once
// Asks the paired-unlock service whether the watch may unlock the phone,
// and stages the unlock stash that lets the watch install unattended.

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"

class QWZTwinUnlockManager : public KQObject {
    KQ_CLASS(QWZTwinUnlockManager, KQObject)

public:
    static std::shared_ptr<QWZTwinUnlockManager> init();

    // Completions run on the callback queue; a nil one asks nothing.
    void supportsTwinUnlock(std::function<void(bool supported, KQErrorRef error)> completion);
    // The completion may be nil.
    void stageUnlockStash(std::function<void(KQErrorRef error)> completion);
    // The phone's lock state as the watch is told it: always 0.
    static int32_t lockState();

    const KQQueueRef& callbackQueue() const { return callbackQueue_; }

protected:
    QWZTwinUnlockManager() = default;

private:
    KQQueueRef callbackQueue_;
};
