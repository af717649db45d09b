#pragma once

// The app's one gateway for sharing actions: turns friend records into the
// UUID strings the sharing client takes, refuses an invitation without an
// address, and reports competition answers. Completions go to the client
// unchanged (no queue hop; an empty one stays empty).

#include <memory>
#include <string>

#include "platform/kits/compose/MXComposeRecipient.h"
#include "platform/kits/sharing/KSClient.h"
#include "platform/kits/sharing/KSFriend.h"

class QYFriendManager : public KQObject {
    KQ_CLASS(QYFriendManager, KQObject)

public:
    static std::shared_ptr<QYFriendManager> initWithClient(std::shared_ptr<KSClient> client);
    const std::shared_ptr<KSClient>& client() const { return client_; }

    void sendInviteToRecipientCallerIDServiceIdentifierWithCompletion(const MXComposeRecipient& recipient, const std::string& callerID,
                                                                     const std::string& serviceIdentifier, KSClientCompletion completion);
    void setActivityDataVisibleToFriendCompletion(bool visible, const KSFriend& record, KSClientCompletion completion);
    void setMuteEnabledForFriendCompletion(bool muted, const KSFriend& record, KSClientCompletion completion);
    void removeFriendCompletion(const KSFriend& record, KSClientCompletion completion);
    void acceptInvitationFromFriendCompletion(const KSFriend& record, KSClientCompletion completion);
    void ignoreInvitationFromFriendCompletion(const KSFriend& record, KSClientCompletion completion);
    void withdrawInvitationToFriendCompletion(const KSFriend& record, KSClientCompletion completion);
    void cirrockAccountStatusWithCompletion(KSAccountStatusCompletion completion);
    void sendCompetitionRequestToFriendCompletion(const KSFriend& record, KSClientCompletion completion);
    void acceptCompetitionRequestFromFriendCompletion(const KSFriend& record, KSClientCompletion completion);
    void ignoreCompetitionRequestFromFriendCompletion(const KSFriend& record, KSClientCompletion completion);

protected:
    QYFriendManager() = default;

private:
    std::shared_ptr<KSClient> client_;
};
