#include "fitness/sharing/SharingAlerts.h"

#include "fitness/shell/FitnessTextHelpers.h"
#include "platform/core/KQFormat.h"
#include "platform/kits/sharing/KSConstants.h"

std::shared_ptr<UXAlertController> FriendLimitAlert() {
    const std::string title = qy::detail::localizedAppString("ACTIVITY_SHARING_FRIEND_LIMIT_MESSAGE_TITLE");
    const std::string message = KQFormat(qy::detail::localizedAppString("ACTIVITY_SHARING_FRIEND_LIMIT_MESSAGE_BODY"), kKSMaxNumberOfFriends);
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(title, message, UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler("OK", UXAlertActionStyle::Default, nullptr));
    return alert;
}
