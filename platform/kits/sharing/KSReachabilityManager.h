#pragma once

// Whether an invitation service can reach an address: one shared manager per
// service. A query reports statuses (1 reachable, 0 not) in one or more
// updates and then completes once, all on the manager's own serial queue.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"

class KSReachabilityManager : public KQObject {
    KQ_CLASS(KSReachabilityManager, KQObject)

public:
    using UpdateHandler = std::function<void(const std::map<std::string, int64_t>& statusByDestination)>;
    using CompletionHandler = std::function<void()>;

    static std::shared_ptr<KSReachabilityManager> sharedInstanceForServiceIdentifier(const std::string& serviceIdentifier);
    const std::string& serviceIdentifier() const { return service_; }
    const KQQueueRef& queue() const { return queue_; }

    // Destinations without a scripted answer are reported unreachable.
    void queryDestinationsUpdateHandlerCompletionHandler(const std::set<std::string>& destinations, UpdateHandler update,
                                                         CompletionHandler completion);
    // Queries asked for and not yet completed.
    int64_t numberOfScheduledQueries() const;

protected:
    KSReachabilityManager() = default;

private:
    std::string service_;
    KQQueueRef queue_;
    mutable std::mutex mutex_;
    int64_t scheduled_ = 0;
};
