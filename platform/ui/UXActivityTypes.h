#pragma once

// The activity types a share sheet reports for its built-in services.

inline constexpr const char UXActivityTypeMessage[] = "com.kq.ui.activity.message";
inline constexpr const char UXActivityTypeMail[] = "com.kq.ui.activity.mail";
// Posting and saving services that pages hide from sensitive content, named
// by what they do.
inline constexpr const char UXActivityTypePostToFriendsNetwork[] = "com.kq.ui.activity.post-to-friends-network";
inline constexpr const char UXActivityTypePostToMicroblog[] = "com.kq.ui.activity.post-to-microblog";
inline constexpr const char UXActivityTypePostToRegionalMicroblog[] = "com.kq.ui.activity.post-to-regional-microblog";
inline constexpr const char UXActivityTypeAssignToContact[] = "com.kq.ui.activity.assign-to-contact";
inline constexpr const char UXActivityTypeSaveToCameraRoll[] = "com.kq.ui.activity.save-to-camera-roll";
inline constexpr const char UXActivityTypeAddToReadingList[] = "com.kq.ui.activity.add-to-reading-list";
inline constexpr const char UXActivityTypePostToPhotoSharing[] = "com.kq.ui.activity.post-to-photo-sharing";
inline constexpr const char UXActivityTypePostToVideoSharing[] = "com.kq.ui.activity.post-to-video-sharing";
inline constexpr const char UXActivityTypePostToMessagingMicroblog[] = "com.kq.ui.activity.post-to-messaging-microblog";
inline constexpr const char UXActivityTypeOpenInBookReader[] = "com.kq.ui.activity.open-in-book-reader";
inline constexpr const char UXActivityTypeCloudSharing[] = "com.kq.ui.activity.cloud-sharing";
