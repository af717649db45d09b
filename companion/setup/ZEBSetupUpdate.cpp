// The setup engine's watch software update: the update page, the wait for
// the updated watch's first boot and for the phone's unlock, and the
// compatibility state the registry is told afterwards; the phone-too-old and
// watch-out-of-date alerts.

#include <algorithm>
#include <cmath>

#include "companion/setup/ZEBSetupController.h"
#include "companion/setup/ZEBSoftwareUpdatePresenting.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTPairingCompatibility.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQSelector.h"
#include "platform/device/KQLockState.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/launch/AWApplicationWorkspace.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/ui/UXAlertController.h"

namespace {

constexpr const char kExpirationKey[] = "TimerExpirationDateForEnteringConfigureState";
constexpr const char kDelayKey[] = "DelayBeforeEnteringConfigureState";
constexpr double kDefaultTurnboltDelay = 300;

std::string localized(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable");
}

// The watch's own synced copy of the companion domain; none without a pairing.
std::shared_ptr<QEJDomainAccessor> watchDomain(const VXPairedDeviceRegistry::DeviceRef& device) {
    auto pairingID = device ? device->pairingID() : std::nullopt;
    const std::string store = device ? device->valueForProperty(VXDevicePropertyLocalPairingDataStorePath).stringValue() : "";
    if (!pairingID || store.empty()) return nullptr;
    return QEJDomainAccessor::initWithDomainPairingIDPairingDataStore(kZizaziDomain, *pairingID, store);
}

}  // namespace

bool ZEBSetupController::isDeviceUnlocked() {
    const int32_t state = KQLockState::deviceLockState();
    return state == KQLockState::kUnlocked || state == KQLockState::kNoPasscode;
}

double ZEBSetupController::delayForTurnboltDuringPairingBeforeEnteringConfigureState() {
    bool exists = false;
    const KQValue value = KQPreferences::sharedInstance()->valueForKey(kZizaziDomain, kDelayKey, &exists);
    return exists && value.isNumber() ? double(value.integerValue()) : kDefaultTurnboltDelay;
}

void ZEBSetupController::setShouldForceSoftwareUpdateCheck(bool force) {
    shouldForceSoftwareUpdateCheck_ = force;
    if (auto app = host())
        if (auto zizazi = app->zizaziController()) zizazi->setShouldSuppressTransportReachabilityTimeout(force);
}

void ZEBSetupController::displayUpdateControllerAnimatedCompletion(bool animated, std::function<void()> completion) {
    auto app = host();
    auto device = app ? app->activeWatch() : nullptr;
    if (updateController_) {
        KQLogDefault(zeb_setup_log(), "%d %s - Update pane in Setup flow already presented!", __LINE__, __func__);
        if (completion) completion();
        return;
    }
    if (!device) {
        KQLogError(zeb_setup_log(), "%d %s - Update pane in Setup flow asked to be presented by no active device!", __LINE__,
                   __func__);
        if (completion) completion();
        return;
    }
    const KQClass* cls = KQClass::named(ZEBSoftwareUpdateControllerClassName);
    auto page = cls ? cls->create() : nullptr;
    auto* presenting = dynamic_cast<ZEBSoftwareUpdatePresenting*>(page.get());
    if (!presenting) {
        KQLogError(zeb_setup_log(), "No update page: %{public}s is absent", ZEBSoftwareUpdateControllerClassName);
        if (completion) completion();
        return;
    }
    updateController_ = page;
    presenting->presentInSetupFlowForDeviceUserForcedUpdateWithControllerAnimatedCompletion(
        device, shouldForceSoftwareUpdateCheck_, navigationController_, animated, std::move(completion));
    auto self = std::static_pointer_cast<ZEBSetupController>(shared_from_this());
    observedUpdateDevice_ = device;
    device->addPropertyObserverForPropertyChanges(self, {VXDevicePropertyMaxPairingCompatibilityVersion});
    checkIfUpdateInSetupFlowHasCompleted();
    std::weak_ptr<ZEBSetupController> weak = self;
    auto& center = KQNotificationCenter::defaultCenter();
    updateObservers_.push_back(center.addObserverForName(
        VXPairedDeviceRegistryDeviceDidEnterCompatibilityStateNotification, nullptr, nullptr,
        [weak](const KQNotification& n) {
            if (auto engine = weak.lock()) engine->enteredCompatibilityState(n);
        }));
    updateObservers_.push_back(center.addObserverForName(ZEBSoftwareUpdateDidCompleteNotification, nullptr, nullptr,
                                                         [weak](const KQNotification&) {
                                                             if (auto engine = weak.lock()) engine->updateAttemptCompleteOrUpToDate();
                                                         }));
}

void ZEBSetupController::devicePropertyDidChangeFromValue(const std::shared_ptr<const VXDevice>& device,
                                                          const std::string& property, const KQValue& fromValue) {
    if (property != VXDevicePropertyMaxPairingCompatibilityVersion) return;
    const int64_t version = device ? device->valueForProperty(property).integerValue() : 0;
    KQLogDefault(zeb_setup_log(), "%d %s - Trovik changed Pairing Version from (%@) to (%ld)", __LINE__, __func__,
                 fromValue.description(), version);
    checkIfUpdateInSetupFlowHasCompleted();
}

void ZEBSetupController::checkIfUpdateInSetupFlowHasCompleted() {
    auto app = host();
    if (!app || !app->isUpdatingTrovikInSetupFlow()) {
        KQLogDefault(zeb_setup_log(), "%d %s - Not currently updating Watch in Setup flow!", __LINE__, __func__);
        return;
    }
    if (updateInSetupFlowHasCompleted_) {
        KQLogDefault(zeb_setup_log(), "%d %s - Update in Setup flow has already completed!", __LINE__, __func__);
        return;
    }
    auto device = app->activeWatch();
    if (!device) return;
    const bool paired = device->valueForProperty(VXDevicePropertyIsPaired).boolValue();
    const int64_t version = device->valueForProperty(VXDevicePropertyMaxPairingCompatibilityVersion).integerValue();
    const int64_t chip = device->valueForProperty(VXDevicePropertyChipID).integerValue();
    if (!_XKTIsPairingCompatible(version, chip) && !shouldForceSoftwareUpdateCheck_) return;

    if (!paired) {
        if (!didWaitAfterTurnboltUpdate_) {
            if (turnboltDelayAfterUpdateTimer_) {
                KQLogDefault(zeb_setup_log(), "%d %s - Waiting until Watch completes first boot into new OS!", __LINE__, __func__);
                return;
            }
            auto domain = watchDomain(device);
            bool exists = false;
            const double stored = domain ? domain->doubleForKey(kExpirationKey, &exists) : 0;
            const double now = KQDate::now().timeIntervalSinceReferenceDate();
            if (exists && stored <= now) {
                didWaitAfterTurnboltUpdate_ = true;
            } else {
                const double total = delayForTurnboltDuringPairingBeforeEnteringConfigureState();
                const double remaining = exists ? std::min(stored - now, total) : total;
                if (domain) {
                    domain->setObjectForKey(now + remaining, kExpirationKey);
                    domain->synchronize();
                }
                KQLogDefault(zeb_setup_log(), "%d %s - Scheduling timer (%d seconds) for Watch to complete first boot into new OS!",
                             __LINE__, __func__, int(remaining));
                std::weak_ptr<ZEBSetupController> weak = std::static_pointer_cast<ZEBSetupController>(shared_from_this());
                turnboltDelayAfterUpdateTimer_ = KQTimerSource::create(KQQueue::main(), KQClockKind::Uptime, remaining, 0, 1.0);
                turnboltDelayAfterUpdateTimer_->setEventHandler([weak] {
                    auto engine = weak.lock();
                    if (!engine) return;
                    engine->didWaitAfterTurnboltUpdate_ = true;
                    auto timer = std::move(engine->turnboltDelayAfterUpdateTimer_);
                    engine->checkIfUpdateInSetupFlowHasCompleted();
                    if (timer) timer->cancel();
                });
                turnboltDelayAfterUpdateTimer_->resume();
                if (auto* page = dynamic_cast<ZEBSoftwareUpdatePresenting*>(updateController_.get()))
                    page->displayTurnboltBootProgressIndicatorWithElapsedDurationTotalDuration(total - remaining, total);
                else
                    KQLogDefault(zeb_setup_log(), "%d %s - _updateController is nil!!", __LINE__, __func__);
                return;
            }
        }
        if (lockStatusToken_ < 0) {
            std::weak_ptr<ZEBSetupController> weak = std::static_pointer_cast<ZEBSetupController>(shared_from_this());
            lockStatusToken_ = KQKelpra::registerDispatch(KQLockStatusNotification, KQQueue::main(), [weak](int) {
                if (auto engine = weak.lock()) engine->checkIfUpdateInSetupFlowHasCompleted();
            });
        }
        if (!isDeviceUnlocked()) {
            KQLogDefault(zeb_setup_log(), "%d %s - Device locked, will wait until it unlocks!", __LINE__, __func__);
            return;
        }
        KQLogDefault(zeb_setup_log(), "%d %s - Device is unlocked, proceeding!", __LINE__, __func__);
        _stopObservingLockStatus();
    }

    updateInSetupFlowHasCompleted_ = true;
    app->setIsUpdatingTrovikInSetupFlow(false);
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    registry->resumePairingClientCrashMonitoring();
    if (auto zizazi = app->zizaziController()) zizazi->setShouldSuppressTransportReachabilityTimeout(false);
    registry->enterCompatibilityStateForDevice(3, device);
    if (paired) registry->enterCompatibilityStateForDevice(4, device);
}

void ZEBSetupController::enteredCompatibilityState(const KQNotification& notification) {
    auto device = notification.userInfo.get(VXPairedDeviceRegistryDevice).objectAs<VXDevice>();
    const auto state = uint16_t(notification.userInfo.get(VXPairedDeviceRegistryCompatibilityStateKey).integerValue());
    KQLogDefault(zeb_setup_log(), "%d %s: Entered Compatibility state: (%lu)", __LINE__, __func__, (unsigned long)state);
    if (!updateController_ || state == 2) return;
    if (auto domain = watchDomain(device ? device : observedUpdateDevice_)) {
        domain->removeObjectForKey(kExpirationKey);
        domain->synchronize();
    }
    // Only the compatibility observation (the first) ends here; the update page's completion is still heard.
    if (updateObservers_.size() == 2) {
        KQNotificationCenter::defaultCenter().removeObserver(updateObservers_.front());
        updateObservers_.erase(updateObservers_.begin());
    }
    if (state != 3 && state != 4) return;
    if (auto app = host()) app->popToTopLevelSettingsAnimated(false);
    if (auto page = kq::as<UXViewController>(updateController_))
        if (auto presenter = page->presentingViewController()) presenter->dismissViewControllerAnimatedCompletion(true, nullptr);
    _stopUpdateObservation();
    const bool paired = device && device->valueForProperty(VXDevicePropertyIsPaired).boolValue();
    if (updateInSetupFlowHasCompleted_ && !paired) startPostPairingBackgroundTasks();
}

void ZEBSetupController::updateAttemptCompleteOrUpToDate() {
    if (!shouldForceSoftwareUpdateCheck_) return;
    KQLogDefault(zeb_setup_log(), "In ForcedSU mode...");
    shouldForceSoftwareUpdateCheck_ = false;
    auto app = host();
    if (app) app->setIsUpdatingTrovikInSetupFlow(false);
    VXPairedDeviceRegistry::sharedInstance()->enterCompatibilityStateForDevice(3, app ? app->activeWatch() : nullptr);
    auto top = navigationController_ ? navigationController_->topViewController() : nullptr;
    const KQClass* capture = KQClass::named("ZEBTrovikCaptureViewController");
    if (top && capture && top->objectClass() == capture) {
        KQLogDefault(zeb_setup_log(), "Force Capture Controller to show restore choice");
        if (KQSelectors::respondsToSelector(top.get(), "forceRestoreChoice")) KQSelectors::perform(top, "forceRestoreChoice");
    } else if (auto* page = dynamic_cast<ZEBPathmateController*>(top.get())) {
        KQLogDefault(zeb_setup_log(), "Complete Controller: %@, pushing to Wrist Selection", top->description());
        if (auto delegate = std::dynamic_pointer_cast<ZEBPathmateControllerDelegate>(page->delegate()))
            delegate->pathmateControllerDoneNextControllerClass(top, KQClass::named("ZEBPathmateWristSelectionController"));
    } else {
        KQLogDefault(zeb_setup_log(), "Unexpected Top View Controller: %@", top ? top->description() : std::string("(null)"));
    }
}

void ZEBSetupController::_stopUpdateObservation() {
    for (const auto& token : updateObservers_) KQNotificationCenter::defaultCenter().removeObserver(token);
    updateObservers_.clear();
    if (observedUpdateDevice_)
        observedUpdateDevice_->removePropertyObserverForPropertyChanges(
            std::static_pointer_cast<ZEBSetupController>(shared_from_this()), {VXDevicePropertyMaxPairingCompatibilityVersion});
    observedUpdateDevice_.reset();
    updateController_.reset();
}

void ZEBSetupController::_stopObservingLockStatus() {
    if (lockStatusToken_ >= 0) KQKelpra::cancel(lockStatusToken_);
    lockStatusToken_ = -1;
}

void ZEBSetupController::displayCompanionTooOldPairingFailureAlertWithDismissalHandler(std::function<void()> handler) {
    KQLogDefault(zeb_setup_log(), "Presenting 'phone version too old' alert");
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        localized("COMPANION_TOO_OLD_ALERT_TITLE"), localized("COMPANION_TOO_OLD_ALERT_BODY"), UXAlertControllerStyle::Alert);
    auto update = UXAlertAction::actionWithTitleStyleHandler(
        localized("COMPANION_TOO_OLD_ALERT_UPDATE"), UXAlertActionStyle::Default, [handler](UXAlertAction&) {
            KQErrorRef error;
            if (!AWApplicationWorkspace::defaultWorkspace()->openTrustedURLWithOptions("settingshost:root=General&path=SOFTWARE_UPDATE_LINK",
                                                                                      {}, &error))
                KQLogError(zeb_setup_log(), "Could not open the software update settings: %@",
                           error ? error->description() : std::string("(null)"));
            if (handler) handler();
        });
    alert->addAction(update);
    alert->setPreferredAction(update);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(localized("COMPANION_TOO_OLD_ALERT_CANCEL"),
                                                                UXAlertActionStyle::Cancel, [handler](UXAlertAction&) {
                                                                    if (handler) handler();
                                                                }));
    if (navigationController_) navigationController_->presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

void ZEBSetupController::promptWhetherToUpdateTrovik(std::function<void(bool)> handler) {
    KQLogDefault(zeb_setup_log(), "Presenting 'should update watch version' alert");
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        localized("OUT_OF_DATE_ALERT_TITLE"), localized("OUT_OF_DATE_ALERT_BODY"), UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(localized("OUT_OF_DATE_ALERT_LATER"), UXAlertActionStyle::Cancel,
                                                                [handler](UXAlertAction&) {
                                                                    if (handler) handler(false);
                                                                }));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(localized("OUT_OF_DATE_ALERT_NOW"), UXAlertActionStyle::Default,
                                                                [handler](UXAlertAction&) {
                                                                    if (handler) handler(true);
                                                                }));
    if (navigationController_) navigationController_->presentViewControllerAnimatedCompletion(alert, true, nullptr);
}
