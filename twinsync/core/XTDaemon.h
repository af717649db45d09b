#pragma once

// The twin sync daemon: builds every component in a fixed order, publishes
// the tool, client and progress services, keeps the process alive while a
// sync is under way (an OS transaction and the keep-alive file) and decides
// whether SIGTERM ends the process now or once it is idle.

#include <functional>
#include <memory>
#include <vector>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/twinsync/XTYInterfaces.h"
#include "platform/launch/KQOSTransaction.h"
#include "twinsync/core/XTDActivityInfosInDirectory.h"
#include "twinsync/core/XTDSyncInitiator.h"

class XTDWatchSyncStateObserver;
class XTDSwitchAssertionManager;

inline constexpr const char XTDKeepAlivePath[] = "/var/owner/Library/TwinSyncKeepAlive";
inline constexpr const char XTDSyncingTransactionName[] = "com.orvane.twinsyncd.syncingStayAlive";

// The empty file that marks the syncing state, so the launch host keeps
// the daemon alive (and starts it again after a crash).
class KeepAliveManager {
public:
    static void createPathFile();
    static void deletePathFile();
    static void resetForTesting();
};

class XTDToolConnection : public XTYToolInterface {
public:
    void startSyncWithOptions(std::shared_ptr<XTYSyncOptions> options) override;
    std::vector<XTDActivityInfoRef> services();
    void getOrderedActivityInfosWithCompletion(std::function<void(KQArray)> completion) override;
    void clearCurrentResumeContext() override;
    void cancelSyncSession() override;
};

class XTDClientConnection : public XTYConnectionInterface {
public:
    void startSyncWithOptions(std::shared_ptr<XTYSyncOptions> options) override;
};

class XTDaemon : public KQObject, public KQQIPCListenerDelegate, public XTDSyncInitiatorDelegate {
    KQ_CLASS(XTDaemon, KQObject)

public:
    // The process's start: the device link for synced domains when running
    // between processes, then the daemon.
    static void startServing();
    static std::shared_ptr<XTDaemon> sharedInstance();
    static std::shared_ptr<XTDaemon> init();
    ~XTDaemon() override;

    void setShouldRelaunch(bool value);
    bool shouldRelaunch();
    // Main thread.
    void sigTermHandler();
    void _registerForNotifications();
    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;
    bool shouldAcceptNewToolConnection(const std::shared_ptr<KQQIPCConnection>& connection);
    bool shouldAcceptNewProgressConnection(const std::shared_ptr<KQQIPCConnection>& connection);
    bool shouldAcceptNewClientConnection(const std::shared_ptr<KQQIPCConnection>& connection);
    void addLoggersIfNeeded();
    void syncInitiatorStateChangedTo(uint64_t state) override;

    // How the process ends (KQDaemonRuntime::exitNow unless a test sets it).
    static void setExitHandler(std::function<void(int)> handler);

    // Main thread.
    bool shouldNotDieSuddenly() const { return shouldNotDieSuddenly_; }
    bool exitPending() const { return exitPending_; }
    const KQQueueRef& notificationQueue() const { return notificationQueue_; }
    const std::shared_ptr<XTDWatchSyncStateObserver>& watchSyncStateObserver() const { return watchSyncStateObserver_; }
    const std::shared_ptr<XTDSwitchAssertionManager>& switchAssertionManager() const { return switchAssertionManager_; }

protected:
    XTDaemon() = default;

private:
    void exitProcess(int status);

    std::shared_ptr<KQQIPCListener> toolListener_;
    std::shared_ptr<KQQIPCListener> progressListener_;
    std::shared_ptr<KQQIPCListener> clientListener_;
    KQQueueRef notificationQueue_;
    std::vector<std::shared_ptr<XTDSchedulerObserver>> loggers_;
    std::shared_ptr<XTDWatchSyncStateObserver> watchSyncStateObserver_;
    std::shared_ptr<XTDSyncRestrictionNotifier> syncRestrictionNotifier_;
    std::shared_ptr<XTDSwitchAssertionManager> switchAssertionManager_;
    std::shared_ptr<KQOSTransaction> syncingStayAliveTransaction_;  // notification queue
    bool shouldRelaunch_ = false;                                   // notification queue
    bool shouldNotDieSuddenly_ = false;                             // main
    bool exitPending_ = false;                                      // main
};
