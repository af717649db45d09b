#pragma once

// Answer keys of our own for facts the platform publishes only under hashed
// keys. Capability answers are booleans.
inline constexpr const char* KQDeviceAnswerHomeButtonType = "HomeButtonType";
inline constexpr const char* KQDeviceAnswerEnclosureMaterial = "EnclosureMaterial";
inline constexpr const char* KQDeviceAnswerIMEI2 = "InternationalMobileEquipmentIdentity2";
inline constexpr const char* KQDeviceAnswerHasSecureElement = "HasSecureElement";
inline constexpr const char* KQDeviceAnswerMarketingProductName = "MarketingProductName";
inline constexpr const char* KQDeviceAnswerMainScreenClass = "MainScreenClass";
// Entry of the "DiskUsage" dictionary answer.
inline constexpr const char* KQDeviceAnswerDiskUsageTotalDataCapacity = "TotalDataCapacity";
// Boolean answers that grant one capability each of the registry's set.
inline constexpr const char* KQDeviceAnswerSupportsWorkoutAutoDetect = "DeviceSupportsWorkoutAutoDetect";
inline constexpr const char* KQDeviceAnswerSupportsFallDetection = "DeviceSupportsFallDetection";
inline constexpr const char* KQDeviceAnswerSupportsWalletExpress = "DeviceSupportsWalletExpress";
inline constexpr const char* KQDeviceAnswerSupportsUltraWideband = "DeviceSupportsUltraWideband";
inline constexpr const char* KQDeviceAnswerSupportsSatelliteMessaging = "DeviceSupportsSatelliteMessaging";
inline constexpr const char* KQDeviceAnswerSupportsCrashDetection = "DeviceSupportsCrashDetection";
inline constexpr const char* KQDeviceAnswerSupportsAlwaysOnDisplay = "DeviceSupportsAlwaysOnDisplay";
// Boolean: the phone may use asset servers other than the customer ones
// (the relay's documentation server override and its preferences reset).
// Absent means no.
inline constexpr const char* KQDeviceAnswerAllowsAssetServerOverride = "AllowsAssetServerOverride";
// Boolean answer: the phone measures and shows its elevation.
inline constexpr const char* KQDeviceAnswerSupportsElevation = "DeviceSupportsElevation";
// Boolean answer: the phone tracks its orientation for augmented reality.
inline constexpr const char* KQDeviceAnswerSupportsOrientationTracking = "DeviceSupportsOrientationTracking";

// The artwork traits of the device's screen: a dictionary whose integer
// "ArtworkDeviceSubType" names the screen's kind (1792, 2436 and 2688 are the
// tall screens with rounded corners).
inline constexpr const char* KQDeviceAnswerArtworkTraits = "ArtworkTraits";
inline constexpr const char* KQDeviceArtworkDeviceSubTypeKey = "ArtworkDeviceSubType";
// Boolean answer: an internal installation of the platform (the question
// the companion app's panes ask; distinct from the "InternalBuild" answer).
inline constexpr const char* KQDeviceAnswerOrvaneInternalInstall = "orvane-internal-install";
