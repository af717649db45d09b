#pragma once

// The activity types a share sheet reports for its built-in services.

inline constexpr const char UXActivityTypeMessage[] = "com.kq.ui.activity.message";
inline constexpr const char UXActivityTypeMail[] = "com.kq.ui.activity.mail";
inline constexpr const char UXActivityTypeAddToReadingList[] = "com.kq.ui.activity.addToReadingList";
// Sending a file to a device nearby, over the air.
inline constexpr const char UXActivityTypeNearbyFileShare[] = "com.kq.ui.activity.nearbyFileShare";
inline constexpr const char UXActivityTypeOpenInBookReader[] = "com.kq.ui.activity.openInBookReader";
inline constexpr const char UXActivityTypeAssignToContact[] = "com.kq.ui.activity.assignToContact";
inline constexpr const char UXActivityTypePrint[] = "com.kq.ui.activity.print";
// Posting and saving services that pages hide from sensitive content, named
// by what they do.
inline constexpr const char UXActivityTypePostToFriendsNetwork[] = "com.kq.ui.activity.post-to-friends-network";
inline constexpr const char UXActivityTypePostToMicroblog[] = "com.kq.ui.activity.post-to-microblog";
inline constexpr const char UXActivityTypePostToRegionalMicroblog[] = "com.kq.ui.activity.post-to-regional-microblog";
inline constexpr const char UXActivityTypeSaveToCameraRoll[] = "com.kq.ui.activity.save-to-camera-roll";
inline constexpr const char UXActivityTypePostToPhotoSharing[] = "com.kq.ui.activity.post-to-photo-sharing";
inline constexpr const char UXActivityTypePostToVideoSharing[] = "com.kq.ui.activity.post-to-video-sharing";
inline constexpr const char UXActivityTypePostToMessagingMicroblog[] = "com.kq.ui.activity.post-to-messaging-microblog";
inline constexpr const char UXActivityTypeCloudSharing[] = "com.kq.ui.activity.cloud-sharing";
