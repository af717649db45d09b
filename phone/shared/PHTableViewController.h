#pragma once

// The base of the phone app's lists: a table that reloads only when it is
// at rest, caches row heights, shows an empty state, and names its prefetch
// operations by index path so they can be cancelled. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "phone/shared/PHTabBarItemProtocols.h"
#include "platform/dispatch/KQOperationQueue.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXContentUnavailableView.h"
#include "platform/ui/UXTabBarController.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXViewController.h"

inline constexpr double PHContentUnavailableAnimationDuration = static_cast<double>(0.3f);

class PHTableViewController : public UXViewController, public UXTableViewDelegate {
    KQ_CLASS(PHTableViewController, UXViewController)

public:
    static std::shared_ptr<PHTableViewController> initWithStyle(UXTableViewStyle style);
    ~PHTableViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didReceiveMemoryWarning();
    const std::shared_ptr<UXTableView>& tableView();

    // At most one operation at a time, made on first use.
    const std::shared_ptr<KQOperationQueue>& dataSourcePrefetchingOperationQueue();
    // The name a prefetch operation of a row carries: the decimal text of the index path's hash.
    static std::string prefetchOperationName(UXIndexPath path);
    // Cancels every operation of `queue` named for one of the rows.
    static void cancelPrefetchOperations(KQOperationQueue& queue, const std::vector<UXIndexPath>& paths);
    virtual void tableViewPrefetchRowsAtIndexPaths(UXTableView& table, const std::vector<UXIndexPath>& paths);
    void tableViewCancelPrefetchingForRowsAtIndexPaths(UXTableView& table, const std::vector<UXIndexPath>& paths);

    // Reloading only at rest.
    virtual bool tableViewCanPerformReloadData(UXTableView& table);
    bool needsReloadData() const { return needsReloadData_; }
    void setNeedsReloadData(bool needs) { needsReloadData_ = needs; }
    bool isReloadingData() const { return reloadingData_; }
    void reloadDataIfNeeded();
    // Dropped, its completion too, when the table cannot reload now.
    void tableViewPerformReloadRowsAtIndexPathsWithRowAnimationCompletion(UXTableView& table,
                                                                          const std::vector<UXIndexPath>& paths,
                                                                          UXTableViewRowAnimation animation,
                                                                          std::function<void()> completion);

    // Editing and row heights.
    bool isEditingRow() const { return editingRow_; }
    void tableViewCommitEditingStyleForRowAtIndexPath(UXTableView& table, UXTableViewCellEditingStyle style,
                                                     UXIndexPath path);
    void tableViewWillBeginEditingRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidEndEditingRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewWillDisplayCellForRowAtIndexPath(UXTableView& table, UXTableViewCell& cell, UXIndexPath path) override;
    void tableViewDidEndDisplayingCellForRowAtIndexPath(UXTableView& table, UXTableViewCell& cell, UXIndexPath path) override;
    // The cached height, else the automatic dimension (none).
    std::optional<double> tableViewEstimatedHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    size_t cachedRowHeightCount() const { return rowHeightCache_.size(); }

    // The empty state.
    bool isContentUnavailable() const { return contentUnavailable_; }
    void setContentUnavailable(bool unavailable) { setContentUnavailableAnimated(unavailable, false); }
    void setContentUnavailableAnimated(bool unavailable, bool animated);
    const std::shared_ptr<UXContentUnavailableView>& contentUnavailableView();
    const std::string& contentUnavailableViewTitle() const { return contentUnavailableViewTitle_; }
    void setContentUnavailableViewTitle(std::string title);

    int64_t preferredWhitePointAdaptivityStyle() const { return whitePointAdaptivityStyle_; }
    void setWhitePointAdaptivityStyle(int64_t style);
    int64_t whitePointUpdateRequests() const { return whitePointUpdates_; }
    // Strips the list for the launch image (only while it is made).
    void makeUIForDefaultPNG();

    virtual void handleUXApplicationDidBecomeActiveNotification() {}
    virtual void handleUXApplicationDidEnterBackgroundNotification() {}
    virtual void handleUXApplicationWillEnterForegroundNotification() {}
    virtual void handleUXContentSizeCategoryDidChangeNotification(const KQNotification& notification);

protected:
    PHTableViewController() = default;
    void _initTableViewController(UXTableViewStyle style);

private:
    void observe(KQObserverToken& token, const char* name, void (PHTableViewController::*handler)());
    UXTableViewStyle style_ = UXTableViewStyle::Plain;
    std::shared_ptr<UXTableView> table_;
    bool contentUnavailable_ = false;
    bool editingRow_ = false;
    bool needsReloadData_ = true;
    bool reloadingData_ = false;
    std::shared_ptr<KQOperationQueue> prefetchQueue_;
    std::shared_ptr<UXContentUnavailableView> contentUnavailableView_;
    std::string contentUnavailableViewTitle_;
    std::map<UXIndexPath, double> rowHeightCache_;
    int64_t whitePointAdaptivityStyle_ = 0;
    int64_t whitePointUpdates_ = 0;
    KQObserverToken becameActive_, enteredBackground_, willEnterForeground_, contentSize_, memoryWarning_;
};
