#pragma once

// The watch-backup client, as the registry calls it. The class ships with
// the backup kit and is found at run time by its name in the class
// registry; until that kit exists only test fakes register under the name.
// Header only.

#include <functional>

#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

inline constexpr const char JXManagerClassName[] = "JXManager";

class JXManagerProtocol {
public:
    virtual ~JXManagerProtocol() = default;
    // Called once on a new instance: where its answers go.
    virtual void initWithQueue(KQQueueRef queue) = 0;
    // Backs the watch up; the completion runs once on the queue given to initWithQueue.
    virtual void createBackupForPairingIDCompletionHandler(const KQUUID& pairingID,
                                                           std::function<void(KQValue result, KQErrorRef error)> completion) = 0;
};
