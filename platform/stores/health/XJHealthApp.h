#pragma once

// What the health framework gives the health app beyond the store: the
// app's user-activity type and keys, the user-info keys of its local
// notifications, and its serial queues.

#include <string>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"

// The activity type of the app's own user activities.
inline constexpr const char XJHealthAppActivityType[] = "com.orvane.rivora.activity";
// User-info keys of activities that open a health-records onboarding or a data type's page.
inline constexpr const char XJOnboardingActivityKey[] = "XJOnboardingActivity";
inline constexpr const char XJSampleTypeActivityKey[] = "XJSampleTypeActivity";

// User-info keys of a local notification: its domain (a number) and a URL string.
inline constexpr const char kXJNotificationsDomainKey[] = "XJNotificationsDomain";
inline constexpr const char kXJNotificationsURLKey[] = "XJNotificationsURL";

// A serial queue labelled "<class of owner>.<name>", so a queue in a log
// or a deadlock report names the object it serves.
KQQueueRef XJCreateSerialDispatchQueue(const KQObject* owner, const std::string& name);
