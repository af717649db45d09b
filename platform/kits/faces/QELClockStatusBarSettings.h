#pragma once

// What the watch face's status bar shows, kept in the active watch's synced
// domain "com.orvane.clockface": whether the red dot of unread notifications
// is shown ("NotificationsIndicatorEnabled", on when absent). A change is
// stored, synchronised and pushed to the watch as that one key.

#include <memory>

#include "platform/core/KQObject.h"

inline constexpr const char QELClockFaceDomain[] = "com.orvane.clockface";
inline constexpr const char QELNotificationsIndicatorEnabledKey[] = "NotificationsIndicatorEnabled";

class QELClockStatusBarSettings : public KQObject {
    KQ_CLASS(QELClockStatusBarSettings, KQObject)

public:
    static std::shared_ptr<QELClockStatusBarSettings> sharedInstance();
    bool isNotificationsIndicatorEnabled();
    void setNotificationsIndicatorEnabled(bool enabled);

protected:
    QELClockStatusBarSettings() = default;
};
