/*
 * Passes sharing actions from the app's screens to one client that is shared, not owned alone. The
 * manager keeps no state besides that client and calls it with no null test, so it has to be built
 * with a live one before the first action. A result comes back only through the completion, and
 * nothing here waits for it. That is why the competition calls report to analytics when the action
 * is asked for, whatever the outcome.
 */
#include "fitness/sharing/QYFriendManager.h"

#include "platform/kits/sharing/KSConstants.h"

KQ_REGISTER_CLASS(QYFriendManager)

namespace {
// The competition answers come from the app's own screens.
constexpr int64_t kAnalyticsSourceApp = 2;
}

// Uses new instead of make_shared because the constructor is protected and make_shared could not
// reach it.
std::shared_ptr<QYFriendManager> QYFriendManager::initWithClient(std::shared_ptr<KSClient> client) {
    auto manager = std::shared_ptr<QYFriendManager>(new QYFriendManager());
    manager->client_ = std::move(client);
    return manager;
}

void QYFriendManager::sendInviteToRecipientCallerIDServiceIdentifierWithCompletion(const MXComposeRecipient& recipient,
                                                                                  const std::string& callerID,
                                                                                  const std::string& serviceIdentifier,
                                                                                  KSClientCompletion completion) {
    // An empty address never reaches the client. The refusal is handed over before this method
    // returns, so a caller must be ready for its completion to run inside the call. The completion
    // is tested first because a caller may pass an empty one.
    if (recipient.address().empty()) {
        KQLogError(KSLogDefault(), "No valid address, cannot send invitation");
        if (completion) completion(false, KQError::make(kKSDomain, 0));
        return;
    }
    // Only the address is checked here; the caller ID and service identifier go on as given, even
    // when empty.
    client_->sendInviteRequestToDestinationCallerIDServiceIdentifierCompletion(recipient.address(), callerID, serviceIdentifier,
                                                                             std::move(completion));
}

void QYFriendManager::setActivityDataVisibleToFriendCompletion(bool visible, const KSFriend& record, KSClientCompletion completion) {
    client_->setActivityDataVisibleToFriendWithUUIDCompletion(visible, record.UUID().UUIDString(), std::move(completion));
}

void QYFriendManager::setMuteEnabledForFriendCompletion(bool muted, const KSFriend& record, KSClientCompletion completion) {
    client_->setMuteEnabledForFriendWithUUIDCompletion(muted, record.UUID().UUIDString(), std::move(completion));
}

void QYFriendManager::removeFriendCompletion(const KSFriend& record, KSClientCompletion completion) {
    client_->removeFriendWithUUIDCompletion(record.UUID().UUIDString(), std::move(completion));
}

void QYFriendManager::acceptInvitationFromFriendCompletion(const KSFriend& record, KSClientCompletion completion) {
    client_->acceptInviteRequestFromFriendWithUUIDCompletion(record.UUID().UUIDString(), std::move(completion));
}

void QYFriendManager::ignoreInvitationFromFriendCompletion(const KSFriend& record, KSClientCompletion completion) {
    client_->ignoreInviteRequestFromFriendWithUUIDCompletion(record.UUID().UUIDString(), std::move(completion));
}

void QYFriendManager::withdrawInvitationToFriendCompletion(const KSFriend& record, KSClientCompletion completion) {
    client_->sendWithdrawInviteRequestToFriendWithUUIDCompletion(record.UUID().UUIDString(), std::move(completion));
}

void QYFriendManager::cirrockAccountStatusWithCompletion(KSAccountStatusCompletion completion) {
    client_->cirrockAccountStatusWithCompletion(std::move(completion));
}

void QYFriendManager::sendCompetitionRequestToFriendCompletion(const KSFriend& record, KSClientCompletion completion) {
    client_->sendCompetitionRequestToFriendWithUUIDCompletion(record.UUID().UUIDString(), std::move(completion));
    // Counted as soon as the request is handed over, so a request that later fails is counted too.
    KSAnalyticsReportCompetitionRequestSendApp();
}

void QYFriendManager::acceptCompetitionRequestFromFriendCompletion(const KSFriend& record, KSClientCompletion completion) {
    client_->acceptCompetitionRequestFromFriendWithUUIDCompletion(record.UUID().UUIDString(), std::move(completion));
    // Accepting and ignoring both pass the source value, here 2, while the report for sending
    // takes none.
    KSAnalyticsReportCompetitionRequestAccept(kAnalyticsSourceApp);
}

void QYFriendManager::ignoreCompetitionRequestFromFriendCompletion(const KSFriend& record, KSClientCompletion completion) {
    client_->ignoreCompetitionRequestFromFriendWithUUIDCompletion(record.UUID().UUIDString(), std::move(completion));
    KSAnalyticsReportCompetitionRequestIgnore(kAnalyticsSourceApp);
}
