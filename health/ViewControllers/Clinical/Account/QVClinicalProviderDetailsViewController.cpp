/*
 * Shows one provider's location and gateways in a three-section table and starts the connection of
 * a tapped gateway. Each appearance goes through _fetchDetailsForSearchResult, which takes the
 * provider from the shared cache, the sample loader or the records store and passes it to
 * setProvider. That call rebuilds sections_ and the two gateway lists together, and the table
 * callbacks read all three, so a reloadData has to follow. Completions from the store, the sample
 * loader and the login session hop to the main queue and hold the page weakly, so a closed page
 * drops their results.
 */
#include "health/ViewControllers/Clinical/Account/QVClinicalProviderDetailsViewController.h"

#include <algorithm>

#include "health/Clinical/QVClinicalSampleAccount.h"
#include "health/Clinical/QVClinicalSampleAccountsLoader.h"
#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Clinical/Account/QVClinicalOnboardingOAuthNavigationViewController.h"
#include "health/ViewControllers/Clinical/Account/QVClinicalOnboardingViewController.h"
#include "health/ViewControllers/Clinical/DataProviders/QVClinicalSourcesDataProvider.h"
#include "health/Views/Clinical/QVClinicalOnboardingViews.h"
#include "health/Views/QVSpinnerView.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQString.h"
#include "platform/diagnostics/OWDServerConnection.h"
#include "platform/diagnostics/RecordsOnboardingMetricEvent.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJHealthRecordsStore+ProviderDirectory.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJSensitiveLogItem.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(QVClinicalProviderDetailsViewController)

namespace {

std::string L(const std::string& key) { return XJHealthInterfaceClinicalLocalizedString(key); }

// Used as the starting height of a row; automaticRowHeight is switched on beside it in
// viewDidLoad.
constexpr double kEstimatedRowHeight = 300;

// Matches by reference first and then by isEqual, so two separate objects for the same gateway
// count as one. The null checks keep isEqual from being called on or with an empty reference.
bool contains(const std::vector<XJClinicalGatewayRef>& gateways, const XJClinicalGatewayRef& gateway) {
    return std::ranges::any_of(gateways, [&](const auto& g) { return g == gateway || (g && gateway && g->isEqual(*gateway)); });
}

}  // namespace

std::shared_ptr<QVClinicalProviderDetailsViewController> QVClinicalProviderDetailsViewController::initWithProfileSearchResult(
    std::shared_ptr<QVProfile> profile, XJClinicalProviderSearchResultRef searchResult) {
    // The constructor is protected, which rules out std::make_shared here. The page has to be
    // owned by a shared_ptr before weakPage can work, because shared_from_this throws on an object
    // without an owner.
    auto page = std::shared_ptr<QVClinicalProviderDetailsViewController>(new QVClinicalProviderDetailsViewController());
    page->_initWithStyle(UXTableViewStyle::Grouped);
    page->profile_ = std::move(profile);
    page->searchResult_ = std::move(searchResult);
    return page;
}

QVClinicalProviderCache& QVClinicalProviderDetailsViewController::providerCache() {
    // Built once, on first use, and never deleted, so no page can meet a destroyed cache while the
    // process exits. The reset hook empties the same object between tests instead of replacing it,
    // which keeps references returned earlier valid.
    static auto* cache = [] {
        auto* made = new QVClinicalProviderCache();
        kq::detail::addTestResetHook([made] { made->removeAllObjects(); });
        return made;
    }();
    return *cache;
}

// Completions capture this instead of a shared_ptr, so a slow request doesn't keep a closed page
// alive. Each one has to lock it and stop on null before touching the page.
std::weak_ptr<QVClinicalProviderDetailsViewController> QVClinicalProviderDetailsViewController::weakPage() {
    return kq::as<QVClinicalProviderDetailsViewController>(shared_from_this());
}

void QVClinicalProviderDetailsViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    auto table = tableView();
    table->metrics().automaticRowHeight = true;
    table->metrics().estimatedRowHeight = kEstimatedRowHeight;
    table->metrics().separatorColor = UXColor::clearColor();
    navigationItem()->setLargeTitleDisplayMode(2);
    spinnerView_ = QVSpinnerView::init();
    // The spinner sits behind the rows as the background view and stays installed until
    // removeSpinnerIfNecessary finds a provider.
    table->setBackgroundView(spinnerView_);
    table->registerCellFactoryForCellReuseIdentifier([](const std::string&) { return QVClinicalOnboardingLocationCell::init(); },
                                                     QVClinicalOnboardingLocationCell::defaultReuseIdentifier());
    table->registerCellFactoryForCellReuseIdentifier([](const std::string&) { return QVClinicalOnboardingGatewayCell::init(); },
                                                     QVClinicalOnboardingGatewayCell::defaultReuseIdentifier());
    // sections_ is still empty here unless a provider was set earlier, so the table starts with
    // zero sections.
    table->reloadData();
}

void QVClinicalProviderDetailsViewController::viewWillAppear(bool animated) {
    XJTableViewController::viewWillAppear(animated);
    // Runs on every appearance, not just the first: coming back to the page within the cache
    // lifetime reuses the entry, and coming back later fetches again.
    if (searchResult_) _fetchDetailsForSearchResult(searchResult_);
}

void QVClinicalProviderDetailsViewController::_fetchDetailsForSearchResult(const XJClinicalProviderSearchResultRef& searchResult) {
    // A copy, because the store's completion captures it and uses it as the cache key after this
    // call has returned.
    const std::string externalID = searchResult->externalID();
    auto& cache = providerCache();
    // An entry without a date can't be aged, so it is treated as missing and is overwritten by the
    // next successful fetch.
    if (auto entry = cache.objectForKey(externalID); entry && entry->date) {
        // The limit is inclusive: with a lifetime of 180, an entry aged exactly 180 seconds is
        // still served, while one aged 181 is removed below and fetched anew.
        if (KQDate::now().timeIntervalSinceReferenceDate() - entry->date->timeIntervalSinceReferenceDate() <= QVClinicalProviderCacheLifetime) {
            setProvider(entry->provider);
            // Has to come after setProvider, since it looks at provider_ to decide.
            removeSpinnerIfNecessary();
            tableView()->reloadData();
            return;
        }
        cache.removeObjectForKey(externalID);
    }
    // Sample providers exist only in developer builds; elsewhere the prefix is an ordinary identifier.
    if (QVClinicalOnboardingViewController::_isSimulator() && KQString::hasPrefix(externalID, QVClinicalSampleAccountProviderBatchIDPrefix)) {
        KQErrorRef error;
        auto loader = profile_->clinicalSampleAccountsLoader();
        // A missing loader and a failed lookup both end with a null provider. In the first case
        // error stays null too, which _presentError accepts.
        auto provider = loader ? loader->providerForSearchResultWithExternalID(externalID, &error) : nullptr;
        if (provider) {
            setProvider(provider);
            tableView()->reloadData();
            removeSpinnerIfNecessary();
        } else {
            auto weak = weakPage();
            // The lookup is synchronous and may be running inside viewWillAppear, so the alert
            // waits for a later turn of the main queue instead of being presented in the middle of
            // the appearance.
            KQQueue::main()->async([weak, error] {
                if (auto page = weak.lock()) page->_presentError(error);
            });
        }
        return;
    }
    auto store = profile_->healthRecordsStore();
    if (!store) return;
    // Raised only after the store check, so the early return above leaves the count and the
    // spinner untouched. The completion lowers it again.
    ++fetchesInFlight_;
    if (spinnerView_) spinnerView_->startSpinner();
    auto weak = weakPage();
    fetchRemoteProviderWithExternalIDBatchIDCompletion(
        *store, externalID, searchResult->batchID(), [weak, externalID](XJClinicalProviderRef provider, KQErrorRef error) {
            // provider_, the table and the fetch count are changed on the main queue, whatever
            // queue the store answers on.
            KQQueue::main()->async([weak, externalID, provider, error] {
                auto page = weak.lock();
                if (!page) return;
                if (page->spinnerView_) page->spinnerView_->stopSpinner();
                // Lowered before the result is examined, so success and failure both balance the
                // increment. If the page is gone, its counter went with it.
                --page->fetchesInFlight_;
                if (provider) {
                    // Dated at arrival, not at request time, so the lifetime starts when the
                    // answer comes in. Failures aren't stored, and the next appearance asks the
                    // store again.
                    providerCache().setObjectForKey(std::make_shared<QVClinicalProviderCacheEntry>(QVClinicalProviderCacheEntry{KQDate::now(), provider}),
                                                    externalID);
                    page->setProvider(provider);
                    page->tableView()->reloadData();
                    page->removeSpinnerIfNecessary();
                    return;
                }
                // A failed refresh also clears a provider shown before, for example one whose
                // cache entry had just expired. The gateway sections are then empty after the
                // reload.
                page->setProvider(nullptr);
                page->tableView()->reloadData();
                if (error) page->_presentError(error);
            });
        });
}

// Does nothing while provider_ is null, so callers may use it without checking, but only after
// setProvider.
void QVClinicalProviderDetailsViewController::removeSpinnerIfNecessary() {
    if (provider_) tableView()->setBackgroundView(nullptr);
}

void QVClinicalProviderDetailsViewController::setProvider(XJClinicalProviderRef provider) {
    // Setting the provider already held skips the recomputation. A newly fetched object for the
    // same provider is a different reference and does rebuild the sections.
    if (provider == provider_) return;
    provider_ = std::move(provider);
    _computeSections();
}

// Rebuilds sections_ and both gateway lists from provider_. Section 0 is the location, 1 the
// unconnected gateways and 2 the connected ones. Example: gateways A (active), B (removed) and C
// (disabled), with an account for C, give kept = {A, C}, connected = {C}, unconnected = {A}, and
// so one row in each section.
void QVClinicalProviderDetailsViewController::_computeSections() {
    sections_ = {{QVClinicalOnboardingLocationCell::defaultReuseIdentifier()}, {}, {}};
    connectedGateways_.clear();
    unconnectedGateways_.clear();
    // Without a provider the result is the single location row and two empty gateway sections.
    if (!provider_) return;
    std::vector<XJClinicalGatewayRef> kept;
    for (const auto& gateway : provider_->gateways()) {
        // Removed gateways are dropped before the split, so they appear in neither list, even when
        // an account exists for them.
        if (gateway && gateway->status() != XJClinicalGatewayStatusRemoved) kept.push_back(gateway);
    }
    connectedGateways_ = _orderGatewaysForDisplay(profile_->clinicalSourcesDataProvider()->gatewaysWithExistingAccountsFromGateways(kept));
    std::vector<XJClinicalGatewayRef> unconnected;
    for (const auto& gateway : kept) {
        // Whatever the data provider didn't report as having an account is unconnected, so a kept
        // gateway lands in just one of the two lists.
        if (!contains(connectedGateways_, gateway)) unconnected.push_back(gateway);
    }
    unconnectedGateways_ = _orderGatewaysForDisplay(std::move(unconnected));
    // One identifier per gateway: the row counts of sections 1 and 2 have to equal the list sizes,
    // because the cell and selection code uses the row as an index into these lists.
    sections_[1].assign(unconnectedGateways_.size(), QVClinicalOnboardingGatewayCell::defaultReuseIdentifier());
    sections_[2].assign(connectedGateways_.size(), QVClinicalOnboardingGatewayCell::defaultReuseIdentifier());
}

// Sorts its own copy by title, then by subtitle. Titles "Lab" and "lab" compare as equal without
// case, so their subtitles decide; if those are equal too, the stable sort keeps the incoming
// order.
std::vector<XJClinicalGatewayRef> QVClinicalProviderDetailsViewController::_orderGatewaysForDisplay(std::vector<XJClinicalGatewayRef> gateways) {
    // In the user's language: an accented initial sorts with its letter, not after "Z".
    std::stable_sort(gateways.begin(), gateways.end(), [](const XJClinicalGatewayRef& a, const XJClinicalGatewayRef& b) {
        // A nonzero result settles the order at once, and zero falls through to the subtitles.
        if (const int byTitle = KQLocalizedCaseInsensitiveCompare(a->title(), b->title())) return byTitle < 0;
        return KQLocalizedCaseInsensitiveCompare(a->subtitle(), b->subtitle()) < 0;
    });
    return gateways;
}

XJClinicalGatewayRef QVClinicalProviderDetailsViewController::_gatewayAtIndexPath(UXIndexPath path) const {
    const auto& list = path.section == 1 ? unconnectedGateways_ : connectedGateways_;
    // The section has to be checked here, because the line above picks the connected list for
    // every section other than 1. Negative rows are refused before the cast to size_t.
    if ((path.section != 1 && path.section != 2) || path.row < 0 || static_cast<size_t>(path.row) >= list.size()) return nullptr;
    return list[path.row];
}

void QVClinicalProviderDetailsViewController::_presentError(const KQErrorRef& error) {
    KQLogError(XJLogQuillmere(), "onboarding details presenting error with underlying description: %{public}@",
               error ? error->localizedDescription() : std::string());
    // The error is logged first, so one that arrives while something else is on screen still
    // leaves a trace, though no second alert is presented.
    if (presentedViewController()) return;
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        L("HEALTH_RECORDS_PROVIDER_SERVICE_ERROR_TITLE"), L("HEALTH_RECORDS_PROVIDER_SERVICE_ERROR_ONBOARDING_DETAILS"), UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(QVLocalizedString("OK"), UXAlertActionStyle::Default, nullptr));
    presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

std::optional<UXIndexPath> QVClinicalProviderDetailsViewController::tableViewWillSelectRowAtIndexPath(UXTableView&, UXIndexPath path) {
    // Returning no path refuses the selection, which keeps the location row from being selected.
    if (path.section == 1 || path.section == 2) return path;
    return std::nullopt;
}

void QVClinicalProviderDetailsViewController::tableViewDidSelectRowAtIndexPath(UXTableView&, UXIndexPath path) {
    if (path.section != 1 && path.section != 2) return;
    auto gateway = _gatewayAtIndexPath(path);
    if (!gateway) {
        KQLogError(XJLogQuillmere(), "Unable to find gateway for index path: %@",
                   XJSensitiveLogItem::itemWithText(KQFormat("<UXIndexPath section %lld row %lld>", path.section, path.row)));
        return;
    }
    // A connected gateway has nothing to start, so tapping its card ends here.
    if (contains(connectedGateways_, gateway)) return;
    // Sample gateways are handled before the status switch, so their status plays no part.
    if (QVClinicalOnboardingViewController::_isSimulator() && KQString::hasPrefix(gateway->externalID(), QVClinicalSampleAccountGatewayIDPrefix)) {
        auto loader = profile_->clinicalSampleAccountsLoader();
        if (!loader) return;
        auto weak = weakPage();
        loader->loadFirstSampleAccountDataBatchForGatewayWithExternalIDCompletion(gateway->externalID(), [weak](XJClinicalAccountRef account, KQErrorRef error) {
            KQQueue::main()->async([weak, account, error] {
                auto page = weak.lock();
                if (!page) return;
                if (account) {
                    // The loaded account is announced by notification, with this page as the
                    // sender, instead of being handled here. No browser session is involved on
                    // this path.
                    KQNotificationCenter::defaultCenter().postNotificationName(
                        QVClinicalOnboardingOauthViewControllerCompletionNotification, page.get(),
                        KQDictionary{{QVClinicalOnboardingOauthViewControllerCompletionNotificationAccount, KQValue(account)}});
                } else {
                    page->_presentError(error);
                }
            });
        });
        return;
    }
    switch (gateway->status()) {
    case XJClinicalGatewayStatusUnknown:
        KQLogError(XJLogQuillmere(), "Error: connecting to gateway with Unknown status");
        // An unknown status is logged as an error, but the login is still attempted.
        _beginLoginForGateway(gateway);
        break;
    case XJClinicalGatewayStatusActive:
        _beginLoginForGateway(gateway);
        break;
    case XJClinicalGatewayStatusDisabled: {
        auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
            L("HEALTH_RECORDS_ONBOARDING_PORTAL_UNAVAILABLE_ALERT_TITLE"),
            KQFormat(L("HEALTH_RECORDS_ONBOARDING_PORTAL_%@_UNAVAILABLE_ALERT_MESSAGE"), gateway->title()), UXAlertControllerStyle::Alert);
        alert->addAction(UXAlertAction::actionWithTitleStyleHandler(QVLocalizedString("OK"), UXAlertActionStyle::Default, nullptr));
        presentViewControllerAnimatedCompletion(alert, true, nullptr);
        break;
    }
    // _computeSections leaves removed gateways out, so this is reached only if the status changed
    // after the lists were built.
    case XJClinicalGatewayStatusRemoved:
        KQLogError(XJLogQuillmere(), "Error: connecting to gateway with Removed status");
        break;
    default:
        break;
    }
}

void QVClinicalProviderDetailsViewController::_beginLoginForGateway(const XJClinicalGatewayRef& gateway) {
    // Posted before the session is requested, so it counts attempts, including those that end
    // without a browser.
    _postOWDMetricForStartingVantrelSession();
    auto weak = weakPage();
    profile_->clinicalSourcesDataProvider()->beginInitialLoginSessionForGatewayCompletion(
        gateway, [weak](std::shared_ptr<UXInAppBrowserViewController> browser) {
            KQQueue::main()->async([weak, browser] {
                auto page = weak.lock();
                // A null browser ends the attempt quietly: no alert is shown from here.
                if (!page || !browser) return;
                // The browser is handed to the enclosing navigation controller, so this page has
                // to live inside a QVClinicalOnboardingOAuthNavigationViewController for a login
                // to appear.
                auto navigation = kq::as<QVClinicalOnboardingOAuthNavigationViewController>(page->navigationController());
                if (!navigation) {
                    KQLogFault(XJLogQuillmere(), "I need to be in a QVClinicalOnboardingOauthViewController");
                    KQ_ASSERT(navigation);
                    return;
                }
                navigation->setVantrelViewController(browser);
            });
        });
}

std::optional<std::string> QVClinicalProviderDetailsViewController::tableViewTitleForHeaderInSection(UXTableView&, int64_t section) {
    if (!provider_) return std::nullopt;
    // A title depends on the list having rows, so an empty section shows no heading.
    if (section == 1 && !unconnectedGateways_.empty()) return L("HEALTH_RECORDS_ONBOARDING_ACCOUNTS_UNCONNECTED");
    if (section == 2 && !connectedGateways_.empty()) return L("HEALTH_RECORDS_ONBOARDING_ACCOUNTS_CONNECTED");
    return std::nullopt;
}

std::optional<double> QVClinicalProviderDetailsViewController::tableViewHeightForHeaderInSectionOfTable(UXTableView&, int64_t section) {
    // An explicit zero differs from returning no value, which leaves the height to the table.
    if (section == 0) return 0.0;
    // The table's automatic height: the title's room, or none without a title.
    return std::nullopt;
}

int64_t QVClinicalProviderDetailsViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    // Sections outside sections_ report no rows, which also covers the time before the first
    // provider, when sections_ is empty.
    if (section < 0 || static_cast<size_t>(section) >= sections_.size()) return 0;
    return static_cast<int64_t>(sections_[section].size());
}

std::shared_ptr<UXTableViewCell> QVClinicalProviderDetailsViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // The identifier stored in sections_ decides which kind of cell comes back, and the casts
    // below branch on it. at() throws on a path outside the current sections, so the table has to
    // be reloaded whenever they change.
    auto cell = table.dequeueReusableCellWithIdentifier(sections_.at(path.section).at(path.row));
    auto dataProvider = profile_->clinicalSourcesDataProvider();
    if (auto location = kq::as<QVClinicalOnboardingLocationCell>(cell)) {
        location->setProviderDataProvider(provider_, dataProvider);
    } else if (auto gatewayCell = kq::as<QVClinicalOnboardingGatewayCell>(cell)) {
        // Set either way: a reused card would otherwise keep the padding of the row it showed before.
        gatewayCell->setExtraTopPadding(path.row > 0);
        // A portal not yet connected opens its login when tapped: its card shows the chevron.
        gatewayCell->setShowDisclosureIndicator(path.section == 1);
        // Safe to index by row because _computeSections sized both sections from these same lists.
        gatewayCell->configureWithGatewayDataProvider(path.section == 2 ? connectedGateways_.at(path.row) : unconnectedGateways_.at(path.row),
                                                      dataProvider);
    }
    return cell;
}

void QVClinicalProviderDetailsViewController::tableViewWillDisplayCellForRowAtIndexPath(UXTableView&, UXTableViewCell& cell, UXIndexPath) {
    // The pointer form of dynamic_cast gives null for gateway cells, so they pass through
    // untouched.
    if (auto location = dynamic_cast<QVClinicalOnboardingLocationCell*>(&cell)) location->willDisplay();
}

std::shared_ptr<QVUserActivityResponder> QVClinicalProviderDetailsViewController::applyTransitionActivity(const KQDictionary&) {
    // The page returns itself as the responder and doesn't read the activity dictionary.
    return kq::as<QVClinicalProviderDetailsViewController>(shared_from_this());
}

void QVClinicalProviderDetailsViewController::_postOWDMetricForStartingVantrelSession() {
    auto event = RecordsOnboardingMetricEvent::init();
    event->setStepType(QVClinicalOnboardingMetricStartingVantrelSession);
    OWDPostMetric(RecordsOnboardingMetricIdentifier, event);
}
