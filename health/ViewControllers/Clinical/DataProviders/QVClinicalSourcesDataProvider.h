#pragma once

// The health app's one way to health-records accounts: accounts for display
// in one fixed order, accounts of gateways and of clinical sources, account
// owners, provider logos with a monogram fallback, and login sessions that end
// in a ready-to-present in-app browser sheet. It asks the stores every time
// and keeps nothing.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/Utilities/QVCancellationToken.h"
#include "platform/core/KQObject.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJClinicalAccount.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXInAppBrowserViewController.h"

inline constexpr const char QVClinicalOnboardingOauthViewControllerCompletionNotification[] =
    "QVClinicalOnboardingOauthViewControllerCompletionNotification";
inline constexpr const char QVClinicalOnboardingOauthViewControllerCompletionNotificationAccount[] =
    "QVClinicalOnboardingOauthViewControllerCompletionNotificationAccount";
inline constexpr const char QVClinicalOnboardingOauthViewControllerCompletionNotificationError[] =
    "QVClinicalOnboardingOauthViewControllerCompletionNotificationError";

class QVClinicalSourcesDataProvider : public KQObject {
    KQ_CLASS(QVClinicalSourcesDataProvider, KQObject)

public:
    static std::shared_ptr<QVClinicalSourcesDataProvider> initWithHealthRecordsStore(std::shared_ptr<XJHealthRecordsStore> store);
    // Unavailable: raises KQInvalidArgumentException.
    static std::shared_ptr<QVClinicalSourcesDataProvider> init();
    const std::shared_ptr<XJHealthRecordsStore>& healthRecordsStore() const { return store_; }
    std::shared_ptr<XJHealthStore> healthStore() const { return store_->healthStore(); }

    using AccountsCompletion = std::function<void(std::vector<XJClinicalAccountRef>)>;
    // On the store's queue; empty (and logged) when the store fails.
    void _fetchAccountsForDisplayWithCompletion(AccountsCompletion completion) const;
    // Blocking: not on the store's queue.
    bool anyRegisteredAccounts() const;
    std::vector<XJClinicalAccountRef> accountsForDisplay() const;
    // Accounts fetched at least once, on the main queue; call on the main queue.
    QVCancellationTokenRef fetchAccessedAccountsForDisplayWithCompletion(AccountsCompletion completion) const;
    std::vector<XJClinicalAccountRef> _accountsForGateways(const std::vector<XJClinicalGatewayRef>& gateways) const;
    std::vector<XJClinicalAccountRef> accountsForDisplayForGateways(const std::vector<XJClinicalGatewayRef>& gateways) const;
    std::vector<XJClinicalGatewayRef> gatewaysWithExistingAccountsFromGateways(const std::vector<XJClinicalGatewayRef>& gateways) const;
    static std::vector<XJClinicalAccountRef> _orderAccountsForDisplay(std::vector<XJClinicalAccountRef> accounts);

    using LogoCompletion = std::function<void(UXImageRef)>;
    // Logos: on the main queue, unless the token is cancelled first; call on the main queue.
    void fetchLogoForAccountCompletion(const XJClinicalAccountRef& account, LogoCompletion completion) const;
    void fetchCachedLogoForAccountCompletion(const XJClinicalAccountRef& account, LogoCompletion completion) const;
    QVCancellationTokenRef fetchLogoForBrandFallbackSizeCompletion(const XJClinicalBrandRef& brand, const std::string& fallback,
                                                                   double size, LogoCompletion completion) const;
    QVCancellationTokenRef _fetchLogoForBrandFallbackSizeOptionsCompletion(const XJClinicalBrandRef& brand, const std::string& fallback,
                                                                           double size, int64_t options, LogoCompletion completion) const;
    static UXImageRef _logoForFallbackSize(const std::string& fallback, double size);

    // The source must be a clinical source.
    void fetchAccountForSourceCompletion(const XJSourceRef& source, std::function<void(XJClinicalAccountRef)> completion) const;
    XJClinicalAccountRef fetchAccountForSource(const XJSourceRef& source) const;
    // Nil for a source that is no clinical source (a record written by anything but an account).
    XJClinicalAccountRef fetchAccountForRecordSource(const XJSourceRef& source) const;
    // The owners of the source's account (none on failure), on the store's queue.
    void fetchAccountOwnerForSourceCompletion(const XJSourceRef& source,
                                              std::function<void(std::optional<std::vector<XJAccountOwnerRef>>)> completion) const;
    XJAccountOwnerRef fetchAccountOwnerForSource(const XJSourceRef& source) const;
    static std::optional<std::string> nameAndFormattedBirthDateForAccountOwner(const XJAccountOwnerRef& owner,
                                                                             bool useMultipleLines = false);

    // Blocking; nil when the sources cannot be fetched.
    std::optional<std::vector<XJSourceRef>> appSourcesRequestingAuthorizationForClinicalTypes() const;
    XJSourceRef appSourceRequestingAuthorizationForClinicalTypeWithBundleIdentifier(const std::string& bundleIdentifier) const;

    using BrowserCompletion = std::function<void(std::shared_ptr<UXInAppBrowserViewController>)>;
    // On the main queue; nil (and logged) when no session begins.
    void beginInitialLoginSessionForGatewayCompletion(const XJClinicalGatewayRef& gateway, BrowserCompletion completion) const;
    void beginReloginSessionForAccountCompletion(const XJClinicalAccountRef& account, BrowserCompletion completion) const;
    std::shared_ptr<UXInAppBrowserViewController> _createLoginVantrelViewControllerForURL(const KQURL& url) const;

    // The wrapped completion hops to the main queue and runs unless the token is cancelled by then.
    template <class T>
    static std::function<void(T)> _objectCompletionOnMainQueueCancellationToken(std::function<void(T)> completion,
                                                                                QVCancellationTokenRef token) {
        return [completion = std::move(completion), token = std::move(token)](T object) {
            KQQueue::main()->async([completion, token, object = std::move(object)] {
                if (token && token->isCancelled()) return;
                if (completion) completion(object);
            });
        };
    }

protected:
    QVClinicalSourcesDataProvider() = default;

private:
    std::shared_ptr<XJHealthRecordsStore> store_;
};

// The process-wide delegate of login sheets: closing one posts the
// cancelled-login metric.
class QVClinicalSourcesDataProviderVantrelDelegate : public KQObject, public UXInAppBrowserViewControllerDelegate {
    KQ_CLASS(QVClinicalSourcesDataProviderVantrelDelegate, KQObject)

public:
    static std::shared_ptr<QVClinicalSourcesDataProviderVantrelDelegate> sharedVantrelDelegate();
    // Unavailable: raises KQInvalidArgumentException.
    static std::shared_ptr<QVClinicalSourcesDataProviderVantrelDelegate> init();
    const std::shared_ptr<XJHealthRecordsStore>& healthRecordsStore() const { return store_; }
    void setHealthRecordsStore(std::shared_ptr<XJHealthRecordsStore> store) { store_ = std::move(store); }
    const std::optional<KQURL>& loginURL() const { return loginURL_; }
    void setLoginURL(std::optional<KQURL> url) { loginURL_ = std::move(url); }

    void _postOWDMetricForVantrelCancellation(const std::string& urlString) const;
    void inAppBrowserViewControllerDidFinish(UXInAppBrowserViewController& controller) override;
    std::vector<std::string> inAppBrowserViewControllerActivityItemsForURLTitleExcludedTypes(UXInAppBrowserViewController& controller,
                                                                                            const KQURL& url,
                                                                                            const std::string& title) override;
    // What of a login address the metric may carry: scheme, host and path only.
    static std::string _metricGatewayAddress(const std::string& urlString);

protected:
    QVClinicalSourcesDataProviderVantrelDelegate() = default;

private:
    std::shared_ptr<XJHealthRecordsStore> store_;
    std::optional<KQURL> loginURL_;
};

// Starts a relogin of the account by its gateway's status; the caller presents
// whichever of the two it gets.
void QVBeginReloginSessionWithClinicalSourcesDataProvider(
    const XJClinicalAccountRef& account, const std::shared_ptr<QVClinicalSourcesDataProvider>& provider,
    std::function<void(std::shared_ptr<UXInAppBrowserViewController>, std::shared_ptr<UXAlertController>)> completion);

