#pragma once

// The daemon's end of one phone app's connection: the app's calls become
// the central object's sends, the central object's deliveries become calls
// into the app; it binds the app's session to one watch, keeps that binding
// for apps that cannot follow a switch, throttles outstanding messages and
// ends a suspended app still bound to a watch that is no longer active.
// Everything runs on the main queue.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/connectivity/JVQIPCManager.h"
#include "platform/launch/KQOSTransaction.h"
#include "watchapp-connectivity/monitor/JVDSystemMonitor.h"

class JVDClient;

class JVDClientDelegate {
public:
    virtual ~JVDClientDelegate() = default;
    // `client` is a JVDClient or a JVDPrivateClient.
    virtual void clientQIPCConnectionDidDisconnect(const std::shared_ptr<KQObject>& client) = 0;
    virtual void clientReachabilityDidChange(const std::shared_ptr<JVDClient>& client) = 0;
};

// Flow control: sending closes at this many outstanding messages and opens again at kReopenAt.
inline constexpr size_t JVDClientMaximumOutstandingMessages = 10;
inline constexpr size_t JVDClientReopenOutstandingMessages = 6;

class JVDClient : public KQObject,
                  public JVDSystemObserver,
                  public KQQIPCConnectionDelegate,
                  public JVQIPCManagerDaemonProtocol {
    KQ_CLASS(JVDClient, KQObject)

public:
    // `connection` is none for a client restored at start-up.
    static std::shared_ptr<JVDClient> initWithCommunicationIDConnection(const std::string& communicationID,
                                                                        std::shared_ptr<KQQIPCConnection> connection);
    ~JVDClient() override;

    // The clients directory, created on first use; none when it cannot be made.
    static std::optional<std::string> clientsStorageURL();
    std::optional<std::string> clientStorageFileURL() const;

    void setDelegate(std::weak_ptr<JVDClientDelegate> delegate) { delegate_ = std::move(delegate); }
    void setConnection(std::shared_ptr<KQQIPCConnection> connection);
    const std::shared_ptr<KQQIPCConnection>& connection() const { return connection_; }
    const std::string& communicationID() const { return communicationID_; }
    const std::string& bundleID() const { return bundleID_; }
    const std::optional<std::string>& clientCurrentPairingID() const { return clientCurrentPairingID_; }
    void setClientCurrentPairingID(const std::optional<std::string>& pairingID);
    bool hasIncreasedPriorityTraffic() const { return increasedPriorityTraffic_; }
    bool isAlwaysReachable() const { return alwaysReachable_; }
    bool clientSupportsActiveDeviceSwitch() const { return clientSupportsActiveDeviceSwitch_; }
    bool allowMessageSending() const { return allowMessageSending_; }
    bool hasTransaction() const { return transaction_ != nullptr; }
    const std::vector<std::string>& outstandingMessagesToSend() const { return outstandingMessagesToSend_; }

    // Values from the central object.
    void setCounterpartCanEstablishQIPCConnection(bool value);
    void setPrivileged(bool value);

    // Deliveries from the central object.
    void handleRequest(const std::shared_ptr<JVMessageRequest>& request);
    void handleResponse(const std::shared_ptr<JVMessageResponse>& response);
    void handleApplicationContextWithPairingID(const std::string& pairingID);
    void handleIncomingFileWithPairingID(const std::string& pairingID);
    void handleFileResultWithPairingID(const std::string& pairingID);
    void handleIncomingUserInfoWithPairingID(const std::string& pairingID);
    void handleUserInfoResultWithPairingID(const std::string& pairingID);

    // Ends a suspended or background app bound to another watch that cannot follow a switch.
    void terminateApplicationDueToSwitchIfEligible();
    bool reachable();
    std::shared_ptr<JVSessionState> newSessionState();
    void updateClientWithSessionState();

    std::string state() const;
    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;

    // JVQIPCManagerDaemonProtocol (the app's calls).
    void sessionReadyForInitialStateForClientPairingIDSupportsActiveDeviceSwitchWithErrorHandler(
        std::optional<std::string> pairingID, bool supportsActiveDeviceSwitch, ErrorReply reply) override;
    void sendMessageClientPairingIDAcceptanceHandler(std::shared_ptr<JVMessage> message,
                                                     std::optional<std::string> pairingID,
                                                     std::function<void(bool, bool)> reply) override;
    void updateApplicationContextClientPairingIDErrorHandler(KQData context, std::optional<std::string> pairingID,
                                                             ErrorReply reply) override;
    void transferFileSandboxTokenClientPairingIDErrorHandler(std::shared_ptr<JVSessionFileTransfer> transfer,
                                                             KQData sandboxToken, std::optional<std::string> pairingID,
                                                             ErrorReply reply) override;
    void transferUserInfoWithURLClientPairingIDErrorHandler(std::shared_ptr<JVSessionUserInfoTransfer> transfer,
                                                            std::string url, std::optional<std::string> pairingID,
                                                            ErrorReply reply) override;
    void cancelSendWithIdentifier(std::string identifier) override;
    void cancelAllOutstandingMessages() override;
    void acknowledgeFileIndexWithIdentifierClientPairingID(std::string identifier,
                                                           std::optional<std::string> pairingID) override;
    void acknowledgeFileResultIndexWithIdentifierClientPairingID(std::string identifier,
                                                                 std::optional<std::string> pairingID) override;
    void acknowledgeUserInfoIndexWithIdentifierClientPairingID(std::string identifier,
                                                               std::optional<std::string> pairingID) override;
    void acknowledgeUserInfoResultIndexWithIdentifierClientPairingID(std::string identifier,
                                                                     std::optional<std::string> pairingID) override;

    // KQQIPCConnectionDelegate: every call of the app runs later on the main queue, in arrival order.
    bool connectionHandleInvocationIsReply(const std::shared_ptr<KQQIPCConnection>& connection,
                                           std::function<void()> invocation, bool isReply) override;

    // JVDSystemObserver.
    bool systemObserverInitialSetUpComplete() override;
    bool systemObserverActiveDeviceSwitchStarted() override;
    bool systemObserverActiveDeviceConnectedChanged() override;
    bool systemObserverPairedListChanged() override;
    bool systemObserverWatchAppsInstalledChanged() override;
    bool systemObserverRemoteFirstUnlockedChanged() override;
    bool systemObserverActiveComplicationsChanged() override;
    bool systemObserverRemainingComplicationUserInfoTransfersReset() override;
    bool systemObserverWatchAppUIStatesChanged(const KQDictionary&) override;
    bool systemObserverAppDidSuspendForBundleID(const std::string& bundleID) override;
    bool systemObserverProcessStateChangedForBundleID(const std::string& bundleID) override;
    std::string observerDescription() const override { return description(); }

protected:
    JVDClient() = default;

private:
    std::shared_ptr<JVDClient> self() { return std::static_pointer_cast<JVDClient>(shared_from_this()); }
    std::shared_ptr<JVQIPCManagerClientProtocol> app();
    void handleQIPCInvalidation();
    void handleActiveDeviceSwitchStarted();
    void dequeuePendingContent();
    void removeOutstandingMessage(const std::optional<std::string>& identifier);
    bool watchAppInstalled() const;
    // With the watch app installed: its complication is on an active face.
    bool complicationEnabled(bool installed) const;
    void persist();
    void load();
    void clearPersisted();
    void acknowledge(const char* operation, const char* type, const std::string& identifier,
                     const std::optional<std::string>& pairingID);

    bool increasedPriorityTraffic_ = false;
    bool alwaysReachable_ = false;
    bool counterpartCanEstablishQIPCConnection_ = false;
    bool previousReachable_ = false;
    bool privileged_ = false;
    bool clientSupportsActiveDeviceSwitch_ = false;
    bool counterpartCanEstablishQIPCConnectionCalled_ = false;
    bool privilegedCalled_ = false;
    bool pendingContentDequeued_ = false;
    bool allowMessageSending_ = true;
    bool isInUse_ = false;
    std::string bundleID_;
    std::string communicationID_;
    std::optional<std::string> clientCurrentPairingID_;
    std::shared_ptr<KQQIPCConnection> connection_;
    std::weak_ptr<JVDClientDelegate> delegate_;
    std::shared_ptr<KQOSTransaction> transaction_;
    std::vector<std::string> outstandingMessagesToSend_;
};
