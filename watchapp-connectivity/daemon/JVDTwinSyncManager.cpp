/*
 * Runs paired-sync sessions for complications and shows the internal bug-report alert. A session
 * begun by the coordinator is moved to the main queue, filed by identifier and announced to the
 * watch, at once or when the initial set-up is complete. The watch's acknowledgement or a send
 * failure then comes back with the same identifier and ends the session. One transaction is held
 * for the session begun last. The alert code is separate: it builds a report address, shows a
 * notification and remembers the build it was shown on.
 */
#include "watchapp-connectivity/daemon/JVDTwinSyncManager.h"

#include "platform/core/KQFormat.h"
#include "platform/core/KQURL.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/prefs/KQUserDefaults.h"
#include "watchapp-connectivity/daemon/WristlaneDaemon.h"
#include "watchapp-connectivity/monitor/JVDLogging.h"

namespace {

KQLogHandle logger() { return JVDLogDaemon(); }

}  // namespace

// The delegate and observer are registered here and not in the constructor, because both need the
// shared_ptr that owns the manager.
std::shared_ptr<JVDTwinSyncManager> JVDTwinSyncManager::init() {
    auto manager = std::shared_ptr<JVDTwinSyncManager>(new JVDTwinSyncManager());
    manager->coordinator_ = XTYSyncCoordinator::syncCoordinatorWithServiceName(JVDTwinSyncServiceName);
    manager->coordinator_->setDelegate(manager);
    JVDSystemMonitor::sharedSystemMonitor()->addObserver(manager);
    return manager;
}

JVDTwinSyncManager::~JVDTwinSyncManager() {
    if (coordinator_) coordinator_->invalidate();
}

void JVDTwinSyncManager::syncCoordinatorBeginSyncSession(const std::shared_ptr<XTYSyncCoordinator>&,
                                                         const std::shared_ptr<XTYServiceSyncSession>& session) {
    // The coordinator calls on its own queue; the table lives on the main queue.
    std::weak_ptr<JVDTwinSyncManager> weak = std::static_pointer_cast<JVDTwinSyncManager>(shared_from_this());
    KQQueue::main()->async([weak, session] {
        if (auto self = weak.lock()) self->beginOnMain(session);
    });
}

void JVDTwinSyncManager::beginOnMain(const std::shared_ptr<XTYServiceSyncSession>& session) {
    // A session without an identifier of its own gets a random one. The same text serves as table
    // key, transaction name and message identifier, which lets the watch's answer be matched.
    auto uuid = session->options() ? session->options()->sessionIdentifier() : std::nullopt;
    const std::string identifier = uuid ? uuid->UUIDString() : KQUUID::random().UUIDString();
    KQLogDefault(logger(), "begin sync session %{public}@", identifier);
    identifiersToSyncSessions_[identifier] = session;
    // One transaction is held at a time. The new one is created before the assignment drops the
    // old one, so there is no gap between them.
    syncTransaction_ = KQOSTransaction::create(std::string(JVDTwinSyncServiceName) + "-" + identifier);
    transactionSession_ = identifier;
    // A coordinator that woke the daemon would otherwise find no watch yet and fail at once.
    if (!JVDSystemMonitor::sharedSystemMonitor()->initialSetUpComplete()) {
        // Already filed in the table and holding its transaction; just the message to the watch is
        // put off until systemObserverInitialSetUpComplete.
        waitingForSetUp_.push_back(identifier);
        return;
    }
    WristlaneDaemon::sharedDaemon()->sendTwinSyncForComplicationsStartedWithIdentifier(identifier);
}

bool JVDTwinSyncManager::systemObserverInitialSetUpComplete() {
    // The list is taken out first, so a session that begins during the sends cannot disturb the
    // loop. Identifiers no longer in the table are skipped.
    auto waiting = std::move(waitingForSetUp_);
    waitingForSetUp_.clear();
    for (const auto& identifier : waiting)
        if (identifiersToSyncSessions_.count(identifier))
            WristlaneDaemon::sharedDaemon()->sendTwinSyncForComplicationsStartedWithIdentifier(identifier);
    return true;
}

// Ends the transaction only if it belongs to this session. Example: A begins, then B; the
// transaction is now B's, so A's end changes nothing and B's end releases it.
void JVDTwinSyncManager::endTransactionOf(const std::string& identifier) {
    // The session's keep-alive ends with it.
    if (transactionSession_ == identifier) {
        syncTransaction_.reset();
        transactionSession_.clear();
    }
}

void JVDTwinSyncManager::handleTwinSyncForComplicationsAckWithIdentifierSuccess(const std::string& identifier,
                                                                               bool success) {
    auto it = identifiersToSyncSessions_.find(identifier);
    if (it == identifiersToSyncSessions_.end()) {
        KQLogError(logger(), "unknown sync session identifier %{public}@", identifier);
        return;
    }
    // Copied out of the table so the session outlives its entry, which is erased after it has been
    // told the outcome.
    auto session = it->second;
    if (success) {
        KQLogDefault(logger(), "%{public}@ sync completed", identifier);
        session->syncDidComplete();
    } else {
        KQLogDefault(logger(), "%{public}@ sync failed or got cancelled", identifier);
        // The acknowledgement carries just a success flag, so there is no error to pass on.
        session->syncDidFailWithError(nullptr);
    }
    identifiersToSyncSessions_.erase(identifier);
    endTransactionOf(identifier);
}

// Returns false for an identifier that is not in the table, which tells the caller that the failed
// send was not one of these sessions.
bool JVDTwinSyncManager::handlePotentialTwinSyncForComplicationsFailedWithIdentifierError(const std::string& identifier,
                                                                                         const KQErrorRef& error) {
    auto it = identifiersToSyncSessions_.find(identifier);
    if (it == identifiersToSyncSessions_.end()) return false;
    KQLogDefault(logger(), "%{public}@ sync failed or got cancelled", identifier);
    auto session = it->second;
    session->syncDidFailWithError(error);
    // The watch may still answer a message whose send was reported failed: the session waits in the
    // table for that acknowledgement, which the coordinator ignores for a session it has ended.
    endTransactionOf(identifier);
    return true;
}

// A session whose send failed is still listed here until its acknowledgement arrives.
std::string JVDTwinSyncManager::state() {
    KQDictionary sessions;
    for (const auto& [id, session] : identifiersToSyncSessions_) sessions.set(id, KQValue(session));
    return std::string(className()) + "\n-------------\n" + KQFormat("Coordinator: %@", coordinator_) +
           KQFormat("Sync Session Identifiers To Sync Sessions: %@", sessions);
}

// ---- the internal alert

std::string JVDSnagbookUserNotification::bugReportURLForIdentifier(const std::string& identifier) {
    auto component = KQUserDefaults::initWithSuiteName(JVDPrivateEntitlementsDomain)->stringForKey(JVDSnagbookComponentIDKey);
    const std::pair<const char*, std::string> items[] = {
        {"ComponentID", component.value_or("1234567")},
        {"ComponentName", "Wristlane"},
        {"ComponentVersion", "all"},
        {"AutoDiagnostics", "phone,watch"},
        {"Classification", "Serious Bug"},
        {"Reproducibility", "I Didn't Try"},
        {"Description", KQFormat("User hit <snag://problem/%@>", identifier)},
        {"Title", KQFormat("Wristlane detected problem %@", identifier)},
    };
    std::string url = "tap-to-snagbook://new?";
    bool first = true;
    for (const auto& [name, value] : items) {
        if (!first) url += '&';
        // Only values are percent-encoded: the names are fixed plain words, while a value may hold
        // spaces, "&" or the identifier's own characters.
        url += std::string(name) + '=' + KQURL::percentEncodeQueryValue(value);
        first = false;
    }
    return url;
}

// Returns true once the alert exists, not once it is answered. When it cannot be created the
// result is false and the completion is not called.
bool JVDSnagbookUserNotification::showUserNotificationWithTitleMessageDefaultButtonTitleCancelButtonTitleWithCompletionBlock(
    const std::string& title, const std::string& message, const std::string& defaultButton,
    const std::string& cancelButton, AlertCompletion completion) {
    KQDictionary options{{KQUserNotificationAlertHeaderKey, title},
                         {KQUserNotificationAlertMessageKey, message},
                         {KQUserNotificationDefaultButtonTitleKey, defaultButton},
                         {KQUserNotificationAlternateButtonTitleKey, cancelButton},
                         {KQUserNotificationAlertTopMostKey, true},
                         {"UAUserNotificationDismissOnLock", false},
                         {"UAUserNotificationDontDismissOnUnlock", true},
                         {"UAUserNotificationAllowLockscreenDismissalKey", false},
                         // The alert service reads its own key for surviving an unlock.
                         {KQUserNotificationKeepOnUnlockKey, true}};
    int32_t error = 0;
    auto alert = KQUserNotification::create(0, KQUserNotificationPlainAlertLevel, options, &error);
    if (!alert) return false;
    // The main queue never waits for the user: the answer comes to the handler.
    std::shared_ptr<KQUserNotification> held = std::move(alert);
    // The handler owns the alert it is set on, which keeps the alert alive until the user answers.
    // Resetting held afterwards breaks that circle; mutable is what allows the reset.
    held->setResponseHandler([held, completion](uint32_t flags) mutable {
        if (completion) completion(held, flags);
        held.reset();
    });
    return true;
}

void JVDSnagbookUserNotification::showTapToSnagbookAlertWithMessageForSnagbookIdentifierOncePerBuild(
    const std::string& message, const std::string& identifier, bool oncePerBuild) {
    const std::string build = KQDeviceAnswers::copyAnswer("BuildVersion").stringValue();
    const std::string key = KQFormat("snag_%@", identifier);
    auto defaults = KQUserDefaults::standardUserDefaults();
    // Example: if "snag_x" holds the current build, the alert for x is skipped; after a system
    // update the stored build differs and it shows again.
    if (oncePerBuild && defaults->stringForKey(key) == build) return;
    const bool shown = showUserNotificationWithTitleMessageDefaultButtonTitleCancelButtonTitleWithCompletionBlock(
        "Wristlane Detected A Problem", message, "File a bug", "Dismiss", [identifier](const std::shared_ptr<KQUserNotification>&, uint32_t flags) {
            // Zero in the button bits means the default button, "File a bug". Any other answer
            // leaves without opening the report. The identifier is captured by value because the
            // answer comes after this function has returned.
            if ((flags & KQUserNotificationButtonMask) != 0) return;
            KQApplicationLauncher::openURL(JVDSnagbookUserNotification::bugReportURLForIdentifier(identifier), {},
                                           nullptr);
        });
    // An alert that could not be shown is not recorded, so the next call tries again. One that was
    // shown is recorded right away, even if the user never answers it.
    if (!shown) return;
    defaults->setObjectForKey(KQValue(build), key);
    defaults->synchronize();
}

// Passes true for once per build, so repeated reports of one identifier raise a single alert on a
// build, while different identifiers are counted apart.
void JVDSnagbookAlerts::showInternalBugReportAlert(const std::string& identifier) {
    JVDSnagbookUserNotification::showTapToSnagbookAlertWithMessageForSnagbookIdentifierOncePerBuild(
        KQFormat("Wristlane hit a known problem (%@). Please file a bug.", identifier), identifier, true);
}
