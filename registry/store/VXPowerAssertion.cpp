#include "registry/store/VXPowerAssertion.h"

#include "registry/store/VXOSTransaction.h"

#include "platform/core/KQAssert.h"
#include "platform/core/KQShared.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"

#include <algorithm>


std::shared_ptr<VXPowerAssertionActivityInfo> VXPowerAssertionActivityInfo::initWithUUIDName(KQUUID uuid,
                                                                                            std::string name) {
    return std::shared_ptr<VXPowerAssertionActivityInfo>(new VXPowerAssertionActivityInfo(uuid, std::move(name)));
}

VXPowerAssertion::VXPowerAssertion()
    : queue_(KQQueue::serial(kQueueLabel, KQQueueAttributes::autoreleasing())) {}

VXPowerAssertion::~VXPowerAssertion() {
    if (assertionLockoutTimer_) assertionLockoutTimer_->invalidate();
    releaseAssertion(assertion_);
}

std::shared_ptr<VXPowerAssertion> VXPowerAssertion::sharedInstance() {
    return KQShared<VXPowerAssertion>::get([] { return std::shared_ptr<VXPowerAssertion>(new VXPowerAssertion()); });
}

template <class T>
T VXPowerAssertion::readOnQueue(const std::function<T()>& read) const {
    T value{};
    queue_->sync([&] { value = read(); });
    return value;
}

std::optional<KQUUID> VXPowerAssertion::addActivityWithName(const std::string& name) {
    KQ_ASSERT_MSG(!queue_->isCurrent(), "%s", "addActivityWithName would wait for its own queue");
    std::optional<KQUUID> added;
    queue_->sync([&] {
        liveActivities_.insert(name);
        const KQUUID uuid = KQUUID::random();
        liveActivityInfos_[uuid] = VXPowerAssertionActivityInfo::initWithUUIDName(uuid, name);
        if (containsProcessGroup()) {
            if (!transaction_) transaction_ = VXOSTransaction::transactionWithName(kTransactionName);
            if (assertion_ == 0) {
                if (assertionLockoutTimerDidTimeOut_) {
                    KQLogDefault(vx_daemon_log(),
                                 "Not creating VXPowerAssertion power assertion because the lockout timer has timed out!");
                } else {
                    takeAssertion();
                    if (!assertionLockoutTimer_) {
                        KQLogDefault(vx_daemon_log(), "VXPowerAssertion creating lockout timer");
                        std::weak_ptr<VXPowerAssertion> weakSelf = kq::weakSelf(this);
                        assertionLockoutTimer_ = KQPersistentTimer::initWithTimeInterval(
                            kLockoutInterval, kLockoutTimerServiceIdentifier,
                            [weakSelf](const KQPersistentTimerRef& timer) {
                                if (auto self = weakSelf.lock()) self->_powerAssertionLockoutTimeout(timer);
                            });
                        assertionLockoutTimer_->setMinimumEarlyFireProportion(1.0);
                        assertionLockoutTimer_->scheduleInQueue(queue_);
                    }
                }
            }
        }
        dumpProcessesIsAdded(uuid, true);
        added = uuid;
    });
    return added;
}

void VXPowerAssertion::removeActivityWithUUID(const std::optional<KQUUID>& uuid) {
    if (!uuid) return;
    auto self = std::static_pointer_cast<VXPowerAssertion>(shared_from_this());
    queue_->async([self, uuid = *uuid] {
        auto it = self->liveActivityInfos_.find(uuid);
        if (it == self->liveActivityInfos_.end()) return;
        auto named = self->liveActivities_.find(it->second->name());
        if (named != self->liveActivities_.end()) self->liveActivities_.erase(named);  // one count only
        const bool calledFor = self->containsProcessGroup();
        self->dumpProcessesIsAdded(uuid, false);
        self->liveActivityInfos_.erase(uuid);
        if (calledFor) return;

        self->releaseAssertion();
        if (self->assertionLockoutTimer_) {
            KQLogDefault(vx_daemon_log(), "VXPowerAssertion stopping/resetting lockout timer");
            self->assertionLockoutTimer_->invalidate();
            self->assertionLockoutTimer_ = nullptr;
        }
        if (self->assertionLockoutTimerDidTimeOut_) {
            KQLogDefault(vx_daemon_log(), "VXPowerAssertion clearing _assertionLockoutTimerDidTimeOut");
            self->assertionLockoutTimerDidTimeOut_ = false;
        }
        if (self->transaction_) {
            KQLogDefault(vx_daemon_log(),
                         "Assertion timer reset! No power assertion called for, VXPowerAssertion releasing transaction");
            self->transaction_ = nullptr;
        }
    });
}

void VXPowerAssertion::addActivityGroup(const std::set<std::string>& names) {
    auto self = std::static_pointer_cast<VXPowerAssertion>(shared_from_this());
    queue_->async([self, names] {
        // An empty group would hold for ever: the phone could never idle again.
        if (names.empty()) {
            KQLogError(vx_daemon_log(), "VXPowerAssertion ignoring an empty activity group");
            return;
        }
        self->activityGroups_.push_back(names);
        KQSet group;
        for (const auto& name : names) group.add(name);
        KQLogDefault(vx_daemon_log(), "VXPowerAssertion activity group added: %{public}@", group);
    });
}

void VXPowerAssertion::renameAssertionWithSuffix(const std::string& suffix) {
    auto self = std::static_pointer_cast<VXPowerAssertion>(shared_from_this());
    queue_->async([self, suffix] {
        if (self->assertion_ == 0) return;
        const KQPowerAssertionID renamed = takeAssertionWithSuffix(suffix);
        if (renamed == 0) return;
        releaseAssertion(self->assertion_);
        self->assertion_ = renamed;
    });
}

KQPowerAssertionID VXPowerAssertion::takeAssertionWithSuffix(const std::optional<std::string>& suffix) {
    const std::string name = suffix ? std::string(kBaseName) + "." + *suffix : std::string(kBaseName);
    const KQDictionary properties{
        {KQPowerAssertionNameKey, name},
        {KQPowerAssertionTimeoutKey, static_cast<int64_t>(kAssertionTimeout)},
        {KQPowerAssertionTimeoutActionKey, KQPowerAssertionTimeoutActionRelease},
        {KQPowerAssertionTypeKey, KQPowerAssertionTypePreventUserIdleSystemSleep},
    };
    KQPowerAssertionID identifier = 0;
    const KQPowerReturn status = KQPowerAssertion::createWithProperties(properties, &identifier);
    if (status != KQPowerReturn::Success) identifier = 0;
    KQLogDefault(vx_daemon_log(), "VXPowerAssertion power assertion %@ %@ created status=%{public}@", identifier, name,
                 KQPowerReturnDescription(status));
    return identifier;
}

void VXPowerAssertion::releaseAssertion(KQPowerAssertionID identifier) {
    if (identifier == 0) return;
    KQPowerAssertion::release(identifier);
    KQLogDefault(vx_daemon_log(), "VXPowerAssertion power assertion %@ released", identifier);
}

void VXPowerAssertion::takeAssertion() {
    KQ_ASSERT_ON_QUEUE(queue_);
    if (assertion_ == 0) assertion_ = takeAssertionWithSuffix(assertionSuffix_);
}

void VXPowerAssertion::releaseAssertion() {
    KQ_ASSERT_ON_QUEUE(queue_);
    releaseAssertion(assertion_);
    assertion_ = 0;
    assertionSuffix_.reset();
}

bool VXPowerAssertion::containsProcessGroup() const {
    return std::any_of(activityGroups_.begin(), activityGroups_.end(), [this](const std::set<std::string>& group) {
        return std::all_of(group.begin(), group.end(),
                           [this](const std::string& name) { return liveActivities_.count(name) > 0; });
    });
}

void VXPowerAssertion::dumpProcessesIsAdded(const KQUUID& uuid, bool isAdded) const {
    std::string text = "VXPowerAssertion activities: ";
    bool first = true;
    for (const auto& [key, info] : liveActivityInfos_) {
        if (!first) text += ", ";
        first = false;
        if (key == uuid) text += isAdded ? "+" : "-";
        text += info->name();
    }
    KQLogDefault(vx_daemon_log(), "%{public}@", text);
}

void VXPowerAssertion::_powerAssertionLockoutTimeout(const KQPersistentTimerRef& timer) {
    auto self = std::static_pointer_cast<VXPowerAssertion>(shared_from_this());
    queue_->async([self, timer] {
        // A timer already replaced or stopped has nothing to say.
        if (timer && timer != self->assertionLockoutTimer_) return;
        const bool calledFor = self->containsProcessGroup();
        if (calledFor && !self->assertionLockoutTimerDidTimeOut_) {
            self->assertionLockoutTimerDidTimeOut_ = true;
            if (self->assertion_ != 0) {
                KQPowerAssertion::release(self->assertion_);
                self->assertion_ = 0;
                KQLogDefault(vx_daemon_log(), "Assertion lockout timer: VXPowerAssertion power assertion released, "
                                              "_assertionLockoutTimerDidTimeOut set");
            }
        } else if (!calledFor && self->transaction_) {
            KQLogDefault(vx_daemon_log(), "Assertion lockout timer: No power assertion called for, no reset items, "
                                          "VXPowerAssertion releasing transaction");
            self->transaction_ = nullptr;
        }
        self->assertionLockoutTimer_ = nullptr;
    });
}

KQPowerAssertionID VXPowerAssertion::assertion() const {
    return readOnQueue<KQPowerAssertionID>([this] { return assertion_; });
}

bool VXPowerAssertion::assertionLockoutTimerDidTimeOut() const {
    return readOnQueue<bool>([this] { return assertionLockoutTimerDidTimeOut_; });
}

bool VXPowerAssertion::hasTransaction() const {
    return readOnQueue<bool>([this] { return transaction_ != nullptr; });
}

bool VXPowerAssertion::hasLockoutTimer() const {
    return readOnQueue<bool>([this] { return assertionLockoutTimer_ != nullptr; });
}

std::vector<std::set<std::string>> VXPowerAssertion::activityGroups() const {
    return readOnQueue<std::vector<std::set<std::string>>>([this] { return activityGroups_; });
}

std::shared_ptr<VXPowerAssertionActivity> VXPowerAssertionActivity::activityWithName(const std::string& name) {
    return initWithName(name);
}

std::shared_ptr<VXPowerAssertionActivity> VXPowerAssertionActivity::initWithName(const std::string& name) {
    auto owner = VXPowerAssertion::sharedInstance();
    const auto uuid = owner->addActivityWithName(name);
    if (!uuid) return nullptr;
    return std::shared_ptr<VXPowerAssertionActivity>(new VXPowerAssertionActivity(*uuid, owner));
}

VXPowerAssertionActivity::~VXPowerAssertionActivity() {
    if (auto owner = owner_.lock()) owner->removeActivityWithUUID(uuid_);
}

void VXPowerAssertionActivity::addActivityGroup(const std::set<std::string>& names) {
    VXPowerAssertion::sharedInstance()->addActivityGroup(names);
}

void VXPowerAssertionActivity::renameAssertionWithSuffix(const std::string& suffix) {
    VXPowerAssertion::sharedInstance()->renameAssertionWithSuffix(suffix);
}
