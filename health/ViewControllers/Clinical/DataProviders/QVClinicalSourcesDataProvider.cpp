/*
 * Turns health-record store callbacks into sorted, filtered or ready-to-present results: accounts,
 * logos, owners, requesting apps and login browsers. Blocking lookups wrap the asynchronous ones
 * in a semaphore wait, so they must run off the queue that delivers the answer. Failures are
 * logged and reach the caller as an empty list, null or nullopt, without the error itself. Login
 * browsers share one static delegate that holds the latest login URL and store, and it posts a
 * metric when a browser finishes. A free function at the end chooses between a relogin browser and
 * an alert from the gateway's status.
 */
#include "health/ViewControllers/Clinical/DataProviders/QVClinicalSourcesDataProvider.h"

#include <algorithm>
#include <mutex>

#include "platform/core/KQAssert.h"
#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "platform/diagnostics/OWDServerConnection.h"
#include "platform/diagnostics/RecordsOnboardingMetricEvent.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQSemaphore.h"
#include "health/Utilities/QVUtilities.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/kits/healthinterface/XJBrandImageManager.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJUIMetricColors.h"
#include "platform/log/KQLog.h"
#include "platform/stores/contacts/PCMonogrammer.h"
#include "platform/stores/health/XJCharacteristics.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJSensitiveLogItem.h"
#include "platform/ui/UXActivityTypes.h"

KQ_REGISTER_CLASS(QVClinicalSourcesDataProvider)
KQ_REGISTER_CLASS(QVClinicalSourcesDataProviderVantrelDelegate)

namespace {

// Waits for an answer delivered on another queue; never call on that queue.
template <class T, class Start>
T waitFor(Start start) {
    // Starts at zero, so wait blocks until the callback signals. There is no timeout: a start
    // function that never calls back blocks its caller forever.
    auto semaphore = KQSemaphore::create(0);
    // Shared with the callback instead of living on this stack frame, so the callback's captures
    // stay valid even while signal is still returning and the waiter has moved on. T must be
    // default-constructible.
    auto answer = std::make_shared<T>();
    start([semaphore, answer](T value) {
        *answer = std::move(value);
        // Signal only after the value is stored, because the waiting thread moves it out as soon
        // as it wakes.
        semaphore->signal();
    });
    semaphore->wait();
    return std::move(*answer);
}

// Wraps each gateway in a sensitive log item before it becomes text, so raw gateway descriptions
// are not put in the log message. Two gateways give "(a, b)" and an empty list gives "()".
std::string sensitiveGateways(const std::vector<XJClinicalGatewayRef>& gateways) {
    std::string text = "(";
    for (size_t i = 0; i < gateways.size(); ++i) {
        if (i) text += ", ";
        text += XJSensitiveLogItem::itemWithObject(gateways[i])->description();
    }
    return text + ")";
}

}  // namespace

// ---- the provider

std::shared_ptr<QVClinicalSourcesDataProvider> QVClinicalSourcesDataProvider::initWithHealthRecordsStore(
    std::shared_ptr<XJHealthRecordsStore> store) {
    auto provider = std::shared_ptr<QVClinicalSourcesDataProvider>(new QVClinicalSourcesDataProvider());
    provider->store_ = std::move(store);
    return provider;
}

// Raises instead of returning a provider without a store, since the other methods use store_
// without a null check.
std::shared_ptr<QVClinicalSourcesDataProvider> QVClinicalSourcesDataProvider::init() {
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", "init", "QVClinicalSourcesDataProvider");
}

std::vector<XJClinicalAccountRef> QVClinicalSourcesDataProvider::_orderAccountsForDisplay(std::vector<XJClinicalAccountRef> accounts) {
    // The sort is stable, so accounts equal in both title and subtitle keep the order in which
    // they arrived.
    std::stable_sort(accounts.begin(), accounts.end(), [](const XJClinicalAccountRef& a, const XJClinicalAccountRef& b) {
        // A nonzero comparison settles the order by title; zero falls through to the subtitle.
        // Titles "Clinic" and "clinic" tie here, so subtitles "A" and "B" put the first account
        // ahead.
        if (const int byTitle = KQLocalizedCaseInsensitiveCompare(a->title(), b->title())) return byTitle < 0;
        return KQLocalizedCaseInsensitiveCompare(a->subtitle(), b->subtitle()) < 0;
    });
    return accounts;
}

// On failure the completion still runs, with an empty list, so callers cannot tell a failed fetch
// from having no accounts. The callback does not capture the provider, so a pending fetch does not
// keep it alive.
void QVClinicalSourcesDataProvider::_fetchAccountsForDisplayWithCompletion(AccountsCompletion completion) const {
    store_->fetchAllAccountsWithCompletion([completion = std::move(completion)](auto accounts, KQErrorRef error) {
        std::vector<XJClinicalAccountRef> ordered;
        if (accounts) ordered = _orderAccountsForDisplay(std::move(*accounts));
        else KQLogError(XJLogQuillmere(), "Accounts fetch failed: %{public}@", error);
        if (completion) completion(std::move(ordered));
    });
}

// Blocks the calling thread until the store has answered and the list is sorted.
std::vector<XJClinicalAccountRef> QVClinicalSourcesDataProvider::accountsForDisplay() const {
    return waitFor<std::vector<XJClinicalAccountRef>>([&](auto done) { _fetchAccountsForDisplayWithCompletion(done); });
}

// Runs a full blocking fetch on each call, and also returns false when that fetch fails.
bool QVClinicalSourcesDataProvider::anyRegisteredAccounts() const { return !accountsForDisplay().empty(); }

QVCancellationTokenRef QVClinicalSourcesDataProvider::fetchAccessedAccountsForDisplayWithCompletion(AccountsCompletion completion) const {
    auto token = QVCancellationToken::init();
    // The token goes to the delivery wrapper and to the caller, but not to the store. Cancelling
    // therefore concerns delivery of the result, not the fetch itself.
    auto deliver = _objectCompletionOnMainQueueCancellationToken<std::vector<XJClinicalAccountRef>>(std::move(completion), token);
    _fetchAccountsForDisplayWithCompletion([deliver](std::vector<XJClinicalAccountRef> accounts) {
        // Drops accounts that have no last fetch date. Erasing keeps the remaining accounts in
        // their sorted order.
        std::erase_if(accounts, [](const auto& account) { return !account->lastFetchDate(); });
        deliver(std::move(accounts));
    });
    return token;
}

std::vector<XJClinicalAccountRef> QVClinicalSourcesDataProvider::_accountsForGateways(const std::vector<XJClinicalGatewayRef>& gateways) const {
    return waitFor<std::vector<XJClinicalAccountRef>>([&](auto done) {
        // The gateway list is captured by value because the callback needs it for the failure
        // message.
        store_->fetchAccountsForGatewaysCompletion(gateways, [done, gateways](auto accounts, KQErrorRef error) {
            if (!accounts) {
                KQLogError(XJLogQuillmere(), "Failed to fetch accounts for gateways %@: %{public}@", sensitiveGateways(gateways), error);
            }
            // Calls done on failure too, with an empty list; skipping it would leave waitFor
            // blocked.
            done(accounts ? std::move(*accounts) : std::vector<XJClinicalAccountRef>{});
        });
    });
}

std::vector<XJClinicalAccountRef> QVClinicalSourcesDataProvider::accountsForDisplayForGateways(
    const std::vector<XJClinicalGatewayRef>& gateways) const {
    return _orderAccountsForDisplay(_accountsForGateways(gateways));
}

// Blocks, then yields one gateway per account found, in the order of the store's answer instead of
// the input. Two accounts on gateway G give [G, G], so a caller that needs distinct gateways must
// remove duplicates.
std::vector<XJClinicalGatewayRef> QVClinicalSourcesDataProvider::gatewaysWithExistingAccountsFromGateways(
    const std::vector<XJClinicalGatewayRef>& gateways) const {
    std::vector<XJClinicalGatewayRef> found;
    for (const auto& account : _accountsForGateways(gateways)) found.push_back(account->gateway());
    return found;
}

// ---- logos

void QVClinicalSourcesDataProvider::fetchLogoForAccountCompletion(const XJClinicalAccountRef& account, LogoCompletion completion) const {
    // A null account returns at once and the completion is not called.
    if (!account) return;
    // Asks for a 60 by 60 logo with the account title as monogram text. The token is discarded, so
    // the caller gets no means to cancel.
    _fetchLogoForBrandFallbackSizeOptionsCompletion(account->brand(), account->title(), 60.0, 0, std::move(completion));
}

void QVClinicalSourcesDataProvider::fetchCachedLogoForAccountCompletion(const XJClinicalAccountRef& account,
                                                                       LogoCompletion completion) const {
    if (!account) return;
    // Same request with the cached-only option. If the image manager gives no image, the
    // completion still receives a monogram made from the title.
    _fetchLogoForBrandFallbackSizeOptionsCompletion(account->brand(), account->title(), 60.0, XJBrandImageOptionCachedOnly,
                                                    std::move(completion));
}

QVCancellationTokenRef QVClinicalSourcesDataProvider::fetchLogoForBrandFallbackSizeCompletion(const XJClinicalBrandRef& brand,
                                                                                            const std::string& fallback, double size,
                                                                                            LogoCompletion completion) const {
    return _fetchLogoForBrandFallbackSizeOptionsCompletion(brand, fallback, size, 0, std::move(completion));
}

QVCancellationTokenRef QVClinicalSourcesDataProvider::_fetchLogoForBrandFallbackSizeOptionsCompletion(
    const XJClinicalBrandRef& brand, const std::string& fallback, double size, int64_t options, LogoCompletion completion) const {
    auto token = QVCancellationToken::init();
    // Both branches below deliver through this one wrapper, so the completion is treated alike
    // whether the image is a real logo or a monogram.
    auto deliver = _objectCompletionOnMainQueueCancellationToken<UXImageRef>(std::move(completion), token);
    if (brand) {
        xj_brandImageManager(store_)->retrieveLogoForBrandSizeOptionsCompletion(
            brand, {size, size}, options, [deliver, brand, fallback, size](UXImageRef image, KQErrorRef error) {
                if (image) {
                    deliver(std::move(image));
                    return;
                }
                // A missing logo is an expected answer and is not logged. Any other error, or no
                // image and no error, is logged; all of these cases continue to the monogram.
                if (!error || error->code() != XJHealthRecordsErrorBrandLogoNotFound) {
                    KQLogError(XJLogQuillmere(), "Unable to fetch image for brand %@: %{public}@",
                               XJSensitiveLogItem::itemWithText(brand->externalID()), error);
                }
                deliver(_logoForFallbackSize(fallback, size));
            });
    } else {
        // With no brand there is nothing to fetch. The monogram is drawn on a global queue, which
        // keeps the drawing off the caller's thread.
        KQQueue::global(KQQoS::UserInitiated)->async([deliver, fallback, size] { deliver(_logoForFallbackSize(fallback, size)); });
    }
    return token;
}

UXImageRef QVClinicalSourcesDataProvider::_logoForFallbackSize(const std::string& fallback, double size) {
    // Takes the text before the first space: "Lakeside Clinic" gives "Lakeside". Without a space,
    // find returns npos and substr keeps the whole string.
    const std::string firstWord = fallback.substr(0, fallback.find(' '));
    // The word stands in as a first name and the last name is left empty, so only that word feeds
    // the monogram.
    return PCMonogrammer::initWithStyleDiameter(0, size)->monogramForPersonWithFirstNameLastName(firstWord, "");
}

// ---- accounts and owners of a source

void QVClinicalSourcesDataProvider::fetchAccountForSourceCompletion(const XJSourceRef& source,
                                                                   std::function<void(XJClinicalAccountRef)> completion) const {
    // The source must be non-null and clinical. Callers that cannot promise this should use
    // fetchAccountForRecordSource.
    KQ_ASSERT_MSG(source && source->_isClinicalSource(), "Invalid parameter not satisfying: %s", "[source _isClinicalSource]");
    store_->fetchAccountForSourceCompletion(source, [source, completion = std::move(completion)](XJClinicalAccountRef account,
                                                                                                KQErrorRef error) {
        if (!account) KQLogError(XJLogQuillmere(), "Failed to fetch account for clinical source %{public}@: %{public}@", source, error);
        // Runs on failure as well, with a null account, which the blocking variant relies on to
        // wake up.
        if (completion) completion(account);
    });
}

// Blocks, and carries the same precondition as the asynchronous call it wraps.
XJClinicalAccountRef QVClinicalSourcesDataProvider::fetchAccountForSource(const XJSourceRef& source) const {
    return waitFor<XJClinicalAccountRef>([&](auto done) { fetchAccountForSourceCompletion(source, done); });
}

// The tolerant entry point: a null or non-clinical source returns null here before the assertion
// can be reached.
XJClinicalAccountRef QVClinicalSourcesDataProvider::fetchAccountForRecordSource(const XJSourceRef& source) const {
    return source && source->_isClinicalSource() ? fetchAccountForSource(source) : nullptr;
}

void QVClinicalSourcesDataProvider::fetchAccountOwnerForSourceCompletion(
    const XJSourceRef& source, std::function<void(std::optional<std::vector<XJAccountOwnerRef>>)> completion) const {
    // The owner travels with the account in this store, so the source's account gives it.
    store_->fetchAccountForSourceCompletion(source, [completion = std::move(completion)](XJClinicalAccountRef account, KQErrorRef error) {
        // Three outcomes are kept apart: nullopt when no account came back, an empty list when the
        // account has no owner, and one element when it has.
        std::optional<std::vector<XJAccountOwnerRef>> owners;
        if (account) {
            owners.emplace();
            if (account->owner()) owners->push_back(account->owner());
        } else {
            KQLogError(XJLogQuillmere(), "Accounts fetch failed: %{public}@", error);
        }
        if (completion) completion(std::move(owners));
    });
}

XJAccountOwnerRef QVClinicalSourcesDataProvider::fetchAccountOwnerForSource(const XJSourceRef& source) const {
    auto owners = waitFor<std::optional<std::vector<XJAccountOwnerRef>>>(
        [&](auto done) { fetchAccountOwnerForSourceCompletion(source, done); });
    // Merges the failed and ownerless outcomes into null. Use the asynchronous form if the
    // difference matters.
    return owners && !owners->empty() ? owners->front() : nullptr;
}

// Returns nullopt without an owner or a name, and the bare name without a birth date. Otherwise
// the localized date and age follow the name, on a new line or after a comma.
std::optional<std::string> QVClinicalSourcesDataProvider::nameAndFormattedBirthDateForAccountOwner(const XJAccountOwnerRef& owner,
                                                                                                 bool useMultipleLines) {
    if (!owner || !owner->name()) return std::nullopt;
    const auto& birthDate = owner->birthDate();
    if (!birthDate) return *owner->name();
    // Birth date and today are both split into components in UTC, so the comparison below uses one
    // calendar day boundary. The zone is looked up once and reused.
    static const auto utc = KQTimeZone::timeZoneWithName("UTC");
    const auto born = XJDateOfBirthComponentsFromDate(birthDate->dateForUTC(), utc);
    const auto today = XJDateOfBirthComponentsFromDate(KQDate::now(), utc);
    int64_t age = today.year - born.year;
    // Takes a year off until this year's birthday arrives. Born 15 June 1990, on 14 June 2024:
    // 2024 - 1990 = 34, the months match and 14 < 15, so the age is 33; a day later it is 34.
    if (today.month < born.month || (today.month == born.month && today.day < born.day)) --age;
    const auto dateAndAge = KQFormat(XJHealthInterfaceLocalizedString("date_and_age_%@_%@"), birthDate->displayString(),
                                     XJLocalizedStringForNumberWithTemplate(age, 0));
    return *owner->name() + KQFormat(useMultipleLines ? "\n%@" : ", %@", dateAndAge);
}

// ---- apps that request clinical types

std::optional<std::vector<XJSourceRef>> QVClinicalSourcesDataProvider::appSourcesRequestingAuthorizationForClinicalTypes() const {
    // Copies the clinical types into a vector of the general object type that the health store
    // call takes.
    std::vector<XJObjectTypeRef> types;
    for (const auto& type : XJClinicalType::allTypes()) types.push_back(type);
    using Answer = std::optional<std::vector<XJSourceRef>>;
    return waitFor<Answer>([&](auto done) {
        healthStore()->allSourcesRequestingTypesCompletion(types, [done](Answer sources, KQErrorRef error) {
            if (!sources) {
                KQLogError(XJLogQuillmere(), "Failed to fetch all sources requesting clinical types: %{public}@", error);
                // nullopt means the query failed, while an empty list means that no app has asked.
                done(std::nullopt);
                return;
            }
            // Removes null entries as well as sources that are not apps, which is why the bundle
            // identifier lookup can dereference each source without checking.
            std::erase_if(*sources, [](const XJSourceRef& source) { return !source || !source->_isApplication(); });
            done(std::move(sources));
        });
    });
}

// Fetches the whole list on each call, blocking, and returns the first match. Null covers both a
// failed fetch and no match.
XJSourceRef QVClinicalSourcesDataProvider::appSourceRequestingAuthorizationForClinicalTypeWithBundleIdentifier(
    const std::string& bundleIdentifier) const {
    auto sources = appSourcesRequestingAuthorizationForClinicalTypes();
    if (!sources) return nullptr;
    for (const auto& source : *sources) {
        if (source->bundleIdentifier() == bundleIdentifier) return source;
    }
    return nullptr;
}

// ---- login sessions

void QVClinicalSourcesDataProvider::beginInitialLoginSessionForGatewayCompletion(const XJClinicalGatewayRef& gateway,
                                                                                BrowserCompletion completion) const {
    // Keeps the provider alive until the login callback has run, since the browser is built from
    // its store. shared_from_this requires the provider to be owned by a shared_ptr already.
    auto self = std::static_pointer_cast<const QVClinicalSourcesDataProvider>(shared_from_this());
    store_->beginInitialLoginSessionForGatewayCompletion(gateway, [self, gateway, completion = std::move(completion)](
                                                                      std::optional<KQURL> url, KQErrorRef error) {
        // Moves to the main queue before creating the browser and calling back, because both touch
        // the user interface.
        KQQueue::main()->async([self, gateway, completion, url, error] {
            if (!url) {
                KQLogError(XJLogQuillmere(), "Unable to begin login session for gateway %@: %{public}@",
                           XJSensitiveLogItem::itemWithObject(gateway), error);
            }
            // The completion also runs when no login address came back, with a null browser, so
            // callers must check it before presenting.
            if (completion) completion(url ? self->_createLoginVantrelViewControllerForURL(*url) : nullptr);
        });
    });
}

void QVClinicalSourcesDataProvider::beginReloginSessionForAccountCompletion(const XJClinicalAccountRef& account,
                                                                           BrowserCompletion completion) const {
    // Holds the provider across the store call and the main-queue hop, as for an initial login.
    auto self = std::static_pointer_cast<const QVClinicalSourcesDataProvider>(shared_from_this());
    store_->beginReloginSessionForAccountCompletion(account, [self, account, completion = std::move(completion)](
                                                                 std::optional<KQURL> url, KQErrorRef error) {
        KQQueue::main()->async([self, account, completion, url, error] {
            if (!url) {
                KQLogError(XJLogQuillmere(), "Unable to begin relogin session for account %{public}@: %{public}@",
                           account ? account->identifier().UUIDString() : std::string(), error);
            }
            if (completion) completion(url ? self->_createLoginVantrelViewControllerForURL(*url) : nullptr);
        });
    });
}

// Builds user interface objects, so call it on the main queue, as both login methods do.
std::shared_ptr<UXInAppBrowserViewController> QVClinicalSourcesDataProvider::_createLoginVantrelViewControllerForURL(const KQURL& url) const {
    auto configuration = UXInAppBrowserConfiguration::init();
    configuration->setBarCollapsingEnabled(false);
    auto browser = UXInAppBrowserViewController::initWithURLConfiguration(url, configuration);
    auto delegate = QVClinicalSourcesDataProviderVantrelDelegate::sharedVantrelDelegate();
    browser->setDelegate(delegate);
    // The delegate is shared, so each new browser replaces the URL and store left by the previous
    // one. Whatever is reported at finish comes from the latest browser built.
    delegate->setLoginURL(url);
    delegate->setHealthRecordsStore(store_);
    browser->setDismissButtonStyle(UXInAppBrowserDismissButtonStyleCancel);
    browser->setModalPresentationStyle(7);
    browser->setPreferredControlTintColor(XJHealthAppTintColor());
    return browser;
}

// ---- the shared browser delegate

std::shared_ptr<QVClinicalSourcesDataProviderVantrelDelegate> QVClinicalSourcesDataProviderVantrelDelegate::sharedVantrelDelegate() {
    // A function-local static is initialized once, even with concurrent callers, and lives until
    // the program exits. The delegate therefore outlasts each browser that uses it.
    static const auto shared =
        std::shared_ptr<QVClinicalSourcesDataProviderVantrelDelegate>(new QVClinicalSourcesDataProviderVantrelDelegate());
    return shared;
}

// Raises so that callers go through the shared instance, where the login URL and store are kept.
std::shared_ptr<QVClinicalSourcesDataProviderVantrelDelegate> QVClinicalSourcesDataProviderVantrelDelegate::init() {
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", "init",
             "QVClinicalSourcesDataProviderVantrelDelegate");
}

// Rebuilds the address from scheme, host and path instead of trimming the original, so the query
// and fragment are not carried over. An address that fails to parse or lacks a scheme or host
// gives an empty string.
std::string QVClinicalSourcesDataProviderVantrelDelegate::_metricGatewayAddress(const std::string& urlString) {
    auto url = KQURL::URLWithString(urlString);
    if (!url || url->scheme().empty() || url->host().empty()) return {};
    return url->scheme() + "://" + url->host() + url->path();
}

void QVClinicalSourcesDataProviderVantrelDelegate::_postOWDMetricForVantrelCancellation(const std::string& urlString) const {
    // Without a store the opt-in cannot be read, so no metric is posted.
    if (!store_) return;
    // The login address carries the session's state (and maybe more) in its
    // query: only scheme, host and path leave the phone, and only with the opt-in.
    const std::string address = _metricGatewayAddress(urlString);
    // The preference arrives asynchronously. The callback captures only the shortened address, so
    // the full login URL is not kept while waiting.
    store_->healthStore()->fetchDaemonPreferenceForKeyCompletion(
        kXJSettingsUserDefaultClinicalDataCollectionOptInKey, [address](KQValue value, KQErrorRef) {
            auto event = RecordsOnboardingMetricEvent::init();
            event->setStepType(RecordsOnboardingMetricStepLoginCancelled);
            // Only the exact value 1 lets the address into the event. With any other value the
            // cancellation step is still posted, just without a gateway address.
            if (value.integerValue() == 1 && !address.empty()) event->setGatewayURL(address);
            OWDPostMetric(RecordsOnboardingMetricIdentifier, event);
        });
}

// Reads the URL stored when the latest browser was created, not one taken from the browser that
// finished.
void QVClinicalSourcesDataProviderVantrelDelegate::inAppBrowserViewControllerDidFinish(UXInAppBrowserViewController&) {
    _postOWDMetricForVantrelCancellation(loginURL_ ? loginURL_->absoluteString() : std::string());
}

// The excluded activities are the same for each page, because the URL and title arguments are
// ignored.
std::vector<std::string> QVClinicalSourcesDataProviderVantrelDelegate::inAppBrowserViewControllerActivityItemsForURLTitleExcludedTypes(
    UXInAppBrowserViewController&, const KQURL&, const std::string&) {
    return {UXActivityTypePostToFriendsNetwork, UXActivityTypePostToMicroblog,   UXActivityTypePostToRegionalMicroblog,
            UXActivityTypeAssignToContact,      UXActivityTypeSaveToCameraRoll,  UXActivityTypeAddToReadingList,
            UXActivityTypePostToPhotoSharing,   UXActivityTypePostToVideoSharing, UXActivityTypePostToMessagingMicroblog,
            UXActivityTypeOpenInBookReader,     UXActivityTypeCloudSharing};
}

// ---- relogin by gateway status

void QVBeginReloginSessionWithClinicalSourcesDataProvider(
    const XJClinicalAccountRef& account, const std::shared_ptr<QVClinicalSourcesDataProvider>& provider,
    std::function<void(std::shared_ptr<UXInAppBrowserViewController>, std::shared_ptr<UXAlertController>)> completion) {
    // With no account or provider nothing happens and the completion is not called.
    if (!account || !provider) return;
    const auto& gateway = account->gateway();
    // A missing gateway counts as Unknown. The Disabled case can therefore use gateway->title()
    // without a check, since it is reached only with a real gateway.
    const int64_t status = gateway ? gateway->status() : XJClinicalGatewayStatusUnknown;
    switch (status) {
    case XJClinicalGatewayStatusUnknown:
        KQLogError(XJLogQuillmere(), "Error: connecting to gateway with Unknown status");
        // An unknown status is logged but does not block the user: it continues into the same
        // relogin attempt as an active gateway.
        [[fallthrough]];
    case XJClinicalGatewayStatusActive:
        provider->beginReloginSessionForAccountCompletion(account, [completion](auto browser) {
            // If the session could not begin, the browser is null too, so the completion must cope
            // with both arguments being null.
            if (completion) completion(std::move(browser), nullptr);
        });
        return;
    case XJClinicalGatewayStatusDisabled: {
        auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
            XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_ONBOARDING_PORTAL_UNAVAILABLE_ALERT_TITLE"),
            KQFormat(XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS_ONBOARDING_PORTAL_%@_UNAVAILABLE_ALERT_MESSAGE"),
                     gateway->title()),
            UXAlertControllerStyle::Alert);
        alert->addAction(UXAlertAction::actionWithTitleStyleHandler(QVLocalizedString("OK"), UXAlertActionStyle::Default, nullptr));
        // The alert is handed over synchronously on the caller's thread, whereas a browser arrives
        // later on the main queue. The caller presents whichever argument is not null.
        if (completion) completion(nullptr, alert);
        return;
    }
    // Neither this case nor the default calls the completion, so callers cannot count on being
    // called back for each status.
    case XJClinicalGatewayStatusRemoved:
        KQLogError(XJLogQuillmere(), "Error: connecting to gateway with Removed status");
        return;
    default:
        return;
    }
}
