#pragma once

// One app's authorization for one data type as a page shows it: the status
// may change on the page while the store's record keeps what the app asked for.

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/stores/health/XJHealthStore.h"

class QVAuthorizationRecord : public KQObject {
    KQ_CLASS(QVAuthorizationRecord, KQObject)

public:
    static std::shared_ptr<QVAuthorizationRecord> initWithInternalAuthorizationRecord(XJAuthorizationRecordRef record);
    // Unavailable: raises KQInvalidArgumentException.
    static std::shared_ptr<QVAuthorizationRecord> init();

    const XJAuthorizationRecordRef& internalAuthorizationRecord() const { return record_; }
    bool requestedSharing() const { return record_ && record_->requestedSharing(); }
    bool requestedReading() const { return record_ && record_->requestedReading(); }
    // The copy the page changes; the store is not touched.
    int64_t status() const { return status_; }
    void setStatus(int64_t status) { status_ = status; }

protected:
    QVAuthorizationRecord() = default;

private:
    XJAuthorizationRecordRef record_;
    int64_t status_ = 0;
};
