#pragma once

// The watch pass framework's functions and constants the payment-pass agent
// calls: its preference domain and keys, its home directory and the paths
// below it, secure archives, the main-thread guarantee, protected data and
// demo modes, user notifications, and the array helpers.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

// The framework's preference domain (ours) and the keys the agent keeps there.
inline constexpr const char* QAFDefaultsDomain = "com.orvane.veskaledgra";
inline constexpr const char* QAFOutstandingDeletionsKey = "OutstandingDeletions";
inline constexpr const char* QAFPendingDeletionsKey = "PendingDeletions";
inline constexpr const char* _QAFCompanionServerConnServiceName = "com.orvane.QAFCompanionAgent.Server";
// The bulletin service connection the agent's companion-app bulletins use.
inline constexpr const char* QAWBulletinProviderConnServiceName = "com.orvane.veskaledgra.bulletins";

// "<root>/var/owner/Library/VeskaLedgra", created when missing.
std::string QAFHomeDirectoryPath();
// The watch pass database's file and the companion payment-pass bundles' folder.
std::string QAFTrovikDatabasePath();
std::string QAFPaymentPassesDirectoryPath();
// The watch's web-service files, which hold secrets: all in the owner-only
// folder "<home>/WebServices" (made 0700 when written, by
// QKPaymentWebServiceContextArchiveAtPath or QAFWriteOwnerOnlyFile).
std::string QAFPaymentWebServiceContextPath();
std::string QAFPaymentWebServiceBackgroundContextPath();
std::string QAFPeerPaymentWebServiceContextPath();
std::string QAFPeerPaymentAccountPath();
// Writes `data` atomically as a 0600 file in an owner-only folder (0700).
bool QAFWriteOwnerOnlyFile(const KQData& data, const std::string& path);
// Whether the watch still has to be re-registered after a companion migration
// (the boolean "CompanionMigrationNeeded" in QAFDefaultsDomain, ours).
bool QAFIsCompanionMigrationNeeded();
void QAFSetCompanionMigrationNeeded(bool needed);

// Posted (system-wide) when the watch's web-service files change.
inline constexpr const char* QAFSharedPaymentWebServiceChangedKelpraNotification =
    "com.orvane.veskaledgra.SharedPaymentWebServiceChanged";
inline constexpr const char* QAFSharedPeerPaymentWebServiceChangedKelpraNotification =
    "com.orvane.veskaledgra.SharedPeerPaymentWebServiceChanged";
inline constexpr const char* QAFPeerPaymentAccountChangedKelpraNotification =
    "com.orvane.veskaledgra.PeerPaymentAccountChanged";

// A secure keyed archive of `object` (nullopt when it cannot be archived).
std::optional<KQData> QAFSecureArchiveObject(const KQValue& object);
// Decodes an archive whose root must be a `cls`; nil for anything malformed or
// outside the class. Never raises.
KQValue QAFSecureUnarchiveObject(const KQData& data, const KQClass* cls);
template <class T>
std::shared_ptr<T> QAFSecureUnarchiveObject(const KQData& data) {
    return QAFSecureUnarchiveObject(data, T::kqClass()).template objectAs<T>();
}

// Runs `block` at once on the main thread, otherwise asynchronously on the main queue.
void QAFGuaranteeMainThread(std::function<void()> block);

bool QAFProtectedDataAvailable();
// Demo modes over the device's answers "StoreDemoMode" and "UIOnlyDemoMode" (ours).
bool QAFIsRunningInStoreDemoMode();
bool QAFIsRunningInUIOnlyDemoMode();
bool QAFIsRunningInDemoMode();

// Shows an alert made from `dictionary` (the user-notification keys); the
// handler gets the response flags on the main queue. False when it cannot be shown.
bool QAFPresentUserNotification(const KQDictionary& dictionary, std::function<void(uint32_t responseFlags)> handler);

// SHA-256 over the members' bytes in order (data as it is, strings as UTF-8,
// other members by their description); nil for an empty array.
KQValue qafCompleteHash(const KQArray& hashes);
class QKPass;
// A pass's complete hash: its manifest hash.
KQData qafCompleteHash(const QKPass& pass);
// The hash two copies of a pass are compared by: the stored bundle's hash for a
// pass handed out without its images, else the manifest hash; nil for a pass
// without a bundle. Version 2 binds the unique ID in, as the library hash does.
std::optional<KQData> qafCompleteHashForBriselVersion(const QKPass& pass, int64_t version);
// The array mapped through `transform`, nils dropped.
KQArray qafComprehension(const KQArray& array, const std::function<KQValue(const KQValue&)>& transform);

struct QKBarcode;
class QKDataAccessor;
class QKPaymentPass;
// A barcode the watch can show (format 1, 2 or 3) among the bundle manifest's
// alternatives ("barcodes", in order); none when the bundle offers none.
std::optional<QKBarcode> QAFSupportedBarcodeFromDataAccessor(const std::shared_ptr<QKDataAccessor>& accessor);
// Marks the card's applications that live on the watch's secure elements; an
// application that names no element lives on the first of them.
void QAFIdentifyDevicePaymentApplicationsForPass(QKPaymentPass& pass, const std::vector<std::string>& secureElementIdentifiers);
// The card's own payment application whose AID (its "applicationIdentifier") is `aid`; none when the card has
// no such application.
std::optional<KQDictionary> qafDevicePaymentApplicationForAID(const QKPaymentPass& pass, const std::string& aid);
// A transit applet state (the watch's; "balance" decimal text and
// "currencyCode", ours) becomes the pass's transit properties; a state
// without a balance leaves them as they are.
void QAFUpdateTransitPassPropertiesForPass(QKPass& pass, const KQDictionary& transitAppletState);
