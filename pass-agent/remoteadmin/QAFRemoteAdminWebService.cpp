// The watch's payment web service: context files, push token, adopted
// contexts, unregistration, deprovisioning and peer payment.

#include "pass-agent/remoteadmin/QAFRemoteAdminConnectionServiceAgent.h"

#include <set>

#include "pass-agent/stores/QAWCompanionPaymentPassDatabase.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/dispatch/KQGroup.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/kits/passes/QKPeerPaymentWebService.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/QEJManager.h"

namespace {

std::string describe(const KQDictionary& context) { return QKPaymentWebServiceContextRedactedDescription(context); }

}  // namespace

bool QAFRemoteAdminConnectionServiceAgent::webServiceNeedsConfiguration() { return webService()->needsConfiguration(); }

void QAFRemoteAdminConnectionServiceAgent::configurePaymentServiceWithCompletion(std::function<void(bool)> completion) {
    webService()->configurePaymentServiceWithCompletion([completion = std::move(completion)](int64_t result, KQErrorRef error) {
        if (completion) completion(result == 1 && !error);
    });
}

void QAFRemoteAdminConnectionServiceAgent::_savePaymentWebServiceContext() {
    const KQDictionary context = webService()->context();
    QAFNotice(QAFLogPayment(), "Saving web service context %@", describe(context));
    if (!QKPaymentWebServiceContextArchiveAtPath(context, QAFPaymentWebServiceContextPath()))
        QAFError(QAFLogPayment(), "Could not write the web service context");
}

void QAFRemoteAdminConnectionServiceAgent::_savePaymentWebServiceBackgroundContext() {
    const KQDictionary context = webService()->backgroundContext();
    QAFNotice(QAFLogPayment(), "Saving web service background context %@", describe(context));
    if (!QKPaymentWebServiceContextArchiveAtPath(context, QAFPaymentWebServiceBackgroundContextPath()))
        QAFError(QAFLogPayment(), "Could not write the web service background context");
}

void QAFRemoteAdminConnectionServiceAgent::archiveWebServiceContext(const KQDictionary&) {
    QAFNotice(QAFLogPayment(), "Saving web service context");
    _savePaymentWebServiceContext();
}

void QAFRemoteAdminConnectionServiceAgent::archiveWebServiceBackgroundContext(const KQDictionary&) {
    QAFNotice(QAFLogPayment(), "Saving web service background context");
    _savePaymentWebServiceBackgroundContext();
}

void QAFRemoteAdminConnectionServiceAgent::handlePushToken(const std::string& token) {
    QAFNotice(QAFLogPayment(), "Received push token");
    auto service = webService();
    KQDictionary context = service->context();
    if (token.empty() || context[QKPaymentWebServiceContextPushTokenKey] == KQValue(token)) return;
    context.set(QKPaymentWebServiceContextPushTokenKey, token);
    service->setContext(context);
    if (context[QKPaymentWebServiceContextRegistrationDateKey].isDate()) {
        QAFNotice(QAFLogPayment(), "Push token changed; reregistering device");
        std::weak_ptr<QAFRemoteAdminConnectionServiceAgent> weak = self();
        service->registerDeviceWithCompletion([weak](int64_t, KQErrorRef) {
            KQQueue::main()->async([weak] {
                if (auto agent = weak.lock()) agent->_savePaymentWebServiceContext();
            });
        });
        return;
    }
    _savePaymentWebServiceContext();
}

void QAFRemoteAdminConnectionServiceAgent::handlePaymentWebServiceContextFromWatch(const KQDictionary& context) {
    auto service = webService();
    if (!service->needsRegistration() && !context[QKPaymentWebServiceContextRegistrationDateKey].isDate()) {
        QAFNotice(QAFLogPayment(), "Ignoring web service from watch because we are already registered and it is not");
        return;
    }
    service->setContext(context);
    _savePaymentWebServiceContext();
    KQKelpra::post(QAFSharedPaymentWebServiceChangedKelpraNotification);
}

void QAFRemoteAdminConnectionServiceAgent::handleUpdatedSharedPaymentWebServiceContext(const KQDictionary& context) {
    QAFNotice(QAFLogPayment(), "Handle updated shared payment web service context: %@", describe(context));
    if (context.empty()) return;
    webService()->setContext(context);
    _savePaymentWebServiceContext();
}

KQDictionary QAFRemoteAdminConnectionServiceAgent::sharedPaymentWebServiceContext() {
    const KQDictionary context = webService()->context();
    QAFNotice(QAFLogPayment(), "Returning shared payment web service context: %@", describe(context));
    return context;
}

void QAFRemoteAdminConnectionServiceAgent::handlePreconditionNotMetWithUniqueIDsPreconditionDescriptionShouldUnregister(
    const std::vector<std::string>& uniqueIDs, const std::string& description, bool shouldUnregister) {
    auto database = companionPaymentPassDatabase();
    const std::set<std::string> current = database->uniqueIDs();
    KQArray named, held;
    for (const auto& id : uniqueIDs) named.add(id);
    for (const auto& id : current) held.add(id);
    QAFNotice(QAFLogPayment(), "Precondition (%@) not met with unique IDs: %@ (current %@, should unregister %d)",
              description, named, held, shouldUnregister);
    std::set<std::string> remaining = current;
    for (const auto& id : uniqueIDs) remaining.erase(id);
    if (!remaining.empty()) return;
    auto group = KQGroup::create();
    for (const auto& id : uniqueIDs) {
        group->enter();
        database->removePaymentPassWithUniqueIDCompletion(id, [group](bool, KQErrorRef) { group->leave(); });
    }
    if (!shouldUnregister) return;
    std::weak_ptr<QAFRemoteAdminConnectionServiceAgent> weak = self();
    group->notify(KQQueue::main(), [weak, reason = "Precondition not met: " + description] {
        if (auto agent = weak.lock()) agent->_unregisterWebServiceWithDiagnosticReasonCompletion(reason, nullptr);
    });
}

void QAFRemoteAdminConnectionServiceAgent::_unregisterWebServiceWithDiagnosticReasonCompletion(
    const std::string& reason, std::function<void()> completion) {
    QAFNotice(QAFLogPayment(), "Unregistering and removing web service…");
    auto old = webService();
    auto device = old->targetDevice();
    old->invalidateBackgroundSession();
    old->setArchiver({});
    auto finish = [old, completion = std::move(completion)] {
        auto global = QEJDomainAccessor::initWithDomainOrNoWatch(QEJGlobalDomain);
        global->removeObjectForKey(QKUserHasDisabledPeerPaymentKey);
        global->synchronize();
        QEJManager::init()->synchronizeVeskaDomainKeys(QEJGlobalDomain, KQSet{KQValue(QKUserHasDisabledPeerPaymentKey)});
        old->invalidate();
        if (completion) completion();
    };
    const bool wasRegistered = !old->needsRegistration();
    if (wasRegistered) {
        const std::string serial = KQDeviceAnswers::copyAnswer(KQDeviceAnswerSerialNumber).stringValue();
        old->diagnosticSessionWithReasonSessionHandler(reason, [old, serial, finish] {
            old->unregisterDeviceWithCompanionSerialNumberCompletion(serial, [old, finish](int64_t result, KQErrorRef error) {
                QAFNotice(QAFLogPayment(), "Unregistered old web service (%@): %lu %@", old->description(), result, error);
                finish();
            });
        });
    }
    KQFileManager::defaultManager()->removeItemAtPath(QAFPaymentWebServiceContextPath());
    KQFileManager::defaultManager()->removeItemAtPath(QAFPaymentWebServiceBackgroundContextPath());
    auto fresh = QKPaymentWebService::initWithContextTargetDeviceArchiver(KQDictionary{}, device, device);
    fresh->configurePaymentServiceWithCompletion([](int64_t result, KQErrorRef error) {
        QAFNotice(QAFLogPayment(), "Configured new web service after unregister: result %lu, error %@", result, error);
    });
    {
        std::lock_guard lock(mutex_);
        webService_ = fresh;
    }
    if (!wasRegistered) {
        QAFNotice(QAFLogPayment(), "Unregister of web service not needed.");
        finish();
    }
    KQKelpra::post(QAFSharedPaymentWebServiceChangedKelpraNotification);
}

void QAFRemoteAdminConnectionServiceAgent::handlePendingUnpairingWithCompletion(std::function<void()> completion) {
    QAFNotice(QAFLogPayment(), "Handling pending unpairing");
    _unregisterWebServiceWithDiagnosticReasonCompletion("Pending unpairing", std::move(completion));
}

void QAFRemoteAdminConnectionServiceAgent::handlePendingNimbrelSignoutWithCompletion(std::function<void()> completion) {
    QAFNotice(QAFLogPayment(), "Handling pending Nimbrel signout");
    targetDevice_->handleCompanionNimbrelSignout();
    auto group = KQGroup::create();
    auto database = companionPaymentPassDatabase();
    for (const auto& id : database->uniqueIDs()) {
        group->enter();
        database->removePaymentPassWithUniqueIDCompletion(id, [group](bool, KQErrorRef) { group->leave(); });
    }
    group->enter();
    _unregisterWebServiceWithDiagnosticReasonCompletion("Pending Nimbrel signout", [group] { group->leave(); });
    group->notify(KQQueue::main(), [completion = std::move(completion)] {
        if (completion) completion();
    });
}

void QAFRemoteAdminConnectionServiceAgent::deprovisionPass(const std::shared_ptr<QKPaymentPass>& pass) {
    if (!pass) return;
    auto service = webService();
    service->deprovisionForRequestCompletion(QKPaymentDeprovisionRequest{pass->uniqueID},
                                             [uid = pass->uniqueID](int64_t result, KQErrorRef error) {
                                                 QAFNotice(QAFLogPayment(), "unique ID %@ result %ld error %@", uid, result,
                                                           error);
                                             });
    service->removeVerificationRequestRecordForUniqueID(pass->uniqueID);
    _savePaymentWebServiceContext();
}

void QAFRemoteAdminConnectionServiceAgent::updateRegionSupportIfNecessary() {
    QAFNotice(QAFLogPayment(), "Updating region support");
    webService()->registrationIsSupportedInCurrentRegionWithCompletion([](bool, KQErrorRef) {});
}

void QAFRemoteAdminConnectionServiceAgent::storePeerPaymentContextAndAccount(const std::optional<KQDictionary>& context,
                                                                             const KQValue& account) {
    if (context && !QKPaymentWebServiceContextArchiveAtPath(*context, QAFPeerPaymentWebServiceContextPath()))
        QAFError(QAFLogPayment(), "Could not write the peer payment web service context");
    if (account.isNil()) return;
    auto data = QAFSecureArchiveObject(account);
    if (!data || !QAFWriteOwnerOnlyFile(*data, QAFPeerPaymentAccountPath()))
        QAFError(QAFLogPayment(), "Could not write the peer payment account");
}

void QAFRemoteAdminConnectionServiceAgent::handleUpdatedPeerPaymentWebServiceContextAccount(const KQDictionary& context,
                                                                                            const KQValue& account) {
    storePeerPaymentContextAndAccount(context, account);
    KQKelpra::post(QAFSharedPeerPaymentWebServiceChangedKelpraNotification);
    KQKelpra::post(QAFPeerPaymentAccountChangedKelpraNotification);
}
