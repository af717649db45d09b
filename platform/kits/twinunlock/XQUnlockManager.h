#pragma once

// The shared unlock manager: whether unlock with the paired watch is
// enabled, and staging the unlock stash that lets the watch install an
// update unattended. A thin client of the unlock manager's service
// (XQUnlockManagerServiceName); answers arrive on the connection's queue.
// When the service cannot be reached the answer is NO with
// XQErrorUnlockManagerUnavailable, the connection's error underneath.

#include <functional>
#include <memory>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/ipc/KQQIPCInterface.h"

// What the service exports.
class XQUnlockManagerInterface {
public:
    virtual ~XQUnlockManagerInterface() = default;
    // `device` is a device-link destination (QLXDefaultPairedDevice).
    virtual void unlockEnabledWithDeviceReply(std::string device, std::function<void(bool, KQErrorRef)> reply) = 0;
    virtual void establishUnlockStashWithReply(std::function<void(bool, KQErrorRef)> reply) = 0;
};

std::shared_ptr<KQQIPCInterface> XQUnlockManagerQIPCInterface();

class XQUnlockManager : public KQObject {
    KQ_CLASS(XQUnlockManager, KQObject)

public:
    using Answer = std::function<void(bool, KQErrorRef)>;

    static std::shared_ptr<XQUnlockManager> sharedManager();

    void unlockEnabledWithDeviceCompletionHandler(const std::string& device, Answer completionHandler);
    void establishUnlockStashWithCompletionHandler(Answer completionHandler);

protected:
    XQUnlockManager() = default;
};
