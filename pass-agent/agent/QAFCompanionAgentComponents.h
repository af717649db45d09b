#pragma once

// The agent's components whose behaviour is still to come, each reduced to
// the calls the central object makes. Until their work lands they only note
// each call in a process-wide journal (the test face) and answer the least
// that keeps the agent running; the real ones replace these classes under
// the same names.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pass-agent/bulletins/QAWBulletinManager.h"
#include "pass-agent/bulletins/QAWCardSetupReminderNotificationScheduler.h"
#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"
#include "platform/devicelink/QLXService.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/twinsync/XTYSyncCoordinator.h"
#include "platform/notify/KQNotificationCenter.h"

class QAWCompanionPaymentPassDatabase;
class QKCatalog;

// Every call of a stand-in, "<class> <call>[ <argument>]", in order (each
// also logged as "Notice: Stand-in call: <entry>").
std::vector<std::string> QAFStandInJournal();
void QAFStandInClearJournal();
void QAFStandInRecord(std::string entry);

// Remote secure-element administration and peer payment (issue 138).
class QAFRemoteAdminConnectionServiceAgent {
public:
    static std::shared_ptr<QAFRemoteAdminConnectionServiceAgent> initWithCompanionPaymentPassDatabase(
        std::shared_ptr<QAWCompanionPaymentPassDatabase> database);
    // Whether the payment web service still needs configuring (never, yet).
    bool webServiceNeedsConfiguration();
    void configurePaymentServiceWithCompletion(std::function<void(bool)> completion);
    void handlePaymentOptionsDefaultsChanged();
    void updateRegionSupportIfNecessary();
    void handleCompanionMigration();
    void deprovisionPass(const std::string& uniqueID);
    // Takes an incoming payment pass like a downloaded one.
    void handleTrovikAddedPaymentPass(const std::string& uniqueID);
    // What the client service asks; each completion runs at once with success.
    void handleDeletionForPaymentPassWithUniqueID(const std::string& uniqueID,
                                                  std::function<void(bool success, KQErrorRef error)> completion);
    void handleDeletePaymentTransactionWithIdentifier(const std::string& transactionIdentifier, const std::string& uniqueID);
    void handlePendingUnpairingWithCompletion(std::function<void()> completion);
    void initiateConsistencyCheckWithCompletion(std::function<void()> completion);
    void redownloadAllPaymentPassesWithCompletion(std::function<void()> completion);
    // Answers NO without an error: there is no secure element to clear yet.
    void markAllAppletsForDeletionWithCompletion(std::function<void(bool, KQErrorRef)> completion);
    void retrieveTransactionsForPassWithUniqueID(const std::string& uniqueID);
    // Answers that the watch took the AID.
    void handlePreferredAIDForPassWithUniqueID(const std::string& applicationIdentifier, const std::string& uniqueID,
                                               std::function<void(bool, std::optional<std::string>)> completion);
    void handlePendingNimbrelSignoutWithCompletion(std::function<void()> completion);
};

class QAWCompanionPeerPaymentStatusObserver {
public:
    static std::shared_ptr<QAWCompanionPeerPaymentStatusObserver> initWithRemoteAdminConnectionServiceAgent(
        std::shared_ptr<QAFRemoteAdminConnectionServiceAgent> agent);
    void handleCompanionPeerPaymentWebServiceContextChanged();
};

// The watch pass-library service (issue 140): until then it refuses every connection.
class QAWWatchPassLibraryService {
public:
    bool shouldAcceptNewConnection(const std::shared_ptr<KQQIPCConnection>& connection);
};

// Relevant passes, the demo-mode copier and the standalone watch's pass sync
// engine (issue 140).
class QAFRelevantPasses {
public:
    void handleRelevantPassesDidChange(const KQNotification& notification);
    void handleBulletinWillSendToWatchWithSectionID(const std::string& sectionID);
    void fetchRelevantPassesAndNotifyWatch();
};

class QAWDemoModePassCopier {
public:
    static std::shared_ptr<QAWDemoModePassCopier> initWithCompanionPaymentPassDatabase(
        std::shared_ptr<QAWCompanionPaymentPassDatabase> database);
    void performFullSyncWithPassLibrary();
    void noteCompanionPassAddedOrUpdated(const std::string& uniqueID);
};

class QAWCompanionPassSyncService {
public:
    static std::shared_ptr<QAWCompanionPassSyncService> initWithCompanionPaymentPassDatabase(
        std::shared_ptr<QAWCompanionPaymentPassDatabase> database);
    void start();
    void handlePassLibraryChanged();
    void initiateSync();
    void handleSettingsChangedForPassWithUniqueID(uint32_t settings, const std::string& uniqueID);
    void handleCatalogChanged(const std::shared_ptr<QKCatalog>& catalog);
    void setDropAllMessages(bool drop);
    // No delegate and no data source any more.
    void detach();
};
