#include "pass-agent/agent/QAFCompanionAgentComponents.h"

#include <mutex>

#include "platform/kits/passes/QAFLogging.h"


namespace {

struct Journal {
    std::mutex mutex;
    std::vector<std::string> entries;
};

Journal& journal() {
    static Journal* j = new Journal;
    return *j;
}

}  // namespace

std::vector<std::string> QAFStandInJournal() {
    std::lock_guard lock(journal().mutex);
    return journal().entries;
}

void QAFStandInClearJournal() {
    std::lock_guard lock(journal().mutex);
    journal().entries.clear();
}

void QAFStandInRecord(std::string entry) {
    QAFNotice(QAFLogGeneral(), "Stand-in call: %{public}@", entry);
    std::lock_guard lock(journal().mutex);
    journal().entries.push_back(std::move(entry));
}

std::shared_ptr<QAFRemoteAdminConnectionServiceAgent>
QAFRemoteAdminConnectionServiceAgent::initWithCompanionPaymentPassDatabase(
    std::shared_ptr<QAWCompanionPaymentPassDatabase> database) {
    (void)database;
    QAFStandInRecord("QAFRemoteAdminConnectionServiceAgent init");
    return std::make_shared<QAFRemoteAdminConnectionServiceAgent>();
}

bool QAFRemoteAdminConnectionServiceAgent::webServiceNeedsConfiguration() {
    QAFStandInRecord("QAFRemoteAdminConnectionServiceAgent webServiceNeedsConfiguration");
    return false;
}

void QAFRemoteAdminConnectionServiceAgent::configurePaymentServiceWithCompletion(std::function<void(bool)> completion) {
    QAFStandInRecord("QAFRemoteAdminConnectionServiceAgent configurePaymentService");
    if (completion) completion(false);
}

void QAFRemoteAdminConnectionServiceAgent::handlePaymentOptionsDefaultsChanged() {
    QAFStandInRecord("QAFRemoteAdminConnectionServiceAgent handlePaymentOptionsDefaultsChanged");
}

std::shared_ptr<QAWCompanionPeerPaymentStatusObserver>
QAWCompanionPeerPaymentStatusObserver::initWithRemoteAdminConnectionServiceAgent(
    std::shared_ptr<QAFRemoteAdminConnectionServiceAgent> agent) {
    (void)agent;
    QAFStandInRecord("QAWCompanionPeerPaymentStatusObserver init");
    return std::make_shared<QAWCompanionPeerPaymentStatusObserver>();
}

void QAWCompanionPeerPaymentStatusObserver::handleCompanionPeerPaymentWebServiceContextChanged() {
    QAFStandInRecord("QAWCompanionPeerPaymentStatusObserver handleCompanionPeerPaymentWebServiceContextChanged");
}

bool QAWWatchPassLibraryService::shouldAcceptNewConnection(const std::shared_ptr<KQQIPCConnection>& connection) {
    (void)connection;
    QAFStandInRecord("QAWWatchPassLibraryService refused");
    return false;
}

void QAFRelevantPasses::handleRelevantPassesDidChange(const KQNotification& notification) {
    QAFStandInRecord("QAFRelevantPasses handleRelevantPassesDidChange " + notification.name);
}

void QAFRelevantPasses::handleBulletinWillSendToWatchWithSectionID(const std::string& sectionID) {
    QAFStandInRecord("QAFRelevantPasses handleBulletinWillSendToWatch " + sectionID);
}

void QAFRelevantPasses::fetchRelevantPassesAndNotifyWatch() {
    QAFStandInRecord("QAFRelevantPasses fetchRelevantPassesAndNotifyWatch");
}

std::shared_ptr<QAWDemoModePassCopier> QAWDemoModePassCopier::initWithCompanionPaymentPassDatabase(
    std::shared_ptr<QAWCompanionPaymentPassDatabase> database) {
    (void)database;
    QAFStandInRecord("QAWDemoModePassCopier init");
    return std::make_shared<QAWDemoModePassCopier>();
}

std::shared_ptr<QAWCompanionPassSyncService> QAWCompanionPassSyncService::initWithCompanionPaymentPassDatabase(
    std::shared_ptr<QAWCompanionPaymentPassDatabase> database) {
    (void)database;
    QAFStandInRecord("QAWCompanionPassSyncService init");
    return std::make_shared<QAWCompanionPassSyncService>();
}

void QAWCompanionPassSyncService::start() { QAFStandInRecord("QAWCompanionPassSyncService start"); }
void QAWCompanionPassSyncService::handlePassLibraryChanged() {
    QAFStandInRecord("QAWCompanionPassSyncService handlePassLibraryChanged");
}
void QAWCompanionPassSyncService::initiateSync() { QAFStandInRecord("QAWCompanionPassSyncService initiateSync"); }
void QAWCompanionPassSyncService::setDropAllMessages(bool drop) {
    QAFStandInRecord(std::string("QAWCompanionPassSyncService setDropAllMessages ") + (drop ? "YES" : "NO"));
}
void QAWCompanionPassSyncService::detach() { QAFStandInRecord("QAWCompanionPassSyncService detach"); }

void QAFRemoteAdminConnectionServiceAgent::updateRegionSupportIfNecessary() {
    QAFStandInRecord("QAFRemoteAdminConnectionServiceAgent updateRegionSupportIfNecessary");
}
void QAFRemoteAdminConnectionServiceAgent::handleCompanionMigration() {
    QAFStandInRecord("QAFRemoteAdminConnectionServiceAgent handleCompanionMigration");
}
void QAFRemoteAdminConnectionServiceAgent::deprovisionPass(const std::string& uniqueID) {
    QAFStandInRecord("QAFRemoteAdminConnectionServiceAgent deprovisionPass " + uniqueID);
}
void QAFRemoteAdminConnectionServiceAgent::handleTrovikAddedPaymentPass(const std::string& uniqueID) {
    QAFStandInRecord("QAFRemoteAdminConnectionServiceAgent handleTrovikAddedPaymentPass " + uniqueID);
}
void QAWDemoModePassCopier::performFullSyncWithPassLibrary() {
    QAFStandInRecord("QAWDemoModePassCopier performFullSyncWithPassLibrary");
}
void QAWDemoModePassCopier::noteCompanionPassAddedOrUpdated(const std::string& uniqueID) {
    QAFStandInRecord("QAWDemoModePassCopier noteCompanionPassAddedOrUpdated " + uniqueID);
}
void QAWCompanionPassSyncService::handleSettingsChangedForPassWithUniqueID(uint32_t settings, const std::string& uniqueID) {
    QAFStandInRecord("QAWCompanionPassSyncService handleSettingsChanged " + std::to_string(settings) + " " + uniqueID);
}
void QAWCompanionPassSyncService::handleCatalogChanged(const std::shared_ptr<QKCatalog>& catalog) {
    (void)catalog;
    QAFStandInRecord("QAWCompanionPassSyncService handleCatalogChanged");
}
void QAFRemoteAdminConnectionServiceAgent::handleDeletionForPaymentPassWithUniqueID(
    const std::string& uniqueID, std::function<void(bool, KQErrorRef)> completion) {
    QAFStandInRecord("QAFRemoteAdminConnectionServiceAgent handleDeletionForPaymentPass " + uniqueID);
    if (completion) completion(true, nullptr);
}
void QAFRemoteAdminConnectionServiceAgent::handleDeletePaymentTransactionWithIdentifier(const std::string& transactionIdentifier,
                                                                                       const std::string& uniqueID) {
    QAFStandInRecord("QAFRemoteAdminConnectionServiceAgent handleDeletePaymentTransaction " + transactionIdentifier + " " +
                     uniqueID);
}
void QAFRemoteAdminConnectionServiceAgent::handlePreferredAIDForPassWithUniqueID(
    const std::string& applicationIdentifier, const std::string& uniqueID,
    std::function<void(bool, std::optional<std::string>)> completion) {
    QAFStandInRecord("QAFRemoteAdminConnectionServiceAgent handlePreferredAID " + applicationIdentifier + " " + uniqueID);
    if (completion) completion(true, applicationIdentifier);
}
void QAFRemoteAdminConnectionServiceAgent::initiateConsistencyCheckWithCompletion(std::function<void()> completion) {
    QAFStandInRecord("QAFRemoteAdminConnectionServiceAgent initiateConsistencyCheck");
    if (completion) completion();
}
void QAFRemoteAdminConnectionServiceAgent::redownloadAllPaymentPassesWithCompletion(std::function<void()> completion) {
    QAFStandInRecord("QAFRemoteAdminConnectionServiceAgent redownloadAllPaymentPasses");
    if (completion) completion();
}
void QAFRemoteAdminConnectionServiceAgent::markAllAppletsForDeletionWithCompletion(
    std::function<void(bool, KQErrorRef)> completion) {
    QAFStandInRecord("QAFRemoteAdminConnectionServiceAgent markAllAppletsForDeletion");
    if (completion) completion(false, nullptr);
}
void QAFRemoteAdminConnectionServiceAgent::retrieveTransactionsForPassWithUniqueID(const std::string& uniqueID) {
    QAFStandInRecord("QAFRemoteAdminConnectionServiceAgent retrieveTransactionsForPass " + uniqueID);
}
void QAFRemoteAdminConnectionServiceAgent::handlePendingUnpairingWithCompletion(std::function<void()> completion) {
    QAFStandInRecord("QAFRemoteAdminConnectionServiceAgent handlePendingUnpairing");
    if (completion) completion();
}
void QAFRemoteAdminConnectionServiceAgent::handlePendingNimbrelSignoutWithCompletion(std::function<void()> completion) {
    QAFStandInRecord("QAFRemoteAdminConnectionServiceAgent handlePendingNimbrelSignout");
    if (completion) completion();
}
