#pragma once
// The relay's vocabulary, spoken both to the companion app's update client
// and to the watch's update daemon: message types, payload keys, update
// manager states and the "QWZError" domain. The companion app links this
// library too, so every spelling here is part of the wire contract.

#include <cstdint>

// The relay's connection service and what it asks of its clients.
inline constexpr const char* QWZServiceName = "com.orvane.swrelayd";
inline constexpr const char* QWZClientEntitlement = "com.orvane.private.allow-swrelay";

// ---- message types (under QWZMessageTypeKey)
inline constexpr const char* QWZMessageTypeKey = "MessageType";

inline constexpr const char* QWZMessageTypeAddClient = "AddClient";
inline constexpr const char* QWZMessageTypeScanForUpdates = "ScanForUpdates";
inline constexpr const char* QWZMessageTypeStartDownload = "StartDownload";
inline constexpr const char* QWZMessageTypeInstallUpdate = "InstallUpdate";
inline constexpr const char* QWZMessageTypeQueryManagerState = "QueryManagerState";
inline constexpr const char* QWZMessageTypeUserDidAcceptTermsAndConditions = "UserDidAcceptTermsAndConditions";
inline constexpr const char* QWZMessageTypeUserDidAcceptTermsAndConditionsWithReply =
    "UserDidAcceptTermsAndConditionsWithReply";
inline constexpr const char* QWZMessageTypePurgeUpdate = "PurgeUpdate";
inline constexpr const char* QWZMessageTypeSetUserInstallRequestType = "SetUserInstallRequestType";
inline constexpr const char* QWZMessageTypeGetSupportsInstallTonight = "GetSupportsInstallTonight";
inline constexpr const char* QWZMessageTypeScanResult = "ScanResult";
inline constexpr const char* QWZMessageTypeDownloadProgress = "DownloadProgress";
inline constexpr const char* QWZMessageTypeInstallResult = "InstallResult";
inline constexpr const char* QWZMessageTypeInstallationCanProceed = "InstallationCanProceed";
inline constexpr const char* QWZMessageTypeInstallationWillProceed = "InstallationWillProceed";
inline constexpr const char* QWZMessageTypeUserDidAcceptTermsAndConditionsChanged =
    "UserDidAcceptTermsAndConditionsChanged";
inline constexpr const char* QWZMessageTypeUserInstallRequestTypeChanged = "UserInstallRequestTypeChanged";
inline constexpr const char* QWZMessageTypeSetUserInstallRequestTypeCompletion = "SetUserInstallRequestTypeCompletion";
inline constexpr const char* QWZMessageTypeUserDidAcceptTermsAndConditionsCompletion =
    "UserDidAcceptTermsAndConditionsCompletion";
inline constexpr const char* QWZMessageTypeFetchDocumentation = "FetchDocumentation";
inline constexpr const char* QWZMessageTypeRetrieveSsoToken = "RetrieveSsoToken";
inline constexpr const char* QWZMessageTypeCreateUnlockStash = "CreateUnlockStash";
inline constexpr const char* QWZMessageTypeGetCompanionLockState = "GetCompanionLockState";
inline constexpr const char* QWZMessageTypeShowDownloadandPrepareError = "ShowDownloadandPrepareError";
inline constexpr const char* QWZMessageTypeShowInstallError = "ShowInstallError";
inline constexpr const char* QWZMessageTypeShowUpdateAvailable = "ShowUpdateAvailable";
inline constexpr const char* QWZMessageTypeShowCoupraConditions = "ShowCoupraConditions";
inline constexpr const char* QWZMessageTypeUnlockCompanion = "UnlockCompanion";
inline constexpr const char* QWZMessageTypeDisplayTerms = "DisplayTerms";
inline constexpr const char* QWZMessageTypeBadgeZizaziApp = "BadgeZizaziApp";
inline constexpr const char* QWZMessageTypePerformMigration = "PerformMigration";
inline constexpr const char* QWZMessageTypeTrovikOSVersionDidChange = "TrovikOSVersionDidChange";

// ---- payload keys
inline constexpr const char* QWZDescriptorKey = "Descriptor";
inline constexpr const char* QWZDownloadKey = "Download";
inline constexpr const char* QWZDocumentationKey = "Documentation";
inline constexpr const char* QWZErrorKey = "Error";
inline constexpr const char* QWZDocumentationAssetServerURLKey = "DocumentationAssetServerURL";
inline constexpr const char* QWZSsoTokenKey = "SsoToken";
inline constexpr const char* QWZManagerStateKey = "ManagerState";
inline constexpr const char* QWZCreateUnlockStashResponseKey = "CreateUnlockStashResponse";
inline constexpr const char* QWZCompanionLockStateKey = "CompanionLockState";
inline constexpr const char* QWZPasscodeKey = "Passcode";
inline constexpr const char* QWZCanProceedWithInstallationKey = "CanProceedWithInstallation";
inline constexpr const char* QWZRequiredDiskSpaceKey = "RequiredDiskSpaceKey";
inline constexpr const char* QWZUserDidAcceptTermsAndConditionsKey = "UserDidAcceptTermsAndConditionsKey";
inline constexpr const char* QWZUserInstallRequestTypeKey = "UserInstallRequestTypeKey";
inline constexpr const char* QWZSupportsInstallTonightKey = "SupportsInstallTonightKey";
// A finished download (progress done): 1 when the install follows at once,
// 1 when it waits for admission control.
inline constexpr const char* QWZWillProceedWithInstallationKey = "WillProceedWithInstallationKey";
inline constexpr const char* QWZWaitingForAdmissionControlKey = "WaitingForAdmissionControlKey";

// Values of QWZCreateUnlockStashResponseKey.
inline constexpr const char* QWZCreatedUnlockStash = "CreatedUnlockStash";
inline constexpr const char* QWZTwinUnlockNotSupported = "TwinUnlockNotSupported";

// ---- update manager states (under QWZManagerStateKey)
enum class QWZManagerState : int64_t {
    Idle = 1,
    Scanning = 2,
    UpdateFound = 3,
    DownloadingAndPreparing = 4,
    PreparationWaitingForAdmissionControl = 5,
    UpdatePrepared = 6,
    UpdatePreparedWaitingForAdmissionControl = 7,
    InstallationWaitingForAdmissionControl = 8,
    Installing = 9,
    UpdateInstalled = 10,
};

// ---- when the user asked to install (QWZDescriptor::userInstallRequestType)
enum QWZUserInstallRequestType : int64_t {
    QWZUserInstallRequestTypeNone = 0,
    QWZUserInstallRequestTypeNow = 1,
    QWZUserInstallRequestTypeTonight = 2,
};

// "Idle" … "UpdateInstalled"; "Unknown" for any other value.
const char* QWZStringForManagerState(int64_t state);

// ---- errors
inline constexpr const char* QWZErrorDomain = "QWZError";
// Denied installs: the domain whose codes are the denial's condition bits,
// and the user-info key of an installation-denied error that carries them.
inline constexpr const char* QWZCoupraDenialDomain = "QWZCoupraDenial";
inline constexpr const char* QWZErrorUserInfoDenialReasons = "QWZErrorUserInfoDenialReasons";
inline constexpr uint64_t QWZCoupraDenialBattery = 1ull << 16;
enum QWZErrorCode : int64_t {
    QWZErrorMalformedMessage = 1,         // missing key, no type, no handler, undecodable, unencodable, nil
    QWZErrorSendFailed = 2,               // the device link's send failed (underlying: its error)
    QWZErrorNetworkUnavailable = 3,
    QWZErrorNoUpdateFound = 4,
    QWZErrorAssetQueryFailed = 5,         // a device property or documentation asset query failed
    QWZErrorNoDocumentationAsset = 6,     // no asset for the descriptor's documentation identifier
    QWZErrorDocumentationUnavailable = 7, // the asset could not be found or downloaded
    QWZErrorSsoTokenUnavailable = 14,
    QWZErrorTwinUnlockFailed = 17,
    QWZErrorInstallationDenied = 18,      // denied, or waiting for admission control
    QWZErrorWatchIsInstalling = 21,
    QWZErrorCompanionUpdateRequired = 34, // the phone must be updated first
};
