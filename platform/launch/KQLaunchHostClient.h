#pragma once

// This process's line to the launch host ("<root>/run/notify.sock"): the
// system-wide notifications with their state (as the backend of KQKelpra),
// and, for a daemon the host started, its launch events.
//
// Messages are dictionaries with "op"; every request carries "rid" and is
// answered by {"op": "reply", "rid": n, ...}. The host pushes
// {"op": "fire", "id": token}, {"op": "event", "stream": s, "event": {...}}
// and {"op": "dn", "name": n, "object": poster, "userInfo": {...}, "immediate": b}.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQValue.h"

class KQLaunchHostClient {
public:
    // Makes KQKelpra go through the broker. False when no broker answers.
    static bool installKelpraBackend();

    // Sends this process's distributed notifications through the host and
    // delivers every other process's posts here, the host naming each
    // poster by its executable. False when no host answers.
    static bool installDistributedNotificationTransport();

    // Asks the host for this process's launch events (only the process the
    // host started under `label` gets them); they are handed to
    // KQLaunchEvents streams as they arrive.
    static bool checkIn(const std::string& label);

    // Flips a launch configuration's disabled flag in the host (only for
    // processes of the root's owner); a disabled running daemon gets SIGTERM.
    static bool setJobEnabled(const std::string& label, bool enabled);

    // One request and its reply: nullopt when the host is gone, takes no
    // request within `timeout` (the line is dropped then) or does not answer
    // within it.
    static std::optional<KQDictionary> request(KQDictionary message,
                                               std::chrono::milliseconds timeout = std::chrono::seconds(10));
};
