#pragma once

// Launch-event streams. Each event is a dictionary; on the matching stream
// the event's configured name is under `KQLaunchEventNameKey`. Events that
// arrive before a stream has a handler (including the one that launched the
// daemon) are held and handed over, in arrival order, once it is set.

#include <functional>
#include <optional>
#include <string>

#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

extern const char* const KQLaunchEventNameKey;  // "Notification"
extern const char* const KQLaunchMatchingStream;  // "com.orvane.tollerd.matching"
// Distributed notifications (KQDistributedNotificationCenter) a daemon is
// launched for: each event carries "Name", "Object" (the poster's executable
// name) and "UserInfo" besides the configured name.
extern const char* const KQLaunchDistributedMatchingStream;  // "com.orvane.fanoutd.matching"

class KQLaunchEvents {
public:
    using Handler = std::function<void(KQValue event)>;

    // Handlers run on `queue` (asynchronously, one at a time when it is
    // serial). Setting a handler again replaces the previous one; a null
    // handler detaches the stream, whose later events are held again.
    static void setHandler(const std::string& stream, KQQueueRef queue, Handler handler);

    // Adds the launch event `eventName` on `stream` at run time, matching the
    // notification under `KQLaunchEventNameKey` of the descriptor; no
    // descriptor removes it. Under the launch host it changes the matching of
    // the daemon's own label; before check-in, and in tests, the in-process
    // matching (handed to the host at check-in).
    static void setEventDescriptor(const std::string& stream, const std::string& eventName,
                                   const std::optional<KQDictionary>& descriptor);
};
