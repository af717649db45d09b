#include "registry/store/VXKeychainSyncStatusManager.h"

#include "platform/core/KQAssert.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"
#include "platform/security/KQKeychainSync.h"

namespace kq::detail {
namespace {
const char* enabledText(bool enabled) { return enabled ? "ENABLED" : "DISABLED"; }
} // namespace
} // namespace kq::detail

VXKeychainSyncStatusManager::VXKeychainSyncStatusManager(KQQueueRef queue)
    : queue_(std::move(queue)),
      keychainQueue_(KQQueue::serial("com.orvane.veskaregistry.keychainqueue", KQQueueAttributes::autoreleasing())),
      propertyQueue_(
          KQQueue::serial("com.orvane.veskaregistry.keychainpropertyqueue", KQQueueAttributes::autoreleasing())),
      updateBlocks_(std::vector<std::function<void()>>{}) {}

std::shared_ptr<VXKeychainSyncStatusManager> VXKeychainSyncStatusManager::initWithQueue(KQQueueRef queue) {
    if (!queue) return nullptr;
    std::shared_ptr<VXKeychainSyncStatusManager> manager(new VXKeychainSyncStatusManager(std::move(queue)));
    manager->start();
    return manager;
}

void VXKeychainSyncStatusManager::start() {
    _registerForKeychainSyncStatusChangeNotification();
    auto self = std::static_pointer_cast<VXKeychainSyncStatusManager>(shared_from_this());
    propertyQueue_->async([self] {
        self->queryInProgress_ = true;
        self->keychainQueue_->async([self] {
            self->_queryKeychainStateAndUpdate();
            self->propertyQueue_->sync([&] {
                self->queryInProgress_ = false;
                self->_queryKeychainStateWhenQuiesced();
            });
        });
    });
}

VXKeychainSyncStatusManager::~VXKeychainSyncStatusManager() {
    _unregisterForForKeychainSyncStatusChangeNotification();
    if (keychainQueryTimer_) keychainQueryTimer_->invalidate();
}

void VXKeychainSyncStatusManager::_registerForKeychainSyncStatusChangeNotification() {
    KQLogDefault(vx_daemon_log(), "VXKeychainSyncStatusManager: Registering for Keychain Sync status change notification.");
    std::weak_ptr<VXKeychainSyncStatusManager> weakSelf = kq::weakSelf(this);
    keychainViewNotificationToken_ =
        KQKelpra::registerDispatch(KQKeychainSyncViewMembershipChangedNotification, propertyQueue_, [weakSelf](int) {
            if (auto self = weakSelf.lock()) self->_queryKeychainStateWhenQuiesced();
        });
}

void VXKeychainSyncStatusManager::_unregisterForForKeychainSyncStatusChangeNotification() {
    KQLogDefault(vx_daemon_log(),
                 "VXKeychainSyncStatusManager: Unregistering for Keychain Sync status change notification.");
    KQKelpra::cancel(keychainViewNotificationToken_);
    keychainViewNotificationToken_ = -1;
}

void VXKeychainSyncStatusManager::_queryKeychainStateWhenQuiesced() {
    KQ_ASSERT_ON_QUEUE(propertyQueue_);
    if (queryInProgress_) {
        outstandingRequest_ = true;
        return;
    }
    if (keychainQueryTimer_) keychainQueryTimer_->invalidate();
    std::weak_ptr<VXKeychainSyncStatusManager> weakSelf = kq::weakSelf(this);
    keychainQueryTimer_ = KQPersistentTimer::initWithTimeInterval(
        kQuietPeriod, kTimerServiceIdentifier, [weakSelf](const KQPersistentTimerRef&) {
            if (auto self = weakSelf.lock()) self->_queryTimeout();
        });
    keychainQueryTimer_->scheduleInQueue(propertyQueue_);
}

void VXKeychainSyncStatusManager::_queryTimeout() {
    KQ_ASSERT_ON_QUEUE(propertyQueue_);
    keychainQueryTimer_ = nullptr;
    queryInProgress_ = true;
    auto self = std::static_pointer_cast<VXKeychainSyncStatusManager>(shared_from_this());
    keychainQueue_->async([self] {
        self->_queryKeychainStateAndUpdate();
        self->propertyQueue_->sync([&] {
            self->queryInProgress_ = false;
            if (self->outstandingRequest_) {
                self->outstandingRequest_ = false;
                self->_queryKeychainStateWhenQuiesced();
            }
        });
    });
}

void VXKeychainSyncStatusManager::_queryKeychainStateAndUpdate() {
    KQ_ASSERT_ON_QUEUE(keychainQueue_);
    KQLogDefault(vx_daemon_log(), "VXKeychainSyncStatusManager: Polling keychain sync status...");
    KQErrorRef error;
    const int32_t status = KQKeychainSync::viewStatus(kViewName, KQKeychainSyncViewActionQuery, &error);
    if (error) KQLogError(vx_daemon_log(), "VXKeychainSyncStatusManager: Error %@", error);
    const bool enabled = !error && status == KQKeychainSyncViewStatusMember;
    KQLogDefault(vx_daemon_log(), "VXKeychainSyncStatusManager: Keychain sync status poll done- keychain sync is %s",
                 kq::detail::enabledText(enabled));
    updateKeychainStatus(enabled);
}

void VXKeychainSyncStatusManager::updateKeychainStatus(bool enabled) {
    auto self = std::static_pointer_cast<VXKeychainSyncStatusManager>(shared_from_this());
    propertyQueue_->async([self, enabled] {
        if (!self->skipNotificationOnLaunch_ || enabled != self->enabledFlag_) {
            self->skipNotificationOnLaunch_ = true;
            self->enabledFlag_ = enabled;
            self->queue_->async([self, enabled] { self->_notifyObserversKeychainSyncStatusDidChange(enabled); });
        }
        auto waiting = std::move(self->updateBlocks_);
        self->updateBlocks_.reset();
        if (waiting) {
            for (const auto& block : *waiting) block();
        }
    });
}

void VXKeychainSyncStatusManager::_notifyObserversKeychainSyncStatusDidChange(bool enabled) {
    KQLogDefault(vx_daemon_log(), "VXKeychainSyncStatusManager: Notifying clients that keychain sync is %s",
                 kq::detail::enabledText(enabled));
    std::vector<std::shared_ptr<VXKeychainSyncStatusManagerObserver>> live;
    {
        std::lock_guard<std::mutex> lock(observersMutex_);
        live = observers_.allObjects();
    }
    for (const auto& observer : live) observer->keychainSyncStatusDidChange(enabled);
}

bool VXKeychainSyncStatusManager::enabled() {
    KQ_ASSERT_MSG(!propertyQueue_->isCurrent(), "%s", "enabled would wait for its own queue");
    auto answered = KQSemaphore::create(0);
    bool mustWait = false;
    propertyQueue_->sync([&] {
        if (updateBlocks_) {
            mustWait = true;
            updateBlocks_->push_back([answered] { answered->signal(); });
        }
    });
    if (mustWait && !answered->wait(kFirstAnswerTimeout)) {
        KQLogError(vx_daemon_log(),
                   "VXKeychainSyncStatusManager: Keychain sync status poll timed out!!! Assuming keychain sync is "
                   "disabled!");
        updateKeychainStatus(false);
    }
    // Queued behind the NO recorded above, if any.
    return enabledFlag();
}

void VXKeychainSyncStatusManager::addObserver(const std::shared_ptr<VXKeychainSyncStatusManagerObserver>& observer) {
    if (!observer) return;
    {
        std::lock_guard<std::mutex> lock(observersMutex_);
        observers_.add(observer);
    }
    if (skipNotificationOnLaunch()) observer->keychainSyncStatusDidChange(enabled());
}

void VXKeychainSyncStatusManager::removeObserver(
    const std::shared_ptr<VXKeychainSyncStatusManagerObserver>& observer) {
    std::lock_guard<std::mutex> lock(observersMutex_);
    observers_.remove(observer);
}

bool VXKeychainSyncStatusManager::readOnPropertyQueue(const bool& flag) const {
    bool value = false;
    propertyQueue_->sync([&] { value = flag; });
    return value;
}

void VXKeychainSyncStatusManager::writeOnPropertyQueue(bool VXKeychainSyncStatusManager::*flag, bool value) {
    auto self = std::static_pointer_cast<VXKeychainSyncStatusManager>(shared_from_this());
    propertyQueue_->async([self, flag, value] { (*self).*flag = value; });
}

bool VXKeychainSyncStatusManager::queryInProgress() const { return readOnPropertyQueue(queryInProgress_); }
void VXKeychainSyncStatusManager::setQueryInProgress(bool value) {
    writeOnPropertyQueue(&VXKeychainSyncStatusManager::queryInProgress_, value);
}
bool VXKeychainSyncStatusManager::outstandingRequest() const { return readOnPropertyQueue(outstandingRequest_); }
void VXKeychainSyncStatusManager::setOutstandingRequest(bool value) {
    writeOnPropertyQueue(&VXKeychainSyncStatusManager::outstandingRequest_, value);
}
bool VXKeychainSyncStatusManager::enabledFlag() const { return readOnPropertyQueue(enabledFlag_); }
void VXKeychainSyncStatusManager::setEnabledFlag(bool value) {
    writeOnPropertyQueue(&VXKeychainSyncStatusManager::enabledFlag_, value);
}
bool VXKeychainSyncStatusManager::skipNotificationOnLaunch() const {
    return readOnPropertyQueue(skipNotificationOnLaunch_);
}
void VXKeychainSyncStatusManager::setSkipNotificationOnLaunch(bool value) {
    writeOnPropertyQueue(&VXKeychainSyncStatusManager::skipNotificationOnLaunch_, value);
}
