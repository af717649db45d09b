#include "watchapp-connectivity/daemon/JVDNudgecraftManager.h"

#include <algorithm>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/ipc/KQCallerLines.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/libs/usageprediction/KQUsagePrediction.h"
#include "platform/notify/KQKelpra.h"
#include "watchapp-connectivity/monitor/JVDLogging.h"
#include "watchapp-connectivity/support/KQQIPCConnection+Wristlane_Additions.h"

namespace {

KQLogHandle logger() { return JVDLogDaemon(); }
std::shared_ptr<JVDSystemMonitor> monitor() { return JVDSystemMonitor::sharedSystemMonitor(); }
constexpr const char kTopicSuffix[] = ".complication";
constexpr size_t kTopicSuffixLength = sizeof(kTopicSuffix) - 1;

// What the launch completion reports; shared so a late answer touches nothing of the waiter.
struct LaunchResult {
    std::mutex mutex;
    bool failed = false;
    bool abandoned = false;  // the waiter gave up: a late success starts nothing
    KQSemaphoreRef done = KQSemaphore::create(0);
};

void remove(std::vector<std::string>& topics, const std::string& topic) {
    topics.erase(std::remove(topics.begin(), topics.end(), topic), topics.end());
}

// The system ended the assertion, or it was never granted: clear it and stop the metering, once.
void endAssertion(const std::weak_ptr<JVDQKClient>& weak, const KQProcessAssertion* raw) {
    auto c = weak.lock();
    if (!c || c->assertion().get() != raw) return;
    auto handler = std::move(c->assertionInvalidationHandler());
    c->assertionInvalidationHandler() = nullptr;
    c->assertion().reset();
    if (handler) handler();
}

}  // namespace

// ---- client

// The app's calls reach the client through this, so the connection does not keep the client alive.
class JVDQKClientExport : public QKComplicationQIPCServer {
public:
    explicit JVDQKClientExport(std::weak_ptr<JVDQKClient> client) : client_(std::move(client)) {}
    void complicationRegister() override {
        if (auto c = client_.lock()) c->complicationRegister();
    }
    void complicationUnregister() override {
        if (auto c = client_.lock()) c->complicationUnregister();
    }

private:
    std::weak_ptr<JVDQKClient> client_;
};

std::shared_ptr<JVDQKClient> JVDQKClient::initWithBundleID(const std::string& bundleID) {
    auto client = std::shared_ptr<JVDQKClient>(new JVDQKClient());
    client->bundleID_ = bundleID;
    monitor()->startMonitoringBundleID(bundleID);
    monitor()->addObserver(client);
    return client;
}

JVDQKClient::~JVDQKClient() {
    // Never makes a monitor while the process (or a test) drops its shared objects.
    if (auto m = KQShared<JVDSystemMonitor>::peek()) m->stopMonitoringBundleID(bundleID_);
    if (connection_) connection_->setDelegate(std::weak_ptr<KQQIPCConnectionDelegate>());
    auto assertion = std::move(assertion_);
    auto handler = std::move(assertionInvalidationHandler_);
    if (assertion) assertion->invalidate();
    if (handler) handler();
}

void JVDQKClient::setConnection(std::shared_ptr<KQQIPCConnection> connection) {
    if (connection == connection_) return;
    connection_ = std::move(connection);
    if (!connection_) return;
    auto me = shared_from_this();
    std::weak_ptr<JVDQKClient> weak = me;
    connection_->setDelegate(std::weak_ptr<KQQIPCConnectionDelegate>(me));
    connection_->setExportedInterface(QKComplicationServerInterface());
    connection_->setExportedObject(std::static_pointer_cast<QKComplicationQIPCServer>(std::make_shared<JVDQKClientExport>(weak)));
    connection_->setRemoteObjectInterface(QKComplicationClientInterface());
    connection_->setInterruptionHandler([weak] {
        KQQueue::main()->async([weak] {
            auto self = weak.lock();
            if (!self) return;
            KQLogDefault(logger(), "%{public}@: QIPC connection interrupted", self->bundleID_);
            if (auto c = std::move(self->connection_)) c->invalidate();
        });
    });
    std::weak_ptr<KQQIPCConnection> installed = connection_;
    connection_->setInvalidationHandler([weak, installed] {
        KQQueue::main()->async([weak, installed] {
            auto self = weak.lock();
            if (!self) return;
            KQLogDefault(logger(), "%{public}@: QIPC connection invalidated", self->bundleID_);
            // A newer connection installed meanwhile stays.
            auto current = installed.lock();
            if (current && self->connection_ != current) return;
            self->connection_.reset();
            if (auto d = self->delegate_.lock()) d->clientQIPCConnectionDidDisconnect(self);
        });
    });
    connection_->resume();
    deliverPendingItems();
}

std::shared_ptr<QKComplicationQIPCClient> JVDQKClient::app() {
    if (!connection_) return nullptr;
    std::string bundleID = bundleID_;
    return connection_->remoteObjectProxyWithErrorHandler<QKComplicationQIPCClient>([bundleID](KQErrorRef error) {
        KQLogError(logger(), "%{public}@: %{public}@", bundleID, error);
    });
}

void JVDQKClient::deliverToken(const KQData& token) {
    token_ = token;
    if (auto proxy = app()) {
        KQLogDefault(logger(), "%{public}@: delivering token of %lu bytes", bundleID_,
                     static_cast<unsigned long>(token.size()));
        proxy->complicationRegistrationSucceededWithDeviceToken(token);
    } else {
        KQLogDefault(logger(), "%{public}@: pending until a connection exists", bundleID_);
    }
}

void JVDQKClient::deliverPayload(const KQDictionary& payload) {
    if (auto proxy = app()) {
        KQLogDefault(logger(), "%{public}@: delivering payload %p", bundleID_, static_cast<const void*>(&payload));
        proxy->complicationPayloadReceived(payload);
    } else {
        KQLogDefault(logger(), "%{public}@: pending until a connection exists", bundleID_);
        pendingPayloads_.push_back(payload);
    }
}

void JVDQKClient::deliverPendingItems() {
    if (token_) deliverToken(*token_);
    auto pending = std::move(pendingPayloads_);
    pendingPayloads_.clear();
    for (const auto& payload : pending) deliverPayload(payload);
}

bool JVDQKClient::isRunning() const {
    const uint32_t state = monitor()->applicationStateForBundleID(bundleID_);
    return state == 4 || state == 8 || state == 32;
}

void JVDQKClient::complicationRegister() {
    if (auto d = delegate_.lock()) d->clientRequestingComplicationRegister(shared_from_this());
}

void JVDQKClient::complicationUnregister() {
    if (auto d = delegate_.lock()) d->clientRequestingComplicationUnregister(shared_from_this());
}

bool JVDQKClient::connectionHandleInvocationIsReply(const std::shared_ptr<KQQIPCConnection>&,
                                                    std::function<void()> invocation, bool) {
    KQQueue::main()->async(std::move(invocation));
    return true;
}

bool JVDQKClient::systemObserverAppDidSuspendForBundleID(const std::string& bundleID) {
    if (bundleID != bundleID_ || !connection_) return false;
    KQLogDefault(logger(), "%{public}@: invalidating connection", bundleID_);
    connection_->invalidate();
    return true;
}

std::string JVDQKClient::description() const {
    return KQFormat("<JVDQKClient: %p; bundleID = %@; production = %s; connection = %@; token = %@; pending = %lu>",
                    static_cast<const void*>(this), bundleID_, productionEnvironment_ ? "YES" : "NO",
                    connection_,
                    token_ ? KQFormat("%lu bytes", static_cast<unsigned long>(token_->size())) : std::string("(null)"),
                    static_cast<unsigned long>(pendingPayloads_.size()));
}

// ---- manager

std::shared_ptr<JVDNudgecraftManager> JVDNudgecraftManager::sharedNudgecraftManager() {
    static std::weak_ptr<JVDNudgecraftManager> made;
    auto manager = KQShared<JVDNudgecraftManager>::get(
        [] { return std::shared_ptr<JVDNudgecraftManager>(new JVDNudgecraftManager()); });
    static std::mutex once;
    bool fresh = false;
    {
        std::lock_guard<std::mutex> lock(once);
        if (made.lock() != manager) {
            made = manager;
            fresh = true;
        }
    }
    if (fresh) manager->initialize();
    return manager;
}

namespace {
class JVDNudgecraftPushes : public JVDComplicationPushing {
public:
    void releaseAssertionForBundleID(const std::string& bundleID) override {
        if (auto m = KQShared<JVDNudgecraftManager>::peek()) m->releaseAssertionForBundleID(bundleID);
    }
    std::string state() override {
        auto m = KQShared<JVDNudgecraftManager>::peek();
        return m ? m->state() : std::string();
    }
};
}  // namespace

std::shared_ptr<JVDComplicationPushing> JVDNudgecraftManager::pushesNeighbour() {
    return std::make_shared<JVDNudgecraftPushes>();
}

void JVDNudgecraftManager::initialize() {
    auto me = shared_from_this();
    monitor()->addObserver(me);
    qipcListener_ = KQQIPCListener::initWithServiceName(QKComplicationServiceName);
    qipcListener_->setTargetQueue(KQQueue::main());
    qipcListener_->setDelegate(std::weak_ptr<KQQIPCListenerDelegate>(me));
    qipcListener_->resume();
    productionConnection_ =
        OPVConnection::initWithEnvironmentNamedDelegatePortQueue(OPVEnvironmentProduction, kProductionPort, KQQueue::main());
    productionConnection_->setDelegate(std::weak_ptr<OPVConnectionDelegate>(me));
    developmentConnection_ = OPVConnection::initWithEnvironmentNamedDelegatePortQueue(OPVEnvironmentDevelopment,
                                                                                      kDevelopmentPort, KQQueue::main());
    developmentConnection_->setDelegate(std::weak_ptr<OPVConnectionDelegate>(me));
    setUpInitialState();
    KQLogDefault(logger(), "Notifying any clients listening to reconnect");
    KQKelpra::post(QKComplicationLaunchNotification);
}

JVDNudgecraftManager::~JVDNudgecraftManager() {
    if (developmentConnection_) developmentConnection_->setDelegate({});
    if (productionConnection_) productionConnection_->setDelegate({});
    if (qipcListener_) qipcListener_->invalidate();
}

void JVDNudgecraftManager::setUpInitialState() {
    systemObserverComplicationsInstalledChanged();
    systemObserverActiveComplicationsChanged();
}

std::string JVDNudgecraftManager::topicFromBundleId(const std::string& bundleID) { return bundleID + kTopicSuffix; }

JVDStringSet JVDNudgecraftManager::topicsFromBundleIDs(const JVDStringSet& bundleIDs) {
    JVDStringSet topics;
    for (const auto& b : bundleIDs) topics.insert(topicFromBundleId(b));
    return topics;
}

std::optional<std::string> JVDNudgecraftManager::bundleIDFromTopic(const std::string& topic) {
    if (topic.size() <= kTopicSuffixLength ||
        topic.compare(topic.size() - kTopicSuffixLength, kTopicSuffixLength, kTopicSuffix) != 0) {
        KQLogError(logger(), "dropping topic %{public}@ without a bundle ID and \".complication\"", topic);
        return std::nullopt;
    }
    return topic.substr(0, topic.size() - kTopicSuffixLength);
}

JVDStringSet JVDNudgecraftManager::bundleIDsFromTopics(const JVDStringSet& topics) {
    JVDStringSet bundleIDs;
    for (const auto& t : topics)
        if (auto b = bundleIDFromTopic(t)) bundleIDs.insert(*b);
    return bundleIDs;
}

std::shared_ptr<JVDQKClient> JVDNudgecraftManager::clientForBundleID(const std::string& bundleID) const {
    auto it = bundleIDToClient_.find(bundleID);
    return it == bundleIDToClient_.end() ? nullptr : it->second;
}

std::shared_ptr<JVDQKClient> JVDNudgecraftManager::clientMadeIfNeededForBundleID(const std::string& bundleID) {
    if (auto client = clientForBundleID(bundleID)) return client;
    auto client = JVDQKClient::initWithBundleID(bundleID);
    client->setDelegate(std::weak_ptr<JVDQKClientDelegate>(shared_from_this()));
    bundleIDToClient_[bundleID] = client;
    return client;
}

bool JVDNudgecraftManager::isDenied(const std::shared_ptr<JVDQKClient>& client) const {
    return std::any_of(clientsDeniedComplicationRegister_.begin(), clientsDeniedComplicationRegister_.end(),
                       [&](const auto& w) { return w.lock() == client; });
}

const std::shared_ptr<OPVConnection>& JVDNudgecraftManager::connectionFor(const JVDQKClient& client) const {
    return client.productionEnvironment() ? productionConnection_ : developmentConnection_;
}

// ---- admission

bool JVDNudgecraftManager::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                                             const std::shared_ptr<KQQIPCConnection>& connection) {
    const std::string bundleID = jv_connectionBundleID(*connection).value_or("");
    const KQValue value = connection->valueForEntitlement("opv-environment");
    const std::string environment = value.isString() ? value.stringValue() : std::string();
    if (bundleID.empty() || (environment != OPVEnvironmentProduction && environment != OPVEnvironmentDevelopment)) {
        KQCallerLogError(logger(),
                         "Rejecting new connection from bundleID: %{public}@ as it has no valid 'opv-environment' entitlement "
                         "string",
                         bundleID);
        return false;
    }
    auto client = clientMadeIfNeededForBundleID(bundleID);
    client->setProductionEnvironment(environment == OPVEnvironmentProduction);
    client->setConnection(connection);
    KQLogDefault(logger(), "Accepting new connection from client: %{public}@", client->description());
    return true;
}

// ---- registration

void JVDNudgecraftManager::clientRequestingComplicationRegister(const std::shared_ptr<JVDQKClient>& client) {
    const char* label = client->productionEnvironment() ? "Production" : "Development";
    auto installed = monitor()->KovraApplicationsContainingComplications();
    if (!installed || !installed->count(client->bundleID())) {
        if (!isDenied(client)) clientsDeniedComplicationRegister_.push_back(client);
        KQLogError(logger(), "Pending request as client %{public}@ has no complication registered with Tockset.",
                   client->description());
        return;
    }
    const std::string topic = topicFromBundleId(client->bundleID());
    const auto& connection = connectionFor(*client);
    KQLogDefault(logger(), "token %{public}@", std::string(label));
    connection->requestTokenForTopicIdentifier(topic, std::nullopt);
    auto enabled = connection->enabledTopics();
    auto ignored = connection->ignoredTopics();
    remove(enabled, topic);
    remove(ignored, topic);
    auto active = monitor()->KovraApplicationsContainingActiveComplications();
    if (active && active->count(client->bundleID())) {
        enabled.push_back(topic);
        KQLogDefault(logger(), "%{public}@ Topic added to Enabled list: %{public}@.", std::string(label), topic);
    } else {
        ignored.push_back(topic);
        KQLogDefault(logger(), "%{public}@ Topic added to Ignored list: %{public}@.", std::string(label), topic);
    }
    connection->setEnabledTopicsIgnoredTopics(enabled, ignored);
}

void JVDNudgecraftManager::clientRequestingComplicationUnregister(const std::shared_ptr<JVDQKClient>& client) {
    std::erase_if(clientsDeniedComplicationRegister_, [&](const auto& w) {
        auto c = w.lock();
        return !c || c == client;
    });
    const std::string topic = topicFromBundleId(client->bundleID());
    KQLogDefault(logger(), "invalidating %{public}@ token for topic %{public}@",
                 std::string(client->productionEnvironment() ? "Production" : "Development"), topic);
    connectionFor(*client)->invalidateTokenForTopicIdentifier(topic, std::nullopt);
}

// ---- tokens and pushes

void JVDNudgecraftManager::connectionDidReceiveTokenForTopicIdentifier(OPVConnection& connection, const KQData& token,
                                                                      const std::string& topic,
                                                                      const std::optional<std::string>&) {
    KQLogDefault(logger(), "%{public}@ received token of %lu bytes for topic %{public}@", connection.description(),
                 static_cast<unsigned long>(token.size()), topic);
    auto bundleID = bundleIDFromTopic(topic);
    if (!bundleID) return;
    if (auto client = clientForBundleID(*bundleID)) client->deliverToken(token);
}

void JVDNudgecraftManager::connectionDidReceivePublicToken(OPVConnection& connection, const KQData& token) {
    KQLogDefault(logger(), "%{public}@ received public token of %lu bytes", connection.description(),
                 static_cast<unsigned long>(token.size()));
    const bool production = &connection == productionConnection_.get();
    for (const auto& [bundleID, client] : bundleIDToClient_) {
        if (client->productionEnvironment() != production) continue;
        const std::string topic = topicFromBundleId(bundleID);
        if (production)
            KQLogDefault(logger(), "requesting Product token for topic %{public}@ for bundle ID %{public}@", topic,
                         bundleID);
        else
            KQLogDefault(logger(), "requesting Development token for topic %{public}@ for bundle ID %{public}@", topic,
                         bundleID);
        connection.requestTokenForTopicIdentifier(topic, std::nullopt);
    }
}

void JVDNudgecraftManager::connectionDidReceiveIncomingMessage(OPVConnection& connection,
                                                               const OPVIncomingMessage& message) {
    KQLogDefault(logger(), "%{public}@ received incoming message for topic %{public}@ (%lu entries)", connection.description(),
                 message.topic, static_cast<unsigned long>(message.userInfo.size()));
    auto bundleID = bundleIDFromTopic(message.topic);
    if (!bundleID) return;
    KQLogDefault(logger(), "topic: %{public}@ bundleID: %{public}@", message.topic, *bundleID);
    auto client = clientMadeIfNeededForBundleID(*bundleID);
    client->deliverPayload(message.userInfo);
    if (client->isRunning())
        KQLogDefault(logger(), "bundleID: %{public}@, not launching as it's already running", *bundleID);
    else
        launchClient(client);
}

// ---- launch and assertion

void JVDNudgecraftManager::launchClient(const std::shared_ptr<JVDQKClient>& client) {
    const std::string bundleID = client->bundleID();
    KQLogDefault(logger(), "launching bundleID: %{public}@", bundleID);
    auto result = std::make_shared<LaunchResult>();
    KQApplicationLauncher::openApplication(
        bundleID, KQDictionary{{KQOpenApplicationOptionActivateSuspended, true}}, [result, bundleID](KQErrorRef error) {
            // Decided and answered under the lock, so the waiter's give-up and a late answer never cross.
            std::lock_guard<std::mutex> lock(result->mutex);
            result->failed = error != nullptr;
            if (error) {
                KQLogError(logger(), "bundleID: %{public}@, failed with error %{public}@", bundleID,
                           error->description());
            } else if (result->abandoned) {
                KQLogError(logger(), "bundleID: %{public}@, launched after the wait ended; no metering", bundleID);
            } else {
                KQLogDefault(logger(), "meteringStartedOnComplication %{public}@", bundleID);
                if (auto budget = monitor()->coupraComplications())
                    budget->meteringStartedOnComplicationCostDictionaryOnDate(bundleID, {}, KQDate::now());
            }
            result->done->signal();
        });
    // The main queue waits for the launch result; at most 20 s.
    bool answered = result->done->wait(kLaunchWaitSeconds);
    bool failed;
    {
        std::lock_guard<std::mutex> lock(result->mutex);
        // An answer that came between the timeout and here still counts.
        if (!answered) answered = result->done->wait(0);
        if (!answered) result->abandoned = true;
        failed = result->failed;
    }
    if (answered && failed) {
        KQLogError(logger(), "bundleID: %{public}@, dropping incoming message because the app failed to launch", bundleID);
        return;
    }
    if (!answered) {
        KQLogError(logger(), "bundleID: %{public}@, dropping incoming message because the app did not launch in time",
                   bundleID);
        return;
    }
    KQLogDefault(logger(), "bundleID: %{public}@, successfully launched the app", bundleID);
    auto assertion = KQProcessAssertion::initWithBundleIdentifierFlagsReasonName(bundleID, 1, 11, topicFromBundleId(bundleID));
    // A later push's launch replaces the assertion: the earlier one ends first, so its metering stops.
    releaseAssertionForClient(client);
    std::weak_ptr<JVDQKClient> weak = client;
    const KQProcessAssertion* raw = assertion.get();
    client->assertion() = assertion;
    client->assertionInvalidationHandler() = [bundleID] {
        KQLogDefault(logger(), "meteringStoppedOnComplication %{public}@", bundleID);
        if (auto budget = monitor()->coupraComplications())
            budget->meteringStoppedOnComplicationCostDictionaryOnDate(bundleID, {}, KQDate::now());
    };
    assertion->setAcquisitionHandler([weak, bundleID, raw](bool acquired) {
        auto c = weak.lock();
        if (!c || c->assertion().get() != raw) return;
        if (acquired) {
            KQLogDefault(logger(), "bundleID: %{public}@, acquired process assertion", bundleID);
            c->assertion()->setInvalidationHandler([weak, raw] { endAssertion(weak, raw); });
        } else {
            KQLogError(logger(), "bundleID: %{public}@, failed to acquire process assertion", bundleID);
            endAssertion(weak, raw);
        }
    });
}

void JVDNudgecraftManager::releaseAssertionForClient(const std::shared_ptr<JVDQKClient>& client) {
    if (!client || !client->assertion()) return;
    KQLogDefault(logger(), "invalidating assertion for client %{public}@", client->description());
    auto assertion = client->assertion();
    auto handler = std::move(client->assertionInvalidationHandler());
    client->assertionInvalidationHandler() = nullptr;
    if (handler) handler();
    client->assertion().reset();
    assertion->invalidate();
}

void JVDNudgecraftManager::releaseAssertionForBundleID(const std::string& bundleID) {
    KQLogDefault(logger(), "releasing assertion for bundleID: %{public}@", bundleID);
    releaseAssertionForClient(clientForBundleID(bundleID));
}

void JVDNudgecraftManager::clientQIPCConnectionDidDisconnect(const std::shared_ptr<JVDQKClient>& client) {
    KQLogDefault(logger(), "client disconnected %{public}@", client->description());
    releaseAssertionForClient(client);
    auto it = bundleIDToClient_.find(client->bundleID());
    if (it != bundleIDToClient_.end() && it->second == client) bundleIDToClient_.erase(it);
}

// ---- topic passes

bool JVDNudgecraftManager::systemObserverActiveComplicationsChanged() {
    const JVDStringSet active = topicsFromBundleIDs(monitor()->KovraApplicationsContainingActiveComplications().value_or(JVDStringSet{}));
    for (const auto* connection : {&productionConnection_, &developmentConnection_})
        for (const auto& topic : (*connection)->enabledTopics())
            if (!active.count(topic)) {
                KQLogDefault(logger(), "%{public}@ downgrading Enabled topic %{public}@ to Ignored", (*connection)->description(), topic);
                (*connection)->moveTopicFromListToList(topic, OPVTopicListEnabled, OPVTopicListIgnored);
            }
    for (const auto* connection : {&productionConnection_, &developmentConnection_})
        for (const auto& topic : (*connection)->ignoredTopics())
            if (active.count(topic)) {
                KQLogDefault(logger(), "%{public}@ upgrading Ignored topic %{public}@ to Enabled", (*connection)->description(), topic);
                (*connection)->moveTopicFromListToList(topic, OPVTopicListIgnored, OPVTopicListEnabled);
            }
    return true;
}

bool JVDNudgecraftManager::systemObserverComplicationsInstalledChanged() {
    const JVDStringSet installed = monitor()->KovraApplicationsContainingComplications().value_or(JVDStringSet{});
    const JVDStringSet topics = topicsFromBundleIDs(installed);
    for (const auto* connection : {&productionConnection_, &developmentConnection_}) {
        auto enabled = (*connection)->enabledTopics();
        auto ignored = (*connection)->ignoredTopics();
        JVDStringSet stale;
        for (const auto* list : {&enabled, &ignored})
            for (const auto& topic : *list)
                if (!topics.count(topic)) stale.insert(topic);
        for (const auto& topic : stale) {
            KQLogDefault(logger(), "%{public}@ invalidating token and removing topic %{public}@", (*connection)->description(), topic);
            (*connection)->invalidateTokenForTopicIdentifier(topic, std::nullopt);
            remove(enabled, topic);
            remove(ignored, topic);
        }
        (*connection)->setEnabledTopicsIgnoredTopics(enabled, ignored);
    }
    std::vector<std::shared_ptr<JVDQKClient>> replay;
    for (const auto& w : clientsDeniedComplicationRegister_)
        if (auto c = w.lock(); c && installed.count(c->bundleID())) replay.push_back(c);
    for (const auto& c : replay) {
        KQLogDefault(logger(), "replaying client requesting complication register for client %{public}@", c->description());
        clientRequestingComplicationRegister(c);
    }
    return true;
}

// ---- state

std::string JVDNudgecraftManager::clientsDescription() const {
    std::string text = "{\n";
    for (const auto& [bundleID, client] : bundleIDToClient_) text += "    " + bundleID + " = " + client->description() + ";\n";
    return text + "}";
}

std::string JVDNudgecraftManager::deniedDescription() const {
    std::string text = "{(\n";
    for (const auto& w : clientsDeniedComplicationRegister_)
        if (auto c = w.lock()) text += "    " + c->description() + "\n";
    return text + ")}";
}

std::string JVDNudgecraftManager::state() {
    std::string text = "JVDNudgecraftManager\n-------------\n";
    text += KQFormat("OPV Production Connection: %@\n", productionConnection_->description());
    text += KQFormat("OPV Development Connection: %@\n", developmentConnection_->description());
    text += KQFormat("Bundle ID To Client: %@\n", clientsDescription());
    text += KQFormat("Clients Denied Complication Register: %@\n", deniedDescription());
    return text;
}
