#include "health/Clinical/QVClinicalSampleAccountsLoader.h"

std::shared_ptr<QVClinicalSampleAccountsLoader> QVClinicalSampleAccountsLoader::init() {
    return std::shared_ptr<QVClinicalSampleAccountsLoader>(new QVClinicalSampleAccountsLoader());
}
