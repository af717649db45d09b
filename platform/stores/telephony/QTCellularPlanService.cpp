/*
 * Records each consent answer and hands the completion a scripted error. The singleton holds no
 * data itself: answers and error sit in one shared ServiceState, which the test functions reach
 * under the same lock.
 */
#include "platform/stores/telephony/QTCellularPlanService.h"

#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"

KQ_REGISTER_CLASS(QTCellularPlanService)

namespace {

struct ServiceState {
    std::mutex lock;
    KQErrorRef error;
    std::vector<QTCellularPlanServiceTesting::Consent> consents;
};

std::shared_ptr<ServiceState> state() {
    return KQShared<ServiceState>::get([] { return std::make_shared<ServiceState>(); });
}

}  // namespace

std::shared_ptr<QTCellularPlanService> QTCellularPlanService::sharedManager() {
    return KQShared<QTCellularPlanService>::get([] { return std::shared_ptr<QTCellularPlanService>(new QTCellularPlanService()); });
}

void QTCellularPlanService::userDidProvideConsentResponseForPlanIsRemoteCompletion(int64_t response,
                                                                                 const std::shared_ptr<KQCellularPlanItem>& plan,
                                                                                 bool isRemote,
                                                                                 std::function<void(KQErrorRef)> completion) {
    auto s = state();
    KQErrorRef error;
    {
        // Recording the answer and picking up the error under one lock keeps setConsentError from
        // slipping in between. The error is not cleared here, so later answers get it too until it
        // is replaced.
        std::lock_guard guard(s->lock);
        s->consents.push_back({response, plan, isRemote});
        error = s->error;
    }
    // The lock is released by now. The completion receives the error captured above even if the
    // script changes before it runs; an empty completion is skipped.
    if (completion) KQQueue::global()->async([completion = std::move(completion), error] { completion(error); });
}

void QTCellularPlanServiceTesting::setConsentError(KQErrorRef error) {
    auto s = state();
    std::lock_guard guard(s->lock);
    s->error = std::move(error);
}

std::vector<QTCellularPlanServiceTesting::Consent> QTCellularPlanServiceTesting::consents() {
    auto s = state();
    std::lock_guard guard(s->lock);
    return s->consents;
}
