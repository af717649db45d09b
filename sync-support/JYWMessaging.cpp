#include "sync-support/JYWMessaging.h"

#include <limits>

#include "platform/core/KQString.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/launch/KQOSTransaction.h"

namespace {

constexpr const char* kMetadataTypeKey = "msgType";
constexpr uint64_t kMaxFieldLength = std::numeric_limits<uint32_t>::max();

void appendLength(KQData& out, uint32_t length) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(length >> shift));
}

uint32_t readLength(const KQData& in, size_t offset) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | in[offset + static_cast<size_t>(i)];
    return value;
}

KQErrorRef invalidArguments(const std::string& reason) {
    return KQError::make(QLXErrorDomain, QLXErrorInvalidArguments, KQDictionary{{KQLocalizedDescriptionKey, reason}});
}

}  // namespace

// ---- JYWMessage ----------------------------------------------------------------

std::shared_ptr<JYWMessage> JYWMessage::initWithData(std::optional<KQData> data) {
    std::shared_ptr<JYWMessage> message(new JYWMessage());
    message->data_ = std::move(data);
    return message;
}

std::shared_ptr<JYWMessage> JYWMessage::initWithFile(std::optional<std::string> path) {
    std::shared_ptr<JYWMessage> message(new JYWMessage());
    message->path_ = std::move(path);
    return message;
}

// ---- creation and settings ---------------------------------------------------------

JYWMessaging::JYWMessaging(std::shared_ptr<JYWLogFacility> logging)
    : queue_(KQQueue::serial("JYWMessaging", KQQueueAttributes{.initiallySuspended = true})),
      logFacility_(std::move(logging)),
      qlxOptions_{{QLXSendMessageOptionTimeoutKey, 300.0},
                  {QLXSendMessageOptionEncryptPayloadKey, true},
                  {QLXSendMessageOptionBypassCoupraKey, false}} {}

std::shared_ptr<JYWMessaging> JYWMessaging::initWithQLXServiceNameLogging(const std::string& serviceName,
                                                                         std::shared_ptr<JYWLogFacility> logging) {
    std::shared_ptr<JYWMessaging> messaging(new JYWMessaging(std::move(logging)));
    messaging->service_ = QLXService::initWithService(serviceName);
    // The queue stays suspended, so nothing arrives before the handlers are in.
    messaging->service_->addDelegateQueue(kq::weakAs<QLXServiceDelegate>(messaging.get()), messaging->queue_);
    return messaging;
}

std::shared_ptr<JYWMessaging> JYWMessaging::initWithQLXServiceName(const std::string& serviceName) {
    return initWithQLXServiceNameLogging(serviceName, nullptr);
}

void JYWMessaging::registerMessageTypeHandler(const std::string& type, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[type] = std::move(handler);
}

void JYWMessaging::resume() {
    {
        std::lock_guard lock(mutex_);
        if (!suspended_) return;  // a second resume would unbalance the queue
        suspended_ = false;
    }
    queue_->resume();
}

void JYWMessaging::setPriority(int64_t priority) {
    std::lock_guard lock(mutex_);
    priority_ = (priority == QLXPrioritySync || priority == QLXPriorityUrgent) ? priority : QLXPriorityDefault;
}

int64_t JYWMessaging::priority() const {
    std::lock_guard lock(mutex_);
    return priority_;
}

void JYWMessaging::setCloudFallback(bool cloudFallback) {
    std::lock_guard lock(mutex_);
    cloudFallback_ = cloudFallback;
}

bool JYWMessaging::cloudFallback() const {
    std::lock_guard lock(mutex_);
    return cloudFallback_;
}

bool JYWMessaging::isSuspended() const {
    std::lock_guard lock(mutex_);
    return suspended_;
}

KQDictionary JYWMessaging::qlxOptions() const {
    std::lock_guard lock(mutex_);
    return qlxOptions_;
}

void JYWMessaging::setQlxOptions(KQDictionary options) {
    std::lock_guard lock(mutex_);
    qlxOptions_ = std::move(options);
}

// ---- frames ------------------------------------------------------------------------

std::optional<KQData> JYWMessaging::_makeWireMessageTypeContent(const std::optional<std::string>& type,
                                                               const std::optional<KQData>& content) {
    std::string_view typeBytes;
    if (type && KQString::isValidUTF8(*type)) typeBytes = *type;
    const size_t contentLength = content ? content->size() : 0;
    // A cut length would make the peer read the payload as something else.
    if (typeBytes.size() > kMaxFieldLength || contentLength > kMaxFieldLength) return std::nullopt;

    KQData frame;
    frame.reserve(8 + typeBytes.size() + contentLength);
    appendLength(frame, static_cast<uint32_t>(typeBytes.size()));
    frame.insert(frame.end(), typeBytes.begin(), typeBytes.end());
    appendLength(frame, static_cast<uint32_t>(contentLength));
    if (content) frame.insert(frame.end(), content->begin(), content->end());
    return frame;
}

std::shared_ptr<JYWMessage> JYWMessaging::_makeMessageFromWireData(const KQData& frame) {
    // Both lengths come from the peer: check each against what is really there.
    const size_t size = frame.size();
    if (size < 4) return nullptr;
    const size_t typeLength = readLength(frame, 0);
    if (typeLength > size - 4 || size - 4 - typeLength < 4) return nullptr;
    const size_t contentOffset = 8 + typeLength;
    const size_t contentLength = readLength(frame, 4 + typeLength);
    if (contentLength > size - contentOffset) return nullptr;

    auto message = JYWMessage::initWithData(
        KQData(frame.begin() + static_cast<ptrdiff_t>(contentOffset),
               frame.begin() + static_cast<ptrdiff_t>(contentOffset + contentLength)));
    std::string type(frame.begin() + 4, frame.begin() + 4 + static_cast<ptrdiff_t>(typeLength));
    if (KQString::isValidUTF8(type)) message->setMsgType(std::move(type));
    return message;
}

// ---- sending -----------------------------------------------------------------------

KQDictionary JYWMessaging::sendOptions(const std::optional<std::string>& responseIdentifier) const {
    KQDictionary options = qlxOptions();
    if (responseIdentifier) {
        options.set(QLXSendMessageOptionPeerResponseIdentifierKey, *responseIdentifier);
    } else {
        options.set(QLXSendMessageOptionExpectsPeerResponseKey, true);
    }
    options.set(QLXSendMessageOptionAllowCloudDeliveryKey, cloudFallback());
    return options;
}

std::optional<std::string> JYWMessaging::_rawSendDataTypeResponseIdentifierError(
    const std::optional<KQData>& data, const std::optional<std::string>& type,
    const std::optional<std::string>& responseIdentifier, KQErrorRef* error) {
    KQ_ASSERT_ON_QUEUE(queue_);
    KQErrorRef failure;
    std::string identifier;
    auto frame = _makeWireMessageTypeContent(type, data);
    bool sent = false;
    if (!frame) {
        failure = invalidArguments("The message is too long for a frame");
    } else {
        sent = service_->sendDataToDestinationsPriorityOptionsIdentifierError(
            *frame, KQSet{QLXDefaultPairedDevice}, priority(), sendOptions(responseIdentifier), &identifier, &failure);
    }
    if (error) *error = sent ? nullptr : failure;
    if (!sent) {
        log(KQLogLevel::Default, "_rawSendData has an error: %{public}@", failure);
        return std::nullopt;
    }
    log(KQLogLevel::Default, "_rawSendData assigned QLX identifier: %@", identifier);
    return identifier;
}

std::optional<std::string> JYWMessaging::_rawSendFileTypeResponseIdentifierError(
    const std::optional<std::string>& path, const std::optional<std::string>& type,
    const std::optional<std::string>& responseIdentifier, KQErrorRef* error) {
    KQ_ASSERT_ON_QUEUE(queue_);
    KQErrorRef failure;
    std::string identifier;
    bool sent = false;
    if (!path) {
        failure = invalidArguments("The message has neither data nor a file");
    } else {
        KQDictionary metadata{{kMetadataTypeKey, type.value_or("")}};
        sent = service_->sendResourceAtURLMetadataToDestinationsPriorityOptionsIdentifierError(
            KQURL::fileURLWithPath(*path), metadata, KQSet{QLXDefaultPairedDevice}, priority(),
            sendOptions(responseIdentifier), &identifier, &failure);
    }
    if (error) *error = sent ? nullptr : failure;
    if (!sent) {
        log(KQLogLevel::Default, "_rawSendFile has an error: %{public}@", failure);
        return std::nullopt;
    }
    log(KQLogLevel::Default, "_rawSendFile assigned QLX identifier: %@", identifier);
    return identifier;
}

void JYWMessaging::sendMessageResponseHandlerCompletion(const std::shared_ptr<JYWMessage>& message,
                                                        Handler responseHandler, Completion completion) {
    auto transaction = KQOSTransaction::create("-[JYWMessaging sendMessage:responseHandler:completion:]");
    auto self = std::static_pointer_cast<JYWMessaging>(shared_from_this());
    queue_->async([self, message, responseHandler = std::move(responseHandler), completion = std::move(completion),
                   transaction] {
        KQErrorRef error;
        // Always sent as expecting a response, handler or not.
        auto identifier = message->data()
                              ? self->_rawSendDataTypeResponseIdentifierError(message->data(), message->msgType(),
                                                                             std::nullopt, &error)
                              : self->_rawSendFileTypeResponseIdentifierError(message->path(), message->msgType(),
                                                                             std::nullopt, &error);
        if (identifier) {
            if (responseHandler) {
                self->outstanding_[*identifier] = responseHandler;
                std::weak_ptr<JYWMessaging> weakSelf = self;
                // The transaction keeps the daemon alive while a reply may still come.
                self->queue_->after(JYWMessagingResponseTimeout, [weakSelf, key = *identifier, transaction] {
                    if (auto strong = weakSelf.lock()) strong->outstanding_.erase(key);
                });
            }
        } else {
            self->log(KQLogLevel::Default, "No identifier returned. Error: %{public}@", error);
        }
        if (completion) completion(error, identifier);
    });
}

void JYWMessaging::replyToCompletion(const std::shared_ptr<JYWMessage>& answer,
                                     const std::shared_ptr<JYWMessage>& received, Completion completion) {
    auto transaction = KQOSTransaction::create("-[JYWMessaging reply:to:completion:]");
    auto self = std::static_pointer_cast<JYWMessaging>(shared_from_this());
    std::optional<std::string> responseIdentifier = received ? received->responseIdentifier() : std::nullopt;
    queue_->async([self, answer, responseIdentifier, completion = std::move(completion), transaction] {
        KQErrorRef error;
        auto identifier = answer->data()
                              ? self->_rawSendDataTypeResponseIdentifierError(answer->data(), answer->msgType(),
                                                                             responseIdentifier, &error)
                              : self->_rawSendFileTypeResponseIdentifierError(answer->path(), answer->msgType(),
                                                                             responseIdentifier, &error);
        if (completion) completion(error, identifier);
    });
}

// ---- receiving -----------------------------------------------------------------------

void JYWMessaging::dispatchIncoming(const std::shared_ptr<JYWMessage>& message, const QLXMessageContextRef& context,
                                    const std::string& transactionName) {
    auto transaction = KQOSTransaction::create(transactionName);
    if (context && !context->incomingResponseIdentifier().empty()) {
        auto found = outstanding_.find(context->incomingResponseIdentifier());
        if (found == outstanding_.end()) {
            log(KQLogLevel::Default, "Incoming reply message but no handler registered.");
            return;
        }
        Handler handler = std::move(found->second);
        outstanding_.erase(found);
        KQQueue::global(KQQoS::Default)->async([handler, message, transaction] { handler(message); });
        return;
    }

    if (context && !context->outgoingResponseIdentifier().empty())
        message->setResponseIdentifier(context->outgoingResponseIdentifier());
    Handler handler;
    if (message->msgType()) {
        std::lock_guard lock(mutex_);
        auto found = handlers_.find(*message->msgType());
        if (found != handlers_.end()) handler = found->second;
    }
    if (!handler) {
        log(KQLogLevel::Default, "Can't find a handler for this message");
        return;
    }
    KQQueue::global(KQQoS::Default)->async([handler, message, transaction] { handler(message); });
}

void JYWMessaging::serviceAccountIncomingDataFromIDContext(const QLXServiceRef&, const QLXAccountRef&,
                                                           const KQData& data, const std::string&,
                                                           const QLXMessageContextRef& context) {
    auto message = _makeMessageFromWireData(data);
    if (!message) {
        log(KQLogLevel::Error, "Dropping a frame of %zu bytes whose lengths run past its end", data.size());
        return;
    }
    dispatchIncoming(message, context, "-[JYWMessaging service:account:incomingData:fromID:context:]");
}

std::optional<std::string> JYWMessaging::placeReceivedFile(const KQURL& url) {
    auto manager = KQFileManager::defaultManager();
    KQErrorRef error;
    // A private 0700 folder under the state root, never a shared temporary one.
    auto directory = manager->createUniqueDirectory(manager->temporaryDirectory() + "/verifier_data.XXXXXX", &error);
    if (!directory) {
        log(KQLogLevel::Error, "Can't make a folder for a received file: %{public}@", error);
        return std::nullopt;
    }
    auto destination = KQRoot::joinConfined(*directory, url.lastPathComponent(), &error);
    if (!destination) {
        log(KQLogLevel::Error, "Refusing the received file name: %{public}@", error);
        manager->removeItemAtPath(*directory);
        return std::nullopt;
    }
    if (!manager->linkItemAtPath(url.path(), *destination, &error) &&
        !manager->copyItemAtPath(url.path(), *destination, &error)) {
        log(KQLogLevel::Error, "Can't keep a received file: %{public}@", error);
        manager->removeItemAtPath(*directory);
        return std::nullopt;
    }
    return destination;
}

void JYWMessaging::serviceAccountIncomingResourceAtURLMetadataFromIDContext(const QLXServiceRef&,
                                                                            const QLXAccountRef&, const KQURL& url,
                                                                            const KQDictionary& metadata,
                                                                            const std::string&,
                                                                            const QLXMessageContextRef& context) {
    auto path = placeReceivedFile(url);
    if (!path) return;
    auto message = JYWMessage::initWithFile(*path);
    if (const std::string* type = metadata.get(kMetadataTypeKey).stringPointer()) message->setMsgType(*type);
    dispatchIncoming(message, context,
                     "-[JYWMessaging service:account:incomingResourceAtURL:metadata:fromID:context:]");
}

void JYWMessaging::serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef&, const QLXAccountRef&,
                                                                   const std::string& identifier, bool success,
                                                                   const KQErrorRef& error) {
    log(KQLogLevel::Default, "didSend:%c QLX id: %{public}@, error: %{public}@", success ? 'Y' : 'N', identifier,
        error);
}
