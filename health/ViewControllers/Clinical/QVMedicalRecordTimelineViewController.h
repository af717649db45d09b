/*
 * Declares a table page in which a single object answers the table, the search controller and the
 * user activity callbacks. A page comes from one of three static factories, which take a profile
 * and a search bar flag, two of them with an account or a category as well. The state these
 * callbacks share sits in private fields, readable from outside through accessors except for the
 * text of the current query. The few bodies given inline fix the two metric types and the places
 * of the source and reconnect rows.
 */
#pragma once

// The timeline of one record category, one account or all records: groups
// of record rows from the display item provider, newest first, paged in
// while scrolling and narrowed by the record search. An account's page
// starts with its source row and, while it is in error, a reconnect row.
// Main queue.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/Models/Clinical/QVMedicalRecordCategory.h"
#include "health/QVUserActivityManager.h"
#include "health/ViewControllers/Clinical/DataProviders/QVMedicalRecordDisplayItemProvider.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/stores/health/XJClinicalAccount.h"
#include "platform/stores/health/XJMedicalRecordSearchController.h"
#include "platform/ui/UXSearchController.h"
#include "platform/ui/UXTableViewHighlighting.h"
#include "platform/ui/UXTableViewScrolling.h"

class QVProfile;

// Both durations are in seconds. Being inline constexpr, they have one definition however many
// sources include this header, so a change here reaches each user once it is rebuilt.
inline constexpr double QVMedicalRecordTimelineSearchThrottleSeconds = 0.5;
inline constexpr double QVMedicalRecordTimelineSearchPaletteCollapseSeconds = 0.25;

// The bases put table, highlighting, scrolling, search and activity callbacks on the same object.
// They therefore meet in the same fields, and a change made for one callback can be seen by the
// next one of another kind.
class QVMedicalRecordTimelineViewController : public XJTableViewController,
                                               public UXTableViewHighlightDelegate,
                                               public UXSearchControllerDelegate,
                                               public UXSearchResultsUpdating,
                                               public QVUserActivityResponder,
                                               public UXTableViewScrollObserver {
    KQ_CLASS(QVMedicalRecordTimelineViewController, XJTableViewController)

public:
    using Ref = std::shared_ptr<QVMedicalRecordTimelineViewController>;
    // The profile-only variant receives neither an account nor a category. The two below add one
    // of them each, and no factory accepts both.
    static Ref initWithProfileShowInitialSearchBar(std::shared_ptr<QVProfile> profile, bool showInitialSearchBar);
    static Ref initWithProfileAccountShowInitialSearchBar(std::shared_ptr<QVProfile> profile, XJClinicalAccountRef account,
                                                          bool showInitialSearchBar);
    static Ref initWithProfileCategoryShowInitialSearchBar(std::shared_ptr<QVProfile> profile, QVMedicalRecordCategoryRef category,
                                                           bool showInitialSearchBar);
    ~QVMedicalRecordTimelineViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void _assertSearchControllerStatus();
    void _setupDisplayItemProvider();
    KQOptionalPredicate _filterFromCurrentPredicates() const;
    std::vector<XJObjectTypeRef> _sampleTypesToDisplay() const;
    void _startCollectingData();
    void _updateTableViewGroups();
    void _postOWDMetricForCategoryType(uint32_t type);
    // The two wrappers name the type values, 0 for the timeline and 1 for a detail, so callers
    // need not pass bare numbers. Changing a value here changes what is posted under that name.
    void _postOWDMetricForTimelineCategory() { _postOWDMetricForCategoryType(0); }
    void _postOWDMetricForDetailCategory() { _postOWDMetricForCategoryType(1); }

    void updateSearchResultsForSearchController(UXSearchController& controller) override;
    void _searchControllerHasQueryChange();
    void _setupSearchController();
    void _removeSearchController();
    void _installSearchController();
    void _uninstallSearchController();

    bool _indexPathIsSourceCell(UXIndexPath path) const;
    // Both paths are constants: section 0, row 0 for the source and row 1 for reconnecting. They
    // are returned without a look at whether the rows are on show, so a caller has to settle that
    // first, for the second one with _shouldShowReconnectCell.
    UXIndexPath _indexPathForSourceCell() const { return {0, 0}; }
    UXIndexPath _indexPathForReconnectCell() const { return {0, 1}; }
    bool _shouldShowReconnectCell() const;

    int64_t numberOfSectionsInTableView(UXTableView& table) override;
    int64_t _numberOfRowsInTimelineSectionSource() const;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> _tableViewSourceCellForRow(UXTableView& table, int64_t row);
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::shared_ptr<UXView> tableViewViewForHeaderInSection(UXTableView& table, int64_t section) override;
    std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView& table, int64_t section) override;
    bool tableViewShouldHighlightRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidHighlightRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidUnhighlightRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<UXIndexPath> tableViewWillSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void scrollViewWillBeginDragging(UXTableView& table) override;
    void scrollViewDidScroll(UXTableView& table) override;
    UXIndexPath _adjustedIndexPathForIndexPath(UXIndexPath path) const;
    int64_t _adjustedSectionForSection(int64_t section) const;
    void _connectGateway(UXControl& sender);
    void _troubleConnecting(UXControl& sender);
    // Static, so the decision rests on the item alone and cannot depend on the state of the page.
    static bool _displayItemShouldBeTappable(const QVMedicalRecordDisplayItem& item);
    void _updateActivityForViewDidAppear();
    void applyChangeActivity(const KQDictionary& activity) override;
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary& activity) override;

    bool shouldShowTimelineSource() const { return shouldShowTimelineSource_; }
    bool loadingNextPage() const { return loadingNextPage_; }
    bool showSearchBar() const { return showSearchBar_; }
    bool viewAppeared() const { return viewAppeared_; }
    // From here on the accessors return references to the page's own fields. A caller that needs
    // the value past a later change, or past the life of the page, has to copy it.
    const QVMedicalRecordDisplayItemProviderRef& displayItemProvider() const { return displayItemProvider_; }
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const KQOptionalPredicate& accountPredicate() const { return accountPredicate_; }
    const KQOptionalPredicate& searchPredicate() const { return searchPredicate_; }
    const XJClinicalAccountRef& account() const { return account_; }
    const QVMedicalRecordCategoryRef& category() const { return category_; }
    const std::shared_ptr<XJMedicalRecordSearchController>& medicalRecordSearchController() const { return medicalRecordSearchController_; }
    const UXSearchControllerRef& navigationSearchController() const { return navigationSearchController_; }
    const KQTimerRef& searchThrottleTimer() const { return searchThrottleTimer_; }

protected:
    // Protected, so outside code has to use the factories, which hand the page out already owned
    // by a shared_ptr.
    QVMedicalRecordTimelineViewController() = default;

private:
    // Takes just the two arguments common to the three factories. An account or a category has to
    // be set on the page it returns.
    static Ref _make(std::shared_ptr<QVProfile> profile, bool showInitialSearchBar);
    // For blocks that may outlive the page: a weak pointer does not keep it alive, and has to be
    // locked and tested before use.
    std::weak_ptr<QVMedicalRecordTimelineViewController> weakPage();
    bool shouldShowTimelineSource_ = false;
    bool loadingNextPage_ = false;
    bool showSearchBar_ = false;
    bool viewAppeared_ = false;
    QVMedicalRecordDisplayItemProviderRef displayItemProvider_;
    std::shared_ptr<QVProfile> profile_;
    // The two predicates are held apart, so the search part can be replaced without building the
    // account part again. Either may be absent.
    KQOptionalPredicate accountPredicate_;
    KQOptionalPredicate searchPredicate_;
    // Empty is a normal state for account_ and category_, as the factories do not receive both;
    // test before use.
    XJClinicalAccountRef account_;
    QVMedicalRecordCategoryRef category_;
    std::shared_ptr<XJMedicalRecordSearchController> medicalRecordSearchController_;
    UXSearchControllerRef navigationSearchController_;
    KQTimerRef searchThrottleTimer_;
    // The text of the newest query asked; an older answer that arrives later is dropped.
    std::string currentQuery_;
};
