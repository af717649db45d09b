#pragma once

// The call state manager hands its delegate a fresh call snapshot on every
// change of the call centre; the two test automatons built on it answer
// incoming calls (pickup) or answer a lone call and call back after the
// other side hangs up (ringback). The automatons are armed only on an
// internal build with their key set in the daemon's own defaults domain
// (QOFDefaultsDomain); armed, they log one fault-level line.

#include <memory>
#include <string>

#include "daemons/callmirrord/QOFCallConfiguration.h"
#include "platform/notify/KQNotificationCenter.h"

inline constexpr const char QOFDefaultsDomain[] = "com.orvane.callmirrord";
inline constexpr const char QOFStateManagerSharedCallCenterRegistered[] = "QOFStateManagerSharedCallCenterRegistered";
inline constexpr const char QOFStateManagerSharedCallCenterCleared[] = "QOFStateManagerSharedCallCenterCleared";

class QOFStateManager;

class QOFStateManagerDelegate {
public:
    virtual ~QOFStateManagerDelegate() = default;
    virtual void stateManagerCallConfigurationUpdated(QOFStateManager& manager,
                                                      const QOFCallConfigurationRef& configuration) = 0;
};

class QOFStateManager : public KQObject {
    KQ_CLASS(QOFStateManager, KQObject)

public:
    static std::shared_ptr<QOFStateManager> init() { return initWithDelegate({}); }
    static std::shared_ptr<QOFStateManager> initWithDelegate(std::weak_ptr<QOFStateManagerDelegate> delegate);
    ~QOFStateManager() override;

    void handleStateChanged(const KQNotification& notification);
    std::shared_ptr<QOFStateManagerDelegate> delegate() const { return delegate_.lock(); }

    static QOFCallConfigurationRef currentCallConfigurationWithSource(QOFCallConfigurationChangeSourceRef source);
    static std::shared_ptr<WXCallCenter> sharedCallCenter();
    static void clearSharedCallCenter();
    static void initializeSharedCallCenter();
    static bool _isInVeskaPhoneApp();

protected:
    QOFStateManager() = default;

private:
    void tell(const QOFCallConfigurationRef& configuration);
    std::weak_ptr<QOFStateManagerDelegate> delegate_;
    std::vector<KQObserverToken> observers_;
};
using QOFStateManagerRef = std::shared_ptr<QOFStateManager>;

// A boolean of the daemon's own domain, honoured only on an internal build.
bool QOFAutomatonSwitch(const char* key);

class QOFMagicPickupAutomaton : public KQObject, public QOFStateManagerDelegate {
    KQ_CLASS(QOFMagicPickupAutomaton, KQObject)

public:
    static std::shared_ptr<QOFMagicPickupAutomaton> init();
    void stateManagerCallConfigurationUpdated(QOFStateManager& manager,
                                              const QOFCallConfigurationRef& configuration) override;
    const QOFStateManagerRef& stateManager() const { return stateManager_; }
    void setStateManager(QOFStateManagerRef manager) { stateManager_ = std::move(manager); }

protected:
    QOFMagicPickupAutomaton() = default;

private:
    QOFStateManagerRef stateManager_;
};

class QOFMagicRingbackAutomaton : public KQObject, public QOFStateManagerDelegate {
    KQ_CLASS(QOFMagicRingbackAutomaton, KQObject)

public:
    static std::shared_ptr<QOFMagicRingbackAutomaton> init();
    void stateManagerCallConfigurationUpdated(QOFStateManager& manager,
                                              const QOFCallConfigurationRef& configuration) override;
    void setCurrentIncomingCallRequest(QOFCallRef call);
    void setCurrentOutgoingCallResponse(QOFCallRef call);
    void _flipMuteForCallAfterDelay(const QOFCallRef& call);  // 3 s after a request or response is set
    void _flipMuteForCall(const QOFCallRef& call);
    void _flipMuteForCall(const QOFCallRef& call, std::function<void()> completion);
    const QOFStateManagerRef& stateManager() const { return stateManager_; }
    void setStateManager(QOFStateManagerRef manager) { stateManager_ = std::move(manager); }
    const QOFCallRef& currentIncomingCallRequest() const { return currentIncomingCallRequest_; }
    const QOFCallRef& currentOutgoingCallResponse() const { return currentOutgoingCallResponse_; }
    static bool shouldNotFlipMute();

protected:
    QOFMagicRingbackAutomaton() = default;

private:
    QOFStateManagerRef stateManager_;
    QOFCallRef currentIncomingCallRequest_, currentOutgoingCallResponse_;
};
