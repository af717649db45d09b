#pragma once

// The pass framework's client of the payment server, as far as the agent
// holds it so far: the web service of one device with its context (the
// registration state and what the server told it, a dictionary) and the
// target device that stands for the device and archives the context.

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class QAFPaymentWebServiceCompanionTargetDevice;

class QKPaymentWebService : public KQObject {
    KQ_CLASS(QKPaymentWebService, KQObject)

public:
    static std::shared_ptr<QKPaymentWebService> initWithContextTargetDeviceArchiver(
        KQDictionary context, std::shared_ptr<QAFPaymentWebServiceCompanionTargetDevice> targetDevice);

    const KQDictionary& context() const { return context_; }
    void setContext(KQDictionary context) { context_ = std::move(context); }
    std::shared_ptr<QAFPaymentWebServiceCompanionTargetDevice> targetDevice() const { return targetDevice_; }

protected:
    QKPaymentWebService() = default;

private:
    KQDictionary context_;
    std::shared_ptr<QAFPaymentWebServiceCompanionTargetDevice> targetDevice_;
};
