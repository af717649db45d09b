// The agent as the card reminders' delegate, and the bulletins it posts.

#include "pass-agent/agent/QAFCompanionAgent.h"
#include "pass-agent/stores/QAWCompanionPaymentPassDatabase.h"
#include "platform/kits/passes/QKPass.h"

namespace {

constexpr const char* kTermsAcceptanceURL = "zizazi:root=com.orvane.VeskaLedgraZizaziSettings&path=ACCEPT_PP_TC";

// There is no string table yet: a key stands for its text, and a message
// format is followed by what fills it, so two cards never share one bulletin.
std::string filled(const std::string& key, const std::string& argument) { return key + " " + argument; }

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
    bulletinManager_->insertZizaziBulletinWithTitle("ORVANE_WATCH",
                                                    filled("SETUP_REMINDER_MESSAGE_SPECIFIC", pass->localizedDescription),
                                                    std::string("ADD_NOW"), std::string("CLOSE"), std::nullopt, pass);
}

void QAFCompanionAgent::postVerifyReminderNotificationForPassWithUniqueID(const std::string& uniqueID) {
    auto pass = companionPaymentPassDatabase_ ? companionPaymentPassDatabase_->paymentPassWithUniqueID(uniqueID) : nullptr;
    if (!bulletinManager_ || !pass) return;
    bulletinManager_->insertZizaziBulletinWithTitle("ORVANE_WATCH",
                                                    filled("VERIFY_REMINDER_MESSAGE_SPECIFIC", pass->localizedDescription),
                                                    std::nullopt, std::nullopt, std::nullopt, pass);
}

void QAFCompanionAgent::removeReminderNotificationForPassWithUniqueID(const std::string& uniqueID) {
    if (bulletinManager_) bulletinManager_->removeZizaziBulletinsForPassWithUniqueID(uniqueID);
}

void QAFCompanionAgent::_postTermsAndConditionsBulletin() {
    bulletinManager_->insertZizaziBulletinWithTitle("ORVANE_WATCH", std::string("GLYD_TC_ACCEPTANCE_MESSAGE_SPECIFIC"),
                                                    std::nullopt, std::nullopt, std::string(kTermsAcceptanceURL), nullptr);
}
