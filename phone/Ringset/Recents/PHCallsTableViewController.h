#pragma once

// Two table bases for lists of recent calls, for screens other than the
// Recents tab; each leaves its cells to a subclass.
//
// PHCallsTableViewController shows the telephony search's results in their
// sections, searches again on every call-history change, keeps the old
// results when a search fails, and deletes rows so that two neighbours a
// deletion brings together merge as the history would merge them.
//
// PHRecentsTableViewController shows a snapshot of a recents model's calls
// in one section, replaced only while the table is idle; a tap calls back
// or rejoins, the accessory opens the call's card, deleting the last row
// shows the empty state, and the calls are marked read when the list goes.
// Main thread only.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "phone/Recents/PHRecentCallCards.h"
#include "phone/Ringset/Recents/PHRecentsController.h"
#include "phone/shared/PHTableViewController.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/telephony/WXCallHistoryController.h"
#include "platform/stores/telephony/WXSearchController.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXViewController.h"

class PHCallsTableViewController;

class PHCallsTableViewControllerDelegate {
public:
    virtual ~PHCallsTableViewControllerDelegate() = default;
    virtual void callsTableViewControllerDidRefresh(PHCallsTableViewController& controller) = 0;
};

// What the subclasses' cells tell their list; the base only holds it.
class PHFrecentCellDelegate {
public:
    virtual ~PHFrecentCellDelegate() = default;
};

class PHCallsTableViewController : public UXViewController, public UXTableViewDataSource, public UXTableViewDelegate {
    KQ_CLASS(PHCallsTableViewController, UXViewController)

public:
    using SearchCompletion = WXSearchController::Completion;
    static std::shared_ptr<PHCallsTableViewController> init() { return initWithStyle(UXTableViewStyle::Grouped); }
    static std::shared_ptr<PHCallsTableViewController> initWithStyle(UXTableViewStyle style);
    ~PHCallsTableViewController() override;

    WXSearchResultsRef searchResults() const { return searchResults_; }
    std::shared_ptr<PHFrecentCellDelegate> cellDelegate() const { return cellDelegate_.lock(); }
    void setCellDelegate(const std::shared_ptr<PHFrecentCellDelegate>& delegate) { cellDelegate_ = delegate; }
    std::shared_ptr<PHCallsTableViewControllerDelegate> controllerDelegate() const { return controllerDelegate_.lock(); }
    void setControllerDelegate(const std::shared_ptr<PHCallsTableViewControllerDelegate>& delegate) { controllerDelegate_ = delegate; }
    const WXMetadataCacheRef& metadataCache() const { return metadataCache_; }
    void setMetadataCache(WXMetadataCacheRef cache) { metadataCache_ = std::move(cache); }
    const std::shared_ptr<class UXBarButtonItem>& clearButtonItem() const { return clearButtonItem_; }
    void setClearButtonItem(std::shared_ptr<class UXBarButtonItem> item) { clearButtonItem_ = std::move(item); }
    // The history deletions go to; the shared one unless set.
    WXCallHistoryControllerRef callHistoryController() const;
    void setCallHistoryController(WXCallHistoryControllerRef controller) { history_ = std::move(controller); }

    const std::shared_ptr<UXTableView>& tableView();
    bool isEditing() const { return editing_; }
    void setEditingAnimated(bool editing, bool animated);

    void fetchCalls();
    // Made once; holds the controller weakly; its answer may come on any thread.
    const SearchCompletion& searchCompletion();
    void reloadTableDataWithResults(WXSearchResultsRef results);
    void refreshView();
    std::shared_ptr<KQObject> searchResultAtIndexPath(UXIndexPath path) const;
    // The rows that leave the table (a merged neighbour included).
    std::set<int64_t> removeRecentCallsAtIndexPaths(const std::vector<UXIndexPath>& paths);
    void deleteRecentCalls(const std::vector<QYRecentCallRef>& calls);
    int64_t supportedInterfaceOrientations() const { return 30; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    int64_t numberOfSectionsInTableView(UXTableView& table) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView&, int64_t) override { return std::nullopt; }
    // Subclasses make the cells; this one logs and makes none.
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(UXTableView& table, UXTableViewCellEditingStyle style,
                                                     UXIndexPath path) override;
    void tableViewWillBeginEditingRowAtIndexPath(UXTableView&, UXIndexPath) override { editing_ = true; }
    void tableViewDidEndEditingRowAtIndexPath(UXTableView&, UXIndexPath) override { editing_ = false; }

    void recentCallsDidChange(const KQNotification& notification);
    void metadataCacheDidFinishUpdating(const KQNotification& notification);
    void qlxStatusChanged(const KQNotification& notification);

protected:
    PHCallsTableViewController() = default;
    void setUp(UXTableViewStyle style);

private:
    UXTableViewStyle style_ = UXTableViewStyle::Grouped;
    std::shared_ptr<UXTableView> table_;
    WXSearchResultsRef searchResults_;
    std::weak_ptr<PHFrecentCellDelegate> cellDelegate_;
    std::weak_ptr<PHCallsTableViewControllerDelegate> controllerDelegate_;
    WXMetadataCacheRef metadataCache_;
    SearchCompletion searchCompletion_;
    std::shared_ptr<class UXBarButtonItem> clearButtonItem_;
    WXCallHistoryControllerRef history_;
    bool editing_ = false;
    std::vector<KQObserverToken> observers_;
};

class PHRecentsTableViewController : public PHTableViewController, public UXTableViewDataSource, public PHRecentCallCards {
    KQ_CLASS(PHRecentsTableViewController, PHTableViewController)

public:
    static std::shared_ptr<PHRecentsTableViewController> initWithRecentsController(PHRecentsControllerRef controller);
    // Not available: each raises the unrecognised-selector error.
    [[noreturn]] static std::shared_ptr<PHRecentsTableViewController> init();
    [[noreturn]] static std::shared_ptr<PHRecentsTableViewController> initWithCoder();
    [[noreturn]] static std::shared_ptr<PHRecentsTableViewController> initWithLayoutNameBundle();
    [[noreturn]] static std::shared_ptr<PHRecentsTableViewController> initWithStyle();
    ~PHRecentsTableViewController() override;

    const PHRecentsControllerRef& recentsController() const { return recentsController_; }
    const std::vector<QYRecentCallRef>& recentCalls() const { return recentCalls_; }
    bool isEditing() const { return editing_; }
    void setEditingAnimated(bool editing, bool animated);

    // Takes the model's calls when a reload is due and the table is at rest.
    void reloadDataIfNeeded();
    void updateView();
    virtual void updateNavigationItemsForEditingAnimated(bool editing, bool animated) { (void)editing, (void)animated; }
    QYRecentCallRef recentCallAtIndex(int64_t index) const;
    QYRecentCallRef recentCallAtIndexPath(UXIndexPath path) const { return recentCallAtIndex(path.row); }
    void removeRecentCallAtIndexPath(UXIndexPath path) { removeRecentCallsAtIndexPaths({path}); }
    void removeRecentCallsAtIndexPaths(const std::vector<UXIndexPath>& paths);
    void showRecentCallDetailsViewControllerForRecentCallAnimated(const QYRecentCallRef& call, bool animated) {
        showCardForRecentCallAnimated(call, animated);
    }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void handleUXApplicationDidEnterBackgroundNotification() override;
    void handlePHRecentsControllerRecentCallsDidChangeNotification(const KQNotification& notification);

    int64_t numberOfSectionsInTableView(UXTableView&) override { return 1; }
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return static_cast<int64_t>(recentCalls_.size()); }
    // Subclasses make the cells.
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath) override { return nullptr; }
    void tableViewCommitEditingStyleForRowAtIndexPath(UXTableView& table, UXTableViewCellEditingStyle style,
                                                     UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewAccessoryButtonTappedForRowWithIndexPath(UXTableView& table, UXIndexPath path) override;

protected:
    PHRecentsTableViewController() = default;
    // A contact the model's store holds, whatever the call was saved with.
    bool _cardShowsKnownContact(const QYRecentCall& call, const PCContact& contact) const override;
    PHRecentsControllerRef _cardRecentsController() const override { return recentsController_; }
    WXMetadataCacheRef _cardMetadataCache() const override;
    PCContactStoreRef _cardSuggestedContactStore() const override;
    std::shared_ptr<UXNavigationController> _cardNavigationController() const override { return navigationController(); }
    std::shared_ptr<PHRecentCallCards> _cardOwner() override;

private:
    PHRecentsControllerRef recentsController_;
    std::vector<QYRecentCallRef> recentCalls_;
    bool loaded_ = false;
    bool editing_ = false;
    KQObserverToken changes_;
};
