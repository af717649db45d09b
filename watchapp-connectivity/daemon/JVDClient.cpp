/*
 * Stands for one phone app inside the daemon and carries traffic both ways between that app's IPC
 * connection and the shared daemon. Calls from the app enter through a weak forwarding object, are
 * turned into protocol messages or file transfers, and go to the daemon, whose completions flow
 * back through the app's remote proxy. Session state is rebuilt from the system monitor on its
 * events and pushed to the app once the counterpart value, the privileged value and the monitor's
 * set-up are all in place. The pairing the app was last bound to is mirrored in a small plist, so
 * that after a restart an app that cannot follow a watch switch can still be recognised as stale
 * and terminated. Connection loss is handled on the main queue, where the connection and its
 * transaction are dropped together.
 */
#include "watchapp-connectivity/daemon/JVDClient.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQString.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/connectivity/JVContainerFolders.h"
#include "platform/kits/connectivity/JVSandboxToken.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/libs/usageprediction/KQUsagePrediction.h"
#include "platform/plist/KQPlist.h"
#include "watchapp-connectivity/daemon/JVDDeviceLinkErrors.h"
#include "watchapp-connectivity/daemon/WristlaneDaemon.h"
#include "watchapp-connectivity/monitor/JVDLogging.h"
#include "watchapp-connectivity/support/KQQIPCConnection+Wristlane_Additions.h"

namespace {

KQLogHandle logger() { return JVDLogDaemon(); }
std::shared_ptr<JVDSystemMonitor> monitor() { return JVDSystemMonitor::sharedSystemMonitor(); }

constexpr const char kClientsDirectory[] = "/var/owner/Library/Wristlane/Clients";
constexpr int64_t kTerminationReasonActiveDeviceSwitch = 3;

// File-not-found codes pass silently, whatever the domain.
bool isNotFound(const KQErrorRef& error) {
    // A null error gives false, so a failure that comes without an error object is still logged by
    // the callers.
    return error && (error->code() == -1100 || error->code() == 260 || error->code() == 4);
}

// The app's calls reach the client through this, so the connection does not keep the client alive.
class JVDClientExport : public KQObject, public JVQIPCManagerDaemonProtocol {
    KQ_CLASS(JVDClientExport, KQObject)

public:
    // Takes a weak reference because the client owns the connection that this object is installed
    // on; a strong one could close a loop of owners.
    static std::shared_ptr<JVDClientExport> initWithClient(std::weak_ptr<JVDClient> client) {
        auto e = std::shared_ptr<JVDClientExport>(new JVDClientExport());
        e->client_ = std::move(client);
        return e;
    }
    void sessionReadyForInitialStateForClientPairingIDSupportsActiveDeviceSwitchWithErrorHandler(
        std::optional<std::string> p, bool s, ErrorReply r) override {
        // The locked pointer keeps the client alive until the call returns. Once the client is
        // gone the call is dropped and its reply is not run; the forwarders below work the same
        // way.
        if (auto c = client_.lock())
            c->sessionReadyForInitialStateForClientPairingIDSupportsActiveDeviceSwitchWithErrorHandler(p, s, r);
    }
    void sendMessageClientPairingIDAcceptanceHandler(std::shared_ptr<JVMessage> m, std::optional<std::string> p,
                                                     std::function<void(bool, bool)> r) override {
        if (auto c = client_.lock()) c->sendMessageClientPairingIDAcceptanceHandler(m, p, r);
    }
    void updateApplicationContextClientPairingIDErrorHandler(KQData d, std::optional<std::string> p,
                                                             ErrorReply r) override {
        if (auto c = client_.lock()) c->updateApplicationContextClientPairingIDErrorHandler(d, p, r);
    }
    void transferFileSandboxTokenClientPairingIDErrorHandler(std::shared_ptr<JVSessionFileTransfer> t, KQData k,
                                                             std::optional<std::string> p, ErrorReply r) override {
        if (auto c = client_.lock()) c->transferFileSandboxTokenClientPairingIDErrorHandler(t, k, p, r);
    }
    void transferUserInfoWithURLClientPairingIDErrorHandler(std::shared_ptr<JVSessionUserInfoTransfer> t,
                                                            std::string u, std::optional<std::string> p,
                                                            ErrorReply r) override {
        if (auto c = client_.lock()) c->transferUserInfoWithURLClientPairingIDErrorHandler(t, u, p, r);
    }
    void cancelSendWithIdentifier(std::string i) override {
        if (auto c = client_.lock()) c->cancelSendWithIdentifier(i);
    }
    void cancelAllOutstandingMessages() override {
        if (auto c = client_.lock()) c->cancelAllOutstandingMessages();
    }
    void acknowledgeFileIndexWithIdentifierClientPairingID(std::string i, std::optional<std::string> p) override {
        if (auto c = client_.lock()) c->acknowledgeFileIndexWithIdentifierClientPairingID(i, p);
    }
    void acknowledgeFileResultIndexWithIdentifierClientPairingID(std::string i, std::optional<std::string> p) override {
        if (auto c = client_.lock()) c->acknowledgeFileResultIndexWithIdentifierClientPairingID(i, p);
    }
    void acknowledgeUserInfoIndexWithIdentifierClientPairingID(std::string i, std::optional<std::string> p) override {
        if (auto c = client_.lock()) c->acknowledgeUserInfoIndexWithIdentifierClientPairingID(i, p);
    }
    void acknowledgeUserInfoResultIndexWithIdentifierClientPairingID(std::string i,
                                                                     std::optional<std::string> p) override {
        if (auto c = client_.lock()) c->acknowledgeUserInfoResultIndexWithIdentifierClientPairingID(i, p);
    }

protected:
    JVDClientExport() = default;

private:
    std::weak_ptr<JVDClient> client_;
};

// Process-wide memory of the storage directory. The asked flag separates "not tried yet" from
// "tried and failed", since url is empty in both cases.
struct StorageState {
    std::mutex mutex;
    bool asked = false;
    std::optional<std::string> url;
};

// Built on first use and never deleted, so it stays usable while other static objects are torn
// down. The reset hook is registered once, with the creation, and makes the next lookup create the
// directory again.
StorageState& storageState() {
    static StorageState* state = [] {
        auto* created = new StorageState();
        kq::detail::addTestResetHook([] {
            std::lock_guard<std::mutex> lock(storageState().mutex);
            storageState().asked = false;
            storageState().url.reset();
        });
        return created;
    }();
    return *state;
}

}  // namespace

// ---- life

std::shared_ptr<JVDClient> JVDClient::initWithCommunicationIDConnection(const std::string& communicationID,
                                                                        std::shared_ptr<KQQIPCConnection> connection) {
    auto client = std::shared_ptr<JVDClient>(new JVDClient());
    // The entitlements have to be read here, because the connection is moved away into
    // setConnection below. With no connection both flags keep their initial values.
    if (connection) {
        client->increasedPriorityTraffic_ =
            jv_connectionHasEntitlement(*connection, JVServiceIncreasedPriorityTrafficEntitlement);
        client->alwaysReachable_ = jv_connectionHasEntitlement(*connection, JVServiceAlwaysReachableEntitlement);
    }
    // Both identifiers must be set before setConnection and load: the first uses them for its log
    // text and transaction name, the second for the name of the binding file.
    client->communicationID_ = communicationID;
    client->bundleID_ = communicationID;
    client->setConnection(std::move(connection));
    monitor()->addObserver(client);
    monitor()->startMonitoringBundleID(client->bundleID_);
    // Restores the binding from an earlier run of the daemon, so a switch that happened in between
    // shows up as a mismatch when the monitor's set-up completes.
    client->load();
    KQLogDefault(logger(), "Created new client object %{public}@", client->description());
    return client;
}

// Destroying a client deletes its binding file. The file outlives the object only when the process
// ends without running this destructor, which is the case load serves.
JVDClient::~JVDClient() {
    clearPersisted();
    monitor()->stopMonitoringBundleID(bundleID_);
    if (connection_) {
        // The delegate goes first so that invalidating cannot call back into a half-destroyed
        // object. The invalidation handler does no harm either: its weak reference to the client
        // has already expired.
        connection_->setDelegate(std::weak_ptr<KQQIPCConnectionDelegate>());
        connection_->invalidate();
    }
}

// Creates the directory on the first call and remembers the answer. The lock is held during the
// file operation, so a second caller waits for the result instead of creating the directory as
// well.
std::optional<std::string> JVDClient::clientsStorageURL() {
    auto& st = storageState();
    std::lock_guard<std::mutex> lock(st.mutex);
    if (st.asked) return st.url;
    // Set before the attempt, so a failure is remembered too: later calls return nullopt at once
    // and do not log the error again.
    st.asked = true;
    const std::string path = KQRoot::resolve(kClientsDirectory);
    KQErrorRef error;
    if (KQFileManager::defaultManager()->createDirectoryAtPath(path, true, {}, &error))
        st.url = path;
    else
        KQLogError(logger(), "failed to create path %{public}@ with error %{public}@", path, error);
    return st.url;
}

// One file per communication ID, for example com.example.mail.plist for com.example.mail. Without
// a storage directory the result is nullopt, and persist, load and clearPersisted then do nothing.
std::optional<std::string> JVDClient::clientStorageFileURL() const {
    auto directory = clientsStorageURL();
    if (!directory) return std::nullopt;
    // A communication ID is the platform's bundle ID of the app; never a path of its own.
    return KQRoot::joinConfined(*directory, communicationID_ + ".plist");
}

// ---- connection

void JVDClient::setConnection(std::shared_ptr<KQQIPCConnection> connection) {
    // Without this test, passing in the current connection again would invalidate the very
    // connection that is meant to stay.
    if (connection == connection_) return;
    // The old connection's invalidation handler still runs later on the main queue, but by then
    // connection_ holds something else, so it leaves the new state alone.
    if (connection_) connection_->invalidate();
    // A new connection starts with sending open. The outstanding list is kept, so if it is still
    // full the next send is refused and closes the flag again.
    allowMessageSending_ = true;
    connection_ = std::move(connection);
    if (connection_) {
        auto me = self();
        std::weak_ptr<JVDClient> weak = me;
        connection_->setDelegate(me);
        connection_->setExportedInterface(JVQIPCManager::daemonInterface());
        connection_->setExportedObject(JVDClientExport::initWithClient(weak));
        connection_->setRemoteObjectInterface(JVQIPCManager::clientInterface());
        // An interruption is treated as the end of the connection: it is invalidated on the main
        // queue, and the invalidation handler below then does the clean-up.
        connection_->setInterruptionHandler([weak] {
            auto self = weak.lock();
            if (!self) return;
            KQLogDefault(logger(), "%{public}@: QIPC connection interrupted", self->bundleID_);
            KQQueue::main()->async([weak] {
                if (auto s = weak.lock(); s && s->connection_) s->connection_->invalidate();
            });
        });
        // Held weakly because the connection stores this handler, and a strong reference would
        // make it own itself. It also records which connection the handler belongs to.
        std::weak_ptr<KQQIPCConnection> installed = connection_;
        // Copied so that the handler can still log the app's name after the client has been
        // destroyed.
        const std::string bundleID = bundleID_;
        connection_->setInvalidationHandler([weak, installed, bundleID] {
            KQLogDefault(logger(), "%{public}@: QIPC connection invalidated", bundleID);
            KQQueue::main()->async([weak, installed] {
                auto self = weak.lock();
                auto current = installed.lock();
                // A newer connection installed meanwhile is left alone.
                if (!self || !current || self->connection_ != current) return;
                self->handleQIPCInvalidation();
            });
        });
        // Resumed last, when delegate, interfaces, exported object and handlers are all in place,
        // so the first incoming call finds them ready.
        connection_->resume();
        // Held for as long as a connection is installed. Replacing one connection with another
        // keeps the existing transaction, so there is no gap between the two.
        if (!transaction_) transaction_ = KQOSTransaction::create("com.orvane.jvd.client-" + communicationID_);
    } else {
        transaction_.reset();
    }
}

// Runs on the main queue after the current connection has become invalid. The caller holds a
// strong reference, so the client survives even if the delegate lets go of it in the callback.
void JVDClient::handleQIPCInvalidation() {
    connection_.reset();
    transaction_.reset();
    // Called for its side effect as well as its value: if reachability has changed, the delegate
    // hears of that before it hears of the disconnect. The connection itself is not part of the
    // calculation.
    const bool nowReachable = reachable();
    KQLogDefault(logger(), "%{public}@: Reachable changed for connection lost (reachable: %s)", bundleID_,
                 KQString::yesNo(nowReachable));
    if (auto d = delegate_.lock()) d->clientQIPCConnectionDidDisconnect(self());
}

bool JVDClient::connectionHandleInvocationIsReply(const std::shared_ptr<KQQIPCConnection>&,
                                                  std::function<void()> invocation, bool) {
    // Moves incoming calls to the main queue, the same queue the interruption and invalidation
    // handlers use, so an app's call does not run in the middle of a connection being dropped.
    KQQueue::main()->async(std::move(invocation));
    return true;
}

// Gives the proxy for calling the app, or null when no connection is installed. Callers test the
// result, and a call made while the app is disconnected is skipped, not stored for later.
std::shared_ptr<JVQIPCManagerClientProtocol> JVDClient::app() {
    if (!connection_) return nullptr;
    // The text is captured instead of the client, so an error that arrives late can be logged
    // without keeping the client alive.
    std::string me = description();
    return connection_->remoteObjectProxyWithErrorHandler<JVQIPCManagerClientProtocol>([me](KQErrorRef error) {
        KQLogError(logger(), "%{public}@: failed with %{public}@", me, error);
    });
}

// ---- values and session state

bool JVDClient::watchAppInstalled() const {
    // A null set from the monitor, meaning no answer, counts as not installed.
    auto installed = monitor()->KovraApplicationsWithWatchAppInstalled();
    return installed && installed->count(communicationID_) > 0;
}

// Takes the installed result from the caller so that one snapshot uses a single answer for both
// values. A complication counts only while the watch app is installed.
bool JVDClient::complicationEnabled(bool installed) const {
    if (!installed) return false;
    auto active = monitor()->KovraApplicationsContainingActiveComplications();
    return active && active->count(bundleID_) > 0;
}

// Computes reachability and reports a change to the delegate, so even a plain read can trigger a
// callback. With alwaysReachable_ set the result is true whatever the pairing, connection or
// installation state.
bool JVDClient::reachable() {
    auto m = monitor();
    const bool now = (counterpartCanEstablishQIPCConnection_ && m->isPaired() && m->activeDeviceConnected() &&
                      watchAppInstalled()) ||
                     alwaysReachable_;
    if (now != previousReachable_) {
        // Stored before the delegate is told, so if the delegate asks again from inside its
        // callback it sees no change and the notice does not repeat.
        previousReachable_ = now;
        if (auto d = delegate_.lock()) d->clientReachabilityDidChange(self());
    }
    return now;
}

// The first call always attempts a push, even when the value is unchanged, because it opens a gate
// in updateClientWithSessionState. If the first value is true and the field was false, the first
// update returns early with the gate still shut, and the second one goes through. Later calls push
// only on a change.
void JVDClient::setCounterpartCanEstablishQIPCConnection(bool value) {
    if (value != counterpartCanEstablishQIPCConnection_) {
        counterpartCanEstablishQIPCConnection_ = value;
        updateClientWithSessionState();
    }
    if (!counterpartCanEstablishQIPCConnectionCalled_) {
        counterpartCanEstablishQIPCConnectionCalled_ = true;
        updateClientWithSessionState();
    }
}

// Only the first call tries to push state, since it opens the second gate. Later calls just store
// the value.
void JVDClient::setPrivileged(bool value) {
    privileged_ = value;
    if (!privilegedCalled_) {
        privilegedCalled_ = true;
        updateClientWithSessionState();
    }
}

// Builds a complete snapshot from the monitor's present answers, so the app receives full state
// each time and never has to merge differences.
std::shared_ptr<JVSessionState> JVDClient::newSessionState() {
    auto m = monitor();
    const bool installed = watchAppInstalled();
    const bool complication = complicationEnabled(installed);
    // Stays 0 unless the complication is enabled and the monitor has a budget object, so an app
    // without an active complication is told it has no transfers left.
    int64_t remaining = 0;
    if (complication)
        if (auto budget = m->coupraComplications()) remaining = budget->remainingComplicationUserInfoTransfersForBundleID(bundleID_);
    auto paired = m->pairedDevicesPairingIDs().value_or(JVDStringSet{});
    // Looked up by the bundle ID the connection reports, not by bundleID_. It stays empty while
    // the app is disconnected or when the connection gives no bundle ID.
    std::optional<std::string> installationID;
    if (connection_)
        if (auto bundle = jv_connectionBundleID(*connection_)) installationID = m->appInstallationIDForBundleID(*bundle);
    // reachable() is evaluated while the arguments are built, so making a snapshot can also send
    // the delegate a reachability change.
    return JVSessionState::
        initWithReachablePairedAppInstalledComplicationEnabledRemainingComplicationUserInfoTransfersActivePairingIDPairedDevicesPairingIDsAppInstallationID(
            reachable(), m->isPaired(), installed, complication, remaining, m->pairingID(),
            std::vector<std::string>(paired.begin(), paired.end()), installationID);
}

// Nothing is pushed until three things have happened, in whatever order: the counterpart value was
// set, the privileged value was set, and the monitor finished its set-up. Each of those events
// calls back here, so the last one to arrive lets the first state through.
void JVDClient::updateClientWithSessionState() {
    if (!counterpartCanEstablishQIPCConnectionCalled_ || !privilegedCalled_ || !monitor()->initialSetUpComplete())
        return;
    // Built before the proxy is looked up, so the delegate learns of a reachability change even
    // when no app is connected.
    auto sessionState = newSessionState();
    // State goes out before the pending content, so the app knows its active pairing when the
    // content notices arrive.
    if (auto a = app()) a->handleSessionStateChanged(sessionState);
    dequeuePendingContent();
}

// Announces waiting content once per activation. A new session-ready call or a device switch
// rearms it; the many state updates in between pass through without effect.
void JVDClient::dequeuePendingContent() {
    if (pendingContentDequeued_) return;
    // Set before the pairing check, so a mismatch or a missing binding also uses up this
    // activation's turn.
    pendingContentDequeued_ = true;
    auto active = monitor()->pairingID();
    // The first test keeps two empty values from counting as a match. With the client on "A" and
    // the system on "A" content is released; with the system on "B" it is held back and only
    // logged.
    if (clientCurrentPairingID_ && clientCurrentPairingID_ == active) {
        KQLogDefault(logger(), "%{public}@ causing client to check to see if there is any pending content awaiting",
                     bundleID_);
        // The daemon releases what it holds for the client first; the five notices after it tell
        // the app to look for each kind of content under this pairing.
        if (auto d = std::dynamic_pointer_cast<WristlaneDaemon>(delegate_.lock())) d->dequeueContentForClient(self());
        const std::string& p = *clientCurrentPairingID_;
        if (auto a = app()) {
            a->handleApplicationContextWithPairingID(p);
            a->handleUserInfoResultWithPairingID(p);
            a->handleIncomingUserInfoWithPairingID(p);
            a->handleFileResultWithPairingID(p);
            a->handleIncomingFileWithPairingID(p);
        }
    } else if (clientCurrentPairingID_) {
        KQLogDefault(logger(), "%{public}@ not dequeueing content for client as pairingIDs don't match (%{public}@ vs %{public}@)",
                     bundleID_, *clientCurrentPairingID_, active.value_or("(null)"));
    } else {
        KQLogDefault(logger(), "%{public}@ not dequeueing content for client as it has no pairingID", bundleID_);
    }
}

// ---- the app's calls

void JVDClient::sessionReadyForInitialStateForClientPairingIDSupportsActiveDeviceSwitchWithErrorHandler(
    std::optional<std::string> pairingID, bool supportsActiveDeviceSwitch, ErrorReply reply) {
    // Answered at once and without an error. The real outcome reaches the app later, as a session
    // state or a switch notice.
    if (reply) reply(nullptr);
    auto m = monitor();
    auto active = m->pairingID();
    // A new activation is entitled to its own look at pending content, so the one-time flag is
    // rearmed before the cases below can push state.
    pendingContentDequeued_ = false;
    // Must be stored before setClientCurrentPairingID runs, because persist reads it to decide
    // whether the binding goes to disk.
    clientSupportsActiveDeviceSwitch_ = supportsActiveDeviceSwitch;
    KQLogDefault(logger(), "%{public}@: client supports switch: %s, client pairingID: %{public}@, system pairingID: %{public}@",
                 bundleID_, KQString::yesNo(supportsActiveDeviceSwitch), pairingID.value_or("(null)"), active.value_or("(null)"));
    // The app says which pairing it believes in. If it says "A": with no active pairing after
    // set-up, the watch was unpaired and state is pushed; with "A" active, normal activation
    // follows; with "B" active, the app is told that a switch has started.
    if (pairingID) {
        setClientCurrentPairingID(pairingID);
        if (!active && m->initialSetUpComplete()) {
            KQLogDefault(logger(), "%{public}@: unpair occurred", bundleID_);
            updateClientWithSessionState();
        } else if (pairingID == active) {
            KQLogDefault(logger(), "%{public}@: pairingIDs match. activating for currently active counterpart", bundleID_);
            updateClientWithSessionState();
        } else {
            // Also reached when the active pairing is not known because set-up is unfinished. The
            // termination test then returns early, so the app is notified but not terminated.
            KQLogDefault(logger(), "%{public}@: switch had started", bundleID_);
            handleActiveDeviceSwitchStarted();
        }
    } else if (m->initialSetUpComplete()) {
        KQLogDefault(logger(), "%{public}@: activating for currently active counterpart", bundleID_);
        // An app that names no pairing adopts the active one. This has to come before the update,
        // since dequeuePendingContent compares the binding with the active pairing.
        setClientCurrentPairingID(active);
        updateClientWithSessionState();
    } else {
        KQLogDefault(logger(), "%{public}@: activating for currently active counterpart; awaiting initial set up complete",
                     bundleID_);
        // Left empty on purpose: systemObserverInitialSetUpComplete fills in the active pairing
        // only when no binding exists, then pushes the state that is held back here.
        setClientCurrentPairingID(std::nullopt);
        m->retrySetupInitialStateIfNeeded();
    }
}

void JVDClient::sendMessageClientPairingIDAcceptanceHandler(std::shared_ptr<JVMessage> message,
                                                            std::optional<std::string> pairingID,
                                                            std::function<void(bool, bool)> reply) {
    // Limits how many messages may be in flight. At the maximum the message is not taken, and the
    // reply says both that this one was refused and that the next one would be.
    if (outstandingMessagesToSend_.size() >= JVDClientMaximumOutstandingMessages) {
        allowMessageSending_ = false;
        KQLogDefault(logger(), "%{public}@ outstanding messages at maximum", bundleID_);
        if (reply) reply(false, false);
        return;
    }
    std::shared_ptr<WPCodable> wire;
    bool isResponse = false;
    if (auto request = std::dynamic_pointer_cast<JVMessageRequest>(message)) {
        auto proto = JVDProtoMessageRequest::init();
        proto->setVersion(1);
        proto->setClientData(request->data);
        proto->setExpectsResponse(request->expectsResponse);
        proto->setDictionaryMessage(request->isDictionaryMessage);
        proto->setIsInUse(isInUse_);
        wire = proto;
    } else if (auto response = std::dynamic_pointer_cast<JVMessageResponse>(message)) {
        auto proto = JVDProtoMessageResponse::init();
        proto->setVersion(1);
        proto->setClientData(response->data);
        // Only the numeric code of an error travels to the other side; its domain and text are not
        // sent.
        if (response->error) proto->setErrorCode(uint32_t(response->error->code()));
        proto->setDictionaryMessage(response->isDictionaryMessage);
        wire = proto;
        isResponse = true;
    }
    if (wire) {
        const std::string identifier = message->identifier;
        // Recorded before the send, so that a completion which runs immediately already finds the
        // entry it has to remove.
        outstandingMessagesToSend_.push_back(identifier);
        std::weak_ptr<JVDClient> weak = self();
        WristlaneDaemon::sharedDaemon()->sendMessageWithIdentifierIsResponseClientIDClientPairingIDErrorHandler(
            wire, identifier, isResponse, communicationID_, pairingID, [weak, identifier](KQErrorRef error) {
                auto me = weak.lock();
                if (!me) return;
                // Frees the slot first, so the app may be told that sending is allowed again just
                // before it receives this message's own result.
                me->removeOutstandingMessage(identifier);
                if (auto a = me->app()) a->handleSentMessageWithIdentifierError(identifier, error);
            });
    }
    // The second reply value looks ahead. If the maximum were 3, the third message would be
    // accepted with next = false, and a fourth would be refused.
    allowMessageSending_ = outstandingMessagesToSend_.size() < JVDClientMaximumOutstandingMessages;
    KQLogDefault(logger(), "%{public}@ current YES, next %s", bundleID_, KQString::yesNo(allowMessageSending_));
    if (reply) reply(true, allowMessageSending_);
}

// Removes a finished message and reopens sending once enough have drained. If the limits were 10
// and 5, sending would close at 10 and reopen on the fifth removal, when 5 remain, so the app is
// not toggled at every message. An empty identifier is ignored.
void JVDClient::removeOutstandingMessage(const std::optional<std::string>& identifier) {
    if (!identifier) return;
    auto it = std::find(outstandingMessagesToSend_.begin(), outstandingMessagesToSend_.end(), *identifier);
    if (it != outstandingMessagesToSend_.end()) outstandingMessagesToSend_.erase(it);
    // The flag test makes the notice go out once per closing; further removals find sending
    // already open.
    if (!allowMessageSending_ && outstandingMessagesToSend_.size() <= JVDClientReopenOutstandingMessages) {
        allowMessageSending_ = true;
        if (auto a = app()) a->handleMessageSendingAllowed();
    }
}

void JVDClient::cancelAllOutstandingMessages() {
    // A copy is walked because a cancellation may run the send's completion, which erases from the
    // live list and would invalidate its iterators.
    auto identifiers = outstandingMessagesToSend_;
    for (const auto& identifier : identifiers) {
        KQLogDefault(logger(), "%{public}@ %{public}@", bundleID_, identifier);
        cancelSendWithIdentifier(identifier);
    }
    // Emptied directly, without a notice that sending is allowed. If sending was closed, the next
    // removeOutstandingMessage call finds 0 entries and sends that notice.
    outstandingMessagesToSend_.clear();
}

// Leaves the outstanding list alone; the entry goes when the send's completion handler calls
// removeOutstandingMessage.
void JVDClient::cancelSendWithIdentifier(std::string identifier) {
    WristlaneDaemon::sharedDaemon()->cancelSendWithIdentifier(identifier);
}

// Wraps the app's bytes unchanged in a versioned message. The completion captures only the reply,
// so the answer reaches the app's block even if this client has gone by then.
void JVDClient::updateApplicationContextClientPairingIDErrorHandler(KQData context,
                                                                    std::optional<std::string> pairingID,
                                                                    ErrorReply reply) {
    auto proto = JVDProtoApplicationContext::init();
    proto->setVersion(1);
    proto->setClientData(std::move(context));
    WristlaneDaemon::sharedDaemon()->updateApplicationContextClientIDClientPairingIDErrorHandler(
        proto, communicationID_, pairingID, [reply](KQErrorRef error) {
            if (reply) reply(error);
        });
}

// Checks that the calling process may read the file before handing it to the daemon. The pairing
// argument is not used here; the daemon is given the client object itself.
void JVDClient::transferFileSandboxTokenClientPairingIDErrorHandler(std::shared_ptr<JVSessionFileTransfer> transfer,
                                                                    KQData sandboxToken,
                                                                    std::optional<std::string>, ErrorReply reply) {
    // The identifier must have the canonical UUID form, and a transfer without one is refused
    // before any sandbox token is consumed.
    if (!transfer || !JVDIsCanonicalUUIDString(transfer->transferIdentifier)) {
        if (reply) reply(jvErrorWithCode(JVErrorCodeGenericError));
        return;
    }
    const int32_t pid = connection_ ? connection_->processIdentifier() : 0;
    const int64_t handle = JVCheckFileAndConsumeSandboxTokenForProcessID(transfer->fileURL, sandboxToken, pid);
    // Only a positive handle counts as success: 1 goes on, while 0 and -1 are refused. Nothing has
    // to be released on this path.
    if (handle < 1) {
        KQLogError(logger(), "%{public}@ cannot read %{public}@", bundleID_, transfer->transferIdentifier);
        if (reply) reply(jvErrorWithCode(JVErrorCodeFileNotReadable));
        return;
    }
    // What the check looked at is what goes out, links resolved.
    std::error_code ec;
    const std::string resolved = std::filesystem::canonical(transfer->fileURL, ec).string();
    // File transfers carry "t" = 1, while the user info transfers further down carry 2. The "u"
    // key is present only when the app attached user info.
    KQDictionary metadata{{"t", KQValue(uint64_t(1))}};
    if (transfer->userInfoData) metadata.set(KQValue("u"), KQValue(*transfer->userInfoData));
    KQLogDefault(logger(), "%{public}@ file %{public}@ metadata keys %{public}@", bundleID_, transfer->fileURL,
                 std::string(transfer->userInfoData ? "t, u" : "t"));
    // If the links could not be resolved, the path goes out as the app gave it.
    WristlaneDaemon::sharedDaemon()->transferFileWithMetadataIdentifierForClientErrorHandler(
        ec ? transfer->fileURL : resolved, metadata, transfer->transferIdentifier, self(), [handle, reply](KQErrorRef error) {
            // The sandbox handle is kept until the daemon reports the transfer's end. Releasing it
            // sooner could take away access to the file while it is still being read.
            JVSandboxReleaseHandle(handle);
            if (reply) reply(error);
        });
}

// Sends a user info file, plus a faster copy of the data when it is meant for the current
// complication. Bad identifiers and files outside the app's own folder are refused before anything
// is sent.
void JVDClient::transferUserInfoWithURLClientPairingIDErrorHandler(std::shared_ptr<JVSessionUserInfoTransfer> transfer,
                                                                   std::string url,
                                                                   std::optional<std::string> pairingID,
                                                                   ErrorReply reply) {
    if (!transfer || !JVDIsCanonicalUUIDString(transfer->transferIdentifier)) {
        if (reply) reply(jvErrorWithCode(JVErrorCodeGenericError));
        return;
    }
    // The file must be one of this app's own outgoing user-info transfers for the pairing.
    auto container = monitor()->dataContainerURLForBundleID(bundleID_);
    // Without a container or a pairing ID there is no folder to compare with, so outbox stays
    // empty and the transfer is refused below.
    auto outbox = container && pairingID ? JVUserInfoTransfersInContainer(container->path(), *pairingID) : std::nullopt;
    auto file = KQURL::URLWithString(url);
    const std::string path = file && file->isFileURL() ? file->path() : url;
    if (!outbox || !JVPathLiesInsideFolder(path, *outbox)) {
        KQLogError(logger(), "%{public}@ user info %{public}@ is not in its transfers folder", bundleID_,
                   transfer->transferIdentifier);
        if (reply) reply(jvErrorWithCode(JVErrorCodeFileNotReadable));
        return;
    }
    auto daemon = WristlaneDaemon::sharedDaemon();
    // Complication data takes an additional route and does not replace the normal transfer below,
    // which still runs. Errors on this route are only logged; the app's reply comes from the
    // normal transfer.
    if (transfer->isCurrentComplicationInfo) {
        const std::string me = bundleID_;
        const bool queued = daemon->neighbours().content->sendComplicationUserInfo(
            transfer->userInfoData, transfer->transferIdentifier, communicationID_, pairingID,
            transfer->complicationTransferIdentifier, [me](KQErrorRef error) {
                if (error)
                    KQLogError(logger(), "%{public}@ error sending complication user info %{public}@", me,
                               error->description());
            });
        // Queuing one may use up part of the complication budget, so the app is sent a new state
        // with the current remaining count.
        if (queued) updateClientWithSessionState();
    }
    daemon->transferUserInfoWithMetadataIdentifierClientIDClientPairingIDErrorHandler(
        path, KQDictionary{{"t", KQValue(uint64_t(2))}}, transfer->transferIdentifier, communicationID_, pairingID,
        [reply](KQErrorRef error) {
            if (reply) reply(error);
        });
}

// Common end of the four acknowledgements: takes the identifier out of the index named by the
// type, this app's bundle ID and the pairing. Without a pairing ID no index can be chosen, so the
// call is only logged.
void JVDClient::acknowledge(const char* operation, const char* type, const std::string& identifier,
                            const std::optional<std::string>& pairingID) {
    KQLogDefault(logger(), "%{public}@ identifier: %{public}@, clientPairingID: %{public}@", std::string(operation),
                 identifier, pairingID.value_or("(null)"));
    if (!pairingID) return;
    WristlaneDaemon::sharedDaemon()->neighbours().indexes->removeIdentifier(type, bundleID_, *pairingID, identifier);
}

void JVDClient::acknowledgeFileIndexWithIdentifierClientPairingID(std::string identifier,
                                                                  std::optional<std::string> pairingID) {
    acknowledge("acknowledgeFileIndexWithIdentifier", "file", identifier, pairingID);
}
void JVDClient::acknowledgeFileResultIndexWithIdentifierClientPairingID(std::string identifier,
                                                                        std::optional<std::string> pairingID) {
    acknowledge("acknowledgeFileResultIndexWithIdentifier", "file_results", identifier, pairingID);
}
void JVDClient::acknowledgeUserInfoIndexWithIdentifierClientPairingID(std::string identifier,
                                                                      std::optional<std::string> pairingID) {
    acknowledge("acknowledgeUserInfoIndexWithIdentifier", "user_info", identifier, pairingID);
}
void JVDClient::acknowledgeUserInfoResultIndexWithIdentifierClientPairingID(std::string identifier,
                                                                            std::optional<std::string> pairingID) {
    acknowledge("acknowledgeUserInfoResultIndexWithIdentifier", "user_info_results", identifier, pairingID);
}

// ---- deliveries

void JVDClient::handleRequest(const std::shared_ptr<JVMessageRequest>& request) {
    // Unlike the content notices below, a request carries its data with it. With no connection it
    // is dropped here.
    if (auto a = app()) a->handleRequest(request);
}
void JVDClient::handleResponse(const std::shared_ptr<JVMessageResponse>& response) {
    if (auto a = app()) a->handleResponse(response);
}
// Only the pairing ID is passed on, here and in the four notices that follow: the app is told
// where new content is waiting, not given the content itself.
void JVDClient::handleApplicationContextWithPairingID(const std::string& pairingID) {
    KQLogDefault(logger(), "%{public}@ %{public}@", bundleID_, pairingID);
    if (auto a = app()) a->handleApplicationContextWithPairingID(pairingID);
}
void JVDClient::handleIncomingFileWithPairingID(const std::string& pairingID) {
    KQLogDefault(logger(), "%{public}@ %{public}@", bundleID_, pairingID);
    if (auto a = app()) a->handleIncomingFileWithPairingID(pairingID);
}
void JVDClient::handleFileResultWithPairingID(const std::string& pairingID) {
    KQLogDefault(logger(), "%{public}@ %{public}@", bundleID_, pairingID);
    if (auto a = app()) a->handleFileResultWithPairingID(pairingID);
}
void JVDClient::handleIncomingUserInfoWithPairingID(const std::string& pairingID) {
    KQLogDefault(logger(), "%{public}@ %{public}@", bundleID_, pairingID);
    if (auto a = app()) a->handleIncomingUserInfoWithPairingID(pairingID);
}
void JVDClient::handleUserInfoResultWithPairingID(const std::string& pairingID) {
    KQLogDefault(logger(), "%{public}@ %{public}@", bundleID_, pairingID);
    if (auto a = app()) a->handleUserInfoResultWithPairingID(pairingID);
}

// ---- switch and termination

void JVDClient::handleActiveDeviceSwitchStarted() {
    KQLogDefault(logger(), "%{public}@: active device switch started", bundleID_);
    // Set without telling the delegate. If the new watch turns out to be reachable, the next
    // reachable() call sees a change from false to true and reports it.
    previousReachable_ = false;
    pendingContentDequeued_ = false;
    // The app is told before the termination test, so the notice is sent first even to an app that
    // is about to be ended.
    if (auto a = app()) a->handleActiveDeviceSwitchStarted();
    terminateApplicationDueToSwitchIfEligible();
}

void JVDClient::terminateApplicationDueToSwitchIfEligible() {
    // Applies only to an app that has a binding and cannot handle a switch; one that can is told
    // about it and keeps running.
    if (!clientCurrentPairingID_ || clientSupportsActiveDeviceSwitch_) return;
    // Until the monitor knows the active watch every binding would look stale;
    // the test runs again when its set-up completes.
    if (!monitor()->initialSetUpComplete()) return;
    const uint32_t state = monitor()->applicationStateForBundleID(communicationID_);
    // In other states the app is left alone for now; a later process state change runs this test
    // again.
    if (state != 2 && state != 4) return;
    // With the app bound to "A": "A" active means nothing is stale, while "B" active, or no active
    // pairing at all, leads to termination.
    if (clientCurrentPairingID_ == monitor()->pairingID()) return;
    KQLogDefault(logger(), "%{public}@: being terminated as active device switch has occurred", bundleID_);
    KQApplicationLauncher::terminateApplication(communicationID_, kTerminationReasonActiveDeviceSwitch, false, "");
}

// ---- persisted binding

void JVDClient::setClientCurrentPairingID(const std::optional<std::string>& pairingID) {
    // An unchanged value returns early, which spares a disk write on repeated activations with the
    // same pairing.
    if (pairingID == clientCurrentPairingID_) return;
    clientCurrentPairingID_ = pairingID;
    if (clientCurrentPairingID_) persist();
    else clearPersisted();
}

// Writes the binding for apps that cannot handle a switch. The others need no record, because
// terminateApplicationDueToSwitchIfEligible skips them as well.
void JVDClient::persist() {
    if (!clientCurrentPairingID_ || clientSupportsActiveDeviceSwitch_) return;
    auto file = clientStorageFileURL();
    if (!file) return;
    KQLogDefault(logger(), "%{public}@: clientCurrentPairingID: %{public}@, clientSupportsActiveDeviceSwitch: %s",
                 bundleID_, *clientCurrentPairingID_, KQString::yesNo(clientSupportsActiveDeviceSwitch_));
    // Given the test at the top, the stored support flag is false whenever this point is reached.
    KQDictionary contents{{"pairingID", KQValue(*clientCurrentPairingID_)},
                          {"supportsActiveDeviceSwitch", KQValue(clientSupportsActiveDeviceSwitch_)}};
    KQErrorRef error;
    auto bytes = KQPlist::dataFromValue(KQValue(contents), KQPlistFormat::Binary, &error);
    // If encoding failed, the write is skipped and bytes is not dereferenced. The atomic option
    // keeps a crash during the write from leaving a half-written plist.
    if (!bytes ||
        !KQFileManager::defaultManager()->writeData(
            *bytes, *file, KQDataWritingAtomic | KQDataWritingFileProtectionCompleteUntilFirstUserAuthentication, &error)) {
        if (!isNotFound(error))
            KQLogError(logger(), "%{public}@: failed with error: %{public}@", bundleID_, error);
    }
}

// Reads back what persist wrote. A missing file is the normal case for a new app and passes
// without a log entry.
void JVDClient::load() {
    auto file = clientStorageFileURL();
    if (!file) return;
    KQErrorRef error;
    auto bytes = KQFileManager::defaultManager()->contentsAtPath(*file, &error);
    KQValue value = bytes ? KQPlist::valueFromData(*bytes, &error) : KQValue();
    if (!value.isDictionary()) {
        // Content that was read but is not a dictionary is logged in every case, with a text of
        // its own when the parser supplied no error.
        if (bytes || !isNotFound(error))
            KQLogError(logger(), "%{public}@: failed with error: %{public}@", bundleID_,
                       error ? error->description() : std::string("not a dictionary"));
        return;
    }
    KQDictionary contents = value.dictionaryValue();
    KQValue pairing = contents.get("pairingID");
    // Goes through the setter, so a restored ID is treated like a newly reported one. A missing or
    // non-string value leaves the binding empty.
    if (pairing.isString()) setClientCurrentPairingID(pairing.stringValue());
    clientSupportsActiveDeviceSwitch_ = contents.get("supportsActiveDeviceSwitch").boolValue();
    KQLogDefault(logger(), "%{public}@: clientCurrentPairingID: %{public}@, clientSupportsActiveDeviceSwitch: %s",
                 bundleID_, clientCurrentPairingID_.value_or("(null)"), KQString::yesNo(clientSupportsActiveDeviceSwitch_));
}

void JVDClient::clearPersisted() {
    auto file = clientStorageFileURL();
    if (!file) return;
    KQLogDefault(logger(), "%{public}@", bundleID_);
    KQErrorRef error;
    // The file may vanish between the existence check and the removal, so a not-found error at
    // that point is not logged.
    if (KQFileManager::defaultManager()->fileExistsAtPath(*file) &&
        !KQFileManager::defaultManager()->removeItemAtPath(*file, &error) && !isNotFound(error))
        KQLogError(logger(), "%{public}@: failed with error: %{public}@", bundleID_, error);
}

// ---- monitor events

bool JVDClient::systemObserverInitialSetUpComplete() {
    KQLogDefault(logger(), "%{public}@: initial set up complete", bundleID_);
    // Only an empty binding is filled in. An existing one is kept even if it differs from the
    // active pairing, because that difference is what the termination test below looks for.
    if (!clientCurrentPairingID_) setClientCurrentPairingID(monitor()->pairingID());
    updateClientWithSessionState();
    terminateApplicationDueToSwitchIfEligible();
    return true;
}

bool JVDClient::systemObserverActiveDeviceSwitchStarted() {
    // Both fields are written directly, as the setter would push a session state in the middle of
    // the switch. With the second one false, updates are held back until the counterpart value is
    // set again for the new watch.
    counterpartCanEstablishQIPCConnection_ = false;
    counterpartCanEstablishQIPCConnectionCalled_ = false;
    handleActiveDeviceSwitchStarted();
    return true;
}

bool JVDClient::systemObserverActiveDeviceConnectedChanged() {
    KQLogDefault(logger(), "%{public}@: active device connected changed", bundleID_);
    updateClientWithSessionState();
    return true;
}

// This observer and the next three send a whole new snapshot, whichever value changed, subject to
// the same gates as any other update.
bool JVDClient::systemObserverPairedListChanged() {
    updateClientWithSessionState();
    return true;
}
bool JVDClient::systemObserverWatchAppsInstalledChanged() {
    updateClientWithSessionState();
    return true;
}
bool JVDClient::systemObserverRemoteFirstUnlockedChanged() {
    updateClientWithSessionState();
    return true;
}
bool JVDClient::systemObserverActiveComplicationsChanged() {
    updateClientWithSessionState();
    return true;
}

// The reset changes the remaining transfer count, which the app learns only from its session
// state, so a new one is pushed.
bool JVDClient::systemObserverRemainingComplicationUserInfoTransfersReset() {
    KQLogDefault(logger(), "%{public}@: remaining complication user info transfers reset", bundleID_);
    updateClientWithSessionState();
    return true;
}

bool JVDClient::systemObserverWatchAppUIStatesChanged(const KQDictionary&) { return true; }

bool JVDClient::systemObserverAppDidSuspendForBundleID(const std::string& bundleID) {
    if (bundleID != bundleID_) return true;
    // Reports arrive queued: one the app has since left (it connected again, or runs) is stale.
    if (monitor()->applicationStateForBundleID(bundleID) != 2) return true;
    KQLogDefault(logger(), "%{public}@: suspended; invalidating qipc connection", bundleID_);
    // Only invalidates; connection_ stays set until the invalidation handler has run on the main
    // queue, so the delegate is told of the disconnect in the usual way.
    if (connection_) connection_->invalidate();
    return true;
}

bool JVDClient::systemObserverProcessStateChangedForBundleID(const std::string& bundleID) {
    // Second chance for the termination test: an app that was in another state when the switch
    // began is checked again when its state changes.
    if (bundleID == communicationID_) terminateApplicationDueToSwitchIfEligible();
    return true;
}

// ---- description

std::string JVDClient::state() const {
    // Calculates installation and complication fresh from the monitor, but leaves out
    // reachability, because reading that could notify the delegate.
    const std::string indent = "    ";
    const bool installed = watchAppInstalled();
    const bool complication = complicationEnabled(installed);
    std::string text = std::string(className()) + "\n";
    text += KQFormat("%@Communication ID: %@\n", indent, communicationID_);
    text += KQFormat("%@Bundle ID: %@\n", indent, bundleID_);
    text += KQFormat("%@Client Current Pairing ID: %@\n", indent, clientCurrentPairingID_.value_or("(null)"));
    text += KQFormat("%@Client Supports Active Device Switch: %s\n", indent, KQString::yesNo(clientSupportsActiveDeviceSwitch_));
    text += KQFormat("%@Watch App Installed: %s\n", indent, KQString::yesNo(installed));
    text += KQFormat("%@Complication Enabled: %s\n", indent, KQString::yesNo(complication));
    text += KQFormat("%@Outstanding Messages To Send Count: %d\n", indent, int(outstandingMessagesToSend_.size()));
    return text;
}

// One-line form for logs. The two flags in brackets after the connection are increased priority
// traffic, then always reachable; the in-use note appears only when set.
std::string JVDClient::description() const {
    return KQFormat("<%@: %p, communicationID: %@, identifier: %@, connection: <%@>(%s,%s), clientCurrentPairingID: %@%@>",
                    className(), this, bundleID_, communicationID_,
                    connection_, KQString::yesNo(increasedPriorityTraffic_),
                    KQString::yesNo(alwaysReachable_), clientCurrentPairingID_.value_or("(null)"),
                    std::string(isInUse_ ? ", isInUse: YES" : ""));
}

bool JVDClient::isEqual(const KQObject& other) const {
    // Identity comes first, so a client without a connection still equals itself. Two separate
    // clients are equal only if both have connections, those are equal, and the communication IDs
    // match.
    if (this == &other) return true;
    auto* o = dynamic_cast<const JVDClient*>(&other);
    return o && o->communicationID_ == communicationID_ && connection_ && o->connection_ &&
           connection_->isEqual(*o->connection_);
}

// Combines the same two values that isEqual compares. The result changes when a connection is
// installed or dropped, so a client must not sit in a hash-based container across such a change.
uint64_t JVDClient::hash() const {
    return std::hash<std::string>{}(communicationID_) ^ (connection_ ? connection_->hash() : 0);
}
