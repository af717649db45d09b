#include "pass-agent/stores/QAWOutstandingPassDeletionStore.h"

#include <cmath>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/prefs/KQPreferences.h"

std::shared_ptr<QAWOutstandingPassDeletionStore> QAWOutstandingPassDeletionStore::sharedOutstandingDeletionStore() {
    return KQShared<QAWOutstandingPassDeletionStore>::get([] { return init(); });
}

std::shared_ptr<QAWOutstandingPassDeletionStore> QAWOutstandingPassDeletionStore::init() {
    auto store = std::shared_ptr<QAWOutstandingPassDeletionStore>(new QAWOutstandingPassDeletionStore());
    auto prefs = KQPreferences::sharedInstance();
    const KQValue records = prefs->valueForKey(QAFDefaultsDomain, QAFOutstandingDeletionsKey);
    if (records.isDictionary()) store->outstandingMessageRecords_ = records.dictionaryValue();
    const KQValue pending = prefs->valueForKey(QAFDefaultsDomain, QAFPendingDeletionsKey);
    if (pending.isArray()) store->pendingDeletionUniqueIDs_ = pending.arrayValue();

    std::weak_ptr<QAWOutstandingPassDeletionStore> weak = store;
    store->cleanupTimer_ = KQTimerSource::create(KQQueue::main(), KQClockKind::Uptime, 0, kCleanupInterval, 0);
    store->cleanupTimer_->setEventHandler([weak] {
        if (auto self = weak.lock()) self->_performCleanup();
    });
    store->cleanupTimer_->resume();
    return store;
}

QAWOutstandingPassDeletionStore::~QAWOutstandingPassDeletionStore() {
    if (cleanupTimer_) cleanupTimer_->cancel();
}

void QAWOutstandingPassDeletionStore::noteDeletionPendingForUniqueID(const std::string& uniqueID) {
    std::lock_guard lock(mutex_);
    pendingDeletionUniqueIDs_.add(uniqueID);
    _saveOutstandingRecordsLocked();
}

void QAWOutstandingPassDeletionStore::noteDeletionSentForUniqueIDMessageID(const std::string& uniqueID,
                                                                           const std::string& messageID) {
    std::lock_guard lock(mutex_);
    outstandingMessageRecords_.set(messageID, KQDictionary{{"messageID", messageID},
                                                           {"uniqueID", uniqueID},
                                                           {"deletionDate", KQDate::now().timeIntervalSinceReferenceDate()}});
    _saveOutstandingRecordsLocked();
}

void QAWOutstandingPassDeletionStore::noteDeliveryForMessageID(const std::string& messageID) {
    std::lock_guard lock(mutex_);
    outstandingMessageRecords_.remove(messageID);
    _saveOutstandingRecordsLocked();
}

void QAWOutstandingPassDeletionStore::notePassDatabaseReconciled() {
    std::lock_guard lock(mutex_);
    pendingDeletionUniqueIDs_.removeAll();
    _saveOutstandingRecordsLocked();
}

bool QAWOutstandingPassDeletionStore::isDeletionPendingForUniqueID(const std::string& uniqueID) const {
    std::lock_guard lock(mutex_);
    for (const auto& [key, record] : outstandingMessageRecords_) {
        if (!record.isDictionary()) continue;
        const KQValue id = record.dictionaryValue()["uniqueID"];
        if (id.isString() && id.stringValue() == uniqueID) return true;
    }
    return pendingDeletionUniqueIDs_.contains(uniqueID);
}

void QAWOutstandingPassDeletionStore::clearStore() {
    std::lock_guard lock(mutex_);
    outstandingMessageRecords_ = KQDictionary();
    _saveOutstandingRecordsLocked();
}

KQDictionary QAWOutstandingPassDeletionStore::outstandingMessageRecords() const {
    std::lock_guard lock(mutex_);
    return outstandingMessageRecords_;
}

KQArray QAWOutstandingPassDeletionStore::pendingDeletionUniqueIDs() const {
    std::lock_guard lock(mutex_);
    return pendingDeletionUniqueIDs_;
}

void QAWOutstandingPassDeletionStore::_saveOutstandingRecordsLocked() {
    auto prefs = KQPreferences::sharedInstance();
    prefs->setValueForKey(QAFDefaultsDomain, QAFOutstandingDeletionsKey, outstandingMessageRecords_);
    prefs->setValueForKey(QAFDefaultsDomain, QAFPendingDeletionsKey, pendingDeletionUniqueIDs_);
}

void QAWOutstandingPassDeletionStore::_performCleanup() {
    std::lock_guard lock(mutex_);
    const double now = KQDate::now().timeIntervalSinceReferenceDate();
    std::vector<KQValue> stale;
    for (const auto& [key, record] : outstandingMessageRecords_) {
        const KQValue date = record.isDictionary() ? record.dictionaryValue()["deletionDate"] : KQValue();
        if (!date.isNumber() || date.isBool() || std::fabs(date.doubleValue() - now) > kRecordLifetime)
            stale.push_back(key);
    }
    for (const KQValue& key : stale) outstandingMessageRecords_.remove(key);
    _saveOutstandingRecordsLocked();
}
