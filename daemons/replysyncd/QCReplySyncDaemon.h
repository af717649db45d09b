#pragma once

// replysyncd's one central object: a paired-sync client of
// "com.orvane.twinsync.tapslate" that sends the active watch the phone's
// text-input salt and its quick-reply (Quipwell) folder as "Quipwell.zip",
// repeats both sends on two background activities, and asks every watch to
// drop its learned dictionaries when the phone drops its own.
//
// The archive is made in a private folder (0700, the file 0600) under the
// temporary directory and removed once the service has read it, or at the
// latest before the next archive and at start-up: it holds the user's own
// replies.

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "daemons/replysyncd/QCQLXService.h"
#include "platform/kits/messages/support/QCSystemMonitor.h"
#include "platform/kits/twinsync/XTYSyncCoordinator.h"
#include "platform/launch/KQActivityScheduler.h"
#include "platform/launch/KQOSTransaction.h"

inline constexpr const char QCRemoveDynamicDictionariesNotification[] =
    "com.orvane.Typeweave.RemoveAllDynamicDictionariesNotification";
inline constexpr const char QCReplySyncServiceName[] = "com.orvane.twinsync.tapslate";
inline constexpr const char QCDeviceSaltSyncActivity[] = "com.orvane.replysyncd.DeviceSaltSync";
inline constexpr const char QCQuipwellSyncActivity[] = "com.orvane.replysyncd.QuipwellSync";
inline constexpr const char QCQuipwellArchiveName[] = "Quipwell.zip";

// "<root>/tmp/com.orvane.replysyncd": the archives' private folder.
std::string QCQuipwellArchiveFolder();

class QCReplySyncDaemon : public XTYSyncCoordinatorDelegate,
                          public QCSystemMonitorListener,
                          public std::enable_shared_from_this<QCReplySyncDaemon> {
public:
    static std::shared_ptr<QCReplySyncDaemon> sharedDaemon();
    // Test face: the shared daemon's coordinator stops serving (the test
    // environment drops the daemon itself).
    static void _invalidateSharedDaemon();
    ~QCReplySyncDaemon() override;

    void registerForActivities();
    void registerForDeviceSaltSyncActivity();
    // True when a salt was found and handed to the service.
    bool syncDeviceSalt();
    void registerForQuipwellSyncActivity();
    // Zips and sends the quick-reply folder, then calls `completion` (on the main queue).
    void syncQuipwellData(std::function<void()> completion);
    void requestDynamicDictionariesRemoval();

    void syncCoordinatorBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                         const std::shared_ptr<XTYServiceSyncSession>& session) override;
    void syncCoordinatorDidInvalidateSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                                 const std::shared_ptr<XTYServiceSyncSession>& session) override;
    void systemDidLeaveDataProtectionLock() override;
    void triggerYVCannedRepliesStoreDowngradeIfNeeded();

    const std::shared_ptr<QCCompanionQLXService>& service() const { return service_; }
    const std::shared_ptr<XTYSyncCoordinator>& syncCoordinator() const { return syncCoordinator_; }
    bool waitingForUnlockToSyncDeviceSalt() const;

private:
    QCReplySyncDaemon() = default;
    void init();
    void removeStaleArchives();

    std::shared_ptr<QCCompanionQLXService> service_;
    std::shared_ptr<XTYSyncCoordinator> syncCoordinator_;
    mutable std::mutex mutex_;
    bool waitingForUnlockToSyncDeviceSalt_ = false;
    std::shared_ptr<KQOSTransaction> unlockTransaction_;
    std::set<std::string> archivesInFlight_;  // their folders
};

// The launch-event handler: the removal notification asks the watches to
// drop their dictionaries; every other event is ignored.
void QCHandleLaunchEvent(const KQValue& event);
// The program's start-up: the event handler on the main queue, the shared
// daemon and its activities; stale archives of an earlier run go first.
void QCReplySyncStartUp();
