#include "voicemail/Daemon/Carrier/ZOVGreeting.h"

#include "platform/core/KQAssert.h"
#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "voicemail/Daemon/QTQIPCServiceSubscriptionContext+ZOV.h"

KQ_REGISTER_CLASS(ZOVCarrierGreetingDataSource)
KQ_REGISTER_CLASS(ZOVGreetingManager)

namespace {

bool sameGreeting(const VMVoicemailGreetingRef& a, const VMVoicemailGreetingRef& b) {
    if (!a || !b) return !a && !b;
    auto urlText = [](const VMVoicemailGreetingRef& g) { return g->url() ? g->url()->path() : std::string(); };
    return a->type() == b->type() && a->duration() == b->duration() && a->url().has_value() == b->url().has_value() &&
           urlText(a) == urlText(b);
}

}  // namespace

std::shared_ptr<ZOVCarrierGreetingDataSource> ZOVCarrierGreetingDataSource::init() {
    KQDoesNotRecognizeSelector("ZOVCarrierGreetingDataSource", "init");
}

std::shared_ptr<ZOVCarrierGreetingDataSource> ZOVCarrierGreetingDataSource::initWithServicesController(
    VMCarrierServicesControllerRef controller) {
    auto source = std::shared_ptr<ZOVCarrierGreetingDataSource>(new ZOVCarrierGreetingDataSource());
    source->queue_ = KQQueue::serial(KQFormat("%@.%@", "ZOVCarrierGreetingDataSource", "queue"));
    source->controller_ = std::move(controller);
    source->bundleClient_ = VMTelephonyCarrierBundleClient::initWithQueue(source->queue_);
    source->subscriptionClient_ = VMTelephonySubscriptionClient::initWithQueue(source->queue_);
    return source;
}

QTQIPCServiceSubscriptionContextRef ZOVCarrierGreetingDataSource::subscriptionForAccount(const KQUUID& account) const {
    for (const auto& subscription : subscriptionClient_->subscriptions()) {
        if (!subscription) continue;
        auto uuid = vmaild_labelUUID(*subscription);
        if (uuid && *uuid == account) return subscription;
    }
    return nullptr;
}

bool ZOVCarrierGreetingDataSource::isGreetingChangeSupportedForAccountUUID(const KQUUID& account) {
    auto subscription = subscriptionForAccount(account);
    return subscription && bundleClient_->isGreetingChangeSupportedForSubscription(subscription);
}

double ZOVCarrierGreetingDataSource::maximumGreetingDurationForAccountUUID(const KQUUID& account) {
    auto subscription = subscriptionForAccount(account);
    return subscription ? bundleClient_->maximumGreetingDurationForSubscription(subscription) : 0;
}

void ZOVCarrierGreetingDataSource::greetingForAccountUUIDCompletion(const KQUUID& account, FetchCompletion completion) {
    if (controller_) controller_->greetingForAccountUUIDCompletion(account, std::move(completion));
}

void ZOVCarrierGreetingDataSource::setGreetingForAccountUUIDCompletion(const VMVoicemailGreetingRef& greeting,
                                                                       const KQUUID& account,
                                                                       SaveCompletion completion) {
    if (controller_) controller_->setGreetingForAccountUUIDCompletion(greeting, account, std::move(completion));
}

VMVoicemailGreetingRef ZOVCarrierGreetingDataSource::greetingForUUID(const KQUUID& account) {
    KQUnfairLockGuard guard(accessorLock_);
    auto found = greetingsByUUID_.find(account);
    return found == greetingsByUUID_.end() ? nullptr : found->second;
}

void ZOVCarrierGreetingDataSource::setGreetingForUUID(const VMVoicemailGreetingRef& greeting, const KQUUID& account) {
    KQUnfairLockGuard guard(accessorLock_);
    auto found = greetingsByUUID_.find(account);
    VMVoicemailGreetingRef cached = found == greetingsByUUID_.end() ? nullptr : found->second;
    if (sameGreeting(cached, greeting)) return;
    notify(account, false);
    if (greeting)
        greetingsByUUID_[account] = greeting;
    else
        greetingsByUUID_.erase(account);
    notify(account, true);
}

void ZOVCarrierGreetingDataSource::notify(const KQUUID& account, bool didChange) {
    // Called with the lock held: it only reads the delegate fields and queues the call.
    auto delegate = delegate_.lock();
    if (!delegate) return;
    auto delegateQueue = delegateQueue_.lock();
    KQQueueRef target = delegateQueue && delegateQueue->underlyingQueue() ? delegateQueue->underlyingQueue() : KQQueue::main();
    std::weak_ptr<ZOVCarrierGreetingDataSource> weakSelf = kq::weakSelf(this);
    std::weak_ptr<VMGreetingDataSourceDelegate> weakDelegate = delegate;
    target->async([weakSelf, weakDelegate, account, didChange] {
        auto self = weakSelf.lock();
        auto d = weakDelegate.lock();
        if (!self || !d) return;
        if (didChange)
            d->greetingDataSourceGreetingDidChangeForAccountUUID(self, account);
        else
            d->greetingDataSourceGreetingWillChangeForAccountUUID(self, account);
    });
}

void ZOVCarrierGreetingDataSource::notifyDelegateGreetingWillChangeForAccountUUID(const KQUUID& account) {
    KQUnfairLockGuard guard(accessorLock_);
    notify(account, false);
}

void ZOVCarrierGreetingDataSource::notifyDelegateGreetingDidChangeForAccountUUID(const KQUUID& account) {
    KQUnfairLockGuard guard(accessorLock_);
    notify(account, true);
}

std::shared_ptr<VMGreetingDataSourceDelegate> ZOVCarrierGreetingDataSource::delegate() {
    KQUnfairLockGuard guard(accessorLock_);
    return delegate_.lock();
}

void ZOVCarrierGreetingDataSource::setDelegate(const std::shared_ptr<VMGreetingDataSourceDelegate>& delegate) {
    KQUnfairLockGuard guard(accessorLock_);
    if (delegate_.lock() != delegate) delegate_ = delegate;
}

VMOperationQueueRef ZOVCarrierGreetingDataSource::delegateQueue() {
    KQUnfairLockGuard guard(accessorLock_);
    return delegateQueue_.lock();
}

void ZOVCarrierGreetingDataSource::setDelegateQueue(const VMOperationQueueRef& queue) {
    KQUnfairLockGuard guard(accessorLock_);
    if (delegateQueue_.lock() != queue) delegateQueue_ = queue;
}

void ZOVCarrierGreetingDataSource::performAtomicAccessorBlock(const std::function<void()>& block) {
    if (!block) KQ_RAISE(KQInvalidArgumentException, "Invalid parameter not satisfying: %@", "block");
    KQUnfairLockGuard guard(accessorLock_);
    block();
}

std::map<KQUUID, VMVoicemailGreetingRef> ZOVCarrierGreetingDataSource::greetingsByUUID() {
    KQUnfairLockGuard guard(accessorLock_);
    return greetingsByUUID_;
}

std::shared_ptr<ZOVGreetingManager> ZOVGreetingManager::initWithDataSource(
    std::shared_ptr<ZOVCarrierGreetingDataSource> dataSource) {
    auto manager = std::shared_ptr<ZOVGreetingManager>(new ZOVGreetingManager());
    manager->dataSourceDelegateQueue_ = VMOperationQueue::initWithUnderlyingQueue(manager->queue());
    manager->dataSource_ = std::move(dataSource);
    if (manager->dataSource_) {
        manager->dataSource_->setDelegate(manager);
        manager->dataSource_->setDelegateQueue(manager->dataSourceDelegateQueue_);
    }
    return manager;
}

void ZOVGreetingManager::addDelegateQueue(const std::shared_ptr<VMGreetingManagerDelegate>& delegate, KQQueueRef queue) {
    addDelegateEntry(std::weak_ptr<VMGreetingManagerDelegate>(delegate), std::move(queue));
}

bool ZOVGreetingManager::isGreetingChangeSupportedForAccountUUID(const KQUUID& account) {
    return dataSource_ && dataSource_->isGreetingChangeSupportedForAccountUUID(account);
}

double ZOVGreetingManager::maximumGreetingDurationForAccountUUID(const KQUUID& account) {
    return dataSource_ ? dataSource_->maximumGreetingDurationForAccountUUID(account) : 0;
}

void ZOVGreetingManager::greetingForAccountUUIDCompletion(const KQUUID& account,
                                                          VMGreetingDataSource::FetchCompletion completion) {
    if (dataSource_) dataSource_->greetingForAccountUUIDCompletion(account, std::move(completion));
}

void ZOVGreetingManager::setGreetingForAccountUUIDCompletion(const VMVoicemailGreetingRef& greeting,
                                                             const KQUUID& account,
                                                             VMGreetingDataSource::SaveCompletion completion) {
    if (dataSource_) dataSource_->setGreetingForAccountUUIDCompletion(greeting, account, std::move(completion));
}

void ZOVGreetingManager::greetingDataSourceGreetingWillChangeForAccountUUID(
    const std::shared_ptr<VMGreetingDataSource>& dataSource, const KQUUID& account) {
    fanOut(dataSource, account, false);
}

void ZOVGreetingManager::greetingDataSourceGreetingDidChangeForAccountUUID(
    const std::shared_ptr<VMGreetingDataSource>& dataSource, const KQUUID& account) {
    fanOut(dataSource, account, true);
}

void ZOVGreetingManager::fanOut(const std::shared_ptr<VMGreetingDataSource>& dataSource, const KQUUID& account,
                                bool didChange) {
    KQ_ASSERT(queue()->isCurrent());
    if (!dataSource_ || dataSource.get() != static_cast<VMGreetingDataSource*>(dataSource_.get())) return;
    auto self = std::static_pointer_cast<VMGreetingManager>(shared_from_this());
    std::weak_ptr<VMGreetingManager> weakSelf = self;
    performAtomicDelegateBlock([&](const std::vector<DelegateEntry>& delegates) {
        for (const auto& entry : delegates) {
            // Only addDelegateQueue registers here, so every entry is a VMGreetingManagerDelegate.
            std::weak_ptr<VMGreetingManagerDelegate> delegate =
                std::static_pointer_cast<VMGreetingManagerDelegate>(entry.delegate.lock());
            entry.queue->async([weakSelf, delegate, account, didChange] {
                auto manager = weakSelf.lock();
                auto d = delegate.lock();
                if (!manager || !d) return;
                if (didChange)
                    d->greetingManagerGreetingDidChangeForAccountUUID(manager, account);
                else
                    d->greetingManagerGreetingWillChangeForAccountUUID(manager, account);
            });
        }
    });
}
