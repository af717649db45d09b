#pragma once
// Keeps the face daemon alive: a pending background activity while named
// activities run, named transactions around queued work, last-performed
// dates for periodic maintenance, and the active watch.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQTimerSource.h"

class VXDevice;

extern const char* const QELDDaemonActivityIdentifier;  // "com.orvane.veskatimekit.daemon-activity"

class QELDActivityTracker : public KQObject {
    KQ_CLASS(QELDActivityTracker, KQObject)
public:
    static std::shared_ptr<QELDActivityTracker> sharedInstance();
    static std::shared_ptr<QELDActivityTracker> init();
    void beginActivity(const std::string& name);
    void endActivity(const std::string& name);
    // Once at daemon start: checks in the system activity and guards the
    // first 15 s after launch.
    void checkin();

    // Test face: the names under way, read on the tracker queue.
    std::set<std::string> activityIdentifiersForTesting();

protected:
    QELDActivityTracker();

private:
    void _queue_beginActivity(const std::string& name);
    void _queue_endActivity(const std::string& name);
    void _queue_setOrUpdateActivityAndTimer();

    KQQueueRef queue_;
    std::set<std::string> activityIdentifiers_;
    KQTimerSourceRef adjustCriteriaTimer_;
    KQTimerSourceRef removePostWakeActivityTimer_;
    bool qipcActivityRegistered_ = false;
};

void QELDBeginTransaction(const std::string& name);
void QELDBeginTransactionWithSuffix(const std::string& name, const std::optional<std::string>& suffix);
void QELDEndTransaction(const std::string& name);
void QELDEndTransactionWithSuffix(const std::string& name, const std::optional<std::string>& suffix);

// Queues the block on the queue inside a transaction of that name, ended
// once the block has run: how every owner of daemon work queues it.
void QELDAsyncInTransaction(const KQQueueRef& queue, const char* transactionName, std::function<void()> block);

void QELDMarkActivityPerformed(const std::string& identifier);
void QELDPerformActivityIfIntervalElapsed(const std::string& identifier, const std::function<void()>& block,
                                          double minimumInterval);

std::shared_ptr<const VXDevice> QELDActivePairedDevice();
std::optional<KQUUID> QELDActivePairingID();
bool QELDCompanionAppIsInstalled();

extern const char* const QELDActiveDeviceUUIDChangedNotification;  // "QELDActiveDeviceUUIDChangedNotification"
