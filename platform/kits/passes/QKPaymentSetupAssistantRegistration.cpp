#include "platform/kits/passes/QKPaymentSetupAssistantRegistration.h"

#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"

KQ_REGISTER_CLASS(QKPaymentWebService)
KQ_REGISTER_CLASS(QKPaymentSetupAssistantRegistrationViewController)

namespace {

struct RegistrationScript {
    std::mutex lock;
    QKPaymentSetupTesting::Preflight preflight = QKPaymentSetupTesting::Preflight::Succeeds;
    bool needsToRun = true;
    uint64_t requirements = 0;
    int preflights = 0;
    int made = 0;
    std::vector<std::function<void(bool)>> held;
};

std::shared_ptr<RegistrationScript> script() {
    return KQShared<RegistrationScript>::get([] { return std::make_shared<RegistrationScript>(); });
}

void answerOnAnotherQueue(std::function<void(bool)> completion, bool success) {
    KQQueue::global()->async([completion = std::move(completion), success] { completion(success); });
}

}  // namespace

std::shared_ptr<QKPaymentWebService> QKPaymentWebService::init() {
    return std::shared_ptr<QKPaymentWebService>(new QKPaymentWebService());
}

std::shared_ptr<QKPaymentWebService> QKPaymentSetupAssistantRegistrationViewController::defaultWebServiceForContext(
    int64_t context) {
    auto service = QKPaymentWebService::init();
    service->context_ = context;
    return service;
}

bool QKPaymentSetupAssistantRegistrationViewController::zizaziSetupAssistantNeedsToRunReturningRequirements(
    uint64_t* requirements) {
    auto s = script();
    std::lock_guard guard(s->lock);
    if (requirements) *requirements = s->requirements;
    return s->needsToRun;
}

std::shared_ptr<QKPaymentSetupAssistantRegistrationViewController>
QKPaymentSetupAssistantRegistrationViewController::init() {
    return std::shared_ptr<QKPaymentSetupAssistantRegistrationViewController>(
        new QKPaymentSetupAssistantRegistrationViewController());
}

std::shared_ptr<QKPaymentSetupAssistantRegistrationViewController>
QKPaymentSetupAssistantRegistrationViewController::initWithPaymentWebServiceContextDelegate(
    std::shared_ptr<QKPaymentWebService> webService, int64_t context,
    std::weak_ptr<QKPaymentSetupViewControllerDelegate> delegate) {
    auto controller = init();
    controller->_initWithLayoutNameBundle(std::nullopt, nullptr);
    controller->webService_ = std::move(webService);
    controller->context_ = context;
    controller->delegate_ = std::move(delegate);
    auto s = script();
    std::lock_guard guard(s->lock);
    ++s->made;
    return controller;
}

void QKPaymentSetupAssistantRegistrationViewController::preflightWithCompletion(std::function<void(bool)> completion) {
    auto s = script();
    QKPaymentSetupTesting::Preflight preflight;
    {
        std::lock_guard guard(s->lock);
        ++s->preflights;
        preflight = s->preflight;
        if (preflight == QKPaymentSetupTesting::Preflight::Held) {
            if (completion) s->held.push_back(std::move(completion));
            return;
        }
    }
    if (completion) answerOnAnotherQueue(std::move(completion), preflight == QKPaymentSetupTesting::Preflight::Succeeds);
}

void QKPaymentSetupAssistantRegistrationViewController::_terminateSetupFlowForTesting() {
    if (auto delegate = delegate_.lock()) delegate->viewControllerDidTerminateSetupFlow(*this);
}

void QKPaymentSetupTesting::setPreflight(Preflight preflight) {
    auto s = script();
    std::lock_guard guard(s->lock);
    s->preflight = preflight;
}

void QKPaymentSetupTesting::setNeedsToRun(bool needsToRun, uint64_t requirements) {
    auto s = script();
    std::lock_guard guard(s->lock);
    s->needsToRun = needsToRun;
    s->requirements = requirements;
}

int QKPaymentSetupTesting::answerHeldPreflights(bool success) {
    auto s = script();
    std::vector<std::function<void(bool)>> held;
    {
        std::lock_guard guard(s->lock);
        held.swap(s->held);
    }
    for (auto& completion : held) answerOnAnotherQueue(std::move(completion), success);
    return int(held.size());
}

int QKPaymentSetupTesting::preflights() {
    auto s = script();
    std::lock_guard guard(s->lock);
    return s->preflights;
}

int QKPaymentSetupTesting::registrationControllersMade() {
    auto s = script();
    std::lock_guard guard(s->lock);
    return s->made;
}
