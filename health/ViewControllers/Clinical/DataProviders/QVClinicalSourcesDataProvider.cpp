#include "health/ViewControllers/Clinical/DataProviders/QVClinicalSourcesDataProvider.h"

#include "platform/core/KQException.h"

std::shared_ptr<QVClinicalSourcesDataProvider> QVClinicalSourcesDataProvider::initWithHealthRecordsStore(
    std::shared_ptr<XJHealthRecordsStore> healthRecordsStore) {
    auto provider = std::shared_ptr<QVClinicalSourcesDataProvider>(new QVClinicalSourcesDataProvider());
    provider->healthRecordsStore_ = std::move(healthRecordsStore);
    return provider;
}

std::shared_ptr<QVClinicalSourcesDataProvider> QVClinicalSourcesDataProvider::init() {
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", "init", "QVClinicalSourcesDataProvider");
}
