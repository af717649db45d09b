/*
 * Feeds a workout detail table: it keeps one list of row items per section, builds cells and
 * headers from them, and fills them in as asynchronous answers arrive. Creation sets up the cell
 * classes first, then starts a builder for each section; summary, metric and pace rows exist at
 * once, while splits, segments, sets, heart rate and route rows appear when their fetch completes.
 * Late values are stored in the item and also pushed through its update block, so they reach the
 * screen whether they come before or after the cell is bound. Callbacks hold the source weakly and
 * do nothing once it is gone.
 */
#include "fitness/workout-model/QYWorkoutDetailDataSource.h"

#include "fitness/shell/FitnessTextHelpers.h"
#include "fitness/workout-model/QYWorkoutDisplayContext.h"
#include "fitness/workouts/QYNoHeartRateDataViewController.h"
#include "fitness/workouts/QYWorkoutDetailExpandingHeaderView.h"
#include "fitness/workouts/QYWorkoutDetailHeartRateChartTableViewCell.h"
#include "fitness/workouts/QYWorkoutDetailLayout.h"
#include "fitness/workouts/QYWorkoutDetailMapAndWeatherTableViewCell.h"
#include "fitness/workouts/QYWorkoutDetailPaceTableViewCell.h"
#include "fitness/workouts/QYWorkoutDetailSegmentTableViewCell.h"
#include "fitness/workouts/QYWorkoutDetailSplitTableViewCell.h"
#include "fitness/workouts/QYWorkoutDetailSummaryTableViewCell.h"
#include "fitness/workouts/QYWorkoutDetailSwimSetTableViewCell.h"
#include "fitness/workouts/QYWorkoutDetailTwoValueTableViewCell.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/fitnessinterface/KVUIWorkoutData.h"
#include "platform/kits/fitnessinterface/KVUIWorkoutExtensions.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJWheelchairUseCharacteristicCache.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(_QYWorkoutDetailTableSubItem)
KQ_REGISTER_CLASS(_QYWorkoutDetailTableItem)
KQ_REGISTER_CLASS(_QYWorkoutDetailSplitTableItem)
KQ_REGISTER_CLASS(_QYWorkoutDetailSegmentTableItem)
KQ_REGISTER_CLASS(_QYWorkoutDetailSwimSetTableItem)
KQ_REGISTER_CLASS(_QYWorkoutDetailSummaryLocationItem)
KQ_REGISTER_CLASS(_QYWorkoutDetailHeartRateTableItem)
KQ_REGISTER_CLASS(_QYWorkoutDetailRouteAndWeatherItem)
KQ_REGISTER_CLASS(QYWorkoutDetailDataSource)

namespace {

// Shared by every data source of the process; main thread only.
int paceFormatRetries = 0;

// The local derived struct lets make_shared build the item even when the base constructor is
// protected, since a derived class may call it and make_shared may not. Callers pass nullptr here
// and set cellClass afterwards; an item must have its class before it becomes a row, because
// binding reads the reuse name from it.
template <class Item>
std::shared_ptr<Item> makeItem(const KQClass* cellClass) {
    struct Made : Item {};
    auto item = std::make_shared<Made>();
    item->cellClass = cellClass;
    return item;
}

// Falls back to the key itself when the bundle cannot be had, so a metric still gets a title.
std::string fitnessInterfaceString(const std::string& key) {
    auto bundle = KVUIBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, "Localizable-Wispel") : key;
}

// Carries over coordinate, altitude and timestamp. The two zeros between altitude and timestamp
// are fixed fillers, so nobody should read them back as measurements.
std::shared_ptr<KQLocation> locationOf(const XJRouteLocation& location) {
    return KQLocation::initWithCoordinate({location.latitude, location.longitude}, location.altitude, 0, 0, location.timestamp);
}

// Builds the paths for rows 0 to count - 1 of one section: a count of 3 gives rows 0, 1 and 2, and
// a count of 0 gives an empty list. The count has to be the one the table knows, or will know, at
// that point of an update.
std::vector<UXIndexPath> rowsOf(size_t count, int64_t section) {
    std::vector<UXIndexPath> paths;
    for (size_t row = 0; row < count; ++row) paths.push_back(UXIndexPath::indexPathForRowInSection(int64_t(row), section));
    return paths;
}

}  // namespace

// ---- items

std::shared_ptr<_QYWorkoutDetailTableSubItem> _QYWorkoutDetailTableSubItem::initWithTitleValue(std::optional<std::string> title,
                                                                                               UXAttributedStringRef value) {
    auto item = std::shared_ptr<_QYWorkoutDetailTableSubItem>(new _QYWorkoutDetailTableSubItem());
    item->titleString = std::move(title);
    item->valueAttrString = std::move(value);
    return item;
}

// Fills a column that must stay blank. Title and value are both null, so binding it also clears
// whatever a reused cell showed in that column.
std::shared_ptr<_QYWorkoutDetailTableSubItem> _QYWorkoutDetailTableSubItem::_emptyItem() {
    auto item = initWithTitleValue(std::nullopt, nullptr);
    // The no-op block keeps the item callable like any other before a cell has been bound to it.
    item->updateBlock = [](UXAttributedStringRef) {};
    return item;
}

// Title and value are measured separately, and both must be strictly narrower than the column. A
// missing string counts as width 0. With a width of 150, a title of 90 and a value of 150 do not
// fit, because 150 is not less than 150.
bool _QYWorkoutDetailTableSubItem::_fitsWidth(double width) const {
    const double title = titleString ? UXFont::preferredFontForTextStyle(UXFontTextStyleBody)->widthOfText(*titleString) : 0;
    const double value = valueAttrString ? valueAttrString->size().width : 0;
    return title < width && value < width;
}

std::shared_ptr<_QYWorkoutDetailTableItem> _QYWorkoutDetailTableItem::initWithCellClass(const KQClass* cellClass) {
    auto item = std::shared_ptr<_QYWorkoutDetailTableItem>(new _QYWorkoutDetailTableItem());
    item->cellClass = cellClass;
    return item;
}

std::shared_ptr<_QYWorkoutDetailSplitTableItem> _QYWorkoutDetailSplitTableItem::init() { return makeItem<_QYWorkoutDetailSplitTableItem>(nullptr); }
std::shared_ptr<_QYWorkoutDetailSegmentTableItem> _QYWorkoutDetailSegmentTableItem::init() {
    return makeItem<_QYWorkoutDetailSegmentTableItem>(nullptr);
}
std::shared_ptr<_QYWorkoutDetailSwimSetTableItem> _QYWorkoutDetailSwimSetTableItem::init() {
    return makeItem<_QYWorkoutDetailSwimSetTableItem>(nullptr);
}
std::shared_ptr<_QYWorkoutDetailSummaryLocationItem> _QYWorkoutDetailSummaryLocationItem::init() {
    return makeItem<_QYWorkoutDetailSummaryLocationItem>(nullptr);
}
std::shared_ptr<_QYWorkoutDetailHeartRateTableItem> _QYWorkoutDetailHeartRateTableItem::init() {
    return makeItem<_QYWorkoutDetailHeartRateTableItem>(nullptr);
}
std::shared_ptr<_QYWorkoutDetailRouteAndWeatherItem> _QYWorkoutDetailRouteAndWeatherItem::init() {
    return makeItem<_QYWorkoutDetailRouteAndWeatherItem>(nullptr);
}

// ---- creation

std::shared_ptr<QYWorkoutDetailDataSource> QYWorkoutDetailDataSource::initWithTableViewWorkoutHealthStoreModelFormattingManager(
    const std::shared_ptr<UXTableView>& tableView, XJWorkoutRef workout, std::shared_ptr<XJHealthStore> healthStore,
    std::shared_ptr<KVUIModel> model, std::shared_ptr<QYWorkoutFormattingManager> formattingManager) {
    // Two steps are needed here: the builders call weakSelf(), which works only once a shared_ptr
    // owns the object, so they cannot run from the constructor.
    auto source = std::shared_ptr<QYWorkoutDetailDataSource>(new QYWorkoutDetailDataSource());
    const auto& w = *workout;
    // Decides between two exclusive branches further on: a pool swim gets swim sets, and any other
    // workout may get segments. It also picks which stroke distance query the summary uses.
    source->poolSwim_ = w.workoutActivityType() == kSwimming && kvui_swimmingLocationType(w) == kPoolSwimLocation;
    // The source of the revision takes precedence, and the workout's own source is the fallback
    // when the revision has none. If that is not the watch, a watch workout still counts when its
    // own source has a first-party bundle ID. The flag gates both segments and swim sets.
    auto revisionSource = w.sourceRevision().source;
    if (!revisionSource) revisionSource = w.source();
    if (revisionSource && revisionSource->_isOrvaneWatch())
        source->firstParty_ = true;
    else if (w._isWatchWorkout())
        source->firstParty_ = w.source() && w.source()->_hasFirstPartyBundleID();
    // Until the user picks another format, this one decides which list of swim splits is shown
    // when the splits arrive.
    source->paceFormat_ = kFirstSwimmingPaceFormat;
    source->didSetInitialFormat_ = false;

    source->tableView_ = tableView;
    // Rows size themselves from their content, so a cell whose content changes while on screen
    // needs a new measuring pass; _remeasureRows does that.
    tableView->metrics().estimatedRowHeight = 44;
    tableView->metrics().automaticRowHeight = true;

    source->healthStore_ = std::move(healthStore);
    source->formattingManager_ = std::move(formattingManager);
    // Read through the member, because the parameter has just been moved from and is empty by now.
    source->dataCalculator_ = source->formattingManager_->dataCalculator();
    source->model_ = std::move(model);
    source->workout_ = std::move(workout);

    // The order matters: the item builders copy their cell class out of cellClasses_, and they
    // also use the workout, the formatting manager and the calculator assigned above.
    source->_registerCellClasses();
    source->_createTableItems();

    // The table is connected only after the items exist, so its first question about sections
    // already finds a list for each of them.
    tableView->setDataSource(source);
    tableView->setDelegate(source);
    tableView->setTableFooterView(UXView::initWithFrame({0, 0, tableView->bounds().width(), 0}));
    return source;
}

std::shared_ptr<QYWorkoutDetailDataSource> QYWorkoutDetailDataSource::self() {
    return std::static_pointer_cast<QYWorkoutDetailDataSource>(shared_from_this());
}

std::weak_ptr<QYWorkoutDetailDataSource> QYWorkoutDetailDataSource::weakSelf() { return self(); }

namespace {

// Registers the factory under the class name. Cell binding asks for cells by
// item->cellClass->name(), so both sides must go on using the same name.
template <class Cell>
void registerCell(UXTableView& table) {
    table.registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) { return Cell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier); },
        Cell::kqClass()->name());
}

}  // namespace

void QYWorkoutDetailDataSource::_registerCellClasses() {
    // The position in this list is the section number: entry n is the cell class for section n, so
    // the order has to follow the section constants. A new section needs an entry here, a
    // registration below, a height estimate and a binding branch.
    cellClasses_ = {QYWorkoutDetailSummaryTableViewCell::kqClass(),    QYWorkoutDetailTwoValueTableViewCell::kqClass(),
                    QYWorkoutDetailPaceTableViewCell::kqClass(),       QYWorkoutDetailSwimSetTableViewCell::kqClass(),
                    QYWorkoutDetailSplitTableViewCell::kqClass(),      QYWorkoutDetailSegmentTableViewCell::kqClass(),
                    QYWorkoutDetailHeartRateChartTableViewCell::kqClass(), QYWorkoutDetailMapAndWeatherTableViewCell::kqClass()};
    // The table is held weakly. If it is gone, the class list above is still filled, so the item
    // builders can index it.
    auto table = tableView_.lock();
    if (!table) return;
    registerCell<QYWorkoutDetailSummaryTableViewCell>(*table);
    registerCell<QYWorkoutDetailTwoValueTableViewCell>(*table);
    registerCell<QYWorkoutDetailPaceTableViewCell>(*table);
    registerCell<QYWorkoutDetailSwimSetTableViewCell>(*table);
    registerCell<QYWorkoutDetailSplitTableViewCell>(*table);
    registerCell<QYWorkoutDetailSegmentTableViewCell>(*table);
    registerCell<QYWorkoutDetailHeartRateChartTableViewCell>(*table);
    registerCell<QYWorkoutDetailMapAndWeatherTableViewCell>(*table);
    table->registerHeaderFooterFactoryForReuseIdentifier(
        [](const std::string& identifier) { return QYWorkoutDetailExpandingHeaderView::initWithReuseIdentifier(identifier); },
        QYWorkoutDetailExpandingHeaderView::kqClass()->name());
}

void QYWorkoutDetailDataSource::_createTableItems() {
    // Every section gets an empty list before any builder runs, since the builders and their late
    // callbacks write by section index. No heart rate builder is called here: that section comes
    // out of the heart rate query started while the metrics are made.
    items_.assign(kSectionCount, {});
    _createSummarySection();
    _createValuesSection();
    _createPaceSection();
    _createSplitsSection();
    _createSegmentsSection();
    _createSwimSetsSection();
    _createRouteAndWeatherSection();
}

// The cast relies on _createSummarySection being the one that fills this section, with exactly one
// item of this type.
std::shared_ptr<_QYWorkoutDetailSummaryLocationItem> QYWorkoutDetailDataSource::summaryItem() const {
    return items_[kSummarySection].empty() ? nullptr
                                           : std::static_pointer_cast<_QYWorkoutDetailSummaryLocationItem>(items_[kSummarySection][0]);
}

void QYWorkoutDetailDataSource::_createSummarySection() {
    // The row is made at once and without conditions; only a swim goes on to ask for stroke
    // distances.
    auto item = _QYWorkoutDetailSummaryLocationItem::init();
    item->cellClass = cellClasses_[kSummarySection];
    items_[kSummarySection] = {item};
    if (workout_->workoutActivityType() != kSwimming) return;
    std::weak_ptr<_QYWorkoutDetailSummaryLocationItem> weakItem = item;
    // Stores the distances first and then calls the block. If no cell is bound yet, the stored
    // value is picked up at binding; if one is, the block updates it. On a missing result the item
    // stays as it was.
    auto answer = [weakItem](std::optional<QYDistanceByStrokeStyle> distances, KQErrorRef) {
        auto item = weakItem.lock();
        if (!item || !distances) return;
        item->swimDistanceByStrokeStyle = *distances;
        if (item->swimDistanceByStrokeStyleUpdateBlock) item->swimDistanceByStrokeStyleUpdateBlock(*distances);
    };
    if (poolSwim_)
        dataCalculator_->swimDistanceByStrokeStyleForWorkoutCompletion(workout_, answer);
    else
        dataCalculator_->openWaterSwimDistanceByStrokeStyleForWorkoutCompletion(workout_, answer);
}

// Packs the laid-out metrics two to a row, left column first. Five sub items give three rows, the
// last with one sub item, and binding then blanks its second column.
void QYWorkoutDetailDataSource::_createValuesSection() {
    auto subItems = _createSubItemsForWorkoutMetrics();
    std::vector<QYWorkoutDetailItemRef> rows;
    for (size_t i = 0; i < subItems.size(); i += 2) {
        auto row = _QYWorkoutDetailTableItem::initWithCellClass(cellClasses_[kValuesSection]);
        row->subItems.push_back(subItems[i]);
        if (i + 1 < subItems.size()) row->subItems.push_back(subItems[i + 1]);
        rows.push_back(row);
    }
    items_[kValuesSection] = std::move(rows);
}

// Collects the metrics in display order, adding optional ones only when the workout has them, and
// then arranges them into a flat list in which even positions are left columns and odd ones are
// right columns. Total energy and heart rate start with provisional text and are replaced when
// their queries answer.
std::vector<QYWorkoutDetailSubItemRef> QYWorkoutDetailDataSource::_createSubItemsForWorkoutMetrics() {
    const std::string context = QYWorkoutDetailDisplayContext;
    const auto& fm = *formattingManager_;
    const auto& w = *workout_;
    // The platform formatter may map the base key to a more specific one; when it has no mapping,
    // the base key is looked up instead.
    auto energyTitle = [&](const std::string& base) {
        return qy::detail::localizedAppString(platformFormatting().localizationKeyForEnergyBaseKey(base).value_or(base));
    };
    std::vector<QYWorkoutDetailSubItemRef> metrics;
    // Returns the new sub item so that the caller can keep a weak reference to it for a later
    // value.
    auto add = [&](std::string title, UXAttributedStringRef value) {
        auto item = _QYWorkoutDetailTableSubItem::initWithTitleValue(std::move(title), std::move(value));
        metrics.push_back(item);
        return item;
    };
    using qy::detail::localizedAppString;

    add(energyTitle("WORKOUT_ACTIVE_ENERGY_TITLE"), fm.formattedActiveEnergyForWorkoutContext(w, context));
    auto total = add(energyTitle("WORKOUT_TOTAL_ENERGY_TITLE"), fm.formattedTotalEnergyForWorkoutContext(w, context));
    std::weak_ptr<QYWorkoutDetailDataSource> weak = weakSelf();
    // Weak, so a pending query does not keep the sub item alive. The list being built holds it
    // now, and later the row in items_ does.
    std::weak_ptr<_QYWorkoutDetailTableSubItem> weakTotal = total;
    dataCalculator_->basalEnergyBurnForWorkoutCompletion(workout_, [weak, weakTotal](XJQuantityRef basal, KQErrorRef) {
        auto source = weak.lock();
        auto item = weakTotal.lock();
        if (!source || !item || !basal) return;
        // The basal energy has to be written into the workout before the total is formatted again,
        // because the formatter reads it from the workout. This changes the workout object itself,
        // which other holders of the same object will see.
        source->workout_->_setTotalBasalEnergyBurned(std::move(basal));
        item->valueAttrString =
            source->formattingManager_->formattedTotalEnergyForWorkoutContext(*source->workout_, QYWorkoutDetailDisplayContext);
        // A row already on screen shows the new total at once.
        if (item->updateBlock) item->updateBlock(item->valueAttrString);
    });
    if (fm.workoutSupportsDistance(w)) add(localizedAppString("WORKOUT_DISTANCE_TITLE"), fm.formattedDistanceForWorkoutContext(w, context));
    if (fm.workoutHasElevationData(w))
        add(localizedAppString("WORKOUT_ELEVATION_TITLE"), fm.formattedElevationGainForWorkoutContext(w, context));
    add(localizedAppString("WORKOUT_TIME_TITLE"), fm.formattedDurationForWorkoutContext(w, context));
    if (fm.workoutHasAveragePower(w))
        add(localizedAppString("WORKOUT_AVERAGE_POWER_TITLE"), fm.formattedAveragePowerForWorkoutContext(w, context));
    if (fm.workoutHasStepCount(w)) add(localizedAppString("WORKOUT_STEP_COUNT_TITLE"), fm.formattedStepCountForWorkoutContext(w, context));
    if (fm.workoutHasFlightsClimbed(w))
        add(localizedAppString("WORKOUT_FLIGHTS_CLIMBED_TITLE"), fm.formattedFlightsClimbedForWorkoutContext(w, context));
    if (fm.workoutHasAverageCadence(w))
        add(localizedAppString("WORKOUT_AVERAGE_CADENCE_TITLE"), fm.formattedAverageCadenceForWorkoutContext(w, context));
    // Starts from a heart rate of 0 as a provisional value. The row is present even if no average
    // ever arrives, and then keeps this text.
    auto heartRate = add(localizedAppString("WORKOUT_HEART_RATE_TITLE"), fm.formattedHeartRateContext(0, context));
    std::weak_ptr<_QYWorkoutDetailTableSubItem> weakHeartRate = heartRate;
    dataCalculator_->heartRateDataForWorkoutCompletion(
        workout_, [weak, weakHeartRate](std::optional<QYSampleList> samples, std::optional<QYSampleList> recovery,
                                        std::optional<double> average, KQErrorRef) {
            auto source = weak.lock();
            if (!source) return;
            // The metric needs just the average, while the chart below needs samples, so the two
            // are handled independently: a result with an average but no samples updates the text
            // and adds no chart.
            if (auto item = weakHeartRate.lock(); item && average) {
                item->valueAttrString = source->formattingManager_->formattedHeartRateContext(*average, QYWorkoutDetailDisplayContext);
                if (item->updateBlock) item->updateBlock(item->valueAttrString);
            }
            const bool noSamples = !samples || samples->empty();
            const bool noRecovery = !recovery || recovery->empty();
            // Recovery samples alone get past this check, but the section builder then stops on
            // the empty main samples. A chart row therefore requires at least one regular sample.
            if (noSamples && noRecovery) return;
            source->_createHeartRateSectionWithHeartRateSamplesAverageHeartRateRecoveryHeartRateSamples(
                samples.value_or(QYSampleList{}), average, recovery.value_or(QYSampleList{}));
        });
    // A null result means there is no such metric for this workout, and the row is left out. Swims
    // take the title from the fitness interface bundle, other workouts from the app's own strings.
    if (auto laps = fm.formattedLapCountForWorkoutContext(w, context))
        add(w.workoutActivityType() == kSwimming ? fitnessInterfaceString("SWIMMING_LAPS_LONG_DESCRIPTION")
                                                 : localizedAppString("WORKOUT_LAPS_TITLE"),
            laps);
    if (auto poolLength = fm.formattedPoolLengthForWorkoutContext(w, context))
        add(fitnessInterfaceString("SUMMARY_LAP_LENGTH"), poolLength);

    // Two columns: a metric too wide for its column gets a row of its own.
    const double leftWidth = WorkoutDetailSecondColumnOffset() - WorkoutDetailLeadingMargin();
    // The columns can differ in width: the left one runs from the leading margin to the second
    // column offset, the right one from there to the screen edge. With a margin of 16, an offset
    // of 200 and a screen of 390, they are 184 and 190 wide.
    const double rightWidth = qy::detail::mainScreenWidth() - WorkoutDetailSecondColumnOffset();
    std::vector<QYWorkoutDetailSubItemRef> laidOut;
    // Equals the number of sub items in laidOut at the start of each pass, so its parity tells
    // which column comes next.
    int64_t position = 0;
    for (const auto& metric : metrics) {
        if (position % 2 == 0) {
            laidOut.push_back(metric);
            // Too wide on the left: the metric stays there and a blank takes the right column.
            // From position 0 this adds two entries and moves on to position 2, again a left
            // column.
            if (!metric->_fitsWidth(leftWidth)) {
                laidOut.push_back(_QYWorkoutDetailTableSubItem::_emptyItem());
                position += 1;
            }
        } else if (metric->_fitsWidth(rightWidth)) {
            laidOut.push_back(metric);
        } else {
            // Too wide on the right: one blank closes the current row, then the metric and another
            // blank form the next row. From position 1 this adds three entries and moves on to 4,
            // so the next metric starts on the left.
            laidOut.push_back(_QYWorkoutDetailTableSubItem::_emptyItem());
            laidOut.push_back(metric);
            laidOut.push_back(_QYWorkoutDetailTableSubItem::_emptyItem());
            position += 2;
        }
        position += 1;
    }
    // The layout is settled with the texts known now. A total energy or heart rate that arrives
    // later changes the text in its column but does not move any metric.
    return laidOut;
}

// A single row without data of its own; the cell is given the workout and the calculator when it
// is bound.
void QYWorkoutDetailDataSource::_createPaceSection() {
    if (formattingManager_->workoutSupportsPace(*workout_))
        items_[kPaceSection] = {_QYWorkoutDetailTableItem::initWithCellClass(cellClasses_[kPaceSection])};
}

// Also consulted for the header height, so a workout that fails this test gets neither a split
// query nor a split header.
bool QYWorkoutDetailDataSource::_shouldShowSplits() const {
    return formattingManager_->workoutSupportsPace(*workout_) && !kvui_isConnectedGymWorkout(*workout_);
}

// The split type handed to the split cell for rows that carry an ordinary split; swim splits are
// configured through a separate call that does not take it.
int64_t QYWorkoutDetailDataSource::_splitsCellType() const {
    switch (workout_->workoutActivityType()) {
    case kSwimming: return 2;
    case kCycling: return 1;
    default: return 0;
    }
}

void QYWorkoutDetailDataSource::_createSplitsSection() {
    if (!_shouldShowSplits()) return;
    if (workout_->workoutActivityType() == kSwimming)
        _createSwimSplits();
    else
        _createNormalSplits();
}

// Builds one row per split once the calculator answers. The distance unit is looked up a single
// time for the activity and stored in each row, so all rows agree on it. Indexes start at 0 here,
// unlike those of segments and sets.
void QYWorkoutDetailDataSource::_createNormalSplits() {
    std::weak_ptr<QYWorkoutDetailDataSource> weak = weakSelf();
    dataCalculator_->splitsForWorkoutCompletion(workout_, [weak](std::optional<QYSplitList> splits, KQErrorRef) {
        auto source = weak.lock();
        if (!source || !splits) return;
        auto unit = source->platformFormatting().unitManager()->userDistanceUnitForDistanceType(
            KVUIDistanceTypeForActivityType(source->workout_->workoutActivityType()));
        std::vector<QYWorkoutDetailItemRef> rows;
        for (size_t i = 0; i < splits->size(); ++i) {
            auto item = _QYWorkoutDetailSplitTableItem::init();
            item->cellClass = source->cellClasses_[kSplitsSection];
            item->splitIndex = int64_t(i);
            item->split = (*splits)[i];
            item->unit = unit;
            rows.push_back(item);
        }
        // The items go in before the insert call, as the table's row counts and header heights are
        // read from items_.
        source->items_[kSplitsSection] = std::move(rows);
        source->_insertSplitsSection();
    });
}

// Builds rows for every pace format at once and keeps them all, so that changing the format later
// swaps lists without another query. Only the list for the current format goes into the section.
void QYWorkoutDetailDataSource::_createSwimSplits() {
    std::weak_ptr<QYWorkoutDetailDataSource> weak = weakSelf();
    dataCalculator_->swimmingSplitsForWorkoutCompletion(workout_, [weak](std::optional<QYSwimmingSplitsByLength> splits, KQErrorRef) {
        auto source = weak.lock();
        if (!source || !splits) return;
        std::map<int64_t, std::vector<QYWorkoutDetailItemRef>> byFormat;
        for (const auto& [format, list] : *splits) {
            auto& rows = byFormat[format];
            for (size_t i = 0; i < list.size(); ++i) {
                auto item = _QYWorkoutDetailSplitTableItem::init();
                item->cellClass = source->cellClasses_[kSplitsSection];
                item->splitIndex = int64_t(i);
                item->swimmingSplit = list[i];
                rows.push_back(item);
            }
        }
        // Copies the list for the current format; the items themselves are shared between the
        // section and the map. With no rows for that format, the section is left as it is.
        if (auto current = byFormat.find(source->paceFormat_); current != byFormat.end() && !current->second.empty())
            source->items_[kSplitsSection] = current->second;
        // This has to follow the copy above, because the move empties byFormat. Setting the member
        // also ends the waiting in setCurrentlySelectedSwimmingPaceFormat, which checks whether it
        // has a value.
        source->swimSplitItems_ = std::move(byFormat);
        source->_insertSplitsSection();
    });
}

void QYWorkoutDetailDataSource::_createSegmentsSection() {
    // The counterpart of the swim set condition: both need a first-party workout, but one wants a
    // pool swim and the other excludes it. At most one of the two sections gets rows, which is why
    // they can share one expanded flag.
    if (poolSwim_ || !firstParty_) return;
    std::weak_ptr<QYWorkoutDetailDataSource> weak = weakSelf();
    dataCalculator_->segmentsForWorkoutCompletion(workout_, [weak](std::optional<QYSegmentList> segments, KQErrorRef) {
        auto source = weak.lock();
        if (!source || !segments) return;
        std::vector<QYWorkoutDetailItemRef> rows;
        for (size_t i = 0; i < segments->size(); ++i) {
            auto item = _QYWorkoutDetailSegmentTableItem::init();
            item->cellClass = source->cellClasses_[kSegmentsSection];
            // Numbered from 1: the first segment in the list becomes segment 1.
            item->segmentIndex = int64_t(i) + 1;
            item->segment = (*segments)[i];
            rows.push_back(item);
        }
        source->items_[kSegmentsSection] = std::move(rows);
        source->_insertSegmentsSection();
    });
}

// Pool swims from a first-party source only. The rows take their pace format from the source when
// bound and receive later changes through their update block.
void QYWorkoutDetailDataSource::_createSwimSetsSection() {
    if (!poolSwim_ || !firstParty_) return;
    std::weak_ptr<QYWorkoutDetailDataSource> weak = weakSelf();
    dataCalculator_->swimmingSetsForWorkoutCompletion(workout_, [weak](std::optional<QYSwimmingSetList> sets, KQErrorRef) {
        auto source = weak.lock();
        if (!source || !sets) return;
        std::vector<QYWorkoutDetailItemRef> rows;
        for (size_t i = 0; i < sets->size(); ++i) {
            auto item = _QYWorkoutDetailSwimSetTableItem::init();
            item->cellClass = source->cellClasses_[kSwimSetsSection];
            // Counts from 1, like the segments.
            item->setIndex = int64_t(i) + 1;
            item->set = (*sets)[i];
            rows.push_back(item);
        }
        source->items_[kSwimSetsSection] = std::move(rows);
        source->_insertSwimSetsSection();
    });
}

// Makes the single chart row. The average may be missing and the recovery list empty; both are
// passed on as they are. Without regular samples nothing is created and the section stays empty.
void QYWorkoutDetailDataSource::_createHeartRateSectionWithHeartRateSamplesAverageHeartRateRecoveryHeartRateSamples(
    const QYSampleList& samples, std::optional<double> average, const QYSampleList& recovery) {
    if (samples.empty()) return;
    auto item = _QYWorkoutDetailHeartRateTableItem::init();
    item->cellClass = cellClasses_[kHeartRateSection];
    item->heartRateSamples = samples;
    item->averageHeartRate = average;
    item->recoveryHeartRateSamples = recovery;
    items_[kHeartRateSection] = {item};
    _insertHeartRateSection();
}

void QYWorkoutDetailDataSource::_reloadSection(int64_t section, UXTableViewRowAnimation animation) {
    if (auto table = tableView_.lock()) table->reloadSectionsWithRowAnimation({section}, animation);
}

// An empty update batch makes the table work out its row heights again without rebuilding the
// cells.
void QYWorkoutDetailDataSource::_remeasureRows() {
    if (auto table = tableView_.lock()) {
        table->beginUpdates();
        table->endUpdates();
    }
}

// ---- route and weather

void QYWorkoutDetailDataSource::_createRouteAndWeatherSection() {
    // The fetcher is created once and kept as a member. It reads from the model's health store if
    // there is a model, and otherwise from the store given at creation.
    if (!locationFetcher_) locationFetcher_ = XJLocationFetcher::initWithHealthStore(model_ ? model_->healthStore() : healthStore_);
    std::weak_ptr<QYWorkoutDetailDataSource> weak = weakSelf();
    auto workout = workout_;
    auto fetcher = locationFetcher_;
    auto weatherLocation = formattingManager_->locationForWorkout(*workout_);
    std::weak_ptr<XJLocationShifter> shifter = fetcher->shifter();
    // Tries the recorded route first and falls back to the single location known for the workout.
    // The workout is captured strongly because the readings are built from it, while the source is
    // weak, so closing the screen does not wait for the fetch.
    fetcher->fetchLocationsFromWorkoutWithSamplesHandler(
        workout, [weak, workout, weatherLocation, shifter](std::vector<XJRouteLocation> locations, KQErrorRef) {
            KQLogDefault(XJLogWorkouts(), "[routes] Finished fetching data for workout %@", workout->UUID().UUIDString());
            auto handle = [weak](XJLocationReadingsRef readings) {
                // Moves to the main queue before touching the source, since _handleLocations
                // changes items_ and updates the table.
                KQQueue::main()->async([weak, readings = std::move(readings)] {
                    if (auto source = weak.lock()) source->_handleLocations(readings);
                });
            };
            if (!locations.empty()) {
                handle(XJLocationReadings::initWithLocationsWorkout(std::move(locations), workout));
                return;
            }
            auto shift = shifter.lock();
            // Without a fallback location or a live shifter no readings are made, so the section
            // keeps no row at all.
            if (!weatherLocation || !shift) return;
            // The fallback becomes a one-point list with altitude 0, because the shifter works on
            // lists of route locations.
            XJRouteLocation place{weatherLocation->coordinate().latitude, weatherLocation->coordinate().longitude, 0,
                                  weatherLocation->timestamp()};
            // Just the first shifted location is used, through the initializer for a single
            // location. An empty answer ends the attempt without a row.
            shift->shiftLocationsWithCompletion({place}, [workout, handle](std::vector<XJRouteLocation> shifted) {
                if (shifted.empty()) return;
                handle(XJLocationReadings::initWithLocationWorkout(shifted.front(), workout));
            });
        });
}

// Returns true only when this call made the row. The caller uses that to choose between adding the
// row to the table and updating the one already there.
bool QYWorkoutDetailDataSource::_createRouteWeatherCellIfNeeded() {
    if (!items_[kRouteAndWeatherSection].empty()) return false;
    auto item = _QYWorkoutDetailRouteAndWeatherItem::init();
    item->cellClass = cellClasses_[kRouteAndWeatherSection];
    items_[kRouteAndWeatherSection] = {item};
    return true;
}

// Passes new readings to two rows: the summary gets the first location, the map row gets
// everything. Runs on the main queue, and null readings change nothing.
void QYWorkoutDetailDataSource::_handleLocations(const XJLocationReadingsRef& readings) {
    if (!readings) return;
    if (auto first = readings->firstLocation(); first) {
        if (auto summary = summaryItem()) {
            summary->firstCoordinate = locationOf(*first);
            if (summary->firstCoordinateUpdatedBlock) summary->firstCoordinateUpdatedBlock(summary->firstCoordinate);
        }
    }
    const bool made = _createRouteWeatherCellIfNeeded();
    auto route = std::static_pointer_cast<_QYWorkoutDetailRouteAndWeatherItem>(items_[kRouteAndWeatherSection][0]);
    // Stored before the table reloads below, so a cell built by that reload finds its readings in
    // the item. The block serves a cell that was bound earlier.
    route->locationReadings = readings;
    if (route->routeUpdatedBlock) route->routeUpdatedBlock(readings);
    if (auto table = tableView_.lock()) {
        // The batch is opened even when no row was made, so that rows whose content has just
        // changed are measured again.
        table->beginUpdates();
        if (made) table->reloadSectionsWithRowAnimation({kRouteAndWeatherSection}, UXTableViewRowAnimation::Top);
        table->endUpdates();
    }
}

// ---- table

int64_t QYWorkoutDetailDataSource::numberOfSectionsInTableView(UXTableView&) { return int64_t(items_.size()); }

// A collapsed section reports 0 rows although its items stay in items_. With five splits the
// answer is 0 while collapsed and 5 once expanded. Any change of a flag or of these lists must be
// matched by inserts or deletes in the table.
int64_t QYWorkoutDetailDataSource::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    if (section < 0 || section >= int64_t(items_.size())) return 0;
    if ((section == kSwimSetsSection || section == kSegmentsSection) && !segmentsExpanded_) return 0;
    if (section == kSplitsSection && !splitsExpanded_) return 0;
    return int64_t(items_[section].size());
}

// Asks the cell class itself for its preferred height, comparing class pointers. The path and row
// count matter to the swim set cell alone; a class not listed gets the fallback height.
double QYWorkoutDetailDataSource::_estimatedHeightForCellClass(const KQClass* cls, const XJWorkout& workout, UXIndexPath path,
                                                             int64_t numberOfRows) {
    if (cls == QYWorkoutDetailSummaryTableViewCell::kqClass()) return QYWorkoutDetailSummaryTableViewCell::preferredHeightForWorkout(workout);
    if (cls == QYWorkoutDetailTwoValueTableViewCell::kqClass()) return QYWorkoutDetailTwoValueTableViewCell::preferredHeightForWorkout(&workout);
    if (cls == QYWorkoutDetailPaceTableViewCell::kqClass()) return QYWorkoutDetailPaceTableViewCell::preferredHeightForWorkout(&workout);
    if (cls == QYWorkoutDetailSwimSetTableViewCell::kqClass())
        return QYWorkoutDetailSwimSetTableViewCell::preferredHeightForWorkoutIndexPathNumberOfRows(&workout, path, numberOfRows);
    if (cls == QYWorkoutDetailSplitTableViewCell::kqClass()) return QYWorkoutDetailSplitTableViewCell::preferredHeightForWorkout(&workout);
    if (cls == QYWorkoutDetailSegmentTableViewCell::kqClass()) return QYWorkoutDetailSegmentTableViewCell::preferredHeightForWorkout(&workout);
    if (cls == QYWorkoutDetailHeartRateChartTableViewCell::kqClass())
        return QYWorkoutDetailHeartRateChartTableViewCell::preferredHeightForWorkout(&workout);
    if (cls == QYWorkoutDetailMapAndWeatherTableViewCell::kqClass())
        return QYWorkoutDetailMapAndWeatherTableViewCell::preferredHeightForWorkout(&workout);
    return kFallbackEstimatedRowHeight;
}

std::optional<double> QYWorkoutDetailDataSource::tableViewEstimatedHeightForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    if (path.section < 0 || path.section >= int64_t(cellClasses_.size())) return kFallbackEstimatedRowHeight;
    // Passes the stored number of items, which does not depend on whether the section is expanded.
    return _estimatedHeightForCellClass(cellClasses_[path.section], *workout_, path, int64_t(items_[path.section].size()));
}

// Looks at the stored items and not at the visible row count, so a collapsed section keeps its
// header and can be opened again. A section without items has a header height of 0.
double QYWorkoutDetailDataSource::tableViewHeightForHeaderInSection(UXTableView&, int64_t section) {
    const bool hasItems = section >= 0 && section < int64_t(items_.size()) && !items_[section].empty();
    if (section == kSwimSetsSection || section == kSegmentsSection)
        return hasItems ? QYWorkoutDetailExpandingHeaderView::preferredHeight() : 0;
    if (section == kSplitsSection) return hasItems && _shouldShowSplits() ? QYWorkoutDetailExpandingHeaderView::preferredHeight() : 0;
    return 0;
}

std::shared_ptr<UXView> QYWorkoutDetailDataSource::tableViewViewForHeaderInSection(UXTableView& table, int64_t section) {
    if (section == kRouteAndWeatherSection) {
        auto view = UXView::initWithFrame({});
        view->setBackgroundColor(UXColor::blackColor());
        return view;
    }
    std::string title;
    bool expanded = false;
    switch (section) {
    // Swim sets and segments read the same flag, matching _section_setExpanded.
    case kSwimSetsSection: title = "WORKOUT_AUTO_SETS_TITLE", expanded = segmentsExpanded_; break;
    case kSplitsSection: title = "WORKOUT_SPLITS_HEADER_TITLE", expanded = splitsExpanded_; break;
    case kSegmentsSection: title = "WORKOUT_SEGMENT_HEADER_TITLE", expanded = segmentsExpanded_; break;
    default: return nullptr;
    }
    auto header = std::dynamic_pointer_cast<QYWorkoutDetailExpandingHeaderView>(
        table.dequeueReusableHeaderFooterViewWithIdentifier(QYWorkoutDetailExpandingHeaderView::kqClass()->name()));
    if (!header) return nullptr;
    // The section number given to the header comes back through
    // expandingHeaderViewDidChangeExpanded, which uses it to find the flag to change.
    header->setDelegate(weakSelf());
    header->configureWithTitleSectionExpanded(qy::detail::localizedAppString(title), section, expanded);
    return header;
}

// Dequeues a cell by the item's class and configures it according to the cell's type. The static
// casts below hold because each section is filled with one item type and the matching cell class.
// Blocks stored in items capture the cell weakly, and binding an item again replaces its earlier
// block.
std::shared_ptr<UXTableViewCell> QYWorkoutDetailDataSource::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // Checked against the stored items, so a path that outlived a change of the list yields null
    // and not a read past the end.
    if (path.section < 0 || path.section >= int64_t(items_.size()) || path.row < 0 ||
        path.row >= int64_t(items_[path.section].size()))
        return nullptr;
    const auto& rows = items_[path.section];
    const auto& item = rows[path.row];
    auto cell = table.dequeueReusableCellWithIdentifier(item->cellClass->name());
    const bool isLast = path.row + 1 == int64_t(rows.size());
    std::weak_ptr<QYWorkoutDetailDataSource> weak = weakSelf();
    // Weak on purpose: the source owns the items and the items own blocks that contain this
    // lambda, so a strong capture would form a cycle and keep the source alive.
    auto remeasure = [weak] {
        if (auto source = weak.lock()) source->_remeasureRows();
    };

    if (auto summary = kq::as<QYWorkoutDetailSummaryTableViewCell>(cell)) {
        auto summaryItem = std::static_pointer_cast<_QYWorkoutDetailSummaryLocationItem>(item);
        summary->summaryConfigureWithWorkoutFormattingManager(workout_, formattingManager_);
        std::weak_ptr<QYWorkoutDetailSummaryTableViewCell> weakCell = summary;
        // A cell that already has a location keeps it. Otherwise it takes the stored first
        // coordinate, or waits for one through the block that _handleLocations calls.
        if (!summary->location()) {
            if (summaryItem->firstCoordinate) {
                summary->setLocation(summaryItem->firstCoordinate);
                // The row shows the place of the route's start too, not only the weather's.
                summary->setLocationCompletion(summaryItem->firstCoordinate, remeasure);
            }
            else
                summaryItem->firstCoordinateUpdatedBlock = [weakCell, remeasure](const std::shared_ptr<KQLocation>& location) {
                    if (auto cell = weakCell.lock()) cell->setLocationCompletion(location, remeasure);
                };
        }
        if (workout_->workoutActivityType() == kSwimming) {
            // Distances that came before this binding are applied here; later ones come through
            // the block, which also measures the rows again because the cell's content has
            // changed.
            if (summaryItem->swimDistanceByStrokeStyle) summary->setSwimDistanceByStrokeStyle(*summaryItem->swimDistanceByStrokeStyle);
            summaryItem->swimDistanceByStrokeStyleUpdateBlock = [weakCell, remeasure](const QYDistanceByStrokeStyle& distances) {
                if (auto cell = weakCell.lock()) cell->setSwimDistanceByStrokeStyle(distances);
                remeasure();
            };
        }
    } else if (auto pair = kq::as<QYWorkoutDetailTwoValueTableViewCell>(cell)) {
        // The last row of the section goes without a separator.
        pair->setHidesSeparator(isLast);
        std::weak_ptr<QYWorkoutDetailTwoValueTableViewCell> weakCell = pair;
        const auto& subItems = item->subItems;
        if (!subItems.empty()) {
            const auto& first = subItems[0];
            pair->configureWithTitle1Value1(first->titleString, first->valueAttrString);
            // The title is copied into the block, since an update brings a new value only and the
            // cell is configured with both together.
            first->updateBlock = [weakCell, title = first->titleString](UXAttributedStringRef value) {
                if (auto cell = weakCell.lock()) cell->configureWithTitle1Value1(title, std::move(value));
            };
        }
        if (subItems.size() >= 2) {
            const auto& second = subItems[1];
            pair->configureWithTitle2Value2(second->titleString, second->valueAttrString);
            second->updateBlock = [weakCell, title = second->titleString](UXAttributedStringRef value) {
                if (auto cell = weakCell.lock()) cell->configureWithTitle2Value2(title, std::move(value));
            };
        } else {
            // A reused row keeps no column of the row it showed before.
            pair->configureWithTitle2Value2(std::nullopt, nullptr);
        }
    } else if (auto pace = kq::as<QYWorkoutDetailPaceTableViewCell>(cell)) {
        pace->setFormattingManager(formattingManager_);
        pace->setSelectedPaceFormat(paceFormat_);
        // The selected format is set before this call, so the cell is configured with the choice
        // already in place. Later choices return through paceCellDidSelectNewPaceFormat.
        pace->configureWithWorkoutDataCalculator(workout_, dataCalculator_);
        pace->setPaceSelectionDelegate(weakSelf());
    } else if (auto split = kq::as<QYWorkoutDetailSplitTableViewCell>(cell)) {
        auto splitItem = std::static_pointer_cast<_QYWorkoutDetailSplitTableItem>(item);
        // A row carries either an ordinary split or a swim split, depending on which builder made
        // it, and the one that is set chooses the configuration call.
        if (splitItem->split)
            split->configureWithUnitSplitIndexSplitTypeIsLastCellFormattingManager(splitItem->unit, splitItem->splitIndex, *splitItem->split,
                                                                                  _splitsCellType(), isLast, platformFormatting());
        else if (splitItem->swimmingSplit)
            split->configureWithSwimmingSplitSplitIndexIsLastCellFormattingManager(*splitItem->swimmingSplit, splitItem->splitIndex,
                                                                                   isLast, platformFormatting());
    } else if (auto segment = kq::as<QYWorkoutDetailSegmentTableViewCell>(cell)) {
        auto segmentItem = std::static_pointer_cast<_QYWorkoutDetailSegmentTableItem>(item);
        // The segment is dereferenced without a check; _createSegmentsSection sets it on each item
        // it makes, and any new maker of such items has to do the same.
        segment->configureWithSegmentSegmentIndexActivityTypeHideSeparatorFormattingManager(
            *segmentItem->segment, segmentItem->segmentIndex, *kvui_activityType(*workout_), isLast, platformFormatting());
    } else if (auto swimSet = kq::as<QYWorkoutDetailSwimSetTableViewCell>(cell)) {
        auto setItem = std::static_pointer_cast<_QYWorkoutDetailSwimSetTableItem>(item);
        // Uses the current format, so a set row bound after a change needs no update of its own.
        // As with segments, the set must be present in the item.
        swimSet->configureCellWithSetPaceFormatForIndexPathTotalCellCountFormattingManager(
            *setItem->set, paceFormat_, path, int64_t(items_[kSwimSetsSection].size()), platformFormatting());
        std::weak_ptr<QYWorkoutDetailSwimSetTableViewCell> weakCell = swimSet;
        std::weak_ptr<_QYWorkoutDetailSwimSetTableItem> weakItem = setItem;
        std::weak_ptr<KVUIFormattingManager> weakFormatting = formattingManager_->trevanelFormattingManager();
        // The item is captured weakly because the block is stored in that same item; a strong
        // capture would make it own itself. An update is dropped if the cell, the item or the
        // formatter is gone.
        setItem->paceFormatUpdatedBlock = [weakCell, weakItem, weakFormatting](int64_t format) {
            auto cell = weakCell.lock();
            auto item = weakItem.lock();
            auto formatting = weakFormatting.lock();
            if (cell && item && formatting) cell->updateCellWithSetPaceFormatFormattingManager(*item->set, format, *formatting);
        };
    } else if (auto heartRate = kq::as<QYWorkoutDetailHeartRateChartTableViewCell>(cell)) {
        auto heartItem = std::static_pointer_cast<_QYWorkoutDetailHeartRateTableItem>(item);
        heartRate->setDelegate(weakSelf());
        heartRate->setHeartRateSamplesAverageHeartRateWorkout(heartItem->heartRateSamples, heartItem->averageHeartRate, workout_);
        heartRate->setHeartRateRecoverySamplesWorkout(heartItem->recoveryHeartRateSamples, workout_);
    } else if (auto map = kq::as<QYWorkoutDetailMapAndWeatherTableViewCell>(cell)) {
        auto routeItem = std::static_pointer_cast<_QYWorkoutDetailRouteAndWeatherItem>(item);
        map->setWeatherForWorkoutFormattingManager(workout_, formattingManager_);
        map->setNavigationDelegate(delegate_);
        // Weather is shown with or without readings, whereas the route is set only once readings
        // exist; the block below brings any later ones.
        if (routeItem->locationReadings) map->setLocationReadings(routeItem->locationReadings);
        std::weak_ptr<QYWorkoutDetailMapAndWeatherTableViewCell> weakCell = map;
        routeItem->routeUpdatedBlock = [weakCell](const XJLocationReadingsRef& readings) {
            if (auto cell = weakCell.lock()) cell->setLocationReadings(readings);
        };
    }
    return cell;
}

// ---- collapsible sections and the swim split length

void QYWorkoutDetailDataSource::expandingHeaderViewDidChangeExpanded(QYWorkoutDetailExpandingHeaderView& header, bool expanded) {
    _section_setExpanded(header.section(), expanded);
}

// Opens or closes a section by flipping its flag and then inserting or deleting all of its rows.
// Sections without a flag, and calls that change nothing, are ignored; a second insert for an open
// section would contradict the row count.
void QYWorkoutDetailDataSource::_section_setExpanded(int64_t section, bool expanded) {
    bool* flag = nullptr;
    if (section == kSwimSetsSection || section == kSegmentsSection)
        flag = &segmentsExpanded_;
    else if (section == kSplitsSection)
        flag = &splitsExpanded_;
    if (!flag || *flag == expanded) return;
    *flag = expanded;
    // The flag has already changed at this point, so the row count the table asks for during the
    // update is the new one. If the table is gone, the flag still keeps its new value.
    auto table = tableView_.lock();
    if (!table) return;
    auto paths = rowsOf(items_[section].size(), section);
    if (expanded)
        table->insertRowsAtIndexPathsWithRowAnimation(paths, UXTableViewRowAnimation::Top);
    else
        table->deleteRowsAtIndexPathsWithRowAnimation(paths, UXTableViewRowAnimation::Top);
}

void QYWorkoutDetailDataSource::paceCellDidSelectNewPaceFormat(QYWorkoutDetailPaceTableViewCell&, int64_t paceFormat) {
    setCurrentlySelectedSwimmingPaceFormat(paceFormat);
}

int QYWorkoutDetailDataSource::_paceFormatRetryCount() { return paceFormatRetries; }
void QYWorkoutDetailDataSource::_resetPaceFormatRetryCount() { paceFormatRetries = 0; }

// Switches the swim splits and sets to another pace format. While the splits have not arrived the
// call is queued again after a delay, up to a limit; once they are there, or the limit is reached,
// the format is stored and the rows are exchanged.
void QYWorkoutDetailDataSource::setCurrentlySelectedSwimmingPaceFormat(int64_t format) {
    // Choosing the current format again does nothing, except on the very first call, which goes on
    // even when it names the default format.
    if (format == paceFormat_ && didSetInitialFormat_) return;
    didSetInitialFormat_ = true;
    // The count goes up with each postponed call. At the limit the code carries on without splits:
    // the section gets an empty list, but the format is kept, and _createSwimSplits uses it when
    // the splits arrive.
    if (!swimSplitItems_ && paceFormatRetries < kPaceFormatRetryLimit) {
        ++paceFormatRetries;
        std::weak_ptr<QYWorkoutDetailDataSource> weak = weakSelf();
        KQQueue::main()->after(kPaceFormatRetryDelay, [weak, format] {
            if (auto source = weak.lock()) source->setCurrentlySelectedSwimmingPaceFormat(format);
        });
        return;
    }
    paceFormatRetries = 0;
    paceFormat_ = format;
    // Only visible sets need a push. When the section is collapsed, its rows read paceFormat_ as
    // they are bound after the next expansion.
    if (segmentsExpanded_) _updatePaceFormatForSets(format);
    std::vector<QYWorkoutDetailItemRef> rows;
    // Copies the list, so the map keeps all formats and the user can switch back. A format without
    // an entry leaves the rows empty.
    if (swimSplitItems_)
        if (auto found = swimSplitItems_->find(format); found != swimSplitItems_->end()) rows = found->second;
    auto table = tableView_.lock();
    // With the section collapsed the table counts 0 rows before and after, so replacing the list
    // needs no table update.
    if (!splitsExpanded_ || !table) {
        items_[kSplitsSection] = std::move(rows);
        return;
    }
    table->beginUpdates();
    // The deletes are counted from the old list and the inserts from the new one, so the swap has
    // to stand between them and inside the batch. Going from 5 splits to 2 deletes rows 0 to 4 and
    // inserts rows 0 and 1, which leaves the 2 rows the table then counts.
    table->deleteRowsAtIndexPathsWithRowAnimation(rowsOf(items_[kSplitsSection].size(), kSplitsSection), UXTableViewRowAnimation::Top);
    items_[kSplitsSection] = std::move(rows);
    table->insertRowsAtIndexPathsWithRowAnimation(rowsOf(items_[kSplitsSection].size(), kSplitsSection), UXTableViewRowAnimation::Top);
    table->endUpdates();
}

// Items without a block have not been bound to a cell yet; they are skipped and take the current
// format at binding.
void QYWorkoutDetailDataSource::_updatePaceFormatForSets(int64_t format) {
    for (const auto& item : items_[kSwimSetsSection])
        if (auto set = std::dynamic_pointer_cast<_QYWorkoutDetailSwimSetTableItem>(item); set && set->paceFormatUpdatedBlock)
            set->paceFormatUpdatedBlock(format);
}

void QYWorkoutDetailDataSource::heartRateCellPressedNoDataInfoButton(QYWorkoutDetailHeartRateChartTableViewCell&) {
    // The delegate is held weakly, and the button does nothing once it is gone.
    if (auto delegate = delegate_.lock()) delegate->presentViewController(QYNoHeartRateDataViewController::heartRateModalNavigationController());
}
