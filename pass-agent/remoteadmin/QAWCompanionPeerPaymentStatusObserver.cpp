#include "pass-agent/remoteadmin/QAWCompanionPeerPaymentStatusObserver.h"

#include "pass-agent/remoteadmin/QAFRemoteAdminConnectionServiceAgent.h"
#include "platform/kits/passes/QAFCompanionTargetDevices.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QKPeerPaymentWebService.h"

std::shared_ptr<QAWCompanionPeerPaymentStatusObserver>
QAWCompanionPeerPaymentStatusObserver::initWithRemoteAdminConnectionServiceAgent(
    std::shared_ptr<QAFRemoteAdminConnectionServiceAgent> agent) {
    std::shared_ptr<QAWCompanionPeerPaymentStatusObserver> observer(new QAWCompanionPeerPaymentStatusObserver());
    observer->serviceAgent_ = std::move(agent);
    observer->globalDomainAccessor_ = QEJDomainAccessor::initWithDomain(QEJGlobalDomain);
    return observer;
}

void QAWCompanionPeerPaymentStatusObserver::handleCompanionPeerPaymentWebServiceContextChanged() {
    QAFNotice(QAFLogPayment(), "Companion peer payment web service context changed");
    _compareCompanionAndWatchPeerPaymentRegistrationStatus();
}

void QAWCompanionPeerPaymentStatusObserver::handleWatchRequestForCompanionPeerPaymentRegistrationState() {
    QAFNotice(QAFLogPayment(), "Handling watch request for companion peer payment registration state");
    _compareCompanionAndWatchPeerPaymentRegistrationStatus();
}

bool QAWCompanionPeerPaymentStatusObserver::_shouldCheckPeerPaymentStatus() {
    const bool allowed = QAFShouldAllowPeerPaymentRegistrationForWebService(nullptr, QKCurrentRegion());
    const bool disabled = globalDomainAccessor_ && globalDomainAccessor_->boolForKey(QKUserHasDisabledPeerPaymentKey);
    QAFNotice(QAFLogPayment(), "Should allow peer payment registration: %d; peer payment disabled: %d", allowed, disabled);
    return allowed && !disabled;
}

void QAWCompanionPeerPaymentStatusObserver::_compareCompanionAndWatchPeerPaymentRegistrationStatus() {
    if (!_shouldCheckPeerPaymentStatus()) {
        QAFNotice(QAFLogPayment(), "Not checking companion peer payment registration state");
        return;
    }
    auto phone = QKPeerPaymentWebService::sharedService();
    if (!phone || phone->needsRegistration()) {
        QAFNotice(QAFLogPayment(), "Companion peer payment web service is not registered");
        return;
    }
    auto watch = QKPeerPaymentWebService::initWithContextTargetDevice(
        QKPeerPaymentWebServiceContextWithArchive(QAFPeerPaymentWebServiceContextPath()),
        QAFPeerPaymentWebServiceCompanionTargetDevice::init());
    if (watch->needsRegistration()) {
        QAFNotice(QAFLogPayment(),
                  "Watch peer payment web service needs registration. Informing watch that companion is registered.");
        if (serviceAgent_) serviceAgent_->handleCompanionPeerPaymentRegistration();
    } else {
        QAFNotice(QAFLogPayment(), "Companion and watch are both registered.");
    }
}
