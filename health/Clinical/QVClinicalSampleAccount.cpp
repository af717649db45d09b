/*
 * Registers the sample account classes and makes their instances through XJMakeObject, and builds
 * the error that the parser and the loader hand out when sample data is absent or malformed.
 */
#include "health/Clinical/QVClinicalSampleAccount.h"

#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJMakeObject.h"

KQ_REGISTER_CLASS(QVClinicalSampleAccountEntry)
KQ_REGISTER_CLASS(QVClinicalSampleAccountProviderGateway)
KQ_REGISTER_CLASS(QVClinicalSampleAccountProvider)
KQ_REGISTER_CLASS(QVClinicalSampleAccountDataBatch)
KQ_REGISTER_CLASS(QVClinicalSampleAccount)

std::shared_ptr<QVClinicalSampleAccountProviderGateway> QVClinicalSampleAccountProviderGateway::init() {
    return XJMakeObject<QVClinicalSampleAccountProviderGateway>();
}
std::shared_ptr<QVClinicalSampleAccountProvider> QVClinicalSampleAccountProvider::init() {
    return XJMakeObject<QVClinicalSampleAccountProvider>();
}
std::shared_ptr<QVClinicalSampleAccountDataBatch> QVClinicalSampleAccountDataBatch::init() {
    return XJMakeObject<QVClinicalSampleAccountDataBatch>();
}
std::shared_ptr<QVClinicalSampleAccount> QVClinicalSampleAccount::init() { return XJMakeObject<QVClinicalSampleAccount>(); }

// Domain and code are the same for each sample failure, so the description is the one thing that
// tells them apart.
KQErrorRef QVClinicalSampleAccountError(const std::string& description) {
    return KQError::make(XJErrorDomain, XJErrorCodeInvalidArgument, {{KQLocalizedDescriptionKey, KQValue(description)}});
}
