#include "registry/bluetooth/KWDiscoverer.h"

#include <algorithm>
#include <utility>

#include "platform/core/KQFormat.h"
#include "platform/core/KQURL.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/RadioSettings.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/launch/KQUserAlert.h"
#include "registry/bluetooth/KWFactory.h"
#include "registry/bluetooth/KWTimer.h"
#include "registry/store/VXPowerAssertion.h"

namespace {
constexpr const char* kActivityName = "KWDiscoverer";
// The internal bug-report composer (internal builds only).
constexpr const char* kBugReportComposer = "snagbook://new";
}  // namespace

const KQUUID& KWPairingServiceUUID() {
    static const KQUUID uuid = *KQUUID::initWithUUIDString(KWPairingServiceUUIDString);
    return uuid;
}

// --- KWDiscoverer -------------------------------------------------------------

KWDiscoverer::~KWDiscoverer() { manager_->removeDiscoverer(); }

std::map<KQUUID, std::shared_ptr<KWDevice>> KWDiscoverer::devices() const { return manager_->devicesDictionary(); }

KWDeviceSet KWDiscoverer::displayableDevices() const { return manager_->deviceCollection()->displayableDevices(); }

KWDeviceSet KWDiscoverer::proximateDevices() const { return manager_->deviceCollection()->proximateDevices(); }

void KWDiscoverer::clear() { manager_->clear(); }

void KWDiscoverer::tell(void (KWDiscovererDelegate::*event)(const std::shared_ptr<KWDiscoverer>&,
                                                            const std::shared_ptr<KWDevice>&),
                        const std::shared_ptr<KWDevice>& device) {
    if (auto delegate = delegate_.lock())
        ((*delegate).*event)(std::static_pointer_cast<KWDiscoverer>(shared_from_this()), device);
}

void KWDiscoverer::discovererBluetoothMayHaveFailed() {
    if (auto delegate = delegate_.lock())
        delegate->discovererBluetoothMayHaveFailed(std::static_pointer_cast<KWDiscoverer>(shared_from_this()));
}

void KWDiscoverer::discovererBluetoothIsWorking() {
    if (auto delegate = delegate_.lock())
        delegate->discovererBluetoothIsWorking(std::static_pointer_cast<KWDiscoverer>(shared_from_this()));
}

// --- KWDiscovererManager --------------------------------------------------------

std::shared_ptr<KWDiscovererManager> KWDiscovererManager::init() {
    VXPowerAssertionActivity::addActivityGroup({kActivityName});
    auto manager = std::shared_ptr<KWDiscovererManager>(new KWDiscovererManager());
    manager->deviceCollection_ =
        KWDeviceCollection::initWithDelegate(kq::weakAs<KWDeviceCollectionDelegate>(manager.get()));
    KWFactory::queue()->async([weak = std::weak_ptr<KWDiscovererManager>(manager)] {
        if (auto m = weak.lock()) m->update();
    });
    return manager;
}

KWDiscovererManager::~KWDiscovererManager() { KWCancelTimer(currentTimer_); }

std::shared_ptr<KWDiscoverer> KWDiscovererManager::newDiscovererWithDelegate(
    std::weak_ptr<KWDiscovererDelegate> delegate) {
    auto discoverer = std::shared_ptr<KWDiscoverer>(new KWDiscoverer(
        std::static_pointer_cast<KWDiscovererManager>(shared_from_this()), std::move(delegate)));
    discoverers_.push_back(discoverer);
    scheduleUpdate();
    return discoverer;
}

void KWDiscovererManager::scheduleUpdate() {
    KWFactory::queue()->async([KQ_WEAK_SELF] {
        if (auto self = weakSelf.lock()) self->update();
    });
}

void KWDiscovererManager::clear() { deviceCollection_->clear(); }

const KWDeviceMap& KWDiscovererManager::devicesDictionary() const { return deviceCollection_->devicesDictionary(); }

bool KWDiscovererManager::centralAvailable() const {
    return central_ && central_->availability() == KWResourceAvailability::ResourceIsAvailable && central_->manager();
}

void KWDiscovererManager::releasePowerAssertion() { powerAssertion_.reset(); }

void KWDiscovererManager::stopScan() {
    isScanning_ = false;
    // Bluetooth off must never keep the phone from idle sleep.
    releasePowerAssertion();
    if (centralAvailable()) central_->manager()->stopScan();
}

void KWDiscovererManager::update() {
    std::erase_if(discoverers_, [](const std::weak_ptr<KWDiscoverer>& d) { return d.expired(); });
    if (!discoverers_.empty()) {
        if (!wasNeedingDiscovering_) {
            wasNeedingDiscovering_ = true;
            pairingFailures_ = 0;
        }
        if (!central_)
            central_ = KWFactory::sharedFactory()->agentManager()->newCentralManagerWithDelegate(
                kq::weakAs<KWResourceOwnerDelegate>(this));
        if (!centralAvailable()) {
            cancelDiscoveryCounter();
            isScanning_ = false;
            releasePowerAssertion();
            deviceCollection_->clear();
        } else if (!isScanning_) {
            isScanning_ = true;
            KQDictionary options{{RVCentralManagerScanOptionAllowDuplicatesKey, true},
                                 {RVCentralManagerScanOptionPrivilegedClientKey, true}};
            const bool targeted = !discoverDeviceUUIDs_.empty();
            if (targeted) {
                KQArray peers;
                for (const auto& uuid : discoverDeviceUUIDs_) peers.add(KQValue(uuid));
                options.set(RVCentralManagerScanOptionPeersKey, peers);
                options.set(RVCentralManagerScanOptionReloadMigratableKey, true);
            }
            KQLogDefault(VXLogKWLibrary(), "KWDiscovererManager: starting scan (proximity %{public}@, %zu peers)",
                         scanForProximity_ ? "YES" : "NO", discoverDeviceUUIDs_.size());
            powerAssertion_ = VXPowerAssertionActivity::activityWithName(kActivityName);
            if (targeted) {
                central_->manager()->scanForPeripheralsWithServicesOptions({}, options);
                cancelDiscoveryCounter();
            } else {
                central_->manager()->scanForPeripheralsWithServicesOptions({KWPairingServiceUUID()}, options);
                clearAndStartDiscoveryCounter();
            }
        }
    } else {
        cancelDiscoveryCounter();
        newBluetoothState_ = KWDiscovererBluetoothState::Unknown;
        wasNeedingDiscovering_ = false;
        if (isScanning_) stopScan();
        // A device being connected or paired keeps the role until it goes.
        if (deviceCollection_->devicesDictionary().empty()) central_.reset();
    }
    if (newBluetoothState_ != bluetoothState_) {
        bluetoothState_ = newBluetoothState_;
        if (bluetoothState_ == KWDiscovererBluetoothState::Working) notifyDelegateOfBluetoothSuccess();
        if (bluetoothState_ == KWDiscovererBluetoothState::MayHaveFailed) notifyDelegateOfPossibleBluetoothFailure();
    }
}

void KWDiscovererManager::setDiscoverDeviceUUIDs(std::vector<KQUUID> uuids) {
    if (uuids == discoverDeviceUUIDs_) return;
    discoverDeviceUUIDs_ = std::move(uuids);
    if (isScanning_) restartScan();
}

void KWDiscovererManager::setScanForProximity(bool scan) {
    const bool changed = scan != scanForProximity_;
    scanForProximity_ = scan;
    if (changed && isScanning_) restartScan();
}

void KWDiscovererManager::restartScan() {
    stopScan();
    scheduleUpdate();
}

void KWDiscovererManager::setTimerDuration(double seconds, std::function<void()> action) {
    KWCancelTimer(currentTimer_);
    if (!action) return;
    currentTimer_ = KWStartTimer(KWFactory::queue(), seconds, 0, 0, [KQ_WEAK_SELF, action = std::move(action)] {
        auto self = weakSelf.lock();
        if (!self) return;
        self->currentTimer_.reset();
        action();
    });
}

void KWDiscovererManager::clearAndStartDiscoveryCounter() {
    discoveryCounter_ = 0;
    lodgeDate_ = KQDate::now();
    discoveryStartTime_ = lodgeDate_.timeIntervalSinceReferenceDate();
    setTimerDuration(kDiscoveryWatchSeconds, [KQ_WEAK_SELF] {
        auto self = weakSelf.lock();
        if (!self) return;
        self->cancelDiscoveryCounter();
        self->newBluetoothState_ = KWDiscovererBluetoothState::MayHaveFailed;
        self->update();
    });
}

void KWDiscovererManager::cancelDiscoveryCounter() {
    const double now = KWAbsoluteTimeNow();
    if (discoveryStartTime_ > 0 && discoveryStartTime_ < now) {
        const double elapsed = now - discoveryStartTime_;
        discoveryStartTime_ = 0;
        lodgeDuration_ = elapsed;
        if (elapsed > 3 && elapsed < 300 && discoveryCounter_ == 0) {
            KQLogError(VXLogKWLibrary(), "KWDiscovererManager: no discoveries after %1.2f seconds of scanning", elapsed);
            if (KQDeviceAnswers::isInternalInstall()) {
                if (centralAvailable()) central_->manager()->takeBluetoothErrorReport(true);
                presentBluetoothAlert();
            }
        } else {
            KQLogDefault(VXLogKWLibrary(), "KWDiscovererManager: %ld discoveries in %1.2f seconds",
                         static_cast<long>(discoveryCounter_), elapsed);
        }
    }
    setTimerDuration(0, nullptr);
}

void KWDiscovererManager::presentBluetoothAlert() {
    KQQueue::main()->async([KQ_WEAK_SELF] {
        auto self = weakSelf.lock();
        if (!self || self->alert_) return;
        const KQDictionary description{
            {KQUserNotificationAlertHeaderKey, "INTERNAL: No Advertising Watches Found!"},
            {KQUserNotificationAlertMessageKey,
             "Please file a Snagbook with the button below. If an advertising watch is nearby, then add a "
             "diagnostics capture of the watch taken on a dock."},
            {KQUserNotificationDefaultButtonTitleKey, "File a Snagbook"},
            {KQUserNotificationAlternateButtonTitleKey, "Ignore"}};
        int32_t error = 0;
        auto alert = KQUserNotification::create(0, KQUserNotificationCautionAlertLevel, description, &error);
        if (!alert) {
            self->dismissBluetoothAlert();
            KQLogError(VXLogKWLibrary(), "Failed to create Bluetooth alert error #%d", error);
            return;
        }
        self->alert_ = alert;
        alert->setResponseHandler([weakSelf](uint32_t flags) {
            if (auto manager = weakSelf.lock()) manager->alertResponseWithResponseFlags(flags);
        });
    });
}

void KWDiscovererManager::alertResponseWithResponseFlags(uint32_t flags) {
    dismissBluetoothAlert();
    KWFactory::queue()->async([KQ_WEAK_SELF, button = flags & KQUserNotificationButtonMask] {
        if (auto self = weakSelf.lock()) self->recordButtonPress(button);
    });
}

void KWDiscovererManager::dismissBluetoothAlert() {
    KQQueue::main()->async([KQ_WEAK_SELF] {
        if (auto self = weakSelf.lock()) self->_dismissBluetoothAlert();
    });
}

// Main queue only, as is the alert.
void KWDiscovererManager::_dismissBluetoothAlert() {
    if (auto alert = std::exchange(alert_, nullptr)) alert->cancel();
}

void KWDiscovererManager::recordButtonPress(uint32_t button) {
    if (button == 1) {
        KQLogDefault(VXLogKWLibrary(), "Bluetooth alert response- Alternate button");
        return;
    }
    if (button != 0) {
        KQLogDefault(VXLogKWLibrary(), "Bluetooth alert response- unknown response type");
        return;
    }
    const std::string summary = KQFormat("No didDiscoverPeripheral calls after %1.2f seconds of active scanning (%@)",
                                         lodgeDuration_, KQDeviceHardwareModelString().value_or("unknown"));
    const std::string description =
        KQFormat("%@\nScanning started at %@", summary, lodgeDate_);
    const std::string url = std::string(kBugReportComposer) + "?title=" + KQURL::percentEncodeQueryValue(summary) +
                            "&description=" + KQURL::percentEncodeQueryValue(description) +
                            "&classification=" + KQURL::percentEncodeQueryValue("Serious Bug") +
                            "&reproducibility=" + KQURL::percentEncodeQueryValue("Rarely") +
                            "&autoDiagnostics=" + KQURL::percentEncodeQueryValue("phone");
    KQApplicationLauncher::openURL(url, {}, nullptr);
}

void KWDiscovererManager::notifyDelegateOfPossibleBluetoothFailure() {
    eachDiscoverer([](KWDiscoverer& d) { d.discovererBluetoothMayHaveFailed(); });
}

void KWDiscovererManager::notifyDelegateOfBluetoothSuccess() {
    eachDiscoverer([](KWDiscoverer& d) { d.discovererBluetoothIsWorking(); });
}

void KWDiscovererManager::eachDiscoverer(const std::function<void(KWDiscoverer&)>& call) {
    std::vector<std::shared_ptr<KWDiscoverer>> live;
    for (const auto& weak : discoverers_)
        if (auto d = weak.lock()) live.push_back(std::move(d));
    for (const auto& d : live) call(*d);
}

void KWDiscovererManager::removeDiscoverer() { update(); }

void KWDiscovererManager::resourceAvailabilityDidChange(const std::shared_ptr<KWResource>&) { update(); }

void KWDiscovererManager::centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(
    const std::shared_ptr<RVCentralManager>&, const std::shared_ptr<RVPeripheral>& peripheral,
    const KQDictionary& advertisementData, int64_t RSSI) {
    ++discoveryCounter_;
    if (currentTimer_) setTimerDuration(0, nullptr);
    const auto& devices = deviceCollection_->devicesDictionary();
    if (auto it = devices.find(peripheral->identifier()); it != devices.end())
        it->second->updateWithPeripheralAdvertisementDataRSSI(peripheral, advertisementData, RSSI);
    else
        deviceCollection_->newDeviceWithPeripheralAdvertisementDataRSSI(peripheral, advertisementData, RSSI);
}

#define KW_RELAY(event, call)                                                                           \
    void KWDiscovererManager::event(const std::shared_ptr<KWDeviceCollection>&,                         \
                                    const std::shared_ptr<KWDevice>& device) {                          \
        eachDiscoverer([&](KWDiscoverer& d) { d.tell(&KWDiscovererDelegate::call, device); });          \
    }
KW_RELAY(collectionDeviceDidAppear, discovererDeviceDidAppear)
KW_RELAY(collectionDeviceDidBecomeDisplayable, discovererDeviceDidBecomeDisplayable)
KW_RELAY(collectionDeviceDidBecomeProximate, discovererDeviceDidBecomeProximate)
KW_RELAY(collectionDeviceDidUpdate, discovererDeviceDidUpdate)
KW_RELAY(collectionDeviceDidBecomeUndisplayable, discovererDeviceDidBecomeUndisplayable)
KW_RELAY(collectionDeviceDidBecomeUnproximate, discovererDeviceDidBecomeUnproximate)
#undef KW_RELAY

void KWDiscovererManager::collectionDeviceDidDisappear(const std::shared_ptr<KWDeviceCollection>&,
                                                       const std::shared_ptr<KWDevice>& device) {
    eachDiscoverer([&](KWDiscoverer& d) { d.tell(&KWDiscovererDelegate::discovererDeviceDidDisappear, device); });
    update();
}

void KWDiscovererManager::collectionPairingFailure(const std::shared_ptr<KWDeviceCollection>&) {
    if (pairingFailures_++ >= 3) {
        newBluetoothState_ = KWDiscovererBluetoothState::MayHaveFailed;
        update();
    }
}

void KWDiscovererManager::collectionPairingSuccess(const std::shared_ptr<KWDeviceCollection>&) {
    pairingFailures_ = 0;
    newBluetoothState_ = KWDiscovererBluetoothState::Working;
    update();
}
