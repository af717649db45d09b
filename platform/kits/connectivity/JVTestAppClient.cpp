/*
 * Plays the app's end of the connection and keeps a log of what arrives. An incoming call reaches
 * a Forwarder, which passes it to the client if that still exists; the client's handler then goes
 * through `record`, which stores the name and any payload under one mutex and afterwards runs the
 * observer. Proxy errors and the end of the connection enter the same log as "error" and
 * "invalidated". The getters return copies taken under that mutex, so a test can read while calls
 * arrive.
 */
#include "platform/kits/connectivity/JVTestAppClient.h"

namespace {

// The connection holds this, not the client, so dropping the client ends both.
class Forwarder : public KQObject, public JVQIPCManagerClientProtocol {
    KQ_CLASS(Forwarder, KQObject)

public:
    // Weak, because the client owns the connection and the connection holds this object; a strong
    // pointer would close a cycle and the client would never be destroyed.
    explicit Forwarder(std::weak_ptr<JVTestAppClient> client) : client_(std::move(client)) {}
    void handleSessionStateChanged(std::shared_ptr<JVSessionState> s) override { with([&](auto& c) { c.handleSessionStateChanged(s); }); }
    void handleActiveDeviceSwitchStarted() override { with([&](auto& c) { c.handleActiveDeviceSwitchStarted(); }); }
    void handleMessageSendingAllowed() override { with([&](auto& c) { c.handleMessageSendingAllowed(); }); }
    void handleRequest(std::shared_ptr<JVMessageRequest> m) override { with([&](auto& c) { c.handleRequest(m); }); }
    void handleResponse(std::shared_ptr<JVMessageResponse> m) override { with([&](auto& c) { c.handleResponse(m); }); }
    void handleSentMessageWithIdentifierError(std::string i, KQErrorRef e) override {
        with([&](auto& c) { c.handleSentMessageWithIdentifierError(i, e); });
    }
    void handleApplicationContextWithPairingID(std::string p) override {
        with([&](auto& c) { c.handleApplicationContextWithPairingID(p); });
    }
    void handleIncomingFileWithPairingID(std::string p) override { with([&](auto& c) { c.handleIncomingFileWithPairingID(p); }); }
    void handleFileResultWithPairingID(std::string p) override { with([&](auto& c) { c.handleFileResultWithPairingID(p); }); }
    void handleIncomingUserInfoWithPairingID(std::string p) override {
        with([&](auto& c) { c.handleIncomingUserInfoWithPairingID(p); });
    }
    void handleUserInfoResultWithPairingID(std::string p) override {
        with([&](auto& c) { c.handleUserInfoResultWithPairingID(p); });
    }
    void invalidateConnection() override { with([&](auto& c) { c.invalidateConnection(); }); }

private:
    template <class F>
    void with(F&& f) {
        // The locked pointer keeps the client alive until `f` returns. Once the client is gone,
        // the call is dropped silently.
        if (auto c = client_.lock()) f(*c);
    }
    std::weak_ptr<JVTestAppClient> client_;
};

}  // namespace

JVTestAppClient::~JVTestAppClient() {
    // By now weak pointers to the client have expired, so ending the connection here adds no
    // "invalidated" entry.
    if (connection_) connection_->invalidate();
}

std::shared_ptr<JVTestAppClient> JVTestAppClient::initWithConnection(std::shared_ptr<KQQIPCConnection> connection) {
    auto client = std::shared_ptr<JVTestAppClient>(new JVTestAppClient());
    client->connection_ = std::move(connection);
    // All setup comes before resume(), so that the first incoming call finds its interface, object
    // and handler in place. The connection must not be null, as it is used without a check.
    client->connection_->setExportedInterface(JVQIPCManager::clientInterface());
    client->connection_->setExportedObject(std::make_shared<Forwarder>(client));
    client->connection_->setRemoteObjectInterface(JVQIPCManager::daemonInterface());
    // The handler is stored in the connection, so it captures a weak pointer for the same reason
    // as the Forwarder.
    std::weak_ptr<JVTestAppClient> weak = client;
    client->connection_->setInvalidationHandler([weak] {
        if (auto c = weak.lock()) c->record("invalidated");
    });
    client->connection_->resume();
    return client;
}

std::shared_ptr<JVQIPCManagerDaemonProtocol> JVTestAppClient::daemon() {
    // shared_from_this needs the client to be owned by a shared_ptr, which initWithConnection
    // ensures. The weak copy lets a proxy outlive the client without keeping it alive.
    std::weak_ptr<JVTestAppClient> weak = std::static_pointer_cast<JVTestAppClient>(shared_from_this());
    return connection_->remoteObjectProxyWithErrorHandler<JVQIPCManagerDaemonProtocol>([weak](KQErrorRef) {
        if (auto c = weak.lock()) c->record("error");
    });
}

// `keep` runs under the mutex together with the name, so a reader who sees "handleRequest:" in
// calls() also finds the request in requests(). It must not call `record` or a getter, since the
// mutex is not recursive and would deadlock.
void JVTestAppClient::record(const std::string& name, const std::function<void()>& keep) {
    std::function<void(const std::string&)> onCall;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(name);
        if (keep) keep();
        // Copied so that it can run after the lock is released; the observer may then call the
        // getters or setOnCall itself.
        onCall = onCall_;
    }
    if (onCall) onCall(name);
}

// Each getter locks separately, so two in a row can straddle a new call. The vectors are copies,
// but their shared pointers still refer to the recorded objects.
std::vector<std::string> JVTestAppClient::calls() const { return read(calls_); }
std::vector<std::shared_ptr<JVSessionState>> JVTestAppClient::states() const { return read(states_); }
std::vector<std::shared_ptr<JVMessageRequest>> JVTestAppClient::requests() const { return read(requests_); }
std::vector<std::shared_ptr<JVMessageResponse>> JVTestAppClient::responses() const { return read(responses_); }
std::vector<std::pair<std::string, KQErrorRef>> JVTestAppClient::sentMessages() const { return read(sent_); }
std::vector<std::string> JVTestAppClient::contentCalls() const { return read(content_); }

void JVTestAppClient::setOnCall(std::function<void(const std::string&)> onCall) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty function turns the observer off. A call that has already copied the old one may
    // still run it after this returns.
    onCall_ = std::move(onCall);
}

void JVTestAppClient::recordContent(const std::string& name, const std::string& pairingID) {
    // With pairing ID "A1", a file result adds "handleFileResultWithPairingID:" to calls() and
    // "handleFileResultWithPairingID: A1" to contentCalls().
    record(name, [&] { content_.push_back(name + " " + pairingID); });
}

void JVTestAppClient::handleSessionStateChanged(std::shared_ptr<JVSessionState> state) {
    record("handleSessionStateChanged:", [&] { states_.push_back(state); });
}
void JVTestAppClient::handleActiveDeviceSwitchStarted() { record("handleActiveDeviceSwitchStarted"); }
void JVTestAppClient::handleMessageSendingAllowed() { record("handleMessageSendingAllowed"); }
void JVTestAppClient::handleRequest(std::shared_ptr<JVMessageRequest> request) {
    record("handleRequest:", [&] { requests_.push_back(request); });
}
void JVTestAppClient::handleResponse(std::shared_ptr<JVMessageResponse> response) {
    record("handleResponse:", [&] { responses_.push_back(response); });
}
void JVTestAppClient::handleSentMessageWithIdentifierError(std::string identifier, KQErrorRef error) {
    // Name and error are kept as a pair, so errors stay matched to their identifiers when several
    // reports arrive.
    record("handleSentMessageWithIdentifier:error:", [&] { sent_.emplace_back(identifier, error); });
}
void JVTestAppClient::handleApplicationContextWithPairingID(std::string pairingID) {
    recordContent("handleApplicationContextWithPairingID:", pairingID);
}
void JVTestAppClient::handleIncomingFileWithPairingID(std::string pairingID) {
    recordContent("handleIncomingFileWithPairingID:", pairingID);
}
void JVTestAppClient::handleFileResultWithPairingID(std::string pairingID) {
    recordContent("handleFileResultWithPairingID:", pairingID);
}
void JVTestAppClient::handleIncomingUserInfoWithPairingID(std::string pairingID) {
    recordContent("handleIncomingUserInfoWithPairingID:", pairingID);
}
void JVTestAppClient::handleUserInfoResultWithPairingID(std::string pairingID) {
    recordContent("handleUserInfoResultWithPairingID:", pairingID);
}
void JVTestAppClient::invalidateConnection() {
    // Recorded first, so the daemon's request stands in the log before the "invalidated" entry
    // that ending the connection can add.
    record("invalidateConnection");
    connection_->invalidate();
}
