#pragma once

// The loader of the developer sample health-records accounts. Only the class
// stands here, for the profile to hand out; the sample accounts work loads them.

#include <memory>

#include "platform/core/KQObject.h"

class QVClinicalSampleAccountsLoader : public KQObject {
    KQ_CLASS(QVClinicalSampleAccountsLoader, KQObject)

public:
    static std::shared_ptr<QVClinicalSampleAccountsLoader> init();

protected:
    QVClinicalSampleAccountsLoader() = default;
};
