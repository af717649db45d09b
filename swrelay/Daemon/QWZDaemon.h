#pragma once
// The relay daemon's start-up: the preferences migration, then the
// endpoint, server, serializer and fetcher, the watch-message handlers, the
// listener of "com.orvane.swrelayd", in a fixed order.

#include <memory>

#include "platform/ipc/KQQIPCPeerConnection.h"
#include "swrelay/Common/QWZMessageEndpoint.h"
#include "swrelay/Daemon/QWZDocumentationFetcher.h"
#include "swrelay/Daemon/QWZZizaziServer.h"

inline constexpr const char* QWZDefaultsCleanupVersionKey = "SWDefaultsCleanupVersion";
// The launch-event stream on which the launch host wakes the daemon for a watch message.
inline constexpr const char* QWZDeviceLinkLaunchStream = "com.kq.devicelink";

// Resets the asset servers once, under the gating device property.
void QWZMigrateDefaults();

class QWZDaemon {
public:
    // Steps of the entry before the run loop; aborts when the listener cannot be made.
    static std::shared_ptr<QWZDaemon> start();
    // The same steps on an endpoint made by the caller, still suspended.
    static std::shared_ptr<QWZDaemon> startWithEndpoint(std::shared_ptr<QWZMessageEndpoint> endpoint);
    // `main`'s setup: the device link and launch events when run on sockets, then start().
    static void startServing();

    std::shared_ptr<QWZMessageEndpoint> endpoint;
    std::shared_ptr<QWZZizaziServer> server;
    std::shared_ptr<QWZTaskSerializer> serializer;
    std::shared_ptr<QWZDocumentationFetcher> fetcher;
    std::shared_ptr<KQQIPCPeerListener> listener;
    // What the watch-message handlers work with.
    std::shared_ptr<const struct QWZRelayContext> relay;
};
