#pragma once
// The relay's only road to the update daemon on the active watch: binary
// property-list messages on the device-link service
// "com.orvane.private.meltra.otaupdate", with their send results, replies
// matched by identifier, and handlers by message type.
//
// State lives on `queue`; every handler, completion, reply and disconnection
// block runs on `callbackQueue`, so blocks may call the public operations
// again. The public operations (but isConnected) must not be called on
// `queue`.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/devicelink/QLXService.h"
#include "platform/dispatch/KQQueue.h"

inline constexpr const char* QWZMessageEndpointServiceName = "com.orvane.private.meltra.otaupdate";
inline constexpr const char* QWZMessageEndpointQueueLabel = "com.orvane.swrelay.QWZMessageEndpoint";
inline constexpr const char* QWZMessageEndpointCallbackQueueLabel = "com.orvane.swrelayd.QWZMessageEndpoint.callback";

// Without a time-out: 90 s for critical sends (priority 300), an hour otherwise (200).
inline constexpr double QWZCriticalMessageTimeout = 90.0;
inline constexpr double QWZNonCriticalMessageTimeout = 3600.0;

// The incoming message and the identifier a reply to it is sent to.
using QWZMessageHandler = std::function<void(const KQDictionary& message, const std::string& identifier)>;
using QWZMessageCompletion = std::function<void(const KQErrorRef& error)>;
// The reply dictionary (none on failure) and the error.
using QWZMessageReply = std::function<void(const std::optional<KQDictionary>& reply, const KQErrorRef& error)>;
using QWZDisconnectionBlock = std::function<void()>;

// What the rest of the relay uses of the endpoint. A message of nullopt is a
// nil message; an empty identifier is none.
class QWZMessageEndpointProtocol {
public:
    virtual ~QWZMessageEndpointProtocol() = default;

    virtual void resume() = 0;
    virtual void suspend() = 0;
    virtual void sendMessageIsCriticalCompletion(const std::optional<KQDictionary>& message, bool isCritical,
                                                 QWZMessageCompletion completion) = 0;
    virtual void sendMessageIsCriticalUseTimeoutCompletion(const std::optional<KQDictionary>& message, bool isCritical,
                                                           std::optional<double> timeout,
                                                           QWZMessageCompletion completion) = 0;
    virtual void sendMessageIsCriticalWithReply(const std::optional<KQDictionary>& message, bool isCritical,
                                                QWZMessageReply reply) = 0;
    virtual void sendMessageIsCriticalUseTimeoutWithReply(const std::optional<KQDictionary>& message, bool isCritical,
                                                          std::optional<double> timeout, QWZMessageReply reply) = 0;
    virtual void sendReplyToMessageIsCritical(const KQDictionary& reply, const std::string& identifier,
                                              bool isCritical) = 0;
    virtual void sendErrorReplyToMessageIsCritical(const KQErrorRef& error, const std::string& identifier,
                                                   bool isCritical) = 0;
    virtual void setHandlerForMessagesOfType(QWZMessageHandler handler, const std::string& type) = 0;
    virtual void setHandlerForMessagesOfTypes(QWZMessageHandler handler, const std::vector<std::string>& types) = 0;
    virtual void executeBlockWhenDisconnected(QWZDisconnectionBlock block) = 0;
    virtual bool isConnected() const = 0;
};

class QWZMessageEndpoint : public KQObject, public QWZMessageEndpointProtocol, public QLXServiceDelegate {
    KQ_CLASS(QWZMessageEndpoint, KQObject)

public:
    // One process-wide endpoint, made on first use; the daemon makes its own with init.
    static std::shared_ptr<QWZMessageEndpoint> sharedEndpoint();
    // Delivers nothing until resume.
    static std::shared_ptr<QWZMessageEndpoint> init();
    ~QWZMessageEndpoint() override;

    void resume() override;
    void suspend() override;
    void sendMessageIsCriticalCompletion(const std::optional<KQDictionary>& message, bool isCritical,
                                         QWZMessageCompletion completion) override;
    void sendMessageIsCriticalUseTimeoutCompletion(const std::optional<KQDictionary>& message, bool isCritical,
                                                   std::optional<double> timeout,
                                                   QWZMessageCompletion completion) override;
    void sendMessageIsCriticalWithReply(const std::optional<KQDictionary>& message, bool isCritical,
                                        QWZMessageReply reply) override;
    void sendMessageIsCriticalUseTimeoutWithReply(const std::optional<KQDictionary>& message, bool isCritical,
                                                  std::optional<double> timeout, QWZMessageReply reply) override;
    void sendReplyToMessageIsCritical(const KQDictionary& reply, const std::string& identifier,
                                      bool isCritical) override;
    // Nothing is sent when `identifier` is empty.
    void sendErrorReplyToMessageIsCritical(const KQErrorRef& error, const std::string& identifier,
                                           bool isCritical) override;
    // Replaces an earlier handler of the type; in force when the call returns.
    void setHandlerForMessagesOfType(QWZMessageHandler handler, const std::string& type) override;
    void setHandlerForMessagesOfTypes(QWZMessageHandler handler, const std::vector<std::string>& types) override;
    // At once when the watch is not connected now; a null block is ignored.
    void executeBlockWhenDisconnected(QWZDisconnectionBlock block) override;
    // Any queue: whether the service's default paired device is connected.
    bool isConnected() const override;

    const KQQueueRef& queue() const { return queue_; }
    const KQQueueRef& callbackQueue() const { return callbackQueue_; }
    const QLXServiceRef& service() const { return service_; }

    // Open keep-alive transactions of every endpoint in the process.
    static int64_t transactionCount();

    // Device-link delegate, on `queue`.
    void serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef& service, const QLXAccountRef& account,
                                                         const std::string& identifier, bool success,
                                                         const KQErrorRef& error) override;
    void serviceAccountIncomingDataFromIDContext(const QLXServiceRef& service, const QLXAccountRef& account,
                                                 const KQData& data, const std::string& fromID,
                                                 const QLXMessageContextRef& context) override;
    void serviceConnectedDevicesChanged(const QLXServiceRef& service,
                                        const std::vector<QLXDeviceRef>& devices) override;

    // The sending core, on `queue`: the new message's identifier, or nullopt
    // with `error` set.
    std::optional<std::string> _sendMessageReplyingToExpectingResponseUseTimeoutIsCriticalError(
        const std::optional<KQDictionary>& message, const std::string& replyingTo, bool expectsResponse,
        std::optional<double> timeout, bool isCritical, KQErrorRef* error);

    class Transaction;

protected:
    QWZMessageEndpoint();

private:

    void _sendMessageIsCriticalUseTimeoutCompletion(const std::optional<KQDictionary>& message, bool isCritical,
                                                    std::optional<double> timeout, QWZMessageCompletion completion);
    void _sendMessageIsCriticalUseTimeoutWithReply(const std::optional<KQDictionary>& message, bool isCritical,
                                                   std::optional<double> timeout, QWZMessageReply reply);
    void _sendReplyToMessageIsCritical(const KQDictionary& reply, const std::string& identifier, bool isCritical);
    void _sendErrorReplyToMessageIsCritical(const KQErrorRef& error, const std::string& identifier, bool isCritical);
    void _checkConnectivityForQueuedDisconnectedBlocks();

    // Runs `work` on `queue` holding a transaction named `operation`.
    void onQueue(const char* operation, int place, std::function<void(QWZMessageEndpoint&)> work);
    // Runs `block` on `callbackQueue` holding a transaction.
    void onCallbackQueue(const char* operation, int place, std::function<void()> block);
    void assertNotOnQueue() const;
    std::shared_ptr<QWZMessageEndpoint> self();

    std::map<std::string, QWZMessageHandler> messageHandlers_;
    std::map<std::string, QWZMessageCompletion> pendingMessageCompletions_;
    std::map<std::string, QWZMessageReply> pendingMessageReplies_;
    std::optional<std::vector<QWZDisconnectionBlock>> queuedDisconnectionBlock_;
    QLXServiceRef service_;
    KQQueueRef queue_;
    KQQueueRef callbackQueue_;
};
