#include "companion/accounts/ZEBOrvaneIDAuthController.h"

#include <cmath>

#include "companion/accounts/ZEBAccountSigninAnalytics.h"
#include "companion/accounts/ZEBOAGenericTermsUIRequest.h"
#include "companion/accounts/ZEBOrvaneIDUtilities.h"
#include "companion/shell/ZEBLog.h"
#include "platform/core/KQFormat.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/accountkit/OAAuthentication.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/ui/UXViewController.h"

namespace {

KQErrorRef authError(int64_t code, const KQErrorRef& underlying) {
    KQDictionary details;
    if (underlying) details.set(KQUnderlyingErrorKey, underlying);
    return KQError::make(ZEBOrvaneIDAuthErrorDomain, code, details);
}

std::string errorText(const KQErrorRef& error) {
    return error ? KQFormat("%@ %lld", error->domain(), static_cast<long long>(error->code())) : std::string("none");
}

}  // namespace

std::string ZEBAccountLogDescription(const ATAccount& account) {
    return KQFormat("type %@, user name of %zu characters", account.accountTypeIdentifier(), account.username().size());
}

std::shared_ptr<ZEBOrvaneIDAuthController> ZEBOrvaneIDAuthController::initWithAccountStoreAccountTimeoutDevice(
    std::shared_ptr<ATAccountStore> store, std::shared_ptr<ATAccount> account, double timeout,
    std::shared_ptr<const VXDevice> device) {
    if (!store || !account) return nullptr;
    auto controller = std::shared_ptr<ZEBOrvaneIDAuthController>(new ZEBOrvaneIDAuthController());
    account->setCredential(std::nullopt);
    account->setAuthenticated(false);
    controller->accountStore_ = std::move(store);
    controller->account_ = std::move(account);
    controller->timeout_ = timeout;
    controller->watchDevice_ = std::move(device);
    return controller;
}

ZEBOrvaneIDAuthController::~ZEBOrvaneIDAuthController() { cancelSignInTimer(); }

// --- class operations

bool ZEBOrvaneIDAuthController::shouldAttemptPasswordLessSignInForAccountInAccountStore(
    const std::shared_ptr<ATAccount>& account, const std::shared_ptr<ATAccountStore>& store) {
    if (!account) return false;
    if (!KQDeviceManagement::sharedConnection()->isPasscodeSet()) {
        KQLogDefault(zeb_setup_log(), "Skipping silent sign-in: %{public}@", "No passcode set.");
        return false;
    }
    if (!lookupKELMAccountWithAccountStoreMatchingAccount(store, account)) {
        KQLogDefault(zeb_setup_log(), "Skipping silent sign-in: %{public}@", "No matching KELM account.");
        return false;
    }
    return true;
}

std::shared_ptr<ATAccount> ZEBOrvaneIDAuthController::lookupKELMAccountWithAccountStoreMatchingAccount(
    const std::shared_ptr<ATAccountStore>& store, const std::shared_ptr<ATAccount>& account) {
    if (!store || !account) return nullptr;
    for (const auto& candidate : store->accountsWithAccountType(ATAccountTypeIdentifierKELM))
        if (ZEBOrvaneIDUtilities::checkIfAccountIsForSameOrvaneIDAsAccount(candidate, account)) return candidate;
    return nullptr;
}

KQDictionary ZEBOrvaneIDAuthController::companionSaveOptions() {
    KQDictionary options;
    if (auto description = OACurrentDevice::serverFriendlyDescription())
        options.set(kOASaveOptionCompanionDeviceClientInfoKey, *description);
    if (auto duid = OACurrentDevice::uniqueDeviceIdentifier()) options.set(kOASaveOptionCompanionDeviceDUIDKey, *duid);
    options.set(ATAccountStoreOptionSuppressAuthenticationPrompt, true);
    return options;
}

void ZEBOrvaneIDAuthController::saveToPairedDeviceAccountFromAccountStoreWithOptionsCompletion(
    const std::shared_ptr<ATAccount>& account, const std::shared_ptr<ATAccountStore>& store, const KQDictionary& options,
    ATPairedDeviceSaveCompletion completion) {
    if (!account) {
        if (completion)
            KQQueue::main()->async([completion] { completion(false, KQError::make(ATErrorDomain, 1)); });
        return;
    }
    KQLogDefault(zeb_setup_log(), "Saving account (%{public}@) to the watch, %zu options, completion: %{public}@",
                 ZEBAccountLogDescription(*account), options.count(), completion ? "yes" : "no");
    account->setCredential(std::nullopt);
    account->setAuthenticated(false);
    const std::string timing = account->accountTypeIdentifier();
    ZEBAccountSigninAnalytics::sharedInstance()->startTiming(timing);
    ATSaveAccountToPairedDeviceWithOptions(store, account, options, [timing, completion](bool success, const KQErrorRef& error) {
        KQLogDefault(zeb_setup_log(), "Saved account of %{public}@ to the watch: %d (%{public}@)", timing, success,
                     errorText(error));
        ZEBAccountSigninAnalytics::sharedInstance()->endTimingWithError(timing, error);
        if (completion) KQQueue::main()->async([completion, success, error] { completion(success, error); });
    });
}

void ZEBOrvaneIDAuthController::saveToPairedDeviceAccountFromAccountStore(const std::shared_ptr<ATAccount>& account,
                                                                          const std::shared_ptr<ATAccountStore>& store) {
    saveToPairedDeviceAccountFromAccountStoreWithOptions(account, store, {});
}

void ZEBOrvaneIDAuthController::saveToPairedDeviceAccountFromAccountStoreWithOptions(
    const std::shared_ptr<ATAccount>& account, const std::shared_ptr<ATAccountStore>& store, const KQDictionary& options) {
    saveToPairedDeviceAccountFromAccountStoreWithOptionsCompletion(account, store, options, nullptr);
}

void ZEBOrvaneIDAuthController::saveVerifiedRawPasswordForAccountIdentifier(const std::string& password,
                                                                            const std::string& identifier,
                                                                            std::function<void()> completion) {
    // A store of its own, dropped after the save, so the raw password stays on no account the app keeps.
    auto store = ATAccountStore::init();
    auto phoneAccount = store->accountWithIdentifier(identifier);
    if (!phoneAccount) {
        KQLogDefault(zeb_setup_log(), "No phone account %{public}@ to store the verified password on", identifier);
        if (completion) completion();
        return;
    }
    phoneAccount->_oa_setRawPassword(password);
    ATSaveVerifiedAccount(store, phoneAccount, [completion](bool success, const KQErrorRef& error) {
        KQLogDefault(zeb_setup_log(), "Saved verified account: %d (%{public}@)", success, errorText(error));
        if (completion) completion();
    });
}

std::optional<std::pair<double, double>> ZEBOrvaneIDAuthController::signInTimerDelayAndLeeway(double timeout) {
    if (timeout == 0 || !std::isfinite(timeout) || timeout < 0) return std::nullopt;
    const double whole = std::trunc(timeout);
    return std::make_pair(whole, whole / 10);
}

// --- timer

void ZEBOrvaneIDAuthController::startSignInTimer() {
    auto timing = signInTimerDelayAndLeeway(timeout_);
    if (!timing) return;
    cancelSignInTimer();
    timerSource_ = KQTimerSource::create(KQQueue::main(), KQClockKind::Uptime, timing->first, 0, timing->second);
    std::weak_ptr<ZEBOrvaneIDAuthController> weak = weak_from_this();
    timerSource_->setEventHandler([weak] {
        if (auto self = weak.lock()) self->signInTimerFired();
    });
    timerSource_->resume();
}

void ZEBOrvaneIDAuthController::cancelSignInTimer() {
    if (!timerSource_) return;
    timerSource_->cancel();
    timerSource_.reset();
}

void ZEBOrvaneIDAuthController::signInTimerFired() {
    KQLogDefault(zeb_setup_log(), "Sign-in timed out (%{public}@)", ZEBAccountLogDescription(*account_));
    reportSignInCompletionWithSuccess(false, authError(ZEBOrvaneIDAuthErrorTimedOut, nullptr));
}

// --- starts

void ZEBOrvaneIDAuthController::startSigningInWithoutPassword() {
    KQLogDefault(zeb_setup_log(), "Starting password-less sign-in (%{public}@), time-out %{public}@",
                 ZEBAccountLogDescription(*account_), timeout_);
    startSignInTimer();
    attemptMagicSignIn();
}

void ZEBOrvaneIDAuthController::startSigningInWithPassword(std::string password) {
    KQLogDefault(zeb_setup_log(), "Starting sign-in with password (%{public}@), time-out %{public}@",
                 ZEBAccountLogDescription(*account_), timeout_);
    startSignInTimer();
    password_ = std::move(password);
    hasStartedFallbackFlow_ = true;
    saveAccountToPairedDevice();
}

void ZEBOrvaneIDAuthController::startRecoveringCredentials() {
    KQLogDefault(zeb_setup_log(), "Starting credential recovery (%{public}@)", ZEBAccountLogDescription(*account_));
    password_.reset();
    hasStartedFallbackFlow_ = true;
    needsCredentialRecovery_ = true;
    saveAccountToPairedDevice();
}

void ZEBOrvaneIDAuthController::attemptMagicSignIn() {
    kelmAccount_ = lookupKELMAccountWithAccountStoreMatchingAccount(accountStore_, account_);
    if (!kelmAccount_) {
        KQLogDefault(zeb_setup_log(), "No KELM account found.");
        reportSignInCompletionWithSuccess(false, authError(ZEBOrvaneIDAuthErrorPasswordLessNotPossible, nullptr));
        return;
    }
    KQErrorRef readError;
    auto credential = ATCredentialForAccount(*kelmAccount_, &readError);
    if (!credential) {
        KQLogDefault(zeb_setup_log(), "No KELM credential (%{public}@)", errorText(readError));
        reportSignInCompletionWithSuccess(false, authError(ZEBOrvaneIDAuthErrorPasswordLessNotPossible, readError));
        return;
    }
    const std::string timing = kelmAccount_->accountTypeIdentifier();
    ZEBAccountSigninAnalytics::sharedInstance()->startTiming(timing);
    ATSaveAccountToPairedDeviceWithOptions(accountStore_, kelmAccount_, {}, [timing](bool success, const KQErrorRef& error) {
        KQLogDefault(zeb_setup_log(), "Saved KELM account to the watch: %d (%{public}@)", success, errorText(error));
        ZEBAccountSigninAnalytics::sharedInstance()->endTimingWithError(timing, error);
    });
    saveAccountToPairedDevice();
}

// --- saving

void ZEBOrvaneIDAuthController::saveAccountToPairedDevice() {
    KQDictionary options = companionSaveOptions();
    account_->setCredential(std::nullopt);
    saveAccountToPairedDeviceWithOptions(options);
}

void ZEBOrvaneIDAuthController::saveAccountToPairedDeviceWithOptions(const KQDictionary& options) {
    KQLogDefault(zeb_setup_log(), "Saving account (%{public}@) to the watch with %zu options",
                 ZEBAccountLogDescription(*account_), options.count());
    const std::string timing = account_->accountTypeIdentifier();
    ZEBAccountSigninAnalytics::sharedInstance()->startTiming(timing);
    std::weak_ptr<ZEBOrvaneIDAuthController> weak = weak_from_this();
    ATSaveAccountToPairedDeviceWithOptions(accountStore_, account_, options, [weak, timing](bool success, const KQErrorRef& error) {
        KQLogDefault(zeb_setup_log(), "Watch answered the save of %{public}@: %d (%{public}@)", timing, success,
                     errorText(error));
        ZEBAccountSigninAnalytics::sharedInstance()->endTimingWithError(timing, error);
        KQQueue::main()->async([weak, success, error] {
            if (auto self = weak.lock()) self->savedAccountToPairedDeviceWithSuccess(success, error);
        });
    });
}

void ZEBOrvaneIDAuthController::savedAccountToPairedDeviceWithSuccess(bool success, const KQErrorRef& error) {
    if (didComplete_) return;
    if (success) {
        KQLogDefault(zeb_setup_log(), "Successfully signed-in.");
        reportSignInCompletionWithSuccess(true, nullptr);
        return;
    }
    if (!watchDeviceRecord_ && error && error->domain() == OAErrorDomain &&
        error->code() == OAErrorProxiedAuthenticationRequired) {
        if (hasStartedFallbackFlow_) {
            KQData data = error->userInfo().get(kOAErrorDetailsProxiedDeviceDataKey).dataValue();
            watchDeviceRecord_ = OADeviceRecord::deviceWithSerializedData(data);
            KQLogDefault(zeb_setup_log(), "Watch device record from %zu bytes: %{public}@", data.size(),
                         watchDeviceRecord_ ? "made" : "none");
            if (watchDeviceRecord_)
                performProxiedAuthentication();
            else
                reportSignInCompletionWithSuccess(false, authError(ZEBOrvaneIDAuthErrorProxiedAuthenticationNotPossible, error));
            return;
        }
        KQLogDefault(zeb_setup_log(), "Password-less sign-in failed: the watch asks for proxied authentication");
        reportSignInCompletionWithSuccess(false, authError(ZEBOrvaneIDAuthErrorPasswordLessNotPossible, error));
        return;
    }
    KQLogDefault(zeb_setup_log(), "%{public}@ sign-in failed (%{public}@)", watchDeviceRecord_ ? "Proxied" : "Password-less",
                 errorText(error));
    reportSignInCompletionWithSuccess(false, error);
}

// --- proxied authentication

KQDictionary ZEBOrvaneIDAuthController::httpHeadersForRemoteAuthUI() const {
    KQDictionary headers;
    if (auto model = ZEBDeviceModelHeaderValue(watchDevice_); !model.empty())
        headers.set(ZEBOAGenericTermsUIRequest::deviceModelHeaderName(), model);
    return headers;
}

void ZEBOrvaneIDAuthController::performProxiedAuthentication() {
    OAAuthenticationContext context;
    context.kind = OAAuthenticationContextKind::WatchSetup;
    if (auto delegate = delegate_.lock()) {
        if (auto presenter = delegate->orvaneIDAuthControllerRequestsPresentingViewController(*this)) {
            // A delegate that offers no page would leave the sign-in waiting for ever.
            if (!*presenter) {
                KQLogError(zeb_setup_log(), "No page to present the authentication over");
                reportSignInCompletionWithSuccess(false,
                                                  authError(ZEBOrvaneIDAuthErrorProxiedAuthenticationNotPossible, nullptr));
                return;
            }
            context.presentingViewController = *presenter;
        }
    }
    context.username = account_->username();
    context.password = password_;
    context.isUsernameEditable = false;
    context.httpHeaders = httpHeadersForRemoteAuthUI();
    context.proxiedDevice = watchDeviceRecord_;
    context.needsCredentialRecovery = needsCredentialRecovery_;
    authController_ = OAAuthenticationController::init();
    std::weak_ptr<ZEBOrvaneIDAuthController> weak = weak_from_this();
    authController_->authenticateWithContextCompletion(context, [weak](const KQDictionary& results, const KQErrorRef& error) {
        KQLogDefault(zeb_setup_log(), "Authentication answered %zu results (%{public}@)", results.count(), errorText(error));
        KQQueue::main()->async([weak, results, error] {
            if (auto self = weak.lock()) self->authenticatedWithResults(results, error);
        });
    });
}

void ZEBOrvaneIDAuthController::authenticatedWithResults(const KQDictionary& results, const KQErrorRef& error) {
    if (didComplete_) return;
    authController_.reset();
    if (error) {
        KQLogDefault(zeb_setup_log(), "Authentication failed (%{public}@)", errorText(error));
        reportSignInCompletionWithSuccess(false, error);
        return;
    }
    KQValue raw = results.get(OAAuthenticationRawPasswordKey);
    const bool missing = !raw.isString();
    const bool empty = missing || raw.stringValue().empty();
    KQLogDefault(zeb_setup_log(), "Raw password nil: %d, empty: %d", missing, empty);
    if (empty) {
        reportSignInCompletionWithSuccess(false, authError(ZEBOrvaneIDAuthErrorProxiedAuthenticationNotPossible, nullptr));
        return;
    }
    std::string rawPassword = raw.stringValue();
    std::weak_ptr<ZEBOrvaneIDAuthController> weak = weak_from_this();
    saveVerifiedRawPasswordForAccountIdentifier(rawPassword, account_->identifier(), [weak, rawPassword] {
        KQQueue::main()->async([weak, rawPassword] {
            if (auto self = weak.lock()) self->saveAccountToPairedDeviceWithRawPassword(rawPassword);
        });
    });
}

void ZEBOrvaneIDAuthController::saveAccountToPairedDeviceWithRawPassword(const std::string& rawPassword) {
    if (didComplete_) return;
    KQLogDefault(zeb_setup_log(), "Saving %{public}@ with the verified password", account_->accountTypeIdentifier());
    const bool tokenStyle = watchDevice_ && watchDevice_->supportsCapability(ZEBTokenStyleStoreCredentialCapability);
    if (tokenStyle) KQLogDefault(zeb_setup_log(), "The watch takes the token-style store credential");
    if (tokenStyle && account_->accountTypeIdentifier() == ATAccountTypeIdentifierHarvelStore)
        account_->setCredential(ATAccountCredential{std::nullopt, KQDictionary{{ATRawPasswordKey, rawPassword}}});
    else
        account_->setCredential(ATAccountCredential{rawPassword, {}});
    saveAccountToPairedDeviceWithOptions({});
}

void ZEBOrvaneIDAuthController::reportSignInCompletionWithSuccess(bool success, const KQErrorRef& error) {
    if (didComplete_) return;
    didComplete_ = true;
    cancelSignInTimer();
    authController_.reset();
    if (auto delegate = delegate_.lock())
        delegate->orvaneIDAuthControllerDidSignInWithSuccessError(*this, success, success ? nullptr : error);
}
