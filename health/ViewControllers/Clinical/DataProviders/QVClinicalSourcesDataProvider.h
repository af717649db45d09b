#pragma once

// The health-records accounts as the record pages show them, over one
// health-records store. Only the initialiser and the store stand here; the
// clinical accounts work adds the accounts, logos and login sessions.

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/stores/health/XJAuthorization.h"

class QVClinicalSourcesDataProvider : public KQObject {
    KQ_CLASS(QVClinicalSourcesDataProvider, KQObject)

public:
    static std::shared_ptr<QVClinicalSourcesDataProvider> initWithHealthRecordsStore(
        std::shared_ptr<XJHealthRecordsStore> healthRecordsStore);
    // Unavailable: raises KQInvalidArgumentException.
    static std::shared_ptr<QVClinicalSourcesDataProvider> init();

    const std::shared_ptr<XJHealthRecordsStore>& healthRecordsStore() const { return healthRecordsStore_; }

protected:
    QVClinicalSourcesDataProvider() = default;

private:
    std::shared_ptr<XJHealthRecordsStore> healthRecordsStore_;
};
