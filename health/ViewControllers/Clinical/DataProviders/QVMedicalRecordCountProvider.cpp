#include "health/ViewControllers/Clinical/DataProviders/QVMedicalRecordCountProvider.h"

std::shared_ptr<QVMedicalRecordCountProvider> QVMedicalRecordCountProvider::initWithProfile(std::shared_ptr<QVProfile> profile) {
    auto provider = std::shared_ptr<QVMedicalRecordCountProvider>(new QVMedicalRecordCountProvider());
    provider->profile_ = std::move(profile);
    provider->clientQueue_ = KQQueue::serial("clientQueue");
    provider->countingQueue_ = KQQueue::serial("countingQueue");
    return provider;
}
