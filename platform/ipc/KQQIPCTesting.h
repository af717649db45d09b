#pragma once

// Test face of the connection services (test targets only). Everything runs
// over the in-process hub; the hub is emptied by the test reset hooks.
//
//   auto client = KQQIPCTesting::connectAs("com.orvane.service",
//       KQPeerIdentity::withBundleIdentifier("com.orvane.App", {{"com.orvane.service.client", true}}));
//
// The server side then sees exactly that identity on the connection.

#include <memory>
#include <string>

#include "platform/ipc/KQPeerIdentity.h"

class KQQIPCConnection;
class KQQIPCPeerConnection;

struct KQQIPCTesting {
    // A client connection (not yet resumed) that its server sees as `identity`.
    // A pid of 0 gets a fresh made-up pid; a uid of 0 the test's own.
    static std::shared_ptr<KQQIPCConnection> connectAs(const std::string& serviceName, KQPeerIdentity identity);
    static std::shared_ptr<KQQIPCPeerConnection> peerConnectAs(const std::string& serviceName,
                                                               KQPeerIdentity identity);

    // What every connection made from now on shows its peers (listeners
    // included, as the server's identity).
    static void setCurrentProcessIdentity(KQPeerIdentity identity);
    static void resetCurrentProcessIdentity();
    static KQPeerIdentity currentProcessIdentity();
    static KQPeerIdentity completedIdentity(KQPeerIdentity identity);

    // The service's process dies: its clients see an interruption (and may
    // reconnect), its server-side connections an invalidation.
    static void interruptService(const std::string& serviceName);
    // The same for one client's current link only.
    static void interruptConnection(const std::shared_ptr<KQQIPCConnection>& client);
    static void interruptConnection(const std::shared_ptr<KQQIPCPeerConnection>& client);

    static bool isListening(const std::string& serviceName);
    // Forgets services, links, kept-alive connections and the identity.
    static void reset();
};

// The current process identity for the scope's lifetime.
class KQQIPCTestingIdentityScope {
public:
    explicit KQQIPCTestingIdentityScope(KQPeerIdentity identity);
    ~KQQIPCTestingIdentityScope();
    KQQIPCTestingIdentityScope(const KQQIPCTestingIdentityScope&) = delete;
    KQQIPCTestingIdentityScope& operator=(const KQQIPCTestingIdentityScope&) = delete;

private:
    KQPeerIdentity saved_;
};
