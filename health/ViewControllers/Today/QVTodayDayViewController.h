#pragma once

// One day's page of the Today tab. It keeps two long-running store queries for
// its day (the latest summary of every data type, and the activity summary),
// turns their answers into one dashboard item per display type, and shows them
// in sections: favourites first, then one section per health area, the
// activity row on top and the rest newest first. Spinner until both queries
// answered, then the rows or the no-content view. Main thread; the query
// handlers hold the page weakly and hop to the main queue.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "health/Models/Data/QVDashboardSummaryItem.h"
#include "health/ViewControllers/Today/QVCurrentValueTableViewCell.h"
#include "health/ViewControllers/Today/QVFavoriteDisplayTypesController.h"
#include "health/ViewControllers/Today/QVTodayPageViews.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/kits/healthinterface/_XJLatestSummariesQuery.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJQuery.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXSupportedInterfaceOrientations.h"

class QVProfile;
class QVTodayDayViewController;

class QVTodayDayViewControllerDelegate {
public:
    virtual ~QVTodayDayViewControllerDelegate() = default;
    virtual void dayViewControllerDidSelectDisplayType(QVTodayDayViewController& dayViewController, const XJDisplayTypeRef& displayType) = 0;
};

// Section identifiers, in display order.
enum QVTodaySectionID : uint64_t {
    QVTodaySectionFavorites = 0,
    QVTodaySectionFitness = 1,
    QVTodaySectionMindfulness = 2,
    QVTodaySectionSleep = 3,
    QVTodaySectionNutrition = 4,
    QVTodaySectionHeart = 5,
    QVTodaySectionBodyMeasurements = 6,
    QVTodaySectionClinicalDocuments = 7,
    QVTodaySectionReproductiveHealth = 8,
    QVTodaySectionResults = 9,
    QVTodaySectionVitalSigns = 10,
    QVTodaySectionOther = 11,
};

class QVTodayDayViewController : public XJTableViewController,
                                 public QVFavoriteDisplayTypesControllerObserver,
                                 public QVCurrentValueTableViewCellDelegate,
                                 public UXInterfaceOrientationSource {
    KQ_CLASS(QVTodayDayViewController, XJTableViewController)

public:
    UXInterfaceOrientationMask supportedInterfaceOrientations() const override { return UXInterfaceOrientationMask::Portrait; }
    using Items = std::unordered_map<XJDisplayTypeRef, std::shared_ptr<QVDashboardSummaryItem>>;
    using Sections = std::map<uint64_t, std::vector<XJDisplayTypeRef>>;

    static std::shared_ptr<QVTodayDayViewController> initWithProfileDate(std::shared_ptr<QVProfile> profile, KQDate date);
    // Raise "The -%@ method is not available on %@": the page needs a profile and a date.
    static std::shared_ptr<QVTodayDayViewController> initWithLayoutNameBundle();
    static std::shared_ptr<QVTodayDayViewController> initWithStyle(UXTableViewStyle style);
    ~QVTodayDayViewController() override;

    const KQDate& currentDate() const { return currentDate_; }
    // Loads again even for the same day.
    void setCurrentDate(KQDate date);
    std::shared_ptr<QVTodayDayViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QVTodayDayViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }

    bool haveQueriesReturned() const { return haveQueriesReturned_; }
    bool isNoContentViewHidden() const { return isNoContentViewHidden_; }
    bool isNoContentViewLoaded() const { return noContentView_ != nullptr; }
    const std::shared_ptr<_XJLatestSummariesQuery>& currentLongRunningQuery() const { return currentLongRunningQuery_; }
    const std::shared_ptr<XJActivitySummaryQuery>& currentActivitySummaryQuery() const { return currentActivitySummaryQuery_; }
    const std::vector<uint64_t>& orderedSectionIDs() const { return orderedSectionIDs_; }
    const Sections& sectionIDsToOrderedDisplayTypes() const { return sectionIDsToOrderedDisplayTypes_; }
    const Items& displayTypesToSummaryItems() const { return displayTypesToSummaryItems_; }
    const XJActivitySummaryRef& activitySummary() const { return activitySummary_; }
    const std::shared_ptr<UXActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }
    const UXLayoutConstraintRef& activityIndicatorCenterYConstraint() const { return activityIndicatorCenterYConstraint_; }
    // Made on first need, once the page's view is loaded; nil before.
    std::shared_ptr<QVTodayDayNoContentView> noContentView();

    // ---- the model, as pure functions of their arguments
    static XJDisplayTypeRef _displayTypeForTypeCodeProfile(int64_t code, const QVProfile& profile);
    // Merges `summaries` into `existing` (or builds afresh without it); the blood
    // pressure pair becomes one item, completed from the existing one.
    static Items _displayTypesToSummaryItemsDictionaryForSummariesExistingDictionaryProfile(
        const std::vector<XJSummaryRef>& summaries, const Items* existing, const std::shared_ptr<QVProfile>& profile);
    static uint64_t _sectionIDForDisplayTypeProfile(const XJDisplayType& displayType, const QVProfile& profile);
    static Sections _sectionIDsToOrderedDisplayTypesDictionaryForDisplayTypesToSummaryItemsDictionaryProfile(const Items& items,
                                                                                                          const QVProfile& profile);
    static std::vector<uint64_t> _orderedSectionIDs(const std::vector<uint64_t>& sectionIDs);
    static std::string _sectionTitleForSectionID(uint64_t sectionID);

    void _updateIfFavoritesAndDataAvailable();
    void _setActivitySummaries(const std::vector<XJActivitySummaryRef>& summaries);
    double _noContentViewTitleBaselineOffset();
    double _activityIndicatorCenterYOffset();
    std::shared_ptr<QVDashboardSummaryItem> _summaryItemForIndexPath(UXIndexPath path) const;
    std::optional<UXIndexPath> _indexPathForDisplayType(const XJDisplayTypeRef& displayType) const;
    bool _isActivitySummaryIndexPath(UXIndexPath path) const;

    // ---- view and table
    void viewDidLoad() override;
    int64_t numberOfSectionsInTableView(UXTableView&) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::shared_ptr<UXView> tableViewViewForHeaderInSection(UXTableView& table, int64_t section) override;
    std::optional<double> tableViewEstimatedHeightForRowAtIndexPath(UXTableView&, UXIndexPath path) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void updateHeightForCell(double height, QVCurrentValueTableViewCell& cell) override;
    void favoriteDisplayTypesControllerDidUpdate(QVFavoriteDisplayTypesController&) override;

protected:
    QVTodayDayViewController() = default;

private:
    void _loadData();
    void _stopQueries();
    void _reloadTableIfLoaded();
    void _updateScrollability();
    void _updateActivityIndicatorVisibility();
    void _updateNoContentViewVisibility();
    void _updateChartTimeScope();
    XJSummaryRef _wrappedActivitySummary() const;
    std::string _dateText() const;

    KQDate currentDate_;
    std::weak_ptr<QVTodayDayViewControllerDelegate> delegate_;
    std::shared_ptr<QVProfile> profile_;
    bool haveQueriesReturned_ = false;
    bool isNoContentViewHidden_ = true;
    std::shared_ptr<_XJLatestSummariesQuery> currentLongRunningQuery_;
    std::shared_ptr<XJActivitySummaryQuery> currentActivitySummaryQuery_;
    std::vector<uint64_t> orderedSectionIDs_;
    Sections sectionIDsToOrderedDisplayTypes_;
    Items displayTypesToSummaryItems_;
    XJActivitySummaryRef activitySummary_;
    std::shared_ptr<UXActivityIndicatorView> activityIndicator_;
    std::shared_ptr<QVTodayDayNoContentView> noContentView_;
    UXLayoutConstraintRef activityIndicatorCenterYConstraint_;
    std::map<UXIndexPath, double> rowHeights_;
    std::vector<KQObserverToken> observers_;
    // Which load the query handlers belong to; an answer of an older load is dropped.
    uint64_t generation_ = 0;
};
