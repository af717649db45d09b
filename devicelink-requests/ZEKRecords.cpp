/*
 * Builds and parses the small binary frames that carry requests and responses, and implements the
 * records a message center exchanges with its callers. A message object is encoded into a record's
 * `data` on the way out; on the way in it is decoded with the class mapping the center supplies.
 * Requests point to their center weakly, and a response reaches it through its request, so work
 * that needs the center is skipped once either is gone. Camera requests add a reply timer on the
 * center's queue. The error helpers at the end attach a persistent context to an error and read it
 * back.
 */
#include "devicelink-requests/ZEKRecords.h"

#include <algorithm>
#include <cctype>

#include "devicelink-requests/KQError+ZEKError.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQUUID.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/fs/KQFileManager.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(ZEKOutgoingRequest)
KQ_REGISTER_CLASS(ZEKIncomingRequest)
KQ_REGISTER_CLASS(ZEKIncomingResponse)
KQ_REGISTER_CLASS(ZEKOutgoingResponse)
KQ_REGISTER_CLASS(ZEKPBMapping)
KQ_REGISTER_CLASS(ZEKOutgoingFile)
KQ_REGISTER_SECURE_CODING(ZEKMessagePersistentContext)

namespace {

KQ_LOG_HANDLE(recordsLog, "com.orvane.zek", "records")

}  // namespace

// The two flavours read 0 and 1 the opposite way round: 0 is default for photos but urgent for
// camera, and 1 is the reverse. 2 is the sync priority for both, and a value outside 0 to 2, such
// as 7, is treated as urgent.
int64_t ZEKDeviceLinkPriority(uint64_t libraryPriority, ZEKFlavour flavour) {
    const bool photos = flavour == ZEKFlavour::Photos;
    switch (libraryPriority) {
    case 0: return photos ? QLXPriorityDefault : QLXPriorityUrgent;
    case 1: return photos ? QLXPriorityUrgent : QLXPriorityDefault;
    case 2: return QLXPrioritySync;
    default: return QLXPriorityUrgent;
    }
}

// Only the low byte of the priority travels, so 256 would arrive as 0. With id 8 and priority 1
// the frame starts 08 00 01, and the body follows from offset 3.
KQData ZEKRequestFrame(uint16_t messageID, uint64_t priority, const KQData& body) {
    KQData frame(3 + body.size());
    frame[0] = static_cast<uint8_t>(messageID & 0xff);
    frame[1] = static_cast<uint8_t>(messageID >> 8);
    frame[2] = static_cast<uint8_t>(priority & 0xff);
    std::copy(body.begin(), body.end(), frame.begin() + 3);
    return frame;
}

KQData ZEKResponseFrame(uint16_t messageID, const KQData& body) {
    KQData frame(2 + body.size());
    frame[0] = static_cast<uint8_t>(messageID & 0xff);
    frame[1] = static_cast<uint8_t>(messageID >> 8);
    std::copy(body.begin(), body.end(), frame.begin() + 2);
    return frame;
}

namespace {
// The header length tells the two layouts apart: 3 reads a priority byte, 2 leaves the priority at
// 0. Input exactly as long as the header is valid and gives an empty body. For example, 08 00 01
// with header 3 gives id 8, priority 1 and no body.
std::optional<ZEKFrame> parse(const KQData& bytes, size_t header) {
    if (bytes.size() < header) return std::nullopt;
    ZEKFrame frame;
    frame.messageID = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    if (header == 3) frame.priority = bytes[2];
    frame.body = KQData(bytes.begin() + static_cast<std::ptrdiff_t>(header), bytes.end());
    return frame;
}
}  // namespace

std::optional<ZEKFrame> ZEKParseRequestFrame(const KQData& bytes) { return parse(bytes, 3); }
std::optional<ZEKFrame> ZEKParseResponseFrame(const KQData& bytes) { return parse(bytes, 2); }

// Null covers three cases alike: no class, a class whose instances are not WPCodable, and bytes
// that do not parse. A message that was only partly read is therefore not handed out.
std::shared_ptr<WPCodable> ZEKDecodeMessage(const KQClass* cls, const KQData& bytes) {
    if (!cls) return nullptr;
    auto message = kq::as<WPCodable>(cls->create());
    if (!message || !message->readFromData(bytes)) return nullptr;
    return message;
}

// Either class may be null. A null response class is how an id is mapped for requests while
// replies to it still end in NoResponseClass.
std::shared_ptr<ZEKPBMapping> ZEKPBMapping::initWithRequestClassResponseClass(const KQClass* request,
                                                                              const KQClass* response) {
    auto mapping = std::shared_ptr<ZEKPBMapping>(new ZEKPBMapping());
    mapping->requestClass_ = request;
    mapping->responseClass_ = response;
    return mapping;
}

// ---- requests and responses

std::shared_ptr<ZEKOutgoingRequest> ZEKOutgoingRequest::init() {
    return std::shared_ptr<ZEKOutgoingRequest>(new ZEKOutgoingRequest());
}

// Unlike request(), this leaves the priority at 0 and holds no OS transaction.
std::shared_ptr<ZEKOutgoingRequest> ZEKOutgoingRequest::requestWithMessageID(uint16_t messageID) {
    auto request = init();
    request->messageID = messageID;
    return request;
}

std::shared_ptr<ZEKOutgoingRequest> ZEKOutgoingRequest::request() {
    auto request = init();
    request->priority = 1;
    request->transaction_ = KQOSTransaction::create("com.orvane.zek.outgoing-request");
    return request;
}

// Cancels the timer directly instead of going through invalidate(), because shared_from_this()
// cannot be used once destruction has begun.
ZEKOutgoingRequest::~ZEKOutgoingRequest() {
    if (replyTimer) replyTimer->cancel();
}

void ZEKOutgoingRequest::invalidate() {
    // Set before anything is handed to the center, so that work already waiting on its queue can
    // see the flag when it runs.
    invalidated = true;
    auto center = messageCenter.lock();
    // The reply timer belongs to the center's queue: it is stopped there, with the pending entry.
    if (center && center->_queue()) {
        center->_invalidateOutgoingRequest(std::static_pointer_cast<ZEKOutgoingRequest>(shared_from_this()));
        return;
    }
    // Reached when the center is gone or has no queue, so there is nowhere else to stop the timer
    // and it is stopped on the calling thread.
    invalidateReplyTimer();
    if (center) center->_invalidateOutgoingRequest(std::static_pointer_cast<ZEKOutgoingRequest>(shared_from_this()));
}

void ZEKOutgoingRequest::startReplyTimer() {
    auto center = messageCenter.lock();
    // A request must have its center set before this call. Without a positive timeout, a live
    // center and a queue, no timer is made and no time-out is reported.
    if (replyTimeout <= 0 || !center || !center->_queue()) return;
    // Starting again replaces the running timer, so a request has at most one and the wait begins
    // anew.
    invalidateReplyTimer();
    replyTimer = KQTimerSource::create(center->_queue(), KQClockKind::Uptime, replyTimeout, 0, 1.0);
    // The request owns the timer and the timer owns this handler. A strong capture would close
    // that cycle and keep the request alive, along with any OS transaction it holds.
    std::weak_ptr<ZEKOutgoingRequest> weak = std::static_pointer_cast<ZEKOutgoingRequest>(shared_from_this());
    replyTimer->setEventHandler([weak] {
        if (auto request = weak.lock()) request->_replyTimerDidTimeout();
    });
    replyTimer->resume();
}

void ZEKOutgoingRequest::invalidateReplyTimer() {
    if (!replyTimer) return;
    replyTimer->cancel();
    replyTimer.reset();
}

void ZEKOutgoingRequest::_replyTimerDidTimeout() {
    // The timer is dropped before the error is reported, so the center's error handling finds a
    // request without a running timer. If the center has gone, the time-out passes without any
    // error.
    invalidateReplyTimer();
    if (auto center = messageCenter.lock())
        center->_handleErrorForRequest(ZEKMakeError(ZEKErrorCode::TimedOut),
                                       std::static_pointer_cast<ZEKOutgoingRequest>(shared_from_this()));
}

void ZEKOutgoingRequest::setPbResponseHandler(MessageHandler handler) {
    pbResponseHandler_ = handler;
    // Clearing the handler also clears `responseHandler`, even one that was assigned directly, and
    // so the request no longer expects a response.
    if (!handler) {
        responseHandler = nullptr;
        return;
    }
    // The wrapper is stored in the request itself, so it holds the request weakly to avoid a
    // cycle. A reply that comes after the request's release is dropped without a call.
    std::weak_ptr<ZEKOutgoingRequest> weak = std::static_pointer_cast<ZEKOutgoingRequest>(shared_from_this());
    responseHandler = [weak](const KQData& body) {
        auto request = weak.lock();
        if (!request) return;
        auto center = request->messageCenter.lock();
        // The mapping is looked up when the reply arrives, not when the handler is set, so
        // `messageID` and `messageCenter` may still be filled in after this method returns.
        auto mapping = center ? center->_pbMappingForMessageID(request->messageID) : nullptr;
        if (!mapping || !mapping->responseClass()) {
            KQLogDefault(center ? center->_log() : recordsLog(), "%@: Unmapped PB request/response pairing for messageID: %hu",
                         center ? center->description() : std::string("(null)"), request->messageID);
            if (request->errorHandler) request->errorHandler(ZEKMakeError(ZEKErrorCode::NoResponseClass));
            return;
        }
        // Exactly one outcome follows: the message handler gets a decoded message, or the error
        // handler gets code 4. The message handler is not called with null.
        auto message = ZEKDecodeMessage(mapping->responseClass(), body);
        if (message) {
            if (request->pbResponseHandler_) request->pbResponseHandler_(message);
        } else if (request->errorHandler) {
            request->errorHandler(ZEKMakeError(ZEKErrorCode::UndecodableResponse));
        }
    };
}

void ZEKOutgoingRequest::setPbRequest(std::shared_ptr<WPCodable> request) {
    pbRequest_ = std::move(request);
    // Encoding happens here once, so later changes to the message object do not reach `data`
    // unless it is set again. A null message empties `data`.
    data = pbRequest_ ? pbRequest_->data() : KQData();
}

namespace {
std::string recordDescription(const KQObject& record, uint16_t messageID) {
    return KQFormat("<%@ %p> messageID: %hu", record.className(), static_cast<const void*>(&record), messageID);
}
}  // namespace

std::string ZEKOutgoingRequest::description() const {
    auto center = messageCenter.lock();
    // The long form is for the camera flavour only. Once the center is released the flavour is
    // unknown, and the same request prints in the short form.
    if (center && center->flavour() == ZEKFlavour::Camera)
        return KQFormat("<%@: %p messageID: %hu qlxIdentifier: %@ sendTimeout:%.1f replyTimeout:%.1f doNotCompress:%d "
                        "fireAndForget:%d",
                        className(), static_cast<const void*>(this), messageID, qlxIdentifier, sendTimeout, replyTimeout,
                        doNotCompress ? 1 : 0, fireAndForget ? 1 : 0);
    return recordDescription(*this, messageID);
}

std::shared_ptr<ZEKOutgoingResponse> ZEKOutgoingResponse::init() {
    auto response = std::shared_ptr<ZEKOutgoingResponse>(new ZEKOutgoingResponse());
    response->transaction_ = KQOSTransaction::create("com.orvane.zek.outgoing-response");
    return response;
}

ZEKOutgoingResponse::~ZEKOutgoingResponse() = default;

void ZEKOutgoingResponse::send() {
    // Encoded again at send time, so changes made to the message since setPbResponse() are
    // included. This also overwrites anything written to `data` by hand while a message object is
    // held.
    if (pbResponse_) data = pbResponse_->data();
    // The response does not keep its request alive. If the request or its center has been
    // released, the send ends here with no error and no handler call, so the request must be kept
    // until the answer is sent.
    auto req = request.lock();
    auto center = req ? req->messageCenter.lock() : nullptr;
    if (!center) return;
    center->_sendResponse(std::static_pointer_cast<ZEKOutgoingResponse>(shared_from_this()));
}

void ZEKOutgoingResponse::setPbResponse(std::shared_ptr<WPCodable> response) {
    auto req = request.lock();
    auto center = req ? req->messageCenter.lock() : nullptr;
    if (center && center->flavour() == ZEKFlavour::Camera) {
        auto mapping = center->_pbMappingForMessageID(req->messageID);
        const KQClass* cls = mapping ? mapping->responseClass() : nullptr;
        // A missing mapping, a mapping without a response class and a null message are all refused
        // like a wrong type. The raise comes before `data` and the held message change, so a
        // refused call leaves the response as it was and a correct message can still be set.
        if (!cls || !response || !response->isKindOfClass(cls))
            ZEK_MISUSE("pbResponse needs to be of type %@", cls ? cls->name() : std::string("(null)"));
        data = response->data();
    }
    // In the photos flavour, or without a live center, the message is kept unchecked and is
    // encoded only by send().
    pbResponse_ = std::move(response);
}

std::string ZEKOutgoingResponse::description() const {
    auto req = request.lock();
    // Prints id 0 once the request is gone, since the response has no id of its own.
    return recordDescription(*this, req ? req->messageID : 0);
}

std::shared_ptr<ZEKIncomingRequest> ZEKIncomingRequest::init() {
    return std::shared_ptr<ZEKIncomingRequest>(new ZEKIncomingRequest());
}

// The log handle doubles as the switch: requests made with plain init() have none, and their
// destructor stays silent.
std::shared_ptr<ZEKIncomingRequest> ZEKIncomingRequest::initMustBeAnswered(KQLogHandle log) {
    auto request = init();
    request->mustBeAnswered_ = std::move(log);
    return request;
}

ZEKIncomingRequest::~ZEKIncomingRequest() {
    // Released on a queue: a fault line, never an exception or the end of the process.
    if (mustBeAnswered_ && expectsResponse && !(response && response->sent))
        KQLogFault(*mustBeAnswered_, "Must not forget about an ZEKIncomingRequest without first responding to it.");
}

// The request owns the response and the response points back weakly, so the pair forms no cycle.
// Calling this again replaces the earlier response object.
void ZEKIncomingRequest::configureResponse() {
    response = ZEKOutgoingResponse::init();
    response->priority = priority;
    response->request = std::static_pointer_cast<ZEKIncomingRequest>(shared_from_this());
}

std::shared_ptr<WPCodable> ZEKIncomingRequest::pbRequest() {
    // A message that is already held, whether decoded before or set by the caller, is returned
    // without looking at the center or its mapping.
    if (pbRequest_) return pbRequest_;
    auto center = messageCenter.lock();
    auto mapping = center ? center->_pbMappingForMessageID(messageID) : nullptr;
    if (!mapping && center && center->flavour() == ZEKFlavour::Camera)
        ZEK_MISUSE("Can't access -pbRequest without a mapping for messageID: %hu", messageID);
    // In the photos flavour an unmapped id skips this step and gives null; the camera flavour has
    // already raised by then.
    if (mapping) pbRequest_ = ZEKDecodeMessage(mapping->requestClass(), data);
    return pbRequest_;
}

std::string ZEKIncomingRequest::description() const { return recordDescription(*this, messageID); }

std::shared_ptr<ZEKIncomingResponse> ZEKIncomingResponse::init() {
    return std::shared_ptr<ZEKIncomingResponse>(new ZEKIncomingResponse());
}

std::string ZEKIncomingResponse::description() const { return recordDescription(*this, messageID); }

// ---- context

std::shared_ptr<ZEKMessagePersistentContext> ZEKMessagePersistentContext::init() {
    return std::shared_ptr<ZEKMessagePersistentContext>(new ZEKMessagePersistentContext());
}

KQClassSet ZEKMessagePersistentContext::userInfoClasses() {
    // Array, set (ordered or not: one type here), dictionary, data, string, date, UUID, number, null.
    return KQValueClasses::propertyListClasses();
}

// Each object is decoded against an explicit set of classes and then checked for its type, so a
// value of the wrong kind leaves the field at its default instead of failing the whole context.
// The one-letter keys must stay the same as in encodeWithCoder(), or contexts already stored lose
// those fields.
std::shared_ptr<ZEKMessagePersistentContext> ZEKMessagePersistentContext::initWithCoder(KQCoder& coder) {
    auto context = init();
    context->messageID = static_cast<uint16_t>(coder.decodeInt64ForKey("m"));
    KQValue identifier = coder.decodeObjectOfClassesForKey({KQValueClasses::string()}, "i");
    if (identifier.isString()) context->qlxIdentifier = identifier.stringValue();
    KQValue info = coder.decodeObjectOfClassesForKey(userInfoClasses(), "u");
    if (info.isDictionary()) context->userInfo = info.dictionaryValue();
    KQValue date = coder.decodeObjectOfClassesForKey({KQValueClasses::date()}, "d");
    if (date.isDate()) context->date = date.dateValue();
    context->fromRequest = coder.decodeBoolForKey("r");
    context->fromFile = coder.decodeBoolForKey("f");
    KQValue path = coder.decodeObjectOfClassesForKey({KQValueClasses::string()}, "p");
    if (path.isString()) context->filePath = path.stringValue();
    context->shouldUnlinkFile = coder.decodeBoolForKey("l");
    return context;
}

void ZEKMessagePersistentContext::encodeWithCoder(KQCoder& coder) const {
    coder.encodeInt64ForKey(messageID, "m");
    coder.encodeObjectForKey(KQValue(qlxIdentifier), "i");
    coder.encodeObjectForKey(KQValue(userInfo), "u");
    coder.encodeObjectForKey(KQValue(date), "d");
    coder.encodeBoolForKey(fromRequest, "r");
    coder.encodeBoolForKey(fromFile, "f");
    // An absent path is left out instead of being written as an empty string, which lets decoding
    // tell "no path" from an empty one.
    if (filePath) coder.encodeObjectForKey(KQValue(*filePath), "p");
    coder.encodeBoolForKey(shouldUnlinkFile, "l");
}

std::string ZEKMessagePersistentContext::description() const {
    std::string base = KQFormat("<%@:%p id:%hu qlx:%@ date:%@ fromRequest:%d userInfo:%@", className(),
                                static_cast<const void*>(this), messageID, qlxIdentifier, KQValue(date),
                                fromRequest ? 1 : 0, KQValue(userInfo));
    if (fromFile) base += KQFormat(" path:%@ shouldUnlink:%d", filePath.value_or("(null)"), shouldUnlinkFile ? 1 : 0);
    return base + ">";
}

// ---- files

ZEKOutgoingFile::ZEKOutgoingFile() : timeout(QLXMaxMessageTimeout) {}

std::shared_ptr<ZEKOutgoingFile> ZEKOutgoingFile::init() { return std::shared_ptr<ZEKOutgoingFile>(new ZEKOutgoingFile()); }

// Looks one level below the last extension. For "IMG.jpg.tmp" the outer one is "tmp"; cutting 3 +
// 1 characters from the 11 leaves "IMG.jpg", whose "jpg" wins. "IMG.jpg" alone has no inner
// extension and keeps "jpg".
std::string ZEKIncomingFile::privateExtensionForPath(const std::string& path) {
    auto extensionOf = [](const std::string& p) -> std::string {
        auto slash = p.find_last_of('/');
        std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
        auto dot = name.find_last_of('.');
        // A leading dot marks a hidden name, not an extension, so ".tmp" gives none.
        return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
    };
    std::string extension = extensionOf(path);
    if (!extension.empty()) {
        std::string inner = extensionOf(path.substr(0, path.size() - extension.size() - 1));
        if (!inner.empty() && inner != extension) extension = inner;
    }
    // Only a short plain extension may reach the private name.
    if (extension.size() > 8) return {};
    // The unsigned type matters: std::isalnum is undefined for negative values, which a plain char
    // can hold for bytes above 127.
    for (unsigned char c : extension)
        if (!std::isalnum(c)) return {};
    return extension;
}

std::shared_ptr<ZEKIncomingFile> ZEKIncomingFile::initWithQLXURL(const KQURL& deliveredURL, const std::string& directory) {
    auto file = std::shared_ptr<ZEKIncomingFile>(new ZEKIncomingFile());
    file->transaction_ = KQOSTransaction::create("com.orvane.zek.incoming-file");
    std::string delivered = deliveredURL.path();
    std::string extension = privateExtensionForPath(delivered);
    // The random UUID keeps two deliveries with the same file name apart in `directory`.
    std::string name = KQFormat("incoming-%@%@%@", KQUUID::random().UUIDString(), std::string(extension.empty() ? "" : "."),
                                extension);
    std::string path = directory + "/" + name;
    KQLogDefault(recordsLog(), "Hard linking %@ => %@", path, delivered);
    auto files = KQFileManager::defaultManager();
    KQErrorRef error;
    // A hard link is tried first because it moves no data and keeps the content after the
    // delivered name is removed. It cannot cross volumes, hence the copy as a second attempt. When
    // both fail the record is still returned, so callers must check `URL` before use.
    if (files->linkItemAtPath(delivered, path, &error) || files->copyItemAtPath(delivered, path, &error)) {
        file->URL = KQURL::fileURLWithPath(path);
    } else {
        KQLogError(recordsLog(), "Could not link or copy %@ => %@: %@", delivered, path,
                   error ? error->description() : std::string());
    }
    return file;
}

// The private file lives only as long as its record. Whoever needs the content longer must copy or
// move it before the last reference is released.
ZEKIncomingFile::~ZEKIncomingFile() { unlinkURL(); }

void ZEKIncomingFile::unlinkURL() {
    if (!URL) return;
    KQFileManager::defaultManager()->removeItemAtPath(URL->path());
    // Clearing the URL makes a second call, including the destructor's, do nothing.
    URL.reset();
}

// ---- errors

KQErrorRef ZEKMakeError(ZEKErrorCode code) { return KQError::make(ZEKErrorDomain, static_cast<int64_t>(code)); }

// Domain, code and the other user info entries carry over; an earlier context under the same key
// is replaced. A null error stays null.
KQErrorRef ZEKErrorWithContext(const KQErrorRef& error, const std::shared_ptr<ZEKMessagePersistentContext>& context) {
    if (!error) return nullptr;
    KQDictionary info = error->userInfo();
    info.set(KQValue(ZEKContextErrorKey), KQValue(std::static_pointer_cast<KQObject>(context)));
    return KQError::make(error->domain(), error->code(), info);
}

std::shared_ptr<ZEKMessagePersistentContext> ZEKErrorContext(const KQErrorRef& error) {
    if (!error) return nullptr;
    return error->userInfo().get(KQValue(ZEKContextErrorKey)).objectAs<ZEKMessagePersistentContext>();
}

// 0 stands both for an error without a context and for a context whose id is 0.
// ZEKErrorMessageSent() can tell them apart, because it gives no date when there is no context.
uint16_t ZEKErrorMessageID(const KQErrorRef& error) {
    auto context = ZEKErrorContext(error);
    return context ? context->messageID : 0;
}

std::optional<KQDate> ZEKErrorMessageSent(const KQErrorRef& error) {
    auto context = ZEKErrorContext(error);
    if (!context) return std::nullopt;
    return context->date;
}

KQDictionary ZEKErrorPersistentUserInfo(const KQErrorRef& error) {
    auto context = ZEKErrorContext(error);
    return context ? context->userInfo : KQDictionary();
}

// False may mean that the message was not a request or that the error carries no context.
bool ZEKErrorIsFromRequest(const KQErrorRef& error) {
    auto context = ZEKErrorContext(error);
    return context && context->fromRequest;
}
