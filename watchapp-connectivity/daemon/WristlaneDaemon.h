#pragma once

// The connectivity daemon's central object: the two connection services for
// phone apps, the two device-link services to the watch, the table of
// per-app clients and the daemon's helpers. It sends the daemon's and the
// apps' traffic with the options of the send table, completes each app
// message on its outcome, and dispatches and acknowledges what the watch
// sends. Everything runs on the main queue.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/devicelink/QLXService.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/connectivity/JVConnectivity.h"
#include "watchapp-connectivity/daemon/JVDClient.h"
#include "watchapp-connectivity/daemon/JVDNeighbours.h"
#include "watchapp-connectivity/daemon/JVDPrivateClient.h"
#include "watchapp-connectivity/daemon/JVDSendTable.h"
#include "watchapp-connectivity/messages/JVDProtoMessages.h"
#include "watchapp-connectivity/monitor/JVDSystemMonitor.h"

inline constexpr const char JVDMainServiceIdentifier[] = "com.orvane.private.meltra.wristlane";
inline constexpr const char JVDClassDServiceIdentifier[] = "com.orvane.private.meltra.wristlane.classd";

// The private service's entitlements, settings (domain "com.orvane.jvd")
// whose defaults are the framework's names; an empty one admits no peer.
inline constexpr const char JVDPrivateEntitlementsDomain[] = "com.orvane.jvd";
inline constexpr const char JVDComplicationsManagerEntitlementKey[] = "PrivateServiceComplicationsManagerEntitlement";
inline constexpr const char JVDTestToolEntitlementKey[] = "PrivateServiceTestToolEntitlement";

class WristlaneDaemon : public KQObject,
                        public KQQIPCListenerDelegate,
                        public QLXServiceDelegate,
                        public JVDSystemObserver,
                        public JVDClientDelegate {
    KQ_CLASS(WristlaneDaemon, KQObject)

public:
    using ErrorHandler = std::function<void(KQErrorRef)>;

    static std::shared_ptr<WristlaneDaemon> sharedDaemon();

    const std::string& qlxServiceIdentifier() const { return qlxServiceIdentifier_; }
    const std::string& qlxInsecureServiceIdentifier() const { return qlxInsecureServiceIdentifier_; }
    const QLXServiceRef& qlxService() const { return qlxService_; }
    const QLXServiceRef& insecureQLXService() const { return insecureQLXService_; }
    const JVDNeighbours& neighbours() const { return neighbours_; }

    std::string state();
    static std::string bundleIDForCommunicationID(const std::string& communicationID) { return communicationID; }

    // Clients.
    std::shared_ptr<JVDClient> clientForCommunicationID(const std::string& communicationID) const;
    size_t clientCount() const { return communicationIdentifierToClient_.size(); }
    const std::shared_ptr<JVDPrivateClient>& privateClient() const { return privateClient_; }
    const std::optional<std::set<std::string>>& counterpartClientCommunicationIdentifiers() const {
        return counterpartClientCommunicationIdentifiers_;
    }
    void loadPersistedClients();
    std::shared_ptr<JVDClient> createNewClientObjectWithCommunicationIDConnection(
        const std::string& communicationID, std::shared_ptr<KQQIPCConnection> connection);
    void updateAllClientsWithValues();
    void updateClientWithValues(const std::shared_ptr<JVDClient>& client);
    void dequeueContentForClient(const std::shared_ptr<JVDClient>& client);

    // KQQIPCListenerDelegate.
    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;

    // JVDClientDelegate.
    void clientQIPCConnectionDidDisconnect(const std::shared_ptr<KQObject>& client) override;
    void clientReachabilityDidChange(const std::shared_ptr<JVDClient>& client) override;

    // JVDSystemObserver.
    bool systemObserverInitialSetUpComplete() override;
    bool systemObserverActiveDeviceSwitchStarted() override;
    bool systemObserverInstalledApplicationsChanged() override;
    bool systemObserverAppDidTerminateForBundleID(const std::string& bundleID) override;
    bool systemObserverUpdatingInstalledApps() override;
    std::string observerDescription() const override { return "WristlaneDaemon"; }

    // Outgoing traffic.
    void sendMessageWithIdentifierIsResponseClientIDClientPairingIDErrorHandler(
        const std::shared_ptr<WPCodable>& message, const std::string& identifier, bool isResponse,
        const std::string& clientID, const std::optional<std::string>& clientPairingID, ErrorHandler completion);
    void updateApplicationContextClientIDClientPairingIDErrorHandler(
        const std::shared_ptr<JVDProtoApplicationContext>& context, const std::string& clientID,
        const std::optional<std::string>& clientPairingID, ErrorHandler completion);
    void transferFileWithMetadataIdentifierForClientErrorHandler(const std::string& path, const KQDictionary& metadata,
                                                                 const std::string& identifier,
                                                                 const std::shared_ptr<JVDClient>& client,
                                                                 ErrorHandler completion);
    void transferUserInfoWithMetadataIdentifierClientIDClientPairingIDErrorHandler(
        const std::string& path, const KQDictionary& metadata, const std::string& identifier,
        const std::string& clientID, const std::optional<std::string>& clientPairingID, ErrorHandler completion);
    void cancelSendWithIdentifier(const std::string& identifier);
    void sendDaemonDidStart();
    void sendInstalledAppsChangedMessage();
    void sendFirstUnlockState(const std::shared_ptr<JVDProtoFirstUnlockState>& message);
    void sendFirstUnlockAck(const std::shared_ptr<JVDProtoFirstUnlockAck>& message);
    void sendTwinSyncForComplicationsStartedWithIdentifier(const std::string& identifier);
    // 7014 unless the pairing is the active watch's.
    KQErrorRef errorIfPreconditionsNotSatisfiedWithClientPairingID(const std::optional<std::string>& pairingID) const;
    // The file and user-info sends differ only in their table row, priority and log texts.
    struct ResourceSendLogLines {
        const char* notUUID;
        const char* failed;
    };
    void sendResourceForClient(JVDSend kind, const std::string& path, const KQDictionary& metadata,
                               const std::string& identifier, const std::string& clientID, bool increasedPriority,
                               ResourceSendLogLines lines, ErrorHandler completion);
    // Completes on the main queue with the identifiers, or none.
    void coupraIdentifiersForCompanionAppIDWithCompletionHandler(
        const std::string& bundleID, std::function<void(std::optional<KQArray>)> completion);
    std::optional<std::string> pairingIDForQLXUniqueDeviceID(const std::string& uniqueID) const;
    size_t pendingMessageRequestCount(const std::string& communicationID) const;
    size_t outstandingSendCount() const { return sendIdentifierToHandler_.size(); }

    // Routing.
    void handleIncomingRequestWithCommunicationIDIsInUse(const std::shared_ptr<JVMessageRequest>& request,
                                                         const std::string& communicationID, bool isInUse);
    void dequeuePendingMessagesForCommunicationID(const std::string& communicationID);
    void handleDaemonClientsInformation(const std::shared_ptr<JVDProtoDaemonClientsInformation>& information);

    // QLXServiceDelegate.
    void serviceAccountIdentifierDidSendWithSuccessErrorContext(const QLXServiceRef& service,
                                                                const QLXAccountRef& account,
                                                                const std::string& identifier, bool success,
                                                                const KQErrorRef& error,
                                                                const QLXMessageContextRef& context) override;
    void serviceAccountIncomingUnhandledProtobufFromIDContext(const QLXServiceRef& service, const QLXAccountRef& account,
                                                              const QLXProtobufRef& protobuf, const std::string& fromID,
                                                              const QLXMessageContextRef& context) override;
    void serviceAccountIncomingResourceAtURLMetadataFromIDContext(const QLXServiceRef& service,
                                                                  const QLXAccountRef& account, const KQURL& url,
                                                                  const KQDictionary& metadata,
                                                                  const std::string& fromID,
                                                                  const QLXMessageContextRef& context) override;
    void serviceDevicesChanged(const QLXServiceRef& service, const std::vector<QLXDeviceRef>& devices) override;
    void serviceConnectedDevicesChanged(const QLXServiceRef& service,
                                        const std::vector<QLXDeviceRef>& devices) override;
    void serviceDidSwitchActivePairedDeviceAcknowledgementBlock(const QLXServiceRef& service,
                                                                const QLXDeviceRef& device,
                                                                std::function<void()> acknowledgement) override;

protected:
    WristlaneDaemon() = default;

private:
    void initialize();
    std::shared_ptr<WristlaneDaemon> self() { return std::static_pointer_cast<WristlaneDaemon>(shared_from_this()); }
    bool listenerShouldAcceptNewConnectionPublic(const std::shared_ptr<KQQIPCConnection>& connection);
    bool privateListenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCConnection>& connection);
    bool checkAndHandleKovraExtensionConnection(const std::shared_ptr<KQQIPCConnection>& connection);
    // A daemon-level send (types 4, 10, 12, 15, 17); false when nothing was queued.
    bool sendDaemonMessage(int send, const std::shared_ptr<WPCodable>& message, const std::string& identifier,
                           KQErrorRef* error);
    void connectedDevicesChanged(const QLXServiceRef& service);
    std::optional<std::string> pairingIDForContext(const QLXServiceRef& service,
                                                   const QLXMessageContextRef& context) const;
    const QLXServiceRef& serviceFor(int choice) const;

    std::shared_ptr<KQQIPCListener> qipcPrivateListener_;
    std::shared_ptr<JVDPrivateClient> privateClient_;
    JVDNeighbours neighbours_;
    std::shared_ptr<KQQIPCListener> qipcListener_;
    std::map<std::string, std::shared_ptr<JVDClient>> communicationIdentifierToClient_;
    std::map<std::string, ErrorHandler> sendIdentifierToHandler_;
    std::map<std::string, std::vector<std::shared_ptr<JVMessageRequest>>> pendingMessageRequests_;
    std::optional<std::set<std::string>> counterpartClientCommunicationIdentifiers_;
    std::string qlxServiceIdentifier_ = JVDMainServiceIdentifier;
    std::string qlxInsecureServiceIdentifier_ = JVDClassDServiceIdentifier;
    QLXServiceRef qlxService_;
    QLXServiceRef insecureQLXService_;
};

// The text of the daemon's state dump from its components' texts (empty
// ones skipped), and the state record that carries it; none without text.
std::string JVDStateDumpText(const std::vector<std::string>& componentStates);
std::optional<KQData> JVDStateDumpRecord(const std::string& text);

// The entry's steps after the runtime set up the process: the system
// monitor, the central object, the termination handler and the state dump.
void JVDStartDaemon();
