#include "registry/statemachine/VXRecoveryStepRemoteUnpair.h"

#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXLocalPairing.h"
#include "platform/devicelink/QLXService.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "registry/devicelink/wire/VXPBMessages.h"
#include "registry/statemachine/VXRepeatingAlertEngine.h"

KQ_REGISTER_SECURE_CODING(VXRecoveryStepRemoteUnpair)

namespace {

constexpr uint16_t kWillUnpairType = 1;

std::optional<std::string> decodeString(KQCoder& coder, std::string_view key) {
    KQValue value = coder.decodeObjectOfClassForKey(KQValueClasses::string(), key);
    return value.isString() ? std::optional<std::string>(value.stringValue()) : std::nullopt;
}

std::optional<KQUUID> decodeUUID(KQCoder& coder, std::string_view key) {
    KQValue value = coder.decodeObjectOfClassForKey(KQValueClasses::uuid(), key);
    return value.isUUID() ? std::optional<KQUUID>(value.uuidValue()) : std::nullopt;
}


std::string errorText(const KQErrorRef& error) { return error ? error->description() : std::string("(null)"); }

}  // namespace

std::shared_ptr<VXRecoveryStepRemoteUnpair> VXRecoveryStepRemoteUnpair::init() {
    return std::shared_ptr<VXRecoveryStepRemoteUnpair>(new VXRecoveryStepRemoteUnpair());
}

std::shared_ptr<VXRecoveryStepRemoteUnpair> VXRecoveryStepRemoteUnpair::initWithAdvertisedNameAndPairedBluetoothDeviceID(
    std::optional<std::string> advertisedName, const std::optional<KQUUID>& deviceID) {
    auto step = init();
    step->advertisedName_ = std::move(advertisedName);
    step->deviceID_ = deviceID;
    return step;
}

// ---- archive, equality, description

std::shared_ptr<VXRecoveryStepRemoteUnpair> VXRecoveryStepRemoteUnpair::initWithCoder(KQCoder& coder) {
    auto step = init();
    step->advertisedName_ = decodeString(coder, "advertisedName");
    step->deviceID_ = decodeUUID(coder, "deviceID");
    step->obliteration_ = coder.decodeBoolForKey("obliterationEnabled");
    step->brick_ = coder.decodeBoolForKey("brickEnabled");
    step->silentUnpair_ = coder.decodeBoolForKey("silentUnpairEnabled");
    step->preserveESim_ = coder.decodeBoolForKey("preserveESimEnabled");
    step->pairingErrorCode_ = static_cast<uint64_t>(coder.decodeInt64ForKey("pairingErrorCode"));
    step->abortReason_ = decodeString(coder, "pairingAbortReason");
    step->remoteUnpairRequestID_ = decodeUUID(coder, "remoteUnpairRequestID");
    step->wasNotPaired_ = coder.decodeBoolForKey("wasNotPaired");
    return step;
}

void VXRecoveryStepRemoteUnpair::encodeWithCoder(KQCoder& coder) const {
    std::lock_guard lock(mutex_);
    if (advertisedName_) coder.encodeObjectForKey(KQValue(*advertisedName_), "advertisedName");
    if (deviceID_) coder.encodeObjectForKey(KQValue(*deviceID_), "deviceID");
    coder.encodeBoolForKey(obliteration_, "obliterationEnabled");
    coder.encodeBoolForKey(brick_, "brickEnabled");
    coder.encodeBoolForKey(silentUnpair_, "silentUnpairEnabled");
    coder.encodeBoolForKey(preserveESim_, "preserveESimEnabled");
    coder.encodeInt64ForKey(static_cast<int64_t>(pairingErrorCode_), "pairingErrorCode");
    if (abortReason_) coder.encodeObjectForKey(KQValue(*abortReason_), "pairingAbortReason");
    if (remoteUnpairRequestID_) coder.encodeObjectForKey(KQValue(*remoteUnpairRequestID_), "remoteUnpairRequestID");
    coder.encodeBoolForKey(wasNotPaired_, "wasNotPaired");
}

bool VXRecoveryStepRemoteUnpair::isEqual(const KQObject& other) const {
    if (&other == this) return true;
    auto* step = kq::as<const VXRecoveryStepRemoteUnpair>(&other);
    if (!step) return false;
    auto id = deviceID();
    auto name = advertisedName();
    return id && name && id == step->deviceID() && name == step->advertisedName();
}

uint64_t VXRecoveryStepRemoteUnpair::hash() const {
    auto name = advertisedName();
    return VXRecoveryIdentifiedStep::hash() + (name ? std::hash<std::string>{}(*name) : 0);
}

std::string VXRecoveryStepRemoteUnpair::description() const {
    std::lock_guard lock(mutex_);
    std::string code = pairingErrorCode_ == kNoErrorCode ? std::string("none") : std::to_string(pairingErrorCode_);
    return KQFormat("%@ AdvertisedName: %@ BluetoothDeviceID: %@ ObliterationEnabled: %@ BrickEnabled: %@ "
                    "pairingErrorCode: %@ remoteUnpairRequestID: %@ pairingAbortReason: %@ %@",
                    className(), advertisedName_.value_or("(null)"),
                    deviceID_ ? deviceID_->UUIDString() : std::string("(null)"), KQString::yesNo(obliteration_), KQString::yesNo(brick_),
                    code, remoteUnpairRequestID_ ? remoteUnpairRequestID_->UUIDString() : std::string("(null)"),
                    abortReason_.value_or("(null)"), KQFormat("preserveESimEnabled: %@", KQString::yesNo(preserveESim_)));
}

std::optional<VXRecoveryStep::ClassSet> VXRecoveryStepRemoteUnpair::dependencies() const {
    ClassSet classes;
    for (const char* name : {"VXRecoveryStepQuarrowReset", "VXRecoveryStepTriggerHealthSync",
                             "VXRecoveryStepDeleteAccounts", "VXRecoveryStepQLXUnpairStartQS"})
        if (const KQClass* cls = KQClass::named(name)) classes.insert(cls);
    return classes;
}

// ---- options

#define VX_LOCKED_FIELD(Type, getter, setter, field) \
    Type VXRecoveryStepRemoteUnpair::getter() const { \
        std::lock_guard lock(mutex_);                 \
        return field;                                 \
    }                                                 \
    void VXRecoveryStepRemoteUnpair::setter(Type v) { \
        std::lock_guard lock(mutex_);                 \
        field = std::move(v);                         \
    }

VX_LOCKED_FIELD(bool, isObliterationEnabled, setObliterationEnabled, obliteration_)
VX_LOCKED_FIELD(bool, isBrickEnabled, setBrickEnabled, brick_)
VX_LOCKED_FIELD(bool, isSilentUnpairEnabled, setSilentUnpairEnabled, silentUnpair_)
VX_LOCKED_FIELD(bool, wasNotPaired, setWasNotPaired, wasNotPaired_)
VX_LOCKED_FIELD(bool, isPreserveESimEnabled, setPreserveESimEnabled, preserveESim_)
VX_LOCKED_FIELD(uint64_t, pairingErrorCode, setPairingErrorCode, pairingErrorCode_)
VX_LOCKED_FIELD(std::optional<std::string>, pairingAbortReason, setAbortReason, abortReason_)
VX_LOCKED_FIELD(std::optional<std::string>, advertisedName, setAdvertisedName, advertisedName_)
#undef VX_LOCKED_FIELD

std::optional<KQUUID> VXRecoveryStepRemoteUnpair::remoteUnpairRequestID() const {
    std::lock_guard lock(mutex_);
    return remoteUnpairRequestID_;
}

void VXRecoveryStepRemoteUnpair::setRemoteUnpairRequestID(const std::optional<KQUUID>& requestID) {
    std::lock_guard lock(mutex_);
    remoteUnpairRequestID_ = requestID;
}

void VXRecoveryStepRemoteUnpair::clear() {
    std::lock_guard lock(mutex_);
    obliteration_ = brick_ = silentUnpair_ = preserveESim_ = false;
    abortReason_.reset();
    pairingErrorCode_ = kNoErrorCode;
    remoteUnpairRequestID_.reset();
}

bool VXRecoveryStepRemoteUnpair::alreadySentMessage() const {
    std::lock_guard lock(mutex_);
    return alreadySentMessage_;
}

bool VXRecoveryStepRemoteUnpair::finishedInit() const {
    std::lock_guard lock(mutex_);
    return finishedInit_;
}

std::optional<std::string> VXRecoveryStepRemoteUnpair::sentMessageID() const {
    std::lock_guard lock(mutex_);
    return sentMessageID_;
}

// ---- the run

double VXRecoveryStepRemoteUnpair::start(const std::shared_ptr<VXRecoveryManagerStepDelegate>& delegate) {
    auto self = std::static_pointer_cast<VXRecoveryStepRemoteUnpair>(shared_from_this());
    KQQueueRef queue = KQQueue::serial(kQueueName);
    {
        std::lock_guard lock(mutex_);
        recoveryManager_ = delegate;
        queue_ = queue;
    }
    queue->async([self, queue] {
        auto service = QLXService::initWithService(kServiceName);
        std::weak_ptr<VXRecoveryStepRemoteUnpair> weak = self;
        service->setProtobufActionForIncomingResponsesOfType(
            [weak](const QLXProtobufRef& protobuf) {
                if (auto step = weak.lock()) step->_handleWillUnpairResponse(protobuf);
            },
            kWillUnpairType);
        service->addDelegateQueue(std::static_pointer_cast<QLXServiceDelegate>(self), queue);
        {
            std::lock_guard lock(self->mutex_);
            self->service_ = service;
        }
        self->_setUpQLXAndSendMessageWithAccountsAndDevices(service->accounts(), service->devices());
    });
    return kTimeout;
}

void VXRecoveryStepRemoteUnpair::invalidate() {
    auto self = std::static_pointer_cast<VXRecoveryStepRemoteUnpair>(shared_from_this());
    KQQueueRef queue;
    {
        std::lock_guard lock(mutex_);
        queue = queue_;
    }
    if (!queue) return;
    queue->async([self] {
        QLXServiceRef service;
        bool sent;
        {
            std::lock_guard lock(self->mutex_);
            service = std::move(self->service_);
            self->service_.reset();
            sent = self->sentMessageID_.has_value();
        }
        if (service) {
            service->removeDelegate(self.get());
            service->setProtobufActionForIncomingResponsesOfType(nullptr, kWillUnpairType);
        }
        if (sent) self->clear();
    });
}

void VXRecoveryStepRemoteUnpair::finish() {
    std::shared_ptr<VXRecoveryManagerStepDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        delegate = recoveryManager_.lock();
    }
    if (delegate) delegate->stepFinished(selfStep());
}

void VXRecoveryStepRemoteUnpair::_failedToGetUnpairAcknowledgement() {
    if (wasNotPaired() || isSilentUnpairEnabled()) return;
    auto engine = VXRepeatingAlertEngine::sharedInstance();
    if (!engine) {
        KQLogError(vx_daemon_log(), "VXRecovery: no alert engine to tell that the watch did not reset");
        return;
    }
    engine->resetStateForAlertWithName(kAlertName);
    engine->setEnabledWithName(true, kAlertName);
    engine->presentAlertsIfNeeded();
}

void VXRecoveryStepRemoteUnpair::_setUpQLXAndSendMessageWithAccountsAndDevices(const std::vector<QLXAccountRef>& accounts,
                                                                              const std::vector<QLXDeviceRef>& devices) {
    if (alreadySentMessage()) return;
    QLXDeviceRef device = QLXService::defaultPairedDeviceIn(devices);
    if (!device) {
        KQLogDefault(vx_daemon_log(), "VXRecovery: No QLX default paired device found.");
        _failedToGetUnpairAcknowledgement();
        return;
    }
    if (accounts.empty()) {
        KQLogDefault(vx_daemon_log(), "VXRecovery: No QLX account found.");
        _failedToGetUnpairAcknowledgement();
        return;
    }
    std::optional<KQUUID> requestID;
    {
        std::lock_guard lock(mutex_);
        finishedInit_ = true;
        requestID = remoteUnpairRequestID_;
    }
    if (device->nsuuid() != deviceID()) {
        KQLogDefault(vx_daemon_log(),
                     "VXRecovery: current QLX device %@ does not match the unpairing device %@; no unpair message sent",
                     device->nsuuid().UUIDString(), deviceID() ? deviceID()->UUIDString() : std::string("(null)"));
        _failedToGetUnpairAcknowledgement();
        finish();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        alreadySentMessage_ = true;
    }
    if (requestID) {
        _sendMessageResponseWithDevice(device, *requestID);
    } else {
        _sendMessageWithDevice(device);
    }
}

void VXRecoveryStepRemoteUnpair::_sendMessageWithDevice(const QLXDeviceRef& device) {
    auto request = VXPBDeviceWillUnpairRequest::init();
    {
        std::lock_guard lock(mutex_);
        request->setAdvertisedName(advertisedName_);
        request->setShouldObliterate(obliteration_);
        request->setShouldBrick(brick_);
        request->setShouldPreserveESim(preserveESim_);
        if (pairingErrorCode_ != kNoErrorCode)
            request->setPairingFailureCode(static_cast<int32_t>(static_cast<uint32_t>(pairingErrorCode_)));
        if (abortReason_) request->setAbortReason(abortReason_);
    }
    auto payload = QLXProtobuf::initWithProtobufData(request->data(), kWillUnpairType, false);
    sendAfterUnpairStart(device, payload, KQDictionary(), false);
}

void VXRecoveryStepRemoteUnpair::_sendMessageResponseWithDevice(const QLXDeviceRef& device, const KQUUID& requestID) {
    auto payload = QLXProtobuf::initWithProtobufData(VXPBDeviceWillUnpairResponse::init()->data(), kWillUnpairType, true);
    KQDictionary options;
    options.set(QLXSendMessageOptionPeerResponseIdentifierKey, requestID.UUIDString());
    sendAfterUnpairStart(device, payload, options, true);
}

void VXRecoveryStepRemoteUnpair::sendAfterUnpairStart(const QLXDeviceRef& device, const QLXProtobufRef& payload,
                                                      const KQDictionary& options, bool isResponse) {
    auto self = std::static_pointer_cast<VXRecoveryStepRemoteUnpair>(shared_from_this());
    KQQueueRef queue;
    std::optional<KQUUID> target;
    bool sentBefore;
    {
        std::lock_guard lock(mutex_);
        queue = queue_;
        target = deviceID_;
        sentBefore = sentMessageID_.has_value();
    }
    QLXLocalPairingSetAllowedTrafficClassifiers(
        device->nsuuid(), {kTrafficClass},
        [](KQErrorRef error) {
            if (error) KQLogError(vx_daemon_log(), "VXRecovery: failed to restrict traffic classes: %@", errorText(error));
        },
        queue);
    // The send runs on the step's queue, so the identifier is recorded before any answer is handled there.
    auto send = [self, device, payload, options, isResponse, queue] {
        queue->async([self, device, payload, options, isResponse] {
            QLXServiceRef service;
            {
                std::lock_guard lock(self->mutex_);
                service = self->service_;
            }
            std::string identifier;
            KQErrorRef error;
            bool sent = service && service->sendProtobufToDestinationsPriorityOptionsIdentifierError(
                                       payload, KQSet{KQValue(device->destinationIdentifier())}, QLXPriorityUrgent,
                                       options, &identifier, &error);
            if (sent) {
                {
                    std::lock_guard lock(self->mutex_);
                    self->sentMessageID_ = identifier;
                }
                KQLogDefault(vx_pairing_reporter_log(),
                             isResponse ? "Sent unpair response: %{public}@" : "Sent unpair request with request: %{public}@",
                             identifier);
                return;
            }
            KQLogError(vx_daemon_log(), "VXRecovery: failed to send the unpair %@: %@",
                       isResponse ? "response" : "request", errorText(error));
            if (!isResponse) self->_failedToGetUnpairAcknowledgement();
            self->finish();
        });
    };
    if (sentBefore || !target) {
        send();
        return;
    }
    QLXLocalPairingUnpairStartForDevice(
        *target,
        [send](KQErrorRef error) {
            if (error) KQLogError(vx_daemon_log(), "VXRecovery: unpair start failed: %@", errorText(error));
            send();
        },
        KQQueue::global(KQQoS::UserInitiated));
}

void VXRecoveryStepRemoteUnpair::_handleWillUnpairResponse(const QLXProtobufRef& protobuf) {
    const auto& context = protobuf ? protobuf->context() : nullptr;
    auto sent = sentMessageID();
    if (!context || !sent || context->incomingResponseIdentifier() != *sent) return;
    KQLogDefault(vx_pairing_reporter_log(), "Received unpair reponse: %{public}@", *sent);
    finish();
}

// ---- device-link delegate

void VXRecoveryStepRemoteUnpair::serviceActiveAccountsChanged(const QLXServiceRef& service,
                                                             const std::vector<QLXAccountRef>& accounts) {
    _setUpQLXAndSendMessageWithAccountsAndDevices(accounts, service->devices());
}

void VXRecoveryStepRemoteUnpair::serviceDevicesChanged(const QLXServiceRef& service,
                                                      const std::vector<QLXDeviceRef>& devices) {
    _setUpQLXAndSendMessageWithAccountsAndDevices(service->accounts(), devices);
}

void VXRecoveryStepRemoteUnpair::serviceConnectedDevicesChanged(const QLXServiceRef&,
                                                               const std::vector<QLXDeviceRef>& devices) {
    QLXDeviceRef device = QLXService::defaultPairedDeviceIn(devices);
    if (!device && finishedInit()) finish();
}

void VXRecoveryStepRemoteUnpair::serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef&,
                                                                                const QLXAccountRef&,
                                                                                const std::string& identifier,
                                                                                bool success, const KQErrorRef& error) {
    auto sent = sentMessageID();
    if (sent && identifier != *sent) return;
    bool answeringWatch = remoteUnpairRequestID().has_value();
    if (!error && success && !answeringWatch) return;
    if (success && !error) {
        KQLogDefault(vx_daemon_log(), "VXRecovery: acknowledgement for the unpair request response received");
        auto self = std::static_pointer_cast<VXRecoveryStepRemoteUnpair>(shared_from_this());
        KQQueue::main()->after(kFinishAfterDelivery, [self] { self->finish(); });
        return;
    }
    KQLogError(vx_daemon_log(), "VXRecovery: unpair message was not delivered: %@", errorText(error));
    finish();
}
