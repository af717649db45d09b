/*
 * Declares the page together with the state it keeps between loads: the source lists, the access
 * records, the toggles awaiting an answer and the order from before editing. Creation goes through
 * the one working factory, and the object lives in a shared_ptr because its callbacks take weak
 * pointers from it. A load fills the lists, the table callbacks read them, and drags, taps and
 * switches change them in place. These members have no lock, so they belong to the main thread.
 */
#pragma once

// The data sources and access page of one display type. Section 0 lists the
// apps that asked to read it, each with a read switch; section 1 the sources
// that write it, in the user's priority order, enabled ones first. While
// editing, enabled sources can be dragged into a new order (written once,
// when editing ends, if it changed) and a tap switches an app's write access;
// outside editing a tap opens the data list of that source alone. Main
// thread: the store's answers hop to the main queue, holding the page weakly.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "health/Models/QVSourceOrderController.h"
#include "health/ViewControllers/Sources/QVAuthorizationRecord.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/kits/healthinterface/XJSwitchTableViewCell.h"
#include "platform/kits/healthinterface/XJTitledIconHeaderView.h"
#include "platform/notify/KQNotificationCenter.h"

class QVProfile;

class QVDataProviderTableViewCell;

class QVDisplayTypeDataSourcesTableViewController : public XJTableViewController, public XJSwitchTableViewCellDelegate {
    KQ_CLASS(QVDisplayTypeDataSourcesTableViewController, XJTableViewController)
public:
    using Records = std::vector<std::pair<XJSourceRef, std::shared_ptr<QVAuthorizationRecord>>>;
    using LoadCompletion = std::function<void(std::vector<XJSourceRef> ordered, std::vector<XJSourceRef> writers,
                                              std::vector<XJSourceRef> readers, Records records)>;

    // The profile must not be null, as the health store is taken from it at once. Nothing is
    // loaded until the page appears.
    static std::shared_ptr<QVDisplayTypeDataSourcesTableViewController> initWithDisplayTypeDisplayCategorySourceOrderControllerProfile(
        XJDisplayTypeRef displayType, XJDisplayCategoryRef displayCategory, std::shared_ptr<QVSourceOrderController> sourceOrderController,
        std::shared_ptr<QVProfile> profile);
    // Unavailable: raise KQInvalidArgumentException.
    static std::shared_ptr<QVDisplayTypeDataSourcesTableViewController> initWithStyle(UXTableViewStyle style);
    static std::shared_ptr<QVDisplayTypeDataSourcesTableViewController> initWithLayoutNameBundle(std::optional<std::string>,
                                                                                               std::shared_ptr<KQObject>);
    ~QVDisplayTypeDataSourcesTableViewController() override;

    bool isLoaded() const { return isLoaded_; }
    bool isEditing() const { return editing_; }
    const XJDisplayTypeRef& displayType() const { return displayType_; }
    // This accessor and the next two return references to the live lists. Copy them if they must
    // outlast a reload, a drag or a toggle.
    const std::vector<XJSourceRef>& dataProviderSources() const { return dataProviderSources_; }
    const std::vector<XJSourceRef>& dataProviderSourcesOrdered() const { return dataProviderSourcesOrdered_; }
    const std::vector<XJSourceRef>& sharingSources() const { return sharingSources_; }
    const std::shared_ptr<XJTitledIconHeaderView>& headerView() const { return headerView_; }
    // Creates the button on the first call and returns the same one afterwards.
    const std::shared_ptr<UXBarButtonItem>& editButtonItem();
    // Returns null when the source has no record.
    std::shared_ptr<QVAuthorizationRecord> recordForSource(const XJSourceRef& source) const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void applicationDidBecomeActive() { _gatherDataAndRefreshUI(); }
    // Leaving editing may write the source order, so this does more than change the look of the
    // table.
    virtual void setEditingAnimated(bool editing, bool animated);

    void _gatherDataAndRefreshUI();
    // Runs the completion on the main queue, once the order, the query and the records have all
    // been answered. Failed answers arrive as empty lists.
    void _loadDataWithCompletion(LoadCompletion completion);
    // Expects dataProviderSources_ and the records to be current, so it runs after
    // _updateDataProviderSourcesFromArray.
    void _sortDataProviderSources();
    void _updateOrderedSources();
    void _updateDataProviderSourcesFromArray(const std::vector<XJSourceRef>& writers);
    void _updateSharingSourcesFromArray(const std::vector<XJSourceRef>& readers);
    // Combines pending toggles, the record and the source's need for authorization, in that order
    // of precedence.
    bool _sourceIsEnabled(const XJSourceRef& source) const;
    // Call this or _willEnableSource before a write starts, and _sourceIsEnabledDidChange after
    // its answer, or the pending state would hide the record for good.
    void _willDisableSource(const XJSourceRef& source);
    void _willEnableSource(const XJSourceRef& source);
    void _sourceIsEnabledDidChange(const XJSourceRef& source);
    static std::vector<UXIndexPath> _createIndexPathsWithSectionStartingRowNumIndices(int64_t section, int64_t startingRow, int64_t count);

    // ---- table
    int64_t numberOfSectionsInTableView(UXTableView&) override { return 2; }
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // A data source's row is as tall as its cell fits (an inactive one taller by its line); the others size themselves.
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView&, int64_t section) override;
    std::optional<std::string> tableViewTitleForFooterInSection(UXTableView&, int64_t section) override;
    bool tableViewCanEditRowAtIndexPath(UXTableView&, UXIndexPath path) override;
    bool tableViewCanMoveRowAtIndexPath(UXTableView&, UXIndexPath path) override;
    // Editing here means reordering and tapping, so rows get no delete or insert control.
    UXTableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UXTableView&, UXIndexPath) override {
        return UXTableViewCellEditingStyle::None;
    }
    void tableViewMoveRowAtIndexPathToIndexPath(UXTableView&, UXIndexPath from, UXIndexPath to) override;
    UXIndexPath tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(UXTableView&, UXIndexPath from,
                                                                                    UXIndexPath proposed) override;
    // Also consulted by tableViewWillSelectRowAtIndexPath, so activity summary rows can be neither
    // highlighted nor selected.
    bool tableViewShouldHighlightRowAtIndexPath(UXTableView&, UXIndexPath) const { return !displayType_->isActivitySummary(); }
    // With no editing control to make room for, the rows keep their position.
    bool tableViewShouldIndentWhileEditingRowAtIndexPath(UXTableView&, UXIndexPath) const { return false; }
    std::optional<UXIndexPath> tableViewWillSelectRowAtIndexPath(UXTableView&, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

    void switchCellValueChanged(XJSwitchTableViewCell& cell, bool value) override;

protected:
    QVDisplayTypeDataSourcesTableViewController() = default;

private:
    std::shared_ptr<UXTableViewCell> _noneTableViewCell();
    // Fills a data source's row for the writer at `row`.
    void _configureProviderCell(QVDataProviderTableViewCell& cell, int64_t row);
    // Calls done on the main queue with the outcome. Changing the record beforehand and restoring
    // it on failure is up to the caller.
    void _writeStatusForSource(const XJSourceRef& source, int64_t status, std::function<void(bool success)> done);
    void _applySharingRowsEditing();
    // Works only while a shared_ptr owns the page, so it must not be called from the constructor
    // or destructor.
    std::shared_ptr<QVDisplayTypeDataSourcesTableViewController> _self() {
        return std::static_pointer_cast<QVDisplayTypeDataSourcesTableViewController>(shared_from_this());
    }

    // Turns true with the first answers applied and stays true. Until then each section shows one
    // spinner row.
    bool isLoaded_ = false;
    XJDisplayTypeRef displayType_;
    XJDisplayCategoryRef displayCategory_;
    std::shared_ptr<QVSourceOrderController> sourceOrderController_;
    std::shared_ptr<QVProfile> profile_;
    std::shared_ptr<XJHealthStore> healthStore_;
    // Decides which sources belong in the second section; their sequence here is not the one
    // displayed.
    std::vector<XJSourceRef> dataProviderSources_;
    // The rows of the second section, index for index. After a sort it holds the same sources as
    // dataProviderSources_, enabled ones first.
    std::vector<XJSourceRef> dataProviderSourcesOrdered_;
    // Set only during editing, and compared with the current order when editing ends.
    std::optional<std::vector<XJSourceRef>> preEditSourcesOrdered_;
    // The rows of the first section, index for index, sorted by name.
    std::vector<XJSourceRef> sharingSources_;
    // The wrappers are shared, so a status set on one is seen by each later lookup until the next
    // load replaces the list.
    Records authorizationRecordsBySource_;
    std::shared_ptr<XJTitledIconHeaderView> headerView_;
    // Measures the data sources' rows.
    std::shared_ptr<QVDataProviderTableViewCell> sizingProviderCell_;
    // Switched off by a tap, with the store's answer still due. A source is never in this list and
    // the next one at once.
    std::vector<XJSourceRef> sourcesPendingToggleOff_;
    std::vector<XJSourceRef> sourcesPendingToggleOn_;
    bool editing_ = false;
    std::shared_ptr<UXBarButtonItem> editButtonItem_;
    // Set in viewDidLoad and handed back in the destructor.
    KQObserverToken activeObserver_;
};
