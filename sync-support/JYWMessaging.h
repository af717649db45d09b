#pragma once

// Typed messages over one device-link service. Payload messages travel as
// one frame (type and payload, lengths as 32-bit little-endian); files travel
// as resources with the type in their metadata. Incoming messages go to the
// handler registered for their type; replies go to the sender's response
// handler. Created suspended: register handlers, then resume().

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/devicelink/QLXService.h"
#include "platform/dispatch/KQQueue.h"
#include "sync-support/JYWLog.h"
#include "sync-support/JYWMessage.h"

// How long a response handler waits for its reply.
inline constexpr double JYWMessagingResponseTimeout = 600.0;

class JYWMessaging : public KQObject, public QLXServiceDelegate {
    KQ_CLASS(JYWMessaging, KQObject)

public:
    using Handler = std::function<void(const std::shared_ptr<JYWMessage>& message)>;
    using Completion = std::function<void(const KQErrorRef& error, const std::optional<std::string>& identifier)>;

    static std::shared_ptr<JYWMessaging> initWithQLXServiceNameLogging(const std::string& serviceName,
                                                                      std::shared_ptr<JYWLogFacility> logging);
    // Logs nothing.
    static std::shared_ptr<JYWMessaging> initWithQLXServiceName(const std::string& serviceName);

    // Before resume(); a second registration of a type replaces the first.
    void registerMessageTypeHandler(const std::string& type, Handler handler);
    void resume();
    // 100 and 300 are kept; anything else means 200.
    void setPriority(int64_t priority);
    int64_t priority() const;
    void setCloudFallback(bool cloudFallback);
    bool cloudFallback() const;
    bool isSuspended() const;

    void sendMessageResponseHandlerCompletion(const std::shared_ptr<JYWMessage>& message, Handler responseHandler = {},
                                              Completion completion = {});
    void replyToCompletion(const std::shared_ptr<JYWMessage>& answer, const std::shared_ptr<JYWMessage>& received,
                           Completion completion = {});

    KQDictionary qlxOptions() const;
    void setQlxOptions(KQDictionary options);
    const QLXServiceRef& service() const { return service_; }
    const KQQueueRef& queue() const { return queue_; }

    // The frame, or nullopt when the type or payload is too long for its 32-bit length.
    static std::optional<KQData> _makeWireMessageTypeContent(const std::optional<std::string>& type,
                                                             const std::optional<KQData>& content);
    // nullptr when a declared length runs past the end of the data.
    static std::shared_ptr<JYWMessage> _makeMessageFromWireData(const KQData& frame);

    std::optional<std::string> _rawSendDataTypeResponseIdentifierError(const std::optional<KQData>& data,
                                                                       const std::optional<std::string>& type,
                                                                       const std::optional<std::string>& responseIdentifier,
                                                                       KQErrorRef* error);
    std::optional<std::string> _rawSendFileTypeResponseIdentifierError(const std::optional<std::string>& path,
                                                                       const std::optional<std::string>& type,
                                                                       const std::optional<std::string>& responseIdentifier,
                                                                       KQErrorRef* error);

    // Device-link delegate, on the queue.
    void serviceAccountIncomingDataFromIDContext(const QLXServiceRef& service, const QLXAccountRef& account,
                                                 const KQData& data, const std::string& fromID,
                                                 const QLXMessageContextRef& context) override;
    void serviceAccountIncomingResourceAtURLMetadataFromIDContext(const QLXServiceRef& service,
                                                                  const QLXAccountRef& account, const KQURL& url,
                                                                  const KQDictionary& metadata,
                                                                  const std::string& fromID,
                                                                  const QLXMessageContextRef& context) override;
    void serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef& service, const QLXAccountRef& account,
                                                         const std::string& identifier, bool success,
                                                         const KQErrorRef& error) override;

protected:
    explicit JYWMessaging(std::shared_ptr<JYWLogFacility> logging);

private:
    KQDictionary sendOptions(const std::optional<std::string>& responseIdentifier) const;
    void dispatchIncoming(const std::shared_ptr<JYWMessage>& message, const QLXMessageContextRef& context,
                          const std::string& transactionName);
    // Where a received file is linked; nullopt when it cannot be placed.
    std::optional<std::string> placeReceivedFile(const KQURL& url);
    template <class... Args>
    void log(KQLogLevel level, std::string_view format, const Args&... args) const {
        if (logFacility_) KQLogWrite(logFacility_->log(), level, format, args...);
    }

    // Queue only.
    std::map<std::string, Handler> outstanding_;
    // Written by the owner's thread, read on the queue.
    mutable std::mutex mutex_;
    std::map<std::string, Handler> handlers_;
    KQQueueRef queue_;
    QLXServiceRef service_;
    int64_t priority_ = QLXPriorityDefault;
    std::shared_ptr<JYWLogFacility> logFacility_;
    bool suspended_ = true;
    bool cloudFallback_ = false;
    KQDictionary qlxOptions_;
};
