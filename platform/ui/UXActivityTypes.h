#pragma once

// The activity types a share sheet reports for its built-in services.

inline constexpr const char UXActivityTypeMessage[] = "com.kq.ui.activity.message";
inline constexpr const char UXActivityTypeMail[] = "com.kq.ui.activity.mail";
inline constexpr const char UXActivityTypeAddToReadingList[] = "com.kq.ui.activity.addToReadingList";
// Sending a file to a device nearby, over the air.
inline constexpr const char UXActivityTypeNearbyFileShare[] = "com.kq.ui.activity.nearbyFileShare";
inline constexpr const char UXActivityTypeOpenInBookReader[] = "com.kq.ui.activity.openInBookReader";
inline constexpr const char UXActivityTypeAssignToContact[] = "com.kq.ui.activity.assignToContact";
