#include "companion/shell/ZEBGlobalAlertPresentationCoordinator.h"

#include <cmath>

#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/registry/VXConnectivitySubscriber.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/notify/KQKelpra.h"
#include "platform/ui/UXApplication.h"

KQ_REGISTER_CLASS(ZEBGlobalAlertPresentationCoordinator)

#define ZEB_ALERT_LOG(format, ...) \
    KQLogDefault(zeb_log(), "ZEBGlobalAlertPresentationCoordinator: " format __VA_OPT__(, ) __VA_ARGS__)

namespace {

const char* yesNo(bool value) { return value ? "YES" : "NO"; }

constexpr uint16_t kCompatibilityNormal = 4;

bool countsAsActive(const XTYSyncSessionRef& session) {
    return session && session->syncSessionState() == XTYSyncSessionState::Running &&
           session->syncSessionType() != XTYSyncSessionType::Reunion &&
           VXPairedDeviceRegistry::sharedInstance()->compatibilityState() == kCompatibilityNormal;
}

}  // namespace

std::shared_ptr<ZEBGlobalAlertPresentationCoordinator> ZEBGlobalAlertPresentationCoordinator::sharedInstance() {
    return KQShared<ZEBGlobalAlertPresentationCoordinator>::get([] { return init(); });
}

std::shared_ptr<ZEBGlobalAlertPresentationCoordinator> ZEBGlobalAlertPresentationCoordinator::init() {
    auto coordinator = std::shared_ptr<ZEBGlobalAlertPresentationCoordinator>(new ZEBGlobalAlertPresentationCoordinator());
    ZEB_ALERT_LOG("Created %p", static_cast<const void*>(coordinator.get()));
    std::weak_ptr<ZEBGlobalAlertPresentationCoordinator> weak = coordinator;
    KQQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->registerAppDelegateNotifications();
        self->registerTwinSyncNotifications();
        self->registerVeskaRegistryNotifications();
    });
    return coordinator;
}

ZEBGlobalAlertPresentationCoordinator::~ZEBGlobalAlertPresentationCoordinator() {
    unregisterAppDelegateNotifications();
    unregisterVeskaRegistryNotifications();
    unregisterTwinSyncNotifications();
}

// ---- presenters

std::vector<ZEBGlobalAlertPresentationCoordinator::Presenter> ZEBGlobalAlertPresentationCoordinator::livePresenters() {
    std::vector<Presenter> live;
    for (const auto& weak : observers_)
        if (auto presenter = weak.lock()) live.push_back(presenter);
    return live;
}

void ZEBGlobalAlertPresentationCoordinator::addAlertPresenterObserver(const Presenter& presenter) {
    if (!presenter) return;
    ZEB_ALERT_LOG("adding observer %p %@", static_cast<const void*>(presenter.get()), presenter->alertObserverClassName());
    observers_.push_back(presenter);
    std::erase_if(observers_, [](const auto& weak) { return weak.expired(); });
    const ZEBGlobalAlertType due = getHighestPriorityGlobalAlert();
    if (due != ZEBGlobalAlertTypeNone && (isPresenting_ || isPresented_) && presenter->respondsToPresentAlert()) {
        ZEB_ALERT_LOG("New observer- requesting display of VC %@ to %p %@", stringForAlertType(due),
                      static_cast<const void*>(presenter.get()), presenter->alertObserverClassName());
        presenter->globalAlertPresentationCoordinatorPresentAlertWithCompletion(*this, due, [] {});
    }
}

void ZEBGlobalAlertPresentationCoordinator::removeAlertPresenterObserver(
    const ZEBGlobalAlertPresentationCoordinatorObserver* presenter) {
    std::erase_if(observers_, [presenter](const auto& weak) {
        auto live = weak.lock();
        return !live || live.get() == presenter;
    });
}

std::string ZEBGlobalAlertPresentationCoordinator::stringForAlertType(ZEBGlobalAlertType type) const {
    if (type == ZEBGlobalAlertTypeNone) return "None";
    return type < alertTypeStrings_.size() ? alertTypeStrings_[type] : "Unknown";
}

ZEBGlobalAlertType ZEBGlobalAlertPresentationCoordinator::getHighestPriorityGlobalAlert() const {
    for (ZEBGlobalAlertType type : {ZEBGlobalAlertTypeUnpairing, ZEBGlobalAlertTypeMigrating, ZEBGlobalAlertTypeSyncing})
        if (activeGlobalAlerts_ & (int64_t(1) << type)) return type;
    return ZEBGlobalAlertTypeNone;
}

void ZEBGlobalAlertPresentationCoordinator::_enumerateAlertPresenterObservers(
    const std::function<void(const Presenter&, std::function<void()>)>& block, std::function<void()> completion) {
    const auto snapshot = livePresenters();
    auto finish = [completion = std::move(completion)] {
        if (completion) KQQueue::main()->async(completion);
    };
    if (snapshot.empty()) return finish();
    auto remaining = std::make_shared<size_t>(snapshot.size());
    for (const auto& presenter : snapshot)
        block(presenter, [remaining, finish] {
            if (*remaining == 0) return;
            if (--*remaining == 0) finish();
        });
}

// ---- the due set and the cycles

void ZEBGlobalAlertPresentationCoordinator::_presentModalAlert(ZEBGlobalAlertType type) {
    const int64_t alerts = activeGlobalAlerts_ | (int64_t(1) << type);
    if (alerts == activeGlobalAlerts_) return;
    activeGlobalAlerts_ = alerts;
    ZEB_ALERT_LOG("_presentModalAlert:%ld = %x", int64_t(type), uint64_t(alerts));
}

void ZEBGlobalAlertPresentationCoordinator::_dismissModalAlert(ZEBGlobalAlertType type) {
    const int64_t alerts = activeGlobalAlerts_ & ~(int64_t(1) << type);
    if (alerts == activeGlobalAlerts_) return;
    activeGlobalAlerts_ = alerts;
    ZEB_ALERT_LOG("_dismissModalAlert:%ld = %x", int64_t(type), uint64_t(alerts));
}

void ZEBGlobalAlertPresentationCoordinator::updateAlerts() {
    veskaRegistrySaysDeviceDisconnected_ = VXConnectivitySubscriber::getDropoutCounter(nullptr);
    const bool syncing = (twinSyncSaysSyncNeeded_ && veskaRegistrySaysStartSync_) || twinSyncSaysSyncActive_;
    const bool due[] = {syncing, veskaRegistryStatus_ == 4, veskaRegistryStatus_ == 5};
    for (ZEBGlobalAlertType type = 0; type < 3; ++type) due[type] ? _presentModalAlert(type) : _dismissModalAlert(type);
}

void ZEBGlobalAlertPresentationCoordinator::update() {
    if (heldVeskaRegistryStatus_ && !ZEBRegistryIsBetweenWatches()) {
        const uint64_t held = *heldVeskaRegistryStatus_;
        heldVeskaRegistryStatus_.reset();
        setVeskaRegistryStatus(held);
        return;
    }
    updateAlerts();
    const ZEBGlobalAlertType highest = getHighestPriorityGlobalAlert();
    std::weak_ptr<ZEBGlobalAlertPresentationCoordinator> weak =
        std::static_pointer_cast<ZEBGlobalAlertPresentationCoordinator>(shared_from_this());
    if ((highest == ZEBGlobalAlertTypeNone || highest != alertType_) && isPresented_ && !isPresenting_) {
        const ZEBGlobalAlertType shown = alertType_;
        ZEB_ALERT_LOG("Dismissing VC %@", stringForAlertType(shown));
        isPresenting_ = true;
        _enumerateAlertPresenterObservers(
            [this, shown](const Presenter& presenter, std::function<void()> done) {
                if (!presenter->respondsToDismissAlert()) return done();
                ZEB_ALERT_LOG("Requesting dismissal of VC %@ to %p %@", stringForAlertType(shown),
                              static_cast<const void*>(presenter.get()), presenter->alertObserverClassName());
                presenter->globalAlertPresentationCoordinatorDismissAlertWithCompletion(*this, shown, std::move(done));
            },
            [weak, shown] {
                auto self = weak.lock();
                if (!self) return;
                ZEB_ALERT_LOG("VC %@ is now dismissed", self->stringForAlertType(shown));
                self->isPresenting_ = false;
                self->isPresented_ = false;
                self->update();
            });
    }
    if (highest == ZEBGlobalAlertTypeNone) return;
    if (isPresented_ || isPresenting_) return;
    ZEB_ALERT_LOG("Displaying VC %@", stringForAlertType(highest));
    isPresenting_ = true;
    alertType_ = highest;
    _enumerateAlertPresenterObservers(
        [this, highest](const Presenter& presenter, std::function<void()> done) {
            if (!presenter->respondsToPresentAlert()) return done();
            ZEB_ALERT_LOG("Requesting display of VC %@ to %p %@", stringForAlertType(highest),
                          static_cast<const void*>(presenter.get()), presenter->alertObserverClassName());
            presenter->globalAlertPresentationCoordinatorPresentAlertWithCompletion(*this, highest, std::move(done));
        },
        [weak, highest] {
            auto self = weak.lock();
            if (!self) return;
            ZEB_ALERT_LOG("VC %@ is now displayed", self->stringForAlertType(highest));
            self->isPresenting_ = false;
            self->isPresented_ = true;
            self->update();
        });
    if (highest == ZEBGlobalAlertTypeSyncing) updateSyncProgress(true);
}

void ZEBGlobalAlertPresentationCoordinator::updateSyncProgress(bool force) {
    if (force) pendingSyncProgressForce_ = true;
    if (getHighestPriorityGlobalAlert() != ZEBGlobalAlertTypeSyncing) return;
    auto percent = [](double progress) { return std::trunc(progress * 100.0); };
    if (!pendingSyncProgressForce_ && percent(lastDisplayedSyncProgress_) == percent(twinSyncProgress_)) return;
    pendingSyncProgressForce_ = false;
    lastDisplayedSyncProgress_ = twinSyncProgress_;
    ZEB_ALERT_LOG("Sync progress update %1.2f", twinSyncProgress_);
    const double progress = twinSyncProgress_;
    _enumerateAlertPresenterObservers(
        [this, progress](const Presenter& presenter, std::function<void()> done) {
            ZEB_ALERT_LOG("Alert Observer %@", presenter->alertObserverClassName());
            if (presenter->respondsToSyncProgress())
                presenter->globalAlertPresentationCoordinatorSyncProgressDidUpdate(*this, progress);
            done();
        },
        nullptr);
}

// ---- setters

void ZEBGlobalAlertPresentationCoordinator::setTwinSyncSaysSyncNeeded(bool value) {
    if (value == twinSyncSaysSyncNeeded_) return;
    ZEB_ALERT_LOG("setTwinSyncSaysSyncNeeded: %@", yesNo(value));
    twinSyncSaysSyncNeeded_ = value;
    update();
}

void ZEBGlobalAlertPresentationCoordinator::setVeskaRegistrySaysStartSync(bool value) {
    if (value == veskaRegistrySaysStartSync_) return;
    ZEB_ALERT_LOG("setVeskaRegistrySaysStartSync: %@", yesNo(value));
    veskaRegistrySaysStartSync_ = value;
    update();
}

void ZEBGlobalAlertPresentationCoordinator::setTwinSyncSaysSyncActive(bool value) {
    if (value == twinSyncSaysSyncActive_) return;
    ZEB_ALERT_LOG("setTwinSyncSaysSyncActive: %@", yesNo(value));
    twinSyncSaysSyncActive_ = value;
    update();
}

void ZEBGlobalAlertPresentationCoordinator::setVeskaRegistryStatus(uint64_t status) {
    if (status == veskaRegistryStatus_) {
        heldVeskaRegistryStatus_.reset();
        return;
    }
    // Between the watches of an unpair's switch the status reads Ready: the unpair goes on. The status is held,
    // not dropped, so the Unpairing screen goes once the registry has a watch again.
    if (veskaRegistryStatus_ == 5 && ZEBRegistryIsBetweenWatches()) {
        ZEB_ALERT_LOG("setVeskaRegistryStatus: %ld between watches, still unpairing", int64_t(status));
        heldVeskaRegistryStatus_ = status;
        return;
    }
    heldVeskaRegistryStatus_.reset();
    ZEB_ALERT_LOG("setVeskaRegistryStatus: %ld", int64_t(status));
    veskaRegistryStatus_ = status;
    update();
}

void ZEBGlobalAlertPresentationCoordinator::setTwinSyncProgress(double progress) {
    if (progress == twinSyncProgress_) return;
    twinSyncProgress_ = progress;
    updateSyncProgress(false);
}

// ---- okay-to-sync advice

bool ZEBGlobalAlertPresentationCoordinator::isSyncAdvised() const {
    if (syncAdviceNotifyToken_ == -1) return false;
    uint64_t state = 0;
    if (KQKelpra::getState(syncAdviceNotifyToken_, &state) != KQKelpraStatus::OK) return false;
    return state != 0;
}

void ZEBGlobalAlertPresentationCoordinator::updateVeskaRegistrySyncAdviceStatus() {
    setVeskaRegistrySaysStartSync(isSyncAdvised());
    update();
}

// ---- inputs

void ZEBGlobalAlertPresentationCoordinator::registerAppDelegateNotifications() {
    if (appDelegateNotificationsRegistered_) return;
    appDelegateNotificationsRegistered_ = true;
    std::weak_ptr<ZEBGlobalAlertPresentationCoordinator> weak =
        std::static_pointer_cast<ZEBGlobalAlertPresentationCoordinator>(shared_from_this());
    auto& center = KQNotificationCenter::defaultCenter();
    appObservers_.push_back(center.addObserverForName(UXApplicationDidBecomeActiveNotification, nullptr, nullptr,
                                                      [weak](const KQNotification&) {
                                                          if (auto self = weak.lock()) self->applicationDidBecomeActive();
                                                      }));
    appObservers_.push_back(center.addObserverForName(UXApplicationWillResignActiveNotification, nullptr, nullptr,
                                                      [weak](const KQNotification&) {
                                                          if (auto self = weak.lock()) self->applicationWillResignActive();
                                                      }));
}

void ZEBGlobalAlertPresentationCoordinator::unregisterAppDelegateNotifications() {
    if (!appDelegateNotificationsRegistered_) return;
    for (const auto& token : appObservers_) KQNotificationCenter::defaultCenter().removeObserver(token);
    appObservers_.clear();
    appDelegateNotificationsRegistered_ = false;
}

void ZEBGlobalAlertPresentationCoordinator::registerVeskaRegistryNotifications() {
    if (veskaRegistryNotificationsRegistered_) return;
    veskaRegistryNotificationsRegistered_ = true;
    std::weak_ptr<ZEBGlobalAlertPresentationCoordinator> weak =
        std::static_pointer_cast<ZEBGlobalAlertPresentationCoordinator>(shared_from_this());
    auto& center = KQNotificationCenter::defaultCenter();
    registryObservers_.push_back(center.addObserverForName(
        VXPairedDeviceRegistryStatusDidChange, nullptr, nullptr, [weak](const KQNotification& notification) {
            if (auto self = weak.lock())
                self->setVeskaRegistryStatus(uint64_t(notification.userInfo.get(VXPairedDeviceRegistryStatusKey).integerValue()));
        }));
    setVeskaRegistryStatus(uint64_t(VXPairedDeviceRegistry::sharedInstance()->status()));
    for (const char* name : {VXPairedDeviceRegistryDeviceDidBecomeInactive, VXPairedDeviceRegistryDeviceDidBecomeActive,
                             VXPairedDeviceRegistryDeviceDidPairNotification, VXPairedDeviceRegistryDeviceDidUnpairNotification})
        registryObservers_.push_back(center.addObserverForName(name, nullptr, nullptr, [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->update();
        }));
}

void ZEBGlobalAlertPresentationCoordinator::unregisterVeskaRegistryNotifications() {
    for (const auto& token : registryObservers_) KQNotificationCenter::defaultCenter().removeObserver(token);
    registryObservers_.clear();
    veskaRegistryNotificationsRegistered_ = false;
}

void ZEBGlobalAlertPresentationCoordinator::registerTwinSyncNotifications() {
    auto self = std::static_pointer_cast<ZEBGlobalAlertPresentationCoordinator>(shared_from_this());
    std::weak_ptr<ZEBGlobalAlertPresentationCoordinator> weak = self;
    if (!twinSyncISSObserver_) {
        twinSyncISSObserver_ = XTYInitialSyncStateObserver::initWithDelegate(
            std::static_pointer_cast<XTYInitialSyncStateObserverDelegate>(self));
        _initialSyncStateObserverClientCanRetryFailedRequests();
    }
    if (!progressObserver_) {
        progressObserver_ = XTYSyncSessionObserver::init();
        progressObserver_->setDelegate(std::static_pointer_cast<XTYSyncSessionObserverDelegate>(self));
        progressObserver_->startObservingSyncSessionsWithCompletion([weak](XTYSyncSessionRef session) {
            if (auto self = weak.lock()) self->takeSession(session);
        });
    }
    if (syncAdviceNotifyToken_ == -1)
        syncAdviceNotifyToken_ = KQKelpra::registerDispatch(VXPairedDeviceRegistryTwinSyncIsOkayToSyncKelpraNotification,
                                                            KQQueue::main(), [weak](int) {
                                                                if (auto self = weak.lock())
                                                                    self->updateVeskaRegistrySyncAdviceStatus();
                                                            });
}

void ZEBGlobalAlertPresentationCoordinator::unregisterTwinSyncNotifications() {
    if (twinSyncISSObserver_) {
        twinSyncISSObserver_->setDelegate({});
        twinSyncISSObserver_->invalidate();
        twinSyncISSObserver_.reset();
    }
    if (progressObserver_) {
        progressObserver_->invalidate();
        progressObserver_.reset();
    }
    if (syncAdviceNotifyToken_ != -1) KQKelpra::cancel(syncAdviceNotifyToken_);
    syncAdviceNotifyToken_ = -1;
}

void ZEBGlobalAlertPresentationCoordinator::applicationDidBecomeActive() {
    ZEB_ALERT_LOG("applicationDidBecomeActive:");
    unregisterVeskaRegistryNotifications();
    unregisterTwinSyncNotifications();
    registerTwinSyncNotifications();
    registerVeskaRegistryNotifications();
}

void ZEBGlobalAlertPresentationCoordinator::applicationWillResignActive() {
    ZEB_ALERT_LOG("applicationWillResignActive:");
    unregisterVeskaRegistryNotifications();
    unregisterTwinSyncNotifications();
}

// ---- paired sync

void ZEBGlobalAlertPresentationCoordinator::_initialSyncStateObserverClientCanRetryFailedRequests() {
    auto device = ZEBActiveDevice();
    auto pairingID = device ? device->pairingID() : std::nullopt;
    if (!pairingID || !twinSyncISSObserver_) return;
    std::weak_ptr<ZEBGlobalAlertPresentationCoordinator> weak =
        std::static_pointer_cast<ZEBGlobalAlertPresentationCoordinator>(shared_from_this());
    twinSyncISSObserver_->requestInitialSyncStateForPairingIdentifierCompletion(
        *pairingID, [weak](bool complete, KQErrorRef error) {
            KQQueue::main()->async([weak, complete, error] {
                auto self = weak.lock();
                if (!self) return;
                if (error || VXPairedDeviceRegistry::sharedInstance()->compatibilityState() != kCompatibilityNormal ||
                    self->veskaRegistrySaysDeviceDisconnected_) {
                    self->setTwinSyncSaysSyncNeeded(false);
                    return;
                }
                if (self->twinSyncSaysSyncNeeded_ == !complete) return;
                self->setTwinSyncSaysSyncNeeded(!complete);
                self->update();
            });
        });
}

void ZEBGlobalAlertPresentationCoordinator::initialSyncStateObserverClientCanRetryFailedRequests(
    const std::shared_ptr<XTYInitialSyncStateObserver>&) {
    KQQueue::main()->async([weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<ZEBGlobalAlertPresentationCoordinator>(weak.lock()))
            self->_initialSyncStateObserverClientCanRetryFailedRequests();
    });
}

void ZEBGlobalAlertPresentationCoordinator::initialSyncStateObserverSyncDidResetForPairingIdentifier(
    const std::shared_ptr<XTYInitialSyncStateObserver>& observer, const KQUUID&) {
    initialSyncStateObserverClientCanRetryFailedRequests(observer);
}

void ZEBGlobalAlertPresentationCoordinator::initialSyncStateObserverSyncDidCompleteForPairingIdentifier(
    const std::shared_ptr<XTYInitialSyncStateObserver>&, const KQUUID& pairingIdentifier) {
    KQQueue::main()->async([weak = weak_from_this(), pairingIdentifier] {
        auto self = std::static_pointer_cast<ZEBGlobalAlertPresentationCoordinator>(weak.lock());
        if (!self) return;
        auto device = VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(pairingIdentifier);
        if (device && device->isActive()) self->setTwinSyncSaysSyncActive(false);
        self->_initialSyncStateObserverClientCanRetryFailedRequests();
    });
}

void ZEBGlobalAlertPresentationCoordinator::takeSession(const XTYSyncSessionRef& session) {
    setTwinSyncProgress(session ? session->sessionProgress() : 0.0);
    setTwinSyncSaysSyncActive(countsAsActive(session));
}

void ZEBGlobalAlertPresentationCoordinator::syncSessionObserverReceivedSyncSession(
    const std::shared_ptr<XTYSyncSessionObserver>&, const XTYSyncSessionRef& session) {
    if (!session || session->syncSessionType() == XTYSyncSessionType::Reunion) return;
    ZEB_ALERT_LOG("(%s)", "syncSessionObserver:receivedSyncSession:");
    takeSession(session);
}

void ZEBGlobalAlertPresentationCoordinator::syncSessionObserverDidReceiveUpdate(
    const std::shared_ptr<XTYSyncSessionObserver>&, const std::shared_ptr<XTYSyncSessionUpdate>& update) {
    auto session = update ? update->updatedSession() : nullptr;
    if (!session || session->syncSessionType() == XTYSyncSessionType::Reunion) return;
    takeSession(session);
}

void ZEBGlobalAlertPresentationCoordinator::syncSessionObserverDidInvalidateSyncSession(
    const std::shared_ptr<XTYSyncSessionObserver>&, const XTYSyncSessionRef& session) {
    if (session && session->syncSessionType() == XTYSyncSessionType::Reunion) return;
    ZEB_ALERT_LOG("(%s)", "syncSessionObserver:didInvalidateSyncSession:");
    setTwinSyncProgress(100.0);
    setTwinSyncSaysSyncActive(false);
}
