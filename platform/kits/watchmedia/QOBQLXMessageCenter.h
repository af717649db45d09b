#pragma once
// The watch-media message centre: typed messages over the device-link
// service "com.orvane.private.meltra.razorezav". Incoming messages reach the
// handler registered for their type (on the centre's queue) once handling
// has started; unknown types are dropped with a line. Each send returns the
// message identifier (none when the link refused it); its delivery outcome
// reaches the delegate with the link's error (code 23: the watch gave up on
// it; 24: replaced by a newer message of its queue-one identifier).
//
// Priorities: 1 urgent, 2 default, 3 sync. Time-outs are seconds.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/devicelink/QLXService.h"

inline constexpr const char* QOBRazorezavServiceName = "com.orvane.private.meltra.razorezav";
inline constexpr double QOBStateMessageTimeout = 30;
inline constexpr double QOBCommandMessageTimeout = 15;
double QOBMaximumMessageTimeout();

struct QOBQLXIncomingMessage {
    uint16_t type = 0;
    KQData data;
    std::string identifier;
    QLXMessageContextRef context;  // none for messages made in tests
};

class QOBQLXMessageCenter;
class QOBQLXMessageCenterDelegate {
public:
    virtual ~QOBQLXMessageCenterDelegate() = default;
    virtual void messageCenterMessageWithIdentifierDidSendWithSuccessError(QOBQLXMessageCenter* center,
                                                                           const std::string& identifier, bool success,
                                                                           const KQErrorRef& error) = 0;
};

class QOBQLXMessageCenter : public QLXServiceDelegate, public std::enable_shared_from_this<QOBQLXMessageCenter> {
public:
    using Handler = std::function<void(const QOBQLXIncomingMessage&)>;

    static std::shared_ptr<QOBQLXMessageCenter> new_();
    ~QOBQLXMessageCenter() override;

    void setDelegate(std::weak_ptr<QOBQLXMessageCenterDelegate> delegate);
    void setMessageHandlerForIncomingMessagesOfType(Handler handler, uint16_t type);
    void startHandlingMessages();
    // An incoming message as the link hands it over (tests give their own).
    void receiveIncomingMessage(const QOBQLXIncomingMessage& message);

    virtual std::optional<std::string> sendMessageWithProtobufDataMessageTypePriorityTimeoutBypassCoupraSkipStorageExpectReplyQueueOneIdentifier(
        const KQData& data, uint16_t type, int64_t priority, double timeout, bool bypassCoupra, bool skipStorage,
        bool expectReply, const std::optional<std::string>& queueOneIdentifier);
    virtual std::optional<std::string> sendMessageWithProtobufDataMessageTypePriorityTimeoutBypassCoupraSkipStorageInReplyTo(
        const KQData& data, uint16_t type, int64_t priority, double timeout, bool bypassCoupra, bool skipStorage,
        const QOBQLXIncomingMessage& inReplyTo);

    // QLXServiceDelegate
    void serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef& service, const QLXAccountRef& account,
                                                         const std::string& identifier, bool success,
                                                         const KQErrorRef& error) override;
    void serviceAccountIncomingUnhandledProtobufFromIDContext(const QLXServiceRef& service,
                                                              const QLXAccountRef& account,
                                                              const QLXProtobufRef& protobuf,
                                                              const std::string& fromID,
                                                              const QLXMessageContextRef& context) override;

protected:
    // Tests record sends without a link.
    explicit QOBQLXMessageCenter(bool withLink);
    // The delegate, for a recording centre's own outcomes.
    void tellDelegate(const std::string& identifier, bool success, const KQErrorRef& error);

private:
    std::optional<std::string> send(const KQData& data, uint16_t type, bool isResponse, int64_t priority,
                                    KQDictionary options);

    KQQueueRef queue_;
    QLXServiceRef service_;
    std::mutex mutex_;
    std::weak_ptr<QOBQLXMessageCenterDelegate> delegate_;
    std::map<uint16_t, Handler> handlers_;
    bool started_ = false;
};
