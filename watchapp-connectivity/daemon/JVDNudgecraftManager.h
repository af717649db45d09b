/*
 * Splits complication pushes between a client object per app and one manager that files them. The
 * manager holds its clients strongly in a map by bundle ID, while a client points back through a
 * weak delegate, so the two do not keep each other alive in a circle. A client carries the app's
 * side: its connection, environment flag, process assertion and any token or payloads held for it.
 * The manager carries the push side: two push connections, the listener and the list of denied
 * clients. Disconnects and registration requests travel up from client to manager through the
 * delegate calls.
 */
#pragma once

// The daemon's end of complication pushes: the apps' push framework on
// "com.orvane.wristlane.complication", one push connection per environment,
// each app's topic kept in the enabled or ignored list by the watch's
// complications, tokens and pushes handed to the apps, and a launch with a
// process assertion for an app that is not running.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/connectivity/QKComplicationQIPC.h"
#include "platform/launch/KQProcessAssertion.h"
#include "platform/security/OPVConnection.h"
#include "watchapp-connectivity/daemon/JVDNeighbours.h"
#include "watchapp-connectivity/monitor/JVDSystemMonitor.h"

class JVDQKClient;

// Every call passes the client itself, so one delegate can serve many clients and look up the
// sender's bundle ID and environment from it.
class JVDQKClientDelegate {
public:
    virtual ~JVDQKClientDelegate() = default;
    virtual void clientQIPCConnectionDidDisconnect(const std::shared_ptr<JVDQKClient>& client) = 0;
    virtual void clientRequestingComplicationRegister(const std::shared_ptr<JVDQKClient>& client) = 0;
    virtual void clientRequestingComplicationUnregister(const std::shared_ptr<JVDQKClient>& client) = 0;
};

// Clients must be owned by a shared_ptr, because shared_from_this has no owner to share otherwise.
// The private constructor enforces this by leaving initWithBundleID as the way to make one.
class JVDQKClient : public std::enable_shared_from_this<JVDQKClient>,
                    public KQQIPCConnectionDelegate,
                    public JVDSystemObserver {
public:
    static std::shared_ptr<JVDQKClient> initWithBundleID(const std::string& bundleID);
    ~JVDQKClient() override;

    const std::string& bundleID() const { return bundleID_; }
    bool productionEnvironment() const { return productionEnvironment_; }
    void setProductionEnvironment(bool production) { productionEnvironment_ = production; }
    void setDelegate(std::weak_ptr<JVDQKClientDelegate> delegate) { delegate_ = std::move(delegate); }
    // Returns a reference to the field, not a copy. Code that may cause setConnection to run while
    // it works with the connection should copy the pointer first.
    const std::shared_ptr<KQQIPCConnection>& connection() const { return connection_; }
    void setConnection(std::shared_ptr<KQQIPCConnection> connection);
    // Hands out the field itself, so a caller can install, move out or reset the assertion in
    // place. Moving it out leaves null behind.
    std::shared_ptr<KQProcessAssertion>& assertion() { return assertion_; }
    // Also the field itself. It starts empty, and calling an empty std::function throws, so test
    // it first; whoever runs it must clear it to keep it from running a second time.
    std::function<void()>& assertionInvalidationHandler() { return assertionInvalidationHandler_; }
    // Counts held payloads alone; a held token is not included, so zero does not mean that nothing
    // is waiting.
    size_t pendingPayloadCount() const { return pendingPayloads_.size(); }

    void deliverToken(const KQData& token);
    void deliverPayload(const KQDictionary& payload);
    void deliverPendingItems();
    bool isRunning() const;

    void complicationRegister();
    void complicationUnregister();

    bool connectionHandleInvocationIsReply(const std::shared_ptr<KQQIPCConnection>& connection,
                                           std::function<void()> invocation, bool isReply) override;
    bool systemObserverAppDidSuspendForBundleID(const std::string& bundleID) override;
    std::string observerDescription() const override { return description(); }

    std::string description() const;

private:
    JVDQKClient() = default;
    std::shared_ptr<QKComplicationQIPCClient> app();

    std::string bundleID_;
    // False stands for the development environment, and that is where a client starts until
    // setProductionEnvironment is called.
    bool productionEnvironment_ = false;
    std::shared_ptr<KQQIPCConnection> connection_;
    std::weak_ptr<JVDQKClientDelegate> delegate_;
    std::shared_ptr<KQProcessAssertion> assertion_;
    // The assertion's own invalidation handler, run once by whoever ends it first.
    std::function<void()> assertionInvalidationHandler_;
    // Unset differs from an empty token. There is room for one token, whereas the payloads below
    // can pile up and keep their order.
    std::optional<KQData> token_;
    std::vector<KQDictionary> pendingPayloads_;
};

class JVDNudgecraftManager : public std::enable_shared_from_this<JVDNudgecraftManager>,
                             public JVDComplicationPushing,
                             public JVDQKClientDelegate,
                             public JVDSystemObserver,
                             public KQQIPCListenerDelegate,
                             public OPVConnectionDelegate {
public:
    static constexpr const char* kProductionPort = "com.orvane.wristlane.complication.push";
    static constexpr const char* kDevelopmentPort = "com.orvane.wristlane.complication.push.development";
    static constexpr double kLaunchWaitSeconds = 20.0;

    static std::shared_ptr<JVDNudgecraftManager> sharedNudgecraftManager();
    // The central object's pushes neighbour: reaches the manager once main has made it.
    static std::shared_ptr<JVDComplicationPushing> pushesNeighbour();
    ~JVDNudgecraftManager() override;

    static std::string topicFromBundleId(const std::string& bundleID);
    static JVDStringSet topicsFromBundleIDs(const JVDStringSet& bundleIDs);
    // None for a topic that does not end in ".complication" after a bundle ID.
    static std::optional<std::string> bundleIDFromTopic(const std::string& topic);
    static JVDStringSet bundleIDsFromTopics(const JVDStringSet& topics);

    std::string state() override;
    void releaseAssertionForBundleID(const std::string& bundleID) override;

    bool systemObserverComplicationsInstalledChanged() override;
    bool systemObserverActiveComplicationsChanged() override;
    std::string observerDescription() const override { return "JVDNudgecraftManager"; }

    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;

    void clientQIPCConnectionDidDisconnect(const std::shared_ptr<JVDQKClient>& client) override;
    void clientRequestingComplicationRegister(const std::shared_ptr<JVDQKClient>& client) override;
    void clientRequestingComplicationUnregister(const std::shared_ptr<JVDQKClient>& client) override;

    // The manager has two push connections, so the connection argument is what tells which
    // environment a token belongs to.
    void connectionDidReceivePublicToken(OPVConnection& connection, const KQData& token) override;
    void connectionDidReceiveTokenForTopicIdentifier(OPVConnection& connection, const KQData& token,
                                                    const std::string& topic,
                                                    const std::optional<std::string>& identifier) override;
    void connectionDidReceiveIncomingMessage(OPVConnection& connection, const OPVIncomingMessage& message) override;

    void launchClient(const std::shared_ptr<JVDQKClient>& client);
    void releaseAssertionForClient(const std::shared_ptr<JVDQKClient>& client);

    // Being const, it cannot file a new client, so a caller has to allow for a null result. Use
    // clientMadeIfNeededForBundleID where a client must exist.
    std::shared_ptr<JVDQKClient> clientForBundleID(const std::string& bundleID) const;
    // The bundle's client, made and filed when it has none yet.
    std::shared_ptr<JVDQKClient> clientMadeIfNeededForBundleID(const std::string& bundleID);
    bool isDenied(const std::shared_ptr<JVDQKClient>& client) const;

private:
    JVDNudgecraftManager() = default;
    // Work that hands the manager out as a delegate or observer belongs here and not in the
    // constructor, since shared_from_this works only once a shared_ptr owns the object.
    void initialize();
    void setUpInitialState();
    const std::shared_ptr<OPVConnection>& connectionFor(const JVDQKClient& client) const;
    std::string clientsDescription() const;
    std::string deniedDescription() const;

    std::shared_ptr<KQQIPCListener> qipcListener_;
    std::shared_ptr<OPVConnection> productionConnection_;
    std::shared_ptr<OPVConnection> developmentConnection_;
    // This map is what keeps a client alive between calls; erasing an entry can destroy the client
    // unless someone else holds it.
    std::map<std::string, std::shared_ptr<JVDQKClient>> bundleIDToClient_;
    // Weak, so being denied does not keep a client alive. Entries can expire in place and have to
    // be locked and checked before use.
    std::vector<std::weak_ptr<JVDQKClient>> clientsDeniedComplicationRegister_;
};
