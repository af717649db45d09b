#pragma once

// The calendar sync daemon's spine: the first-unlock gate through which the
// sync controller is started (once), the launch events and paired-sync
// start requests turned into the engine's in-process notifications, and the
// check-in of the retry activity.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/dispatch/KQSignalSource.h"
#include "platform/notify/KQNotificationCenter.h"

class JYWLogFacility;
class ZAVEnvironment;
class ZAVPreferencesObserver;

inline constexpr const char ZAVDaemonVersionLine[] = "== Started DatebookSync-231.42";
inline constexpr double ZAVFirstUnlockGateTimeout = 30;
// Launch events of the matching stream (names as the launch configuration gives them).
inline constexpr const char ZAVQLXLaunchEvent[] = "QLX";
inline constexpr const char ZAVDeviceLinkLaunchStream[] = "com.kq.devicelink";
inline constexpr const char ZAVFullSyncTestingLaunchEvent[] = "DatebookSyncTesting";
inline constexpr const char ZAVForceLaunchEvent[] = "com.orvane.datebooksync.force";
inline constexpr const char ZAVMigrationDidFinishLaunchEvent[] = "com.orvane.fellcrane.migrationDidFinish";
inline constexpr const char ZAVSignificantTimeChangeLaunchEvent[] = "SignificantTimeChangeNotification";

class ZAVDaemon : public KQObject {
    KQ_CLASS(ZAVDaemon, KQObject)

public:
    static std::shared_ptr<ZAVDaemon> initWithEnvironment(const std::shared_ptr<ZAVEnvironment>& environment);
    ~ZAVDaemon() override;

    std::shared_ptr<ZAVEnvironment> environment() const { return environment_.lock(); }
    // Waits at most 30 s for the gate; starts the controller once. NO when the gate stayed shut.
    bool startSyncControllerIfNeeded();
    void startSyncControllerIfNeededAndPossible() { (void)startSyncControllerIfNeeded(); }
    void didReceiveStartSyncCommand();
    void didReceiveReunionSyncCommand();
    // One event of the matching stream, as the daemon queue runs it.
    void handleLaunchEventNamed(const std::string& name);

    void _databaseChangedExternally();
    void _triggerFullSync();
    void _triggerNightlySync();
    void _triggerMigrationSync();

    // SIGTERM exits 0, SIGQUIT exits once no transaction is open, SIGUSR1 only logs.
    static void installSignalHandlers();
    // The process's start: signals, the watch link (socket transport), the
    // environment and the daemon, kept for the life of the process.
    static void startServing();

    const KQQueueRef& daemonQueue() const { return daemonQueue_; }
    const std::shared_ptr<ZAVPreferencesObserver>& preferencesObserver() const { return preferencesObserver_; }

protected:
    ZAVDaemon() = default;

private:
    std::shared_ptr<ZAVDaemon> selfRef() { return std::static_pointer_cast<ZAVDaemon>(shared_from_this()); }
    void _blockUntilUnlock();
    void _registerForNotifications();
    void _registerForQipcActivity();

    KQQueueRef notificationQueue_;
    KQQueueRef daemonQueue_;
    std::shared_ptr<ZAVPreferencesObserver> preferencesObserver_;
    KQSemaphoreRef unlocked_;
    std::weak_ptr<ZAVEnvironment> environment_;
    std::once_flag controllerStarted_;
    std::vector<KQObserverToken> observerTokens_;
};
