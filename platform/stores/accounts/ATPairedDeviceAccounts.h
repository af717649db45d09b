#pragma once

// Saving a phone account to the paired watch, and the account framework's
// errors and options around it. A save answers on another queue than the
// caller's; the watch side is scripted through the test face.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/stores/accounts/ATAccount.h"

// The account framework's error domain and codes.
inline constexpr const char OAErrorDomain[] = "com.orvane.orvaneaccount";
// The watch could sign in only some of the combined services.
inline constexpr int64_t OAErrorCombinedSignInFailed = -6;
// The watch asks for an authentication on its behalf (proxied).
inline constexpr int64_t OAErrorProxiedAuthenticationRequired = -7;
// Error details: the watch's device data for a proxied authentication (data).
inline constexpr const char kOAErrorDetailsProxiedDeviceDataKey[] = "OAErrorDetailsProxiedDeviceData";
// Error details of an alert the account service wants shown (strings; the URL is what the action opens).
inline constexpr const char kOAErrorDetailsTitleKey[] = "OAErrorDetailsTitle";
inline constexpr const char kOAErrorDetailsMessageKey[] = "OAErrorDetailsMessage";
inline constexpr const char kOAErrorDetailsDismissButtonTitleKey[] = "OAErrorDetailsDismissButtonTitle";
inline constexpr const char kOAErrorDetailsActionButtonTitleKey[] = "OAErrorDetailsActionButtonTitle";
inline constexpr const char kOAErrorDetailsActionButtonURLKey[] = "OAErrorDetailsActionButtonURL";
// Error details: the server's answer (a dictionary) and its message, title and cancel-button title.
inline constexpr const char kOAProtocolErrorResponseDictionaryKey[] = "OAProtocolErrorResponse";
inline constexpr const char kOAProtocolErrorMessageKey[] = "message";
inline constexpr const char kOAProtocolErrorTitleKey[] = "title";
inline constexpr const char kOAProtocolErrorCancelButtonTitleKey[] = "cancel-button-title";
// The store services' error domain.
inline constexpr const char ATErrorDomain[] = "com.kq.accounts";

// Save options.
inline constexpr const char kOASaveOptionCompanionDeviceClientInfoKey[] = "OACompanionDeviceClientInfo";
inline constexpr const char kOASaveOptionCompanionDeviceDUIDKey[] = "OACompanionDeviceDUID";
inline constexpr const char ATAccountStoreOptionSuppressAuthenticationPrompt[] = "ATSuppressAuthenticationPrompt";
// The raw password in a credential's items.
inline constexpr const char ATRawPasswordKey[] = "ATRawPassword";

using ATPairedDeviceSaveCompletion = std::function<void(bool success, const KQErrorRef& error)>;

// Saves the account (with its credential) to the paired watch; the
// completion runs once, on another queue.
void ATSaveAccountToPairedDeviceWithOptions(const std::shared_ptr<ATAccountStore>& store,
                                            const std::shared_ptr<ATAccount>& account, const KQDictionary& options,
                                            ATPairedDeviceSaveCompletion completion);
// How a save reaches the watch when no test responder answers (the app sets
// it to its device link; none: every save fails with ATErrorDomain 2). The
// transport calls `answer` once, with nil for an accepted account.
using ATPairedDeviceSaveTransport =
    std::function<void(const ATAccount& account, const KQDictionary& options, std::function<void(KQErrorRef)> answer)>;
void ATSetPairedDeviceSaveTransport(ATPairedDeviceSaveTransport transport);

// The account's credential; none with `error` set when reading fails.
std::optional<ATAccountCredential> ATCredentialForAccount(const ATAccount& account, KQErrorRef* error);
// Saves the account as verified (its credential checked); the completion on another queue.
void ATSaveVerifiedAccount(const std::shared_ptr<ATAccountStore>& store, const std::shared_ptr<ATAccount>& account,
                           ATPairedDeviceSaveCompletion completion);

// Refreshes a cloud account's properties from the account service; the
// completion (whether the account is authenticated, error) runs once, on
// another queue. No store or account: ATErrorDomain 1.
using ATPropertiesUpdateCompletion = std::function<void(bool authenticated, const KQErrorRef& error)>;
void ATUpdatePropertiesForOrvaneAccount(const std::shared_ptr<ATAccountStore>& store, const std::shared_ptr<ATAccount>& account,
                                        ATPropertiesUpdateCompletion completion);

struct ATPairedDeviceSave {
    std::string accountType;
    std::string username;
    KQDictionary options;
    bool hadCredential = false;
};

// Test face: the watch's answer to each save, and the saves made.
class ATPairedDeviceAccountsTesting {
public:
    using Responder = std::function<KQErrorRef(const ATAccount& account, const KQDictionary& options)>;
    // nullptr answer: success. Without a responder every save fails (no watch).
    static void setResponder(Responder responder);
    static std::vector<ATPairedDeviceSave> saves();
    static std::vector<std::string> verifiedAccountIdentifiers();
    static void failNextCredentialRead(KQErrorRef error);
    // Property refreshes: the error of the next one; held ones wait for answerHeldPropertyUpdates.
    static void failNextPropertyUpdate(KQErrorRef error);
    static void holdPropertyUpdates(bool hold);
    static void answerHeldPropertyUpdates();
    static size_t propertyUpdateCount();
    static void reset();
};
