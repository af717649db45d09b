// What the user is told: the run-companion-app dialog and its answer, the
// timer that asks for it again, the last unpair reason and the
// watch-was-updated notices.
//
// The dialog's handle, its answer, its second-button flag and its
// transaction belong to the main queue: showing and dismissing hop there, and
// the answer arrives there.

#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/launch/KQPersistentTimer.h"
#include "platform/launch/KQUserAlert.h"
#include "platform/log/KQLog.h"
#include "platform/prefs/KQPreferences.h"
#include "registry/bluetooth/VXLocalizedStringForLanguages.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/statemachine/VXStateMachine.h"
#include "registry/store/VXAggregateReporter.h"
#include "registry/store/VXOSTransaction.h"

namespace {
KQLogHandle log() { return vx_daemon_log(); }
std::shared_ptr<VXQueue> daemonQueue() { return VXQueue::registryDaemonQueue(); }

constexpr const char kDomain[] = "com.orvane.VeskaRegistry";
constexpr const char kRedisplayTimerIdentifier[] = "com.orvane.veskaregistryd.timer.redisplayrunzizazialert";
constexpr double kRedisplaySeconds = 60;
constexpr const char kInternalPairingFailedMessage[] =
    "A pairing failed. Please file a report in the pairing project's issue tracker with the logs of the phone "
    "and of the watch, and capture diagnostics on both with their button combinations.";

// For every type but 4 these are keys into the Localizable table. All of them point at string
// literals, so the struct can be copied freely and nothing is owned.
struct DialogTexts {
    const char* header;
    const char* message;
    const char* defaultButton;
    const char* secondButton;  // none: nullptr
};

// Types 1 and 5 are the same dialog; type 4 is literal text.
std::optional<DialogTexts> dialogTexts(int type) {
    switch (type) {
        case 0:
            return DialogTexts{"PAIRED_WATCH_IS_INCOMPATIBLE_ALERT_HEADER", "PAIRED_WATCH_IS_INCOMPATIBLE_ALERT_MESSAGE",
                               "PAIRED_WATCH_IS_INCOMPATIBLE_ALERT_RUN_ZIZAZI_BUTTON",
                               "PAIRED_WATCH_IS_INCOMPATIBLE_ALERT_DISMISS_BUTTON"};
        case 1:
        case 5:
            return DialogTexts{"UNPAIRED_ALERT_HEADER", "UNPAIRED_ALERT_MESSAGE", "UNPAIRED_ALERT_RUN_ZIZAZI_BUTTON",
                               "UNPAIRED_ALERT_CANCEL_BUTTON"};
        case 2:
            return DialogTexts{"RGUNPAIRED_ALERT_HEADER", "RGUNPAIRED_ALERT_MESSAGE", "RGUNPAIRED_ALERT_OK_BUTTON",
                               nullptr};
        case 3:
            return DialogTexts{"ZIZAZI_UNPAIRED_ALERT_HEADER", "ZIZAZI_UNPAIRED_ALERT_MESSAGE",
                               "ZIZAZI_UNPAIRED_ALERT_BUTTON", nullptr};
        case 4:
            return DialogTexts{"Pairing Failed (internal alert)", kInternalPairingFailedMessage, "Got It!", nullptr};
        // An unknown type still reaches the main queue, where it takes down the dialog on screen
        // and puts nothing in its place.
        default:
            return std::nullopt;
    }
}

// With a start position of 0, rfind can only match at the front: "13S100" passes, "113S1" and an
// empty build do not.
bool isFaceGalleryEra(const std::string& build) {
    for (const char* prefix : {"12S", "13S", "13V"})
        if (build.rfind(prefix, 0) == 0) return true;
    return false;
}
}  // namespace

// Without the bundle the result is empty, which the dialog code takes as a reason to show nothing.
std::string VXPairingDaemon::localizedString(const std::string& key) {
    auto bundle = VXRegistryPlatformBundle();
    if (!bundle) return {};
    return VXLocalizedStringForLanguages(key, "Localizable", bundle, KQBundle::preferredLanguages());
}

// ---- the dialog

void VXPairingDaemon::displayRunZizaziDialogVariant(int type) {
    if (!supportsWatch()) return;
    KQLogDefault(log(), "Displaying run zizazi dialog #%lu", static_cast<unsigned long>(type));
    const auto texts = dialogTexts(type);
    // The texts are resolved before the hop and captured by value, so the main-queue block depends
    // on no local of this call.
    std::string header, message, defaultButton, secondButton;
    if (texts) {
        auto text = [&](const char* key) { return type == 4 ? std::string(key) : localizedString(key); };
        header = text(texts->header);
        message = text(texts->message);
        defaultButton = text(texts->defaultButton);
        if (texts->secondButton) secondButton = text(texts->secondButton);
    }
    KQQueue::main()->async([weak = kq::weakSelf(this), type, texts, header, message, defaultButton, secondButton] {
        auto self = weak.lock();
        if (!self) return;
        // Taken before the old dialog goes, and replaces that dialog's transaction. Each way out
        // must reset it: missing text, failed creation, an answer or a dismissal. Types 1 and 5
        // look alike but differ here, as "runZizaziDialog.1" and "runZizaziDialog.5".
        self->runZizaziDialogTransaction_ = VXOSTransaction::transactionWithName("runZizaziDialog." + std::to_string(type));
        self->_takeDownRunZizaziDialog();
        // The second button is not checked, because an empty one just means a dialog with a single
        // button.
        if (!texts || header.empty() || message.empty() || defaultButton.empty()) {
            self->runZizaziDialogTransaction_.reset();
            return;
        }
        KQDictionary description{{KQUserNotificationAlertHeaderKey, header},
                                 {KQUserNotificationAlertMessageKey, message},
                                 {KQUserNotificationDefaultButtonTitleKey, defaultButton}};
        // Kept for the answer, which brings only flags. With two buttons the default one opens the
        // companion app; with one, as in type 2, it merely closes the dialog.
        self->runZizaziDialogRunsZizazi_ = !secondButton.empty();
        if (!secondButton.empty()) description.set(KQUserNotificationAlternateButtonTitleKey, secondButton);
        int32_t error = 0;
        auto dialog = KQUserNotification::create(0, KQUserNotificationCautionAlertLevel, description, &error);
        if (!dialog) {
            KQLogError(log(), "Failed to create run zizazi dialog error #%lu", static_cast<unsigned long>(error));
            self->runZizaziDialogTransaction_.reset();
            return;
        }
        // Stored before the handler is set, since the callback accepts an answer only from the
        // dialog held here.
        self->runZizaziDialog_ = dialog;
        // The handler belongs to the dialog, so a strong reference in it would keep the dialog
        // alive through itself.
        std::weak_ptr<KQUserNotification> handle = dialog;
        dialog->setResponseHandler([weak, handle](uint32_t flags) {
            if (auto self = weak.lock()) self->runZizaziNotificationCallbackWithNotificationWithResponseFlags(handle.lock(), flags);
        });
    });
}

void VXPairingDaemon::runZizaziNotificationCallbackWithNotificationWithResponseFlags(
    const std::shared_ptr<KQUserNotification>& notification, uint32_t responseFlags) {
    // An answer of a dialog that was replaced meanwhile.
    if (!notification || notification != runZizaziDialog_) return;
    // Any accepted answer counts as dismissed, whichever button was pressed. The flag is written
    // on the daemon queue, while this callback runs on the main queue.
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this)] {
        if (auto self = weak.lock()) self->setLastUnpairAlertDismissed(true);
    });
    // Masked button bits of 0 mean the default button; other bits in the flags do not affect the
    // choice.
    if ((responseFlags & KQUserNotificationButtonMask) == 0 && runZizaziDialogRunsZizazi_) {
        KQDictionary options;
        options.set(KQOpenApplicationOptionPayloadURL,
                    std::string("zizazi://launchedBy=") + VXPairedDeviceRegistryLaunchedByVeskaRegistryD);
        options.set(KQOpenApplicationOptionPayloadURLIsSensitive, true);
        KQApplicationLauncher::openApplication(kCompanionAppBundleIdentifier, options, nullptr);
    }
    // Clears the handle too, so a second answer from the same dialog no longer matches and is
    // dropped.
    _takeDownRunZizaziDialog();
    runZizaziDialogTransaction_.reset();
}

// Leaves the dismissed flag alone: a dialog withdrawn this way was not answered, and the next
// update of the unpair reason may show it again.
void VXPairingDaemon::dismissRunZizaziDialog() {
    KQQueue::main()->async([weak = kq::weakSelf(this)] {
        auto self = weak.lock();
        if (!self) return;
        self->_takeDownRunZizaziDialog();
        self->runZizaziDialogTransaction_.reset();
    });
}

// Main queue.
void VXPairingDaemon::_takeDownRunZizaziDialog() {
    // The member is emptied before cancel, so an answer arriving as a result of the cancel is
    // ignored as stale. Calling this with no dialog does nothing.
    if (auto dialog = std::exchange(runZizaziDialog_, nullptr)) dialog->cancel();
}

// ---- the redisplay timer

void VXPairingDaemon::setRedisplayRunZizaziDialogTimer() {
    // Invalidates an earlier timer first, so repeated calls restart the wait instead of stacking
    // timers.
    clearRedisplayRunZizaziAlertTimer();
    redisplayRunZizaziAlertTimer_ = KQPersistentTimer::initWithTimeInterval(
        kRedisplaySeconds, kRedisplayTimerIdentifier, [weak = kq::weakSelf(this)](const KQPersistentTimerRef&) {
            if (auto self = weak.lock()) self->_redisplayRunZizaziDialog(false);
        });
    redisplayRunZizaziAlertTimer_->setMinimumEarlyFireProportion(1.0);
    redisplayRunZizaziAlertTimer_->scheduleInQueue(daemonQueue()->queue());
}

void VXPairingDaemon::clearRedisplayRunZizaziAlertTimer() {
    // Harmless when no timer is set.
    if (auto timer = std::exchange(redisplayRunZizaziAlertTimer_, nullptr)) timer->invalidate();
}

void VXPairingDaemon::_redisplayRunZizaziDialog(bool) {
    // The machine is looked up when the block runs, not when the timer fires. If none is active by
    // then, the request is dropped.
    daemonQueue()->dispatchAsync([weak = kq::weakSelf(this)] {
        auto self = weak.lock();
        if (self && self->activeMachine_) self->activeMachine_->processEvent("redisplayRunZizaziDialog");
    });
}

// The state machine's own request shows nothing.
void VXPairingDaemon::displayRunZizaziDialog() {}

// ---- the last unpair reason

void VXPairingDaemon::updateLastUnpairReason(uint64_t reason) {
    KQLogDefault(log(), "Updating last unpair reason %lu", static_cast<unsigned long>(reason));
    // The first call writes even if the reason equals the member, so the stored preference is
    // brought in line once per daemon object.
    if (reason != lastUnpairReason_ || !reasonWrittenOnce_) {
        auto prefs = KQPreferences::sharedInstance();
        prefs->setValueForKey(kDomain, "lastUnpairReason", KQValue(reason));
        prefs->synchronize(kDomain);
        lastUnpairReason_ = reason;
        // Reasons 0 and 5 rearm the alert. A change from 3 to 1 after a dismissal is stored and
        // reported but not shown, because the flag stays set.
        if (reason == 0 || reason == 5)
            setLastUnpairAlertDismissed(false);
        else if (reasonWrittenOnce_)
            VXAggregateReporter::reportUnpairReason(reason);
        // Set only after the test above, which keeps the first reason written from being reported.
        reasonWrittenOnce_ = true;
    }
    // Outside the change check on purpose of repeats: the same reason shows the alert again until
    // it is answered.
    if (!lastUnpairAlertDismissed_) showLastUnpairAlert();
}

void VXPairingDaemon::showLastUnpairAlert() {
    if (lastUnpairReason_ == 0 || lastUnpairReason_ == 5) return;
    // Reason 4 gets the single-button dialog 2; every other reason that gets here, such as 3, gets
    // dialog 1.
    displayRunZizaziDialogVariant(lastUnpairReason_ == 4 ? 2 : 1);
}

void VXPairingDaemon::setLastUnpairAlertDismissed(bool dismissed) {
    // As with the reason, the first call writes even an unchanged value.
    if (dismissed == lastUnpairAlertDismissed_ && dismissedWrittenOnce_) return;
    auto prefs = KQPreferences::sharedInstance();
    prefs->removeValueForKey(kDomain, "lastUnpairAlertDialogPresented");
    prefs->setValueForKey(kDomain, "lastUnpairAlertDismissed", KQValue(dismissed));
    prefs->synchronize(kDomain);
    lastUnpairAlertDismissed_ = dismissed;
    dismissedWrittenOnce_ = true;
}

// ---- the watch-was-updated notice

void VXPairingDaemon::presentWatchWasUpdatedAlertIfNeededForNewBuildVersionOldBuildVersion(
    const std::string& newBuild, const std::string& oldBuild) {
    auto prefs = KQPreferences::sharedInstance();
    // The gallery notice needs all three: not shown before, old build in the listed range, new
    // build outside it. "12S1" to "14S1" qualifies once; "12S1" to "13S1" gets the plain notice.
    if (prefs->boolForKey(kDomain, "hasAdvertisedFaceGallery") || !isFaceGalleryEra(oldBuild) ||
        isFaceGalleryEra(newBuild)) {
        neighbours_->repeatingAlertEngineResetState("PairedWatchWasUpdated");
        neighbours_->repeatingAlertEngineSetEnabled(true, "PairedWatchWasUpdated");
    } else {
        neighbours_->repeatingAlertEngineResetState("PairedWatchWasUpdatedCheckoutFaceGallery");
        neighbours_->repeatingAlertEngineSetEnabled(true, "PairedWatchWasUpdatedCheckoutFaceGallery");
        // Stored at once, so later updates take the plain branch even after a restart.
        prefs->setValueForKey(kDomain, "hasAdvertisedFaceGallery", KQValue(true));
        prefs->synchronize(kDomain);
    }
    // Comes last, because the chosen alert must be reset and enabled before the engine looks for
    // alerts to present.
    neighbours_->repeatingAlertEnginePresentAlertsIfNeeded();
}
