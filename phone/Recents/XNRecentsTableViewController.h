#pragma once

// The Recents tab's list: the recent calls of the recents model in one
// section, with an All / Missed switch, editing with a Clear button, swipe
// actions (delete, report), calling back on a tap, the empty state and the
// tab's unread-calls badge. Main thread only, but for the badge
// computation and the row prefetching.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "phone/PhoneBaseViewController.h"
#include "phone/Recents/PHContactViewController.h"
#include "phone/Recents/PHRecentCallCards.h"
#include "phone/Ringset/Recents/PHRecentsController.h"
#include "phone/shared/PhoneViewController.h"
#include "platform/contactsinterface/PCAvatarCardController.h"
#include "platform/dispatch/KQOperationQueue.h"
#include "platform/stores/telephony/WXCallClassification.h"
#include "platform/ui/UXContentUnavailableView.h"
#include "platform/ui/UXSegmentedControl.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXTableViewRowAction.h"

inline constexpr const char kXNMissedCallsBadgeClearedNotification[] = "kXNMissedCallsBadgeClearedNotification";
inline constexpr const char XNRecentsListFilterKey[] = "RecentsListFilter";
inline constexpr const char XNRecentsOffsetKey[] = "RecentsOffsetKey";
inline constexpr const char XNRecentsTableViewCellIdentifier[] = "XNRecentsTableViewCell";

enum XNRecentsTableViewDisplayMode : int64_t { XNRecentsTableViewDisplayModeAll = 0, XNRecentsTableViewDisplayModeMissed = 1 };

// The list of a group call's participants, made by class name where that screen is built.
inline constexpr const char XNParticipantsListClassName[] = "PHContactsTableViewController";
class XNParticipantsListing {
public:
    virtual ~XNParticipantsListing() = default;
    virtual void setContactArrayContactHandles(const std::vector<PCContactRef>& contacts, const std::vector<QYHandle>& handles) = 0;
};
// The maps interface's place card, made by class name.
inline constexpr const char XNPlaceViewControllerClassName[] = "PlaceViewController";

class XNRecentsTableViewController : public PhoneViewController,
                                     public PhoneTabViewController,
                                     public UXTableViewDataSource,
                                     public UXTableViewDelegate,
                                     public PHRecentCallCards,
                                     public PCAvatarCardControllerDelegate,
                                     public WXClassificationHostViewControllerDelegate {
    KQ_CLASS(XNRecentsTableViewController, PhoneViewController)

public:
    static std::shared_ptr<XNRecentsTableViewController> initWithRecentsController(
        const std::shared_ptr<PHRecentsController>& controller);
    ~XNRecentsTableViewController() override;

    // Shell answers.
    int64_t tabViewType() const override { return PhoneTabViewTypeRecents; }
    std::optional<int64_t> tabBarSystemItem() const override { return 4; }
    std::optional<std::string> tabBarIconName() const override;
    PHBadge badge() const override;
    bool shouldSnapshot() const override;
    void savePreferences() override;
    void contentSizeCategoryDidChange() override;
    std::shared_ptr<UXScrollView> scrollViewForTesting() const override { return tableView_; }
    void makeUIForDefaultPNG();

    const std::shared_ptr<PHRecentsController>& recentsController() const { return recentsController_; }
    const WXMetadataCacheRef& metadataCache() const { return metadataCache_; }
    void setMetadataCache(const WXMetadataCacheRef& cache);
    const std::vector<QYRecentCallRef>& recentCalls() const { return recentCalls_; }
    void setRecentCalls(std::vector<QYRecentCallRef> calls);
    bool dataSourceNeedsReload() const { return dataSourceNeedsReload_; }

    // The view.
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void didReceiveMemoryWarning() { dataSourceNeedsReload_ = true; }
    const std::shared_ptr<UXTableView>& tableView();
    const std::shared_ptr<UXSegmentedControl>& tableViewDisplayModeSegmentedControl();
    const std::shared_ptr<UXBarButtonItem>& clearButtonItem();

    // Modes and rows.
    int64_t tableViewDisplayMode() const { return tableViewDisplayMode_; }
    void setTableViewDisplayMode(int64_t mode);
    void selectedSegmentDidChangeForSender(const UXSegmentedControl* sender);
    int64_t rowCountForCurrentTableMode();
    QYRecentCallRef recentCallAtTableViewIndex(int64_t index);
    const std::vector<UXIndexPath>& indexPathsForMissedCalls();
    const std::vector<UXIndexPath>& indexPathsForNormalCalls();

    // Keeping in step with the model.
    void reloadDataSource();
    void refreshView();
    void reloadTableView();
    void recentCallsDidChange(const KQNotification& notification);

    // Editing, deletion and clearing.
    bool isEditing() const { return editing_; }
    void setEditingAnimated(bool editing, bool animated);
    void clearButtonAction();
    void removeRecentCallsAtIndexPaths(const std::vector<UXIndexPath>& paths);
    void removeAllRecentCalls();

    // The empty state.
    bool isContentUnavailable() const { return contentUnavailable_; }
    void setContentUnavailable(bool unavailable) { setContentUnavailableAnimated(unavailable, false); }
    void setContentUnavailableAnimated(bool unavailable, bool animated);
    const std::shared_ptr<UXContentUnavailableView>& contentUnavailableView();
    void setContentUnavailableViewTitle(std::string title);

    // The badge: the cached count, computed off the main queue.
    void refreshTabBarItemBadge();
    // The press-touch card: 1 while the table moves or off the rows, 2 without a contact, else 0.
    const std::shared_ptr<PCAvatarCardController>& avatarCardController();
    int64_t avatarCardControllerPresentationResultForLocation(PCAvatarCardController& controller, GRPoint location) override;
    std::shared_ptr<UXViewController> presentingViewControllerForAvatarCardController(PCAvatarCardController&) override {
        return kq::as<UXViewController>(shared_from_this());
    }

    // Reporting a call: the classification extension's screen, presented once it is ready.
    void showReportingExtensionForCall(const QYRecentCallRef& call);
    const std::shared_ptr<WXClassificationHostViewController>& classificationViewController() const {
        return classificationViewController_;
    }
    void controllerDidCompleteClassificationRequestWithResponse(WXClassificationHostViewController& controller,
                                                                const WXCallClassificationRequest& request,
                                                                const WXClassificationResponse& response) override;

    // Table data source and delegate.
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<double> tableViewEstimatedHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewAccessoryButtonTappedForRowWithIndexPath(UXTableView& table, UXIndexPath path) override;
    std::vector<std::shared_ptr<UXTableViewRowAction>> tableViewEditActionsForRowAtIndexPath(UXTableView& table,
                                                                                             UXIndexPath path);
    // A swipe on a row uncovers these.
    std::vector<std::shared_ptr<UXTableViewRowAction>> tableViewTrailingSwipeActionsForRowAtIndexPath(
        UXTableView& table, UXIndexPath path) override
    {
        return tableViewEditActionsForRowAtIndexPath(table, path);
    }
    void tableViewWillBeginEditingRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidEndEditingRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    const std::shared_ptr<KQOperationQueue>& dataSourcePrefetchingOperationQueue();
    void tableViewPrefetchRowsAtIndexPaths(UXTableView& table, const std::vector<UXIndexPath>& paths);
    void tableViewCancelPrefetchingForRowsAtIndexPaths(UXTableView& table, const std::vector<UXIndexPath>& paths);

    // The details page: the participants of a group call, a known contact's card at once, else
    // a business's place card or the number's card once the business lookup answers.
    void showRecentCallDetailsViewControllerForRecentCallAnimated(const QYRecentCallRef& call, bool animated);

protected:
    XNRecentsTableViewController() = default;
    PHRecentsControllerRef _cardRecentsController() const override { return recentsController_; }
    WXMetadataCacheRef _cardMetadataCache() const override { return metadataCache_; }
    PCContactStoreRef _cardSuggestedContactStore() const override;
    std::shared_ptr<UXNavigationController> _cardNavigationController() const override { return navigationController(); }
    std::shared_ptr<PHRecentCallCards> _cardOwner() override;
    void setUp(const std::shared_ptr<PHRecentsController>& controller);

private:
    void updateNavigationItemsAnimated(bool animated);
    void dropIndexPathCaches();
    void markReadOnEnteringBackground();
    void tabSelectionChanged(const KQNotification& notification);
    std::shared_ptr<XNRecentsTableViewController> self();

    bool dataSourceNeedsReload_ = true;
    bool contentUnavailable_ = false;
    bool editing_ = false;
    std::shared_ptr<KQOperationQueue> prefetchQueue_;
    std::vector<QYRecentCallRef> recentCalls_;
    WXMetadataCacheRef metadataCache_;
    std::shared_ptr<PHRecentsController> recentsController_;
    std::shared_ptr<UXBarButtonItem> clearButtonItem_;
    std::shared_ptr<PCAvatarCardController> avatarCardController_;
    std::shared_ptr<WXClassificationHostViewController> classificationViewController_;
    std::shared_ptr<UXContentUnavailableView> contentUnavailableView_;
    std::string contentUnavailableViewTitle_;
    std::shared_ptr<UXSegmentedControl> segmentedControl_;
    std::shared_ptr<UXTableView> tableView_;
    std::optional<std::vector<UXIndexPath>> indexPathsForMissedCalls_, indexPathsForNormalCalls_;
    int64_t tableViewDisplayMode_ = 0;
    std::vector<KQObserverToken> observers_;
    KQObserverToken backgroundObserver_, tabSelectionObserver_;
};

// The Recents tab as the tab bar makes it: a recents model on the
// application services' managers and stores, and the list on it.
std::shared_ptr<XNRecentsTableViewController> XNMakeRecentsTab();
