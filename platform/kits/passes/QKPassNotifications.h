#pragma once

// The pass framework's notification names, preference domains and keys that
// the companion agent reacts to or mirrors to the watch (all values ours).

// Distributed notifications of the phone's pass library.
inline constexpr const char* QKPassLibraryDidAddPassNotification = "QKPassLibraryDidAddPassNotification";
inline constexpr const char* QKPassLibraryDidRemovePassNotification = "QKPassLibraryDidRemovePassNotification";
inline constexpr const char* QKPassLibraryDidUpdatePassNotification = "QKPassLibraryDidUpdatePassNotification";
inline constexpr const char* QKPassLibraryCatalogDidChangeNotification = "QKPassLibraryCatalogDidChangeNotification";
inline constexpr const char* QKPassSettingsDidChangeNotification = "QKPassSettingsDidChangeNotification";
inline constexpr const char* QKPassLibraryRelevantPassesDidChangeNotification =
    "QKPassLibraryRelevantPassesDidChangeNotification";
inline constexpr const char* QKBulletinWillSendToWatchNotification = "DUVWillSendBulletinToTrovikNotification";
inline constexpr const char* QKPassDaemonSharedPeerPaymentWebServiceDidChangeNotification =
    "QKPassDaemonSharedPeerPaymentWebServiceDidChangeNotification";

// System-wide notifications.
inline constexpr const char* QKQuarrowPreferencesChangedNotification = "com.orvane.cardvane.quarrowpreferenceschanged";
inline constexpr const char* QKGlobalPreferencesChangedNotification = "com.orvane.cardvane.globalpreferenceschanged";
inline constexpr const char* QKPaymentOptionsDefaultsChangedNotification =
    "com.orvane.cardvane.paymentoptionsdefaultschanged";
// The system's announcement that logging preferences changed.
inline constexpr const char* QKLoggingPreferencesChangedNotification = "com.kq.log.preferenceschanged";
inline constexpr const char* QKCompanionAgentServiceListenerResumedNotification =
    "com.orvane.QAFCompanionAgent.listenerresumed";

// Preference domains and keys.
inline constexpr const char* QKManagedPreferencesDomain = "com.orvane.cardvane.managed";
inline constexpr const char* QKCPLogLevelKey = "LogLevel";
inline constexpr const char* QKQuarrowDomain = "com.orvane.cardvane.quarrow";
inline constexpr const char* QKPassDaemonDomain = "com.orvane.cardvaned";
inline constexpr const char* QKUIOnlyDemoModeEnabledKey = "UIOnlyDemoModeEnabled";
inline constexpr const char* QKHandsOnDemoModeEnabledKey = "HandsOnDemoModeEnabled";
inline constexpr const char* QKUseMockGLYDServerKey = "UseMockGLYDServer";
inline constexpr const char* QKPeerPaymentServiceOverrideURLKey = "PeerPaymentServiceOverrideURL";

// The watch pass-library service of the companion agent.
inline constexpr const char* QKCompanionWatchPassLibraryConnServiceName = "com.orvane.QAFCompanionAgent.WatchPassLibrary";
