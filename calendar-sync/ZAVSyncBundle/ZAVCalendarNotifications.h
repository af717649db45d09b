#pragma once

// Names of the calendar daemon's in-process notifications: the daemon turns
// launch events into them, the change observer and the sync controller act
// on them. The misspelled migration name is what observers match.

inline constexpr const char ZAVDatabaseChangedExternallyNotification[] = "ZAVDatabaseChangedExternallyNotification";
inline constexpr const char ZAVTriggerFullSyncTestingNotification[] = "ZAVTriggerFullSyncTestingNotification";
inline constexpr const char ZAVTriggerNightlySyncNotification[] = "ZAVTriggerNightlySyncNotification";
inline constexpr const char ZAVTriggerMigrationSyncCheckNotificaiton[] = "ZAVTriggerMigrationSyncCheckNotificaiton";
inline constexpr const char ZAVChangeLogWasPurged[] = "ZAVChangeLogWasPurged";
inline constexpr const char ZAVDefaultCalendarChanged[] = "ZAVDefaultCalendarChanged";
inline constexpr const char ZAVRetrySyncNotification[] = "com.orvane.datebooksync.retrysync";
