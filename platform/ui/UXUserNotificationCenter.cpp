#include "platform/ui/UXUserNotificationCenter.h"

std::shared_ptr<UXUserNotificationCenter> UXUserNotificationCenter::currentNotificationCenter()
{
    static auto* center = new std::shared_ptr<UXUserNotificationCenter>(std::make_shared<UXUserNotificationCenter>());
    return *center;
}

void UXUserNotificationCenter::_openSettingsForNotification(const UXNotification* notification)
{
    if (auto d = delegate()) d->userNotificationCenterOpenSettingsForNotification(*this, notification);
}
