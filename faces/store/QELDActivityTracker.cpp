#include "faces/store/QELDActivityTracker.h"

#include <map>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQShared.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/kits/faces/ZLVDevice.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/launch/KQActivityScheduler.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQPreferences.h"

const char* const QELDDaemonActivityIdentifier = "com.orvane.veskatimekit.daemon-activity";
const char* const QELDActiveDeviceUUIDChangedNotification = "QELDActiveDeviceUUIDChangedNotification";

namespace {

KQLogHandle logDaemon() { return QELLoggingObjectForDomain(1); }

}  // namespace

// ---- tracker ----------------------------------------------------------------

QELDActivityTracker::QELDActivityTracker()
    : queue_(KQQueue::serial("com.orvane.veskatimekit.daemon-activity-queue")) {}

std::shared_ptr<QELDActivityTracker> QELDActivityTracker::init() {
    return std::shared_ptr<QELDActivityTracker>(new QELDActivityTracker());
}

std::shared_ptr<QELDActivityTracker> QELDActivityTracker::sharedInstance() {
    return KQShared<QELDActivityTracker>::get([] { return init(); });
}

void QELDActivityTracker::beginActivity(const std::string& name) {
    auto self = std::static_pointer_cast<QELDActivityTracker>(shared_from_this());
    queue_->async([self, name] { self->_queue_beginActivity(name); });
}

void QELDActivityTracker::endActivity(const std::string& name) {
    auto self = std::static_pointer_cast<QELDActivityTracker>(shared_from_this());
    queue_->async([self, name] { self->_queue_endActivity(name); });
}

std::set<std::string> QELDActivityTracker::activityIdentifiersForTesting() {
    std::set<std::string> names;
    queue_->sync([&] { names = activityIdentifiers_; });
    return names;
}

void QELDActivityTracker::_queue_beginActivity(const std::string& name) {
    KQLogDefault(logDaemon(), "begin activity '%{public}@'", name);
    activityIdentifiers_.insert(name);
    if (!qipcActivityRegistered_) _queue_setOrUpdateActivityAndTimer();
}

void QELDActivityTracker::_queue_endActivity(const std::string& name) {
    KQLogDefault(logDaemon(), "end activity '%{public}@'", name);
    activityIdentifiers_.erase(name);
    if (qipcActivityRegistered_ && activityIdentifiers_.empty()) {
        KQLogDefault(logDaemon(), "unregistering qipc activity");
        KQActivityScheduler::unregister(QELDDaemonActivityIdentifier);
        qipcActivityRegistered_ = false;
        if (adjustCriteriaTimer_) adjustCriteriaTimer_->cancel();
        adjustCriteriaTimer_.reset();
    }
}

void QELDActivityTracker::_queue_setOrUpdateActivityAndTimer() {
    KQLogDefault(logDaemon(), "scheduling qipc activity for 5 minutes from now");
    KQDictionary criteria{{KQActivityDelayKey, 300},
                          {KQActivityRepeatingKey, false},
                          {KQActivityGracePeriodKey, 60},
                          {KQActivityPriorityKey, KQActivityPriorityUtility}};
    std::weak_ptr<QELDActivityTracker> weak = std::static_pointer_cast<QELDActivityTracker>(shared_from_this());
    KQActivityScheduler::registerActivity(QELDDaemonActivityIdentifier, criteria, [weak](const KQActivityRef& activity) {
        if (activity->state() != KQActivityState::Run) return;
        KQLogDefault(logDaemon(),
                     "qipc activity handler unexpectedly invoked -- we should have adjusted it further into the "
                     "future before it fired");
        if (auto self = weak.lock()) {
            self->queue_->async([self] { self->_queue_setOrUpdateActivityAndTimer(); });
        }
    });
    qipcActivityRegistered_ = true;
    if (adjustCriteriaTimer_) adjustCriteriaTimer_->cancel();
    adjustCriteriaTimer_ = KQTimerSource::create(queue_, KQClockKind::Continuous, 60, 0, 10);
    adjustCriteriaTimer_->setEventHandler([weak] {
        auto self = weak.lock();
        if (!self) return;
        KQLogDefault(logDaemon(), "adjust qipc activity criteria timer fired");
        if (self->adjustCriteriaTimer_) self->adjustCriteriaTimer_->cancel();
        self->adjustCriteriaTimer_.reset();
        if (self->qipcActivityRegistered_) self->_queue_setOrUpdateActivityAndTimer();
    });
    adjustCriteriaTimer_->resume();
}

void QELDActivityTracker::checkin() {
    KQActivityScheduler::registerActivity(QELDDaemonActivityIdentifier, KQActivityCheckIn, [](const KQActivityRef& activity) {
        KQLogDefault(logDaemon(), "checkin complete with state = %s",
                     activity->state() == KQActivityState::Run ? "run" : "checkin");
    });
    auto self = std::static_pointer_cast<QELDActivityTracker>(shared_from_this());
    queue_->async([self] {
        self->_queue_beginActivity("guard-early-memory-pressure");
        std::weak_ptr<QELDActivityTracker> weak = self;
        self->removePostWakeActivityTimer_ = KQTimerSource::create(self->queue_, KQClockKind::Continuous, 15, 0, 10);
        self->removePostWakeActivityTimer_->setEventHandler([weak] {
            auto strong = weak.lock();
            if (!strong) return;
            if (strong->removePostWakeActivityTimer_) strong->removePostWakeActivityTimer_->cancel();
            strong->removePostWakeActivityTimer_.reset();
            strong->_queue_endActivity("guard-early-memory-pressure");
        });
        self->removePostWakeActivityTimer_->resume();
    });
}

// ---- transactions -----------------------------------------------------------

namespace {

struct TransactionTable {
    KQQueueRef queue = KQQueue::serial("com.orvane.veskatimekit.daemon-transaction-queue");
    std::map<std::string, std::vector<std::shared_ptr<KQOSTransaction>>> open;
};

std::shared_ptr<TransactionTable> transactionTable() {
    return KQShared<TransactionTable>::get([] { return std::make_shared<TransactionTable>(); });
}

std::string transactionKey(const std::string& name, const std::optional<std::string>& suffix) {
    return suffix ? name + *suffix : name;
}

}  // namespace

void QELDBeginTransaction(const std::string& name) { QELDBeginTransactionWithSuffix(name, std::nullopt); }

void QELDBeginTransactionWithSuffix(const std::string& name, const std::optional<std::string>& suffix) {
    auto table = transactionTable();
    std::string key = transactionKey(name, suffix);
    table->queue->sync([&] {
        table->open[key].push_back(KQOSTransaction::create(key));
        QELMemoryPressureMonitor::sharedMemoryPressureMonitor()->incrementTransactionCount();
    });
}

void QELDEndTransaction(const std::string& name) { QELDEndTransactionWithSuffix(name, std::nullopt); }

void QELDEndTransactionWithSuffix(const std::string& name, const std::optional<std::string>& suffix) {
    auto table = transactionTable();
    std::string key = transactionKey(name, suffix);
    table->queue->sync([&] {
        auto monitor = QELMemoryPressureMonitor::sharedMemoryPressureMonitor();
        auto extension = KQOSTransaction::create(key + "--30s-extension");
        monitor->incrementTransactionCount();
        table->queue->after(30, [extension, monitor]() mutable {
            monitor->decrementTransactionCount();
            extension.reset();
        });
        auto& list = table->open[key];
        if (list.empty()) {
            KQLogDefault(logDaemon(), "transaction imbalance: end without a begin for '%{public}@'", name);
            return;
        }
        list.pop_back();
        monitor->decrementTransactionCount();
    });
}

void QELDAsyncInTransaction(const KQQueueRef& queue, const char* transactionName, std::function<void()> block) {
    QELDBeginTransaction(transactionName);
    queue->async([transactionName, block = std::move(block)] {
        block();
        QELDEndTransaction(transactionName);
    });
}

// ---- last-performed dates ---------------------------------------------------

namespace {
std::string lastActivityKey(const std::string& identifier) { return "DateOfLastActivity_" + identifier; }
}  // namespace

void QELDMarkActivityPerformed(const std::string& identifier) {
    KQPreferences::sharedInstance()->setValueForKey(QELDaemonPreferencesDomain, lastActivityKey(identifier), KQDate::now());
}

void QELDPerformActivityIfIntervalElapsed(const std::string& identifier, const std::function<void()>& block,
                                          double minimumInterval) {
    KQValue stored = KQPreferences::sharedInstance()->valueForKey(QELDaemonPreferencesDomain, lastActivityKey(identifier));
    std::optional<KQDate> last;
    if (stored.isDate()) last = stored.dateValue();
    KQValue shown = last ? KQValue(*last) : KQValue();
    if (!last || KQDate::now().timeIntervalSinceDate(*last) > minimumInterval) {
        KQLogDefault(logDaemon(),
                     "performing activity for identifier %{public}@ because minimum interval %g has elapsed since last "
                     "performed (%@)",
                     identifier, minimumInterval, shown);
        block();
        QELDMarkActivityPerformed(identifier);
    } else {
        KQLogDefault(logDaemon(),
                     "not performing activity for identifier %{public}@ because minimum interval %g has not elapsed "
                     "since last performed (%@)",
                     identifier, minimumInterval, shown);
    }
}

// ---- active watch, companion app ---------------------------------------------

namespace {

struct ActiveDeviceState {
    std::shared_ptr<VXPairedDeviceRegistry> registry = VXPairedDeviceRegistry::sharedInstance();
    KQObserverToken token;
    ActiveDeviceState() {
        ZLVDeviceBeginActiveDeviceChangeNotifications();
        token = KQNotificationCenter::defaultCenter().addObserverForName(
            ZLVActiveDeviceChangedNotification, nullptr, KQQueue::main(), [](const KQNotification&) {
                KQNotificationCenter::defaultCenter().postNotificationName(QELDActiveDeviceUUIDChangedNotification);
            });
    }
    ~ActiveDeviceState() { KQNotificationCenter::defaultCenter().removeObserver(token); }
};

std::shared_ptr<ActiveDeviceState> activeDeviceState() {
    return KQShared<ActiveDeviceState>::get([] { return std::make_shared<ActiveDeviceState>(); });
}

}  // namespace

std::shared_ptr<const VXDevice> QELDActivePairedDevice() { return activeDeviceState()->registry->getActivePairedDevice(); }

std::optional<KQUUID> QELDActivePairingID() { return activeDeviceState()->registry->pairingID(); }

bool QELDCompanionAppIsInstalled() { return KQApplicationLauncher::isApplicationInstalled("com.orvane.Zizazi"); }
