/*
 * Declares the page's state and the small predicates that its table, search and scroll code share.
 * The current query, its two lists and its next offset describe what is on screen, while the cache
 * holds the same kind of record per query, so switching queries means copying pointers instead of
 * fetching again. The predicates derive the layout from the lists, and the background view tells
 * which placeholder is up. Delegate methods feed the search methods, which must run on the main
 * thread because nothing here is locked.
 */
#pragma once

// The provider search: the providers near the phone (the default list, asked
// for with an empty query) or those matching a typed name, in a supported and
// an unsupported group. It asks the store after a typing pause, keeps each
// query's results with its next offset for the life of the page, pages in
// more while the user scrolls, cancels running searches before each new one,
// and turns a failure into one alert. A tap opens the provider's details.
// Main thread.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/QVUserActivityManager.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/location/KQLocation.h"
#include "platform/stores/health/XJHealthRecordsStore+ProviderDirectory.h"
#include "platform/ui/UXContentUnavailableView.h"
#include "platform/ui/UXSearchController.h"
#include "platform/ui/UXSupportedInterfaceOrientations.h"
#include "platform/ui/UXTableViewScrolling.h"

// Used here through shared_ptr alone, so declarations are enough; the implementation includes the
// full types.
class QVProfile;
class QVSpinnerView;
class QVClinicalOnboardingNoGeoView;
class QVClinicalSampleAccountsLoader;

// Cache key of the empty query, so that the default list is stored beside the typed ones.
inline constexpr const char QVClinicalOnboardingDefaultListKey[] = "DefaultListKey";
// Registration and dequeuing must use the same identifier, hence one constant.
inline constexpr const char QVClinicalOnboardingSearchResultCellIdentifier[] = "SearchResultCell";
// Standard user default that hides the bug-report actions of the health-records screens on internal installs.
inline constexpr const char QVInternalHealthRecordsHideBugReportActionsKey[] = "HealthRecordsHideBugReportActions";
// Typing pauses: short texts, and texts from this many UTF-16 units on.
inline constexpr double QVClinicalOnboardingShortTypingPause = 0.3;
// Applies from QVClinicalOnboardingLongQueryLength units on, that length included.
inline constexpr double QVClinicalOnboardingLongTypingPause = 0.15;
// Counted in UTF-16 units, not bytes: an accented letter that takes two bytes in UTF-8 can count
// as one, while an emoji outside the basic plane counts as two.
inline constexpr size_t QVClinicalOnboardingLongQueryLength = 7;
// Step types of the onboarding metric. The receiver tells the steps apart by these numbers, so
// they must stay as they are.
inline constexpr uint32_t QVClinicalOnboardingMetricUsingSearch = 2;
inline constexpr uint32_t QVClinicalOnboardingMetricTappingIntoGatewayLocationDetail = 6;

// A list of results in order, without repeats (by the results' equality).
using QVClinicalSearchResultList = std::shared_ptr<std::vector<XJClinicalProviderSearchResultRef>>;

// One query's cached answer ("SupportedKey", "UnsupportedKey", "NextFromKey"):
// the very lists the page shows, so later pages extend it too.
struct QVClinicalOnboardingCacheEntry {
    // Shared pointers, so copying an entry does not copy the results.
    QVClinicalSearchResultList supported;
    QVClinicalSearchResultList unsupported;
    // Where the next page starts. 0 means there is none, which is what
    // couldFetchAdditionalResults() tests.
    int64_t nextFrom = 0;
};

// Create it with initWithProfile: the delegate registrations and weak captures use
// shared_from_this and need an owning shared_ptr. The views are built in loadView, so their
// accessors return null before that.
class QVClinicalOnboardingViewController : public XJTableViewController,
                                           public KQLocationManagerDelegate,
                                           public UXSearchControllerDelegate,
                                           public UXSearchResultsUpdating,
                                           public UXTableViewScrollObserver,
                                           public UXInterfaceOrientationSource,
                                           public QVUserActivityResponder {
    KQ_CLASS(QVClinicalOnboardingViewController, XJTableViewController)

public:
    static std::shared_ptr<QVClinicalOnboardingViewController> initWithProfile(std::shared_ptr<QVProfile> profile);
    ~QVClinicalOnboardingViewController() override;
    bool definesPresentationContext() const { return true; }
    void loadView() override;
    void didReceiveMemoryWarning();
    void _configureNavigationItems();
    void _configureSearchController();
    void _configureTableViewCells();
    void _cacheFeaturedBrandLogos();
    void _configureLocationServices();
    // Forgets the fix and the default list that was based on it.
    void _disableLocationAwareness();
    UXInterfaceOrientationMask supportedInterfaceOrientations() const override { return UXInterfaceOrientationMask::Portrait; }

    // Location.
    void locationManagerDidChangeAuthorizationStatus(KQLocationManager& manager, KQAuthorizationStatus status) override;
    void locationManagerDidUpdateToLocationFromLocation(KQLocationManager& manager, const std::shared_ptr<KQLocation>& location,
                                                        const std::shared_ptr<KQLocation>& old) override;
    void locationManagerDidFailWithError(KQLocationManager& manager, const KQErrorRef& error) override;

    // Search controller.
    void didPresentSearchController(UXSearchController& controller) override;
    void willDismissSearchController(UXSearchController& controller) override;
    void didDismissSearchController(UXSearchController& controller) override;
    void updateSearchResultsForSearchController(UXSearchController& controller) override;

    // Returns to the default list at once, without a typing pause.
    void _cancelSearch();
    // Does nothing while a typed query is current, so late location callbacks can't replace its
    // results.
    void _presentInitialResultsIfNecessary();
    // Starts a query from the beginning, from the cache if possible. Use
    // _searchResultsForQueryFrom to continue one.
    void _searchUsingQuery(const std::string& query);
    void _searchResultsForQueryFrom(const std::string& query, int64_t from);
    // Expects one earlier increment of searchesInFlight_ per call, and must be called on the main
    // queue. A page takes precedence over an error when both are given.
    void _didFetchResultsForQuerySearchResultsPageError(const std::string& query, const XJClinicalProviderSearchResultsPageRef& page,
                                                        const KQErrorRef& error);
    void _displayNoContentViewIfNeeded();
    static std::string _cacheKeyForSearchQuery(const std::string& query);
    static QVClinicalSearchResultList _emptyMutableOrderedSet();
    QVClinicalSearchResultList _mutableOrderedSetWithSampleAccountsForQuery(const std::string& query);
    static std::vector<XJClinicalProviderSearchResultRef> _supportedProvidersFromResults(const std::vector<XJClinicalProviderSearchResultRef>& results);
    static std::vector<XJClinicalProviderSearchResultRef> _unsupportedProvidersFromResults(const std::vector<XJClinicalProviderSearchResultRef>& results);

    // True also asks for the spinner row at the end of the last section.
    bool couldFetchAdditionalResults() const { return nextFrom_ > 0; }
    // A null list and an empty one count the same here, so the predicates below need no null
    // checks of their own.
    bool hasSupportedLocations() const { return supported_ && !supported_->empty(); }
    bool hasUnsupportedLocations() const { return unsupported_ && !unsupported_->empty(); }
    // Of this and the next three predicates exactly one holds at any time. The table builds on
    // that: both groups make two sections, a single group makes one, neither makes none.
    bool hasOnlySupportedLocations() const { return hasSupportedLocations() && !hasUnsupportedLocations(); }
    bool hasOnlyUnsupportedLocations() const { return hasUnsupportedLocations() && !hasSupportedLocations(); }
    bool hasBothSupportedAndUnsupported() const { return hasSupportedLocations() && hasUnsupportedLocations(); }
    bool hasNeitherSupportedNorUnsupported() const { return !hasSupportedLocations() && !hasUnsupportedLocations(); }
    // Holds back paging while an answer is pending. It does not hold back a new query, which
    // cancels the running ones.
    bool searchInFlight() const { return searchesInFlight_ > 0; }
    bool wantsDefaultList() const { return searchQuery_.empty(); }
    bool showingMainSpinner() const;
    bool showingNoGeoView() const;
    bool showingNoLocations() const;

    std::shared_ptr<QVClinicalSampleAccountsLoader> sampleAccountsLoader();
    // Sample accounts exist only in developer builds.
    static bool _isSimulator();
    // Changes the setting for all pages in the process; pass an empty optional to return to the
    // build's own answer.
    static void _setSimulatorForTesting(std::optional<bool> simulator);

    void _postOWDOnboardingMetricForType(uint32_t type);
    void _postOWDMetricForUsingSearch() { _postOWDOnboardingMetricForType(QVClinicalOnboardingMetricUsingSearch); }
    void _postOWDMetricForTappingIntoGatewayLocationDetail() {
        _postOWDOnboardingMetricForType(QVClinicalOnboardingMetricTappingIntoGatewayLocationDetail);
    }
    void dismiss();
    void _presentError(const KQErrorRef& error);
    void _suggestNewProviders();

    int64_t numberOfSectionsInTableView(UXTableView& table) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView& table, int64_t section) override;
    std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView& table, int64_t section) override;
    std::optional<UXIndexPath> tableViewWillSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // Null for the spinner row and for paths outside the lists, so callers must check.
    XJClinicalProviderSearchResultRef searchResultAtIndexPath(UXIndexPath path) const;
    void scrollViewDidScroll(UXTableView& table) override;

    void applyChangeActivity(const KQDictionary&) override {}
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary&) override;

    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    int64_t searchesInFlight() const { return searchesInFlight_; }
    const KQTimerRef& searchTimer() const { return searchTimer_; }
    const std::shared_ptr<UXSearchController>& searchController() const { return searchController_; }
    const std::shared_ptr<KQLocationManager>& locationManager() const { return locationManager_; }
    const std::shared_ptr<KQLocation>& location() const { return location_; }
    bool hasCompletedAtLeastOneFetch() const { return hasCompletedAtLeastOneFetch_; }
    bool locationEnabled() const { return locationEnabled_; }
    // This list and the next are null until a search first sets them, and may be null again after
    // _cancelSearch.
    const QVClinicalSearchResultList& supportedSearchResults() const { return supported_; }
    const QVClinicalSearchResultList& unsupportedSearchResults() const { return unsupported_; }
    const std::string& searchQuery() const { return searchQuery_; }
    const std::map<std::string, QVClinicalOnboardingCacheEntry>& resultsCache() const { return resultsCache_; }
    int64_t nextFrom() const { return nextFrom_; }
    const std::shared_ptr<UXContentUnavailableView>& noContentView() const { return noContentView_; }
    const std::shared_ptr<QVClinicalOnboardingNoGeoView>& noGeoView() const { return noGeoView_; }
    const std::optional<UXIndexPath>& spinnerIndexPath() const { return spinnerIndexPath_; }
    const std::shared_ptr<QVSpinnerView>& spinnerView() const { return spinnerView_; }

protected:
    QVClinicalOnboardingViewController() = default;

private:
    std::weak_ptr<QVClinicalOnboardingViewController> weakPage();
    void _showMainSpinner();
    void _stopMainSpinner();
    std::string _searchBarText() const;

    std::shared_ptr<QVProfile> profile_;
    // A count and not a flag, because a cancelled search may still be waiting to report when its
    // successor starts.
    int64_t searchesInFlight_ = 0;
    // The pending typing pause. It may also hold a timer that has already fired, since firing does
    // not clear it.
    KQTimerRef searchTimer_;
    std::shared_ptr<UXSearchController> searchController_;
    // Created the first time location services are found enabled, then kept for later requests.
    std::shared_ptr<KQLocationManager> locationManager_;
    std::shared_ptr<KQLocation> location_;
    // Goes from false to true once and never back.
    bool hasCompletedAtLeastOneFetch_ = false;
    // True from a successful fix until location fails or is switched off. The default list is
    // fetched only while it holds.
    bool locationEnabled_ = false;
    // What the table shows. After an answer these are the same vectors as in the query's cache
    // entry, so a change through one is seen through the other.
    QVClinicalSearchResultList supported_, unsupported_;
    // Changes when a search starts and not with each keystroke, so it can lag behind the search
    // bar's text. Empty stands for the default list.
    std::string searchQuery_;
    // An entry leaves when a fetch for its query fails; the default list's also leaves when the
    // location is lost.
    std::map<std::string, QVClinicalOnboardingCacheEntry> resultsCache_;
    // Belongs to searchQuery_ and is set to 0 when a fresh fetch of a query begins.
    int64_t nextFrom_ = 0;
    std::shared_ptr<UXContentUnavailableView> noContentView_;
    std::shared_ptr<QVClinicalOnboardingNoGeoView> noGeoView_;
    // Written while the table counts its rows and never cleared there, so it has to be reset
    // before a reload that shows different results.
    std::optional<UXIndexPath> spinnerIndexPath_;
    std::shared_ptr<QVSpinnerView> spinnerView_;
    // Built on first use and dropped again on a memory warning in developer builds.
    std::shared_ptr<QVClinicalSampleAccountsLoader> sampleAccountsLoader_;
};
