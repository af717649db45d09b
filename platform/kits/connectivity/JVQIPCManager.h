/*
 * Declares the two directions of one connection as a pair of abstract protocols and gives each a
 * remote proxy that turns typed method calls into named IPC operations. A caller holds a protocol
 * pointer; when the object behind it is a proxy, each override hands its operation name and
 * arguments to `call`. Outcomes come back in two ways: through a reply function passed with the
 * call, or through a later call in the other direction. JVQIPCManager supplies the interface
 * descriptions that both ends set on their connection.
 */
#pragma once

// The connectivity framework's interfaces on the service "com.orvane.jvd":
// an app calls the daemon through JVQIPCManagerDaemonProtocol and the daemon
// calls the app back through JVQIPCManagerClientProtocol.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQURL.h"
#include "platform/ipc/KQQIPCInterface.h"
#include "platform/kits/connectivity/JVConnectivity.h"
#include "platform/kits/connectivity/JVSessionTransfers.h"

class JVQIPCManagerDaemonProtocol {
public:
    using ErrorReply = std::function<void(KQErrorRef)>;
    // Virtual, so that deleting an implementation or a proxy through a protocol pointer runs the
    // full destructor.
    virtual ~JVQIPCManagerDaemonProtocol() = default;
    // The method returns void, so the outcome arrives through `reply` and not at the call site.
    // `pairingID` is optional: std::nullopt and an empty string are different values, and the
    // proxy passes either on unchanged.
    virtual void sessionReadyForInitialStateForClientPairingIDSupportsActiveDeviceSwitchWithErrorHandler(
        std::optional<std::string> pairingID, bool supportsActiveDeviceSwitch, ErrorReply reply) = 0;
    // Reply: accepted, may send more.
    virtual void sendMessageClientPairingIDAcceptanceHandler(std::shared_ptr<JVMessage> message,
                                                             std::optional<std::string> pairingID,
                                                             std::function<void(bool, bool)> reply) = 0;
    // The context is already encoded bytes here, so this signature says nothing about its shape.
    // In the other direction handleApplicationContextWithPairingID carries a pairing ID and no
    // bytes.
    virtual void updateApplicationContextClientPairingIDErrorHandler(KQData context,
                                                                     std::optional<std::string> pairingID,
                                                                     ErrorReply reply) = 0;
    // The token travels beside the transfer, not inside it, so the caller must keep the two in
    // step. JVCheckFileAndConsumeSandboxTokenForProcessID compares the whole token with the file's
    // resolved path, so a token made for another file yields handle 0.
    virtual void transferFileSandboxTokenClientPairingIDErrorHandler(std::shared_ptr<JVSessionFileTransfer> transfer,
                                                                     KQData sandboxToken,
                                                                     std::optional<std::string> pairingID,
                                                                     ErrorReply reply) = 0;
    // The path is a separate argument because the transfer's own encoding has no field for it:
    // encodeWithCoder writes the identifiers, the data and the complication flag, but no file
    // location.
    virtual void transferUserInfoWithURLClientPairingIDErrorHandler(
        std::shared_ptr<JVSessionUserInfoTransfer> transfer, std::string url, std::optional<std::string> pairingID,
        ErrorReply reply) = 0;
    // Takes no reply and no pairing ID: the identifier alone has to pick out the send.
    virtual void cancelSendWithIdentifier(std::string identifier) = 0;
    virtual void cancelAllOutstandingMessages() = 0;
    // The four acknowledge calls share one signature, so using the wrong one still compiles; the
    // operation name alone tells files from user infos and incoming items from results. None takes
    // a reply, so the caller gets no confirmation from the call itself.
    virtual void acknowledgeFileIndexWithIdentifierClientPairingID(std::string identifier,
                                                                   std::optional<std::string> pairingID) = 0;
    virtual void acknowledgeFileResultIndexWithIdentifierClientPairingID(std::string identifier,
                                                                         std::optional<std::string> pairingID) = 0;
    virtual void acknowledgeUserInfoIndexWithIdentifierClientPairingID(std::string identifier,
                                                                       std::optional<std::string> pairingID) = 0;
    virtual void acknowledgeUserInfoResultIndexWithIdentifierClientPairingID(std::string identifier,
                                                                             std::optional<std::string> pairingID) = 0;
};

// None of these methods takes a reply function, unlike several on the daemon protocol. Whatever
// the app has to say in answer needs a call of its own on the daemon protocol.
class JVQIPCManagerClientProtocol {
public:
    virtual ~JVQIPCManagerClientProtocol() = default;
    virtual void handleSessionStateChanged(std::shared_ptr<JVSessionState> state) = 0;
    virtual void handleActiveDeviceSwitchStarted() = 0;
    virtual void handleMessageSendingAllowed() = 0;
    virtual void handleRequest(std::shared_ptr<JVMessageRequest> request) = 0;
    // Responses need this separate call because the reply of sendMessage carries two booleans and
    // has no room for a message.
    virtual void handleResponse(std::shared_ptr<JVMessageResponse> response) = 0;
    // The identifier is what lets the app match the report to one of its messages, as the message
    // itself is not sent back.
    virtual void handleSentMessageWithIdentifierError(std::string identifier, KQErrorRef error) = 0;
    // This and the next four calls are notices: they name a pairing but carry no content,
    // identifier or count, so the receiver must get the content some other way. The pairing ID is
    // a plain string here, so it cannot be left out as in the daemon calls.
    virtual void handleApplicationContextWithPairingID(std::string pairingID) = 0;
    virtual void handleIncomingFileWithPairingID(std::string pairingID) = 0;
    virtual void handleFileResultWithPairingID(std::string pairingID) = 0;
    virtual void handleIncomingUserInfoWithPairingID(std::string pairingID) = 0;
    virtual void handleUserInfoResultWithPairingID(std::string pairingID) = 0;
    // The daemon asks the app (an app extension) to drop the connection.
    virtual void invalidateConnection() = 0;
};

// Each end sets both interfaces, in opposite roles. The app end in JVTestAppClient exports
// clientInterface and sets daemonInterface as the remote one; swapping them would describe each
// direction by the wrong protocol.
class JVQIPCManager {
public:
    // Exported by the daemon.
    static std::shared_ptr<KQQIPCInterface> daemonInterface();
    // Exported by the app.
    static std::shared_ptr<KQQIPCInterface> clientInterface();
};

// Each operation string has one colon per argument, and `call` gets the arguments in the same
// order. For example, "transferFile:sandboxToken:clientPairingID:errorHandler:" has four colons
// and takes t, k, p and r. The string is a plain literal, so renaming a method or reordering its
// parameters does not update it.
class JVQIPCManagerDaemonRemote : public KQQIPCRemoteProxy<JVQIPCManagerDaemonProtocol> {
public:
    void sessionReadyForInitialStateForClientPairingIDSupportsActiveDeviceSwitchWithErrorHandler(
        std::optional<std::string> p, bool s, ErrorReply r) override {
        // The reply goes last, in the place of the handler part of the name. It is moved because
        // this by-value parameter is not used again.
        call("sessionReadyForInitialStateForClientPairingID:supportsActiveDeviceSwitch:withErrorHandler:", p, s,
             std::move(r));
    }
    void sendMessageClientPairingIDAcceptanceHandler(std::shared_ptr<JVMessage> m, std::optional<std::string> p,
                                                     std::function<void(bool, bool)> r) override {
        call("sendMessage:clientPairingID:acceptanceHandler:", m, p, std::move(r));
    }
    void updateApplicationContextClientPairingIDErrorHandler(KQData c, std::optional<std::string> p,
                                                             ErrorReply r) override {
        call("updateApplicationContext:clientPairingID:errorHandler:", c, p, std::move(r));
    }
    void transferFileSandboxTokenClientPairingIDErrorHandler(std::shared_ptr<JVSessionFileTransfer> t, KQData k,
                                                             std::optional<std::string> p, ErrorReply r) override {
        call("transferFile:sandboxToken:clientPairingID:errorHandler:", t, k, p, std::move(r));
    }
    void transferUserInfoWithURLClientPairingIDErrorHandler(std::shared_ptr<JVSessionUserInfoTransfer> t,
                                                            std::string u, std::optional<std::string> p,
                                                            ErrorReply r) override {
        call("transferUserInfo:withURL:clientPairingID:errorHandler:", t, u, p, std::move(r));
    }
    void cancelSendWithIdentifier(std::string i) override { call("cancelSendWithIdentifier:", i); }
    // No arguments, so the name has no colon.
    void cancelAllOutstandingMessages() override { call("cancelAllOutstandingMessages"); }
    void acknowledgeFileIndexWithIdentifierClientPairingID(std::string i, std::optional<std::string> p) override {
        call("acknowledgeFileIndexWithIdentifier:clientPairingID:", i, p);
    }
    void acknowledgeFileResultIndexWithIdentifierClientPairingID(std::string i, std::optional<std::string> p) override {
        call("acknowledgeFileResultIndexWithIdentifier:clientPairingID:", i, p);
    }
    void acknowledgeUserInfoIndexWithIdentifierClientPairingID(std::string i, std::optional<std::string> p) override {
        call("acknowledgeUserInfoIndexWithIdentifier:clientPairingID:", i, p);
    }
    void acknowledgeUserInfoResultIndexWithIdentifierClientPairingID(std::string i,
                                                                     std::optional<std::string> p) override {
        call("acknowledgeUserInfoResultIndexWithIdentifier:clientPairingID:", i, p);
    }
};

// Follows the same naming rule as the daemon proxy, but with no reply functions to pass.
// JVTestAppClient records the calls under these same strings, so a changed name here must be
// changed there too.
class JVQIPCManagerClientRemote : public KQQIPCRemoteProxy<JVQIPCManagerClientProtocol> {
public:
    void handleSessionStateChanged(std::shared_ptr<JVSessionState> s) override { call("handleSessionStateChanged:", s); }
    void handleActiveDeviceSwitchStarted() override { call("handleActiveDeviceSwitchStarted"); }
    void handleMessageSendingAllowed() override { call("handleMessageSendingAllowed"); }
    void handleRequest(std::shared_ptr<JVMessageRequest> m) override { call("handleRequest:", m); }
    void handleResponse(std::shared_ptr<JVMessageResponse> m) override { call("handleResponse:", m); }
    void handleSentMessageWithIdentifierError(std::string i, KQErrorRef e) override {
        // Two arguments under one name: the colon after "Identifier" takes the identifier, the one
        // after "error" the error.
        call("handleSentMessageWithIdentifier:error:", i, e);
    }
    void handleApplicationContextWithPairingID(std::string p) override {
        call("handleApplicationContextWithPairingID:", p);
    }
    void handleIncomingFileWithPairingID(std::string p) override { call("handleIncomingFileWithPairingID:", p); }
    void handleFileResultWithPairingID(std::string p) override { call("handleFileResultWithPairingID:", p); }
    void handleIncomingUserInfoWithPairingID(std::string p) override { call("handleIncomingUserInfoWithPairingID:", p); }
    void handleUserInfoResultWithPairingID(std::string p) override { call("handleUserInfoResultWithPairingID:", p); }
    // The proxy only sends the request; the connection is ended by the receiver, as
    // JVTestAppClient::invalidateConnection does on its own end.
    void invalidateConnection() override { call("invalidateConnection"); }
};
