/*
 * Carries traffic between phone apps, which connect over two QIPC listeners, and the paired watch,
 * reached over two QLX services. An app's connection is bound to a client filed under its
 * communication ID; its sends pass a pairing check, take their parameters from the send table, and
 * have their outcome reported later under the device link's identifier. Incoming payloads are
 * dispatched by type to a client or a neighbour, and a request for an unconnected app is queued
 * while that app is launched. Listeners and services call back on the main queue, so the tables
 * are used there without locks.
 */
#include "watchapp-connectivity/daemon/WristlaneDaemon.h"

#include <algorithm>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQString.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/fs/KQFileManager.h"
#include "platform/ipc/KQCallerLines.h"
#include "platform/kits/connectivity/JVDashboard.h"
#include "platform/kits/connectivity/JVDProtoUserInfoTransfer.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/fs/KQFileErrors.h"
#include "platform/notify/KQKelpra.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQUserDefaults.h"
#include "watchapp-connectivity/daemon/JVDDeviceLinkErrors.h"
#include "watchapp-connectivity/daemon/JVDSendTable.h"
#include "watchapp-connectivity/messages/JVDPayloadSendType.h"
#include "watchapp-connectivity/monitor/JVDLogging.h"
#include "watchapp-connectivity/support/JVCompactString.h"
#include "watchapp-connectivity/support/KQQIPCConnection+Wristlane_Additions.h"
#include "watchapp-connectivity/support/QLXService+Wristlane_Additions.h"

namespace {

KQLogHandle logger() { return JVDLogDaemon(); }

std::shared_ptr<JVDSystemMonitor> monitor() { return JVDSystemMonitor::sharedSystemMonitor(); }


// The watch's clients list is a small property list of identifiers.
constexpr size_t kClientsInformationMaxBytes = 256 * 1024;
// Both limits are inclusive: a list of 4096 entries is read, one of 4097 is refused whole and the
// set received before it stays in force.
constexpr size_t kClientsInformationMaxEntries = 4096;

// Sends name the default paired device rather than one particular watch, so nothing in the
// destination tells whose pairing a request was meant for. App sends therefore compare the
// client's pairing ID with the active one beforehand.
KQSet defaultPairedDevice() { return KQSet{KQValue(QLXDefaultPairedDevice)}; }

// The private service's entitlement names: settings whose defaults are the framework's.
std::string privateEntitlement(const char* key, const char* fallback) {
    // A string setting replaces the fallback even when it is empty, and the caller skips empty
    // names. A missing setting or one of another type gives the fallback.
    auto value = KQUserDefaults::initWithSuiteName(JVDPrivateEntitlementsDomain)->objectForKey(key);
    return value.isString() ? value.stringValue() : std::string(fallback);
}

}  // namespace

// Hands out the shared instance and runs its start-up the first time that instance is seen. A call
// made from within the start-up gets the same instance back without starting it again, but may
// find it only partly set up.
std::shared_ptr<WristlaneDaemon> WristlaneDaemon::sharedDaemon() {
    static std::weak_ptr<WristlaneDaemon> made;
    auto daemon = KQShared<WristlaneDaemon>::get([] { return std::shared_ptr<WristlaneDaemon>(new WristlaneDaemon()); });
    // The start-up runs once the instance is filed, so clients and managers it makes may reach it.
    static std::mutex once;
    bool fresh = false;
    {
        std::lock_guard<std::mutex> lock(once);
        // Comparing instances rather than keeping a plain flag means that a new daemon, made after
        // the earlier one was released, gets its own start-up. The weak pointer remembers the
        // instance without keeping it alive.
        if (made.lock() != daemon) {
            made = daemon;
            fresh = true;
        }
    }
    // Runs after the lock is released: initialize makes objects that may call sharedDaemon again,
    // and the mutex is not recursive, so holding it here would deadlock. Because "made" is already
    // set, such a nested call sees fresh as false.
    if (fresh) daemon->initialize();
    return daemon;
}

// Each listener gets its queue and delegate before it is resumed, so that no connection arrives
// without someone to answer it. Listeners and services share the main queue, which is what lets
// the callbacks work on the same tables without a lock.
void WristlaneDaemon::initialize() {
    auto me = self();
    auto main = KQQueue::main();

    qipcListener_ = KQQIPCListener::initWithServiceName(JVServiceName);
    qipcListener_->setTargetQueue(main);
    qipcListener_->setDelegate(me);
    qipcListener_->resume();

    qipcPrivateListener_ = KQQIPCListener::initWithServiceName(JVPrivateServiceName);
    qipcPrivateListener_->setTargetQueue(main);
    qipcPrivateListener_->setDelegate(me);
    qipcPrivateListener_->resume();

    // The second argument turns on manual acknowledgement, so the two incoming handlers have to
    // call sendAckForMessageWithContext themselves. Any new incoming handler on either service
    // takes on the same duty.
    qlxService_ = QLXService::initWithServiceManuallyAckMessages(qlxServiceIdentifier_, true);
    qlxService_->addDelegateQueue(me, main);
    insecureQLXService_ = QLXService::initWithServiceManuallyAckMessages(qlxInsecureServiceIdentifier_, true);
    insecureQLXService_->addDelegateQueue(me, main);

    // Has to come before loadPersistedClients, because making a client calls
    // neighbours_.firstUnlock, and before any connection or message is handled, since those paths
    // use the launcher, content and twinSync neighbours.
    neighbours_ = JVDMakeNeighbours();

    monitor()->addObserver(me);

    // Posted once both listeners are resumed, so a process that reacts by connecting finds them
    // listening.
    KQKelpra::post(JVServiceListenerResumedNotification);
    sendDaemonDidStart();
    loadPersistedClients();
    // Gives the monitor a first reading of the connection; from then on the two device callbacks
    // keep it up to date.
    connectedDevicesChanged(qlxService_);
}

// ---- state

std::string WristlaneDaemon::state() {
    // Builds a plain text dump for diagnosis: the first-unlock and twin-sync neighbours report
    // first, then the daemon's own listeners, services and tables, and last each client's own
    // state.
    std::string text;
    text += neighbours_.firstUnlock->state() + "\n";
    text += neighbours_.twinSync->state() + "\n";
    text += std::string(className()) + "\n";
    text += "-------------\n";
    text += KQFormat("QLX Service: %@\n", qlxService_);
    text += KQFormat("QIPC Listener: %@\n", qipcListener_);
    text += KQFormat("QIPC Private Listener: %@\n", qipcPrivateListener_);
    text += KQFormat("Private Client: %@\n", privateClient_);
    // Reduces the queues to their lengths, so two waiting requests for an app show as 2 and their
    // content stays out of the text. An app whose queue has been emptied still appears, with 0,
    // because dequeuing leaves its entry in place.
    std::map<std::string, long> pending;
    for (const auto& [id, requests] : pendingMessageRequests_) pending[id] = long(requests.size());
    text += KQFormat("Pending Message Requests: %@\n", JVCompactStringFromCollection(pending));
    std::set<std::string> sends;
    for (const auto& [id, handler] : sendIdentifierToHandler_) sends.insert(id);
    text += KQFormat("Send Identifier To Handler: %@\n", JVCompactStringFromCollection(sends));
    // "(null)" means that no list from the watch is held, either because none was read yet or
    // because a device switch dropped it. An empty collection means that the watch reported no
    // clients.
    text += KQFormat("Counterpart Client Communication Identifiers: %@\n",
                     counterpartClientCommunicationIdentifiers_
                         ? JVCompactStringFromCollection(*counterpartClientCommunicationIdentifiers_)
                         : std::string("(null)"));
    text += KQFormat("Location In Use Assertions: %@\n", neighbours_.launcher->locationInUseAssertionsDescription());
    std::string clients;
    for (const auto& [id, client] : communicationIdentifierToClient_) clients += client->state();
    text += KQFormat("Clients:\n%@\n", clients);
    return text;
}

// ---- clients

std::shared_ptr<JVDClient> WristlaneDaemon::clientForCommunicationID(const std::string& communicationID) const {
    auto it = communicationIdentifierToClient_.find(communicationID);
    return it == communicationIdentifierToClient_.end() ? nullptr : it->second;
}

// Rebuilds the client table from the names of the entries in the clients' storage directory. The
// monitor's application state decides for each name: above 1 the client is restored without a
// connection, otherwise the stored entry is deleted. A directory that cannot be listed ends the
// restore with a log line and leaves the table as it is.
void WristlaneDaemon::loadPersistedClients() {
    auto directory = JVDClient::clientsStorageURL();
    KQErrorRef error;
    auto entries = directory ? KQFileManager::defaultManager()->contentsOfDirectoryAtPath(*directory, &error)
                             : std::nullopt;
    if (!entries) {
        KQLogError(logger(), "failed with error %{public}@", error);
        return;
    }
    for (const auto& name : *entries) {
        // Cuts at the last dot because the identifiers contain dots themselves:
        // "com.example.app.plist" gives "com.example.app". A name without a dot is taken whole.
        const auto dot = name.rfind('.');
        const std::string communicationID = dot == std::string::npos ? name : name.substr(0, dot);
        const uint32_t state = monitor()->applicationStateForBundleID(communicationID);
        if (state > 1) {
            // A client already in the table wins, for instance when two entries differ only in
            // their extension. Replacing it would drop whatever connection it holds.
            if (clientForCommunicationID(communicationID)) {
                KQLogDefault(logger(), "client already exists %{public}@", communicationID);
                continue;
            }
            // The connection is null here; it is bound later, when the app connects and the public
            // listener finds this client by its ID.
            auto client = createNewClientObjectWithCommunicationIDConnection(communicationID, nullptr);
            if (!client) {
                KQLogError(logger(), "failed to restore client for %{public}@", communicationID);
                continue;
            }
            communicationIdentifierToClient_[communicationID] = client;
            KQLogDefault(logger(), "restoring %{public}@", communicationID);
            client->terminateApplicationDueToSwitchIfEligible();
        } else {
            KQErrorRef removeError;
            // A failed removal is logged and the loop goes on, so one stubborn entry does not keep
            // the remaining clients from being restored.
            if (!KQFileManager::defaultManager()->removeItemAtPath(*directory + "/" + name, &removeError))
                KQLogError(logger(), "failed to clean up %{public}@ with error %{public}@", name, removeError);
        }
    }
}

// Makes a client and prepares it: delegate, current values, and a request for the first-unlock
// state. It does not file the client in the table; both callers do that themselves with the
// result. Returns null when the client could not be made, and then nothing else has been touched.
std::shared_ptr<JVDClient> WristlaneDaemon::createNewClientObjectWithCommunicationIDConnection(
    const std::string& communicationID, std::shared_ptr<KQQIPCConnection> connection) {
    KQLogDefault(logger(), "Creating new client %{public}@ with connection %{public}@",
                 connection ? jv_connectionBundleID(*connection).value_or("(null)") : std::string("(null)"),
                 connection);
    // The connection is moved into the client here, so the log line has to read its bundle ID and
    // description beforehand.
    auto client = JVDClient::initWithCommunicationIDConnection(communicationID, std::move(connection));
    if (!client) return nullptr;
    client->setDelegate(self());
    updateClientWithValues(client);
    neighbours_.firstUnlock->requestFirstUnlockStateIfNeccessary();
    return client;
}

// Pushes the current values into the clients that are in the table when the loop starts. The copy
// holds shared pointers, so a client erased meanwhile stays alive until its turn is over, and one
// added meanwhile gets its values from its own creation.
void WristlaneDaemon::updateAllClientsWithValues() {
    // A value pushed into a client may reach back into the table.
    auto clients = communicationIdentifierToClient_;
    for (const auto& [id, client] : clients) updateClientWithValues(client);
}

void WristlaneDaemon::updateClientWithValues(const std::shared_ptr<JVDClient>& client) {
    // Until the monitor has finished its set-up nothing is pushed, and the client keeps the values
    // it was made with. systemObserverInitialSetUpComplete later runs over the whole table to make
    // up for this.
    if (!monitor()->initialSetUpComplete()) return;
    // Without a list from the watch the answer is false, the same as for an app that the list does
    // not name.
    const bool counterpart = counterpartClientCommunicationIdentifiers_ &&
                             counterpartClientCommunicationIdentifiers_->count(client->communicationID()) > 0;
    client->setCounterpartCanEstablishQIPCConnection(counterpart);
    client->setPrivileged(false);
}

// Hands over by ID, not by object: the requests go to the client filed in the table under this
// communication ID, and nothing is handed on when none is filed.
void WristlaneDaemon::dequeueContentForClient(const std::shared_ptr<JVDClient>& client) {
    KQLogDefault(logger(), "%{public}@", client->description());
    dequeuePendingMessagesForCommunicationID(client->communicationID());
}

// ---- acceptance

bool WristlaneDaemon::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                                       const std::shared_ptr<KQQIPCConnection>& connection) {
    // The listener's identity alone picks the rules for the connection: a communication ID on the
    // public one, an entitlement on the private one. A connection from any other listener is
    // refused.
    if (listener == qipcListener_) return listenerShouldAcceptNewConnectionPublic(connection);
    if (listener == qipcPrivateListener_) return privateListenerShouldAcceptNewConnection(connection);
    return false;
}

// Turns away a Kovra extension by telling it so, instead of simply refusing it. Returns true when
// the connection was such an extension and has been dealt with, false when the ordinary acceptance
// should go on.
bool WristlaneDaemon::checkAndHandleKovraExtensionConnection(const std::shared_ptr<KQQIPCConnection>& connection) {
    if (!jv_connectionIsKovraExtension(*connection)) return false;
    connection->setRemoteObjectInterface(JVQIPCManager::clientInterface());
    // The handler is stored in the connection, so capturing a strong pointer would make the
    // connection keep itself alive.
    std::weak_ptr<KQQIPCConnection> weak = connection;
    connection->setInterruptionHandler([weak] {
        if (auto c = weak.lock()) c->invalidate();
    });
    // Resumed before the proxy is used, because the message that tells the extension to invalidate
    // travels over this same connection.
    connection->resume();
    if (auto proxy = connection->remoteObjectProxy<JVQIPCManagerClientProtocol>()) proxy->invalidateConnection();
    KQCallerLogDefault(logger(), "JVSession unavailable to Kovra extensions");
    // True goes back to the listener as an acceptance, so the message can still be delivered. No
    // client is made and nothing is added to the table.
    return true;
}

// Binds an app's connection to its client. The extension check comes first, so that an extension
// never gets as far as a client. The communication ID is required because it is the table's key;
// without one the connection is refused.
bool WristlaneDaemon::listenerShouldAcceptNewConnectionPublic(const std::shared_ptr<KQQIPCConnection>& connection) {
    if (checkAndHandleKovraExtensionConnection(connection)) return true;
    auto communicationID = jv_connectionCommunicationID(*connection);
    if (!communicationID) {
        KQCallerLogError(logger(), "could not resolve communication ID for client %{public}@", connection->description());
        return false;
    }
    KQLogDefault(logger(), "Accepting new connection from client with bundle ID %{public}@ and communicationID %{public}@",
                 jv_connectionBundleID(*connection).value_or("(null)"), *communicationID);
    // The app runs: a background launch for a watch request must not count it suspended.
    if (auto bundle = jv_connectionBundleID(*connection)) KQApplicationLauncher::noteApplicationRunning(*bundle);
    // A client that was restored at start-up or outlived an earlier connection is used again, with
    // the state it has gathered; a new one is made just when the table has none.
    if (auto client = clientForCommunicationID(*communicationID)) {
        client->setConnection(connection);
    } else if (auto made = createNewClientObjectWithCommunicationIDConnection(*communicationID, connection)) {
        communicationIdentifierToClient_[*communicationID] = made;
    }
    // The table itself gives the answer: if making the client failed, nothing was filed and the
    // connection is refused.
    return clientForCommunicationID(*communicationID) != nullptr;
}

// Accepts a private connection when it carries at least one of two entitlements, and then gives it
// the single private client slot. Both names can be changed by settings, so they are read anew for
// each connection.
bool WristlaneDaemon::privateListenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCConnection>& connection) {
    const std::string complications =
        privateEntitlement(JVDComplicationsManagerEntitlementKey, JVPrivateServiceComplicationsManagerEntitlement);
    const std::string testTool = privateEntitlement(JVDTestToolEntitlementKey, JVPrivateServiceTestToolEntitlement);
    // The test for an empty name comes first, so an entitlement whose setting is empty is left out
    // of the decision instead of being looked up under an empty name.
    const bool entitled = (!complications.empty() && jv_connectionHasEntitlement(*connection, complications)) ||
                          (!testTool.empty() && jv_connectionHasEntitlement(*connection, testTool));
    if (!entitled) {
        KQCallerLogError(logger(),
                         "Denying connection from bundle ID %{public}@ with pid %d as it is missing the private entitlement. "
                         "Please contact the Wristlane team before proceeding!",
                         jv_connectionBundleID(*connection).value_or("(null)"), int(connection->processIdentifier()));
        return false;
    }
    KQLogDefault(logger(), "Accepting new private connection from client with bundle ID %{public}@",
                 jv_connectionBundleID(*connection).value_or("(null)"));
    auto client = JVDPrivateClient::init();
    client->setDelegate(self());
    // There is one slot, so a later private connection takes the place of the earlier client.
    // Filing the client before its connection is bound lets a disconnect reported straight away
    // match the slot.
    privateClient_ = client;
    client->setConnection(connection);
    updateAllClientsWithValues();
    return true;
}

// ---- client events

void WristlaneDaemon::clientQIPCConnectionDidDisconnect(const std::shared_ptr<KQObject>& sender) {
    KQLogDefault(logger(), "%{public}@", sender->description());
    if (auto client = std::dynamic_pointer_cast<JVDClient>(sender)) {
        // The client stays in the table, so a later connection finds it again. What goes is tied
        // to the running app: its location assertion and its cached indexes, both released under
        // the bundle ID rather than the communication ID.
        neighbours_.launcher->releaseLocationInUseAssertionForIdentifier(client->bundleID());
        neighbours_.indexes->clearCacheForBundleID(client->bundleID());
    } else if (sender == privateClient_) {
        // Reached just for the private client now in the slot. A late disconnect from one that has
        // already been replaced does not match and leaves its successor alone.
        privateClient_.reset();
    }
}

void WristlaneDaemon::clientReachabilityDidChange(const std::shared_ptr<JVDClient>& client) {
    KQLogDefault(logger(), "%{public}@ reachable: %s", client->description(), KQString::yesNo(client->reachable()));
}

// ---- monitor events

bool WristlaneDaemon::systemObserverInitialSetUpComplete() {
    // Clients restored or accepted before this point were passed over by updateClientWithValues,
    // which returns early until the set-up is complete; this pass gives them their values.
    updateAllClientsWithValues();
    return true;
}

// The list belongs to the watch being left, so it must not vouch for apps on the next one. The
// reset itself pushes nothing: clients keep their last value until the next
// updateAllClientsWithValues, which the new watch's list brings about.
bool WristlaneDaemon::systemObserverActiveDeviceSwitchStarted() {
    counterpartClientCommunicationIdentifiers_.reset();
    return true;
}

bool WristlaneDaemon::systemObserverInstalledApplicationsChanged() {
    // An unknown set of applications counts as empty, and the service is then given an empty list.
    // The full current list is passed on each change, not a difference.
    auto apps = monitor()->KovraApplicationsContainingWatchApp().value_or(JVDStringSet{});
    std::vector<std::string> services(apps.begin(), apps.end());
    qlxService_->updateSubServices(services);
    KQLogDefault(logger(), "updated QLX with list of services: %{public}@",
                 JVCompactStringFromCollection(std::set<std::string>(apps.begin(), apps.end())));
    return true;
}

bool WristlaneDaemon::systemObserverAppDidTerminateForBundleID(const std::string& bundleID) {
    // The client may still be running a call; it goes once that returns.
    auto client = clientForCommunicationID(bundleID);
    // Here the bundle ID serves as the table's key. Requests waiting under the same ID stay in
    // pendingMessageRequests_, from where a later client for the app can still receive them.
    communicationIdentifierToClient_.erase(bundleID);
    std::set<std::string> remaining;
    for (const auto& [id, c] : communicationIdentifierToClient_) remaining.insert(id);
    KQLogDefault(logger(), "removing client: %{public}@ from list of clients %{public}@", bundleID,
                 JVCompactStringFromCollection(remaining));
    return true;
}

bool WristlaneDaemon::systemObserverUpdatingInstalledApps() {
    KQLogDefault(logger(), "Updating other device that installed apps changed");
    sendInstalledAppsChangedMessage();
    return true;
}

// ---- outgoing

const QLXServiceRef& WristlaneDaemon::serviceFor(int choice) const {
    // The choice comes in as an int and is cast back. Any value other than ClassD falls to the
    // main service, so a newly added choice would go there unless it is handled here.
    return static_cast<JVDServiceChoice>(choice) == JVDServiceChoice::ClassD ? insecureQLXService_ : qlxService_;
}

// Sends one of the daemon's own messages; the send table supplies its type, service, priority and
// options. The client ID and the coupra list stay empty because no app is involved. True means
// that the device link took the message for sending, not that it arrived; a later failure comes
// through the did-send callback.
bool WristlaneDaemon::sendDaemonMessage(int send, const std::shared_ptr<WPCodable>& message,
                                        const std::string& identifier, KQErrorRef* error) {
    auto parameters = JVDSendParametersFor(static_cast<JVDSend>(send), {"", identifier, {}, false});
    // No parameters means that the identifier could not be used as a UUID. The caller gets an
    // error as well as false, so it can pass on a reason.
    if (!parameters) {
        if (error) *error = KQError::make(QLXErrorDomain, QLXErrorInvalidArguments);
        KQLogError(logger(), "error: identifier %{public}@ is not a UUID", identifier);
        return false;
    }
    auto protobuf = QLXProtobuf::initWithProtobufData(message->data(), uint16_t(*parameters->type), false);
    std::string sent;
    KQErrorRef failure;
    const bool queued = serviceFor(int(parameters->service))
                            ->sendProtobufToDestinationsPriorityOptionsIdentifierError(
                                protobuf, defaultPairedDevice(), parameters->priority, parameters->options, &sent,
                                &failure);
    if (queued)
        KQLogDefault(logger(), "sent %s identifier: %{public}@", descriptionFromPayloadSendType(*parameters->type), sent);
    else
        KQLogError(logger(), "error: %{public}@", failure);
    // Written after a successful send too, so an error left over in the caller's variable does not
    // survive. The pointer may be null, as it is for callers that rely on the log alone.
    if (error) *error = failure;
    return queued;
}

// Dropped when the wristlane service is unavailable, with no queue and no later attempt; the
// installed-apps and first-unlock messages behave the same way. The null error argument means that
// a failed send is seen in the log and nowhere else.
void WristlaneDaemon::sendDaemonDidStart() {
    if (!monitor()->wristlaneServiceAvailable()) return;
    auto message = JVDProtoDaemonStartedUp::init();
    message->setVersion(1);
    sendDaemonMessage(int(JVDSend::DaemonStarted), message, "", nullptr);
}

void WristlaneDaemon::sendInstalledAppsChangedMessage() {
    KQLogDefault(logger(), "sendInstalledAppsChangedMessage");
    if (!monitor()->wristlaneServiceAvailable()) return;
    auto message = JVDProtoInstalledAppsChanged::init();
    message->setVersion(1);
    sendDaemonMessage(int(JVDSend::InstalledAppsUpdated), message, "", nullptr);
}

void WristlaneDaemon::sendFirstUnlockState(const std::shared_ptr<JVDProtoFirstUnlockState>& message) {
    if (!monitor()->wristlaneServiceAvailable()) return;
    sendDaemonMessage(int(JVDSend::FirstUnlockState), message, "", nullptr);
}

void WristlaneDaemon::sendFirstUnlockAck(const std::shared_ptr<JVDProtoFirstUnlockAck>& message) {
    if (!monitor()->wristlaneServiceAvailable()) return;
    sendDaemonMessage(int(JVDSend::FirstUnlockAck), message, "", nullptr);
}

// Unlike the other daemon messages this one must report when it cannot go, because a sync session
// is waiting for its outcome. Failure reaches the twin-sync manager by three ways: the service is
// unavailable, the send is refused here, or the did-send callback reports it later.
void WristlaneDaemon::sendTwinSyncForComplicationsStartedWithIdentifier(const std::string& identifier) {
    if (!monitor()->wristlaneServiceAvailable()) {
        neighbours_.twinSync->handlePotentialTwinSyncForComplicationsFailedWithIdentifierError(
            identifier, KQError::make(KQPOSIXErrorDomain, 19));
        return;
    }
    auto message = JVDProtoTwinSyncComplicationsStarted::init();
    message->setVersion(1);
    KQErrorRef error;
    // The session's identifier is also used as the message's identifier. The watch's
    // acknowledgement, type 16, refers back to it, and that is how the manager finds the session
    // to complete.
    if (!sendDaemonMessage(int(JVDSend::TwinSyncComplicationsStarted), message, identifier, &error))
        neighbours_.twinSync->handlePotentialTwinSyncForComplicationsFailedWithIdentifierError(identifier, error);
}

// Returns null when the client's pairing is the active one, otherwise the wrong-pairing error. An
// ID missing on either side counts as a mismatch, so a client without a pairing is refused even
// when no watch is active, although both values are then empty.
KQErrorRef WristlaneDaemon::errorIfPreconditionsNotSatisfiedWithClientPairingID(
    const std::optional<std::string>& pairingID) const {
    auto active = monitor()->pairingID();
    if (!pairingID || !active || *pairingID != *active) return jvErrorWithCode(JVErrorCodeWrongPairing);
    return nullptr;
}

// Collects the identifiers of an app and its watch counterpart and passes them to the completion
// on the main queue, after this method has returned. The block captures its values by copy and
// does not hold the daemon, so callers that need the daemon afterwards keep a weak pointer and
// check it.
void WristlaneDaemon::coupraIdentifiersForCompanionAppIDWithCompletionHandler(
    const std::string& bundleID, std::function<void(std::optional<KQArray>)> completion) {
    monitor()->watchAppBundleIDForCompanionAppBundleIDWithCompletionHandler(
        bundleID, [bundleID, completion](std::optional<std::string> watchApp, KQErrorRef) {
            // The answer may come on another queue; the send goes on from the main queue.
            KQQueue::main()->async([bundleID, watchApp, completion] {
                // Without a watch app there is nobody to address, so the whole lookup fails and
                // the caller gets no list.
                if (!watchApp) {
                    KQLogError(logger(), "error getting watch app bundle ID");
                    completion(std::nullopt);
                    return;
                }
                KQArray identifiers{KQValue(bundleID), KQValue(*watchApp)};
                // The extension is optional. With one the list has three entries, in the order
                // app, watch app, extension; without one it has two and the send still goes ahead.
                if (auto extension = monitor()->extensionBundleIDForCompanionAppID(bundleID))
                    identifiers.add(KQValue(*extension));
                else
                    KQLogError(logger(), "could not add extension bundle ID to coupra identifers for %{public}@",
                               bundleID);
                KQLogDefault(logger(), "gathered coupra identifiers %{public}@", JVCompactStringFromCollection(KQValue(identifiers)));
                completion(identifiers);
            });
        });
}

// Sends an app's request or response. The completion gets an error at once when the pairing is
// wrong, and from the main queue when the lookup, the parameters or the send fails. After a send
// that was taken it is kept and called once the device link reports the outcome.
void WristlaneDaemon::sendMessageWithIdentifierIsResponseClientIDClientPairingIDErrorHandler(
    const std::shared_ptr<WPCodable>& message, const std::string& identifier, bool isResponse,
    const std::string& clientID, const std::optional<std::string>& clientPairingID, ErrorHandler completion) {
    if (auto error = errorIfPreconditionsNotSatisfiedWithClientPairingID(clientPairingID)) {
        completion(error);
        return;
    }
    KQLogDefault(logger(), "identifier: %{public}@, isResponse: %s, clientID: %{public}@, clientPairingID: %{public}@",
                 identifier, KQString::yesNo(isResponse), clientID, clientPairingID.value_or("(null)"));
    neighbours_.firstUnlock->requestFirstUnlockStateIfNeccessary();
    std::weak_ptr<WristlaneDaemon> weak = self();
    coupraIdentifiersForCompanionAppIDWithCompletionHandler(clientID, [weak, message, identifier, isResponse, clientID,
                                                                       completion](std::optional<KQArray> coupra) {
        // The lookup may outlast the daemon. In that case the send is given up, and the completion
        // is not called.
        auto me = weak.lock();
        if (!me) return;
        if (!coupra) {
            KQLogError(logger(), "error getting coupra identifiers");
            completion(jvErrorWithCode(JVErrorCodeGenericError));
            return;
        }
        // The flag picks the entry of the send table and thereby the payload type that the
        // receiver dispatches on. A response keeps the same route as a request in all other
        // respects.
        auto parameters = JVDSendParametersFor(isResponse ? JVDSend::AppResponse : JVDSend::AppRequest,
                                               {clientID, identifier, *coupra, false});
        if (!parameters) {
            KQLogError(logger(), "error: message identifier %{public}@ is not a UUID", identifier);
            completion(jvErrorWithCode(JVErrorCodeGenericError));
            return;
        }
        // App messages go out on qlxService_ directly and do not consult the service named in the
        // parameters, unlike the daemon's own messages.
        auto protobuf = QLXProtobuf::initWithProtobufData(message->data(), uint16_t(*parameters->type), false);
        std::string sent;
        KQErrorRef error;
        if (!me->qlxService_->sendProtobufToDestinationsPriorityOptionsIdentifierError(
                protobuf, defaultPairedDevice(), parameters->priority, parameters->options, &sent, &error)) {
            KQLogError(logger(), "error: %{public}@", error);
            completion(JVErrorForQLXError(error));
            return;
        }
        KQLogDefault(logger(), "sent identifier: %{public}@", sent);
        // Filed under the identifier the device link gave back, since the did-send callback will
        // bring that one. Filing after the send is early enough: this block runs on the main
        // queue, where the callback is delivered too, so the callback has to wait until the
        // handler is in the table.
        me->sendIdentifierToHandler_[sent] = completion;
    });
}

// Sends an app's context without the coupra lookup, so the completion runs before this method
// returns.
void WristlaneDaemon::updateApplicationContextClientIDClientPairingIDErrorHandler(
    const std::shared_ptr<JVDProtoApplicationContext>& context, const std::string& clientID,
    const std::optional<std::string>& clientPairingID, ErrorHandler completion) {
    if (auto error = errorIfPreconditionsNotSatisfiedWithClientPairingID(clientPairingID)) {
        completion(error);
        return;
    }
    KQLogDefault(logger(), "clientID: %{public}@, clientPairingID: %{public}@", clientID, clientPairingID.value_or(""));
    auto parameters = *JVDSendParametersFor(JVDSend::ApplicationContext, {clientID, "", {}, false});
    auto protobuf = QLXProtobuf::initWithProtobufData(context->data(), uint16_t(*parameters.type), false);
    std::string sent;
    KQErrorRef error;
    if (qlxService_->sendProtobufToDestinationsPriorityOptionsIdentifierError(
            protobuf, defaultPairedDevice(), parameters.priority, parameters.options, &sent, &error)) {
        KQLogDefault(logger(), "sent identifier: %{public}@", sent);
        // Reports that the context was taken for sending, not that it arrived. No handler is
        // filed, so the app hears nothing of a later failure from here.
        completion(nullptr);
    } else {
        KQLogError(logger(), "error: %{public}@", error);
        completion(JVErrorForQLXError(error));
    }
}

// Takes the client itself instead of loose IDs because it needs three things from it: the
// communication ID, the current pairing and whether its traffic has raised priority. They are read
// now, before the asynchronous lookup, so the send uses the client's state at the time of the
// call.
void WristlaneDaemon::transferFileWithMetadataIdentifierForClientErrorHandler(const std::string& path,
                                                                             const KQDictionary& metadata,
                                                                             const std::string& identifier,
                                                                             const std::shared_ptr<JVDClient>& client,
                                                                             ErrorHandler completion) {
    const std::string clientID = client->communicationID();
    const auto pairingID = client->clientCurrentPairingID();
    if (auto error = errorIfPreconditionsNotSatisfiedWithClientPairingID(pairingID)) {
        completion(error);
        return;
    }
    KQLogDefault(logger(),
                 "fileURL: %{public}@, hasMetadata: %s, identifier: %{public}@, clientID: %{public}@, clientPairingID: "
                 "%{public}@",
                 path, KQString::yesNo(metadata.get("u").isData()), identifier, clientID, pairingID.value_or(""));
    // The two texts are log formats: the first is filled with the transfer identifier, the second
    // with the send error.
    sendResourceForClient(JVDSend::File, path, metadata, identifier, clientID, client->hasIncreasedPriorityTraffic(),
                          {"failed due to transfer identifier %{public}@ not being a UUID", "failed due to %{public}@"},
                          std::move(completion));
}

void WristlaneDaemon::transferUserInfoWithMetadataIdentifierClientIDClientPairingIDErrorHandler(
    const std::string& path, const KQDictionary& metadata, const std::string& identifier, const std::string& clientID,
    const std::optional<std::string>& clientPairingID, ErrorHandler completion) {
    if (auto error = errorIfPreconditionsNotSatisfiedWithClientPairingID(clientPairingID)) {
        completion(error);
        return;
    }
    KQLogDefault(logger(), "identifier: %{public}@, clientID: %{public}@, pairingID: %{public}@", identifier, clientID,
                 clientPairingID.value_or(""));
    // The false says that user info does not ask for raised priority, whatever the client's state;
    // file transfers pass the client's own setting.
    sendResourceForClient(JVDSend::UserInfo, path, metadata, identifier, clientID, false,
                          {"error: transfer identifier %{public}@ is not a UUID", "error: %{public}@"},
                          std::move(completion));
}

// The common second half of file and user info transfers, run once the pairing has been checked.
// It looks up the coupra identifiers, takes the parameters for the given kind and queues the file
// at the path together with its metadata. The completion covers these steps alone.
void WristlaneDaemon::sendResourceForClient(JVDSend kind, const std::string& path, const KQDictionary& metadata,
                                            const std::string& identifier, const std::string& clientID,
                                            bool increasedPriority, ResourceSendLogLines lines,
                                            ErrorHandler completion) {
    std::weak_ptr<WristlaneDaemon> weak = self();
    coupraIdentifiersForCompanionAppIDWithCompletionHandler(
        clientID, [weak, kind, path, metadata, identifier, clientID, increasedPriority, lines,
                   completion](std::optional<KQArray> coupra) {
            // Path, metadata and identifiers were captured by copy, because the caller's
            // references may be gone when the lookup answers. The daemon is held weakly, and when
            // it is gone the transfer is dropped without calling the completion.
            auto me = weak.lock();
            if (!me) return;
            if (!coupra) {
                KQLogError(logger(), "error getting coupra identifiers");
                completion(jvErrorWithCode(JVErrorCodeGenericError));
                return;
            }
            auto parameters = JVDSendParametersFor(kind, {clientID, identifier, *coupra, increasedPriority});
            if (!parameters) {
                KQLogError(logger(), lines.notUUID, identifier);
                completion(jvErrorWithCode(JVErrorCodeGenericError));
                return;
            }
            std::string sent;
            KQErrorRef error;
            if (me->qlxService_->sendResourceAtURLMetadataToDestinationsPriorityOptionsIdentifierError(
                    KQURL::fileURLWithPath(path), metadata, defaultPairedDevice(), parameters->priority,
                    parameters->options, &sent, &error)) {
                KQLogDefault(logger(), "sent identifier: %{public}@", sent);
                // Null means that the transfer was queued. Its delivery is reported apart from
                // this: with no handler filed under the identifier, the did-send callback goes on
                // to the content neighbour, which matches the transfer.
                completion(nullptr);
            } else {
                KQLogError(logger(), lines.failed, error);
                completion(JVErrorForQLXError(error));
            }
        });
}

// Asks the main service alone, which is where app messages and transfers are sent. Handlers are
// left untouched: one filed under this identifier stays until the send's outcome is reported.
void WristlaneDaemon::cancelSendWithIdentifier(const std::string& identifier) {
    KQErrorRef error;
    if (qlxService_->cancelIdentifierError(identifier, &error))
        KQLogDefault(logger(), "%{public}@", identifier);
    else
        KQLogError(logger(), "error cancelling send %{public}@", identifier);
}

// ---- outcomes and device events

std::optional<std::string> WristlaneDaemon::pairingIDForQLXUniqueDeviceID(const std::string& uniqueID) const {
    // Works in two steps, from the device link's unique ID to a device of the main service, and
    // from that device's UUID to the monitor's pairing ID. The first matching device decides, even
    // when the monitor knows no pairing for it.
    for (const auto& device : qlxService_->devices())
        if (device->uniqueIDOverride() == uniqueID) return monitor()->pairingIDForBTUUID(device->nsuuid());
    return std::nullopt;
}

std::optional<std::string> WristlaneDaemon::pairingIDForContext(const QLXServiceRef& service,
                                                                const QLXMessageContextRef& context) const {
    if (!context) return std::nullopt;
    // Injected test payloads name the default paired device as their sender.
    const bool toDefault = context->fromID() == QLXDefaultPairedDevice;
    // The sender is looked up among the devices of the service that received the message, then
    // translated by its unique ID through the main service's list. A message on the insecure
    // service thus ends up with the same pairing ID as one on the main service. An unknown sender
    // gives no pairing.
    for (const auto& device : service->devices())
        if (toDefault ? device->isDefaultPairedDevice() : device->destinationIdentifier() == context->fromID())
            return pairingIDForQLXUniqueDeviceID(device->uniqueIDOverride());
    return std::nullopt;
}

void WristlaneDaemon::serviceAccountIdentifierDidSendWithSuccessErrorContext(const QLXServiceRef& service,
                                                                            const QLXAccountRef&,
                                                                            const std::string& identifier, bool success,
                                                                            const KQErrorRef& error,
                                                                            const QLXMessageContextRef& context) {
    // For an app's send the context's service identifier is the app's communication ID; for the
    // daemon's own messages it is one of the two service identifiers. Without a context it is
    // empty.
    const std::string communicationID = context ? context->serviceIdentifier() : std::string();
    if (success) {
        KQLogDefault(logger(), "identifier: %{public}@, communicationID: %{public}@", identifier, communicationID);
    } else {
        KQLogError(logger(), "failed. identifier: %{public}@, communicationID: %{public}@ due to %{public}@", identifier,
                   communicationID, error);
        // The complications message may have failed here, but so may another message on this
        // service. The manager is therefore given the identifier to judge, and its answer is not
        // used. With no context, the reporting service decides instead of the identifier.
        if (communicationID == qlxInsecureServiceIdentifier_ || (communicationID.empty() && service == insecureQLXService_))
            neighbours_.twinSync->handlePotentialTwinSyncForComplicationsFailedWithIdentifierError(identifier, error);
    }
    // Results of the daemon's own messages end here. Handlers and transfers belong to apps, so
    // without an app's ID there is nothing further to match.
    if (communicationID.empty() || communicationID == qlxServiceIdentifier_ ||
        communicationID == qlxInsecureServiceIdentifier_)
        return;
    // Where the send went: the device-link reports no destination of its own here, so the active watch.
    std::optional<std::string> pairingID = monitor()->pairingID();
    // The monitor's pairing is the fallback for when no device is marked active. An active device
    // overrides it, and if that device cannot be resolved the pairing ID becomes empty.
    for (const auto& device : qlxService_->devices())
        if (device->isActive()) pairingID = pairingIDForQLXUniqueDeviceID(device->uniqueIDOverride());
    KQErrorRef converted = success ? nullptr : JVErrorForQLXError(error);
    // Three owners are tried in turn and the first that recognises the identifier takes the
    // result: a waiting message handler, then a file transfer, then a user info transfer. Handlers
    // get the converted error, while the content neighbour gets the device link's own.
    auto handler = sendIdentifierToHandler_.find(identifier);
    if (handler != sendIdentifierToHandler_.end()) {
        KQLogDefault(logger(), "identifier: %{public}@, communicationID: %{public}@ has a completion handler, invoking it",
                     identifier, communicationID);
        // Moved out and erased before the call, because the completion may send again and change
        // the table, which could invalidate the iterator. It also makes sure that a second report
        // for the identifier cannot call it twice.
        auto completion = std::move(handler->second);
        sendIdentifierToHandler_.erase(handler);
        completion(converted);
    } else if (neighbours_.content->notifyIfFileTransfer(communicationID, pairingID, identifier, success, error)) {
        KQLogDefault(logger(), "identifier: %{public}@, communicationID: %{public}@ was a file transfer", identifier,
                     communicationID);
    } else if (neighbours_.content->notifyIfUserInfoTransfer(communicationID, pairingID, identifier, success, error)) {
        KQLogDefault(logger(), "identifier: %{public}@, communicationID: %{public}@ was a user info transfer", identifier,
                     communicationID);
    } else {
        // Logged as an error even when the send succeeded, since no owner claimed the identifier.
        KQLogError(logger(), "identifier: %{public}@, communicationID: %{public}@ failed to find transfer", identifier,
                   communicationID);
    }
}

// Both services report through here into one flag of the monitor, so the latest report stands. The
// state is worked out from the service itself, which is why the callbacks below ignore the device
// lists they are given.
void WristlaneDaemon::connectedDevicesChanged(const QLXServiceRef& service) {
    const bool connected = isActiveDeviceConnected(*service);
    KQLogDefault(logger(), "%{public}@ active device connected: %s", service->serviceName(), KQString::yesNo(connected));
    monitor()->setActiveDeviceConnected(connected);
}

void WristlaneDaemon::serviceDevicesChanged(const QLXServiceRef& service, const std::vector<QLXDeviceRef>&) {
    connectedDevicesChanged(service);
}

void WristlaneDaemon::serviceConnectedDevicesChanged(const QLXServiceRef& service, const std::vector<QLXDeviceRef>&) {
    connectedDevicesChanged(service);
}

void WristlaneDaemon::serviceDidSwitchActivePairedDeviceAcknowledgementBlock(const QLXServiceRef& service,
                                                                            const QLXDeviceRef& device,
                                                                            std::function<void()> acknowledgement) {
    // Both services can report a switch. Taking up the main one's report alone keeps the monitor
    // from starting the same switch twice.
    if (service == qlxService_) monitor()->handleSwitchStartedByQLX();
    KQLogDefault(logger(), "%{public}@ \"%{private}@\". Acknowledging switch with QLX", service->serviceName(),
                 device ? device->name() : std::string("(null)"));
    // Comes after the monitor has been told, and for either service, so that the device link is
    // not left waiting for the insecure one's answer.
    if (acknowledgement) acknowledgement();
}

// ---- incoming

void WristlaneDaemon::serviceAccountIncomingUnhandledProtobufFromIDContext(const QLXServiceRef& service,
                                                                          const QLXAccountRef&,
                                                                          const QLXProtobufRef& protobuf,
                                                                          const std::string&,
                                                                          const QLXMessageContextRef& context) {
    // The communication ID names the app the payload is meant for. The pairing ID may be empty
    // when the sender matches no known device, and it is passed on in that state for the receivers
    // to judge.
    const std::string communicationID = context ? context->serviceIdentifier() : std::string();
    const auto pairingID = pairingIDForContext(service, context);
    const uint32_t type = protobuf->type();
    const KQData& payload = protobuf->data();
    KQLogDefault(logger(), "communicationID: %{public}@, JVDPayloadSendType: %s (%d), protobufSize: %ld", communicationID,
                 descriptionFromPayloadSendType(type), int(type), long(payload.size()));
    // A payload that cannot be read leaves its case early through break and still reaches the
    // acknowledgement after the switch, as an unknown type does. A return inside a case would skip
    // it.
    switch (type) {
        case 1: {
            auto message = JVDProtoMessageRequest::initWithData(payload);
            if (!message) break;
            auto request = JVMessageRequest::init();
            request->pairingID = pairingID;
            // This is the identifier an answer to the request has to refer to, so it travels with
            // the request to the client. Missing client data becomes empty data rather than a
            // reason to drop the message.
            request->identifier = context ? context->outgoingResponseIdentifier() : std::string();
            request->data = message->clientData().value_or(KQData{});
            request->isDictionaryMessage = message->dictionaryMessage();
            request->expectsResponse = message->expectsResponse();
            handleIncomingRequestWithCommunicationIDIsInUse(request, communicationID, message->isInUse());
            break;
        }
        case 2: {
            auto message = JVDProtoMessageResponse::initWithData(payload);
            if (!message) break;
            auto response = JVMessageResponse::init();
            response->pairingID = pairingID;
            // The opposite direction to a request: this identifier names the earlier message that
            // is being answered, so the client can find who is waiting for it.
            response->identifier = context ? context->incomingResponseIdentifier() : std::string();
            response->data = message->clientData().value_or(KQData{});
            response->isDictionaryMessage = message->dictionaryMessage();
            // Code 0 means no error, and the response's error is then left unset.
            if (message->errorCode() != 0) response->error = jvErrorFromReceivedCode(message->errorCode());
            // A response is not queued when the app has no client; it is dropped. Requests differ:
            // they wait and have the app launched.
            if (auto client = clientForCommunicationID(communicationID)) client->handleResponse(response);
            break;
        }
        case 3: {
            auto message = JVDProtoApplicationContext::initWithData(payload);
            if (!message) break;
            // Stored before the client is told, because the client is given nothing but the
            // pairing ID and not the data. With no client or no pairing ID the context is still
            // stored.
            neighbours_.content->persistAppContextBundleIDPairingID(message->clientData().value_or(KQData{}),
                                                                    bundleIDForCommunicationID(communicationID),
                                                                    pairingID);
            auto client = clientForCommunicationID(communicationID);
            if (client && pairingID) client->handleApplicationContextWithPairingID(*pairingID);
            // Announcing pending content to a phone app that is not connected has no action yet.
            break;
        }
        case 4: KQLogError(logger(), "called on Brisel"); break;
        case 5:
            handleDaemonClientsInformation(JVDProtoDaemonClientsInformation::initWithData(payload));
            break;
        case 9:
            neighbours_.content->handleIncomingUserInfoTransferProto(
                JVDProtoUserInfoTransfer::initWithData(payload), communicationID, pairingID,
                context ? context->outgoingResponseIdentifier() : std::string());
            break;
        case 10: neighbours_.firstUnlock->handleFirstUnlockState(payload); break;
        case 11: neighbours_.firstUnlock->handleFirstUnlockRequest(payload); break;
        case 12: neighbours_.firstUnlock->handleFirstUnlockAck(payload); break;
        case 15: break;  // handled on the watch only
        case 16: {
            auto message = JVDProtoTwinSyncComplicationsStartedAck::initWithData(payload);
            if (!message) break;
            // The identifier refers back to the started message, which was sent under the
            // session's own identifier.
            neighbours_.twinSync->handleTwinSyncForComplicationsAckWithIdentifierSuccess(
                context ? context->incomingResponseIdentifier() : std::string(), message->success());
            break;
        }
        case 17: break;  // handled on the watch only
        default: KQLogError(logger(), "incomingUnhandledProtobuf unknown type %d", int(type)); break;
    }
    // The single acknowledgement for all types, sent after the handler has run. With manual
    // acknowledgement on, the device link does not do this by itself.
    service->sendAckForMessageWithContext(context);
}

void WristlaneDaemon::handleDaemonClientsInformation(
    const std::shared_ptr<JVDProtoDaemonClientsInformation>& information) {
    // The new list is built apart from the current one and takes its place only when it could be
    // read. It stays unset through every failure: no data, too many bytes, unreadable data, not an
    // array or too many entries.
    std::optional<std::set<std::string>> parsed;
    std::string reason = "no informationData";
    if (information && information->informationData()) {
        // The size is tested before parsing, so an oversized list costs no parsing work: 262144
        // bytes are still read, 262145 are refused.
        const KQData& bytes = *information->informationData();
        KQErrorRef error;
        // A plain list of names: property lists carry no external entities.
        KQValue value = bytes.size() <= kClientsInformationMaxBytes ? KQPlist::valueFromData(bytes, &error) : KQValue();
        if (value.isArray() && value.arrayValue().count() <= kClientsInformationMaxEntries) {
            parsed.emplace();
            // Entries that are not strings are passed over and do not spoil the list, and
            // duplicates fall together in the set. An empty array gives an empty set, which says
            // that the watch has no clients and differs from having no list.
            for (const KQValue& entry : value.arrayValue())
                if (entry.isString()) parsed->insert(entry.stringValue());
        } else {
            reason = bytes.size() > kClientsInformationMaxBytes ? KQFormat("size %ld over limit", long(bytes.size()))
                     : error                                    ? error->description()
                                                                : std::string("not an array");
        }
    }
    if (parsed) {
        // Replaces the whole set, so an app that the new list no longer names loses its
        // counterpart flag with the update below.
        counterpartClientCommunicationIdentifiers_ = std::move(parsed);
        KQLogDefault(logger(), "counterpart clients %{public}@",
                     JVCompactStringFromCollection(*counterpartClientCommunicationIdentifiers_));
    } else {
        KQLogError(logger(), "couldn't deserialize informationData due to %{public}@", reason);
        JVDashboardLogJSON(KQDictionary{{"_cat", "JV"}, {"_op", "daemonClientsInformationUnreadable"}});
    }
    // Runs after a failed read as well; the clients then get values based on the list that was
    // kept.
    updateAllClientsWithValues();
}

void WristlaneDaemon::serviceAccountIncomingResourceAtURLMetadataFromIDContext(const QLXServiceRef& service,
                                                                              const QLXAccountRef&, const KQURL& url,
                                                                              const KQDictionary& metadata,
                                                                              const std::string&,
                                                                              const QLXMessageContextRef& context) {
    KQLogDefault(logger(), "service:account:incomingResourceAtURL:metadata:fromID:context:");
    const std::string communicationID = context ? context->serviceIdentifier() : std::string();
    const std::string sendID = context ? context->outgoingResponseIdentifier() : std::string();
    const auto pairingID = pairingIDForContext(service, context);
    // The "t" entry tells the two kinds of resource apart: 2 is user info and 1 is a file. A
    // missing or different value is logged and the resource is not handed on.
    KQValue kind = metadata.get("t");
    if (kind.isNil()) {
        KQLogError(logger(), "no metadata");
    } else if (kind.isInteger() && kind.integerValue() == 2) {
        neighbours_.content->handleIncomingUserInfoURL(url.path(), communicationID, pairingID, sendID);
    } else if (kind.isInteger() && kind.integerValue() == 1) {
        // A file is passed on together with its metadata, whereas user info is passed on by its
        // path and identifiers alone.
        neighbours_.content->handleIncomingFileURL(url.path(), communicationID, pairingID, sendID, metadata);
    } else {
        KQLogError(logger(), "incorrect type %{public}@", kind.description());
    }
    // Also sent for a resource that was not recognised. For the other two it comes after the
    // content neighbour has been given the path.
    service->sendAckForMessageWithContext(context);
}

// ---- routing

void WristlaneDaemon::handleIncomingRequestWithCommunicationIDIsInUse(const std::shared_ptr<JVMessageRequest>& request,
                                                                     const std::string& communicationID, bool isInUse) {
    auto client = clientForCommunicationID(communicationID);
    KQLogDefault(logger(), "request: %{public}@, communicationID: %{public}@, client: %{public}@", request->description(),
                 communicationID, client);
    // Handing on directly takes four things: a client, an active watch, the client bound to that
    // same pairing, and a live connection. If one is lacking, as with a client restored at
    // start-up that has no connection yet, the request is queued instead.
    auto active = monitor()->pairingID();
    if (client && active && client->clientCurrentPairingID() == active && client->connection()) {
        neighbours_.launcher->launchCompanionAppIDIsInUse(communicationID, isInUse);
        client->handleRequest(request);
    } else if (!communicationID.empty()) {
        // Queued before the launch, so that the request is already waiting when the launched app
        // connects and its content is dequeued. A request with an empty communication ID is
        // neither queued nor launched for, since it names no app.
        pendingMessageRequests_[communicationID].push_back(request);
        neighbours_.launcher->launchCompanionAppIDIsInUse(communicationID, isInUse);
    }
}

// Hands the waiting requests of one app to its client. It goes through the same queue that
// handleIncomingRequestWithCommunicationIDIsInUse fills, and leaves behind those that belong to
// another pairing.
void WristlaneDaemon::dequeuePendingMessagesForCommunicationID(const std::string& communicationID) {
    KQLogDefault(logger(), "dequeuePendingMessagesForCommunicationID: %{public}@", communicationID);
    auto client = clientForCommunicationID(communicationID);
    auto active = monitor()->pairingID();
    // Without the app's connection a request handed on would be lost: it waits for the next binding.
    if (!client || !active || !client->connection()) return;
    auto it = pendingMessageRequests_.find(communicationID);
    if (it == pendingMessageRequests_.end()) return;
    std::vector<std::shared_ptr<JVMessageRequest>> queued = std::move(it->second);
    std::vector<std::shared_ptr<JVMessageRequest>> kept;
    for (auto& request : queued) {
        // With watch A active and requests from A, B and A waiting, the first and third are handed
        // on in that order and the second is kept. A request whose sender had no known pairing
        // matches no active watch and is kept too.
        if (request->pairingID == active) client->handleRequest(request);
        else kept.push_back(std::move(request));
    }
    // What is kept goes back under the same ID in its order of arrival, to be tried again at the
    // next dequeue. The entry remains even when nothing is left.
    pendingMessageRequests_[communicationID] = std::move(kept);
}

// Counts the waiting requests of all pairings, not just the active one. An emptied entry and a
// missing one both give 0.
size_t WristlaneDaemon::pendingMessageRequestCount(const std::string& communicationID) const {
    auto it = pendingMessageRequests_.find(communicationID);
    return it == pendingMessageRequests_.end() ? 0 : it->second.size();
}
