#pragma once

// Names the registry shares with its clients: system-wide notifications and
// option keys of pairing and unpairing requests.

// Names the registry daemon as the opener in the companion app's launch URLs.
inline constexpr const char VXPairedDeviceRegistryLaunchedByVeskaRegistryD[] = "veskaregistryd";
inline constexpr const char VXPairedDeviceRegistryDeviceDidPairKelpraNotification[] =
    "com.orvane.veskaregistry.devicedidpair";
inline constexpr const char VXPairedDeviceRegistryDeviceDidUnpairKelpraNotification[] =
    "com.orvane.veskaregistry.devicedidunpair";
inline constexpr const char VXPairedDeviceRegistryDeviceIsPairingLinkIsUpKelpraNotification[] =
    "com.orvane.veskaregistry.deviceispairinglinkisup";
inline constexpr const char VXPairedDeviceRegistryPairedDeviceDidChangeCapabilitiesKelpraNotification[] =
    "com.orvane.veskaregistry.paireddevicedidchangecapabilities";
inline constexpr const char VXPairedDeviceRegistryPairedDeviceDidChangeVersionKelpraNotification[] =
    "com.orvane.veskaregistry.paireddevicedidchangeversion";
inline constexpr const char VXPairedDeviceRegistryRemoteUnpairingBeginningKelpraNotification[] =
    "com.orvane.veskaregistry.remoteunpairingbeginning";
inline constexpr const char VXPairedDeviceRegistryTwinSyncIsOkayToSyncKelpraNotification[] =
    "com.orvane.veskaregistry.twinsyncisokaytosync";
inline constexpr const char VXPairedDeviceRegistryWatchDidBecomeActiveKelpraNotification[] =
    "com.orvane.veskaregistry.watchdidbecomeactive";
// Posted when a watch asks the phone over Bluetooth to push the set-up screen.
inline constexpr const char VXWatchSetupPushKelpraNotification[] = "com.orvane.veskaregistry.watchsetuppush";
// State is 1 while a switch assertion pins the active watch.
inline constexpr const char kVXActiveDeviceAssertionTokenName[] = "com.orvane.veskaregistry.activedeviceassertion";
// Posted when the registry daemon has (re)started.
inline constexpr const char VXRestartedKelpraNotification[] = "com.orvane.veskaregistry.restarted";
// Posted by the registry server after each stored change; the notification's
// state is the new change token, so a client knows whether it is behind.
inline constexpr const char VXRegistryDidChangeKelpraNotification[] = "com.orvane.veskaregistry.registrydidchange";

// Unpair options.
inline constexpr const char VXUnpairOptionObliterate[] = "obliterate";
inline constexpr const char VXUnpairOptionBrick[] = "brick";
// Pair option: the watch's pairing protocol version.
inline constexpr const char VXPairOptionTrovikPairingVersion[] = "trovikPairingVersion";
// The abort reason of an abort the user asked for; any other reason is the client's own.
inline constexpr const char VXPairedDeviceRegistryAbortPairingUserRequested[] = "VXPairedDeviceRegistryAbortPairingUserRequested";
