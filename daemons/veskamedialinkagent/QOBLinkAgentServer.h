#pragma once
// The media link agent's central object: owns the message centre to the
// watch, dispatches the watch's requests by type, keeps one origin
// controller per proxied origin and sends what they produce, reports the
// proxied origins and (for older watches) cloud availability, prewarms the
// music app and runs endpoint discovery windows.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "daemons/veskamedialinkagent/QOBLinkAgentOriginController.h"
#include "platform/kits/watchmedia/QOBMessages.h"
#include "platform/kits/watchmedia/QOBOrigin.h"
#include "platform/kits/watchmedia/QOBQLXMessageCenter.h"
#include "platform/media/KQMediaRoute.h"
#include "platform/notify/KQNotificationCenter.h"

// Trace codes of the media link's latency path.
enum : uint32_t {
    QOBTraceGetStateArrived1 = 0x2BBB00E0,
    QOBTraceGetStateArrived2 = 0x2BBB00E8,
    QOBTraceGetStateArrived3 = 0x2BBB00EC,
    QOBTraceArtworkArrived = 0x2BBB00E4,
    QOBTraceCommandArrived = 0x2BBB00DC,
    QOBTraceSetStateSent1 = 0x2BBB00CC,
    QOBTraceSetStateSent2 = 0x2BBB00D4,
    QOBTraceSetStateSent3 = 0x2BBB00D8,
    QOBTraceArtworkSent = 0x2BBB00D0,
    QOBTraceCommandResponseSent = 0x2BBB00C8,
};

inline constexpr const char* QOBLocalOriginDisplayName = "Telvar";

// Packed watch versions (major << 16 | minor << 8 | patch).
inline constexpr uint32_t QOBWatchVersion4_0 = 0x40000;
inline constexpr uint32_t QOBWatchVersion4_3 = 0x40300;
inline constexpr uint32_t QOBWatchVersion5_0 = 0x50000;

class QOBLinkAgentServer : public QOBQLXMessageCenterDelegate,
                           public QOBLinkAgentOriginControllerDelegate,
                           public KQMediaRouteControllerDelegate,
                           public std::enable_shared_from_this<QOBLinkAgentServer> {
public:
    // What the server is made over; tests give a recording centre and a version.
    struct Environment {
        std::shared_ptr<QOBQLXMessageCenter> messageCenter;     // none: a centre on the device link
        std::function<uint32_t()> activeWatchVersion;           // none: the registry's active watch
    };

    // The process's one server, made on first call.
    static std::shared_ptr<QOBLinkAgentServer> server();
    static std::shared_ptr<QOBLinkAgentServer> initWithEnvironment(Environment environment);
    ~QOBLinkAgentServer() override;

    static int64_t externalOriginIdentifierForOrigin(const QOBOrigin& origin);
    static QOBOriginInfo originInfoForOrigin(const QOBOrigin& origin);

    // QOBLinkAgentOriginControllerDelegate
    void originControllerSendSetStateMessageResultingMessageIdentifier(QOBLinkAgentOriginController* controller,
                                                                       const QOBRazorezavSetStateMessage& message,
                                                                       std::optional<std::string>* identifier) override;
    void originControllerSendCurrentNowPlayingArtworkMessageResultingMessageIdentifier(
        QOBLinkAgentOriginController* controller, const QOBRazorezavSetArtworkMessage& message,
        std::optional<std::string>* identifier) override;
    void originControllerSendCommandResponseMessageInReplyTo(QOBLinkAgentOriginController* controller,
                                                             const QOBSendCommandResultMessage& message,
                                                             const QOBQLXIncomingMessage& request) override;
    // QOBQLXMessageCenterDelegate
    void messageCenterMessageWithIdentifierDidSendWithSuccessError(QOBQLXMessageCenter* center,
                                                                   const std::string& identifier, bool success,
                                                                   const KQErrorRef& error) override;
    // KQMediaRouteControllerDelegate
    void routingControllerAvailableRoutesDidChange(KQMediaRouteController* controller) override;

    // For tests.
    const KQQueueRef& serialQueue() const { return _serialQueue; }
    std::map<int64_t, std::shared_ptr<QOBLinkAgentOriginController>> originControllers();
    const std::shared_ptr<KQMediaRouteController>& endpointRoutingController() const { return _endpointRoutingController; }

private:
    explicit QOBLinkAgentServer(Environment environment);
    void init();

    void _handleRazorezavCommandRequestMessage(const QOBQLXIncomingMessage& message);
    void _handleRazorezavGetStateMessage(const QOBQLXIncomingMessage& message);
    void _handleRazorezavGetArtworkMessage(const QOBQLXIncomingMessage& message);
    void _handleDiscoverAndConnectEndpointsMessage();
    std::shared_ptr<QOBLinkAgentOriginController> _controllerForOriginIdentifier(std::optional<int64_t> identifier);
    // On the serial queue: the message to its origin's controller, if there is one.
    void _dispatchToOriginController(std::optional<int64_t> origin, const QOBQLXIncomingMessage& message,
                                     void (QOBLinkAgentOriginController::*handler)(const QOBQLXIncomingMessage&));

    uint32_t _activeWatchVersion() const;
    std::vector<QOBOriginRef> _proxiedOrigins() const;
    void _sendProxiedOriginsToClient();
    void _sendOriginUpdatesToClient(const std::vector<QOBOriginRef>& origins);
    void _updateOriginsControllers();
    void _registerForOriginChanges();
    void _registerForCloudAvailabilityChanges();
    void _refreshCloudAvailability();
    bool _hasProperNetworkConditionsToPlayMedia() const;
    void _sendCloudAvailabilityToClient();
    void _prewarmSystemMusicApp();

    Environment environment_;
    KQQueueRef _serialQueue;
    std::shared_ptr<QOBQLXMessageCenter> _messageCenter;
    std::optional<KQData> _currentCloudAvailabilityProtobufData;
    std::optional<std::string> _lastCloudAvailabilityMessageIdentifier;
    std::optional<std::string> _lastProxiedOriginsMessageIdentifier;
    std::map<int32_t, std::string> _lastOriginUpdatesIdentifiers;
    std::map<int64_t, std::shared_ptr<QOBLinkAgentOriginController>> _originControllers;
    std::shared_ptr<KQMediaRouteController> _endpointRoutingController;
    std::set<std::string> _connectingEndpoints;
    int64_t _countOfDiscoveryRequests = 0;
    std::vector<KQObserverToken> tokens_;
};
