/*
 * Declares a table page that works with two kinds of position: model positions, whose section is a
 * category section, and table positions, whose section counts the sections on show. The section
 * list, the units per section, the row kinds per section and the latest summaries are separate
 * members, so a change to one has to be matched in the others before the table asks again. The
 * setters only replace the stored value; rebuilding the model or reloading the table is a separate
 * call. Pages come from shared-pointer factories, and subclasses fill a default-constructed page
 * through the shared initialiser body.
 */
#pragma once

// The page of one display category: each of its display types stands under
// the section its latest sample falls into (favourites, today, this week,
// this month, this year, older, no recorded data, or hidden), with the
// category's video, its recommended apps and a chart a subclass may add.
// New summaries are merged into the model and turned into one batch of
// table insertions and deletions; a batch that a table would refuse (a
// type entering or leaving the hidden section, counts that do not add up)
// becomes a reload instead. Main thread; store answers hop to it.

#include <cfloat>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "health/QVUserActivityManager.h"
#include "health/ViewControllers/Calendar/QVTodayMonthViewController.h"
#include "health/ViewControllers/Sources/QVAppSwooshTableViewCell.h"
#include "health/ViewControllers/Today/QVCurrentValueTableViewCell.h"
#include "health/ViewControllers/Today/QVFavoriteDisplayTypesController.h"
#include "health/Models/QVVideoURLManager.h"
#include "platform/kits/healthinterface/XJDateCache.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/kits/healthinterface/XJSampleTypeDateRangeController.h"
#include "platform/kits/healthinterface/_XJSummary.h"
#include "platform/kits/storeservices/KQStoreProductViewController.h"
#include "platform/media/MDPlayer.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJQuery.h"
#include "platform/ui/UXTableView.h"

// Forward declarations are enough here because the header holds these types only behind shared
// pointers. A source file that calls into them has to include their own headers.
class QVProfile;
class QVDashboardChartItem;
class QVZeroruZataCategoryVideoTableViewCell;

// The key of the step that opens a display type from the category page.
inline constexpr const char QVDisplayCategoryPushDataActivityKey[] = "_DisplayCategoryPushDataActivityKey";
// Under it the video of a category counts as watched.
inline constexpr const char QVFirstTimeExperiencedKeyPrefix[] = "QVFirstTimeExperiencedKey_";

// The numbers are identities, not table positions. They also give the order in which a std::map
// keyed by section is walked: chart (0) first, apps (8) between older (7) and no recorded data
// (9), hidden (10) last. Renumbering therefore changes the walking order of units_ and rows_.
enum QVCategorySection : int64_t {
    QVCategorySectionChart = 0,
    QVCategorySectionInfo = 1,
    QVCategorySectionFavorites = 2,
    QVCategorySectionToday = 3,
    QVCategorySectionThisWeek = 4,
    QVCategorySectionThisMonth = 5,
    QVCategorySectionThisYear = 6,
    QVCategorySectionOlder = 7,
    QVCategorySectionApps = 8,
    QVCategorySectionNoRecordedData = 9,
    QVCategorySectionHidden = 10,
};

// The values skip 5, so they are no dense range: a loop or an array over 0 to 8 would meet one
// number without a kind.
enum QVCategoryRowKind : int64_t {
    QVCategoryRowTitle = 0,
    QVCategoryRowTallTitle = 1,
    QVCategoryRowChart = 2,
    QVCategoryRowVideo = 3,
    QVCategoryRowActivityRing = 4,
    QVCategoryRowDashboardChartless = 6,
    QVCategoryRowAppSwoosh = 7,
    QVCategoryRowNoRecordedData = 8,
};

// The page is its own data source, delegate and observer, so table callbacks, store callbacks and
// cache updates all reach the same maps. Because they share that state without a lock, work that
// arrives on another thread has to move to the main thread before it touches a member.
class QVZeroruZataCategoryViewController : public XJViewController,
                                           public UXTableViewDataSource,
                                           public UXTableViewDelegate,
                                           public XJDateCacheObserver,
                                           public QVFavoriteDisplayTypesControllerObserver,
                                           public XJSampleTypeDateRangeControllerObserver,
                                           public QVCurrentValueTableViewCellDelegate,
                                           public QVAppSwooshTableViewCellDelegate,
                                           public KQStoreProductViewControllerDelegate,
                                           public QVTodayMonthViewControllerDelegate,
                                           public QVUserActivityResponder {
    KQ_CLASS(QVZeroruZataCategoryViewController, XJViewController)

public:
    using IndexPath = UXIndexPath;  // model positions: row in a unit array, category section
    // The largest int64_t lies far outside the section values (0 to 10) and any real row, so it
    // cannot be mistaken for a position. It must be tested for before it is used as an index or
    // cast to a section.
    static constexpr int64_t kNotFound = std::numeric_limits<int64_t>::max();
    static constexpr double kEstimatedRowHeight = 82;
    // The single-precision 0.8 the video's watched point is computed with.
    static constexpr double kVideoCompletionFactor = 0.800000011920929;
    static constexpr int64_t kActivitySummaryTypeCode = 100;
    static constexpr int64_t kSleepAnalysisTypeCode = 63;

    // The list, the title and the references are taken by value, so the page has its own list and
    // a caller may reuse or change its vector afterwards. The display types themselves stay
    // shared.
    static std::shared_ptr<QVZeroruZataCategoryViewController> initWithDisplayTypesProfileTitleCategory(
        std::vector<XJDisplayTypeRef> displayTypes, std::shared_ptr<QVProfile> profile, std::string title, XJDisplayCategoryRef category);
    // Raises: a category page is made with its category.
    static std::shared_ptr<QVZeroruZataCategoryViewController> initWithLayoutNameBundle(std::optional<std::string>,
                                                                                        std::shared_ptr<KQObject>);
    // Exactly two entries: the page's empty change and { display type key: locator at `start` }.
    static KQArray activitiesForLevelLocatorsStartAt(const KQArray& levelLocators, size_t start);
    ~QVZeroruZataCategoryViewController() override;

    // ---- properties
    const std::shared_ptr<UXTableView>& tableView() const { return tableView_; }
    // Hands out a reference to the member. A caller that needs the list across a call of
    // setDisplayTypes has to copy it first, since the assignment replaces its contents.
    const std::vector<XJDisplayTypeRef>& displayTypes() const { return displayTypes_; }
    // Replaces this list alone. The lookup by type code, the units and the latest summaries are
    // other members and go on describing the former types until they are rebuilt.
    void setDisplayTypes(std::vector<XJDisplayTypeRef> displayTypes) { displayTypes_ = std::move(displayTypes); }
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const XJDisplayCategoryRef& category() const { return category_; }
    // Neither the title nor the sections follow from this assignment; a page already on show keeps
    // its rows until they are set up again.
    void setCategory(XJDisplayCategoryRef category) { category_ = std::move(category); }
    const std::shared_ptr<UXViewController>& contextChartViewController() const { return contextChart_; }
    // Storing a chart adds no row. The base class answers false to _shouldShowChartSection, so a
    // subclass that supplies a chart also has to override that test.
    void setContextChartViewController(std::shared_ptr<UXViewController> chart) { contextChart_ = std::move(chart); }

    // ---- model (read by tests and subclasses)
    const std::vector<XJDisplayTypeRef>& unitsInSection(QVCategorySection section) const;
    const std::vector<QVCategorySection>& categoryDetailSectionTypes() const { return sections_; }
    const std::vector<QVCategoryRowKind>& rowsForSection(QVCategorySection section) const;
    // Keyed by type code, so walking the map goes by code and not by the date of the latest
    // sample.
    const std::map<int64_t, std::shared_ptr<const _XJSummary>>& latestSummaries() const { return latestSummaries_; }
    const std::map<int64_t, std::shared_ptr<QVDashboardChartItem>>& dashboardChartItems() const { return chartItems_; }
    bool isShowingVideoCell() const { return showingVideoCell_; }
    bool isFirstTimeExperienceCompleted() const { return firstTimeExperienceCompleted_; }
    const std::optional<KQDate>& latestActivitySummaryDate() const { return latestActivitySummaryDate_; }
    const XJActivitySummaryRef& activitySummary() const { return activitySummary_; }
    const std::shared_ptr<QVZeroruZataCategoryVideoDataProvider>& videoDataProvider() const { return videoDataProvider_; }
    const std::shared_ptr<QVZeroruZataCategoryVideoTableViewCell>& videoCell() const { return videoCell_; }
    const MDPlayerRef& player() const { return player_; }
    const MDPlayerTimeObserverRef& playerObserver() const { return playerObserver_; }
    const KQDate& selectedDate() const { return selectedDate_; }

    void _setupDefaultUnitSections();
    void _setupDisplayTypesByTypeCodes();
    void _setupRowsInUse();
    void _setupSummariesAnimated(bool animated);
    std::vector<std::shared_ptr<const _XJSummary>> _createSummariesFromDisplayTypes(const std::vector<XJDisplayTypeRef>& types) const;
    // Works on its argument alone. A map holds one value per key, so of two summaries with the
    // same type code in the list only one can be in the result.
    static std::map<int64_t, std::shared_ptr<const _XJSummary>> _summaryDictionaryByTypeCodes(
        const std::vector<std::shared_ptr<const _XJSummary>>& summaries);
    void _updateTableViewFromSummariesAnimated(const std::vector<std::shared_ptr<const _XJSummary>>& summaries, bool animated);
    void _filterSummariesIntoSectionsAnimated(const std::map<int64_t, std::shared_ptr<const _XJSummary>>& summaries, bool animated);
    void _updateLatestSummariesWithNewSummaries(const std::map<int64_t, std::shared_ptr<const _XJSummary>>& summaries);
    // Gives table positions, while the counterpart for additions gives model positions. As in
    // UIKit, deletions in a batch refer to the table before the change and insertions to the table
    // after it, so the two lists cannot be mixed.
    std::vector<UXIndexPath> _tableViewIndexPathsToDeleteFromLatestSummaries(const std::vector<std::shared_ptr<const _XJSummary>>& summaries);
    std::vector<IndexPath> _modelIndexPathsToAddFromLatestSummaries(const std::vector<std::shared_ptr<const _XJSummary>>& summaries);
    // IndexPath is an alias of UXIndexPath and not a type of its own, so the compiler accepts a
    // model position where the table expects one of its own. Positions have to pass through this
    // conversion before they reach the table.
    std::vector<UXIndexPath> _tableViewIndexPathsFromModelIndexPaths(const std::vector<IndexPath>& paths) const;
    std::map<QVCategorySection, int64_t> _rowCountPerSectionForCategorySections() const;
    std::map<QVCategorySection, int64_t> _tableViewSectionsFromCategoryDetailSections() const;
    // Returns a plain int64_t instead of the enum, so the result has to be checked against
    // kNotFound before it is treated as a section.
    int64_t _categoryDetailSectionForTableViewSection(int64_t section) const;
    int64_t _tableViewSectionForCategoryDetailSection(QVCategorySection section) const;
    IndexPath _currentIndexPathForXJDataTypeCode(int64_t typeCode) const;
    QVCategorySection _targetSectionForSummary(const _XJSummary& summary) const;
    std::set<int64_t> _favoritedTypeCodesForCurrentCategory() const;
    bool _isSummaryTypeCodeInHiddenSection(int64_t typeCode, const KQDate& latestSampleDate) const;
    bool _isActivityCategory() const;
    bool _isHeartCategory() const;
    std::string _categoryName() const;
    void _setupDashboardChartItems();

    // ---- section tests and subclass hooks
    virtual bool _shouldShowChartSection() const { return false; }
    bool _shouldShowInfoSection() const;
    bool _shouldShowAppsSection() const;
    // Virtual together with _shouldShowChartSection: a subclass can change both whether the chart
    // section belongs on the page and how its row appears.
    virtual void _showChartRowIfNecessary();
    void _showAppsRowIfNecessary(const KQNotification& notification);

    // ---- lifecycle
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void willMoveToParentViewController(const std::shared_ptr<UXViewController>& parent) override;

    // ---- table
    int64_t numberOfSectionsInTableView(UXTableView&) override { return int64_t(sections_.size()); }
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<double> tableViewEstimatedHeightForRowAtIndexPath(UXTableView&, UXIndexPath path) override;
    void tableViewWillDisplayCellForRowAtIndexPath(UXTableView&, UXTableViewCell& cell, UXIndexPath path) override;
    // As with any table delegate of this style, an empty answer stops the selection, so
    // tableViewDidSelectRowAtIndexPath is not reached for that row.
    std::optional<UXIndexPath> tableViewWillSelectRowAtIndexPath(UXTableView&, UXIndexPath path) override;
    bool tableViewShouldHighlightRowAtIndexPath(UXTableView&, UXIndexPath path);
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // The smallest positive double: no header or footer shows.
    std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView&, int64_t) override { return DBL_MIN; }
    // DBL_MIN is about 2.2e-308. Added to an ordinary height such as 82 it vanishes in rounding,
    // so it shifts no row, yet it is a definite answer and not the empty optional that leaves the
    // height to the table.
    std::optional<double> tableViewHeightForFooterInSectionOfTable(UXTableView&, int64_t) override { return DBL_MIN; }
    std::optional<QVCategoryRowKind> _rowKindAtIndexPath(UXIndexPath path) const;
    std::string _reuseIdentifierForIndexPath(UXIndexPath path) const;
    bool _canSelectRowAtIndexPath(UXIndexPath path) const;
    // The selected time scope a section's row opens with (programming error for chart, info and apps).
    int64_t _detailTimeScopeForSectionDisplayType(QVCategorySection section, const XJDisplayType& type) const;

    // ---- navigation
    std::shared_ptr<UXViewController> _pushControllerForDisplayTypeDisplayDateAnimated(const XJDisplayTypeRef& type,
                                                                                       std::optional<KQDate> displayDate, bool animated);

    // ---- video
    void _setupFirstTimeExperience();
    void _beginVideoPlayback();
    void _stopVideoObserver();
    void _userCompletedVideo();
    // The 80 % point of the player's item in its timescale; zero without one.
    MDTime _videoCompletionTime() const;

    // ---- activity
    // The day whose summary the ring shows: 12 hours before a past latest date, now otherwise; none without a date.
    static std::optional<KQDate> _activitySummaryDayOfInterest(const std::optional<KQDate>& latest, const KQDate& now);
    std::optional<KQDate> _latestActivityCacheDate() const;
    void _setupActivitySummaryQueryWithCompletion(std::function<void()> completion);
    const XJQueryRef& activitySummaryQuery() const { return activitySummaryQuery_; }

    // ---- recommended apps, calendar, delegates
    void _loadStoreData();
    void appsCellShowStorePageWithStoreID(QVAppSwooshTableViewCell& cell, int64_t storeID) override;
    void productViewControllerDidFinish(KQStoreProductViewController& controller) override;
    void updateHeightForCell(double height, QVCurrentValueTableViewCell& cell) override;
    void currentTimeViewDidTapOnDateSelector();
    // Both step buttons have empty bodies, so tapping them leaves selectedDate_ as it was.
    void currentTimeViewDidTapOnPreviousTimeButton() {}
    void currentTimeViewDidTapOnNextTimeButton() {}
    void monthViewControllerDidSelectDate(UXViewController& monthView, const KQDate& date) override;
    // Going back from the month view reports no date, and the empty body leaves the page
    // unchanged.
    void didTapBackButtonForMonthViewController(UXViewController&) override {}
    void dateCacheDidUpdateOnNotification(XJDateCache& cache, const std::string& notificationName) override;
    void favoriteDisplayTypesControllerDidUpdate(QVFavoriteDisplayTypesController& controller) override;
    void sampleTypeDateRangeControllerDidUpdateDateRanges(XJSampleTypeDateRangeController& controller,
                                                         const std::map<std::string, XJValueRangeRef>& changed) override;

    // ---- user activity
    void applyChangeActivity(const KQDictionary&) override {}
    // The returned responder stands for the page that was opened, so that a following step of a
    // restored chain can be applied to that page and not to this one.
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary& activity) override;
    std::shared_ptr<QVUserActivityResponder> _handlePushDisplayTypeActivity(const KQDictionary& activity);

protected:
    // A default-constructed page has null profile, category and table pointers. A subclass factory
    // therefore has to put it under a shared pointer and run the initialiser body before handing
    // it out.
    QVZeroruZataCategoryViewController() = default;
    // The factory's body, for subclasses' factories.
    void _initWithDisplayTypesProfileTitleCategory(std::vector<XJDisplayTypeRef> displayTypes, std::shared_ptr<QVProfile> profile,
                                                   std::string title, XJDisplayCategoryRef category);

private:
    // Needs a shared pointer that already owns the page, so it cannot be used in the constructor
    // or the destructor.
    std::shared_ptr<QVZeroruZataCategoryViewController> self();
    void _setupObservers();
    void _reloadTable();
    void _configureCellAtIndexPath(UXTableViewCell& cell, UXIndexPath path);
    std::shared_ptr<UXTableViewCell> _cellForRowAtIndexPath(UXIndexPath path);
    std::shared_ptr<UXTableViewCell> _makeVideoCell();
    std::shared_ptr<QVAppSwooshTableViewCell> _appSwooshCell();
    // Returns a pointer to a stored reference and not a copy. It is good only until the list it
    // points into changes, so copy the XJDisplayTypeRef before moving units or merging summaries.
    const XJDisplayTypeRef* _unitAtIndexPath(UXIndexPath path) const;
    std::vector<int64_t> _tableRowCounts() const;
    // The callback comes by const reference and may be a temporary, so code that runs it after
    // this call has returned has to capture a copy.
    void _toggleSectionRows(QVCategorySection section, bool show, const std::function<void()>& afterInsert);
    void _addActivityForDisplayTypeNewResponder(const XJDisplayType& type, const std::shared_ptr<UXViewController>& page);

    std::vector<XJDisplayTypeRef> displayTypes_;
    std::shared_ptr<QVProfile> profile_;
    XJDisplayCategoryRef category_;
    std::map<int64_t, XJDisplayTypeRef> displayTypesByTypeCodes_;
    // A type belongs in one list at a time. A move is a removal from one list and an insertion
    // into another, and both halves have to be in the same batch for the row counts to add up.
    std::map<QVCategorySection, std::vector<XJDisplayTypeRef>> units_;
    // The summaries are const behind their pointers: an update puts a new object in the map, and
    // whoever still holds the earlier one sees no change.
    std::map<int64_t, std::shared_ptr<const _XJSummary>> latestSummaries_;
    // Its length is the table's section count. With the list {Info, Today, Older} the table has
    // three sections; Today stands at index 1 although its own value is 3, which is why the two
    // numberings need converting.
    std::vector<QVCategorySection> sections_;
    // Kept beside units_ under the same keys; a section whose rows and units disagree would give
    // the table a count that its cells cannot fill.
    std::map<QVCategorySection, std::vector<QVCategoryRowKind>> rows_;
    std::map<int64_t, std::shared_ptr<QVDashboardChartItem>> chartItems_;
    // Not the day to display as it stands: a past date is first moved back 12 hours, so 00:00 on
    // the 5th becomes noon on the 4th and the ring shows the day that had just ended.
    std::optional<KQDate> latestActivitySummaryDate_;
    bool showingVideoCell_ = false;
    bool firstTimeExperienceCompleted_ = false;
    std::shared_ptr<UXViewController> contextChart_;
    std::shared_ptr<QVZeroruZataCategoryVideoDataProvider> videoDataProvider_;
    std::shared_ptr<QVZeroruZataCategoryVideoTableViewCell> videoCell_;
    std::shared_ptr<QVAppSwooshTableViewCell> swooshCell_;
    MDPlayerRef player_;
    MDPlayerTimeObserverRef playerObserver_;
    XJQueryRef activitySummaryQuery_;
    XJActivitySummaryRef activitySummary_;
    std::shared_ptr<KQStoreProductViewController> storePageViewController_;
    KQDate selectedDate_;
    std::shared_ptr<UXViewController> monthNavController_;
    std::shared_ptr<UXTableView> tableView_;
    // The tokens are what the notification centre needs to take the registrations back, so each
    // one has to be kept for as long as its registration stands.
    std::vector<KQObserverToken> observers_;
};
