#include "swrelay/Daemon/QWZTwinUnlockManager.h"

#include "platform/devicelink/QLXDefines.h"
#include "platform/device/KQLockState.h"
#include "platform/kits/twinunlock/XQUnlockManager.h"
#include "swrelay/Daemon/QWZLog.h"
#include "platform/kits/softwareupdate/QWZDefines.h"
#include "platform/kits/softwareupdate/QWZUtilities.h"

KQ_REGISTER_CLASS(QWZTwinUnlockManager)

std::shared_ptr<QWZTwinUnlockManager> QWZTwinUnlockManager::init() {
    auto manager = std::shared_ptr<QWZTwinUnlockManager>(new QWZTwinUnlockManager());
    manager->callbackQueue_ = KQQueue::serial("com.orvane.veskaswrelay.QWZTwinUnlockManager.callbackQueue",
                                              KQQueueAttributes::autoreleasing());
    return manager;
}

void QWZTwinUnlockManager::supportsTwinUnlock(std::function<void(bool, KQErrorRef)> completion) {
    if (!completion) return;
    auto queue = callbackQueue_;
    XQUnlockManager::sharedManager()->unlockEnabledWithDeviceCompletionHandler(
        QLXDefaultPairedDevice, [queue, completion](bool enabled, KQErrorRef error) {
            queue->async([completion, enabled, error] {
                if (error) {
                    KQLogError(QWZLog(), "Failed to determine if paired unlock is supported: %@", error);
                    completion(false, QWZCreateError(QWZErrorDomain, QWZErrorTwinUnlockFailed, error,
                                                     "Could not determine if paired unlock is supported"));
                    return;
                }
                completion(enabled, nullptr);
            });
        });
}

void QWZTwinUnlockManager::stageUnlockStash(std::function<void(KQErrorRef)> completion) {
    auto queue = callbackQueue_;
    XQUnlockManager::sharedManager()->establishUnlockStashWithCompletionHandler(
        [queue, completion](bool success, KQErrorRef error) {
            queue->async([completion, success, error] {
                KQErrorRef result;
                if (!success || error) {
                    KQLogError(QWZLog(), "Failed to stage unlock stash on trovik: %@", error);
                    result = QWZCreateError(QWZErrorDomain, QWZErrorTwinUnlockFailed, error,
                                            "Failed to stage unlock stash on trovik");
                }
                if (completion) completion(result);
            });
        });
}

int32_t QWZTwinUnlockManager::lockState() {
    // Read so the answer can follow the phone later; the watch is told 0 for now.
    (void)KQLockState::deviceLockState();
    return 0;
}
