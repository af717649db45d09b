// The app object's side of the pairing registry: the kept active watch, the
// displayed watch, pairing failures, status and compatibility changes, the
// trouble-connecting alert and the setup background time-out.

#include <utility>

#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPairedDeviceList.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQString.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/proximity/JEQWhereIsMyCompanionConnection.h"
#include "platform/kits/proximity/ZMDiscoveryManager.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/notify/KQKelpra.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXView.h"

namespace {

std::string localized(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable");
}

std::string describe(const VXPairedDeviceRegistry::DeviceRef& device, const char* none = "(null)") {
    return device ? device->description() : std::string(none);
}

// No device gives no ID, so comparing two results also works when one or both devices are missing.
std::optional<KQUUID> pairingIDOf(const VXPairedDeviceRegistry::DeviceRef& device) {
    return device ? device->pairingID() : std::nullopt;
}

// The device a registry notification names: the device itself, else its pairing ID.
VXPairedDeviceRegistry::DeviceRef deviceOf(const KQNotification& notification) {
    if (auto device = notification.userInfo.get(VXPairedDeviceRegistryDevice).objectAs<VXDevice>())
        return std::const_pointer_cast<VXDevice>(device);
    // Without a device object the pairing ID is looked up in the registry. With neither in the
    // notification the answer is null, which callers must expect.
    const KQValue id = notification.userInfo.get(VXPairedDeviceRegistryPairingIDKey);
    if (id.isNil()) return nullptr;
    return VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(id.uuidValue());
}

// The pairing store path too: the kept watch is a snapshot of the registry's record, and setup's pages
// read the store from it as soon as the registry has made one.
const std::vector<std::string> kObservedProperties{VXDevicePropertySystemVersion, VXDevicePropertyCapabilities,
                                                   VXDevicePropertyLocalPairingDataStorePath};

constexpr double kInactiveFreezeSeconds = 0.35;
// A tenth of the freeze time, so the settings stay frozen for roughly 0.35 to 0.385 seconds.
constexpr double kInactiveFreezeLeeway = 0.035;
// These numbers are passed as the event when the setup flow is reset. Each cause has its own, so
// the resets can be told apart.
constexpr uint64_t kResetUnpairedInSetup = 9;
constexpr uint64_t kResetMessageFailed = 16;
constexpr uint64_t kResetRegistryPairingFailure = 17;
constexpr uint64_t kResetFirstPairingFailure = 18;
constexpr uint64_t kResetTroubleConnecting = 24;

}  // namespace

// ---- the kept watch

void ZEBPreferencesAppController::updateActiveWatch(VXPairedDeviceRegistry::DeviceRef device) {
    // Compares objects, not pairing IDs, so a new record of the same watch also counts as a
    // replacement and the property observer moves to it. Null is allowed and leaves no kept watch.
    if (device != activeWatch_) {
        auto self = std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
        auto observer = std::static_pointer_cast<VXDevicePropertyObserver>(self);
        // The observer must leave the old watch before activeWatch_ is overwritten, since this is
        // the last moment the old object is at hand. The log line also has to come before the
        // move.
        if (activeWatch_) activeWatch_->removePropertyObserverForPropertyChanges(observer, kObservedProperties);
        KQLogDefault(zeb_log(), "Replacing active watch %@ with %@", describe(activeWatch_), describe(device));
        activeWatch_ = std::move(device);
        if (activeWatch_) activeWatch_->addPropertyObserverForPropertyChanges(observer, kObservedProperties);
        // Both updates read activeWatch_, so they follow the assignment.
        updateActiveWatchZizaziDomainAccessor();
        updateActiveWatchCompatibilityState();
    }
    refreshUpdateBadge();
}

// Keeps isUpdatingTrovikInSetupFlow_ in step with the registry. The lifecycle methods read that
// flag to leave a running update alone when the app changes between foreground and background.
void ZEBPreferencesAppController::updateActiveWatchCompatibilityState() {
    if (!activeWatch_) {
        isUpdatingTrovikInSetupFlow_ = false;
        return;
    }
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    const uint16_t state = registry->compatibilityState();
    // Either the registry's state 2 or the setup flow's own demand for an update check is enough
    // to count as updating.
    if (state == 2 || (setupController_ && setupController_->shouldForceSoftwareUpdateCheck())) {
        isUpdatingTrovikInSetupFlow_ = true;
        return;
    }
    // A watch that is not yet paired leaves the flag as it was. Only a paired one ends the
    // updating state, and only then is state 3 moved on to 4.
    if (!activeWatch_->valueForProperty(VXDevicePropertyIsPaired).boolValue()) return;
    isUpdatingTrovikInSetupFlow_ = false;
    if (state == 3) registry->enterCompatibilityStateForDevice(4, activeWatch_);
}

// Swaps in the registry's present record of the same watch without going through
// updateActiveWatch, so the compatibility state and the badge are not worked out again. Does
// nothing without a kept watch or pairing ID, or once deliveries have stopped.
void ZEBPreferencesAppController::refreshKeptWatchRecord() {
    if (!activeWatch_ || registryDeliveriesStopped_.load()) return;
    const auto pairingID = activeWatch_->pairingID();
    if (!pairingID) return;
    // A record the registry no longer holds stays as it was until the became-inactive notification.
    if (auto current = VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(*pairingID)) activeWatch_ = std::move(current);
}

// Picks the watch to show in order of preference: the kept watch if it is paired, then the
// registry's active one, then the paired watch that was active last. Returns null when nothing is
// paired.
VXPairedDeviceRegistry::DeviceRef ZEBPreferencesAppController::displayDevice() {
    if (activeWatch_ && activeWatch_->valueForProperty(VXDevicePropertyIsPaired).boolValue()) return activeWatch_;
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    if (auto active = registry->getActivePairedDevice()) return active;
    VXPairedDeviceRegistry::DeviceRef latest;
    KQDate best = KQDate::distantPast();
    for (const auto& device : registry->getPairedDevices()) {
        const KQValue date = device->valueForProperty(VXDevicePropertyLastActiveDate);
        // A watch without a date counts as last active in the distant past.
        const KQDate when = date.isDate() ? date.dateValue() : KQDate::distantPast();
        // The test includes equality because the search starts at the distant past: with a plain
        // greater-than, a lone watch without a date would never be chosen. Of two watches with the
        // same date, the later one in the list wins.
        if (when >= best) best = when, latest = device;
    }
    return latest;
}

// ---- pairing and unpairing

void ZEBPreferencesAppController::devicePaired(const KQNotification&) {
    KQLogDefault(zeb_log(), "devicePaired:");
    refreshUpdateBadge();
}

// Outside the setup flow an unpair is only logged here. During setup it invalidates the flow,
// which is then reset.
void ZEBPreferencesAppController::deviceUnpaired(const KQNotification& notification) {
    KQLogDefault(zeb_log(), "Device unpaired: %@", describe(deviceOf(notification), "Unknown Device"));
    if (!isInSetupFlow()) return;
    resetSetupFlowAnimatedForEvent(true, kResetUnpairedInSetup);
    clearZizaziSettingsTabBarItemBadge();
}

namespace {

// The internal diagnostic alert after a failure, queued to the main queue.
void queueInternalAlert(std::string title, std::string message, std::function<std::shared_ptr<UXViewController>()> host) {
    if (!ZEBIsInternalUIEnabled()) return;
    // The host is asked for when the block runs, not when the alert is queued. The callers have
    // just reset or dismissed the setup flow, and a controller picked earlier might no longer be
    // on screen. A null host drops the alert.
    KQQueue::main()->async([title = std::move(title), message = std::move(message), host = std::move(host)] {
        auto on = host();
        if (!on) return;
        auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(title, message, UXAlertControllerStyle::Alert);
        alert->addAction(UXAlertAction::actionWithTitleStyleHandler("OK", UXAlertActionStyle::Default, nullptr));
        on->presentViewControllerAnimatedCompletion(alert, true, nullptr);
    });
}

}  // namespace

// Shows the failure over the setup flow and leaves the reset to the alert's completion, so the
// flow stays in place until the user has seen the reason. Before pairing has started, nothing is
// shown and the error code is not recorded.
void ZEBPreferencesAppController::pairingFailed(const KQNotification& notification) {
    if (QDRZizaziAutomationManager::sharedManager()->isAutomatedTesting()) {
        KQLogDefault(zeb_log(), "Automation: screen changed to pairingFailed");
        QDRZizaziAutomationManager::postSignal("pairingFailed");
    }
    if (!setupController_ || !setupController_->hasStartedPairing()) {
        KQLogDefault(zeb_log(), "Pairing failed before pairing started: silenced");
        return;
    }
    auto error = notification.userInfo.get(VXPairedDeviceRegistryErrorKey).objectAs<KQError>();
    // A notification without an error gives code 0, which ends in the general failure alert below.
    const int64_t code = error ? error->code() : 0;
    QDRZizaziSetLastRegistryFailureCode(code);
    std::weak_ptr<ZEBPreferencesAppController> weak =
        std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    const std::string description = error ? error->description() : std::string("(null)");
    // Shared by both kinds of alert. The flow is reset, then dismissed, and only then is the
    // internal alert queued over the settings. The app is held weakly because the alert can stay
    // open for any length of time.
    auto completion = [weak, description] {
        auto self = weak.lock();
        if (!self) return;
        self->resetSetupFlowAnimatedForEvent(false, kResetRegistryPairingFailure);
        self->dismissSetupFlowCompleteAnimated(false, true);
        queueInternalAlert("Pairing Failed!",
                           "Error: " + description + "\n\nPlease file a snagbook with the pairing logs.", [weak] {
                               auto app = weak.lock();
                               return app ? std::static_pointer_cast<UXViewController>(app->settingsSplitView_) : nullptr;
                           });
    };
    // This error has its code recorded but shows no alert, and the setup flow is not reset from
    // here.
    if (error && error->domain() == ZEBPairingErrorDomain && code == 25) return;
    // Code 1 has its own alert, which is given the ID of the earlier device from the error's
    // details.
    if (code == 1) {
        const std::string previous = error ? error->userInfo().get("previousDeviceID").stringValue() : std::string();
        setupController_->displayPairingFailureWatchAlreadyPairedToCompanionCompletion(previous, completion);
    } else {
        // Turns the error code into the alert's reason: 28 gives reason 1, and any other code that
        // gets here, such as 0 for a missing error, gives reason 0.
        setupController_->displayPairingFailureAlertForReasonWithCompletion(code == 28 ? 1 : 0, completion);
    }
}

// Differs from pairingFailed in that it does not ask whether pairing had started and does not need
// a setup controller. Missing details are replaced by fixed texts, so the log and the internal
// alert always have something to show.
void ZEBPreferencesAppController::initialPairingFailed(const KQNotification& notification) {
    const KQValue errorValue = notification.userInfo.get("error");
    const std::string error = errorValue.isNil() ? std::string("Unknown Error") : errorValue.description();
    auto device = notification.userInfo.get("device").objectAs<VXDevice>();
    const std::string deviceText = device ? device->description() : std::string("Unknown Device");
    KQLogDefault(zeb_log(), "Initial pairing failed: %@ (device %@)", error, deviceText);
    std::weak_ptr<ZEBPreferencesAppController> weak =
        std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    auto completion = [weak, error, deviceText] {
        auto self = weak.lock();
        if (!self) return;
        self->resetSetupFlowAnimatedForEvent(true, kResetFirstPairingFailure);
        self->dismissSetupFlowCompleteAnimated(false, true);
        queueInternalAlert("Pairing Failed!", "Error: " + error + "\nDevice: " + deviceText, [weak] {
            auto app = weak.lock();
            return app ? std::static_pointer_cast<UXViewController>(app->settingsSplitView_) : nullptr;
        });
    };
    // The completion resets and dismisses the flow, so it must run even when there is no setup
    // controller to show the alert first.
    if (setupController_) {
        setupController_->displayGenericPairingFailureAlertWithCompletion(completion);
    } else {
        KQLogDefault(zeb_log(), "No setup controller: completing the first pairing failure at once");
        completion();
    }
}

// The flow is reset at once, with no alert to confirm. Only internal users then see the message.
void ZEBPreferencesAppController::messageSendFailed(const KQNotification& notification) {
    const KQValue errorValue = notification.userInfo.get("error");
    const std::string error = errorValue.isNil() ? std::string("Unknown Error") : errorValue.description();
    KQLogDefault(zeb_log(), "Setup message failed: %@", error);
    resetSetupFlowAnimatedForEvent(true, kResetMessageFailed);
    std::weak_ptr<ZEBPreferencesAppController> weak =
        std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    queueInternalAlert("QLX Message Send Failed!", "Error: " + error, [weak]() -> std::shared_ptr<UXViewController> {
        auto app = weak.lock();
        if (!app) return nullptr;
        // If a setup controller still exists when the alert is due, it covers the settings, so the
        // alert goes over its navigation.
        if (app->setupController_) return app->setupController_->navigationController();
        return app->settingsSplitView_;
    });
}

// ---- compatibility and status

void ZEBPreferencesAppController::enteredCompatibilityState(const KQNotification& notification) {
    auto device = notification.userInfo.get(VXPairedDeviceRegistryDevice).objectAs<VXDevice>();
    const auto state = uint16_t(notification.userInfo.get(VXPairedDeviceRegistryCompatibilityStateKey).integerValue());
    KQLogDefault(zeb_log(), "Device %@ entered compatibility state %d", device ? device->description() : std::string("(null)"),
                 int(state));
    // The other states are only logged. State 2 is the one that
    // updateActiveWatchCompatibilityState also treats as updating.
    if (state != 2) return;
    // Set before the flow is presented, so that a move to the background from here on already
    // counts as an update in progress.
    isUpdatingTrovikInSetupFlow_ = true;
    if (!isInSetupFlow()) presentSetupFlowWithModeAnimated(1, true);
}

// Adds the status observer once, however often it is called. The token joins observers_, so
// stopRegistryDeliveries removes it with the others.
void ZEBPreferencesAppController::_registerVXObserver() {
    if (didRegisterVXObserver_) return;
    didRegisterVXObserver_ = true;
    std::weak_ptr<ZEBPreferencesAppController> weak =
        std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    observers_.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
        VXPairedDeviceRegistryStatusDidChange, nullptr, nullptr, [weak](const KQNotification& notification) {
            if (auto self = weak.lock()) self->veskaRegistryStatusChanged(notification);
        }));
}

// Turns the registry's status into pages: 5 shows the unpairing page, other values take it away,
// and 2 also starts the search for nearby watches.
void ZEBPreferencesAppController::veskaRegistryStatusChanged(const KQNotification& notification) {
    const int64_t status = notification.userInfo.get(VXPairedDeviceRegistryStatusKey).integerValue();
    KQLogDefault(zeb_log(), "Registry status %ld (compatibility state %d)", status,
                 int(VXPairedDeviceRegistry::sharedInstance()->compatibilityState()));
    if (status == 5) {
        presentUnpairingViewControllerAnimated(true);
        return;
    }
    // The unpair of a watch that was not active switches to it first: the unpair goes on.
    if (unpairingVC_ && ZEBRegistryIsBetweenWatches()) {
        KQLogDefault(zeb_log(), "The registry is between watches: the unpairing page stays");
        return;
    }
    dismissUnpairingViewControllerAnimated(true);
    if (status == 2) startScanningForNearbyDevices();
}

// ---- the active watch changes

void ZEBPreferencesAppController::deviceBecameActive(const KQNotification& notification) {
    auto device = deviceOf(notification);
    KQLogDefault(zeb_log(), "Device became active: %@", describe(device));
    if (migrationDismissalRequested_) _dismissSyncPaneForMigrationWithDelay();
    // The registry is asked again because notifications can arrive late. If two watches become
    // active shortly after each other, both calls then work with the latest one, and the second
    // finds it already kept.
    auto current = ZEBActiveDevice();
    if (pairingIDOf(current) != pairingIDOf(device))
        KQLogDefault(zeb_log(), "Coalescing events: the registry's active watch is %@", describe(current));
    // The registry makes a watch active to unpair it; the settings do not switch to it.
    if (unpairingVC_ && VXPairedDeviceRegistry::sharedInstance()->status() == 5) {
        KQLogDefault(zeb_log(), "Ignoring became-active: %@ is active only to be unpaired", describe(current));
        return;
    }
    bool pairingUnderWay = false;
    if (setupController_ && setupController_->hasStartedPairing()) {
        if (!activeWatch_ || !activeWatch_->isPaired()) setupController_->setScannedDevice(activeWatch_);
        // During pairing the kept watch is still updated, but the settings behind the setup flow
        // are neither popped nor reloaded.
        pairingUnderWay = true;
    }
    // Compared by pairing ID, so a new record of the kept watch does not disturb the pages. Having
    // no active and no kept watch also counts as up to date.
    if (pairingIDOf(current) == pairingIDOf(activeWatch_)) {
        KQLogDefault(zeb_log(), "Ignoring became-active: already up to date");
        return;
    }
    updateActiveWatch(current);
    if (inactiveDeviceTimerSource_) {
        // A new watch has arrived within the freeze that deviceBecameInactive began. The timer is
        // moved out first, which leaves the member empty for a later freeze, and its cancel
        // handler makes the settings usable again.
        auto timer = std::move(inactiveDeviceTimerSource_);
        timer->cancel();
    }
    if (pairingUnderWay || !settingsController_) return;
    // A switch made on the paired-device list leaves the list shown, its check on the new watch.
    auto top = _settingsRootTopPage();
    if (!top || top->objectClass() != ZEBPairedDeviceListViewController::kqClass()) popToTopLevelSettingsAnimated(true);
    if (auto list = settingsController_->rootListController()) list->reloadSpecifiers();
}

void ZEBPreferencesAppController::deviceBecameInactive(const KQNotification& notification) {
    auto device = deviceOf(notification);
    // A dismissal that is still waiting was meant for the watch that has just stopped being
    // active, so its delay is called off.
    if (migrationDismissalRequested_ && migrationDismissDelayTimer_) {
        migrationDismissDelayTimer_->cancel();
        migrationDismissDelayTimer_.reset();
    }
    // The observer comes off the named device before any of the checks below, so it is also
    // removed when another watch is active and the method returns early.
    if (device)
        device->removePropertyObserverForPropertyChanges(
            std::static_pointer_cast<VXDevicePropertyObserver>(
                std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this())),
            kObservedProperties);
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    // A watch that stopped being active after another became so (the old one, as a new watch pairs) says
    // nothing of the kept one, even when the registry's answer has not caught up with the new watch yet.
    const bool another = device && activeWatch_ && activeWatch_->pairingID() != device->pairingID();
    if (registry->getActivePairedDevice() || another) {
        KQLogDefault(zeb_log(), "Device became inactive, another watch is active");
        return;
    }
    KQLogDefault(zeb_log(), "Device became inactive: no active watch");
    updateActiveWatch(nullptr);
    // Losing the active watch may be the first half of a switch. The settings are frozen briefly
    // instead of being changed at once, and deviceBecameActive ends the freeze if the next watch
    // arrives in time. Setup needs no freeze, and a running timer is not replaced.
    if (!(setupController_ && setupController_->hasStartedPairing()) && !inactiveDeviceTimerSource_) {
        _allowInteractionsWithSettingsControllers(false);
        std::weak_ptr<ZEBPreferencesAppController> weak =
            std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
        inactiveDeviceTimerSource_ =
            KQTimerSource::create(KQQueue::main(), KQClockKind::Uptime, kInactiveFreezeSeconds, 0, kInactiveFreezeLeeway);
        inactiveDeviceTimerSource_->setEventHandler([weak] {
            auto self = weak.lock();
            if (!self) return;
            // The member is emptied before the URL is processed, so code reached from there does
            // not take the freeze for still running. The local variable keeps the source alive
            // while its own handler runs.
            auto timer = std::move(self->inactiveDeviceTimerSource_);
            // No watch took over in time. The settings move to the active watch's root, unless
            // setup is to be skipped.
            if (!ZEBShouldSkipSetupFlow()) self->processURLAnimatedFromSearch("root=ActiveWatch", true, false);
            self->_allowInteractionsWithSettingsControllers(true);
            if (timer) timer->cancel();
        });
        inactiveDeviceTimerSource_->setCancelHandler([weak] {
            // Also covers the freeze being cut short by deviceBecameActive, where the event
            // handler never runs. After a normal end it merely repeats the same setting.
            if (auto self = weak.lock()) self->_allowInteractionsWithSettingsControllers(true);
        });
        // Started only after both handlers are in place, so the timer cannot fire without them.
        inactiveDeviceTimerSource_->resume();
    }
    // While other watches are paired the tabs stay as they are. Only the loss of the last one
    // changes them.
    if (registry->getPairedDevices().empty()) refreshTabBar();
}

void ZEBPreferencesAppController::_allowInteractionsWithSettingsControllers(bool allow) {
    if (settingsController_) settingsController_->view()->setUserInteractionEnabled(allow);
    if (settingsSplitView_) settingsSplitView_->view()->setUserInteractionEnabled(allow);
}

// Called at termination. The exchange lets the first call through and turns later ones away. The
// flag is set before anything is removed, so a change already on its way sees it and is dropped.
void ZEBPreferencesAppController::stopRegistryDeliveries() {
    if (registryDeliveriesStopped_.exchange(true)) return;
    // The member is set to the invalid token in the same step, so the token cannot be cancelled
    // twice.
    if (registryChangeToken_ != KQKelpra::kInvalidToken) KQKelpra::cancel(std::exchange(registryChangeToken_, KQKelpra::kInvalidToken));
    if (activeWatch_)
        activeWatch_->removePropertyObserverForPropertyChanges(
            std::static_pointer_cast<VXDevicePropertyObserver>(
                std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this())),
            kObservedProperties);
    for (const auto& token : std::exchange(observers_, {})) KQNotificationCenter::defaultCenter().removeObserver(token);
    KQLogDefault(zeb_log(), "Stopped taking registry changes");
}

void ZEBPreferencesAppController::devicePropertyDidChangeFromValue(const std::shared_ptr<const VXDevice>& device,
                                                                   const std::string& property, const KQValue&) {
    // A change already on its way when deliveries stopped.
    if (!device || registryDeliveriesStopped_.load()) return;
    // The record in a change can be a newer object than the kept one, so the two are matched by
    // pairing ID. Changes of other watches are only logged.
    if (!activeWatch_ || pairingIDOf(std::const_pointer_cast<VXDevice>(device)) != activeWatch_->pairingID()) {
        KQLogDefault(zeb_log(), "Inactive device %@ changed %@", device->description(), property);
        return;
    }
    // The same watch, as the registry now records it.
    activeWatch_ = std::const_pointer_cast<VXDevice>(device);
    // A new pairing store path ends here: the kept record is already replaced, which is all the
    // setup pages need. Only a new system version or new capabilities are announced to the rest of
    // the app.
    if (property != VXDevicePropertySystemVersion && property != VXDevicePropertyCapabilities) return;
    KQLogDefault(zeb_log(), "Active watch changed %@", property);
    KQNotificationCenter::defaultCenter().postNotificationName(ZEBActiveDeviceEssentialPropertiesChangedNotification, nullptr);
    // A watch with cellular data needs a phone model that can serve it. The test is repeated at
    // each announced change because the capability may become known only after pairing.
    if (XKTDeviceHasCapabilityForString(std::const_pointer_cast<VXDevice>(device), XKTCellularDataCapabilityKey) &&
        ZEBPhoneCannotServeCellularWatches(KQDeviceAnswers::copyAnswer(KQDeviceAnswerProductType).stringValue()))
        newerCompanionRequired();
}

void ZEBPreferencesAppController::versionOrCapabilitiesChanged() {
    // The software-update page (made by class name elsewhere) stays while it is on top.
    auto top = _settingsRootTopPage();
    // If no class has this name, the page counts as not on top and the settings are popped as
    // usual.
    const KQClass* update = KQClass::named("ZEBSoftwareUpdateController");
    const bool updateOnTop = top && update && top->isKindOfClass(update);
    // Setup and the update page are left standing, since popping would interrupt what the user is
    // doing there. The root list is reloaded in every case.
    if (!isInSetupFlow() && !updateOnTop) popToTopLevelSettingsAnimated(true);
    if (settingsController_)
        if (auto list = settingsController_->rootListController()) list->reloadSpecifiers();
}

void ZEBPreferencesAppController::sizeCategoryDidChange() {
    auto top = _settingsRootTopPage();
    // The paired-device list stays open through a change of text size. Any other page is left
    // without animation, and the root list is rebuilt in the new size.
    if (!top || top->objectClass() != ZEBPairedDeviceListViewController::kqClass()) popToTopLevelSettingsAnimated(false);
    if (settingsController_)
        if (auto list = settingsController_->rootListController()) list->reloadSpecifiers();
}

void ZEBPreferencesAppController::systemDidWake() {
    KQLogDefault(zeb_log(), "System did wake");
    if (settingsController_) settingsController_->didWake();
}

// ---- system power

namespace {
// The power callback answers on the root domain connection it read from the app at its first run.
PWConnect gRootDomainConnect = 0;
}  // namespace

// pmSource_ marks a finished registration, so a second call does nothing. When registering fails
// it stays null and a later call can try again.
void ZEBPreferencesAppController::_registerForPowerNotifications() {
    if (pmSource_) return;
    std::weak_ptr<ZEBPreferencesAppController> weak =
        std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    rootDomainConnect_ = PWRegisterForSystemPower(
        [weak](uint32_t message, intptr_t argument) {
            // The connection is known only after PWRegisterForSystemPower has returned, so the
            // callback cannot capture it and reads it from the app at the first message. The copy
            // outside the object lets later messages be answered even if the app object is gone.
            if (gRootDomainConnect == 0)
                if (auto self = weak.lock()) gRootDomainConnect = self->rootDomainConnect_;
            switch (message) {
            // Both sleep messages are answered with consent. The app never holds up sleep.
            case PWMessageCanSystemSleep:
            case PWMessageSystemWillSleep:
                PWAllowPowerChange(gRootDomainConnect, argument);
                break;
            case PWMessageSystemHasPoweredOn:
                KQNotificationCenter::defaultCenter().postNotificationName(ZEBPreferencesSystemDidWakeNotification, nullptr);
                break;
            default:
                break;
            }
        },
        &systemPowerPortRef_, &pmNotifier_);
    if (rootDomainConnect_ == 0) {
        KQLogError(zeb_log(), "Could not register for system power notifications");
        return;
    }
    pmSource_ = PWNotificationPortGetRunLoopSource(systemPowerPortRef_);
    PWRunLoopAddSource(pmSource_);
}

// Undoes the registration in reverse: the source leaves the run loop before the port that it
// belongs to is destroyed, and the connection is closed last. Does nothing when not registered, so
// it can be called at each resignation and lock.
void ZEBPreferencesAppController::_deregisterForPowerNotifications() {
    if (!pmSource_) return;
    PWRunLoopRemoveSource(pmSource_);
    pmSource_ = nullptr;
    PWDeregisterForSystemPower(&pmNotifier_);
    PWNotificationPortDestroy(systemPowerPortRef_);
    systemPowerPortRef_ = nullptr;
    PWServiceClose(rootDomainConnect_);
    // Clears the callback's copy along with the connection. Otherwise, after a new registration,
    // the callback would find a value other than 0 and go on answering on the closed connection.
    if (gRootDomainConnect == rootDomainConnect_) gRootDomainConnect = 0;
    rootDomainConnect_ = 0;
}

// ---- nearby scanning and watch pictures

void ZEBPreferencesAppController::startScanningForNearbyDevices() {
    // Asks for all devices, not just the paired ones, so a single known device is enough to
    // prevent scanning.
    if (!VXPairedDeviceRegistry::sharedInstance()->getAllDevices().empty()) return;
    auto discovery = ZMDiscoveryManager::sharedManager();
    // The limit is set before scanning begins, so it applies from the first signal.
    discovery->setSignalLimitOverride(ZMDiscoveryLimitZizazi);
    discovery->begin();
}

void ZEBPreferencesAppController::discoveredAdvertisingWatch(const KQNotification& notification) {
    // One find is enough, so scanning ends even if the notification turns out to have no usable
    // name.
    ZMDiscoveryManager::sharedManager()->end();
    const std::string name = notification.userInfo[ZMDiscoveredDeviceAdvertisingName].stringValue();
    // A name already in the map has a pull running, and a second one is not started.
    if (notification.userInfo.empty() || name.empty() || discoveryAssetPullRequests_.contains(name)) return;
    KQLogDefault(zeb_log(), "Discovered %{public}@: pulling its assets", name);
    auto manager = QDRZizaziAssetManager::init();
    // The map keeps the manager alive during the pull and marks the name as busy. The entry is
    // made before the pull begins, so a completion that runs at once finds something to erase. It
    // is erased after a failure too, which allows another try when the watch is found again.
    discoveryAssetPullRequests_[name] = manager;
    std::weak_ptr<ZEBPreferencesAppController> weak =
        std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    manager->beginPullingAssetsForAdvertisingNameCompletion(name, [weak, name](bool success) {
        KQLogDefault(zeb_log(), "Discovery asset pull for %{public}@ %{public}@", name, success ? "done" : "failed");
        if (auto self = weak.lock()) self->discoveryAssetPullRequests_.erase(name);
    });
}

std::vector<std::string> ZEBPreferencesAppController::discoveryAssetPullNames() const {
    std::vector<std::string> names;
    for (const auto& [name, manager] : discoveryAssetPullRequests_) names.push_back(name);
    return names;
}

void ZEBPreferencesAppController::pingWatch() {
    JEQWhereIsMyCompanionConnection::sharedDeviceConnection()->playSoundOnCompanionWithCompletion(
        [](bool played) { KQLogDefault(zeb_log(), "Ping the watch: %{public}@", KQString::yesNo(played)); });
}

void ZEBPreferencesAppController::_debug_forcePullAssets() {
    auto manager = QDRZizaziAssetManager::init();
    for (int64_t material : {2, 1, 4}) manager->pullDeviceAssetsForMaterialSizeBrandingCompletion(material, 1, std::nullopt, nullptr);
}

// Searches from the last controller backwards and skips those that are not navigation controllers.
// With a navigation controller first and a plain page last, the first one is returned. Without a
// split view or a match the answer is null, and popToTopLevelSettingsAnimated then does nothing.
std::shared_ptr<UXNavigationController> ZEBPreferencesAppController::_topLevelSettingsNavigation() const {
    if (!settingsSplitView_) return nullptr;
    const auto controllers = settingsSplitView_->viewControllers();
    for (auto it = controllers.rbegin(); it != controllers.rend(); ++it)
        if (auto navigation = std::dynamic_pointer_cast<UXNavigationController>(*it)) return navigation;
    return nullptr;
}

std::shared_ptr<UXViewController> ZEBPreferencesAppController::_settingsRootTopPage() const {
    return settingsController_ ? settingsController_->topViewController() : nullptr;
}

void ZEBPreferencesAppController::popToTopLevelSettingsAnimated(bool animated) {
    if (auto navigation = _topLevelSettingsNavigation()) navigation->popToRootViewControllerAnimated(animated);
}

// ---- trouble connecting

void ZEBPreferencesAppController::transportBecameUnreachable() {
    // The stored alert stands for the one on screen, so repeated reports do not stack up alerts.
    if (transportReachabilityAlert_) return;
    std::weak_ptr<ZEBPreferencesAppController> weak =
        std::static_pointer_cast<ZEBPreferencesAppController>(shared_from_this());
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        localized("TROUBLE_CONNECTING"), localized("TROUBLE_CONNECTING_MESSAGE"), UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(localized("TRY_AGAIN_BUTTON"), UXAlertActionStyle::Cancel,
                                                                [weak](UXAlertAction&) {
                                                                    KQLogDefault(zeb_log(), "Trouble connecting: try again");
                                                                    auto self = weak.lock();
                                                                    if (!self) return;
                                                                    // The alert is forgotten before the timer starts
                                                                    // again, so the next time-out can show a new one.
                                                                    self->transportReachabilityAlert_.reset();
                                                                    if (self->zizaziController_)
                                                                        self->zizaziController_->resetTransportReachabilityTimer();
                                                                }));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(localized("RESET_PAIRING_BUTTON"),
                                                                UXAlertActionStyle::Destructive, [weak](UXAlertAction&) {
                                                                    KQLogDefault(zeb_log(), "Trouble connecting: reset pairing");
                                                                    auto self = weak.lock();
                                                                    if (!self) return;
                                                                    self->transportReachabilityAlert_.reset();
                                                                    // Resetting the pairing abandons the setup flow
                                                                    // under the alert's own event number.
                                                                    self->resetSetupFlowAnimatedForEvent(true, kResetTroubleConnecting);
                                                                }));
    transportReachabilityAlert_ = alert;
    if (setupController_) setupController_->navigationController()->presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

void ZEBPreferencesAppController::transportBecameReachable() {
    if (!transportReachabilityAlert_) return;
    // The member is emptied before the dismissal, so a connection lost again during the animation
    // can raise a new alert.
    auto alert = std::move(transportReachabilityAlert_);
    alert->dismissViewControllerAnimatedCompletion(true, nullptr);
}

// ---- setup background time-out

void ZEBPreferencesAppController::_cancelBackgroundAssertionTimeout() {
    // Stops only the time-out. The background task stays held, and ending it is up to the caller.
    KQLogDefault(zeb_log(), "Cancelling the setup background time-out (task %lu)", uint64_t(backgroundTaskID_));
    if (taskCompletionTimeout_) taskCompletionTimeout_->cancel();
    taskCompletionTimeout_.reset();
}

// Enabling Latchwell cancels the time-out but leaves the task in place until the app next goes to
// the background, where it is ended. Disabling it ends any held task at once and resets the ID, so
// that the next move to the background can begin a new one.
void ZEBPreferencesAppController::setLatchwellEnabled(bool enabled) {
    latchwellEnabled_ = enabled;
    if (enabled) {
        _cancelBackgroundAssertionTimeout();
        return;
    }
    if (backgroundTaskID_ == UXBackgroundTaskInvalid) return;
    endBackgroundTask(backgroundTaskID_);
    backgroundTaskID_ = UXBackgroundTaskInvalid;
}
