/*
 * Each table row is described by an item that names its cell class and carries the row's data;
 * subclasses add what one kind of row needs. Items sit in one vector per section, indexed by row.
 * A value that arrives once a row is showing has two ways to the screen: an item with an update
 * block can hand it straight to the cell, and the private reload helpers redraw a whole section.
 * The data source owns the calculator and the location fetcher but refers to the table and the
 * navigation delegate weakly.
 */
#pragma once

// The content of the workout detail table: eight fixed sections (summary,
// metric pairs, pace, swim sets, splits, segments, heart rate, route and
// weather), built from the workout at creation and filled as the data
// calculator and the route fetch answer. It keeps the open or shut state of
// the three collapsible sections and the swim split length shown. Main
// thread; answers that come after it is gone change nothing.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fitness/workout-model/QYWorkoutDataCalculator.h"
#include "fitness/workout-model/QYWorkoutFormattingManager.h"
#include "fitness/workouts/QYWorkoutDetailDelegates.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/kits/healthinterface/XJWorkoutRouteViews.h"
#include "platform/location/KQLocation.h"
#include "platform/stores/health/XJLocationFetcher.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXTableView.h"

// One title and value of a metric row's column.
class _QYWorkoutDetailTableSubItem : public KQObject {
    KQ_CLASS(_QYWorkoutDetailTableSubItem, KQObject)

public:
    static std::shared_ptr<_QYWorkoutDetailTableSubItem> initWithTitleValue(std::optional<std::string> title,
                                                                           UXAttributedStringRef value);
    // A blank column.
    static std::shared_ptr<_QYWorkoutDetailTableSubItem> _emptyItem();
    // Both the title (the Body font) and the value are narrower than `width`.
    bool _fitsWidth(double width) const;

    std::optional<std::string> titleString;
    UXAttributedStringRef valueAttrString;
    // Installed by the row's cell, so that a later value reaches it.
    std::function<void(UXAttributedStringRef value)> updateBlock;

protected:
    _QYWorkoutDetailTableSubItem() = default;
};
using QYWorkoutDetailSubItemRef = std::shared_ptr<_QYWorkoutDetailTableSubItem>;

// Base of the row items. The section vectors store rows by this type, so code that wants a
// subclass's fields has to cast down first.
class _QYWorkoutDetailTableItem : public KQObject {
    KQ_CLASS(_QYWorkoutDetailTableItem, KQObject)

public:
    static std::shared_ptr<_QYWorkoutDetailTableItem> initWithCellClass(const KQClass* cellClass);
    // Also the reuse identifier, by its name.
    const KQClass* cellClass = nullptr;
    std::vector<QYWorkoutDetailSubItemRef> subItems;

protected:
    _QYWorkoutDetailTableItem() = default;
};
using QYWorkoutDetailItemRef = std::shared_ptr<_QYWorkoutDetailTableItem>;

// Exactly one of `split` and `swimmingSplit` is set.
class _QYWorkoutDetailSplitTableItem : public _QYWorkoutDetailTableItem {
    KQ_CLASS(_QYWorkoutDetailSplitTableItem, _QYWorkoutDetailTableItem)

public:
    static std::shared_ptr<_QYWorkoutDetailSplitTableItem> init();
    int64_t splitIndex = 0;  // from 0
    std::shared_ptr<const XJUnit> unit;
    // Test which of the two pointers is non-null before reading, since a row for one kind of split
    // has null for the other.
    KVUIWorkoutSplitRef split;
    std::shared_ptr<QYWorkoutSwimmingSplit> swimmingSplit;

protected:
    _QYWorkoutDetailSplitTableItem() = default;
};

class _QYWorkoutDetailSegmentTableItem : public _QYWorkoutDetailTableItem {
    KQ_CLASS(_QYWorkoutDetailSegmentTableItem, _QYWorkoutDetailTableItem)

public:
    static std::shared_ptr<_QYWorkoutDetailSegmentTableItem> init();
    // Segments count from 1 but splits from 0: the first segment is 1, the first split 0. Code
    // shared by the two rows has to adjust by one.
    int64_t segmentIndex = 0;  // from 1
    std::shared_ptr<QYWorkoutSegment> segment;

protected:
    _QYWorkoutDetailSegmentTableItem() = default;
};

class _QYWorkoutDetailSwimSetTableItem : public _QYWorkoutDetailTableItem {
    KQ_CLASS(_QYWorkoutDetailSwimSetTableItem, _QYWorkoutDetailTableItem)

public:
    static std::shared_ptr<_QYWorkoutDetailSwimSetTableItem> init();
    int64_t setIndex = 0;  // from 1
    std::shared_ptr<QYWorkoutSwimmingSet> set;
    // Empty until something assigns it, and calling an empty std::function throws, so test it
    // before the call. The same holds for the update blocks of the other items.
    std::function<void(int64_t paceFormat)> paceFormatUpdatedBlock;

protected:
    _QYWorkoutDetailSwimSetTableItem() = default;
};

// Both values can be missing when the row is made, so each has a field and a block. The field
// serves a cell set up after the value came, the block a cell already showing; a late answer has
// to go to both, or a cell set up again would lack it.
class _QYWorkoutDetailSummaryLocationItem : public _QYWorkoutDetailTableItem {
    KQ_CLASS(_QYWorkoutDetailSummaryLocationItem, _QYWorkoutDetailTableItem)

public:
    static std::shared_ptr<_QYWorkoutDetailSummaryLocationItem> init();
    std::optional<QYDistanceByStrokeStyle> swimDistanceByStrokeStyle;
    std::function<void(const QYDistanceByStrokeStyle& distances)> swimDistanceByStrokeStyleUpdateBlock;
    std::shared_ptr<KQLocation> firstCoordinate;
    std::function<void(const std::shared_ptr<KQLocation>& location)> firstCoordinateUpdatedBlock;

protected:
    _QYWorkoutDetailSummaryLocationItem() = default;
};

// Has no update block, so changing a field does not reach a cell that is already showing; the
// section has to be reloaded, for which _insertHeartRateSection exists.
class _QYWorkoutDetailHeartRateTableItem : public _QYWorkoutDetailTableItem {
    KQ_CLASS(_QYWorkoutDetailHeartRateTableItem, _QYWorkoutDetailTableItem)

public:
    static std::shared_ptr<_QYWorkoutDetailHeartRateTableItem> init();
    QYSampleList heartRateSamples;
    std::optional<double> averageHeartRate;
    QYSampleList recoveryHeartRateSamples;

protected:
    _QYWorkoutDetailHeartRateTableItem() = default;
};

class _QYWorkoutDetailRouteAndWeatherItem : public _QYWorkoutDetailTableItem {
    KQ_CLASS(_QYWorkoutDetailRouteAndWeatherItem, _QYWorkoutDetailTableItem)

public:
    static std::shared_ptr<_QYWorkoutDetailRouteAndWeatherItem> init();
    XJLocationReadingsRef locationReadings;
    std::function<void(const XJLocationReadingsRef& readings)> routeUpdatedBlock;

protected:
    _QYWorkoutDetailRouteAndWeatherItem() = default;
};

class QYWorkoutDetailDataSource : public KQObject,
                                  public UXTableViewDataSource,
                                  public UXTableViewDelegate,
                                  public QYWorkoutDetailExpandingHeaderViewDelegate,
                                  public QYWorkoutDetailPaceSelectionDelegate,
                                  public QYWorkoutDetailHeartRateChartCellDelegate {
    KQ_CLASS(QYWorkoutDetailDataSource, KQObject)

public:
    // The values are the table's section numbers and the outer index of the vectors by section:
    // heart rate rows are at index 6. They are written out, so a new section needs its own number
    // and a higher kSectionCount by hand.
    enum Section : int64_t {
        kSummarySection = 0,
        kValuesSection = 1,
        kPaceSection = 2,
        kSwimSetsSection = 3,
        kSplitsSection = 4,
        kSegmentsSection = 5,
        kHeartRateSection = 6,
        kRouteAndWeatherSection = 7,
        kSectionCount = 8,
    };
    // Activity numbers, not to be mixed with the answers of _splitsCellType: swimming is 46 here
    // and 2 there, cycling 13 here and 1 there.
    static constexpr int64_t kSwimming = 46;
    static constexpr int64_t kCycling = 13;
    static constexpr int64_t kPoolSwimLocation = 1;
    static constexpr int64_t kFirstSwimmingPaceFormat = 100;
    // Ten retries with a delay of 0.1 each come to 1.0 in all. As the count is shared, retries
    // made for one data source also draw on the allowance of the next until it is reset.
    static constexpr int kPaceFormatRetryLimit = 10;
    static constexpr double kPaceFormatRetryDelay = 0.1;
    static constexpr double kFallbackEstimatedRowHeight = 44;

    // Hands out a shared_ptr because self() and weakSelf() need an object that one already owns.
    // Set-up that uses them therefore has to follow construction and can't sit in the constructor.
    static std::shared_ptr<QYWorkoutDetailDataSource> initWithTableViewWorkoutHealthStoreModelFormattingManager(
        const std::shared_ptr<UXTableView>& tableView, XJWorkoutRef workout, std::shared_ptr<XJHealthStore> healthStore,
        std::shared_ptr<KVUIModel> model, std::shared_ptr<QYWorkoutFormattingManager> formattingManager);

    // Null when no delegate was set or it is gone. Hold the returned pointer while calling it, so
    // that the delegate can't vanish midway.
    std::shared_ptr<QYWorkoutDetailNavigationDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QYWorkoutDetailNavigationDelegate> delegate) { delegate_ = std::move(delegate); }
    int64_t currentlySelectedSwimmingPaceFormat() const { return paceFormat_; }
    void setCurrentlySelectedSwimmingPaceFormat(int64_t format);

    // ---- table
    int64_t numberOfSectionsInTableView(UXTableView& table) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<double> tableViewEstimatedHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // Gives a plain number, which the override below wraps in an optional; the table thus gets a
    // height for each section it asks about, and no nullopt.
    double tableViewHeightForHeaderInSection(UXTableView& table, int64_t section);
    // The table asks under its own name.
    std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView& table, int64_t section) override {
        return tableViewHeightForHeaderInSection(table, section);
    }
    std::shared_ptr<UXView> tableViewViewForHeaderInSection(UXTableView& table, int64_t section) override;

    // ---- rows
    void expandingHeaderViewDidChangeExpanded(QYWorkoutDetailExpandingHeaderView& header, bool expanded) override;
    void paceCellDidSelectNewPaceFormat(QYWorkoutDetailPaceTableViewCell& cell, int64_t paceFormat) override;
    void heartRateCellPressedNoDataInfoButton(QYWorkoutDetailHeartRateChartTableViewCell& cell) override;

    // The estimate a cell class gives for a row, or 44 from a class that gives none.
    static double _estimatedHeightForCellClass(const KQClass* cellClass, const XJWorkout& workout, UXIndexPath path,
                                               int64_t numberOfRows);
    // The pace-format retries made so far, shared by every data source.
    static int _paceFormatRetryCount();
    static void _resetPaceFormatRetryCount();

    const XJWorkoutRef& workout() const { return workout_; }
    const std::vector<const KQClass*>& cellClassesBySection() const { return cellClasses_; }
    const std::vector<std::vector<QYWorkoutDetailItemRef>>& tableItemsBySection() const { return items_; }
    bool splitsExpanded() const { return splitsExpanded_; }
    bool segmentsExpanded() const { return segmentsExpanded_; }
    bool workoutIsFirstParty() const { return firstParty_; }
    bool workoutIsPoolSwim() const { return poolSwim_; }
    const std::optional<std::map<int64_t, std::vector<QYWorkoutDetailItemRef>>>& swimmingSplitItems() const { return swimSplitItems_; }
    bool didSetInitialSwimmingPaceFormat() const { return didSetInitialFormat_; }
    const std::shared_ptr<XJLocationFetcher>& locationFetcher() const { return locationFetcher_; }
    // 2 swimming, 1 cycling, 0 other.
    int64_t _splitsCellType() const;
    bool _shouldShowSplits() const;
    // The laid-out columns of the metric rows, empty items included.
    std::vector<QYWorkoutDetailSubItemRef> _createSubItemsForWorkoutMetrics();
    void _section_setExpanded(int64_t section, bool expanded);
    void _handleLocations(const XJLocationReadingsRef& readings);

protected:
    QYWorkoutDetailDataSource() = default;

private:
    // The first gives an owner, the second an observer. A block kept by the calculator or the
    // fetcher needs weakSelf(): this object owns both, so a strong capture there would close a
    // cycle and keep all of them alive.
    std::shared_ptr<QYWorkoutDetailDataSource> self();
    std::weak_ptr<QYWorkoutDetailDataSource> weakSelf();
    void _registerCellClasses();
    void _createTableItems();
    void _createSummarySection();
    void _createValuesSection();
    void _createPaceSection();
    void _createSplitsSection();
    void _createNormalSplits();
    void _createSwimSplits();
    void _createSegmentsSection();
    void _createSwimSetsSection();
    void _createHeartRateSectionWithHeartRateSamplesAverageHeartRateRecoveryHeartRateSamples(const QYSampleList& samples,
                                                                                           std::optional<double> average,
                                                                                           const QYSampleList& recovery);
    void _createRouteAndWeatherSection();
    bool _createRouteWeatherCellIfNeeded();
    void _updatePaceFormatForSets(int64_t format);
    void _reloadSection(int64_t section, UXTableViewRowAnimation animation);
    // Despite the names, these four helpers reload a section that already exists; the number of
    // sections does not change. The rows must be in items_ before the call, because the table asks
    // for them again during the reload.
    void _insertSwimSetsSection() { _reloadSection(kSwimSetsSection, UXTableViewRowAnimation::Top); }
    void _insertSplitsSection() { _reloadSection(kSplitsSection, UXTableViewRowAnimation::Top); }
    void _insertSegmentsSection() { _reloadSection(kSegmentsSection, UXTableViewRowAnimation::Top); }
    void _insertHeartRateSection() { _reloadSection(kHeartRateSection, UXTableViewRowAnimation::Automatic); }
    // An empty batch: rows whose content changed take their new height.
    void _remeasureRows();
    std::shared_ptr<_QYWorkoutDetailSummaryLocationItem> summaryItem() const;
    // Dereferences twice without a test, so the formatting manager given at creation must be
    // non-null and have its platform manager. The result is borrowed, not owned.
    const KVUIFormattingManager& platformFormatting() const { return *formattingManager_->trevanelFormattingManager(); }

    std::weak_ptr<QYWorkoutDetailNavigationDelegate> delegate_;
    std::weak_ptr<UXTableView> tableView_;
    XJWorkoutRef workout_;
    std::vector<const KQClass*> cellClasses_;
    // Outer index section, inner index row. The table has to be told of a change in the number of
    // rows, or its own counts no longer match.
    std::vector<std::vector<QYWorkoutDetailItemRef>> items_;
    std::shared_ptr<XJHealthStore> healthStore_;
    std::shared_ptr<KVUIModel> model_;
    std::shared_ptr<QYWorkoutFormattingManager> formattingManager_;
    std::shared_ptr<QYWorkoutDataCalculator> dataCalculator_;
    bool splitsExpanded_ = false;
    bool segmentsExpanded_ = false;
    std::shared_ptr<XJLocationFetcher> locationFetcher_;
    int64_t paceFormat_ = kFirstSwimmingPaceFormat;
    bool firstParty_ = false;
    bool poolSwim_ = false;
    std::optional<std::map<int64_t, std::vector<QYWorkoutDetailItemRef>>> swimSplitItems_;
    // Needed beside paceFormat_, which holds the valid value 100 from the start: the number alone
    // can't show whether 100 was chosen or is still the default.
    bool didSetInitialFormat_ = false;
};
