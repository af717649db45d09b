#pragma once

// Signs one phone account into the paired watch: password-less (through the
// phone's identity-management account of the same identity), with a typed
// password, or by credential recovery; runs the proxied authentication the
// watch may ask for, and reports the result once to its delegate.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/stores/accounts/ATAccount.h"
#include "platform/stores/accounts/ATPairedDeviceAccounts.h"

class VXDevice;
class UXViewController;
class OADeviceRecord;
class OAAuthenticationController;
class ZEBOrvaneIDAuthController;

inline constexpr const char ZEBOrvaneIDAuthErrorDomain[] = "com.orvane.ZEBOrvaneIDAuthErrorDomain";
enum ZEBOrvaneIDAuthErrorCode : int64_t {
    ZEBOrvaneIDAuthErrorPasswordLessNotPossible = 0,
    ZEBOrvaneIDAuthErrorProxiedAuthenticationNotPossible = 1,
    ZEBOrvaneIDAuthErrorTimedOut = 2,
};
// The watch capability of the media store's token-style credential.
inline constexpr const char ZEBTokenStyleStoreCredentialCapability[] = "37CF71A8-CFCC-41D9-ADE7-704585AFA68B";
// The watch capabilities of the Ocutel and media-store sign-ins, named once for the account pane
// and setup's silent sign-in.
inline constexpr const char ZEBOcutelCapability[] = "DEBFF23F-9327-44FB-A219-0428BEBD5BA7";
inline constexpr const char ZEBHarvelStoreCapability[] = "1F1097A5-5A0B-4795-9FBE-B206DB49FA1D";

class ZEBOrvaneIDAuthControllerDelegate {
public:
    virtual ~ZEBOrvaneIDAuthControllerDelegate() = default;
    // On the main queue, once per controller.
    virtual void orvaneIDAuthControllerDidSignInWithSuccessError(ZEBOrvaneIDAuthController& controller, bool success,
                                                                 const KQErrorRef& error) = 0;
    // The page the authentication kit presents over; none: the delegate offers none.
    virtual std::optional<std::shared_ptr<UXViewController>> orvaneIDAuthControllerRequestsPresentingViewController(
        ZEBOrvaneIDAuthController&) {
        return std::nullopt;
    }
};

class ZEBOrvaneIDAuthController : public std::enable_shared_from_this<ZEBOrvaneIDAuthController> {
public:
    // None without a store or an account.
    static std::shared_ptr<ZEBOrvaneIDAuthController> initWithAccountStoreAccountTimeoutDevice(
        std::shared_ptr<ATAccountStore> store, std::shared_ptr<ATAccount> account, double timeout,
        std::shared_ptr<const VXDevice> device);
    ~ZEBOrvaneIDAuthController();

    void setDelegate(std::weak_ptr<ZEBOrvaneIDAuthControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    void startSigningInWithoutPassword();
    void startSigningInWithPassword(std::string password);
    void startRecoveringCredentials();

    const std::shared_ptr<ATAccount>& account() const { return account_; }
    const std::shared_ptr<ATAccountStore>& accountStore() const { return accountStore_; }
    bool hasStartedFallbackFlow() const { return hasStartedFallbackFlow_; }
    bool didComplete() const { return didComplete_; }
    const KQTimerSourceRef& timerSource() const { return timerSource_; }
    KQDictionary httpHeadersForRemoteAuthUI() const;

    static bool shouldAttemptPasswordLessSignInForAccountInAccountStore(const std::shared_ptr<ATAccount>& account,
                                                                         const std::shared_ptr<ATAccountStore>& store);
    static std::shared_ptr<ATAccount> lookupKELMAccountWithAccountStoreMatchingAccount(
        const std::shared_ptr<ATAccountStore>& store, const std::shared_ptr<ATAccount>& account);
    static KQDictionary companionSaveOptions();
    // The identity of an identity-management account: its user name, and the account manager's PRID (decimal)
    // and alternate PRID.
    static std::optional<std::string> usernameForKELMAccount(const ATAccount& account);
    static std::optional<std::string> PRIDForKELMAccount(const ATAccount& account);
    static std::optional<std::string> altPRIDForKELMAccount(const ATAccount& account);
    // No options, no completion.
    static void saveToPairedDeviceAccountFromAccountStore(const std::shared_ptr<ATAccount>& account,
                                                          const std::shared_ptr<ATAccountStore>& store);
    // No completion.
    static void saveToPairedDeviceAccountFromAccountStoreWithOptions(const std::shared_ptr<ATAccount>& account,
                                                                     const std::shared_ptr<ATAccountStore>& store,
                                                                     const KQDictionary& options);
    // The completion runs on the main queue.
    static void saveToPairedDeviceAccountFromAccountStoreWithOptionsCompletion(
        const std::shared_ptr<ATAccount>& account, const std::shared_ptr<ATAccountStore>& store,
        const KQDictionary& options, ATPairedDeviceSaveCompletion completion);
    static void saveVerifiedRawPasswordForAccountIdentifier(const std::string& password, const std::string& identifier,
                                                            std::function<void()> completion);
    // The timer's delay and leeway for a time-out (none for 0).
    static std::optional<std::pair<double, double>> signInTimerDelayAndLeeway(double timeout);

private:
    ZEBOrvaneIDAuthController() = default;
    void startSignInTimer();
    void cancelSignInTimer();
    void signInTimerFired();
    void attemptMagicSignIn();
    void saveAccountToPairedDevice();
    void saveAccountToPairedDeviceWithOptions(const KQDictionary& options);
    void savedAccountToPairedDeviceWithSuccess(bool success, const KQErrorRef& error);
    void performProxiedAuthentication();
    void authenticatedWithResults(const KQDictionary& results, const KQErrorRef& error);
    void saveAccountToPairedDeviceWithRawPassword(const std::string& rawPassword);
    void reportSignInCompletionWithSuccess(bool success, const KQErrorRef& error);

    std::shared_ptr<ATAccountStore> accountStore_;
    std::shared_ptr<ATAccount> account_;
    std::optional<std::string> password_;
    double timeout_ = 0;
    std::shared_ptr<const VXDevice> watchDevice_;
    bool hasStartedFallbackFlow_ = false;
    bool needsCredentialRecovery_ = false;
    KQTimerSourceRef timerSource_;
    std::shared_ptr<ATAccount> kelmAccount_;
    bool didComplete_ = false;
    std::shared_ptr<OADeviceRecord> watchDeviceRecord_;
    std::shared_ptr<OAAuthenticationController> authController_;
    std::weak_ptr<ZEBOrvaneIDAuthControllerDelegate> delegate_;
};

// "type <t>, user name of <n> characters": what sign-in logs say of an account.
std::string ZEBAccountLogDescription(const ATAccount& account);
