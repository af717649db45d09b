/*
 * Turns the leash manager's break and restore callbacks into an alert sound and a user
 * notification. A break marks a warning as pending and hands the work to a global queue, where a
 * thread creates the notification, stores it and waits for the answer. A restore clears the
 * pending mark or cancels the stored notification, and the mutex decides which of the two sides
 * came first. In user-study mode breaks bypass this state, and each one puts up its own
 * questionnaire.
 */
#include "daemons/leashwatchd/LPCompanionProximity.h"

#include "platform/devicelink/QLXSocketLink.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/log/KQLog.h"
#include "platform/media/MDAudioSession.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/ui/KQSystemSound.h"

namespace {

KQ_LOG_HANDLE(leashLog, "com.orvane.leash", "companion")

constexpr int64_t kPoweredOn = 5;
// Type and priority are the same for both endpoints registered here, the study one and the unlock
// one.
constexpr int64_t kEndpointType = 0;
constexpr int64_t kEndpointPriority = 2;

}  // namespace

std::shared_ptr<LPCompanionProximity> LPCompanionProximity::init() {
    // The constructor is private, which rules out make_shared. The wiring happens here and not in
    // the constructor because the managers take the object as a shared_ptr delegate, which must
    // exist first.
    auto self = std::shared_ptr<LPCompanionProximity>(new LPCompanionProximity());
    self->leashManager_ = JEQLeashManager::init();
    self->leashPipeManager_ = RVScalablePipeManager::initWithDelegateQueue(
        std::static_pointer_cast<RVScalablePipeManagerDelegate>(self), nullptr);

    auto prefs = KQPreferences::sharedInstance();
    // Brings in values written by other processes before the switch is read. It is read only this
    // once, so a later change has no effect on a running monitor.
    prefs->synchronize(LPUserStudyDomain);
    self->userStudy_ = prefs->boolForKey(LPUserStudyDomain, LPLeashDataCollectionModeKey);
    if (self->userStudy_) {
        self->leashManager_->setLeashMode(LPUserStudyLeashMode);
        self->leashPipeManager_->registerEndpointTypePriority(JEQFindTrovikIdentifier, kEndpointType, kEndpointPriority);
    }
    // The handler captures a copy of the flag, not the object; capturing the shared_ptr would form
    // a cycle through the manager that the object owns.
    const bool userStudy = self->userStudy_;
    self->leashManager_->setProximityChangeHandler([userStudy](double rssi) {
        if (!userStudy) KQLogDefault(leashLog(), "RSSI: %f", rssi);
    });
    // Handler and delegate are in place before monitoring begins, so the first event already finds
    // its receiver.
    self->leashManager_->setDelegateQueue(std::static_pointer_cast<JEQLeashManagerDelegate>(self), nullptr);
    self->leashManager_->beginMonitoringLeash();
    return self;
}

LPCompanionProximity::~LPCompanionProximity() {
    dismissWarning();
    if (leashManager_) leashManager_->stopMonitoringLeash();
    if (leashPipeManager_) leashPipeManager_->unregisterEndpoint(JEQUnlockIdentifier);
}

void LPCompanionProximity::scalablePipeManagerDidUpdateState(const std::shared_ptr<RVScalablePipeManager>& manager) {
    const int64_t state = int64_t(manager->state());
    KQLogDefault(leashLog(), "%d %{public}@ -- %ld", __LINE__,
                 std::string("-[LPCompanionProximity scalablePipeManagerDidUpdateState:]"), state);
    // Runs on every change to powered on, so the endpoint is registered again after each power
    // cycle; other states are only logged.
    if (state == kPoweredOn) manager->registerEndpointTypePriority(JEQUnlockIdentifier, kEndpointType, kEndpointPriority);
}

void LPCompanionProximity::leashed() {
    KQLogDefault(leashLog(), "%d %{public}@", __LINE__, std::string("-[LPCompanionProximity leashed]"));
    dismissWarning();
}

void LPCompanionProximity::leashBroke() {
    KQLogDefault(leashLog(), "%d %{public}@", __LINE__, std::string("-[LPCompanionProximity leashBroke]"));
    // Logged for every break, before the check for a warning already up, so the number of these
    // lines can exceed the number of warnings.
    KQLogDefault(leashLog(), "Showed disconnection warning.");
    if (userStudy_) {
        playAlertSound();
        // A queued block does not keep the object alive. Once it runs, the locked pointer does,
        // until the user has answered.
        std::weak_ptr<LPCompanionProximity> weak = shared_from_this();
        KQQueue::global(KQQoS::UserInteractive)->async([weak] {
            if (auto self = weak.lock()) self->showQuestionnaire();
        });
        return;
    }
    {
        // Checking and claiming under one lock lets only one of two close breaks go on; the other
        // returns without sound or alert.
        std::lock_guard lock(warningMutex_);
        if (warning_ || warningPending_) return;
        warningPending_ = true;
    }
    playAlertSound();
    std::weak_ptr<LPCompanionProximity> weak = shared_from_this();
    KQQueue::global(KQQoS::UserInteractive)->async([weak] {
        if (auto self = weak.lock()) self->showWarning();
    });
}

// False while a warning is merely pending, that is, from the break until the notification has been
// created and stored.
bool LPCompanionProximity::isShowingWarning() const {
    std::lock_guard lock(warningMutex_);
    return warning_ != nullptr;
}

void LPCompanionProximity::playAlertSound() {
    // If the category is refused only the sound is skipped; the callers go on to show their alert.
    if (!MDAudioSession::sharedInstance()->setCategory(MDAudioSessionCategoryPlayAndRecord)) return;
    KQSystemSound::playSystemSound(LPAlertSoundIdentifier);
}

// On a global queue thread until the user answers or the leash comes back.
void LPCompanionProximity::showWarning() {
    int32_t error = 0;
    auto warning = KQUserNotification::create(
        0, LPAlertCreationFlags,
        KQDictionary{{KQUserNotificationAlertHeaderKey, "Warning!"},
                     {KQUserNotificationAlertMessageKey,
                      "Leash signal is weak. Please be sure you are not leaving your device behind."},
                     {KQUserNotificationDefaultButtonTitleKey, "Okay"},
                     {KQUserNotificationAlertTopMostKey, true}},
        &error);
    {
        std::lock_guard lock(warningMutex_);
        // The notification was created without the lock, so a restore may have run meanwhile.
        // Example: the break set the flag to true, dismissWarning set it to false and found
        // nothing to cancel, so this is true and the new warning is withdrawn at once.
        const bool restoredMeanwhile = !warningPending_;
        // Cleared before the failure return as well; a flag left set would make leashBroke ignore
        // every later break.
        warningPending_ = false;
        if (!warning) {
            KQLogError(leashLog(), "Could not show the disconnection warning: %d", error);
            return;
        }
        if (restoredMeanwhile) {
            warning->cancel();
            return;
        }
        warning_ = warning;
    }
    uint32_t flags = 0;
    // Waits without the lock, because dismissWarning needs it to cancel this very notification.
    warning->receiveResponse(0, &flags);
    std::lock_guard lock(warningMutex_);
    // After a restore and a new break the slot may already hold the next warning, so only this
    // thread's own one is cleared.
    if (warning_ == warning) warning_.reset();
}

// The notification is not stored in warning_, so a restore cannot take it down and several can be
// open at once.
void LPCompanionProximity::showQuestionnaire() {
    int32_t error = 0;
    auto questionnaire = KQUserNotification::create(
        0, LPAlertCreationFlags,
        KQDictionary{{KQUserNotificationAlertHeaderKey, "Leash Break?"},
                     {KQUserNotificationAlertMessageKey, "Was this a real leash break?"},
                     {KQUserNotificationAlternateButtonTitleKey, "Yes"},
                     {KQUserNotificationOtherButtonTitleKey, "No"},
                     {KQUserNotificationDefaultButtonTitleKey, "Dismiss"},
                     {KQUserNotificationAlertTopMostKey, true}},
        &error);
    if (!questionnaire) {
        KQLogError(leashLog(), "Could not show the leash questionnaire: %d", error);
        return;
    }
    uint32_t flags = 0;
    questionnaire->receiveResponse(0, &flags);
}

// Covers a warning still on its way, by clearing the flag that showWarning checks, and one on
// screen, by cancelling it. With neither it does nothing.
void LPCompanionProximity::dismissWarning() {
    std::lock_guard lock(warningMutex_);
    warningPending_ = false;
    if (!warning_) return;
    warning_->cancel();
    warning_.reset();
}

void LPStartLeashMonitor() {
    // Between processes the device link is the watch simulator's.
    if (KQDaemonRuntime::usesSockets() && !QLXSocketLink::install({JEQLeashServiceName}))
        KQLogError(leashLog(), "No device link to the watch");
    // Initialised on the first call only, after the link has been installed. A failed installation
    // is logged and the monitor starts all the same.
    static std::shared_ptr<LPCompanionProximity> monitor = LPCompanionProximity::init();
    (void)monitor;
}
