/*
 * Drives one table from two sets of state: the category lists, and the current search with its
 * text, terms and matches. The table callbacks read whichever set _isSearching selects, so
 * changing either has to be followed by a reload before the row counts and cells agree again.
 * Taps, search results and restored activities meet in the two push methods, which hand back what
 * they opened so that a caller can go on from there. Objects come from the static factory and are
 * held by shared pointer, since the constructor is closed to outside code.
 */
#pragma once

// The Rivora Data tab root: the grid of top-level categories, every other
// category in an alphabetical list (health records with its badge) and the
// onboarding video row. Its search field turns the table into the display
// types whose name, then whose keywords, hold every typed term. Selecting
// a category opens its page, a result the type's page. Restores one level
// below itself through the user-activity manager. Main thread; store
// answers hop to it.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/QVAppDelegate.h"
#include "health/QVUserActivityManager.h"
#include "health/ViewControllers/ZeroruZata/QVZeroruZataCategoryViewController.h"
#include "health/Views/TableView Cells/QVZeroruZataTopLevelCategoryTableViewCell.h"
#include "platform/core/KQValue.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/kits/healthinterface/XJTabBarTapObserver.h"
#include "platform/media/MDPlayer.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/ui/UXSearchController.h"

// Declarations are enough here, because the class only names these types inside shared pointers.
// Code that calls into them needs their own headers.
class QVMedicalRecordCategoryViewController;
class QVProfile;
class QVZeroruZataVideoTableViewCell;

// The key of its step in a breadcrumb chain: open a display category.
inline constexpr const char QVHealthPushCategoryActivityKey[] = "_HealthPushCategoryActivityKey";
// Being inline, this array is a single object across the program, however many sources include the
// header.
inline constexpr const char QVHealthPushDataTypeViaSearchActivityKey[] = "_HealthPushDataTypeViaSearchActivityKey";
inline constexpr const char QVZeroruZataSearchCellIdentifier[] = "SearchCellIdentifier";
// A health-records category interaction (event type 2).
inline constexpr uint32_t QVHealthRecordsCategoryInteractionMetric = 0x470003;

// One object answers the table, the search controller, the grid cell, the tab bar and the activity
// manager, so their callbacks all act on the same members and none of them needs an adapter that
// could fall out of step.
class QVZeroruZataViewController : public XJTableViewController,
                                   public UXSearchResultsUpdating,
                                   public UXSearchControllerDelegate,
                                   public QVZeroruZataTopLevelCategoryTableViewCellDelegate,
                                   public XJTabBarTapObserver,
                                   public QVUserActivityResponder,
                                   public QVScrollPerformanceTestable,
                                   public QVAccountReplacementOffering {
    KQ_CLASS(QVZeroruZataViewController, XJTableViewController)

public:
    // The category ids are taken from the shared constants and follow them. The two display type
    // ids below are literals, 87 and 102, so nothing here notices if the types are numbered
    // differently elsewhere.
    static constexpr int64_t kHealthRecordsCategoryID = XJDisplayCategoryIdentifierHealthRecords;
    static constexpr int64_t kHeartCategoryID = XJDisplayCategoryIdentifierHeart;
    static constexpr int64_t kUnlistedCategoryID = XJDisplayCategoryIdentifierMe;
    static constexpr int64_t kClinicalDocumentsDisplayTypeID = 87;
    static constexpr int64_t kHealthRecordsDisplayTypeID = 102;

    // The way to get an instance: the profile is supplied at creation, and the class offers no
    // setter to supply or change it later.
    static std::shared_ptr<QVZeroruZataViewController> initWithProfile(std::shared_ptr<QVProfile> profile);
    // Raise: the tab root is made with its profile.
    static std::shared_ptr<QVZeroruZataViewController> initWithStyle(UXTableViewStyle);
    static std::shared_ptr<QVZeroruZataViewController> initWithLayoutNameBundle(std::optional<std::string>, std::shared_ptr<KQObject>);
    // This tab's empty change and { category key: locator at `start` }, then
    // the category page's two entries from the next locator when there is one.
    static KQArray activitiesForLevelLocatorsStartAt(const KQArray& levelLocators, size_t start);
    ~QVZeroruZataViewController() override;

    // ---- state
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const std::optional<std::string>& searchString() const { return searchString_; }
    const std::vector<XJDisplayTypeRef>& searchResults() const { return searchResults_; }
    // Not the same question as _isSearching. A search for "zzz" that matches nothing leaves
    // searchResults_ empty, so this is false while _isSearching is true; using this one to choose
    // the table's content would bring the categories back in the middle of a search.
    bool shouldShowSearchResults() const { return !searchResults_.empty(); }
    // The table lists results, none perhaps, while a search is under way; only blank text lists the categories.
    bool _isSearching() const { return searchString_ && !searchString_->empty(); }
    const XJDisplayCategoryRef& displayedCategory() const { return displayedCategory_; }
    // The getters return references to the members. Calling the matching setter replaces the whole
    // vector, so iterators and element references taken before it must not be used after it.
    const std::vector<XJDisplayCategoryRef>& prearrangedTopLevelDataCategories() const { return topLevel_; }
    void setPrearrangedTopLevelDataCategories(std::vector<XJDisplayCategoryRef> categories) { topLevel_ = std::move(categories); }
    const std::vector<XJDisplayCategoryRef>& sortedSecondaryDataCategories() const { return secondary_; }
    void setSortedSecondaryDataCategories(std::vector<XJDisplayCategoryRef> categories) { secondary_ = std::move(categories); }
    const XJBadgeRef& healthRecordsBadge() const { return healthRecordsBadge_; }
    void setHealthRecordsBadge(XJBadgeRef badge);
    // Not const, unlike the getters around it, so const methods such as _indexPathForCategory
    // can't call it.
    const UXFontRef& bodyFont();
    void setBodyFont(UXFontRef font) { bodyFont_ = std::move(font); }
    const std::shared_ptr<UXSearchController>& searchController() const { return searchController_; }
    const std::shared_ptr<QVZeroruZataTopLevelCategoryTableViewCell>& topLevelCategoryCell() const { return topLevelCell_; }
    const MDPlayerRef& player() const { return player_; }
    UXImageRef listIconForDisplayCategory(const XJDisplayCategory& category) const;

    // ---- lifecycle
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // ---- table
    int64_t numberOfSectionsInTableView(UXTableView&) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // An empty optional and 0 are different answers: the first gives no height at all, the second
    // gives a row of no height. The header and footer callbacks below make the same distinction.
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath path) override;
    std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView&, int64_t) override;
    std::optional<double> tableViewHeightForFooterInSectionOfTable(UXTableView&, int64_t section) override;
    // Follows the table convention that the returned path is the row that gets selected, and that
    // returning none refuses the tap.
    std::optional<UXIndexPath> tableViewWillSelectRowAtIndexPath(UXTableView&, UXIndexPath path) override;
    void tableViewWillDisplayCellForRowAtIndexPath(UXTableView&, UXTableViewCell& cell, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

    // ---- search
    void updateSearchResultsForSearchController(UXSearchController& controller) override;
    void willDismissSearchController(UXSearchController& controller) override;
    void didChangeToAnotherTab() override;
    // Takes the type alone, so the terms to match have to be in searchTerms_ before the first type
    // is tested.
    bool _filterDisplayTypeForSearching(const XJDisplayType& type);
    bool _shouldShowHealthRecords();

    // ---- navigation and activities
    void topLevelCategoryCellShowZeroruZataCategory(QVZeroruZataTopLevelCategoryTableViewCell&, const XJDisplayCategoryRef& category) override;
    // Change steps are accepted and do nothing at this level. Only the transition step below leads
    // anywhere.
    void applyChangeActivity(const KQDictionary&) override {}
    // Returns the responder for the next step of the chain, which is how a restored path moves
    // from this tab to the page it opened.
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary& activity) override;
    std::optional<std::string> uniqueUserActivityType() const override { return "com.orvane.Rivora.tab"; }
    // recordActivity defaults to true, so a caller that wants the page opened without recording
    // the step has to pass false explicitly.
    std::shared_ptr<UXViewController> _pushDisplayCategoryViewControllerForDisplayCategoryAnimated(const XJDisplayCategoryRef& category,
                                                                                                 bool animated, bool recordActivity = true);
    std::shared_ptr<UXViewController> _viewControllerForCategoryDisplayTypesTitle(const XJDisplayCategoryRef& category,
                                                                                  const std::vector<XJDisplayTypeRef>& types,
                                                                                  const std::string& title);
    std::shared_ptr<QVUserActivityResponder> _pushDisplayTypeDetailViewControllerForDisplayTypeAnimated(const XJDisplayTypeRef& type,
                                                                                                        bool animated);
    // A category need not have a row, so check the optional before selecting or scrolling to it.
    std::optional<UXIndexPath> _indexPathForCategory(int64_t categoryID) const;

    // ---- video
    void playButtonTapped();

    // ---- replacing a health-records account that logged in as another patient
    void askToReplaceAccountWithCredentialPersistentID(const XJClinicalAccountRef& account,
                                                       const std::string& credentialPersistentID) override;
    void _reconnectGatewayAccount(const XJClinicalAccountRef& account);
    void askToReplaceAccountInNimbrelWithCredentialPersistentID(const XJClinicalAccountRef& account,
                                                               const std::string& credentialPersistentID);
    void _replaceGatewayAccountWithCredentialPersistentID(const XJClinicalAccountRef& account, const std::string& credentialPersistentID);
    // The returned pointer shares ownership, so the page stays alive while the caller works on it
    // even if it leaves the navigation stack meanwhile. Test it for null before use.
    std::shared_ptr<QVMedicalRecordCategoryViewController> _findCategoryViewController() const;
    void _pruneAuthenticationData();

    // ---- performance harness
    void testScrollPerformanceWithTestNameIterationsDeltaOptions(const std::string& name, int32_t iterations, double delta,
                                                                 const KQDictionary& options) override;

protected:
    // Protected, so outside code can't put an instance on the stack or create one without going
    // through a factory.
    QVZeroruZataViewController() = default;

private:
    // Use this where an owner is wanted. Wrapping `this` in a new shared_ptr would start a second
    // reference count and destroy the object twice.
    std::shared_ptr<QVZeroruZataViewController> self();
    void setupSearchResultsController();
    void _createPrearrangedTopLevelDataCategories();
    void _createSortedSecondaryDataCategories();
    std::string _categoryTitleForDisplayCategory(const XJDisplayCategory& category) const;
    XJBadgeRef _badgeForDisplayCategory(const XJDisplayCategory& category) const;
    std::shared_ptr<QVZeroruZataVideoTableViewCell> _videoTableViewCell();
    UXAttributedStringRef _searchResultText(const XJDisplayType& type);
    void _addActivityForNewResponder(const KQDictionary& transition, const std::shared_ptr<UXViewController>& page);
    void _registerForBadgesDidUpdateNotification();
    void _updateHealthRecordsBadge();
    void _postOWDMetricForTappingIntoHealthRecords();
    void _reloadTable();
    void _presentOnTop(const std::shared_ptr<UXViewController>& controller);

    std::shared_ptr<QVProfile> profile_;
    // Text, terms and results describe one search and have to change together. New text beside old
    // results would list rows that answer an earlier query.
    std::optional<std::string> searchString_;
    std::vector<std::string> searchTerms_;
    std::vector<XJDisplayTypeRef> searchResults_;
    UXColorRef healthKeyColor_;
    // Held by the controller as well as by the table, so both cells keep their state when they
    // scroll out of view.
    std::shared_ptr<QVZeroruZataTopLevelCategoryTableViewCell> topLevelCell_;
    std::shared_ptr<QVZeroruZataVideoTableViewCell> videoCell_;
    MDPlayerRef player_;
    XJDisplayCategoryRef displayedCategory_;
    std::vector<XJDisplayCategoryRef> topLevel_, secondary_;
    UXFontRef bodyFont_;
    XJBadgeRef healthRecordsBadge_;
    std::shared_ptr<UXSearchController> searchController_;
    std::vector<KQObserverToken> observers_;
    // Kept apart from observers_, so this one registration can be dropped or replaced without
    // disturbing the others.
    KQObserverToken badgesObserver_;
};
