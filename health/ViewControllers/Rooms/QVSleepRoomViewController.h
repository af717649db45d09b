#pragma once

// The sleep room: the page of the sleep-analysis display type. A grouped
// table of the sleep chart; the actions (add to favourites, show all data,
// data sources and access); and a description. The room follows the chart:
// at the day scope it switches off the chart's x axis and interaction and
// hands the chart a detail view of the nights in view. Main thread only.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "health/InteractiveCharts/QVSleepChartViewController.h"
#include "health/Models/Data/QVSleepRoomDataSource.h"
#include "health/QVUserActivityManager.h"
#include "health/ViewControllers/Today/QVFavoriteDisplayTypesController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/kits/healthinterface/XJSwitchTableViewCell.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartViews.h"
#include "platform/ui/UXTableViewHighlighting.h"

class QVProfile;

// The chart's context, time scope and visible range, replaced on every change.
class QVSleepRoomViewControllerState : public KQObject {
    KQ_CLASS(QVSleepRoomViewControllerState, KQObject)

public:
    static std::shared_ptr<const QVSleepRoomViewControllerState> initWithContextTypeTimeScopeVisibleRange(uint64_t contextType,
                                                                                                         XJTimeScope timeScope,
                                                                                                         XJValueRangeRef visibleRange);
    uint64_t contextType() const { return contextType_; }
    XJTimeScope timeScope() const { return timeScope_; }
    const XJValueRangeRef& visibleRange() const { return visibleRange_; }
    // The other of this class (or a subclass), same context and scope, and a
    // range that answers equal (a nil range equals nothing).
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;

protected:
    QVSleepRoomViewControllerState() = default;

private:
    uint64_t contextType_ = 0;
    XJTimeScope timeScope_ = XJTimeScopeWeek;
    XJValueRangeRef visibleRange_;
};
using QVSleepRoomViewControllerStateRef = std::shared_ptr<const QVSleepRoomViewControllerState>;

// One label of any number of lines inside the margins.
class QVSleepRoomDescriptionCell : public UXTableViewCell {
    KQ_CLASS(QVSleepRoomDescriptionCell, UXTableViewCell)

public:
    static std::shared_ptr<QVSleepRoomDescriptionCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style, std::string reuseIdentifier);
    const std::shared_ptr<UXLabel>& label() const { return label_; }

protected:
    QVSleepRoomDescriptionCell() = default;

private:
    std::shared_ptr<UXLabel> label_;
};

// Sections and row types; every cell carries its row type as its tag.
enum QVHealthRoomSection : int64_t { QVHealthRoomSectionChart = 0, QVHealthRoomSectionActions = 1, QVHealthRoomSectionDescription = 2 };
enum QVHealthRoomRowType : int64_t {
    QVHealthRoomRowTypeChart = 0,
    QVHealthRoomRowTypeDescription = 1,
    QVHealthRoomRowTypeShowAllData = 2,
    QVHealthRoomRowTypeAddToFavorites = 3,
    QVHealthRoomRowTypeAccess = 4,
    QVHealthRoomRowTypeContext = 5,
    QVHealthRoomRowTypeTitle = 6,
    QVHealthRoomRowTypeTallTitle = 7,
    QVHealthRoomRowTypeError = 8,
};

class QVSleepRoomViewController : public XJTableViewController,
                                  public UXTableViewHighlightDelegate,
                                  public QVInteractiveChartViewObserver,
                                  public XJDisplayTypeContextViewDelegate,
                                  public QVFavoriteDisplayTypesControllerObserver,
                                  public XJSwitchTableViewCellDelegate,
                                  public QVUserActivityResponder {
    KQ_CLASS(QVSleepRoomViewController, XJTableViewController)

public:
    static constexpr int64_t kNotFound = std::numeric_limits<int64_t>::max();

    static std::shared_ptr<QVSleepRoomViewController> initWithDisplayTypesProfileDisplayDateTitleCategory(
        const std::vector<XJDisplayTypeRef>& displayTypes, std::shared_ptr<QVProfile> profile, std::optional<KQDate> displayDate,
        const std::string& title, XJDisplayCategoryRef category);
    // Raises: the room needs its display types and profile.
    [[noreturn]] static std::shared_ptr<QVSleepRoomViewController> initWithStyle(UXTableViewStyle style);
    // Registers the factory the display-type dispatch calls for this class.
    static void registerClass();
    ~QVSleepRoomViewController() override;

    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const XJDisplayTypeRef& displayType() const { return displayType_; }
    const XJDisplayCategoryRef& category() const { return category_; }
    const std::optional<KQDate>& displayDate() const { return displayDate_; }
    const QVSleepRoomDataSourceRef& sleepRoomDataSource() const { return dataSource_; }
    const QVSleepChartViewControllerRef& interactiveChartViewController() const { return chart_; }
    const std::vector<int64_t>& sectionTypes() const { return sectionTypes_; }
    const std::map<int64_t, std::vector<int64_t>>& rowsForQVHealthRoomSection() const { return rows_; }
    uint64_t selectedContextIndex() const { return selectedContextIndex_; }
    const QVSleepRoomViewControllerStateRef& state() const { return state_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // ---- table
    int64_t numberOfSectionsInTableView(UXTableView&) override { return int64_t(sectionTypes_.size()); }
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    double tableViewHeightForHeaderInSection(UXTableView&, int64_t section);
    // The table asks under its own name; an automatic height is the header's own, which the table takes
    // when given none.
    std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView& table, int64_t section) override {
        const double height = tableViewHeightForHeaderInSection(table, section);
        return height == UXTableViewAutomaticDimension ? std::nullopt : std::optional<double>(height);
    }
    std::shared_ptr<UXView> tableViewViewForHeaderInSection(UXTableView&, int64_t section) override;
    // The toolkit does not size an automatic row from its hosted view: the chart row takes the chart's height.
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    bool tableViewShouldHighlightRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

    // ---- chart observer
    void didUpdateFromDateZoomToDateZoomNewVisibleRange(XJTimeScope from, XJTimeScope to, const XJValueRangeRef& range) override;
    void didUpdateVisibleValueRangeChangeContext(const XJValueRangeRef& range, int64_t context) override;
    void newDataArrivedWithValueRange(const XJValueRangeRef& range) override;

    // ---- context, switch and favourites
    void contextCellDidSelectItemAtIndex(XJDisplayTypeContextTableViewCell* cell, uint64_t index);
    void displayTypeContextViewDidSelectItemAtIndex(XJDisplayTypeContextView&, int64_t index) override;
    void switchCellValueChanged(XJSwitchTableViewCell& cell, bool value) override;
    void favoriteDisplayTypesControllerDidUpdate(QVFavoriteDisplayTypesController& controller) override;

    // ---- user activity
    void applyChangeActivity(const KQDictionary&) override {}
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary& activity) override;

    // ---- private operations
    void setupInteractiveChartController();
    void _setupRowsInUse();
    std::optional<UXIndexPath> _indexPathForRowType(int64_t rowType) const;
    int64_t _sectionForTableViewSection(int64_t section) const;
    int64_t _sectionForTableViewIndexPath(UXIndexPath path) const { return _sectionForTableViewSection(path.section); }
    std::optional<std::string> _reuseIdentifierForIndexPath(UXIndexPath path) const;
    std::shared_ptr<UXTableViewCell> _cellForRowAtIndexPath(UXIndexPath path);
    void _configureCellForRowAtIndexPath(UXTableViewCell& cell, UXIndexPath path);
    std::shared_ptr<UXTableViewCell> _chartCell();
    std::shared_ptr<XJDisplayTypeContextTableViewCell> _contextCell();
    std::shared_ptr<UXTableViewCell> _descriptionCell();
    std::shared_ptr<UXTableViewCell> _showAllCell();
    std::shared_ptr<UXTableViewCell> _favoriteSwitchCell();
    std::shared_ptr<UXTableViewCell> _accessCell();
    std::shared_ptr<UXTableViewCell> _titleCellWithHeaderType(int64_t headerType);
    static UXAttributedStringRef _sleepRoomDescription();
    std::shared_ptr<UXViewController> _showAllDataVC();
    std::shared_ptr<UXViewController> _showAddDataVC();
    bool _isDisplayTypeFavorited() const;
    void _updateContextualViews();
    void _updateActivityForViewDidAppear();
    void _addActivityForActionNewResponder(int64_t action, const std::shared_ptr<UXViewController>& responder);

protected:
    QVSleepRoomViewController() = default;

private:
    std::shared_ptr<QVSleepRoomViewController> _self() {
        return std::static_pointer_cast<QVSleepRoomViewController>(shared_from_this());
    }
    int64_t _rowTypeAt(UXIndexPath path) const;
    void _push(const std::shared_ptr<UXViewController>& page);

    std::shared_ptr<QVProfile> profile_;
    XJDisplayTypeRef displayType_;
    XJDisplayCategoryRef category_;
    std::optional<KQDate> displayDate_;
    QVSleepRoomDataSourceRef dataSource_;
    QVSleepChartViewControllerRef chart_;
    std::vector<int64_t> sectionTypes_;
    std::map<int64_t, std::vector<int64_t>> rows_;
    std::shared_ptr<XJDisplayTypeContextTableViewCell> contextCell_;
    uint64_t selectedContextIndex_ = 0;
    QVSleepRoomViewControllerStateRef state_;
    bool observingFavorites_ = false;
};
