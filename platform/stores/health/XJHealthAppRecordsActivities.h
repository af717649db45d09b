#pragma once

// The health framework's user activity that opens one app's health-records
// authorization settings in the health app, and its user-info key.

// The activity's type.
inline constexpr const char XJHealthAppActivityTypeHealthRecordsAuthorizationSettings[] =
    "com.orvane.rivora.activity.healthRecordsAuthorizationSettings";
// The bundle identifier (text) of the app whose settings are meant.
inline constexpr const char XJHealthAppActivityBundleIdentifierKey[] = "XJHealthAppActivityBundleIdentifier";
