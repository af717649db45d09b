#pragma once

// Answer keys of our own for facts the platform publishes only under hashed
// keys. Capability answers are booleans.
inline constexpr const char* KQDeviceAnswerHomeButtonType = "HomeButtonType";
// String: the name of the cellular baseband chipset.
inline constexpr const char* KQDeviceAnswerBasebandChipset = "BasebandChipset";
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
// Boolean answer: the device's wireless networking is called WLAN ("wapi" regions).
inline constexpr const char* KQDeviceAnswerWAPI = "wapi";
// Boolean answer: the device has a cellular baseband.
inline constexpr const char* KQDeviceAnswerHasBaseband = "HasBaseband";
// String answer: the build version of the installed system.
inline constexpr const char* KQDeviceAnswerBuildVersion = "BuildVersion";

// The phone's finish: "DeviceEnclosureColor" and "DeviceColor" ("#" and six
// lower-case hexadecimal digits, or a name), "DeviceEnclosureRGBColor" (a
// number), and our own key for the housing colour number (1 to 6).
inline constexpr const char* KQDeviceAnswerDeviceEnclosureColor = "DeviceEnclosureColor";
inline constexpr const char* KQDeviceAnswerDeviceColor = "DeviceColor";
inline constexpr const char* KQDeviceAnswerDeviceEnclosureRGBColor = "DeviceEnclosureRGBColor";
inline constexpr const char* KQDeviceAnswerHousingColor = "DeviceHousingColor";
