#pragma once

// The request library's wire frames and records, shared by both flavours of
// its message center (photos: persistent contexts and files; camera:
// per-request reply handlers).
//
// Request frame: message id (16 bits, little-endian), priority byte, body.
// Response frame: message id, body. Whether bytes are a response is told by
// the device-link context (an incoming-response identifier), not by them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQException.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "platform/core/KQValue.h"
#include "platform/devicelink/QLXProtobuf.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/log/KQLog.h"
#include "platform/proto/WPCodable.h"

class KQOSTransaction;
class ZEKOutgoingResponse;

inline constexpr const char ZEKErrorDomain[] = "ZEKErrorDomain";
inline constexpr const char ZEKContextErrorKey[] = "ZEKContext";
inline constexpr const char ZEKFileMessageIDKey[] = "_id";
inline constexpr double ZEKDefaultContextLifetime = 3600.0;

enum class ZEKErrorCode : int64_t {
    TimedOut = 2,
    SendFailedWithoutError = 3,
    UndecodableResponse = 4,
    NoResponseClass = 5,
};

enum class ZEKFlavour { Photos, Camera };

// Mistakes of the daemon's own code, refused at once on the caller's thread
// (camera flavour). Raised only on the caller's side of a queue.
inline constexpr const char ZEKMisuseException[] = "ZEKMisuseException";
#define ZEK_MISUSE(fmt, ...) KQ_RAISE(ZEKMisuseException, fmt __VA_OPT__(, ) __VA_ARGS__)

// The device-link priority of a library priority.
int64_t ZEKDeviceLinkPriority(uint64_t libraryPriority, ZEKFlavour flavour);

struct ZEKFrame {
    uint16_t messageID = 0;
    uint8_t priority = 0;  // requests only
    KQData body;
};
KQData ZEKRequestFrame(uint16_t messageID, uint64_t priority, const KQData& body);
KQData ZEKResponseFrame(uint16_t messageID, const KQData& body);
// None for a request shorter than 3 bytes or a response shorter than 2.
std::optional<ZEKFrame> ZEKParseRequestFrame(const KQData& bytes);
std::optional<ZEKFrame> ZEKParseResponseFrame(const KQData& bytes);

// A message of `cls` read from bytes; none without a class or when they do not parse.
std::shared_ptr<WPCodable> ZEKDecodeMessage(const KQClass* cls, const KQData& bytes);

class ZEKPBMapping : public KQObject {
    KQ_CLASS(ZEKPBMapping, KQObject)

public:
    static std::shared_ptr<ZEKPBMapping> initWithRequestClassResponseClass(const KQClass* request, const KQClass* response);
    const KQClass* requestClass() const { return requestClass_; }
    const KQClass* responseClass() const { return responseClass_; }

protected:
    ZEKPBMapping() = default;

private:
    const KQClass* requestClass_ = nullptr;
    const KQClass* responseClass_ = nullptr;
};

// What records need of the center that made or received them.
class ZEKMessageCenterBase : public KQObject {
    KQ_CLASS(ZEKMessageCenterBase, KQObject)

public:
    virtual std::shared_ptr<ZEKPBMapping> _pbMappingForMessageID(uint16_t messageID) const = 0;
    virtual void _sendResponse(const std::shared_ptr<ZEKOutgoingResponse>& response) = 0;
    virtual ZEKFlavour flavour() const { return ZEKFlavour::Photos; }
    // Camera flavour: what a request's reply timer and invalidation need.
    virtual void _handleErrorForRequest(const KQErrorRef&, const std::shared_ptr<class ZEKOutgoingRequest>&) {}
    virtual void _invalidateOutgoingRequest(const std::shared_ptr<class ZEKOutgoingRequest>&) {}
    virtual KQQueueRef _queue() const { return nullptr; }
    virtual KQLogHandle _log() const { return {}; }

protected:
    ZEKMessageCenterBase() = default;
};

class ZEKOutgoingRequest : public KQObject {
    KQ_CLASS(ZEKOutgoingRequest, KQObject)

public:
    using DataHandler = std::function<void(const KQData&)>;
    using MessageHandler = std::function<void(const std::shared_ptr<WPCodable>&)>;
    using ErrorHandler = std::function<void(const KQErrorRef&)>;
    using SentHandler = std::function<void()>;

    static std::shared_ptr<ZEKOutgoingRequest> init();
    static std::shared_ptr<ZEKOutgoingRequest> requestWithMessageID(uint16_t messageID);
    // Camera flavour: priority 1, and an OS transaction held until the request is released.
    static std::shared_ptr<ZEKOutgoingRequest> request();
    ~ZEKOutgoingRequest() override;

    // Camera flavour. Stops the reply timer and has the center forget the
    // request: nothing is called for it afterwards.
    void invalidate();
    void startReplyTimer();
    void invalidateReplyTimer();
    void _replyTimerDidTimeout();
    // Sets `responseHandler` to a wrapper that decodes the body with the
    // response class mapped for the id (code 4 when it does not decode, code 5
    // without a class).
    void setPbResponseHandler(MessageHandler handler);
    const MessageHandler& pbResponseHandler() const { return pbResponseHandler_; }

    // Also sets `data` to its encoding now.
    void setPbRequest(std::shared_ptr<WPCodable> request);
    const std::shared_ptr<WPCodable>& pbRequest() const { return pbRequest_; }
    std::string description() const override;

    KQData data;
    uint16_t messageID = 0;
    std::string qlxIdentifier;
    uint64_t priority = 0;
    double sendTimeout = 0;
    double responseTimeout = 0;  // 0: 3600 s
    KQDictionary persistentUserInfo;
    bool doNotCompress = false;
    bool queueOnly1 = false;
    std::weak_ptr<ZEKMessageCenterBase> messageCenter;
    // Camera flavour.
    std::shared_ptr<class KQTimerSource> replyTimer;
    DataHandler responseHandler;  // its presence makes the request expect a response
    ErrorHandler errorHandler;
    SentHandler didSendHandler;
    double replyTimeout = 0;  // 0: no reply timer
    bool fireAndForget = false;
    bool sendQueued = false;  // between sendRequest and its send call
    // Set by invalidate on any thread; the center's queue reads it before it
    // files the request or calls one of its handlers.
    std::atomic<bool> invalidated{false};

protected:
    ZEKOutgoingRequest() = default;

private:
    std::shared_ptr<WPCodable> pbRequest_;
    MessageHandler pbResponseHandler_;
    std::shared_ptr<KQOSTransaction> transaction_;
};

class ZEKOutgoingResponse : public KQObject {
    KQ_CLASS(ZEKOutgoingResponse, KQObject)

public:
    // Holds an OS transaction until it is released.
    static std::shared_ptr<ZEKOutgoingResponse> init();
    ~ZEKOutgoingResponse() override;

    // Encodes the message object when one is held, then hands the response to its request's center.
    void send();
    // Camera flavour: refuses a message not of the response class mapped for
    // the request's id, and sets `data` to its encoding at once.
    void setPbResponse(std::shared_ptr<WPCodable> response);
    const std::shared_ptr<WPCodable>& pbResponse() const { return pbResponse_; }
    bool isSent() const { return sent; }
    std::string description() const override;

    std::weak_ptr<class ZEKIncomingRequest> request;
    KQData data;
    uint64_t priority = 0;
    double sendTimeout = 0;
    KQDictionary persistentUserInfo;
    bool doNotCompress = false;
    bool sent = false;
    std::string qlxIdentifier;
    // Camera flavour.
    std::function<void(const KQErrorRef&)> errorHandler;
    std::function<void()> didSendHandler;
    bool fireAndForget = false;

protected:
    ZEKOutgoingResponse() = default;

private:
    std::shared_ptr<WPCodable> pbResponse_;
    std::shared_ptr<KQOSTransaction> transaction_;
};

class ZEKIncomingRequest : public KQObject {
    KQ_CLASS(ZEKIncomingRequest, KQObject)

public:
    static std::shared_ptr<ZEKIncomingRequest> init();
    // Camera flavour: released while the peer still waits for the response is
    // a misuse, reported with a fault-level line on `log`.
    static std::shared_ptr<ZEKIncomingRequest> initMustBeAnswered(KQLogHandle log);
    ~ZEKIncomingRequest() override;

    // A new response at this request's priority, pointing back here.
    void configureResponse();
    // Decoded on first use with the center's mapping; none (and asked again
    // next time) without a mapping or when the body does not parse.
    std::shared_ptr<WPCodable> pbRequest();
    void setPbRequest(std::shared_ptr<WPCodable> request) { pbRequest_ = std::move(request); }
    std::string description() const override;

    std::weak_ptr<ZEKMessageCenterBase> messageCenter;
    uint16_t messageID = 0;
    std::string qlxIdentifier;
    KQData data;
    uint64_t priority = 0;
    bool expectsResponse = false;
    std::shared_ptr<ZEKOutgoingResponse> response;
    std::shared_ptr<QLXMessageContext> context;

protected:
    ZEKIncomingRequest() = default;

private:
    std::shared_ptr<WPCodable> pbRequest_;
    std::optional<KQLogHandle> mustBeAnswered_;
};

class ZEKIncomingResponse : public KQObject {
    KQ_CLASS(ZEKIncomingResponse, KQObject)

public:
    static std::shared_ptr<ZEKIncomingResponse> init();
    std::string description() const override;

    uint16_t messageID = 0;
    KQData data;
    std::string qlxIdentifier;
    std::string requestQLXIdentifier;
    KQDate requestSent;
    KQDictionary requestPersistentUserInfo;
    std::shared_ptr<QLXMessageContext> context;
    std::shared_ptr<WPCodable> pbResponse;

protected:
    ZEKIncomingResponse() = default;
};

class ZEKMessagePersistentContext : public KQObject, public KQSecureCoding {
    KQ_CLASS(ZEKMessagePersistentContext, KQObject)

public:
    static std::shared_ptr<ZEKMessagePersistentContext> init();
    static std::shared_ptr<ZEKMessagePersistentContext> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    // The classes the user info may hold.
    static KQClassSet userInfoClasses();
    bool isFromRequest() const { return fromRequest; }
    bool isFromFile() const { return fromFile; }
    std::string description() const override;

    uint16_t messageID = 0;
    std::string qlxIdentifier;
    KQDictionary userInfo;
    KQDate date;
    bool fromRequest = false;
    bool fromFile = false;
    std::optional<std::string> filePath;
    bool shouldUnlinkFile = false;

protected:
    ZEKMessagePersistentContext() = default;
};

class ZEKOutgoingFile : public KQObject {
    KQ_CLASS(ZEKOutgoingFile, KQObject)

public:
    // Priority 2, time-out the service's maximum.
    static std::shared_ptr<ZEKOutgoingFile> init();

    uint16_t messageID = 0;
    uint64_t priority = 2;
    std::optional<KQURL> URL;
    KQDictionary metadata;
    double timeout;
    KQDictionary persistentUserInfo;
    bool unlinkWhenSent = false;

protected:
    ZEKOutgoingFile();
};

class ZEKIncomingFile : public KQObject {
    KQ_CLASS(ZEKIncomingFile, KQObject)

public:
    // Links (else copies) the delivered file to a private name in `directory`
    // ("incoming-<UUID>[.<ext>]"); without either the record has no URL.
    static std::shared_ptr<ZEKIncomingFile> initWithQLXURL(const KQURL& deliveredURL, const std::string& directory);
    ~ZEKIncomingFile() override;

    // Deletes the private file, when there is one.
    void unlinkURL();
    // The extension the private name takes: the inner one of "x.jpg.tmp"; only 1 to 8 letters or digits.
    static std::string privateExtensionForPath(const std::string& path);

    uint16_t messageID = 0;
    std::optional<KQURL> URL;
    KQDictionary metadata;
    std::shared_ptr<QLXMessageContext> context;

protected:
    ZEKIncomingFile() = default;

private:
    std::shared_ptr<KQOSTransaction> transaction_;
};

// The error a per-id error handler gets: a copy of `error` with "ZEKContext" added.
KQErrorRef ZEKErrorWithContext(const KQErrorRef& error, const std::shared_ptr<ZEKMessagePersistentContext>& context);
KQErrorRef ZEKMakeError(ZEKErrorCode code);
