#pragma once

// What the health framework gives the health app beyond the store: the
// app's user-activity type and keys, the user-info keys of its local
// notifications, and its serial queues.

#include <cstdint>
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

// The chart time scopes as the app uses them.
using XJTimeScope = int64_t;
inline constexpr XJTimeScope XJTimeScopeYear = 0;
inline constexpr XJTimeScope XJTimeScopeMonth = 1;
inline constexpr XJTimeScope XJTimeScopeWeek = 2;
inline constexpr XJTimeScope XJTimeScopeDay = 3;
inline constexpr XJTimeScope XJTimeScopeHour = 4;

// A serial queue labelled "<class of owner>.<name>", so a queue in a log
// or a deadlock report names the object it serves.
KQQueueRef XJCreateSerialDispatchQueue(const KQObject* owner, const std::string& name);
// The queue of a class rather than an object: "<class>.<name>", or the class
// name alone when `name` is empty.
KQQueueRef XJCreateSerialDispatchQueue(const KQClass* ownerClass, const std::string& name);
