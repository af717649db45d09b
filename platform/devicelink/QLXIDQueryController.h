#pragma once

// Whether a destination (a canonical address) can be reached on a device-link
// service: the current ID status, answered on the caller's queue (1
// reachable, 2 not, 0 unknown). Statuses are unknown unless the test face
// sets them; an answer can be held back to stand for one that never comes.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"

class QLXIDQueryController : public KQObject {
    KQ_CLASS(QLXIDQueryController, KQObject)

public:
    static std::shared_ptr<QLXIDQueryController> sharedInstance();
    void currentIDStatusForDestinationServiceListenerIDQueueCompletion(const std::string& destination,
                                                                       const std::string& service,
                                                                       const std::string& listenerID, KQQueueRef queue,
                                                                       std::function<void(int64_t status)> completion);

protected:
    QLXIDQueryController() = default;

private:
    friend struct QLXIDQueryTesting;
    std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, int64_t> statuses_;
    bool silent_ = false;
};

struct QLXIDQueryTesting {
    static void setStatus(const std::string& destination, const std::string& service, int64_t status);
    // While on, queries are never answered.
    static void setSilent(bool silent);
    static void reset();
};

// "tel:" followed by the number, as the ID service names a phone number.
std::string WXCopyQLXCanonicalAddressForDestinationID(const std::string& destinationID);
