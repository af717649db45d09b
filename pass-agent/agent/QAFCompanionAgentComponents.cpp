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

void QAWCompanionPassSyncService::handleSettingsChangedForPassWithUniqueID(uint32_t settings, const std::string& uniqueID) {
    QAFStandInRecord("QAWCompanionPassSyncService handleSettingsChanged " + std::to_string(settings) + " " + uniqueID);
}
void QAWCompanionPassSyncService::handleCatalogChanged(const std::shared_ptr<QKCatalog>& catalog) {
    (void)catalog;
    QAFStandInRecord("QAWCompanionPassSyncService handleCatalogChanged");
}
