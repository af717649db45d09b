/*
 * Declares the friend list controller, which serves as its own table's data source and delegate
 * and as the delegate of the sort picker, the add-friend screen, the inbox button and the press
 * preview. Friend data, sort mode and layout meet in a few shared fields: displayContext_ holds
 * the mode, sections_ the rows built from it, and heightCache_ the row height for each mode. An
 * instance comes from the static initializer, the view methods then build the table and buttons,
 * and later changes pass through _updateSectionsForCurrentDisplayContext. The show methods may be
 * called before friend data is there.
 */
#pragma once

// The sharing tab's friend list: the running competitions first, then one
// section per day with me and my friends, sorted by the chosen mode; the
// inbox and add-friend buttons, the sort picker, pull to refresh, and the
// empty state with the privacy link. Sharing links are acted on once friend
// data exists. Main thread.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "fitness/sharing/QYFriendInboxBarButtonView.h"
#include "fitness/sharing/QYAddFriendViewController.h"
#include "fitness/sharing/QYFriendDetailCollectionViewController.h"
#include "fitness/sharing/QYSharingServices.h"
#include "fitness/workouts/QYFilterPickerViewController.h"
#include "platform/ui/UXTableViewScrolling.h"
#include "platform/kits/sharing/KSCompetitionViews.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXPreviewing.h"
#include "platform/ui/UXPrivacyLinkController.h"
#include "platform/ui/UXRefreshControl.h"
#include "platform/ui/UXSupportedInterfaceOrientations.h"
#include "platform/ui/UXTableView.h"

// User defaults key for the chosen sort mode, stored as an integer. It is read once at creation
// and written on each pick; changing the string loses the saved choices.
inline constexpr const char kQYFriendListDisplayModeKey[] = "QYFriendListDisplayMode";
// The mode's short name is appended to this to form the counter name.
inline constexpr const char kQYFriendListSortCounterPrefix[] = "com.orvane.Rorovuz.sharing.sort.";

class QYFriendListViewController : public UXViewController,
                                   public UXTableViewDataSource,
                                   public UXTableViewDelegate,
                                   public UXTableViewScrollObserver,
                                   public QYFilterPickerDelegate,
                                   public QYAddFriendViewControllerDelegate,
                                   public QYFriendInboxBarButtonViewDelegate,
                                   public UXViewControllerPreviewingDelegate,
                                   public UXInterfaceOrientationSource,
                                   public UXNavigationControllerDelegate,
                                   public UXNavigationControllerOrientationDelegate {
    KQ_CLASS(QYFriendListViewController, UXViewController)

public:
    static constexpr double kHeaderHeight = 44;
    // Minimum age of the last fetch that the manager is given on a pull to refresh.
    static constexpr double kRefreshInterval = 180;
    // The way to obtain an instance, since the constructor is protected. It returns a shared_ptr
    // because self() relies on shared ownership. The view is not loaded yet at this point.
    static std::shared_ptr<QYFriendListViewController>
    initWithFriendListManagerAndWithFriendManagerAchievementsDataProviderWorkoutsDataProviderWorkoutFormattingManagerFormattingManagerBadgeImageFactory(
        QYSharingServices services);
    ~QYFriendListViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    bool shouldAutorotate() const { return false; }
    UXInterfaceOrientationMask supportedInterfaceOrientations() const override { return UXInterfaceOrientationMask::Portrait; }
    // The add friend screen's navigation controller (this screen is its delegate) keeps to portrait too.
    UXInterfaceOrientationMask navigationControllerSupportedInterfaceOrientations(UXNavigationController&) const override {
        return UXInterfaceOrientationMask::Portrait;
    }

    // Opens the user's own detail for the section that contains the date, now or as soon as friend
    // data is initialized.
    void showDetailForMeOnDate(const KQDate& date);
    void showDetailForFriendWithUUID(const KQUUID& uuid, const KQDate& date);
    void showInbox();
    // Searches the sections as they stand, so friend data has to be initialized first; the two
    // public show methods see to that. Main queue only.
    void _showDetailForFriendDate(const KSFriendRef& record, const KQDate& date);
    void _pushDetailViewControllerForFriendSectionRow(const KSFriendRef& record, const KSFriendListSectionRef& section,
                                                      const KSFriendListRowRef& row);
    // Holds at most one waiting action; a new one replaces it.
    void _performAfterFriendDataIsAvailable(std::function<void()> action);
    // Needs the bar items and the inbox button view, so it cannot run before viewDidLoad has made
    // them. Follow it with a table reload once the table is showing rows.
    void _updateSectionsForCurrentDisplayContext();
    // True only for section 0, and only while there are competition rows.
    bool _isCompetitionSection(int64_t section) const;
    void _showSortController();
    void _inviteFriends();
    void _refreshControlValueChanged();
    void _logFriendListDisplayMode(int64_t mode);
    void scrollViewDidScroll(UXTableView& table) override;

    // Table.
    int64_t numberOfSectionsInTableView(UXTableView& table) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<double> tableViewEstimatedHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXView> tableViewViewForHeaderInSection(UXTableView& table, int64_t section) override;

    // Sort picker, add friend, inbox, previews.
    void filterPickerDidSelectFilterItemAtIndex(QYFilterPickerViewController& picker, const std::shared_ptr<QYFilterPickerItem>& item,
                                                int64_t index) override;
    void filterPickerDidCancel(QYFilterPickerViewController& picker) override;
    void addFriendViewControllerDidDismiss(QYAddFriendViewController& controller) override;
    void didTapInboxBarButtonView(QYFriendInboxBarButtonView& view) override;
    // Press-to-preview follows the trait collection: registered while press touch is available.
    void traitCollectionDidChange(const UXTraitCollection& previous) override;
    const std::shared_ptr<UXPreviewingContext>& previewingContext() const { return previewing_; }
    std::shared_ptr<UXViewController> previewingContextViewControllerForLocation(UXPreviewingContext& context, GRPoint location) override;
    void previewingContextCommitViewController(UXPreviewingContext& context, const std::shared_ptr<UXViewController>& preview) override;

    const std::shared_ptr<UXTableView>& tableView() const { return tableView_; }
    const std::vector<KSFriendListSectionRef>& friendListSections() const { return sections_; }
    const std::shared_ptr<KSFriendListDisplayContext>& displayContext() const { return displayContext_; }
    // Holds ordinary rows only, keyed by display mode; competition rows are computed on each
    // request.
    const std::map<int64_t, double>& cellHeightCache() const { return heightCache_; }
    const std::shared_ptr<UXBarButtonItem>& sortBarButtonItem() const { return sortItem_; }
    const std::shared_ptr<UXBarButtonItem>& addFriendBarButtonItem() const { return addItem_; }
    const std::shared_ptr<UXBarButtonItem>& inboxBarButtonItem() const { return inboxItem_; }
    const std::shared_ptr<QYFriendInboxBarButtonView>& inboxButtonView() const { return inboxButtonView_; }
    const std::shared_ptr<UXPrivacyLinkController>& privacyLink() const { return privacyLink_; }
    const std::shared_ptr<UXRefreshControl>& refreshControl() const { return refreshControl_; }
    // True between a request made too early and the notification that runs it.
    bool hasDeferredAction() const { return static_cast<bool>(waitingOnFriendData_); }

protected:
    QYFriendListViewController() = default;

private:
    void showEmptyState();
    void layOutPrivacyLink();
    // Hands out a shared pointer to this object. It must not be called from the constructor or the
    // destructor, where shared_from_this has no owner to share and throws.
    std::shared_ptr<QYFriendListViewController> self() {
        return std::static_pointer_cast<QYFriendListViewController>(shared_from_this());
    }

    QYSharingServices services_;
    std::shared_ptr<UXTableView> tableView_;
    // Indexed by the table's section number. Each change has to be followed by a reload before the
    // table uses its indexes again.
    std::vector<KSFriendListSectionRef> sections_;
    std::shared_ptr<KSFriendListDisplayContext> displayContext_;
    // Kept even when it has no rows, in which case it is not part of sections_.
    KSFriendListSectionRef competitionSection_;
    uint64_t pendingRequestCount_ = 0;
    // hasAnyFriends_ is refreshed with the sections and decides whether the table shows any. The
    // second flag keeps the restored sort mode from being counted more than once.
    bool hasAnyFriends_ = false, haveLoggedInitialDisplayContext_ = false;
    // Emptied when the preferred text size changes, because the measured heights depend on it.
    std::map<int64_t, double> heightCache_;
    std::shared_ptr<UXBarButtonItem> sortItem_, addItem_, inboxItem_;
    // Set only while the empty state is showing; null otherwise.
    std::shared_ptr<UXPrivacyLinkController> privacyLink_;
    std::shared_ptr<QYFriendInboxBarButtonView> inboxButtonView_;
    // Empty when nothing waits. It is cleared before it is run.
    std::function<void()> waitingOnFriendData_;
    KSCompetitionScoreViewConfigurationRef competitionScoreConfiguration_;
    std::shared_ptr<UXRefreshControl> refreshControl_;
    // Passed to followPressTouch from viewDidLoad and from each trait change after the view has
    // loaded.
    std::shared_ptr<UXPreviewingContext> previewing_;
    // sizeObserver_ is set at creation, friendsObserver_ in viewDidLoad; the destructor hands both
    // back to the notification center.
    KQObserverToken sizeObserver_, friendsObserver_;
};
