#pragma once

// One accessor of a synced domain per owner, made, handed out and dropped
// only on the owner's serial queue, and forgotten whenever the registry
// client posts one of the given notifications, so that the next use binds
// the watch that is active then. Callers must not be on that queue.

#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/KQQueue.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/QEJDomainAccessor.h"

class VXSharedDomainAccessor {
public:
    // `unboundWithoutWatch`: with no active watch, hand out (and cache) an unbound accessor that reads
    // as empty (for owners whose drop notifications include a watch becoming active); otherwise
    // hand out nil and cache nothing, so the next use binds whatever watch is active then.
    VXSharedDomainAccessor(std::string domain, const std::string& queueLabel, const std::vector<std::string>& dropOn,
                           bool unboundWithoutWatch = true);
    ~VXSharedDomainAccessor();
    VXSharedDomainAccessor(const VXSharedDomainAccessor&) = delete;
    VXSharedDomainAccessor& operator=(const VXSharedDomainAccessor&) = delete;

    // The cached accessor, made when there is none (nil only as described above).
    std::shared_ptr<QEJDomainAccessor> accessor();
    void drop();

private:
    std::string domain_;
    bool unboundWithoutWatch_;
    KQQueueRef queue_;
    std::shared_ptr<QEJDomainAccessor> accessor_;  // only touched on queue_
    std::vector<KQObserverToken> tokens_;
};
