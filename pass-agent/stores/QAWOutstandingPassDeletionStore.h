#pragma once

// Deletions of payment cards the watch has not yet confirmed: the unique IDs
// deleted since the last reconciliation with the watch, and the device-link
// messages carrying deletions that are not yet reported sent. Both live in
// the watch pass framework's preference domain and survive restarts.

#include <memory>
#include <mutex>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQTimerSource.h"

class QAWOutstandingPassDeletionStore : public KQObject {
    KQ_CLASS(QAWOutstandingPassDeletionStore, KQObject)

public:
    static constexpr double kCleanupInterval = 86400;
    static constexpr double kRecordLifetime = 604800;

    static std::shared_ptr<QAWOutstandingPassDeletionStore> sharedOutstandingDeletionStore();
    static std::shared_ptr<QAWOutstandingPassDeletionStore> init();
    ~QAWOutstandingPassDeletionStore() override;

    void noteDeletionPendingForUniqueID(const std::string& uniqueID);
    void noteDeletionSentForUniqueIDMessageID(const std::string& uniqueID, const std::string& messageID);
    void noteDeliveryForMessageID(const std::string& messageID);
    void notePassDatabaseReconciled();
    bool isDeletionPendingForUniqueID(const std::string& uniqueID) const;
    // Drops every message record; the pending list stays.
    void clearStore();

    KQDictionary outstandingMessageRecords() const;
    KQArray pendingDeletionUniqueIDs() const;

protected:
    QAWOutstandingPassDeletionStore() = default;

private:
    void _saveOutstandingRecordsLocked();
    void _performCleanup();

    mutable std::mutex mutex_;
    KQDictionary outstandingMessageRecords_;
    KQArray pendingDeletionUniqueIDs_;
    KQTimerSourceRef cleanupTimer_;
};
