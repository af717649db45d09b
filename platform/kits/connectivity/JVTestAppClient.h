#pragma once

// A thin phone-app end of the service "com.orvane.jvd" for tests and test
// tools: it exports the client interface, records every call the daemon
// makes, and hands out the daemon's proxy. Safe to read from any thread.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/connectivity/JVQIPCManager.h"

class JVTestAppClient : public KQObject, public JVQIPCManagerClientProtocol {
    KQ_CLASS(JVTestAppClient, KQObject)

public:
    // Takes a connection that is not yet resumed (a test's connectAs, or
    // initWithServiceName across processes), sets it up and resumes it.
    static std::shared_ptr<JVTestAppClient> initWithConnection(std::shared_ptr<KQQIPCConnection> connection);
    // Ends the connection.
    ~JVTestAppClient() override;

    const std::shared_ptr<KQQIPCConnection>& connection() const { return connection_; }
    // The daemon's proxy; errors are recorded as "error".
    std::shared_ptr<JVQIPCManagerDaemonProtocol> daemon();

    // The operation names of the daemon's calls, in arrival order
    // ("handleRequest:", …; "invalidated" when the connection ended).
    std::vector<std::string> calls() const;
    std::vector<std::shared_ptr<JVSessionState>> states() const;
    std::vector<std::shared_ptr<JVMessageRequest>> requests() const;
    std::vector<std::shared_ptr<JVMessageResponse>> responses() const;
    // handleSentMessageWithIdentifier:error: in order.
    std::vector<std::pair<std::string, KQErrorRef>> sentMessages() const;
    // The pairing IDs of the five content calls, as "<operation> <pairingID>".
    std::vector<std::string> contentCalls() const;
    // Runs (on the connection's queue) after each recorded call, with its name.
    void setOnCall(std::function<void(const std::string&)> onCall);

    void handleSessionStateChanged(std::shared_ptr<JVSessionState> state) override;
    void handleActiveDeviceSwitchStarted() override;
    void handleMessageSendingAllowed() override;
    void handleRequest(std::shared_ptr<JVMessageRequest> request) override;
    void handleResponse(std::shared_ptr<JVMessageResponse> response) override;
    void handleSentMessageWithIdentifierError(std::string identifier, KQErrorRef error) override;
    void handleApplicationContextWithPairingID(std::string pairingID) override;
    void handleIncomingFileWithPairingID(std::string pairingID) override;
    void handleFileResultWithPairingID(std::string pairingID) override;
    void handleIncomingUserInfoWithPairingID(std::string pairingID) override;
    void handleUserInfoResultWithPairingID(std::string pairingID) override;
    void invalidateConnection() override;

protected:
    JVTestAppClient() = default;

private:
    void record(const std::string& name, const std::function<void()>& keep = {});
    // A content call: recorded, and kept as "<name> <pairing ID>".
    void recordContent(const std::string& name, const std::string& pairingID);
    template <class T>
    T read(const T& member) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return member;
    }

    std::shared_ptr<KQQIPCConnection> connection_;
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<std::shared_ptr<JVSessionState>> states_;
    std::vector<std::shared_ptr<JVMessageRequest>> requests_;
    std::vector<std::shared_ptr<JVMessageResponse>> responses_;
    std::vector<std::pair<std::string, KQErrorRef>> sent_;
    std::vector<std::string> content_;
    std::function<void(const std::string&)> onCall_;
};
