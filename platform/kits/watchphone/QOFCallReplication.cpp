#include "platform/kits/watchphone/QOFCallReplication.h"

#include <optional>

#include "platform/core/KQShared.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXPropertyList.h"
#include "platform/devicelink/QLXService.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQPhoneNumber.h"
#include "platform/kits/watchphone/QOFSharedUtilities.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/telephony/WXCallCenterNotifications.h"
#include "platform/stores/telephony/WXCallProvider.h"
#include "platform/stores/telephony/WXDialRequest.h"
#include "platform/stores/telephony/WXHandle.h"

KQ_REGISTER_CLASS(QOFCallReplication)

namespace {

// The call changes after which the watch gets the calls again.
constexpr const char* kCallChanges[] = {WXCallCenterCallStatusChangedNotification,
                                        WXCallCenterVideoCallStatusChangedNotification,
                                        WXCallCenterCallConnectedNotification};

void sendTo(const QLXServiceRef& service, const KQDictionary& message, const std::string& destination) {
    KQErrorRef error;
    if (!QLXSendPropertyList(service, message, destination, &error))
        KQLogError(qof_general_log(), "Could not send %{public}@ to the watch: %{public}@",
                   message.get("kind").stringValue(), error ? error->description() : std::string());
}

// A dial string of the watch: its text (formatting included) and its dialable characters
// (WXHandle.h) at most this long. A phone dials numbers of at most 15 digits, with room for
// the pauses and tones of an extension.
constexpr size_t kMaximumDestinationBytes = 256;
constexpr size_t kMaximumDialableCharacters = 64;

// Why no phone can dial `destination`, or nothing when one can.
std::optional<std::string> undialable(const std::string& destination) {
    if (destination.size() > kMaximumDestinationBytes) return std::string("the number is too long to dial");
    if (WXHandle::inferredTypeForDestinationID(destination) != WXHandleType::PhoneNumber)
        return std::string("the number has characters outside a dial string");
    auto dialable = _PNCreateStringByStrippingFormattingAndNotVisiblyAllowable(destination);
    if (!dialable || dialable->size() > kMaximumDialableCharacters) return std::string("the number is too long to dial");
    return std::nullopt;
}

WXCallRef ringingCall(const std::string& identifier) {
    for (const auto& call : WXCallCenter::sharedInstance()->currentAudioAndVideoCalls())
        if (call->status() == WXCallStatus::Ringing && (identifier.empty() || call->uniqueProxyIdentifier() == identifier))
            return call;
    return nullptr;
}

}  // namespace

struct QOFCallReplication::Link : QLXServiceDelegate {
    QLXServiceRef service;
    std::vector<KQObserverToken> observers;
    std::weak_ptr<QOFCallReplication> owner;

    // A watch that comes into reach (paired after start, or back) gets the calls as they are.
    void serviceConnectedDevicesChanged(const QLXServiceRef&, const std::vector<QLXDeviceRef>& devices) override {
        if (devices.empty()) return;
        if (auto self = owner.lock()) self->scheduleSend();
    }

    void serviceAccountIncomingDataFromIDContext(const QLXServiceRef&, const QLXAccountRef&, const KQData& data,
                                                 const std::string& fromID, const QLXMessageContextRef&) override {
        KQValue message = KQPlist::valueFromData(data);
        KQValue answer = message.isDictionary() ? handleWatchMessage(message.dictionaryValue()) : KQValue();
        if (!message.isDictionary())
            KQLogError(qof_general_log(), "Dropped a call message of the watch that is no dictionary (%zu bytes)", data.size());
        if (answer.isDictionary()) sendTo(service, answer.dictionaryValue(), fromID.empty() ? QLXDefaultPairedDevice : fromID);
    }
};

std::shared_ptr<QOFCallReplication> QOFCallReplication::shared() {
    return KQShared<QOFCallReplication>::get([] {
        auto made = std::shared_ptr<QOFCallReplication>(new QOFCallReplication());
        made->start();
        return made;
    });
}

QOFCallReplication::~QOFCallReplication() {
    if (!link_) return;
    for (const auto& token : link_->observers) KQNotificationCenter::defaultCenter().removeObserver(token);
}

void QOFCallReplication::start() {
    link_ = std::make_shared<Link>();
    link_->service = QLXService::initWithService(QOFCallReplicationServiceName);
    std::weak_ptr<QOFCallReplication> weak = std::static_pointer_cast<QOFCallReplication>(shared_from_this());
    link_->owner = weak;
    link_->service->addDelegateQueue(link_, KQQueue::main());
    for (const char* name : kCallChanges)
        link_->observers.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
            name, nullptr, KQQueue::main(), [weak](const KQNotification&) {
                if (auto self = weak.lock()) self->scheduleSend();
            }));
    KQQueue::main()->async([weak] {
        if (auto self = weak.lock()) self->scheduleSend();
    });
}

// Several changes of one turn (a dial posts, then its answer) go as one message.
void QOFCallReplication::scheduleSend() {
    if (std::exchange(sendPending_, true)) return;
    std::weak_ptr<QOFCallReplication> weak = std::static_pointer_cast<QOFCallReplication>(shared_from_this());
    KQQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->sendPending_ = false;
        sendTo(self->link_->service, callsMessage(), QLXDefaultPairedDevice);
    });
}

KQDictionary QOFCallReplication::callsMessage() {
    KQArray calls;
    for (const auto& call : WXCallCenter::sharedInstance()->currentAudioAndVideoCalls())
        calls.add(KQDictionary{{"identifier", call->uniqueProxyIdentifier()},
                               {"destination", call->destinationID()},
                               {"status", int64_t(call->status())},
                               {"outgoing", call->isOutgoing()}});
    return KQDictionary{{"kind", "calls"}, {"calls", calls}};
}

KQValue QOFCallReplication::handleWatchMessage(const KQDictionary& message) {
    const std::string kind = message.get("kind").stringValue();
    auto center = WXCallCenter::sharedInstance();
    if (kind == "dial") {
        const std::string destination = message.get("destination").stringValue();
        KQDictionary answer{{"kind", "dialed"}, {"destination", destination}};
        auto provider = center->providerManager()->telephonyProvider();
        if (destination.empty() || !provider) {
            KQLogError(qof_general_log(), "The watch asked to dial without a number or provider");
            return answer;
        }
        if (auto why = undialable(destination)) {
            KQLogError(qof_general_log(), "Refused the watch's dial request (%zu bytes): %{public}@", destination.size(), *why);
            answer.set("error", *why);
            return answer;
        }
        auto request = WXDialRequest::initWithProvider(provider);
        request->setHandle(WXHandle::initWithTypeValue(WXHandleType::PhoneNumber, destination));
        KQLogDefault(qof_general_log(), "The watch asked to dial %{private}@", destination);
        if (auto call = center->dialWithRequest(request)) answer.set("identifier", call->uniqueProxyIdentifier());
        return answer;
    }
    if (kind == "answer") {
        const std::string identifier = message.get("identifier").stringValue();
        auto call = ringingCall(identifier);
        KQDictionary answer{{"kind", "answered"}, {"answered", bool(call)}};
        if (call) {
            answer.set("identifier", call->uniqueProxyIdentifier());
            KQLogDefault(qof_general_log(), "The watch answers call %{public}@", call->uniqueProxyIdentifier());
            center->answerCall(call);
        } else {
            KQLogError(qof_general_log(), "The watch asked to answer, and no call rings");
        }
        return answer;
    }
    KQLogError(qof_general_log(), "Dropped a call message of the watch of kind \"%{public}@\"", kind);
    return {};
}
