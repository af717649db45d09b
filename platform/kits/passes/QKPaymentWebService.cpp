#include "platform/kits/passes/QKPaymentWebService.h"

std::shared_ptr<QKPaymentWebService> QKPaymentWebService::initWithContextTargetDeviceArchiver(
    KQDictionary context, std::shared_ptr<QAFPaymentWebServiceCompanionTargetDevice> targetDevice) {
    std::shared_ptr<QKPaymentWebService> service(new QKPaymentWebService());
    service->context_ = std::move(context);
    service->targetDevice_ = std::move(targetDevice);
    return service;
}
