#include "daemons/callmirrord/QOFStateManager.h"

#include <mutex>

#include "daemons/callmirrord/QOFDialRequestHelpers.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/watchphone/QOFSharedUtilities.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/telephony/WXCallCenterNotifications.h"

KQ_REGISTER_CLASS(QOFStateManager)
KQ_REGISTER_CLASS(QOFMagicPickupAutomaton)
KQ_REGISTER_CLASS(QOFMagicRingbackAutomaton)

namespace {

constexpr const char* kObservedNotifications[] = {
    QOFStateManagerSharedCallCenterRegistered,
    QOFStateManagerSharedCallCenterCleared,
    WXCallCenterCallStatusChangedNotification,
    WXCallCenterVideoCallStatusChangedNotification,
    WXCallCenterCallCrossDeviceStateChangedNotification,
    WXCallCenterCallWantsHoldMusicChangedNotification,
    WXCallCenterCallerIDChangedNotification,
    WXCallShouldSuppressRingingChangedNotification,
    WXCallCapabilitiesOcutelAvailabilityChangedNotification,
    WXCallCenterCallConnectedNotification,
    WXCallIsUplinkMutedChangedNotification,
    WXCallRemoteUplinkMutedChangedNotification,
    WXCallSupportsTTYWithVoiceChangedNotification,
    WXCallTTYTypeChangedNotification,
};

// The private call centre, made only inside the watch's phone app.
std::mutex gCenterMutex;
std::shared_ptr<WXCallCenter> gPrivateCenter;

std::shared_ptr<KQUserDefaults> daemonDefaults() { return KQUserDefaults::initWithSuiteName(QOFDefaultsDomain); }

}  // namespace

bool QOFAutomatonSwitch(const char* key) {
    // Answering and calling back on its own is for automated test rigs only.
    if (!KQDeviceAnswers::isInternalInstall()) return false;
    auto defaults = daemonDefaults();
    return defaults && defaults->boolForKey(key);
}

std::shared_ptr<QOFStateManager> QOFStateManager::initWithDelegate(std::weak_ptr<QOFStateManagerDelegate> delegate) {
    auto manager = std::shared_ptr<QOFStateManager>(new QOFStateManager());
    manager->delegate_ = std::move(delegate);
    std::weak_ptr<QOFStateManager> weak = manager;
    for (const char* name : kObservedNotifications)
        manager->observers_.push_back(KQNotificationCenter::defaultCenter().addObserver<QOFStateManager>(
            weak, name, nullptr, nullptr,
            [](QOFStateManager& self, const KQNotification& n) { self.handleStateChanged(n); }));
    sharedCallCenter()->registerWithCompletionHandler([weak] {
        if (auto self = weak.lock())
            self->tell(currentCallConfigurationWithSource(QOFCallConfigurationChangeSource::initWithString(
                "-[QOFStateManager initWithDelegate:]_block_invoke")));
    });
    return manager;
}

QOFStateManager::~QOFStateManager() {
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

void QOFStateManager::tell(const QOFCallConfigurationRef& configuration) {
    if (auto d = delegate()) d->stateManagerCallConfigurationUpdated(*this, configuration);
}

void QOFStateManager::handleStateChanged(const KQNotification& notification) {
    std::weak_ptr<KQObject> weak = weak_from_this();
    auto source = QOFCallConfigurationChangeSource::initWithNotification(notification);
    qof_ensure_on_main_queue([weak, source] {
        auto self = std::static_pointer_cast<QOFStateManager>(weak.lock());
        if (self) self->tell(currentCallConfigurationWithSource(source));
    });
}

QOFCallConfigurationRef QOFStateManager::currentCallConfigurationWithSource(QOFCallConfigurationChangeSourceRef source) {
    auto center = sharedCallCenter();
    if (!center) return QOFCallConfiguration::initWithCalls({}, {}, std::move(source));
    return QOFCallConfiguration::initWithCalls(QOFCall::callsFromWXCalls(center->currentAudioAndVideoCalls()),
                                               QOFCall::callsFromWXCalls(center->callsOnDefaultPairedDevice()),
                                               std::move(source));
}

bool QOFStateManager::_isInVeskaPhoneApp() {
    static const bool inApp = [] {
        auto main = KQBundle::mainBundle();
        return main && main->bundleIdentifier() == VESKAPHONE_APPLICATION_BUNDLE_ID;
    }();
    return inApp;
}

std::shared_ptr<WXCallCenter> QOFStateManager::sharedCallCenter() {
    if (_isInVeskaPhoneApp()) {
        std::lock_guard<std::mutex> lock(gCenterMutex);
        return gPrivateCenter;
    }
    return WXCallCenter::sharedInstance();
}

void QOFStateManager::initializeSharedCallCenter() {
    std::shared_ptr<WXCallCenter> center;
    {
        std::lock_guard<std::mutex> lock(gCenterMutex);
        if (gPrivateCenter) return;
        gPrivateCenter = center = WXCallCenter::initWithQueue(KQQueue::main());
    }
    std::weak_ptr<WXCallCenter> weak = center;
    center->registerWithCompletionHandler([weak] {
        if (auto c = weak.lock())
            KQNotificationCenter::defaultCenter().postNotificationName(QOFStateManagerSharedCallCenterRegistered,
                                                                       c.get());
    });
    KQLogDefault(QOFLog(), "initialized __sharedCallCenter %@", center->description());
}

void QOFStateManager::clearSharedCallCenter() {
    std::weak_ptr<WXCallCenter> weak;
    {
        std::lock_guard<std::mutex> lock(gCenterMutex);
        if (!gPrivateCenter) return;
        weak = gPrivateCenter;
    }
    KQNotificationCenter::defaultCenter().postNotificationName(QOFStateManagerSharedCallCenterCleared);
    {
        std::lock_guard<std::mutex> lock(gCenterMutex);
        KQLogDefault(QOFLog(), "clearing __sharedCallCenter %@", gPrivateCenter->description());
        gPrivateCenter.reset();
    }
    if (auto still = weak.lock()) KQLogFault(QOFLog(), "cleared __sharedCallCenter %@ is still alive", still->description());
}

// ---- pickup

std::shared_ptr<QOFMagicPickupAutomaton> QOFMagicPickupAutomaton::init() {
    auto automaton = std::shared_ptr<QOFMagicPickupAutomaton>(new QOFMagicPickupAutomaton());
    if (QOFAutomatonSwitch("QOFMagicPickupAutomaton")) {
        KQLogFault(QOFLog(), "QOFMagicPickupAutomaton is armed: every incoming call will be answered");
        automaton->stateManager_ = QOFStateManager::initWithDelegate(automaton);
    }
    return automaton;
}

void QOFMagicPickupAutomaton::stateManagerCallConfigurationUpdated(QOFStateManager&,
                                                                   const QOFCallConfigurationRef& configuration) {
    if (auto incoming = configuration ? configuration->incomingCall() : nullptr)
        QOFStateManager::sharedCallCenter()->answerCall(incoming->onlyWXCall());
}

// ---- ringback

std::shared_ptr<QOFMagicRingbackAutomaton> QOFMagicRingbackAutomaton::init() {
    auto automaton = std::shared_ptr<QOFMagicRingbackAutomaton>(new QOFMagicRingbackAutomaton());
    if (QOFAutomatonSwitch("QOFMagicRingbackAutomaton")) {
        KQLogFault(QOFLog(), "QOFMagicRingbackAutomaton is armed: lone incoming calls will be answered and called back");
        automaton->stateManager_ = QOFStateManager::initWithDelegate(automaton);
    }
    return automaton;
}

bool QOFMagicRingbackAutomaton::shouldNotFlipMute() {
    auto defaults = daemonDefaults();
    return defaults && defaults->boolForKey("QOFDoNotFlipMuteDuringPPTs");
}

void QOFMagicRingbackAutomaton::stateManagerCallConfigurationUpdated(QOFStateManager&,
                                                                     const QOFCallConfigurationRef& configuration) {
    if (currentOutgoingCallResponse_) {
        if (currentOutgoingCallResponse_->status() == 6) setCurrentOutgoingCallResponse(nullptr);
        return;
    }
    if (!currentIncomingCallRequest_) {
        auto incoming = configuration ? configuration->incomingCall() : nullptr;
        if (incoming && configuration->calls().size() == 1) {
            setCurrentIncomingCallRequest(incoming);
            QOFStateManager::sharedCallCenter()->answerCall(incoming->onlyWXCall());
        }
        return;
    }
    if (currentIncomingCallRequest_->status() != 6) return;
    if (currentIncomingCallRequest_->disconnectedReason() == 6) {
        setCurrentOutgoingCallResponse(QOFCall::initWithWXCall(WXProxyCall::init()));
        auto redial = currentIncomingCallRequest_->redialPrompt();
        double delay = 0;
        if (auto defaults = daemonDefaults()) delay = defaults->doubleForKey("QOFMagicRingbackAutomatonCallBackDelay");
        std::weak_ptr<KQObject> weak = weak_from_this();
        KQQueue::main()->after(delay, [weak, redial] {
            auto self = std::static_pointer_cast<QOFMagicRingbackAutomaton>(weak.lock());
            if (!self) return;
            auto call = QOFStateManager::sharedCallCenter()->dialWithRequest(redial);
            self->setCurrentOutgoingCallResponse(call ? QOFCall::initWithWXCall(call) : nullptr);
        });
    }
    setCurrentIncomingCallRequest(nullptr);
}

void QOFMagicRingbackAutomaton::setCurrentIncomingCallRequest(QOFCallRef call) {
    currentIncomingCallRequest_ = call;
    KQLogDefault(QOFLog(), "_currentIncomingCallRequest: %@", call ? call->description() : std::string("(null)"));
    _flipMuteForCallAfterDelay(call);
}

void QOFMagicRingbackAutomaton::setCurrentOutgoingCallResponse(QOFCallRef call) {
    currentOutgoingCallResponse_ = call;
    KQLogDefault(QOFLog(), "_currentOutgoingCallResponse: %@", call ? call->description() : std::string("(null)"));
    _flipMuteForCallAfterDelay(call);
}

void QOFMagicRingbackAutomaton::_flipMuteForCallAfterDelay(const QOFCallRef& call) {
    std::weak_ptr<KQObject> weak = weak_from_this();
    KQQueue::main()->after(3, [weak, call] {
        if (auto self = std::static_pointer_cast<QOFMagicRingbackAutomaton>(weak.lock())) self->_flipMuteForCall(call);
    });
}

void QOFMagicRingbackAutomaton::_flipMuteForCall(const QOFCallRef& call) {
    if (!call || shouldNotFlipMute()) return;
    std::weak_ptr<KQObject> weak = weak_from_this();
    auto again = [weak, call](std::function<void()> next) {
        return [weak, call, next] {
            if (auto self = std::static_pointer_cast<QOFMagicRingbackAutomaton>(weak.lock()))
                self->_flipMuteForCall(call, next);
        };
    };
    _flipMuteForCall(call, again(again(again(nullptr))));
}

void QOFMagicRingbackAutomaton::_flipMuteForCall(const QOFCallRef& call, std::function<void()> completion) {
    auto only = call ? call->onlyWXCall() : nullptr;
    if (only) only->setUplinkMuted(!only->isUplinkMuted());
    KQQueue::main()->after(1, [completion] {
        if (completion) completion();
    });
}
