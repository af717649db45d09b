#pragma once

// The telephony framework's cellular plan service, as far as the setup
// pages use it: the user's consent answer for a plan. The completion runs
// once on a global queue with the scripted error or nil; answers are recorded.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/device/KQCellularPlan.h"

inline constexpr const char QTCellularPlanErrorDomain[] = "QTCellularPlanErrorDomain";

class QTCellularPlanService : public KQObject {
    KQ_CLASS(QTCellularPlanService, KQObject)

public:
    static std::shared_ptr<QTCellularPlanService> sharedManager();
    void userDidProvideConsentResponseForPlanIsRemoteCompletion(int64_t response, const std::shared_ptr<KQCellularPlanItem>& plan,
                                                                bool isRemote, std::function<void(KQErrorRef)> completion);

protected:
    QTCellularPlanService() = default;
};

namespace QTCellularPlanServiceTesting {
struct Consent {
    int64_t response;
    std::shared_ptr<KQCellularPlanItem> plan;
    bool isRemote;
};
void setConsentError(KQErrorRef error);
std::vector<Consent> consents();
}  // namespace QTCellularPlanServiceTesting
