#pragma once

// Distributed notifications: a name, the posting process's name as the
// object, and a property-list user info. Observers name a suspension
// behaviour: while the application is suspended, coalescing observers get
// one delivery per name on resume, dropping ones get nothing, and posts
// marked immediate always arrive. Delivery is asynchronous on the
// observer's queue (the main queue when none is given). This process only:
// another process's posts come from the test face.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

struct KQDistributedNotification {
    std::string name;
    std::string object;  // the posting process's name
    KQDictionary userInfo;
};

enum class KQNotificationSuspensionBehavior : int64_t { Drop = 1, Coalesce = 2, Hold = 3, DeliverImmediately = 4 };

class KQDistributedNotificationCenter {
public:
    using Block = std::function<void(const KQDistributedNotification&)>;

    static KQDistributedNotificationCenter& defaultCenter();
    // This process's name, the object of its posts.
    static std::string processName();

    // `object` nullopt observes every poster. Answers a token (never 0).
    uint64_t addObserver(const std::string& name, std::optional<std::string> object,
                         KQNotificationSuspensionBehavior behavior, KQQueueRef queue, Block block);
    void removeObserver(uint64_t token);
    // `object` is the poster's process name (the system checks nothing else here).
    void postNotificationName(const std::string& name, const std::string& object, const KQDictionary& userInfo = {},
                              bool deliverImmediately = false);

    // The application's suspension (the toolkit sets it on entering and leaving the background).
    void setSuspended(bool suspended);
    bool isSuspended() const;

private:
    KQDistributedNotificationCenter() = default;
};

namespace KQDistributedNotificationTesting {
// A post as another process named `processName` would make it.
void postFromProcess(const std::string& name, const std::string& processName, const KQDictionary& userInfo = {});
// Every post since the last reset, as "name object".
std::vector<std::string> posts();
}  // namespace KQDistributedNotificationTesting
