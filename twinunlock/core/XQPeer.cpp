#include "twinunlock/core/XQPeer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQException.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/device/KQUnlockPairingManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/twinunlock/XQDefines.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "twinunlock/core/XQPasscodeState.h"
#include "twinunlock/core/XQSecurityDefaults.h"

KQ_REGISTER_CLASS(XQPeer)

namespace {

const char* yesNo(bool v) { return v ? "YES" : "NO"; }

void setUnlockPreference(const char* key, bool value) {
    auto prefs = KQPreferences::sharedInstance();
    prefs->setValueForKey(XQUnlockPreferencesDomain, key, value);
    prefs->synchronize(XQUnlockPreferencesDomain);
}

}  // namespace

std::shared_ptr<XQPeer> XQPeer::init() {
    auto peer = std::shared_ptr<XQPeer>(new XQPeer());
    peer->handlerManagementQueue_ = KQQueue::serial("com.orvane.twinunlock.handlermanagement");
    peer->qlxQueue_ = KQQueue::serial("com.orvane.twinunlock.qlx");
    peer->service_ = QLXService::initWithService(XQPeerServiceName);

    std::string versionText;
    if (auto device = peer->service_->defaultPairedDevice()) versionText = device->productVersion();
    peer->pairedDeviceVersion_ = VXRawVersionFromString(versionText);
    KQLogDefault(XQLog(), "paired device version = %{public}@, %{public}@", versionText,
                 std::to_string(peer->pairedDeviceVersion_));

    peer->registerHandler(XQMessageRequestCompleted, true, &XQPeer::didCompleteRequest);
    peer->registerHandler(XQMessageGetPasscodeState, false, &XQPeer::getPasscodeState);
    peer->registerHandler(XQMessagePasscodeState, true, &XQPeer::didGetPasscodeState);
    peer->registerHandler(XQMessageDidUnlock, false, &XQPeer::didUnlock);
    peer->registerHandler(XQMessageStartRemoteAction, false, &XQPeer::startRemoteAction);
    peer->registerHandler(XQMessageRequestDisableOnlyRemoteUnlock, false, &XQPeer::disableOnlyRemoteUnlock);
    peer->registerHandler(XQMessageRemoveLockout, false, &XQPeer::removeLockout);
    peer->registerHandler(XQMessageSetShouldNotifyNextUnlock, false, &XQPeer::setShouldNotifyNextUnlock);
    // Delegate last: nothing arrives before every handler is in place.
    peer->service_->addDelegateQueue(std::static_pointer_cast<XQPeer>(peer->shared_from_this()), peer->qlxQueue_);

    peer->keyStore_ = XQKeyStore::init();
    peer->unlockEnabled_ = true;
    return peer;
}

XQPeer::~XQPeer() {
    if (service_) service_->removeDelegate(this);
}

void XQPeer::registerHandler(uint16_t type, bool responsesToo, Handler handler) {
    std::weak_ptr<XQPeer> weak = std::static_pointer_cast<XQPeer>(shared_from_this());
    auto action = [weak, handler](const QLXProtobufRef& protobuf) {
        auto self = weak.lock();
        if (!self) return;
        if (!self->isFromDefaultPairedDevice(protobuf)) return;
        ((*self).*handler)(protobuf);
    };
    service_->setProtobufActionForIncomingRequestsOfType(action, type);
    if (responsesToo) service_->setProtobufActionForIncomingResponsesOfType(action, type);
}

bool XQPeer::isFromDefaultPairedDevice(const QLXProtobufRef& protobuf) const {
    const auto& context = protobuf->context();
    auto device = service_->defaultPairedDevice();
    if (context && device && context->fromID() == device->destinationIdentifier()) return true;
    KQLogError(XQLog(), "Dropping protobuf of type %i from %@: not the default paired device",
               int(protobuf->type()), context ? context->fromID() : std::string());
    return false;
}

void XQPeer::logProtobuf(const QLXProtobufRef& protobuf) const {
    KQLogDefault(XQLog(), "Received protobuf: <%@> with identifier: %@", protobuf->description(),
                 protobuf->context() ? protobuf->context()->outgoingResponseIdentifier() : std::string());
}

KQErrorRef XQPeer::error(int64_t code) { return KQError::make(XQPeerErrorDomain, code); }

std::optional<KQData> XQPeer::archiveError(const KQErrorRef& error) {
    if (!error) return std::nullopt;
    auto archiver = KQKeyedArchiver::initRequiringSecureCoding(true);
    archiver->encodeObjectForKey(KQValue(error), "error");
    return archiver->encodedData();
}

KQErrorRef XQPeer::unarchiveError(const KQData& data) {
    if (data.size() > XQErrorDataLimit) {
        KQLogError(XQLog(), "errorData of %@ bytes is over the limit; taken as no error", std::to_string(data.size()));
        return nullptr;
    }
    auto reader = KQKeyedUnarchiver::initForReadingFromData(data);
    if (!reader) return nullptr;
    try {
        KQValue value = reader->decodeObjectOfClassesForKey(KQClassSet{KQError::kqClass()}, "error");
        return value.objectAs<KQError>();
    } catch (const KQException& e) {
        KQLogError(XQLog(), "errorData is not an error: %@", e.reason());
        return nullptr;
    }
}

// ---- handler tables

XQStateReply XQPeer::responseHandlerForRequestMessageID(uint16_t type) const {
    XQStateReply found;
    handlerManagementQueue_->sync([&] {
        auto it = responseHandlers_.find(type);
        if (it != responseHandlers_.end()) found = it->second;
    });
    return found;
}

void XQPeer::setResponseHandlerForRequestMessageID(XQStateReply handler, uint16_t type) {
    handlerManagementQueue_->sync([&] { responseHandlers_[type] = std::move(handler); });
}

void XQPeer::removeResponseHandlerForRequestMessageID(uint16_t type) {
    handlerManagementQueue_->sync([&] { responseHandlers_.erase(type); });
}

XQCompletion XQPeer::errorHandlerForRequest(const std::string& identifier) const {
    XQCompletion found;
    handlerManagementQueue_->sync([&] {
        auto it = errorHandlers_.find(identifier);
        if (it != errorHandlers_.end()) found = it->second;
    });
    return found;
}

void XQPeer::setErrorHandlerForRequest(XQCompletion handler, const std::string& identifier) {
    handlerManagementQueue_->sync([&] { errorHandlers_[identifier] = std::move(handler); });
}

void XQPeer::removeErrorHandlerForRequest(const std::string& identifier) {
    handlerManagementQueue_->sync([&] { errorHandlers_.erase(identifier); });
}

// ---- sending

std::string XQPeer::sendProtobuf(const QLXProtobufRef& protobuf, bool reliably, bool expectsResponse,
                                 const std::string& responseIdentifier, KQErrorRef* error) {
    KQDictionary options;
    if (!responseIdentifier.empty()) options.set(QLXSendMessageOptionPeerResponseIdentifierKey, responseIdentifier);
    if (expectsResponse) options.set(QLXSendMessageOptionExpectsPeerResponseKey, true);
    if (!reliably) {
        options.set(QLXSendMessageOptionTimeoutKey, int64_t{15});
        options.set(QLXSendMessageOptionLocalDeliveryKey, true);
    }
    std::string identifier;
    KQErrorRef failure;
    if (service_->sendProtobufToDestinationsPriorityOptionsIdentifierError(protobuf, KQSet{QLXDefaultPairedDevice},
                                                                           QLXPriorityUrgent, options, &identifier,
                                                                           &failure)) {
        KQLogDefault(XQLog(), "Sent protobuf SUCCEEDED: <%@> with ID: %@", protobuf->description(), identifier);
        return identifier;
    }
    KQLogError(XQLog(), "Send protobuf FAILED with error %@", failure);
    if (error) *error = failure;
    return {};
}

std::string XQPeer::sendRequest(uint16_t type, const KQData& data, bool reliably, bool expectResponse,
                                XQStateReply handler, KQErrorRef* error) {
    auto protobuf = QLXProtobuf::initWithProtobufData(data, type, false);
    if (handler) setResponseHandlerForRequestMessageID(std::move(handler), type);
    return sendProtobuf(protobuf, reliably, expectResponse, {}, error);
}

std::string XQPeer::sendResponse(uint16_t type, const std::string& requestID, const KQData& data, KQErrorRef* error) {
    auto protobuf = QLXProtobuf::initWithProtobufData(data, type, true);
    return sendProtobuf(protobuf, false, false, requestID, error);
}

void XQPeer::sendResultOfMessage(uint32_t messageID, const std::string& requestID, bool success,
                                 const KQErrorRef& failure) {
    auto record = XQProtoRequestCompleted::init();
    record->setMessageID(messageID);
    record->setSuccess(success);
    record->setPasscodeState(XQPasscodeState::toProtobuf());
    if (failure) record->setErrorData(archiveError(failure));
    if (!requestID.empty()) {
        KQLogDefault(XQLog(), "Sending result of message %i (%@) as RESPONSE", int(messageID), yesNo(success));
        sendResponse(XQMessageRequestCompleted, requestID, record->data(), nullptr);
    } else {
        KQLogDefault(XQLog(), "Sending result of message %i (%@) as REQUEST", int(messageID), yesNo(success));
        sendRequest(XQMessageRequestCompleted, record->data(), false, false, nullptr, nullptr);
    }
}

// ---- operations

void XQPeer::unpairForUnlockWithCompletionHandler(XQCompletion completion) {
    KQUnlockPairingManager::sharedInstance()->disableUnlockWithDevice(QLXDefaultPairedDevice);
    if (completion) completion(nullptr);
}

void XQPeer::requestRemoteDeviceRemoteAction(int64_t action, int64_t passcodeType, XQStateReply completion) {
    auto record = XQProtoStartRemoteAction::init();
    record->setActionID(static_cast<uint32_t>(action));
    record->setPasscodeType(static_cast<uint32_t>(passcodeType));
    sendRequest(XQMessageStartRemoteAction, record->data(), false, true, std::move(completion), nullptr);
}

void XQPeer::requestRemoteDeviceUnlockNotification() {
    auto record = XQProtoSetShouldNotifyNextUnlock::init();
    record->setShouldNotify(true);
    sendRequest(XQMessageSetShouldNotifyNextUnlock, record->data(), true, false,
                [](const XQRemoteDeviceStateRef&, const KQErrorRef& e) {
                    KQLogDefault(XQLog(), "unlock notification request completed, error = %@", e);
                },
                nullptr);
}

void XQPeer::requestRemoteDeviceDisableOnlyRemoteUnlock() {
    sendRequest(XQMessageRequestDisableOnlyRemoteUnlock, XQProtoRequestDisableOnlyRemoteUnlock::init()->data(), true,
                false,
                [](const XQRemoteDeviceStateRef&, const KQErrorRef& e) {
                    KQLogDefault(XQLog(), "disable only remote unlock request completed, error = %@", e);
                },
                nullptr);
}

void XQPeer::requestRemoteDeviceRemoveLockout(XQCompletion completion) {
    XQStateReply stored;
    if (completion)
        stored = [completion](const XQRemoteDeviceStateRef&, const KQErrorRef& e) { completion(e); };
    sendRequest(XQMessageRemoveLockout, XQProtoRemoveLockout::init()->data(), true, true, std::move(stored), nullptr);
}

void XQPeer::queryRemoteDeviceState(XQStateReply reply) {
    KQErrorRef failure;
    std::string identifier = sendRequest(XQMessageGetPasscodeState, XQProtoGetPasscodeState::init()->data(), false,
                                         true, reply, &failure);
    if (identifier.empty()) {
        removeResponseHandlerForRequestMessageID(XQMessageGetPasscodeState);
        if (reply) reply(nullptr, failure);
        return;
    }
    std::weak_ptr<XQPeer> weak = std::static_pointer_cast<XQPeer>(shared_from_this());
    setErrorHandlerForRequest(
        [weak](const KQErrorRef& e) {
            auto self = weak.lock();
            if (!self) return;
            if (auto stored = self->responseHandlerForRequestMessageID(XQMessageGetPasscodeState)) {
                self->removeResponseHandlerForRequestMessageID(XQMessageGetPasscodeState);
                stored(nullptr, e);
            }
        },
        identifier);
}

void XQPeer::notifyThisDeviceDidUnlock() {
    sendRequest(XQMessageDidUnlock, XQProtoDidUnlock::init()->data(), false, false, nullptr, nullptr);
}

void XQPeer::notifyCurrentState() { notifyCurrentStateReliably(false, nullptr); }

void XQPeer::notifyCurrentStateReliably(bool reliably, XQCompletion completion) {
    XQStateReply stored;
    if (completion) stored = [completion](const XQRemoteDeviceStateRef&, const KQErrorRef& e) { completion(e); };
    sendRequest(XQMessagePasscodeState, XQPasscodeState::toProtobuf()->data(), reliably, false, std::move(stored),
                nullptr);
}

void XQPeer::requestDeviceSetWristDetectionDisabled(bool disabled, XQCompletion completion) {
    XQPasscodeState::setWristDetectionDisabled(disabled, [disabled, &completion](const KQErrorRef& e) {
        KQLogInfo(XQLog(), "peer requestDeviceSetWristDetectionDisabled:%@, error: %@", yesNo(disabled), e);
        if (completion) completion(e);
    });
}

void XQPeer::resetDeviceWristDetectionSetting(XQCompletion completion) {
    bool preference = XQPasscodeState::wristDetectDisabledPreference();
    if (preference != XQPasscodeState::isWristDetectionDisabled()) {
        KQLogDefault(XQLog(), "wristDetectDisabled preference has changed to = %@", yesNo(preference));
        XQPasscodeState::setWristDetectionDisabled(preference, [&completion](const KQErrorRef& e) {
            if (completion) completion(e);
        });
        return;
    }
    KQLogDefault(XQLog(), "wristDetectDisabled preference has not changed = %@", yesNo(preference));
    if (completion) completion(nullptr);
}

// ---- device-link delegate

void XQPeer::serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef&, const QLXAccountRef&,
                                                             const std::string& identifier, bool success,
                                                             const KQErrorRef& failure) {
    XQCompletion handler = errorHandlerForRequest(identifier);
    if (!success) {
        KQLogError(XQLog(), "Send of message with id:%@ FAILED with error: %@", identifier, failure);
        if (handler) handler(failure);
    }
    removeErrorHandlerForRequest(identifier);
}

void XQPeer::serviceAccountIncomingUnhandledProtobufFromIDContext(const QLXServiceRef&, const QLXAccountRef&,
                                                                  const QLXProtobufRef& protobuf, const std::string&,
                                                                  const QLXMessageContextRef&) {
    KQLogDefault(XQLog(), "Incoming unhandled protobuf: <%@>", protobuf->description());
}

void XQPeer::serviceConnectedDevicesChanged(const QLXServiceRef&, const std::vector<QLXDeviceRef>& devices) {
    bool connected = false;
    KQArray list;
    for (const auto& device : devices) {
        if (device->isDefaultPairedDevice() && device->isConnected()) connected = true;
        list.add(device->description());
    }
    KQLogDefault(XQLog(), "Connected devices changed, connected = %@, devices = %@", yesNo(connected), KQValue(list));
}

// ---- incoming records

void XQPeer::didCompleteRequest(const QLXProtobufRef& protobuf) {
    logProtobuf(protobuf);
    auto record = XQProtoRequestCompleted::initWithData(protobuf->data());
    if (!record) {
        KQLogError(XQLog(), "Could not decode the request-completed record");
        return;
    }
    KQErrorRef failure;
    if (record->errorData()) failure = unarchiveError(*record->errorData());
    const uint32_t messageID = record->messageID();
    if (messageID == XQMessageStartRemoteAction || messageID == XQMessageRemoveLockout) {
        if (auto handler = responseHandlerForRequestMessageID(static_cast<uint16_t>(messageID))) {
            KQLogDefault(XQLog(), "Calling response handler for message of type %i", int(messageID));
            handler(convertRemotePasscodeStateToRemoteDeviceState(record->passcodeState()), failure);
        } else {
            KQLogDefault(XQLog(), "Missing handler for message of type %i!", int(messageID));
        }
    }
    if (messageID <= 0xFFFF) removeResponseHandlerForRequestMessageID(static_cast<uint16_t>(messageID));
}

void XQPeer::getPasscodeState(const QLXProtobufRef& protobuf) {
    logProtobuf(protobuf);
    XQConnection::syncPasscodeState();
    auto state = XQPasscodeState::toProtobuf();
    KQLogDefault(XQLog(), "Sending repsonse protobuf: <%@>", state->description());
    sendResponse(XQMessagePasscodeState, protobuf->context()->outgoingResponseIdentifier(), state->data(), nullptr);
}

void XQPeer::didGetPasscodeState(const QLXProtobufRef& protobuf) {
    logProtobuf(protobuf);
    auto record = XQProtoPasscodeState::initWithData(protobuf->data());
    if (!record) {
        KQLogError(XQLog(), "Could not decode the passcode state record");
        return;
    }
    auto state = convertRemotePasscodeStateToRemoteDeviceState(record);
    if (auto reply = responseHandlerForRequestMessageID(XQMessageGetPasscodeState)) {
        removeResponseHandlerForRequestMessageID(XQMessageGetPasscodeState);
        reply(state, nullptr);
    }
    if (protobuf->context()->incomingResponseIdentifier().empty())
        if (auto delegate = delegate_.lock()) delegate->peerDidNotifyRemoteStateError(*this, state, nullptr);
    setUnlockPreference(XQIsUnlockOnlyKey, state->unlockOnly());
}

XQRemoteDeviceStateRef XQPeer::convertRemotePasscodeStateToRemoteDeviceState(
    const std::shared_ptr<XQProtoPasscodeState>& record) const {
    if (!record) return nullptr;
    auto state = XQRemoteDeviceState::init();
    state->setVersion(pairedDeviceVersion_);
    state->setPasscodeSet(record->hasPasscode());
    state->setPasscodeLocked(record->isLocked());
    state->setUnlockOnly(record->isUnlockOnly());
    if (record->hasIsWristDetectionEnabled()) {
        state->setWristDetectEnabled(record->isWristDetectionEnabled());
    } else if (VXVersionIsGreaterThanOrEqual(pairedDeviceVersion_, XQWristDetectReportedVersion)) {
        KQLogError(XQLog(), "Wrist detect setting wasn't returned from remote device");
    } else {
        auto accessor = QEJDomainAccessor::initWithDomain(XQLoopraDomain);
        bool disabled = accessor && accessor->boolForKey(XQDisableWristDetectionKey);
        state->setWristDetectEnabled(!disabled);
    }
    return state;
}

void XQPeer::setShouldNotifyNextUnlock(const QLXProtobufRef& protobuf) {
    logProtobuf(protobuf);
    auto record = XQProtoSetShouldNotifyNextUnlock::initWithData(protobuf->data());
    if (!record) return;
    if (auto delegate = delegate_.lock()) delegate->peerWantsNotificationOfNextUnlock(*this, record->shouldNotify());
}

void XQPeer::disableOnlyRemoteUnlock(const QLXProtobufRef& protobuf) {
    logProtobuf(protobuf);
    if (XQPasscodeState::isLocked()) {
        KQLogDefault(XQLog(),
                     "Got request to disable only remote unlock; currently locked, so waiting until next unlock to do so");
        setUnlockPreference(XQShouldDisableOnlyRemoteUnlockKey, true);
        return;
    }
    KQLogDefault(XQLog(), "Got request to disable only remote unlock; currently unlocked, so starting that now");
    disableOnlyRemoteUnlockWithCompletionHandler([](const KQErrorRef& e) {
        if (e) KQLogError(XQLog(), "FAILED to disable unly remote unlock: %@", e);
        else KQLogDefault(XQLog(), "Disabled only remote unlock");
    });
}

void XQPeer::removeLockout(const QLXProtobufRef& protobuf) {
    logProtobuf(protobuf);
    const std::string path = KQRoot::resolve(XQOldLockoutJournalPath);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        KQLogError(XQLog(), "Could not delete the old lockout journal: %@", std::string(std::strerror(errno)));
    KQKelpra::post(kXQDidRemoveLockoutNotification);
    sendResultOfMessage(XQMessageRemoveLockout, protobuf->context()->outgoingResponseIdentifier(), true, nullptr);
}

void XQPeer::didUnlock(const QLXProtobufRef& protobuf) {
    logProtobuf(protobuf);
    if (auto delegate = delegate_.lock()) delegate->peerRemoteDeviceDidUnlock(*this);
}
