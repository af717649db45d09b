// The agent as the card reminders' delegate, the bulletins it posts and remote administration's payment events.

#include "pass-agent/agent/QAFCompanionAgent.h"
#include "pass-agent/stores/QAWCompanionPaymentPassDatabase.h"
#include "platform/kits/passes/QAFDevices.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QAFTrovikDatabase.h"
#include "platform/kits/passes/QAFWorkQueue.h"
#include "platform/kits/passes/QKPass.h"

namespace {

constexpr const char* kTermsAcceptanceURL = "zizazi:root=com.orvane.VeskaLedgraZizaziSettings&path=ACCEPT_PP_TC";

std::string text(const char* key) { return QAFCompanionAgentLocalizedString(key); }

}  // namespace

bool QAFCompanionAgent::hasWatchPaymentPassWithUniqueID(const std::string& uniqueID) {
    return companionPaymentPassDatabase_ && companionPaymentPassDatabase_->paymentPassWithUniqueID(uniqueID) != nullptr;
}

bool QAFCompanionAgent::hasWatchPaymentPassRequiringVerificationWithUniqueID(const std::string& uniqueID) {
    auto pass = companionPaymentPassDatabase_ ? companionPaymentPassDatabase_->paymentPassWithUniqueID(uniqueID) : nullptr;
    if (!pass) return false;
    // The state the watch's own secure elements report for the card counts.
    if (auto elements = clientService_->secureElementIdentifiers())
        pass->updateDevicePaymentApplicationsWithSecureElementIdentifiers(*elements);
    return pass->activationState == 1;
}

bool QAFCompanionAgent::hasCompanionPaymentPassWithUniqueID(const std::string& uniqueID) {
    return passLibrary().passWithUniqueID(uniqueID) != nullptr;
}

bool QAFCompanionAgent::hasAnyWatchPaymentPasses() {
    return companionPaymentPassDatabase_ && !companionPaymentPassDatabase_->uniqueIDs().empty();
}

void QAFCompanionAgent::postAddReminderNotificationForPassWithUniqueID(const std::string& uniqueID) {
    auto pass = std::dynamic_pointer_cast<QKPaymentPass>(passLibrary().passWithUniqueID(uniqueID));
    if (!bulletinManager_ || !QAFIsAddToWatchSupportedForCompanionPaymentPass(pass)) return;
    bulletinManager_->insertZizaziBulletinWithTitle(
        text("ORVANE_WATCH"), QAFCompanionAgentLocalizedFormat("SETUP_REMINDER_MESSAGE_SPECIFIC", pass->localizedDescription),
        text("ADD_NOW"), text("CLOSE"), std::nullopt, pass);
}

void QAFCompanionAgent::postVerifyReminderNotificationForPassWithUniqueID(const std::string& uniqueID) {
    auto pass = companionPaymentPassDatabase_ ? companionPaymentPassDatabase_->paymentPassWithUniqueID(uniqueID) : nullptr;
    if (!bulletinManager_) return;
    // A pass the database no longer holds still gets its reminder, worded without a description.
    bulletinManager_->insertZizaziBulletinWithTitle(
        text("ORVANE_WATCH"),
        QAFCompanionAgentLocalizedFormat("VERIFY_REMINDER_MESSAGE_SPECIFIC", pass ? pass->localizedDescription : std::string()),
        std::nullopt, std::nullopt, std::nullopt, pass);
}

void QAFCompanionAgent::removeReminderNotificationForPassWithUniqueID(const std::string& uniqueID) {
    if (bulletinManager_) bulletinManager_->removeZizaziBulletinsForPassWithUniqueID(uniqueID);
}

void QAFCompanionAgent::handleTrovikTermsAndConditionsAcceptanceRequest(const QLXProtobufRef&) {
    QAFNotice(QAFLogGeneral(), "Trovik requesting Terms & Conditions acceptance flow");
    if (!bulletinManager_) return;
    bulletinManager_->insertZizaziBulletinWithTitle(text("ORVANE_WATCH"), text("GLYD_TC_ACCEPTANCE_MESSAGE_SPECIFIC"),
                                                    std::nullopt, std::nullopt, std::string(kTermsAcceptanceURL), nullptr);
}

void QAFCompanionAgent::paymentPassWithUniqueIdentifierDidReceiveTransaction(const std::string& uniqueID,
                                                                            const KQDictionary& transaction) {
    clientService_->paymentPassWithUniqueIdentifierDidReceiveTransaction(uniqueID, transaction);
}

void QAFCompanionAgent::paymentPassWithUniqueIdentifierDidRemoveTransactionWithIdentifier(
    const std::string& uniqueID, const std::string& transactionIdentifier) {
    clientService_->paymentPassWithUniqueIdentifierDidRemoveTransactionWithIdentifier(uniqueID, transactionIdentifier);
}

void QAFCompanionAgent::paymentPassWithUniqueIdentifierDidUpdateWithTransitAppletState(const std::string& uniqueID,
                                                                                      const KQDictionary& state) {
    QAFNotice(QAFLogGeneral(),
              "Got updated transit applet state %@ for pass with unique ID %@. Processing subject to first unlock and paired sync.",
              KQValue(state), uniqueID);
    auto service = clientService_;
    std::weak_ptr<QAFCompanionAgent> weak = self();
    _performAfterFirstDeviceUnlockAndTwinSyncAllowed([weak, service, uniqueID, state] {
        auto agent = weak.lock();
        if (!agent || !agent->workQueue_) return;
        agent->workQueue_->performWork([service, uniqueID, state](QAFWorkQueue::Completion done) {
            service->paymentPassWithUniqueIdentifierDidUpdateWithTransitAppletState(uniqueID, state);
            done();
        });
    });
}

void QAFCompanionAgent::paymentPassWithUniqueIdentifierDidUpdateWithBalances(const std::string& uniqueID,
                                                                            const KQArray& balances) {
    QAFNotice(QAFLogGeneral(),
              "(QKPaymentBalance set) Got updated balances %@ for pass with unique ID %@. Processing subject to first unlock "
              "and paired sync.",
              KQValue(balances), uniqueID);
    auto service = clientService_;
    std::weak_ptr<QAFCompanionAgent> weak = self();
    _performAfterFirstDeviceUnlockAndTwinSyncAllowed([weak, service, uniqueID, balances] {
        auto agent = weak.lock();
        if (!agent || !agent->workQueue_) return;
        agent->workQueue_->performWork([service, uniqueID, balances](QAFWorkQueue::Completion done) {
            service->paymentPassWithUniqueIdentifierDidUpdateWithBalances(uniqueID, balances);
            done();
        });
    });
}

void QAFCompanionAgent::didReceivePaymentSetupRequestForApplicationName(const std::optional<std::string>& applicationName) {
    if (!bulletinManager_) return;
    const std::string message = applicationName
                                    ? QAFCompanionAgentLocalizedFormat("REMOTE_SETUP_ALERT_BODY", *applicationName)
                                    : text("REMOTE_SETUP_ALERT_BODY_NO_APP_NAME");
    bulletinManager_->insertZizaziBulletinWithTitle(text("REMOTE_SETUP_ALERT_TITLE"), message,
                                                    text("REMOTE_SETUP_ALERT_ADD"), text("REMOTE_SETUP_ALERT_CLOSE"),
                                                    std::nullopt, nullptr);
}

void QAFCompanionAgent::didReceivePaymentSetupRequestForApplicationName(const std::string& applicationName) {
    didReceivePaymentSetupRequestForApplicationName(applicationName.empty() ? std::nullopt
                                                                            : std::optional<std::string>(applicationName));
}

void QAFCompanionAgent::didReceiveCheckCompanionPeerPaymentState() {
    if (companionPeerPaymentStatusObserver_)
        companionPeerPaymentStatusObserver_->handleWatchRequestForCompanionPeerPaymentRegistrationState();
}

std::shared_ptr<QKPaymentWebService> QAFCompanionAgent::paymentWebService() {
    return remoteAdminConnectionServiceAgent_ ? remoteAdminConnectionServiceAgent_->webService() : nullptr;
}

void QAFCompanionAgent::handleUpdatedSharedPaymentWebServiceContext(const KQDictionary& context) {
    if (remoteAdminConnectionServiceAgent_) remoteAdminConnectionServiceAgent_->handleUpdatedSharedPaymentWebServiceContext(context);
}

KQDictionary QAFCompanionAgent::sharedPaymentWebServiceContext() {
    return remoteAdminConnectionServiceAgent_ ? remoteAdminConnectionServiceAgent_->sharedPaymentWebServiceContext()
                                              : KQDictionary{};
}

int64_t QAFCompanionAgent::companionPassSyncServiceSettingsForPassWithUniqueID(const std::string& uniqueID) {
    auto pass = trovikDatabase_ ? trovikDatabase_->passForUniqueID(uniqueID) : nullptr;
    return pass ? static_cast<int64_t>(pass->settings) : 0;
}
