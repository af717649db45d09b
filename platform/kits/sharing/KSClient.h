#pragma once

// The activity sharing service's client: invitations, friend settings,
// invitation answers, competitions, the phone's cloud-account status and
// whether several devices share data for a day. Every completion comes
// exactly once, on the client's own queue (a test picks another); success
// means YES with no error. An empty completion is never called.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"

class XJHealthStore;

using KSClientCompletion = std::function<void(bool success, KQErrorRef error)>;
using KSAccountStatusCompletion = std::function<void(bool accountActive, bool success, KQErrorRef error)>;
using KSMultipleDevicesCompletion = std::function<void(bool multipleDevices, KQErrorRef error)>;

class KSClient : public KQObject {
    KQ_CLASS(KSClient, KQObject)

public:
    static std::shared_ptr<KSClient> initWithHealthStore(std::shared_ptr<XJHealthStore> store);
    const std::shared_ptr<XJHealthStore>& healthStore() const { return store_; }

    void sendInviteRequestToDestinationCallerIDServiceIdentifierCompletion(const std::string& destination,
                                                                         const std::string& callerID,
                                                                         const std::string& serviceIdentifier,
                                                                         KSClientCompletion completion);
    void setActivityDataVisibleToFriendWithUUIDCompletion(bool visible, const std::string& friendUUID, KSClientCompletion completion);
    void setMuteEnabledForFriendWithUUIDCompletion(bool muted, const std::string& friendUUID, KSClientCompletion completion);
    void removeFriendWithUUIDCompletion(const std::string& friendUUID, KSClientCompletion completion);
    void acceptInviteRequestFromFriendWithUUIDCompletion(const std::string& friendUUID, KSClientCompletion completion);
    void ignoreInviteRequestFromFriendWithUUIDCompletion(const std::string& friendUUID, KSClientCompletion completion);
    void sendWithdrawInviteRequestToFriendWithUUIDCompletion(const std::string& friendUUID, KSClientCompletion completion);
    void sendCompetitionRequestToFriendWithUUIDCompletion(const std::string& friendUUID, KSClientCompletion completion);
    void acceptCompetitionRequestFromFriendWithUUIDCompletion(const std::string& friendUUID, KSClientCompletion completion);
    void ignoreCompetitionRequestFromFriendWithUUIDCompletion(const std::string& friendUUID, KSClientCompletion completion);
    void cirrockAccountStatusWithCompletion(KSAccountStatusCompletion completion);
    // Whether more than one of the user's devices shares activity data for the day.
    void hasMultipleDevicesSharingDataForSnapshotIndexWithCompletion(int64_t snapshotIndex, KSMultipleDevicesCompletion completion);

protected:
    KSClient() = default;

private:
    void perform(const std::string& operation, const std::string& argument, KSClientCompletion completion,
                 std::string detail = {});
    std::shared_ptr<XJHealthStore> store_;
};
