#include "daemons/veskamedialinkagent/QOBLinkAgentServer.h"

#include <algorithm>

#include "daemons/veskamedialinkagent/QOBLinkAgentLog.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/log/KQLog.h"

namespace {

const KQLogHandle& agentLog() { return QOBLog(QOBLogRazorezav); }

constexpr double kDiscoveryWindow = 8;
constexpr int64_t kErrorRemoteGaveUp = 23;

void trace(std::initializer_list<uint32_t> codes) {
    for (uint32_t code : codes) KQTracePoint(code, 0, 0, 0, 0);
}

std::string describe(const std::vector<QOBOriginInfo>& infos) {
    std::string out = "(";
    for (size_t i = 0; i < infos.size(); ++i)
        out += KQFormat("%s%d \"%s\"", i ? ", " : "", infos[i].uniqueIdentifier, infos[i].displayName.c_str());
    return out + ")";
}

}  // namespace

std::shared_ptr<QOBLinkAgentServer> QOBLinkAgentServer::server() {
    return KQShared<QOBLinkAgentServer>::get([] { return initWithEnvironment({}); });
}

std::shared_ptr<QOBLinkAgentServer> QOBLinkAgentServer::initWithEnvironment(Environment environment) {
    auto made = std::shared_ptr<QOBLinkAgentServer>(new QOBLinkAgentServer(std::move(environment)));
    made->init();
    return made;
}

QOBLinkAgentServer::QOBLinkAgentServer(Environment environment) : environment_(std::move(environment)) {}

QOBLinkAgentServer::~QOBLinkAgentServer() {
    for (auto& token : tokens_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

int64_t QOBLinkAgentServer::externalOriginIdentifierForOrigin(const QOBOrigin& origin) {
    return origin.isLocal() ? QOBLocalOriginIdentifier : int64_t(origin.uniqueIdentifier());
}

QOBOriginInfo QOBLinkAgentServer::originInfoForOrigin(const QOBOrigin& origin) {
    QOBOriginInfo info;
    info.setUniqueIdentifier(origin.isLocal() ? int32_t(QOBLocalOriginIdentifier) : origin.uniqueIdentifier());
    info.setDisplayName(origin.isLocal() ? QOBLocalOriginDisplayName : origin.displayName());
    info.setDeviceInfoData(origin.deviceInfoExternalRepresentation());
    return info;
}

void QOBLinkAgentServer::init() {
    KQLogDefault(agentLog(), "[LinkAgent] Hello, world!");
    KQLaunchEvents::setHandler(KQLaunchMatchingStream, KQQueue::main(), [](KQValue event) {
        KQLogDefault(agentLog(), "[LinkAgent] Received tollerd event type: %@, name: %s.",
                     std::string(event.isDictionary() ? "dictionary" : "other"),
                     event.dictionaryValue()[KQLaunchEventNameKey].stringValue().c_str());
    });
    KQQueueAttributes attributes = KQQueueAttributes::autoreleasing();
    attributes.qos = KQQoS::UserInitiated;
    _serialQueue = KQQueue::serial("com.orvane.veskamedialinkagent.QOBLinkAgentServer", attributes);

    _messageCenter = environment_.messageCenter ? environment_.messageCenter : QOBQLXMessageCenter::new_();
    _messageCenter->setDelegate(weak_from_this());

    std::weak_ptr<QOBLinkAgentServer> weak = weak_from_this();
    auto onQueue = [weak](void (QOBLinkAgentServer::*work)()) {
        return [weak, work](const QOBQLXIncomingMessage&) {
            if (auto self = weak.lock()) self->_serialQueue->async([weak, work] {
                    if (auto me = weak.lock()) ((*me).*work)();
                });
        };
    };
    auto withMessage = [weak](void (QOBLinkAgentServer::*handler)(const QOBQLXIncomingMessage&)) {
        return [weak, handler](const QOBQLXIncomingMessage& message) {
            if (auto self = weak.lock()) ((*self).*handler)(message);
        };
    };
    _messageCenter->setMessageHandlerForIncomingMessagesOfType(
        withMessage(&QOBLinkAgentServer::_handleRazorezavCommandRequestMessage), QOBMessageTypeSendCommand);
    _messageCenter->setMessageHandlerForIncomingMessagesOfType(
        withMessage(&QOBLinkAgentServer::_handleRazorezavGetStateMessage), QOBMessageTypeGetState);
    _messageCenter->setMessageHandlerForIncomingMessagesOfType(
        withMessage(&QOBLinkAgentServer::_handleRazorezavGetArtworkMessage), QOBMessageTypeGetArtwork);
    _messageCenter->setMessageHandlerForIncomingMessagesOfType(onQueue(&QOBLinkAgentServer::_prewarmSystemMusicApp),
                                                               QOBMessageTypePrewarmMusicApp);
    _messageCenter->setMessageHandlerForIncomingMessagesOfType(
        onQueue(&QOBLinkAgentServer::_sendCloudAvailabilityToClient), QOBMessageTypeGetCloudAvailability);
    _messageCenter->setMessageHandlerForIncomingMessagesOfType(
        onQueue(&QOBLinkAgentServer::_sendProxiedOriginsToClient), QOBMessageTypeGetProxiedOrigins);
    _messageCenter->setMessageHandlerForIncomingMessagesOfType(
        onQueue(&QOBLinkAgentServer::_handleDiscoverAndConnectEndpointsMessage), QOBMessageTypeDiscoverEndpoints);
    _messageCenter->startHandlingMessages();

    _endpointRoutingController = KQMediaRouteController::initWithName("QOBLinkAgentRoutingController");
    _endpointRoutingController->setDelegate(weak_from_this());

    _registerForCloudAvailabilityChanges();
    _registerForOriginChanges();
}

std::shared_ptr<QOBLinkAgentOriginController> QOBLinkAgentServer::_controllerForOriginIdentifier(
    std::optional<int64_t> identifier) {
    auto found = _originControllers.find(identifier.value_or(QOBLocalOriginIdentifier));
    return found == _originControllers.end() ? nullptr : found->second;
}

void QOBLinkAgentServer::_dispatchToOriginController(
    std::optional<int64_t> origin, const QOBQLXIncomingMessage& message,
    void (QOBLinkAgentOriginController::*handler)(const QOBQLXIncomingMessage&)) {
    std::weak_ptr<QOBLinkAgentServer> weak = weak_from_this();
    _serialQueue->async([weak, message, origin, handler] {
        auto self = weak.lock();
        if (!self) return;
        if (auto controller = self->_controllerForOriginIdentifier(origin)) ((*controller).*handler)(message);
    });
}

void QOBLinkAgentServer::_handleRazorezavCommandRequestMessage(const QOBQLXIncomingMessage& message) {
    trace({QOBTraceCommandArrived});
    auto request = QOBSendCommandMessage::initWithProtobufData(message.data);
    if (!request) {
        KQLogError(agentLog(), "[LinkAgent] Dropping malformed command request of %zu bytes", message.data.size());
        return;
    }
    _dispatchToOriginController(request->originIdentifier, message,
                                &QOBLinkAgentOriginController::handleRazorezavCommandRequestMessage);
}

void QOBLinkAgentServer::_handleRazorezavGetStateMessage(const QOBQLXIncomingMessage& message) {
    trace({QOBTraceGetStateArrived1, QOBTraceGetStateArrived2, QOBTraceGetStateArrived3});
    auto request = QOBRazorezavGetStateMessage::initWithProtobufData(message.data);
    if (!request) {
        KQLogError(agentLog(), "[LinkAgent] Dropping malformed get-state request of %zu bytes", message.data.size());
        return;
    }
    _dispatchToOriginController(request->originIdentifier, message,
                                &QOBLinkAgentOriginController::handleRazorezavGetStateMessage);
}

void QOBLinkAgentServer::_handleRazorezavGetArtworkMessage(const QOBQLXIncomingMessage& message) {
    trace({QOBTraceArtworkArrived});
    auto request = QOBRazorezavGetStateMessage::initWithProtobufData(message.data);
    if (!request) {
        KQLogError(agentLog(), "[LinkAgent] Dropping malformed artwork request of %zu bytes", message.data.size());
        return;
    }
    KQLogDefault(agentLog(), "[LinkAgent] _handleRazorezavGetArtworkMessage - qipc_transaction_begin");
    auto transaction = KQOSTransaction::create("com.orvane.veskamedialinkagent.getartwork");
    _dispatchToOriginController(request->originIdentifier, message,
                                &QOBLinkAgentOriginController::handleRazorezavGetArtworkMessage);
    _serialQueue->async([transaction]() mutable {
        KQLogDefault(agentLog(), "[LinkAgent] _handleRazorezavGetArtworkMessage - qipc_transaction_end");
        transaction.reset();
    });
}

void QOBLinkAgentServer::originControllerSendSetStateMessageResultingMessageIdentifier(
    QOBLinkAgentOriginController*, const QOBRazorezavSetStateMessage& message, std::optional<std::string>* identifier) {
    auto sent = _messageCenter
                    ->sendMessageWithProtobufDataMessageTypePriorityTimeoutBypassCoupraSkipStorageExpectReplyQueueOneIdentifier(
                        message.protobufData(), QOBMessageTypeSetState, 1, QOBStateMessageTimeout, false, false, false,
                        KQFormat("%@-%@", "RazorezavSetState", std::to_string(message.originIdentifier)));
    trace({QOBTraceSetStateSent1, QOBTraceSetStateSent2, QOBTraceSetStateSent3});
    if (identifier) *identifier = sent;
}

void QOBLinkAgentServer::originControllerSendCurrentNowPlayingArtworkMessageResultingMessageIdentifier(
    QOBLinkAgentOriginController*, const QOBRazorezavSetArtworkMessage& message, std::optional<std::string>*) {
    _messageCenter->sendMessageWithProtobufDataMessageTypePriorityTimeoutBypassCoupraSkipStorageExpectReplyQueueOneIdentifier(
        message.protobufData(), QOBMessageTypeSetArtwork, 2, QOBStateMessageTimeout, false, false, false,
        KQFormat("%@-%@", "RazorezavSetArtwork", std::to_string(message.originIdentifier)));
    trace({QOBTraceArtworkSent});
}

void QOBLinkAgentServer::originControllerSendCommandResponseMessageInReplyTo(QOBLinkAgentOriginController*,
                                                                             const QOBSendCommandResultMessage& message,
                                                                             const QOBQLXIncomingMessage& request) {
    _messageCenter->sendMessageWithProtobufDataMessageTypePriorityTimeoutBypassCoupraSkipStorageInReplyTo(
        message.protobufData(), QOBMessageTypeCommandResult, 1, QOBCommandMessageTimeout, true, true, request);
    trace({QOBTraceCommandResponseSent});
}

uint32_t QOBLinkAgentServer::_activeWatchVersion() const {
    if (environment_.activeWatchVersion) return environment_.activeWatchVersion();
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    const uint32_t version = VXBriselVersionForRemoteDevice(registry->getActivePairedDevice());
    KQLogDebug(agentLog(), "[LinkAgent] Active watch version 0x%x", version);
    return version;
}

std::vector<QOBOriginRef> QOBLinkAgentServer::_proxiedOrigins() const {
    auto manager = QOBOriginManager::sharedManager();
    std::vector<QOBOriginRef> candidates;
    if (_activeWatchVersion() >= QOBWatchVersion5_0) {
        candidates = manager->availableOrigins();
    } else {
        candidates = {manager->activeOrigin(), manager->localOrigin()};
    }
    std::vector<QOBOriginRef> origins;
    for (auto& origin : candidates) {
        if (!origin) continue;
        if (std::none_of(origins.begin(), origins.end(), [&](const QOBOriginRef& o) { return o->isEqual(*origin); }))
            origins.push_back(origin);
    }
    return origins;
}

void QOBLinkAgentServer::_sendProxiedOriginsToClient() {
    std::vector<QOBOriginInfo> infos;
    for (auto& origin : _proxiedOrigins()) infos.push_back(originInfoForOrigin(*origin));
    KQLogDefault(agentLog(), "[LinkAgent] Sending proxiedOrigins %@", describe(infos));
    auto identifier =
        _messageCenter->sendMessageWithProtobufDataMessageTypePriorityTimeoutBypassCoupraSkipStorageExpectReplyQueueOneIdentifier(
            QOBOriginInfoArrayToProtobuf(infos), QOBMessageTypeProxiedOrigins, 3, QOBMaximumMessageTimeout(), false,
            false, false, std::string("RazorezavSetProxiedOrigins"));
    if (identifier) _lastProxiedOriginsMessageIdentifier = identifier;
}

void QOBLinkAgentServer::_sendOriginUpdatesToClient(const std::vector<QOBOriginRef>& origins) {
    const auto proxied = _proxiedOrigins();
    std::vector<QOBOriginRef> kept;
    std::vector<QOBOriginInfo> infos;
    for (const auto& origin : origins) {
        if (!origin || std::none_of(proxied.begin(), proxied.end(), [&](const QOBOriginRef& o) { return o->isEqual(*origin); }))
            continue;
        kept.push_back(origin);
        infos.push_back(originInfoForOrigin(*origin));
    }
    KQLogDefault(agentLog(), "[LinkAgent] Sending updates for proxied origins %@", describe(infos));
    if (kept.empty()) return;
    auto identifier =
        _messageCenter->sendMessageWithProtobufDataMessageTypePriorityTimeoutBypassCoupraSkipStorageExpectReplyQueueOneIdentifier(
            QOBOriginInfoArrayToProtobuf(infos), QOBMessageTypeOriginUpdates, 3, QOBMaximumMessageTimeout(), false,
            false, false, std::string("RazorezavUpdateProxiedOrigins"));
    if (!identifier) return;
    for (const auto& origin : kept) _lastOriginUpdatesIdentifiers[origin->uniqueIdentifier()] = *identifier;
}

void QOBLinkAgentServer::_updateOriginsControllers() {
    std::set<int64_t> seen;
    for (const auto& origin : _proxiedOrigins()) {
        const int64_t external = externalOriginIdentifierForOrigin(*origin);
        seen.insert(external);
        if (_originControllers.count(external)) continue;
        auto controller = QOBLinkAgentOriginController::initWithOriginExternalOriginIdentifier(origin, external);
        controller->setDelegate(weak_from_this());
        _originControllers[external] = controller;
    }
    std::erase_if(_originControllers, [&](const auto& entry) { return !seen.count(entry.first); });
}

void QOBLinkAgentServer::_registerForOriginChanges() {
    std::weak_ptr<QOBLinkAgentServer> weak = weak_from_this();
    auto& center = KQNotificationCenter::defaultCenter();
    tokens_.push_back(center.addObserverForName(
        QOBOriginManagerActiveOriginDidChangeNotification, nullptr, _serialQueue, [weak](const KQNotification&) {
            auto self = weak.lock();
            if (!self) return;
            const uint32_t version = self->_activeWatchVersion();
            if (version < QOBWatchVersion4_3 || version >= QOBWatchVersion5_0) return;
            self->_updateOriginsControllers();
            self->_sendProxiedOriginsToClient();
        }));
    tokens_.push_back(center.addObserverForName(
        QOBOriginManagerAvailableOriginsDidChangeNotification, nullptr, _serialQueue, [weak](const KQNotification&) {
            auto self = weak.lock();
            if (!self || self->_activeWatchVersion() < QOBWatchVersion5_0) return;
            self->_updateOriginsControllers();
            self->_sendProxiedOriginsToClient();
        }));
    tokens_.push_back(center.addObserverForName(
        QOBOriginManagerDeviceInfoDidChangeNotification, nullptr, _serialQueue, [weak](const KQNotification& n) {
            auto self = weak.lock();
            if (!self) return;
            std::vector<QOBOriginRef> origins;
            auto manager = QOBOriginManager::sharedManager();
            for (const auto& id : n.userInfo[QOBOriginsUserInfoKey].arrayValue())
                if (auto origin = manager->originWithUniqueIdentifier(id.intValue())) origins.push_back(origin);
            self->_sendOriginUpdatesToClient(origins);
        }));
    // The list goes out once at start; the table waits for the manager's first announcement.
    _serialQueue->async([weak] {
        if (auto self = weak.lock()) self->_sendProxiedOriginsToClient();
    });
}

void QOBLinkAgentServer::_registerForCloudAvailabilityChanges() {
    std::weak_ptr<QOBLinkAgentServer> weak = weak_from_this();
    auto refresh = [weak](const KQNotification&) {
        if (auto self = weak.lock()) self->_refreshCloudAvailability();
    };
    auto& center = KQNotificationCenter::defaultCenter();
    tokens_.push_back(center.addObserverForName(KQCloudAvailabilityCanShowCloudTracksDidChangeNotification, nullptr,
                                                _serialQueue, refresh));
    tokens_.push_back(center.addObserverForName(KQMusicCellularStreamingAllowedChangedNotification,
                                                KQMediaPlayerNetworkObserver::sharedNetworkObserver().get(),
                                                _serialQueue, refresh));
    tokens_.push_back(center.addObserverForName(KQStoreNetworkTypeChangedNotification,
                                                KQStoreNetworkObserver::sharedInstance().get(), _serialQueue, refresh));
    KQCloudAvailabilityController::sharedController()->beginObservingNetworkReachability();
    _refreshCloudAvailability();
}

bool QOBLinkAgentServer::_hasProperNetworkConditionsToPlayMedia() const {
    switch (KQStoreNetworkObserver::sharedInstance()->networkType()) {
        case KQStoreNetworkType::None: return false;
        case KQStoreNetworkType::Cellular:
            return KQMediaPlayerNetworkObserver::sharedNetworkObserver()->isMusicCellularStreamingAllowed();
        default: return true;
    }
}

void QOBLinkAgentServer::_refreshCloudAvailability() {
    if (_activeWatchVersion() >= QOBWatchVersion4_0) return;
    std::weak_ptr<QOBLinkAgentServer> weak = weak_from_this();
    _serialQueue->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        QOBCloudAvailabilityMessage message;
        message.canShowCloudMusic = KQCloudAvailabilityController::sharedController()->canShowCloudTracks();
        message.hasProperNetworkConditionsToPlayMedia = self->_hasProperNetworkConditionsToPlayMedia();
        KQData data = message.protobufData();
        if (QOBDigestEqual(data, self->_currentCloudAvailabilityProtobufData)) return;
        KQLogDefault(agentLog(), "[LinkAgent] Cloud availability changed, notifying client");
        self->_currentCloudAvailabilityProtobufData = data;
        self->_sendCloudAvailabilityToClient();
    });
}

void QOBLinkAgentServer::_sendCloudAvailabilityToClient() {
    auto identifier =
        _messageCenter->sendMessageWithProtobufDataMessageTypePriorityTimeoutBypassCoupraSkipStorageExpectReplyQueueOneIdentifier(
            _currentCloudAvailabilityProtobufData.value_or(KQData{}), QOBMessageTypeCloudAvailability, 3,
            QOBMaximumMessageTimeout(), false, false, false, std::string("SetCloudAvailability"));
    if (identifier) _lastCloudAvailabilityMessageIdentifier = identifier;
}

void QOBLinkAgentServer::_prewarmSystemMusicApp() {
    KQQueue::global(KQQoS::Default)->async([] {
        const std::string application = KQMediaRemote::sharedInstance()->localDeviceSystemMediaApplicationIdentifier();
        KQApplicationLauncher::openApplication(application, {{KQOpenApplicationOptionActivateSuspended, true}},
                                               [](KQErrorRef error) {
                                                   if (error)
                                                       KQLogError(agentLog(),
                                                                  "[LinkAgent] Error prewarming system music app: %@",
                                                                  error->description());
                                               });
    });
}

void QOBLinkAgentServer::_handleDiscoverAndConnectEndpointsMessage() {
    KQLogDefault(agentLog(), "[LinkAgent] Begin endpoint discovery! Endpoints will be connected automatically.");
    if (++_countOfDiscoveryRequests == 1) _endpointRoutingController->setDiscoveryMode(3);
    std::weak_ptr<QOBLinkAgentServer> weak = weak_from_this();
    _serialQueue->after(kDiscoveryWindow, [weak] {
        auto self = weak.lock();
        if (!self) return;
        KQLogDefault(agentLog(), "[LinkAgent] End endpoint discovery! Stop auto connecting to endpoints.");
        if (--self->_countOfDiscoveryRequests == 0) self->_endpointRoutingController->setDiscoveryMode(0);
    });
}

void QOBLinkAgentServer::routingControllerAvailableRoutesDidChange(KQMediaRouteController* controller) {
    std::weak_ptr<QOBLinkAgentServer> weak = weak_from_this();
    _serialQueue->async([weak, controller] {
        auto self = weak.lock();
        if (!self || controller != self->_endpointRoutingController.get() ||
            self->_endpointRoutingController->discoveryMode() == 0)
            return;
        for (const auto& route : self->_endpointRoutingController->availableRoutes()) {
            auto connection = route->connection;
            if (!connection || self->_connectingEndpoints.count(route->routeUID) || connection->isConnected() ||
                connection->isInvalidated())
                continue;
            self->_connectingEndpoints.insert(route->routeUID);
            const std::string uid = route->routeUID;
            connection->connectWithCompletion([weak, uid](KQErrorRef error) {
                auto me = weak.lock();
                if (!me) return;
                me->_serialQueue->async([weak, uid, error] {
                    auto server = weak.lock();
                    if (!server) return;
                    server->_connectingEndpoints.erase(uid);
                    if (error)
                        KQLogError(agentLog(), "[LinkAgent] Failed to connect to endpoint %@ with error: %@", uid,
                                   error->userInfo().description());
                    else
                        KQLogDefault(agentLog(), "[LinkAgent] Connected to endpoint %@ successfully!", uid);
                });
            });
        }
    });
}

void QOBLinkAgentServer::messageCenterMessageWithIdentifierDidSendWithSuccessError(QOBQLXMessageCenter*,
                                                                                   const std::string& identifier,
                                                                                   bool success,
                                                                                   const KQErrorRef& error) {
    std::weak_ptr<QOBLinkAgentServer> weak = weak_from_this();
    _serialQueue->async([weak, identifier, success, error] {
        auto self = weak.lock();
        if (!self) return;
        if (error && error->code() == kErrorRemoteGaveUp) {
            if (identifier == self->_lastCloudAvailabilityMessageIdentifier) {
                self->_sendCloudAvailabilityToClient();
            } else if (identifier == self->_lastProxiedOriginsMessageIdentifier) {
                self->_sendProxiedOriginsToClient();
            } else {
                std::set<int32_t> ids;
                for (const auto& [origin, last] : self->_lastOriginUpdatesIdentifiers)
                    if (last == identifier) ids.insert(origin);
                if (!ids.empty()) {
                    std::vector<QOBOriginRef> origins;
                    for (auto& origin : QOBOriginManager::sharedManager()->availableOrigins())
                        if (ids.count(origin->uniqueIdentifier())) origins.push_back(origin);
                    self->_sendOriginUpdatesToClient(origins);
                }
            }
        }
        for (auto& [key, controller] : self->_originControllers)
            controller->updatePlaybackQueuePendingRecordsWithIdentifierSuccess(identifier, success);
    });
}

std::map<int64_t, std::shared_ptr<QOBLinkAgentOriginController>> QOBLinkAgentServer::originControllers() {
    std::map<int64_t, std::shared_ptr<QOBLinkAgentOriginController>> out;
    _serialQueue->sync([&] { out = _originControllers; });
    return out;
}
