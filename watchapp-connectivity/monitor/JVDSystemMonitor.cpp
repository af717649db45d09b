#include "watchapp-connectivity/monitor/JVDSystemMonitor.h"

#include <algorithm>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQString.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/appregistry/KQWatchAppRegistry.h"
#include "platform/kits/faces/ZLVActiveComplications.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/launch/KQApplicationStateMonitor.h"
#include "platform/launch/KQApplicationWorkspace.h"
#include "platform/libs/usageprediction/KQUsagePrediction.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQUserDefaults.h"
#include "watchapp-connectivity/monitor/JVDLogging.h"
#include "watchapp-connectivity/support/JVCompactString.h"

KQ_REGISTER_CLASS(JVDSystemMonitor)

namespace {


// An absent stored value always counts as changed.
template <class T>
bool changed(const std::optional<T>& stored, const std::optional<T>& value) {
    return !stored || stored != value;
}

KQLogHandle logger() { return JVDLogSystemMonitor(); }

// Calls the event on one observer; true when it implements it.
bool deliver(JVDSystemObserver& o, JVDSystemEvent event, const std::string& bundleID) {
    using E = JVDSystemEvent;
    switch (event) {
    case E::InitialSetUpComplete: return o.systemObserverInitialSetUpComplete();
    case E::ActiveDeviceSwitchStarted: return o.systemObserverActiveDeviceSwitchStarted();
    case E::ActiveDeviceConnectedChanged: return o.systemObserverActiveDeviceConnectedChanged();
    case E::PairedListChanged: return o.systemObserverPairedListChanged();
    case E::RemoteFirstUnlockedChanged: return o.systemObserverRemoteFirstUnlockedChanged();
    case E::InstalledApplicationsChanged: return o.systemObserverInstalledApplicationsChanged();
    case E::WatchAppsInstalledChanged: return o.systemObserverWatchAppsInstalledChanged();
    case E::ComplicationsInstalledChanged: return o.systemObserverComplicationsInstalledChanged();
    case E::RemainingComplicationUserInfoTransfersReset: return o.systemObserverRemainingComplicationUserInfoTransfersReset();
    case E::ActiveComplicationsChanged: return o.systemObserverActiveComplicationsChanged();
    case E::WatchAppUIStatesChanged: return o.systemObserverWatchAppUIStatesChanged(KQDictionary());
    case E::AppDidSuspend: return o.systemObserverAppDidSuspendForBundleID(bundleID);
    case E::AppDidTerminate: return o.systemObserverAppDidTerminateForBundleID(bundleID);
    case E::ProcessStateChanged: return o.systemObserverProcessStateChangedForBundleID(bundleID);
    case E::UpdatingInstalledApps: return o.systemObserverUpdatingInstalledApps();
    }
    return false;
}

std::string render(const std::optional<JVDStringSet>& set) {
    return set ? JVCompactStringFromCollection(*set) : std::string("(null)");
}
std::string render(const std::optional<JVDStringMap>& map) {
    return map ? JVCompactStringFromCollection(*map) : std::string("(null)");
}
std::string render(const std::optional<std::string>& text) { return text ? *text : std::string("(null)"); }

}  // namespace

std::string JVDSystemEventName(JVDSystemEvent event) {
    using E = JVDSystemEvent;
    switch (event) {
    case E::InitialSetUpComplete: return "systemObserverInitialSetUpComplete";
    case E::ActiveDeviceSwitchStarted: return "systemObserverActiveDeviceSwitchStarted";
    case E::ActiveDeviceConnectedChanged: return "systemObserverActiveDeviceConnectedChanged";
    case E::PairedListChanged: return "systemObserverPairedListChanged";
    case E::RemoteFirstUnlockedChanged: return "systemObserverRemoteFirstUnlockedChanged";
    case E::InstalledApplicationsChanged: return "systemObserverInstalledApplicationsChanged";
    case E::WatchAppsInstalledChanged: return "systemObserverWatchAppsInstalledChanged";
    case E::ComplicationsInstalledChanged: return "systemObserverComplicationsInstalledChanged";
    case E::RemainingComplicationUserInfoTransfersReset: return "systemObserverRemainingComplicationUserInfoTransfersReset";
    case E::ActiveComplicationsChanged: return "systemObserverActiveComplicationsChanged";
    case E::WatchAppUIStatesChanged: return "systemObserverWatchAppUIStatesChanged:";
    case E::AppDidSuspend: return "systemObserverAppDidSuspendForBundleID:";
    case E::AppDidTerminate: return "systemObserverAppDidTerminateForBundleID:";
    case E::ProcessStateChanged: return "systemObserverProcessStateChangedForBundleID:";
    case E::UpdatingInstalledApps: return "systemObserverUpdatingInstalledApps";
    }
    return "Unexpected";
}

// ---- lifecycle

JVDSystemMonitor::JVDSystemMonitor() = default;

std::shared_ptr<JVDSystemMonitor> JVDSystemMonitor::sharedSystemMonitor() {
    return KQShared<JVDSystemMonitor>::get([] {
        auto monitor = std::shared_ptr<JVDSystemMonitor>(new JVDSystemMonitor());
        monitor->initialize();
        return monitor;
    });
}

JVDSystemMonitor::~JVDSystemMonitor() {
    for (int token : kelpraTokens_) KQKelpra::cancel(token);
    for (const auto& token : centerTokens_) KQNotificationCenter::defaultCenter().removeObserver(token);
    if (monitor_) monitor_->invalidate();
    // Pending work must not outlive the monitor's queues' owner unfinished.
    if (operationQueue_) operationQueue_->cancelAllOperations();
    if (notifyOperationQueue_) notifyOperationQueue_->cancelAllOperations();
}

void JVDSystemMonitor::initialize() {
    KQLogDefault(logger(), "Device Information: %{public}@", deviceInformation());
    operationQueue_ = newSerialOperationQueue();
    operationQueue_->setName("com.orvane.wristlane.systemMonitor.operations");
    notifyOperationQueue_ = newSerialOperationQueue();
    notifyOperationQueue_->setName("com.orvane.wristlane.systemMonitor.notify");
    monitor_ = KQApplicationStateMonitor::init();
    {
        std::lock_guard lock(monitoredLock_);
        monitoredBundleIDs_[JVDMonitoredBundleIDPlaceholder] = 1;
    }
    resetInitialState();
    subscribeToAllNotifications();
    setUpInitialState();
    setUpApplicationStateMonitor();
    createCoupraComplications();
}

void JVDSystemMonitor::resetInitialState() {
    operationQueue_->setSuspended(true);
    notifyOperationQueue_->setSuspended(true);
    operationQueue_->cancelAllOperations();
    notifyOperationQueue_->cancelAllOperations();
    std::lock_guard lock(stateMutex_);
    initialSetUpComplete_ = false;
    initialSetUpFailed_ = false;
    isPaired_ = false;
    pairingID_.reset();
    pairedDeviceInformation_.reset();
    pairedDevicesPairingIDs_.reset();
    currentInstalledApplicationsInformation_.reset();
    KovraApplicationsContainingWatchApp_.reset();
    KovraAppBundleIDToExtensionBundleID_.reset();
}

void JVDSystemMonitor::subscribeToAllNotifications() {
    auto& center = KQNotificationCenter::defaultCenter();
    auto self = weak();
    auto on = [&](const char* name, void (JVDSystemMonitor::*handler)(const KQNotification&)) {
        centerTokens_.push_back(center.addObserverForName(name, nullptr, nullptr, [self, handler](const KQNotification& n) {
            if (auto monitor = self.lock()) ((*monitor).*handler)(n);
        }));
    };
    on(VXPairedDeviceRegistryDeviceDidUnpairNotification, &JVDSystemMonitor::handlePairingChangedNotification);
    on(VXPairedDeviceRegistryDeviceDidPairNotification, &JVDSystemMonitor::handlePairingChangedNotification);
    on(VXPairedDeviceRegistryDeviceDidBecomeInactive, &JVDSystemMonitor::handleDeviceBecameInactiveNotification);
    on(VXPairedDeviceRegistryDeviceDidBecomeActive, &JVDSystemMonitor::handleSwitchCompletedNotification);

    auto onSystem = [&](const std::string& name, void (JVDSystemMonitor::*handler)()) {
        int token = KQKelpra::registerDispatch(name, KQQueue::main(), [self, handler](int) {
            if (auto monitor = self.lock()) ((*monitor).*handler)();
        });
        if (token != KQKelpra::kInvalidToken) kelpraTokens_.push_back(token);
    };
    onSystem(KQWatchAppRegistryApplicationsUpdatedNotification, &JVDSystemMonitor::handleInstalledApplicationsChanged);
    onSystem(KQWatchAppsActiveComplicationsChangedNotification, &JVDSystemMonitor::handleActiveComplicationsChanged);
    onSystem(ZLVActiveComplicationsFromActiveWatchChangedNotification, &JVDSystemMonitor::handleActiveComplicationsChanged);
    // Without the usage-prediction library or its constant this registration has no effect.
    if (auto name = KQUsagePrediction::complicationPushLimitsResetNotificationName())
        onSystem(*name, &JVDSystemMonitor::handleRemainingComplicationUserInfoTransfersReset);
}

void JVDSystemMonitor::setUpInitialState() {
    KQLogDefault(logger(), "%s", "setUpInitialState");
    auto operation = JVDRetrieveInitialStateOperation::initWithDelegate(kq::weakAs<JVDOperationDelegate>(this));
    operation->setQueuePriority(KQOperationQueuePriority::VeryHigh);
    std::weak_ptr<JVDRetrieveInitialStateOperation> weakOperation = operation;
    auto self = weak();
    operation->setCompletionBlock([self, weakOperation] {
        auto monitor = self.lock();
        auto op = weakOperation.lock();
        if (!monitor || !op) return;
        if (op->failed()) {
            KQLogError(logger(), "initial set up failed. Awaiting trigger to try set up again");
            KQQueue::main()->async([self] {
                auto m = self.lock();
                if (!m) return;
                std::lock_guard lock(m->stateMutex_);
                m->initialSetUpFailed_ = true;
            });
            return;
        }
        KQQueue::main()->async([self] {
            auto m = self.lock();
            if (!m) return;
            KQLogDefault(logger(), "complete");
            {
                std::lock_guard lock(m->stateMutex_);
                m->initialSetUpComplete_ = true;
                m->initialSetUpFailed_ = false;
            }
            auto event = m->notifyObserversQueued(JVDSystemEvent::InitialSetUpComplete);
            event->setQueuePriority(KQOperationQueuePriority::VeryHigh);
            m->notifyOperationQueue_->setSuspended(false);
        });
    });
    operationQueue_->addOperation(operation);
    operationQueue_->setSuspended(false);
}

void JVDSystemMonitor::setUpApplicationStateMonitor() {
    {
        std::lock_guard lock(monitoredLock_);
        monitor_->updateInterestedBundleIDs(monitoredKeysLocked());
    }
    auto self = weak();
    monitor_->setHandler([self](const KQDictionary& information) {
        KQQueue::main()->async([self, information] {
            if (auto monitor = self.lock()) monitor->handleApplicationStateChange(information);
        });
    });
}

void JVDSystemMonitor::createCoupraComplications() {
    std::lock_guard lock(coupraLock_);
    if (coupraComplications_ || coupraComplicationsCreationSemaphore_) return;
    auto semaphore = KQSemaphore::create(0);
    coupraComplicationsCreationSemaphore_ = semaphore;
    auto self = weak();
    KQQueue::global(KQQoS::Default)->async([self, semaphore] {
        auto budget = KQComplicationBudget::initializeForAdmissionChecking(true);
        if (auto monitor = self.lock()) {
            std::lock_guard lock(monitor->coupraLock_);
            monitor->coupraComplications_ = budget;
        }
        semaphore->signal();
    });
}

std::shared_ptr<KQComplicationBudget> JVDSystemMonitor::coupraComplications() {
    KQSemaphoreRef semaphore;
    {
        std::lock_guard lock(coupraLock_);
        if (coupraComplications_) return coupraComplications_;
        semaphore = coupraComplicationsCreationSemaphore_;
    }
    if (semaphore && !semaphore->wait(kCoupraComplicationsWaitSeconds))
        KQLogError(logger(), "timed out waiting for the coupra complications object to be created");
    std::lock_guard lock(coupraLock_);
    return coupraComplications_;
}

// ---- observers

void JVDSystemMonitor::addObserver(const std::shared_ptr<JVDSystemObserver>& observer) {
    if (!observer) return;
    std::lock_guard lock(lock_);
    std::erase_if(observers_, [](const auto& w) { return w.expired(); });
    for (const auto& w : observers_)
        if (w.lock() == observer) return;
    observers_.push_back(observer);
}

void JVDSystemMonitor::removeObserver(const std::shared_ptr<JVDSystemObserver>& observer) {
    if (!observer) return;
    std::lock_guard lock(lock_);
    std::erase_if(observers_, [&observer](const auto& w) {
        auto strong = w.lock();
        return !strong || strong == observer;
    });
}

std::vector<std::shared_ptr<JVDSystemObserver>> JVDSystemMonitor::observerSnapshot() {
    std::vector<std::shared_ptr<JVDSystemObserver>> snapshot;
    std::lock_guard lock(lock_);
    for (const auto& w : observers_)
        if (auto o = w.lock()) snapshot.push_back(o);
    return snapshot;
}

void JVDSystemMonitor::notifyObservers(JVDSystemEvent event, const std::string& bundleID) {
    for (const auto& observer : observerSnapshot()) {
        if (deliver(*observer, event, bundleID))
            KQLogDefault(logger(), "%{public}@ of %{public}@", observer->observerDescription(), JVDSystemEventName(event));
    }
}

std::shared_ptr<KQOperation> JVDSystemMonitor::notifyObserversQueued(JVDSystemEvent event) {
    auto holder = std::make_shared<std::weak_ptr<KQOperation>>();
    auto self = weak();
    auto operation = KQOperation::blockOperationWithBlock([holder, self, event] {
        auto op = holder->lock();
        if (!op || op->isCancelled()) return;
        KQQueue::main()->sync([&] {
            if (op->isCancelled()) return;
            if (auto monitor = self.lock()) monitor->notifyObservers(event);
        });
    });
    *holder = operation;
    operation->setName(JVDSystemEventName(event));
    notifyOperationQueue_->addOperation(operation);
    return operation;
}

// ---- queries

bool JVDSystemMonitor::isPaired() const {
    std::lock_guard lock(stateMutex_);
    return isPaired_;
}
std::optional<std::string> JVDSystemMonitor::pairingID() const {
    std::lock_guard lock(stateMutex_);
    return pairingID_;
}
std::optional<JVDStringSet> JVDSystemMonitor::pairedDevicesPairingIDs() const {
    std::lock_guard lock(stateMutex_);
    return pairedDevicesPairingIDs_;
}
std::optional<std::string> JVDSystemMonitor::pairedDeviceInformation() const {
    std::lock_guard lock(stateMutex_);
    return pairedDeviceInformation_;
}
bool JVDSystemMonitor::activeDeviceConnected() const {
    std::lock_guard lock(stateMutex_);
    return activeDeviceConnected_;
}
bool JVDSystemMonitor::remoteFirstUnlocked() const {
    std::lock_guard lock(stateMutex_);
    return remoteFirstUnlocked_;
}
bool JVDSystemMonitor::initialSetUpComplete() const {
    std::lock_guard lock(stateMutex_);
    return initialSetUpComplete_;
}
bool JVDSystemMonitor::initialSetUpFailed() const {
    std::lock_guard lock(stateMutex_);
    return initialSetUpFailed_;
}
std::optional<KQDictionary> JVDSystemMonitor::currentInstalledApplicationsInformation() const {
    std::lock_guard lock(stateMutex_);
    return currentInstalledApplicationsInformation_;
}
std::optional<JVDStringSet> JVDSystemMonitor::KovraApplicationsContainingWatchApp() const {
    std::lock_guard lock(stateMutex_);
    return KovraApplicationsContainingWatchApp_;
}
std::optional<JVDStringMap> JVDSystemMonitor::KovraAppBundleIDToExtensionBundleID() const {
    std::lock_guard lock(stateMutex_);
    return KovraAppBundleIDToExtensionBundleID_;
}
std::optional<JVDStringSet> JVDSystemMonitor::KovraApplicationsWithWatchAppInstalled() const {
    std::lock_guard lock(stateMutex_);
    return KovraApplicationsWithWatchAppInstalled_;
}
std::optional<JVDStringSet> JVDSystemMonitor::KovraApplicationsContainingComplications() const {
    std::lock_guard lock(stateMutex_);
    return KovraApplicationsContainingComplications_;
}
std::optional<JVDStringSet> JVDSystemMonitor::KovraApplicationsContainingActiveComplications() const {
    std::lock_guard lock(stateMutex_);
    return KovraApplicationsContainingActiveComplications_;
}
std::optional<JVDStringMap> JVDSystemMonitor::KovraAppBundleIDToUniqueInstallID() const {
    std::lock_guard lock(stateMutex_);
    return KovraAppBundleIDToUniqueInstallID_;
}

bool JVDSystemMonitor::wristlaneServiceAvailable() const { return pairingID().has_value(); }

std::optional<std::string> JVDSystemMonitor::appInstallationIDForBundleID(const std::string& bundleID) const {
    std::lock_guard lock(stateMutex_);
    if (!KovraApplicationsWithWatchAppInstalled_ || !KovraApplicationsWithWatchAppInstalled_->count(bundleID))
        return std::nullopt;
    if (KovraAppBundleIDToUniqueInstallID_) {
        auto it = KovraAppBundleIDToUniqueInstallID_->find(bundleID);
        if (it != KovraAppBundleIDToUniqueInstallID_->end()) return it->second;
    }
    KQLogError(logger(), "no ID for bundleID %{public}@", bundleID);
    return std::nullopt;
}

std::optional<std::string> JVDSystemMonitor::extensionBundleIDForCompanionAppID(
    const std::optional<std::string>& bundleID) const {
    if (!bundleID) return std::nullopt;
    std::lock_guard lock(stateMutex_);
    if (!KovraAppBundleIDToExtensionBundleID_) return std::nullopt;
    auto it = KovraAppBundleIDToExtensionBundleID_->find(*bundleID);
    if (it == KovraAppBundleIDToExtensionBundleID_->end()) return std::nullopt;
    return it->second;
}

std::optional<KQURL> JVDSystemMonitor::dataContainerURLForBundleID(const std::string& bundleID) const {
    auto record = KQApplicationWorkspace::defaultWorkspace()->applicationRecordWithBundleIdentifier(bundleID);
    if (!record || !record->dataContainerPath) return std::nullopt;
    std::string path = *record->dataContainerPath;
    if (path.empty() || path.back() != '/') path += '/';
    return KQURL::fileURLWithPath(path);
}

void JVDSystemMonitor::watchAppBundleIDForCompanionAppBundleIDWithCompletionHandler(
    const std::string& bundleID, std::function<void(std::optional<std::string>, KQErrorRef)> handler) const {
    KQWatchAppRegistryDeviceConnection::sharedDeviceConnection()->fetchWatchAppBundleIDForCompanionAppBundleIDCompletion(
        bundleID, std::move(handler));
}

std::optional<std::string> JVDSystemMonitor::pairingIDForBTUUID(const KQUUID& bluetoothUUID) const {
    auto device = VXPairedDeviceRegistry::sharedInstance()->deviceForBTDeviceID(bluetoothUUID.UUIDString());
    if (!device) return std::nullopt;
    KQValue id = device->valueForProperty(VXDevicePropertyPairingID);
    if (!id.isUUID()) return std::nullopt;
    return id.uuidValue().UUIDString();
}

uint32_t JVDSystemMonitor::applicationStateForBundleID(const std::string& bundleID) const {
    return monitor_->applicationStateForApplication(bundleID);
}

std::string JVDSystemMonitor::applicationStateStringForState(uint64_t state) {
    switch (state) {
    case 0: return "KQApplicationStateUnknown";
    case 1: return "KQApplicationStateTerminated";
    case 2: return "KQApplicationStateBackgroundTaskSuspended";
    case 4: return "KQApplicationStateBackgroundRunning";
    case 8: return "KQApplicationStateForegroundRunning";
    case 16: return "KQApplicationStateProcessServer";
    case 32: return "KQApplicationStateForegroundRunningObscured";
    default: return "Unexpected";
    }
}

std::string JVDSystemMonitor::deviceInformation() {
    std::optional<std::string> prefix;
    {
        std::lock_guard lock(stateMutex_);
        prefix = deviceInformationPrefix_;
    }
    if (!prefix) {
        auto answer = [](const char* key) { return KQDeviceAnswers::copyAnswer(key); };
        KQValue releaseType = answer("ReleaseType");
        std::string release = KQDeviceAnswers::boolAnswer("IsSimulator")
                                  ? std::string("Simulator")
                                  : (releaseType.isString() ? releaseType.stringValue() : std::string("Production"));
        std::string model = KQFormat("%@ (%@)", answer("marketing-name"), answer("ProductType"));
        std::string system =
            KQFormat("%@ %@ (%@)", answer("ProductName"), answer("ProductVersion"), answer("BuildVersion"));
        prefix = KQFormat("%@: %@, %@, ", release, model, system);
        std::lock_guard lock(stateMutex_);
        deviceInformationPrefix_ = prefix;
    }
    int capacity = static_cast<int>(KQDeviceAnswers::copyAnswer("BatteryCurrentCapacity").integerValue());
    bool charging = KQDeviceAnswers::boolAnswer("BatteryIsCharging");
    return *prefix + KQFormat("%d%% (%@)", capacity, std::string(charging ? "charging" : "not charging"));
}

// ---- inputs

void JVDSystemMonitor::setActiveDeviceConnected(bool connected) {
    {
        std::lock_guard lock(stateMutex_);
        if (activeDeviceConnected_ == connected) return;
        activeDeviceConnected_ = connected;
    }
    KQLogDefault(logger(), "%s", KQString::yesNo(connected));
    notifyObserversQueued(JVDSystemEvent::ActiveDeviceConnectedChanged);
}

void JVDSystemMonitor::setRemoteFirstUnlocked(bool unlocked) {
    {
        std::lock_guard lock(stateMutex_);
        if (remoteFirstUnlocked_ == unlocked) return;
        remoteFirstUnlocked_ = unlocked;
    }
    notifyObserversQueued(JVDSystemEvent::RemoteFirstUnlockedChanged);
}

bool JVDSystemMonitor::retrySetupInitialStateIfNeeded() {
    {
        std::lock_guard lock(stateMutex_);
        if (!initialSetUpFailed_ || initialSetUpComplete_) return false;
    }
    KQLogDefault(logger(), "%{public}s Retrying initial setup", "-[JVDSystemMonitor retrySetupInitialStateIfNeeded]");
    setUpInitialState();
    return true;
}

std::vector<std::string> JVDSystemMonitor::monitoredKeysLocked() const {
    std::vector<std::string> keys;
    for (const auto& [bundleID, count] : monitoredBundleIDs_) keys.push_back(bundleID);
    return keys;
}

void JVDSystemMonitor::startMonitoringBundleID(const std::optional<std::string>& bundleID) {
    if (!bundleID) {
        KQLogError(logger(), "nil bundle ID");
        return;
    }
    std::lock_guard lock(monitoredLock_);
    long count;
    auto it = monitoredBundleIDs_.find(*bundleID);
    if (it != monitoredBundleIDs_.end()) {
        count = ++it->second;
    } else {
        count = monitoredBundleIDs_[*bundleID] = 1;
        monitor_->updateInterestedBundleIDs(monitoredKeysLocked());
    }
    KQLogDefault(logger(), "%{public}@, numMonitored: %ld", *bundleID, count);
}

void JVDSystemMonitor::stopMonitoringBundleID(const std::optional<std::string>& bundleID) {
    if (!bundleID) {
        KQLogError(logger(), "nil bundle ID");
        return;
    }
    std::lock_guard lock(monitoredLock_);
    auto it = monitoredBundleIDs_.find(*bundleID);
    long count = it == monitoredBundleIDs_.end() ? 0 : it->second;
    if (count <= 0) return;
    KQLogDefault(logger(), "%{public}@, numMonitored: %ld", *bundleID, count - 1);
    if (count == 1) {
        monitoredBundleIDs_.erase(it);
        monitor_->updateInterestedBundleIDs(monitoredKeysLocked());
        KQLogDefault(logger(), "removed %{public}@", *bundleID);
    } else {
        it->second = count - 1;
    }
}

// ---- notifications

void JVDSystemMonitor::handlePairingChangedNotification(const KQNotification& notification) {
    KQLogDefault(logger(), "%{public}@", notification.name);
    bool switchPending;
    {
        std::lock_guard lock(lock_);
        switchPending = switchNotifiedByQLX_;
    }
    if (switchPending && notification.name == VXPairedDeviceRegistryDeviceDidPairNotification) {
        handleSwitchCompletedNotification(notification);
        return;
    }
    auto operation = JVDRetrievePairedListOperation::initWithDelegateQueue(kq::weakAs<JVDOperationDelegate>(this),
                                                                           operationQueue_);
    std::weak_ptr<JVDRetrievePairedListOperation> weakOperation = operation;
    auto self = weak();
    operation->setCompletionBlock([self, weakOperation] {
        auto monitor = self.lock();
        auto op = weakOperation.lock();
        // A cancelled retrieval belongs to a state that a reset dropped.
        if (!monitor || !op || op->isCancelled()) return;
        if (op->paired()) {
            monitor->handleActiveComplicationsChanged();
            monitor->handleInstalledApplicationsChanged();
        } else if (!monitor->initialSetUpComplete()) {
            KQLogDefault(logger(), "unpaired from all watches");
            monitor->setUpInitialState();
        }
    });
    operationQueue_->addOperation(operation);
}

void JVDSystemMonitor::handleDeviceBecameInactiveNotification(const KQNotification& notification) {
    if (!isPaired()) return;
    KQLogDefault(logger(), "%{public}@", notification.name);
    handleSwitchStartedByKQ();
}

void JVDSystemMonitor::handleSwitchStartedByKQ() {
    KQLogDefault(logger(), "%s", "-[JVDSystemMonitor handleSwitchStartedByKQ]");
    bool handledByOther;
    {
        std::lock_guard lock(lock_);
        if (switchNotifiedByVX_) switchNotifiedByQLX_ = false;
        switchNotifiedByVX_ = true;
        handledByOther = switchNotifiedByQLX_;
    }
    if (handledByOther) return;
    auto self = weak();
    KQQueue::main()->async([self] {
        if (auto monitor = self.lock()) monitor->onqueue_handleSwitchStarted();
    });
}

void JVDSystemMonitor::handleSwitchStartedByQLX() {
    KQLogDefault(logger(), "%s", "-[JVDSystemMonitor handleSwitchStartedByQLX]");
    bool handledByOther;
    {
        std::lock_guard lock(lock_);
        if (switchNotifiedByQLX_) switchNotifiedByVX_ = false;
        switchNotifiedByQLX_ = true;
        handledByOther = switchNotifiedByVX_;
    }
    if (handledByOther) return;
    auto self = weak();
    KQQueue::main()->async([self] {
        if (auto monitor = self.lock()) monitor->onqueue_handleSwitchStarted();
    });
}

void JVDSystemMonitor::onqueue_handleSwitchStarted() {
    KQLogDefault(logger(), "%s", "-[JVDSystemMonitor onqueue_handleSwitchStarted]");
    resetInitialState();
    notifyObservers(JVDSystemEvent::ActiveDeviceSwitchStarted);
}

void JVDSystemMonitor::handleSwitchCompletedNotification(const KQNotification& notification) {
    KQLogDefault(logger(), "%s: %@", "-[JVDSystemMonitor handleSwitchCompletedNotification:]", notification.name);
    auto self = weak();
    KQQueue::main()->async([self] {
        auto monitor = self.lock();
        if (!monitor) return;
        KQLogDefault(logger(), "%s", "switch completed");
        {
            std::lock_guard lock(monitor->lock_);
            monitor->switchNotifiedByQLX_ = false;
            monitor->switchNotifiedByVX_ = false;
        }
        monitor->setUpInitialState();
    });
}

void JVDSystemMonitor::handleInstalledApplicationsChanged() {
    if (retrySetupInitialStateIfNeeded()) return;
    auto operation = JVDRetrieveInstalledAppsListOperation::initWithDelegateQueue(
        kq::weakAs<JVDOperationDelegate>(this), operationQueue_);
    operationQueue_->addOperation(operation);
}

void JVDSystemMonitor::handleActiveComplicationsChanged() {
    if (retrySetupInitialStateIfNeeded()) return;
    auto operation = JVDRetrieveActiveComplicationsOperation::initWithDelegateQueue(
        kq::weakAs<JVDOperationDelegate>(this), operationQueue_);
    operationQueue_->addOperation(operation);
}

void JVDSystemMonitor::handleRemainingComplicationUserInfoTransfersReset() {
    KQLogDefault(logger(), "%s", "-[JVDSystemMonitor handleRemainingComplicationUserInfoTransfersReset]");
    notifyObserversQueued(JVDSystemEvent::RemainingComplicationUserInfoTransfersReset);
}

void JVDSystemMonitor::handleApplicationStateChange(const KQDictionary& information) {
    KQValue bundleValue = information.get(KQValue(KQApplicationStateDisplayIDKey));
    std::string bundleID = bundleValue.isString() ? bundleValue.stringValue() : std::string();
    uint64_t state = information.get(KQValue(KQApplicationStateKey)).unsignedValue();
    auto observers = observerSnapshot();
    KQLogDefault(logger(), "%s for bundleID: %{public}@", applicationStateStringForState(state), bundleID);
    auto call = [&](JVDSystemObserver& o, JVDSystemEvent event) {
        if (deliver(o, event, bundleID))
            KQLogDefault(logger(), "%{public}@ of %{public}@", o.observerDescription(), JVDSystemEventName(event));
    };
    for (const auto& observer : observers) {
        if (state == 1) call(*observer, JVDSystemEvent::AppDidTerminate);
        if (state == 2) call(*observer, JVDSystemEvent::AppDidSuspend);
        call(*observer, JVDSystemEvent::ProcessStateChanged);
    }
}

// ---- delegate operations and storing

void JVDSystemMonitor::onqueue_retrievedPairingStateIsPairedPairingIDPairedDeviceInformationPairedDevicesPairingIDs(
    bool paired, const std::optional<std::string>& pairingID, const std::optional<std::string>& pairedDeviceInformation,
    const std::optional<JVDStringSet>& pairedDevicesPairingIDs) {
    setIsPairedPairingIDPairedDeviceInformationPairedDevicesPairingIDs(paired, pairingID, pairedDeviceInformation,
                                                                       pairedDevicesPairingIDs);
}

void JVDSystemMonitor::setIsPairedPairingIDPairedDeviceInformationPairedDevicesPairingIDs(
    bool paired, const std::optional<std::string>& pairingID, const std::optional<std::string>& pairedDeviceInformation,
    const std::optional<JVDStringSet>& pairedDevicesPairingIDs) {
    KQLogDefault(logger(), "isPaired: %s, pairingID: %{public}@, pairedDevicesPairingIDs: %{public}@, "
                           "pairedDeviceInformation: %{private}@",
                 KQString::yesNo(paired), render(pairingID), render(pairedDevicesPairingIDs), render(pairedDeviceInformation));
    bool reason = false;
    {
        std::lock_guard lock(stateMutex_);
        if (changed(pairedDeviceInformation_, pairedDeviceInformation)) pairedDeviceInformation_ = pairedDeviceInformation;
        if (isPaired_ != paired) {
            isPaired_ = paired;
            reason = true;
        }
        if (changed(pairingID_, pairingID)) {
            pairingID_ = pairingID;
            reason = true;
        }
        if (changed(pairedDevicesPairingIDs_, pairedDevicesPairingIDs)) {
            pairedDevicesPairingIDs_ = pairedDevicesPairingIDs;
            reason = true;
        }
    }
    if (reason) notifyObserversQueued(JVDSystemEvent::PairedListChanged);
}

void JVDSystemMonitor::onqueue_retrievedKovraApplicationsContainingActiveComplications(const JVDStringSet& applications) {
    {
        std::lock_guard lock(stateMutex_);
        if (!changed(KovraApplicationsContainingActiveComplications_, std::optional<JVDStringSet>(applications))) return;
        KovraApplicationsContainingActiveComplications_ = applications;
    }
    KQLogDefault(logger(), "%{public}@", JVCompactStringFromCollection(applications));
    notifyObserversQueued(JVDSystemEvent::ActiveComplicationsChanged);
}

void JVDSystemMonitor::
    onqueue_retrievedInstalledAppsListCurrentlyInstalledAppsKovraApplicationsContainingWatchAppKovraAppBundleIDToExtensionBundleIDKovraApplicationsWithWatchAppInstalledKovraAppBundleIDToUniqueInstallIDKovraApplicationsContainingComplications(
        const KQDictionary& currentlyInstalledApps, const JVDStringSet& containingWatchApp,
        const JVDStringMap& extensionBundleIDs, const JVDStringSet& watchAppInstalled,
        const JVDStringMap& uniqueInstallIDs, const JVDStringSet& containingComplications) {
    {
        std::lock_guard lock(stateMutex_);
        currentInstalledApplicationsInformation_ = currentlyInstalledApps;
    }
    auto store = [this](std::optional<JVDStringSet>& field, const JVDStringSet& value) {
        std::lock_guard lock(stateMutex_);
        if (!changed(field, std::optional<JVDStringSet>(value))) return false;
        field = value;
        return true;
    };
    if (store(KovraApplicationsContainingWatchApp_, containingWatchApp)) {
        KQLogDefault(logger(), "KovraApplicationsContainingWatchApp: %{public}@", JVCompactStringFromCollection(containingWatchApp));
        notifyObserversQueued(JVDSystemEvent::InstalledApplicationsChanged);
    }
    if (store(KovraApplicationsWithWatchAppInstalled_, watchAppInstalled)) {
        KQLogDefault(logger(), "KovraApplicationsWithWatchAppInstalled: %{public}@",
                     JVCompactStringFromCollection(watchAppInstalled));
        notifyObserversQueued(JVDSystemEvent::WatchAppsInstalledChanged);
        if (loadInstalledWatchApps() == watchAppInstalled) {
            KQLogDefault(logger(), "Installed watch app list didn't change from stored list");
        } else {
            notifyObservers(JVDSystemEvent::UpdatingInstalledApps);
            saveInstalledWatchApps(watchAppInstalled);
        }
    }
    if (store(KovraApplicationsContainingComplications_, containingComplications)) {
        KQLogDefault(logger(), "%{public}@", JVCompactStringFromCollection(containingComplications));
        notifyObserversQueued(JVDSystemEvent::ComplicationsInstalledChanged);
    }
    std::lock_guard lock(stateMutex_);
    KovraAppBundleIDToExtensionBundleID_ = extensionBundleIDs;
    KovraAppBundleIDToUniqueInstallID_ = uniqueInstallIDs;
}

// ---- persisted list

void JVDSystemMonitor::saveInstalledWatchApps(const std::optional<JVDStringSet>& apps) {
    if (!apps) return;
    KQArray list;
    for (const auto& bundleID : *apps) list.add(KQValue(bundleID));
    auto defaults = KQUserDefaults::standardUserDefaults();
    defaults->setObjectForKey(KQValue(list), JVDStoredInstalledWatchAppsKey);
    defaults->synchronize();
}

std::optional<JVDStringSet> JVDSystemMonitor::loadInstalledWatchApps() {
    KQValue stored = KQUserDefaults::standardUserDefaults()->objectForKey(JVDStoredInstalledWatchAppsKey);
    if (!stored.isArray()) return std::nullopt;
    JVDStringSet apps;
    for (const auto& value : stored.arrayValue())
        if (value.isString()) apps.insert(value.stringValue());
    return apps;
}

// ---- state dump

std::string JVDSystemMonitor::state() {
    std::string out;
    auto line = [&out](const std::string& text) { out += text + "\n"; };
    line(KQFormat("%@", className()));
    line("-------------");
    line(KQFormat("Initial Set Up Complete: %s", KQString::yesNo(initialSetUpComplete())));
    line(KQFormat("Device Information: %@", deviceInformation()));
    line(KQFormat("Is Paired: %s, Pairing ID: ", KQString::yesNo(isPaired())) + render(pairingID()));
    line(KQFormat("Paired Device Information: %@", render(pairedDeviceInformation())));
    line(KQFormat("Active Device Connected: %s", KQString::yesNo(activeDeviceConnected())));
    line(KQFormat("Remote First Unlocked: %s", KQString::yesNo(remoteFirstUnlocked())));
    std::vector<std::string> operations;
    for (const auto& op : operationQueue_->operations()) operations.push_back(op->description());
    KQArray operationNames;
    for (const auto& text : operations) operationNames.add(KQValue(text));
    line(KQFormat("Operation Queue: %@, Operations: %@", operationQueue_->description(),
                  JVCompactStringFromCollection(KQValue(operationNames))));
    std::string observers = "[";
    bool first = true;
    for (const auto& o : observerSnapshot()) {
        observers += (first ? "" : ", ") + o->observerDescription();
        first = false;
    }
    line(KQFormat("Observers: %@", observers + "]"));
    std::map<std::string, long> monitored;
    {
        std::lock_guard lock(monitoredLock_);
        monitored = monitoredBundleIDs_;
    }
    line(KQFormat("Monitor: %@, Monitored Bundle IDs: %@", monitor_->description(), JVCompactStringFromCollection(monitored)));
    auto installed = currentInstalledApplicationsInformation();
    line(KQFormat("Current Installed Applications Information: %@",
                  installed ? JVCompactStringFromCollection(KQValue(*installed)) : std::string("(null)")));
    line(KQFormat("Kovra Applications Containing Watch App: %@", render(KovraApplicationsContainingWatchApp())));
    line(KQFormat("Kovra App Bundle ID To Extension Bundle ID: %@", render(KovraAppBundleIDToExtensionBundleID())));
    line(KQFormat("Kovra Applications With Watch AppInstalled: %@", render(KovraApplicationsWithWatchAppInstalled())));
    line(KQFormat("Kovra Applications Containing Complications: %@", render(KovraApplicationsContainingComplications())));
    line(KQFormat("Kovra Applications Containing Active Complications: %@",
                  render(KovraApplicationsContainingActiveComplications())));
    line(KQFormat("Kovra App Bundle ID To Unique Install ID: %@", render(KovraAppBundleIDToUniqueInstallID())));
    std::shared_ptr<KQComplicationBudget> budget;
    {
        std::lock_guard lock(coupraLock_);
        budget = coupraComplications_;
    }
    line(KQFormat("Coupra Complications: %@", budget ? budget->description() : std::string("(null)")));
    return out;
}
