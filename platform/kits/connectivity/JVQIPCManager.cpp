/*
 * Describes the connection between apps and the daemon as two interface objects, one for each
 * direction. Each entry ties a selector string to a member of the protocol class, and each
 * interface names the proxy class used for the remote end. Apps use the daemon interface to send
 * messages, start transfers and acknowledge what they took; the daemon uses the client interface
 * to report state, deliver messages and announce results.
 */
#include "platform/kits/connectivity/JVQIPCManager.h"

#include "platform/ipc/KQQIPCLastingInterface.h"

// Requests and responses share the sendMessage entry, which is why its argument 0 lists both
// classes. A further message class sent this way would have to join that list.
std::shared_ptr<KQQIPCInterface> JVQIPCManager::daemonInterface() {
    using P = JVQIPCManagerDaemonProtocol;
    // Built on the first call and reused afterwards. The language makes the initialisation of a
    // function's static run once, so threads may call this together without a lock.
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<P, JVQIPCManagerDaemonRemote>(
        "JVQIPCManagerDaemonProtocol",
        {
            KQQIPCOperation("sessionReadyForInitialStateForClientPairingID:supportsActiveDeviceSwitch:withErrorHandler:",
                            &P::sessionReadyForInitialStateForClientPairingIDSupportsActiveDeviceSwitchWithErrorHandler),
            KQQIPCOperation("sendMessage:clientPairingID:acceptanceHandler:",
                            &P::sendMessageClientPairingIDAcceptanceHandler)
                .argumentClasses(0, {JVMessageRequest::kqClass(), JVMessageResponse::kqClass()}),
            KQQIPCOperation("updateApplicationContext:clientPairingID:errorHandler:",
                            &P::updateApplicationContextClientPairingIDErrorHandler),
            KQQIPCOperation("transferFile:sandboxToken:clientPairingID:errorHandler:",
                            &P::transferFileSandboxTokenClientPairingIDErrorHandler),
            KQQIPCOperation("transferUserInfo:withURL:clientPairingID:errorHandler:",
                            &P::transferUserInfoWithURLClientPairingIDErrorHandler),
            KQQIPCOperation("cancelSendWithIdentifier:", &P::cancelSendWithIdentifier),
            KQQIPCOperation("cancelAllOutstandingMessages", &P::cancelAllOutstandingMessages),
            KQQIPCOperation("acknowledgeFileIndexWithIdentifier:clientPairingID:",
                            &P::acknowledgeFileIndexWithIdentifierClientPairingID),
            KQQIPCOperation("acknowledgeFileResultIndexWithIdentifier:clientPairingID:",
                            &P::acknowledgeFileResultIndexWithIdentifierClientPairingID),
            KQQIPCOperation("acknowledgeUserInfoIndexWithIdentifier:clientPairingID:",
                            &P::acknowledgeUserInfoIndexWithIdentifierClientPairingID),
            KQQIPCOperation("acknowledgeUserInfoResultIndexWithIdentifier:clientPairingID:",
                            &P::acknowledgeUserInfoResultIndexWithIdentifierClientPairingID),
        }));
    // Callers share this one interface, so changing it through the returned pointer would affect
    // the others too.
    return iface;
}

// The calls for contexts, files, user info and transfer results are selected by a pairing ID alone
// and carry no content. Requests and responses, by contrast, are passed as arguments themselves.
std::shared_ptr<KQQIPCInterface> JVQIPCManager::clientInterface() {
    using P = JVQIPCManagerClientProtocol;
    // Order in the table pairs nothing up; each selector is bound to the method pointer beside it,
    // so the two must be edited as one.
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<P, JVQIPCManagerClientRemote>(
        "JVQIPCManagerClientProtocol",
        {
            KQQIPCOperation("handleSessionStateChanged:", &P::handleSessionStateChanged),
            KQQIPCOperation("handleActiveDeviceSwitchStarted", &P::handleActiveDeviceSwitchStarted),
            KQQIPCOperation("handleMessageSendingAllowed", &P::handleMessageSendingAllowed),
            KQQIPCOperation("handleRequest:", &P::handleRequest),
            KQQIPCOperation("handleResponse:", &P::handleResponse),
            KQQIPCOperation("handleSentMessageWithIdentifier:error:", &P::handleSentMessageWithIdentifierError),
            KQQIPCOperation("handleApplicationContextWithPairingID:", &P::handleApplicationContextWithPairingID),
            KQQIPCOperation("handleIncomingFileWithPairingID:", &P::handleIncomingFileWithPairingID),
            KQQIPCOperation("handleFileResultWithPairingID:", &P::handleFileResultWithPairingID),
            KQQIPCOperation("handleIncomingUserInfoWithPairingID:", &P::handleIncomingUserInfoWithPairingID),
            KQQIPCOperation("handleUserInfoResultWithPairingID:", &P::handleUserInfoResultWithPairingID),
            KQQIPCOperation("invalidateConnection", &P::invalidateConnection),
        }));
    return iface;
}
