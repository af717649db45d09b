#pragma once

// The agent's pass sync road: reconciling the watch pass database with the
// phone's pass library or the payment pass directory, preparing and storing a
// pass for the watch, single changes, resyncs and the full and incremental
// syncs, the changes of either library, the watch's own requests and the
// paired-sync sessions. Everything runs on the main queue; longer work holds
// the agent's serial work queue until it has handed its messages on.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/core/KQValue.h"
#include "platform/devicelink/QLXService.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/kits/twinsync/XTYSyncCoordinator.h"
#include "platform/notify/KQNotificationCenter.h"

class QAFCompanionAgent;
class QAFWorkQueue;

// Posted (distributed, no object, empty user info) when the watch's payment passes may have changed.
inline constexpr const char* _QAFCompanionServerPaymentPassesChangedNotification =
    "_QAFCompanionServerPaymentPassesChangedNotification";
inline constexpr const char* QKPassLibraryUniqueIDUserInfoKey = "uniqueID";
inline constexpr const char* QKPassLibrarySettingsUserInfoKey = "settings";

class QAFCompanionPassSyncRoad {
public:
    using Done = std::function<void()>;
    using PassHandler = std::function<void(const std::shared_ptr<QKPass>&, Done)>;
    using RemovedHandler = std::function<void(const std::string&, Done)>;
    using PassTest = std::function<bool(const std::shared_ptr<QKPass>&)>;
    using PassAccessor = std::function<std::shared_ptr<QKPass>(const std::string&)>;
    using PreparedCompletion = std::function<void(const std::shared_ptr<QKPass>&, std::optional<KQData> previousManifestHash,
                                                  std::optional<KQData> libraryHash)>;

    void attach(std::weak_ptr<QAFCompanionAgent> agent) { agent_ = std::move(agent); }

    // Reconciliation. Handlers may be empty; the completion runs last.
    void reconcilePassesInDatabase(PassTest test, const std::set<std::string>& newPassUniqueIDs, PassAccessor accessor,
                                   PassHandler added, PassHandler updated, RemovedHandler removed, Done completion);
    void reconcileDatabaseWithPaymentPassDirectory(PassHandler added, PassHandler updated, RemovedHandler removed,
                                                   Done completion);
    void reconcileDatabaseWithCompanionPassLibrary(PassHandler added, PassHandler updated, RemovedHandler removed,
                                                   Done completion);
    size_t reconcileWorkQueueCount() const { return reconcileWorkQueues_.size(); }
    void checkHasCandidateRelevantPasses(Done completion);
    bool hasCandidateRelevantPasses() const { return hasCandidateRelevantPasses_; }

    // The paired watches' screens: the largest width and height (0 x 0 when none reports one), and the
    // scale of the last watch that reports one (2.0 when none does).
    static std::pair<double, double> trovikScreenSize();
    static double trovikScreenScale();

    // Preparing a pass.
    void addPassToDatabaseAndPrepareForTransmissionToTrovik(const std::shared_ptr<QKPass>& pass, bool isUpdate,
                                                    PreparedCompletion completion);

    // Single changes.
    void handleAddAndSendToTrovikForPass(const std::shared_ptr<QKPass>& pass, std::optional<uint32_t> syncID, Done completion);
    void handleUpdateAndSendToTrovikForPass(const std::shared_ptr<QKPass>& pass, std::optional<uint32_t> syncID, Done completion);
    void handleRemovalAndSendToTrovikForPassWithUniqueID(const std::string& uniqueID, std::optional<uint32_t> syncID,
                                                 Done completion);
    void handleCompanionPassAddedWithID(const std::string& uniqueID);
    void handleCompanionPassUpdatedWithID(const std::string& uniqueID);
    void handleCompanionPassRemovedWithID(const std::string& uniqueID);
    static bool shouldSyncPassFromCompanionPassLibrary(const std::shared_ptr<QKPass>& pass);

    // Resync and syncs.
    void resyncPassUniqueIDUpdatesAndRemovals(const std::set<std::string>& updates, const std::set<std::string>& removals,
                                              std::optional<uint32_t> resyncID, Done completion);
    void doFullSyncWithResyncID(std::optional<uint32_t> resyncID);
    void doSync();

    // Library changes.
    void handleCompanionPassLibraryChanged(const KQNotification& notification);
    // The companion payment-pass database announced a change: its clients are told in any case.
    void handleCompanionPaymentPassDatabaseChanged(const KQNotification& notification);
    void handleCompanionPaymentPassDatabaseChangedBroadcastUnconditionally(bool unconditionally);
    void handleTandemlinkDatabaseChanged();

    // The watch's requests.
    void handleTrovikInitiatedAddPassRequest(const QLXProtobufRef& envelope);
    void handleTrovikInitiatedDeletePassRequest(const QLXProtobufRef& envelope);
    void handleTrovikReceivedNewLibraryHashRequest(const QLXProtobufRef& envelope);

    // Paired-sync sessions.
    void beginSyncSession(const std::shared_ptr<XTYServiceSyncSession>& session);
    void syncRestrictionChanged();

private:
    std::shared_ptr<QAFCompanionAgent> agent() const { return agent_.lock(); }
    std::shared_ptr<XTYServiceSyncSession> activeSession() const;
    // Runs `work` on the agent's work queue while the agent lives; the work calls its completion.
    void performWhileAgentLives(
        std::function<void(const std::shared_ptr<QAFCompanionAgent>& agent, std::function<void()> done)> work);
    // A pass the companion's library added or changed: the reminders hear of an activated card and the
    // demo copier of the pass; false (logged) when it is not one the watch keeps.
    static bool noteCompanionPassToSync(QAFCompanionAgent& agent, const std::shared_ptr<QKPass>& pass,
                                        const std::string& uniqueID);

    std::weak_ptr<QAFCompanionAgent> agent_;
    std::set<std::shared_ptr<QAFWorkQueue>> reconcileWorkQueues_;
    bool hasCandidateRelevantPasses_ = false;
};

// A random unsigned 32-bit number from the system's secure source.
uint32_t QAFRandomSyncID();
