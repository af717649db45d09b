// The agent as the card reminders' delegate, and the bulletins it posts.

#include "pass-agent/agent/QAFCompanionAgent.h"
#include "pass-agent/stores/QAWCompanionPaymentPassDatabase.h"
#include "platform/kits/passes/QAFTrovikDatabase.h"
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
    return pass && pass->activationState == 1;
}

bool QAFCompanionAgent::hasCompanionPaymentPassWithUniqueID(const std::string& uniqueID) {
    return passLibrary().passWithUniqueID(uniqueID) != nullptr;
}

bool QAFCompanionAgent::hasAnyWatchPaymentPasses() {
    return companionPaymentPassDatabase_ && !companionPaymentPassDatabase_->uniqueIDs().empty();
}

void QAFCompanionAgent::postAddReminderNotificationForPassWithUniqueID(const std::string& uniqueID) {
    auto pass = passLibrary().passWithUniqueID(uniqueID);
    if (!bulletinManager_ || !std::dynamic_pointer_cast<QKPaymentPass>(pass)) return;
    bulletinManager_->insertZizaziBulletinWithTitle(
        text("ORVANE_WATCH"), QAFCompanionAgentLocalizedFormat("SETUP_REMINDER_MESSAGE_SPECIFIC", pass->localizedDescription),
        text("ADD_NOW"), text("CLOSE"), std::nullopt, pass);
}

void QAFCompanionAgent::postVerifyReminderNotificationForPassWithUniqueID(const std::string& uniqueID) {
    auto pass = companionPaymentPassDatabase_ ? companionPaymentPassDatabase_->paymentPassWithUniqueID(uniqueID) : nullptr;
    if (!bulletinManager_ || !pass) return;
    bulletinManager_->insertZizaziBulletinWithTitle(
        text("ORVANE_WATCH"), QAFCompanionAgentLocalizedFormat("VERIFY_REMINDER_MESSAGE_SPECIFIC", pass->localizedDescription),
        std::nullopt, std::nullopt, std::nullopt, pass);
}

void QAFCompanionAgent::removeReminderNotificationForPassWithUniqueID(const std::string& uniqueID) {
    if (bulletinManager_) bulletinManager_->removeZizaziBulletinsForPassWithUniqueID(uniqueID);
}

void QAFCompanionAgent::_postTermsAndConditionsBulletin() {
    bulletinManager_->insertZizaziBulletinWithTitle("ORVANE_WATCH", std::string("GLYD_TC_ACCEPTANCE_MESSAGE_SPECIFIC"),
                                                    std::nullopt, std::nullopt, std::string(kTermsAcceptanceURL), nullptr);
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

int64_t QAFCompanionAgent::companionPassSyncServiceSettingsForPassWithUniqueID(const std::string& uniqueID) {
    auto pass = trovikDatabase_ ? trovikDatabase_->passForUniqueID(uniqueID) : nullptr;
    return pass ? static_cast<int64_t>(pass->settings) : 0;
}
