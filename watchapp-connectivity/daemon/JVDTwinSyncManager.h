#pragma once

// The complications stage of the initial paired sync: a session the
// coordinator begins is told to the watch (type 15) and completes on the
// watch's acknowledgement (type 16), or fails when the message cannot go.
// And the internal-build alert that asks for a bug report. Main queue only.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/kits/twinsync/XTYSyncCoordinator.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/launch/KQUserAlert.h"
#include "watchapp-connectivity/daemon/JVDNeighbours.h"
#include "watchapp-connectivity/monitor/JVDSystemMonitor.h"

inline constexpr const char JVDTwinSyncServiceName[] = "com.orvane.twinsync.wristlane.complications";

class JVDTwinSyncManager : public KQObject,
                           public JVDTwinSyncManaging,
                           public XTYSyncCoordinatorDelegate,
                           public JVDSystemObserver {
    KQ_CLASS(JVDTwinSyncManager, KQObject)

public:
    static std::shared_ptr<JVDTwinSyncManager> init();
    ~JVDTwinSyncManager() override;

    void syncCoordinatorBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>& coordinator,
                                         const std::shared_ptr<XTYServiceSyncSession>& session) override;
    void syncCoordinatorDidInvalidateSyncSession(const std::shared_ptr<XTYSyncCoordinator>&,
                                                 const std::shared_ptr<XTYServiceSyncSession>&) override {}

    void handleTwinSyncForComplicationsAckWithIdentifierSuccess(const std::string& identifier, bool success) override;
    bool handlePotentialTwinSyncForComplicationsFailedWithIdentifierError(const std::string& identifier,
                                                                         const KQErrorRef& error) override;
    std::string state() override;

    // Sessions begun before the monitor knew the watch go out once it does.
    bool systemObserverInitialSetUpComplete() override;
    std::string observerDescription() const override { return "JVDTwinSyncManager"; }

    size_t sessionCount() const { return identifiersToSyncSessions_.size(); }
    bool holdsTransaction() const { return syncTransaction_ != nullptr; }

protected:
    JVDTwinSyncManager() = default;

private:
    void beginOnMain(const std::shared_ptr<XTYServiceSyncSession>& session);
    void endTransactionOf(const std::string& identifier);

    std::shared_ptr<KQOSTransaction> syncTransaction_;
    std::string transactionSession_;
    std::shared_ptr<XTYSyncCoordinator> coordinator_;
    std::map<std::string, std::shared_ptr<XTYServiceSyncSession>> identifiersToSyncSessions_;
    std::vector<std::string> waitingForSetUp_;
};

// The bug tracker's component of this daemon: a setting of the daemon's
// domain "com.orvane.jvd" ("SnagbookComponentID"), "1234567" when unset.
inline constexpr const char JVDSnagbookComponentIDKey[] = "SnagbookComponentID";

class JVDSnagbookUserNotification {
public:
    static void showTapToSnagbookAlertWithMessageForSnagbookIdentifierOncePerBuild(const std::string& message,
                                                                                 const std::string& identifier,
                                                                                 bool oncePerBuild);
    using AlertCompletion = std::function<void(const std::shared_ptr<KQUserNotification>& alert, uint32_t responseFlags)>;
    // True when the alert could be shown; the completion runs on the main queue when it is answered.
    static bool showUserNotificationWithTitleMessageDefaultButtonTitleCancelButtonTitleWithCompletionBlock(
        const std::string& title, const std::string& message, const std::string& defaultButton,
        const std::string& cancelButton, AlertCompletion completion);
    // "tap-to-snagbook://new" with its eight query items, each value percent-encoded.
    static std::string bugReportURLForIdentifier(const std::string& identifier);
};

// The alerts part of the neighbours: once per build and identifier.
class JVDSnagbookAlerts : public JVDInternalAlerting {
public:
    void showInternalBugReportAlert(const std::string& identifier) override;
};
