#pragma once

// veskamailbootstrapd: keeps the mail app running for the watch's mail
// sync. The device link wakes it through six wake-up connection services;
// at start, on every wake-up and on SIGTERM it launches the mail app in the
// background unless it runs, waiting at most 10 s for the launch to be
// confirmed. It keeps no state and reads no message.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "platform/dispatch/KQQueue.h"
#include "platform/ipc/KQQIPCPeerConnection.h"

inline constexpr const char* VMBMailApplicationIdentifier = "com.orvane.postwick";
inline constexpr const char* VMBListenerQueueLabel = "com.orvane.veskamailbootstrapd.qipclisteners";
inline constexpr double VMBLaunchTimeoutSeconds = 10;
inline constexpr std::array<const char*, 6> VMBWakeServices = {
    "com.orvane.private.meltra.mail.sync.messages-qlxwake",
    "com.orvane.private.meltra.mail.sync.content-qlxwake",
    "com.orvane.private.meltra.mail.sync.protected-qlxwake",
    "com.orvane.private.meltra.mail.sync.protected.content-qlxwake",
    "com.orvane.private.meltra.mail.sync.accounts-qlxwake",
    "com.orvane.private.meltra.mail.fetches-qlxwake",
};

class VMBBootstrap {
public:
    // `exit` ends the process (a test passes its own); `makeListener` makes
    // a wake-up listener (nullptr when it cannot be made).
    using Exit = std::function<void(int status)>;
    using ListenerFactory = std::function<std::shared_ptr<KQQIPCPeerListener>(const char* service)>;

    VMBBootstrap(Exit exit, ListenerFactory makeListener);
    // Ends the listeners and peers without a word to `exit`.
    ~VMBBootstrap();

    // Start-up: the logging set-up, the launch, the six listeners (exit 1
    // at the first that cannot be made) and the termination handler.
    void start();
    // SIGTERM: launch, then exit 0 (on the listener queue).
    void terminate();
    // The launch routine; runs on the listener queue.
    void launchIfNeeded();

    const KQQueueRef& listenerQueue() const { return queue_; }
    const std::vector<std::shared_ptr<KQQIPCPeerListener>>& listeners() const { return listeners_; }

private:
    void peerEvent(const KQQIPCPeerEvent& event);

    Exit exit_;
    ListenerFactory makeListener_;
    KQQueueRef queue_;
    std::vector<std::shared_ptr<KQQIPCPeerListener>> listeners_;
    std::vector<std::shared_ptr<KQQIPCPeerConnection>> peers_;
};

// The daemon's start, kept for the process.
void VMBStartDaemon();
