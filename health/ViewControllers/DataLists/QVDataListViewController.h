#pragma once

// The all-data page of one display type: a grouped table of every item its
// list provider holds, newest first, with the value, date and source icon;
// a row opens the provider's page for it, and rows are deleted one at a time
// or all together. The page loads nothing itself. Main thread: provider
// updates and deletion completions hop to the main queue, holding the page
// weakly.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/QVUserActivityManager.h"
#include "health/ViewControllers/DataLists/QVDataListViewControllerDataProvider.h"
#include "health/ViewControllers/Today/QVTodayMonthViewControllerDelegate.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXContentUnavailableView.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTableViewScrolling.h"

class QVProfile;

// The section header: its size is the inherited one, after which it lays itself out again.
class QVDataListHeaderView : public UXTableViewHeaderFooterView {
    KQ_CLASS(QVDataListHeaderView, UXTableViewHeaderFooterView)
public:
    static std::shared_ptr<QVDataListHeaderView> initWithReuseIdentifier(std::string reuseIdentifier);
    GRSize sizeThatFits(GRSize size) const override;

protected:
    QVDataListHeaderView() = default;
};

class QVDataListViewController : public XJTableViewController,
                                 public UXTableViewScrollObserver,
                                 public QVTodayMonthViewControllerDelegate,
                                 public QVUserActivityResponder {
    KQ_CLASS(QVDataListViewController, XJTableViewController)
public:
    static std::shared_ptr<QVDataListViewController> initWithDisplayTypeProfileDataProvider(
        XJDisplayTypeRef displayType, std::shared_ptr<QVProfile> profile,
        std::shared_ptr<QVDataListViewControllerDataProvider> dataProvider);
    // Registers the factory the display-type dispatch calls for this class.
    static void registerClass();
    ~QVDataListViewController() override;

    const XJDisplayTypeRef& displayType() const { return displayType_; }
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const std::shared_ptr<QVDataListViewControllerDataProvider>& dataProvider() const { return dataProvider_; }
    const std::shared_ptr<UXBarButtonItem>& deleteAllButtonItem() const { return deleteAllButtonItem_; }
    const std::shared_ptr<UXActivityIndicatorView>& spinner() const { return spinner_; }
    const std::shared_ptr<UXContentUnavailableView>& noContentView() const { return noContentView_; }
    int64_t cellStyle() const { return cellStyle_; }
    const std::optional<KQDate>& scrollToDate() const { return scrollToDate_; }

    bool isEditing() const { return editing_; }
    virtual void setEditingAnimated(bool editing, bool animated);
    const std::shared_ptr<UXBarButtonItem>& editButtonItem();

    void resetDataAndScrollToDate(const KQDate& date);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    // The table's scroll events: within a screen of the end, the provider is asked for more.
    void scrollViewDidScroll(UXScrollView& scrollView);
    void scrollViewDidScroll(UXTableView& table) override { scrollViewDidScroll(static_cast<UXScrollView&>(table)); }

    // ---- table
    int64_t numberOfSectionsInTableView(UXTableView&) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView&, int64_t section) override;
    std::shared_ptr<UXView> tableViewViewForHeaderInSection(UXTableView& table, int64_t section) override;
    bool tableViewCanEditRowAtIndexPath(UXTableView&, UXIndexPath path) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(UXTableView&, UXTableViewCellEditingStyle style, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // A custom provider's own row height, for every row (automatic: each row as tall as its cell needs).
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath) override { return customRowHeight_; }

    // ---- month view
    void monthViewControllerDidSelectDate(UXViewController& monthView, const KQDate& date) override;
    void didTapBackButtonForMonthViewController(UXViewController&) override {}

    // ---- user activity
    void applyChangeActivity(const KQDictionary&) override {}
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary&) override;

    // The source icon a row shows.
    UXImageRef _sourceIconForObject(const std::shared_ptr<const KQObject>& object) const;
    // The first row of section 0 whose end day is at or before the date; the last row when none is (−1 for none).
    int64_t _closestRowToDate(const KQDate& date);
    void _deleteAllWithOptions(uint64_t options);
    void _deleteAllButtonTapped();
    void _calendarDateSelectorButtonTapped();
    std::vector<XJObjectTypeRef> _sampleTypesForDeleteAll() const;

protected:
    QVDataListViewController() = default;

private:
    bool _dataProviderEnabled();
    bool _isLoadingRow(UXIndexPath path);
    void _dataProviderDidUpdate();
    void _reloadAllDataScrolledToDate(std::optional<KQDate> date);
    void _reloadAllData() { _reloadAllDataScrolledToDate(std::nullopt); }
    void _updateRightBarButtonItems();
    std::shared_ptr<UXBarButtonItem> _rightBarButtonItem();
    void _deleteRowAtIndexPathWithOptions(UXIndexPath path, uint64_t options);
    void _deleteAssociatedSamplesConfirmationPluralDeleteBlock(bool plural, std::function<void(uint64_t options)> deleteBlock);
    void _scheduleReload();

    std::shared_ptr<QVProfile> profile_;
    std::shared_ptr<UXBarButtonItem> deleteAllButtonItem_;
    std::shared_ptr<UXActivityIndicatorView> spinner_;
    int64_t cellStyle_ = 0;
    std::shared_ptr<UXContentUnavailableView> noContentView_;
    std::optional<double> customRowHeight_;
    std::shared_ptr<QVDataListViewControllerDataProvider> dataProvider_;
    XJDisplayTypeRef displayType_;
    std::optional<KQDate> scrollToDate_;

    bool editing_ = false;
    bool tableEnabled_ = true;
    std::shared_ptr<UXBarButtonItem> editButtonItem_;
    std::vector<KQObserverToken> observers_;
};
