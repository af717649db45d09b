#pragma once

// Compares the phone's and the watch's peer-payment registration: when the
// phone is registered and the watch is not (or its context is missing), the
// remote administration tells the watch.

#include <memory>

#include "platform/prefs/QEJDomainAccessor.h"

class QAFRemoteAdminConnectionServiceAgent;

class QAWCompanionPeerPaymentStatusObserver : public KQObject {
    KQ_CLASS(QAWCompanionPeerPaymentStatusObserver, KQObject)

public:
    static std::shared_ptr<QAWCompanionPeerPaymentStatusObserver> initWithRemoteAdminConnectionServiceAgent(
        std::shared_ptr<QAFRemoteAdminConnectionServiceAgent> agent);

    void handleCompanionPeerPaymentWebServiceContextChanged();
    void handleWatchRequestForCompanionPeerPaymentRegistrationState();

    std::shared_ptr<QAFRemoteAdminConnectionServiceAgent> serviceAgent() const { return serviceAgent_; }
    void setServiceAgent(std::shared_ptr<QAFRemoteAdminConnectionServiceAgent> agent) { serviceAgent_ = std::move(agent); }
    std::shared_ptr<QEJDomainAccessor> globalDomainAccessor() const { return globalDomainAccessor_; }
    void setGlobalDomainAccessor(std::shared_ptr<QEJDomainAccessor> accessor) { globalDomainAccessor_ = std::move(accessor); }

protected:
    QAWCompanionPeerPaymentStatusObserver() = default;

private:
    bool _shouldCheckPeerPaymentStatus();
    void _compareCompanionAndWatchPeerPaymentRegistrationStatus();

    std::shared_ptr<QAFRemoteAdminConnectionServiceAgent> serviceAgent_;
    std::shared_ptr<QEJDomainAccessor> globalDomainAccessor_;
};
