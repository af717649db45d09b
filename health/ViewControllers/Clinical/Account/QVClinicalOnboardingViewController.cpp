/*
 * Turns search text and location fixes into two lists of providers and shows them in a table. A
 * keystroke waits in a timer, then _searchUsingQuery shows a cached answer or has
 * _searchResultsForQueryFrom ask the store; the answer hops to the main queue into
 * _didFetchResultsForQuerySearchResultsPageError, which extends the cache and reloads the table.
 * Location callbacks enter the same path with an empty query, as long as no typed query is
 * current. The table's background view doubles as state: the section count is zero while the main
 * spinner is there, so it has to come down before a reload.
 */
#include "health/ViewControllers/Clinical/Account/QVClinicalOnboardingViewController.h"

#include <algorithm>

#include "health/Clinical/QVClinicalSampleAccountsLoader.h"
#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Clinical/Account/QVClinicalOnboardingOAuthNavigationViewController.h"
#include "health/ViewControllers/Clinical/Account/QVClinicalProviderDetailsViewController.h"
#include "health/ViewControllers/Clinical/DataProviders/QVClinicalSourcesDataProvider.h"
#include "health/Views/Clinical/QVClinicalOnboardingViews.h"
#include "health/Views/QVSpinnerView.h"
#include "health/Views/TableView Cells/QVSpinnerTableViewCell.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQString.h"
#include "platform/diagnostics/OWDServerConnection.h"
#include "platform/diagnostics/RecordsOnboardingMetricEvent.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/healthinterface/XJBrandImageManager.h"
#include "platform/launch/AWApplicationWorkspace.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/log/KQLog.h"
#include "platform/net/KQURLSession.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJInternalBugReportURL.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJSensitiveLogItem.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(QVClinicalOnboardingViewController)

namespace {

std::string L(const std::string& key) { return XJHealthInterfaceClinicalLocalizedString(key); }

// Compared only together with the URL error domain, in _presentError.
constexpr int64_t kURLErrorCannotFindHost = -1003;
// A brand logo failure with this code is expected and kept out of the error log.
constexpr int64_t kBrandLogoNotFound = 608;
// A reservation to spare early regrowth, not a limit: paging may push a list beyond it.
constexpr size_t kListCapacity = 50;

// One value for the whole process, shared by all pages. While it is empty, the build type decides
// in _isSimulator.
std::optional<bool>& simulatorOverride() {
    static std::optional<bool> value;
    return value;
}

// Appends in the given order and skips what the list already holds, so the first copy of a result
// keeps its place. With [A, B] held, the results [B, C, C] give [A, B, C]: the second C is
// compared with the first, just added. The list and its entries must not be null, as they are
// dereferenced for the comparison. The scan is linear for each result, so the cost grows with the
// list.
void appendNew(const QVClinicalSearchResultList& list, const std::vector<XJClinicalProviderSearchResultRef>& results) {
    for (const auto& result : results) {
        const bool present = std::ranges::any_of(*list, [&](const auto& held) { return held->isEqual(*result); });
        if (!present) list->push_back(result);
    }
}

std::string indexPathText(UXIndexPath path) { return KQFormat("<UXIndexPath section %lld row %lld>", path.section, path.row); }

}  // namespace

// The constructor is protected, hence the plain new instead of make_shared. The profile must not
// be null, because loadView already dereferences it while caching the logos.
std::shared_ptr<QVClinicalOnboardingViewController> QVClinicalOnboardingViewController::initWithProfile(std::shared_ptr<QVProfile> profile) {
    auto page = std::shared_ptr<QVClinicalOnboardingViewController>(new QVClinicalOnboardingViewController());
    page->_initWithStyle(UXTableViewStyle::Grouped);
    page->profile_ = std::move(profile);
    return page;
}

QVClinicalOnboardingViewController::~QVClinicalOnboardingViewController() {
    // The timer's block holds the page weakly and would find nothing; invalidating it spares the
    // run loop a pointless wake-up.
    if (searchTimer_) searchTimer_->invalidate();
}

// Needs a page already owned by a shared_ptr, so it can't be used from the constructor. Blocks
// that outlive a call capture this instead of the page, so a closed page isn't kept alive by a
// timer or a running fetch.
std::weak_ptr<QVClinicalOnboardingViewController> QVClinicalOnboardingViewController::weakPage() {
    return kq::as<QVClinicalOnboardingViewController>(shared_from_this());
}

// The order matters. The background views and the cells must exist before
// _configureLocationServices, which comes last because with location services off it runs the
// first search at once, and that may set noGeoView_ and reload the table.
void QVClinicalOnboardingViewController::loadView() {
    XJTableViewController::loadView();
    navigationItem()->setTitle(L("HEALTH_RECORDS_ONBOARDING_TITLE"));
    auto table = tableView();
    table->metrics().separatorInset = {0, XJCellXPadding, 0, 0};
    // A result row is as tall as its name, place and note need.
    table->metrics().automaticRowHeight = true;
    table->metrics().estimatedRowHeight = XJTableViewDefaultRowHeight;
    table->setBackgroundView(nullptr);
    noContentView_ = UXContentUnavailableView::initWithFrameTitleStyle(table->bounds(), L("HEALTH_RECORDS_ONBOARDING_NO_LOCATIONS_FOUND"), 1);
    noGeoView_ = QVClinicalOnboardingNoGeoView::init();
    spinnerView_ = QVSpinnerView::init();
    _configureNavigationItems();
    _configureSearchController();
    _configureTableViewCells();
    _cacheFeaturedBrandLogos();
    _configureLocationServices();
}

void QVClinicalOnboardingViewController::didReceiveMemoryWarning() {
    // The loader can be dropped at any time, since sampleAccountsLoader() builds a new one on the
    // next use.
    if (_isSimulator()) sampleAccountsLoader_.reset();
}

void QVClinicalOnboardingViewController::_configureNavigationItems() {
    // The buttons belong to a page that is presented, itself or through its navigation controller.
    // A page merely pushed onto a stack that is not presented gets neither Cancel nor Suggest.
    if (!presentingViewController() && !(navigationController() && navigationController()->presentingViewController())) return;
    auto weak = weakPage();
    // The navigation item belongs to the page and keeps the button, so a strong capture in the
    // action would form a cycle.
    navigationItem()->setLeftBarButtonItemAnimated(UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Cancel,
                                                                                                      [weak](UXBarButtonItem&) {
                                                                                                          if (auto page = weak.lock()) page->dismiss();
                                                                                                      }),
                                                   false);
    // The user default can hide the Suggest button, but it has no effect on other installs, which
    // don't get the button in the first place.
    if (_XJBehavior::isOrvaneInternalInstall() && !KQUserDefaults::standardUserDefaults()->boolForKey(QVInternalHealthRecordsHideBugReportActionsKey)) {
        navigationItem()->setRightBarButtonItemAnimated(
            UXBarButtonItem::initWithTitleStyleAction("Suggest", UXBarButtonItemStyle::Plain,
                                                      [weak](UXBarButtonItem&) {
                                                          if (auto page = weak.lock()) page->_suggestNewProviders();
                                                      }),
            false);
    }
}

void QVClinicalOnboardingViewController::_configureSearchController() {
    // With no separate results controller, the matches appear in this page's own table.
    searchController_ = UXSearchController::initWithSearchResultsController(nullptr);
    auto self = kq::as<QVClinicalOnboardingViewController>(shared_from_this());
    searchController_->setDelegate(std::weak_ptr<UXSearchControllerDelegate>(self));
    searchController_->setSearchResultsUpdater(std::weak_ptr<UXSearchResultsUpdating>(self));
    searchController_->searchBar()->setPlaceholder(L("HEALTH_RECORDS_ONBOARDING_SEARCH_PLACEHOLDER"));
    searchController_->searchBar()->setSearchTextTrailingPadding(27);
    // The table under the search bar holds the results, so it must stay visible and tappable while
    // the user types.
    searchController_->setObscuresBackgroundDuringPresentation(false);
    UXNavigationItemSetSearchController(navigationItem(), searchController_);
    UXNavigationItemSetHidesSearchBarWhenScrolling(navigationItem(), false);
}

// Both identifiers are dequeued in tableViewCellForRowAtIndexPath, so the registrations have to
// come before the first row is asked for.
void QVClinicalOnboardingViewController::_configureTableViewCells() {
    auto table = tableView();
    table->registerCellFactoryForCellReuseIdentifier([](const std::string&) { return QVClinicalOnboardingSearchResultCell::init(); },
                                                     QVClinicalOnboardingSearchResultCellIdentifier);
    table->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) { return QVSpinnerTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier); },
        QVSpinnerTableViewCell::defaultReuseIdentifier());
}

void QVClinicalOnboardingViewController::_cacheFeaturedBrandLogos() {
    auto store = profile_->healthRecordsStore();
    if (!store) return;
    xj_brandImageManager(store)->cacheFeaturedBrandLogosWithCompletion([](bool success, KQErrorRef error) {
        // A failure without an error object is logged too; just the logo-not-found code is passed
        // over.
        if (!success && !(error && error->code() == kBrandLogoNotFound))
            KQLogError(XJLogHealthRecords(), "Failed to cache brand logos: %{public}@", error);
    });
}

// Runs from loadView and again when the authorization changes. With services off it falls back at
// once to the state without a location; otherwise it asks for one fix, and the delegate methods
// below carry on from there.
void QVClinicalOnboardingViewController::_configureLocationServices() {
    if (!KQLocationManager::locationServicesEnabled()) {
        _disableLocationAwareness();
        _presentInitialResultsIfNecessary();
        return;
    }
    // The manager is created and authorization requested once. A later call, such as after the
    // user answers the authorization prompt, just requests another fix.
    if (!locationManager_) {
        locationManager_ = KQLocationManager::init();
        locationManager_->setDelegate(kq::as<QVClinicalOnboardingViewController>(shared_from_this()));
        locationManager_->setDesiredAccuracy(KQLocationAccuracyThreeKilometers);
        locationManager_->requestWhenInUseAuthorization();
    }
    locationManager_->requestLocation();
    // The spinner is for an empty table. With sections on screen, or the no-locations view
    // showing, a repeated request leaves the page as it is while the fix is pending.
    if (tableView()->numberOfSections() == 0 && !showingNoLocations()) _showMainSpinner();
}

// The default list depends on where the phone is, so its cache entry goes with the location. Typed
// queries keep theirs.
void QVClinicalOnboardingViewController::_disableLocationAwareness() {
    location_.reset();
    locationEnabled_ = false;
    resultsCache_.erase(QVClinicalOnboardingDefaultListKey);
}

void QVClinicalOnboardingViewController::locationManagerDidChangeAuthorizationStatus(KQLocationManager&, KQAuthorizationStatus) {
    _configureLocationServices();
}

void QVClinicalOnboardingViewController::locationManagerDidUpdateToLocationFromLocation(KQLocationManager&,
                                                                                       const std::shared_ptr<KQLocation>& location,
                                                                                       const std::shared_ptr<KQLocation>&) {
    // Both fields must be set before the search: locationEnabled_ lets the empty query through,
    // and location_ supplies its coordinates. If the default list is already cached, that list is
    // shown again and the new coordinates count from the next fetch on.
    location_ = location;
    locationEnabled_ = true;
    _presentInitialResultsIfNecessary();
}

void QVClinicalOnboardingViewController::locationManagerDidFailWithError(KQLocationManager&, const KQErrorRef& error) {
    _disableLocationAwareness();
    // Replaces the screen only when no typed query is current, so a failed fix doesn't disturb the
    // results of a name search.
    _presentInitialResultsIfNecessary();
    // -1 stands in for a missing error object, so that case ends in the general log branch.
    const int64_t code = error ? error->code() : -1;
    if (code == static_cast<int64_t>(KQLocationError::LocationUnknown)) KQLogError(XJLogQuillmere(), "could not obtain location fix");
    else if (code == static_cast<int64_t>(KQLocationError::Denied)) KQLogError(XJLogQuillmere(), "user denied location authorization");
    else KQLogError(XJLogQuillmere(), "could not determine location, error: %{public}@", error);
}

void QVClinicalOnboardingViewController::didPresentSearchController(UXSearchController&) { _postOWDMetricForUsingSearch(); }

// Clearing the query here, before the dismissal ends, is what makes wantsDefaultList() true in
// didDismissSearchController. Without it the typed query's results would stay after the search bar
// closes.
void QVClinicalOnboardingViewController::willDismissSearchController(UXSearchController&) { searchQuery_ = ""; }

void QVClinicalOnboardingViewController::didDismissSearchController(UXSearchController&) { _presentInitialResultsIfNecessary(); }

// Runs on changes of the search text and turns a burst of them into one search. Empty text skips
// the pause and goes straight back to the default list.
void QVClinicalOnboardingViewController::updateSearchResultsForSearchController(UXSearchController& controller) {
    if (showingNoGeoView()) tableView()->setBackgroundView(nullptr);
    const std::string text = controller.searchBar()->text();
    if (text.empty()) {
        _cancelSearch();
        return;
    }
    // Each change restarts the pause, so just the last text of a burst reaches _searchUsingQuery.
    if (searchTimer_) searchTimer_->invalidate();
    // Longer text is more selective and waits less: "Mercy" has 5 units and waits 0.3 seconds,
    // "Mercy H" has 7 and waits 0.15.
    const double pause = KQString::utf16Length(text) >= QVClinicalOnboardingLongQueryLength ? QVClinicalOnboardingLongTypingPause
                                                                                             : QVClinicalOnboardingShortTypingPause;
    auto weak = weakPage();
    // The text is copied into the block, so the search runs for what was typed when the timer was
    // set. The timer fires once.
    searchTimer_ = KQTimer::scheduledTimer(pause, false, [weak, text](const KQTimerRef&) {
        if (auto page = weak.lock()) page->_searchUsingQuery(text);
    });
}

std::string QVClinicalOnboardingViewController::_searchBarText() const {
    return searchController_ ? searchController_->searchBar()->text() : std::string();
}

// Reached when the text has become empty. Dropping both lists makes
// hasNeitherSupportedNorUnsupported() true, so an uncached default list starts under the main
// spinner; otherwise the typed query's rows would stay until the answer came.
void QVClinicalOnboardingViewController::_cancelSearch() {
    if (searchTimer_) searchTimer_->invalidate();
    searchTimer_.reset();
    supported_.reset();
    unsupported_.reset();
    _searchUsingQuery(_searchBarText());
}

void QVClinicalOnboardingViewController::_presentInitialResultsIfNecessary() {
    if (wantsDefaultList()) _searchUsingQuery("");
}

// Makes the query current and picks one of three ways: cached lists, a fetch from offset 0, or,
// for the empty query without a location, sample accounts in developer builds and the no-geo view
// elsewhere. A typed query needs no location.
void QVClinicalOnboardingViewController::_searchUsingQuery(const std::string& query) {
    // Has to be read before searchQuery_ is overwritten below. It is true only for the step from
    // the default list to a typed text.
    const bool startsTyping = searchQuery_.empty() && !query.empty();
    const std::string key = _cacheKeyForSearchQuery(query);
    searchQuery_ = query;
    if (showingMainSpinner()) _stopMainSpinner();
    // Takes down whichever background view is showing, the stopped spinner included. The branches
    // below put one back where it is needed.
    tableView()->setBackgroundView(nullptr);
    if (locationEnabled_ || !query.empty()) {
        auto cached = resultsCache_.find(key);
        if (cached != resultsCache_.end()) {
            supported_ = cached->second.supported;
            unsupported_ = cached->second.unsupported;
            nextFrom_ = cached->second.nextFrom;
            // The old spinner path belongs to the previous lists. Row counting sets a new one only
            // if more pages remain, so a stale path would turn an ordinary result row into a
            // spinner.
            spinnerIndexPath_.reset();
            tableView()->reloadData();
            _displayNoContentViewIfNeeded();
            return;
        }
        // The nearby suggestions are cleared when typing starts, as they don't answer the typed
        // text. From one typed query to the next, the old rows stay until the new answer arrives,
        // which avoids a flicker.
        if (startsTyping) {
            supported_ = _emptyMutableOrderedSet();
            unsupported_ = _emptyMutableOrderedSet();
            tableView()->reloadData();
        }
        // Until the new answer arrives there is no further page, so scrolling can't combine the
        // new query with the old query's offset.
        nextFrom_ = 0;
        _searchResultsForQueryFrom(query, 0);
        return;
    }
    if (_isSimulator()) {
        // No fetch runs here, so the count is raised by hand to balance the decrement in the
        // result handler. The handler then turns the missing page into an empty one and adds the
        // sample accounts.
        ++searchesInFlight_;
        _didFetchResultsForQuerySearchResultsPageError("", nullptr, nullptr);
        return;
    }
    supported_ = _emptyMutableOrderedSet();
    unsupported_ = _emptyMutableOrderedSet();
    // An active search hides the no-geo hint, because a typed name still works without a location.
    if (!searchController_ || !searchController_->isActive()) tableView()->setBackgroundView(noGeoView_);
    tableView()->reloadData();
}

// Asks the store for one page of a query, starting at the given offset; 0 begins the query anew.
// Without a store it returns before touching the counter, as no answer will come to lower it.
void QVClinicalOnboardingViewController::_searchResultsForQueryFrom(const std::string& query, int64_t from) {
    auto store = profile_->healthRecordsStore();
    if (!store) return;
    // Left empty without a fix, in which case the query is sent without coordinates.
    std::optional<double> latitude, longitude;
    if (location_) {
        latitude = location_->coordinate().latitude;
        longitude = location_->coordinate().longitude;
    }
    // Must come before the new fetch, which it would otherwise cancel as well.
    cancelInFlightSearchQueriesWithCompletion(*store, [](bool success, KQErrorRef error) {
        if (!success) KQLogError(XJLogQuillmere(), "Unable to cancel in-flight search requests; error: %{public}@", error);
    });
    // While rows are on screen they stay, and the spinner row at their end shows that more is
    // loading.
    if (hasNeitherSupportedNorUnsupported() && !showingMainSpinner()) _showMainSpinner();
    // Raised once per fetch and lowered once in the result handler, also for a cancelled or failed
    // one. For a short time a cancelled search and its successor can both be counted.
    ++searchesInFlight_;
    auto weak = weakPage();
    fetchRemoteSearchResultsPageForQueryLatitudeLongitudeFromCompletion(
        *store, query, latitude, longitude, from, [weak, query](XJClinicalProviderSearchResultsPageRef page, KQErrorRef error) {
            // The handler changes the lists and the table, so the answer moves to the main queue
            // first. The query travels along by value, because searchQuery_ may have changed by
            // then.
            KQQueue::main()->async([weak, query, page, error] {
                auto self = weak.lock();
                if (!self) return;
                // Set for failures too: it says that an answer has come, not that it held results.
                // Until then the table reports no sections.
                self->hasCompletedAtLeastOneFetch_ = true;
                self->_didFetchResultsForQuerySearchResultsPageError(query, page, error);
            });
        });
}

// A late answer still fills its own query's cache entry, but it is shown only
// while that query is the current one: the newer query's results stay on screen.
void QVClinicalOnboardingViewController::_didFetchResultsForQuerySearchResultsPageError(const std::string& query,
                                                                                       const XJClinicalProviderSearchResultsPageRef& givenPage,
                                                                                       const KQErrorRef& error) {
    KQ_ASSERT(KQQueue::main()->isCurrent());
    // Comes before the early returns below, so a cancelled search can't leave the count raised and
    // block paging for good.
    --searchesInFlight_;
    // Stopping the spinner leaves its view in place. The background must be cleared as well, or
    // numberOfSectionsInTableView would report 0 at the reload.
    if (showingMainSpinner()) {
        _stopMainSpinner();
        tableView()->setBackgroundView(nullptr);
    }
    // Cancelling is the normal end of a search overtaken by a newer one, so lists and cache stay
    // as they are and no alert appears.
    if (!givenPage && xj_isUserCancelledError(error)) return;
    const std::string key = _cacheKeyForSearchQuery(query);
    auto page = givenPage;
    if (_isSimulator()) {
        hasCompletedAtLeastOneFetch_ = true;
        // An empty page replaces a missing one, so the sample accounts show even when the fetch
        // failed. As there is now a page, the failure branch with its alert is not reached. The
        // next offset of 0 ends paging.
        if (!page) page = XJClinicalProviderSearchResultsPage::initWithSearchResultsFromNextFromSize({}, 0, 0, 0);
    }
    // Compares cache keys instead of raw texts, so the empty query and the default list count as
    // the same.
    const bool current = _cacheKeyForSearchQuery(searchQuery_) == key;
    if (page) {
        auto cached = resultsCache_.find(key);
        QVClinicalSearchResultList supported, unsupported;
        if (cached != resultsCache_.end()) {
            supported = cached->second.supported;
            unsupported = cached->second.unsupported;
        }
        // Sample accounts enter only when the query has no cached list yet, so they stand before
        // the fetched results and aren't added again by later pages.
        if (!supported) supported = _isSimulator() ? _mutableOrderedSetWithSampleAccountsForQuery(query) : _emptyMutableOrderedSet();
        if (!unsupported) unsupported = _emptyMutableOrderedSet();
        // Extends the cached list in place. A provider already received on an earlier page is
        // skipped, so overlapping pages cause no double rows.
        appendNew(supported, _supportedProvidersFromResults(page->searchResults()));
        appendNew(unsupported, _unsupportedProvidersFromResults(page->searchResults()));
        resultsCache_[key] = {supported, unsupported, page->nextFrom()};
        if (!current) return;
        supported_ = supported;
        unsupported_ = unsupported;
        nextFrom_ = page->nextFrom();
        spinnerIndexPath_.reset();
        tableView()->reloadData();
        _displayNoContentViewIfNeeded();
        return;
    }
    // A failure on a later page discards the earlier pages too. If offset 50 fails, the 50 results
    // before it leave the cache, and the next search for this query starts at 0 again.
    resultsCache_.erase(key);
    if (!current) return;
    supported_ = _emptyMutableOrderedSet();
    unsupported_ = _emptyMutableOrderedSet();
    nextFrom_ = 0;
    spinnerIndexPath_.reset();
    tableView()->reloadData();
    _displayNoContentViewIfNeeded();
    if (error) _presentError(error);
}

void QVClinicalOnboardingViewController::_displayNoContentViewIfNeeded() {
    // Removes just its own view when there are results; another background view is not its
    // concern.
    if (hasNeitherSupportedNorUnsupported()) tableView()->setBackgroundView(noContentView_);
    else if (showingNoLocations()) tableView()->setBackgroundView(nullptr);
}

std::string QVClinicalOnboardingViewController::_cacheKeyForSearchQuery(const std::string& query) {
    return query.empty() ? QVClinicalOnboardingDefaultListKey : query;
}

// A vector despite the name: order comes from appending, and uniqueness from appendNew being the
// way results are added.
QVClinicalSearchResultList QVClinicalOnboardingViewController::_emptyMutableOrderedSet() {
    auto list = std::make_shared<std::vector<XJClinicalProviderSearchResultRef>>();
    list->reserve(kListCapacity);
    return list;
}

QVClinicalSearchResultList QVClinicalOnboardingViewController::_mutableOrderedSetWithSampleAccountsForQuery(const std::string& query) {
    auto list = _emptyMutableOrderedSet();
    // Sample accounts are offered for the default list alone; a typed query starts with an empty
    // list.
    if (query.empty()) appendNew(list, sampleAccountsLoader()->sampleAccountsAsSearchResults());
    return list;
}

// Together with the next method this splits a page in two, keeping the order within each group.
// Null entries fall into neither, which appendNew relies on.
std::vector<XJClinicalProviderSearchResultRef> QVClinicalOnboardingViewController::_supportedProvidersFromResults(
    const std::vector<XJClinicalProviderSearchResultRef>& results) {
    std::vector<XJClinicalProviderSearchResultRef> out;
    std::ranges::copy_if(results, std::back_inserter(out), [](const auto& r) { return r && r->isSupported(); });
    return out;
}

std::vector<XJClinicalProviderSearchResultRef> QVClinicalOnboardingViewController::_unsupportedProvidersFromResults(
    const std::vector<XJClinicalProviderSearchResultRef>& results) {
    std::vector<XJClinicalProviderSearchResultRef> out;
    std::ranges::copy_if(results, std::back_inserter(out), [](const auto& r) { return r && !r->isSupported(); });
    return out;
}

bool QVClinicalOnboardingViewController::showingMainSpinner() const {
    // The background view itself is the state, so there is no flag to keep in step. The cast is
    // needed because tableView() is not const.
    return spinnerView_ && const_cast<QVClinicalOnboardingViewController*>(this)->tableView()->backgroundView() == spinnerView_;
}

bool QVClinicalOnboardingViewController::showingNoGeoView() const {
    return noGeoView_ && const_cast<QVClinicalOnboardingViewController*>(this)->tableView()->backgroundView() == noGeoView_;
}

bool QVClinicalOnboardingViewController::showingNoLocations() const {
    return noContentView_ && const_cast<QVClinicalOnboardingViewController*>(this)->tableView()->backgroundView() == noContentView_;
}

// From here on the table reports no sections, until another background view replaces the spinner.
void QVClinicalOnboardingViewController::_showMainSpinner() {
    tableView()->setBackgroundView(spinnerView_);
    spinnerView_->startSpinner();
}

// Stops the animation only. Callers must also replace the background view, or showingMainSpinner()
// stays true.
void QVClinicalOnboardingViewController::_stopMainSpinner() { spinnerView_->stopSpinner(); }

std::shared_ptr<QVClinicalSampleAccountsLoader> QVClinicalOnboardingViewController::sampleAccountsLoader() {
    if (!sampleAccountsLoader_) sampleAccountsLoader_ = QVClinicalSampleAccountsLoader::initWithProfile(profile_);
    return sampleAccountsLoader_;
}

bool QVClinicalOnboardingViewController::_isSimulator() {
    // The override wins in both directions: it can turn sample accounts on in a release build or
    // off in a developer build.
    if (simulatorOverride()) return *simulatorOverride();
    return KQ_DEVELOPER_BUILD != 0;
}

void QVClinicalOnboardingViewController::_setSimulatorForTesting(std::optional<bool> simulator) { simulatorOverride() = simulator; }

void QVClinicalOnboardingViewController::_postOWDOnboardingMetricForType(uint32_t type) {
    auto event = RecordsOnboardingMetricEvent::init();
    event->setStepType(type);
    OWDPostMetric(RecordsOnboardingMetricIdentifier, event);
}

// The connecting flow has its own ending, which also works with something presented over it, so it
// is tried first. Failing that, the navigation controller is dismissed, or the page itself when it
// has none.
void QVClinicalOnboardingViewController::dismiss() {
    if (auto login = kq::as<QVClinicalOnboardingOAuthNavigationViewController>(navigationController())) login->_dismissFlow();
    else if (auto navigation = navigationController()) navigation->dismissViewControllerAnimatedCompletion(true, nullptr);
    else dismissViewControllerAnimatedCompletion(true, nullptr);
}

void QVClinicalOnboardingViewController::_presentError(const KQErrorRef& error) {
    // Logged before the check for a presented controller, so a failure that raises no alert still
    // leaves a trace.
    KQLogError(XJLogQuillmere(), "onboarding search error: %{public}@", error ? error->localizedDescription() : std::string());
    std::string message = L("HEALTH_RECORDS_PROVIDER_SERVICE_ERROR_ONBOARDING_SEARCH");
    // Two causes get their own message: no internet connection and, on internal installs alone, a
    // host that can't be found. Everything else keeps the general text.
    if (error && error->domain() == KQURLErrorDomain && error->code() == KQURLErrorNotConnectedToInternet)
        message = L("HEALTH_RECORDS_ERROR_NO_CONNECTION_TO_INTERNET");
    else if (error && error->domain() == KQURLErrorDomain && error->code() == kURLErrorCannotFindHost && _XJBehavior::isOrvaneInternalInstall())
        message = L("HEALTH_RECORDS_ERROR_REQUIRES_INTERNAL_NETWORK");
    // A second failure while an alert or another controller is up adds no further alert.
    if (presentedViewController()) return;
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(L("HEALTH_RECORDS_PROVIDER_SERVICE_ERROR_TITLE"), message,
                                                                                  UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(QVLocalizedString("OK"), UXAlertActionStyle::Default, nullptr));
    presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

void QVClinicalOnboardingViewController::_suggestNewProviders() {
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        "Suggest New Providers",
        "Let the team know which healthcare providers you would like to see supported by filing a Snagbook.", UXAlertControllerStyle::Alert);
    // The action captures nothing, so it works without the page.
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler("File Snagbook", UXAlertActionStyle::Default, [](UXAlertAction&) {
        const auto url = XJInternalBugReportURLString({.componentKey = XJBugReporterProviderSuggestionComponentKey,
                                                       .componentDefault = XJBugReporterProviderSuggestionComponentDefault,
                                                       .title = "[HealthcareProviderSuggestion] ",
                                                       .description = "It would be great to also see support for these healthcare providers:\n1. ",
                                                       .classification = 9,
                                                       .reproducibility = 6,
                                                       .autoDiagnostics = 0});
        KQErrorRef error;
        if (!AWApplicationWorkspace::defaultWorkspace()->openURLWithOptions(url, {}, &error))
            KQLogError(XJLogQuillmere(), "Unable to open the bug report: %{public}@", error);
    }));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler("Cancel", UXAlertActionStyle::Cancel, nullptr));
    presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

int64_t QVClinicalOnboardingViewController::numberOfSectionsInTableView(UXTableView&) {
    // An empty table lets the background view show: spinner, no-geo hint or no-locations view.
    if (showingMainSpinner() || !hasCompletedAtLeastOneFetch_ || hasNeitherSupportedNorUnsupported()) return 0;
    return hasBothSupportedAndUnsupported() ? 2 : 1;
}

int64_t QVClinicalOnboardingViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    const int64_t spinner = couldFetchAdditionalResults() ? 1 : 0;
    // Adds the spinner row after the last result and records its path, which the cell and tap
    // methods compare with. With 3 supported and 5 unsupported results and more to fetch, section
    // 0 has 3 rows, section 1 has 6, and the spinner is at section 1, row 5.
    auto withSpinner = [&](int64_t count) {
        if (spinner) spinnerIndexPath_ = UXIndexPath{section, count};
        return count + spinner;
    };
    if (hasBothSupportedAndUnsupported()) {
        if (section == 0) return static_cast<int64_t>(supported_->size());
        return withSpinner(static_cast<int64_t>(unsupported_->size()));
    }
    if (hasOnlySupportedLocations()) return withSpinner(static_cast<int64_t>(supported_->size()));
    if (hasOnlyUnsupportedLocations()) return withSpinner(static_cast<int64_t>(unsupported_->size()));
    return 0;
}

std::shared_ptr<UXTableViewCell> QVClinicalOnboardingViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // Checked first, because the spinner row lies one past the results and has no search result
    // behind it.
    if (spinnerIndexPath_ && *spinnerIndexPath_ == path) return table.dequeueReusableCellWithIdentifier(QVSpinnerTableViewCell::defaultReuseIdentifier());
    auto cell = kq::as<QVClinicalOnboardingSearchResultCell>(table.dequeueReusableCellWithIdentifier(QVClinicalOnboardingSearchResultCellIdentifier));
    // The terms come from the bar's present text, which can be ahead of searchQuery_ during the
    // typing pause.
    cell->setSearchResultDataProviderSearchTerms(searchResultAtIndexPath(path), profile_->clinicalSourcesDataProvider(),
                                                 KQSplitAtWhiteSpace(_searchBarText()));
    cell->setSelectionStyle(UXTableViewCellSelectionStyle::Default);
    return cell;
}

std::optional<std::string> QVClinicalOnboardingViewController::tableViewTitleForHeaderInSection(UXTableView&, int64_t) {
    return L("HEALTH_RECORDS_ONBOARDING_SEARCH_SUGGESTIONS");
}

std::optional<double> QVClinicalOnboardingViewController::tableViewHeightForHeaderInSectionOfTable(UXTableView&, int64_t section) {
    // With a typed query the first section's title is hidden, since those rows are matches and not
    // suggestions.
    if (section == 0 && !searchQuery_.empty()) return 0.0;
    // No answer is the table's automatic height (the title's room); its automatic-dimension constant would
    // be taken as a height and clamped to 0, hiding the title.
    return std::nullopt;
}

std::optional<UXIndexPath> QVClinicalOnboardingViewController::tableViewWillSelectRowAtIndexPath(UXTableView&, UXIndexPath path) {
    // No path means the row can't be selected, so a tap on the spinner does nothing.
    if (spinnerIndexPath_ && *spinnerIndexPath_ == path) return std::nullopt;
    return path;
}

void QVClinicalOnboardingViewController::tableViewDidSelectRowAtIndexPath(UXTableView&, UXIndexPath path) {
    if (spinnerIndexPath_ && *spinnerIndexPath_ == path) return;
    auto result = searchResultAtIndexPath(path);
    // The table and the lists can disagree for a moment; such a tap is logged and opens nothing.
    if (!result) {
        KQLogError(XJLogQuillmere(), "Tappable search result at %@ is nil", XJSensitiveLogItem::itemWithText(indexPathText(path)));
        return;
    }
    _postOWDMetricForTappingIntoGatewayLocationDetail();
    // Done before the details page is created, so that the profile already holds the loader when
    // that page is given it.
    if (_isSimulator()) profile_->setClinicalSampleAccountsLoader(sampleAccountsLoader());
    auto details = QVClinicalProviderDetailsViewController::initWithProfileSearchResult(profile_, result);
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(details, true);
}

XJClinicalProviderSearchResultRef QVClinicalOnboardingViewController::searchResultAtIndexPath(UXIndexPath path) const {
    // A negative row is turned away before the cast, which would make it a huge index.
    if (hasNeitherSupportedNorUnsupported() || path.row < 0) return nullptr;
    const auto row = static_cast<size_t>(path.row);
    // Section 0 is the supported group only if that group has results. With none, the unsupported
    // results move up to section 0 and are found by the lookup further down.
    if (path.section == 0 && hasSupportedLocations()) {
        if (row < supported_->size()) return (*supported_)[row];
        KQLogError(XJLogQuillmere(), "indexPath out of bounds: %@ ", XJSensitiveLogItem::itemWithText(indexPathText(path)));
        return nullptr;
    }
    if (unsupported_ && row < unsupported_->size()) return (*unsupported_)[row];
    return nullptr;
}

void QVClinicalOnboardingViewController::scrollViewDidScroll(UXTableView& table) {
    // The lower edge of the visible part, in content coordinates. Paging starts once it is within
    // two default row heights of the end, before the user reaches it.
    const double bottom = table.contentOffset().y + table.frame().size.height;
    // The offset moves on only when an answer arrives, so without the in-flight check a single
    // scroll would ask for the same page many times and cancel its own request.
    if (bottom >= UXTableViewContentHeight(table) - 2 * XJTableViewDefaultRowHeight && couldFetchAdditionalResults() && !searchInFlight())
        _searchResultsForQueryFrom(searchQuery_, nextFrom_);
}

std::shared_ptr<QVUserActivityResponder> QVClinicalOnboardingViewController::applyTransitionActivity(const KQDictionary&) {
    // The page handles the activity itself and passes it to no other controller.
    return kq::as<QVClinicalOnboardingViewController>(shared_from_this());
}
