/*
 * Feeds a table of workouts with one section per month, working from its own copies of the
 * provider's month list and rows. New data from the provider replaces the copies and reloads the
 * table, while a finished filter change is worked out as a set of differences and animated.
 * Scrolling is turned into a section index through a cached list of section tops, and the delegate
 * hears when that index changes. Selection and deletion also go through the delegate; a confirmed
 * deletion is handed to the provider. A significant time change sets up the visible cells again.
 */
#include "fitness/workout-model/QYWorkoutsListDataSource.h"

#include "fitness/history/ActivityDayViewCells.h"
#include "fitness/shell/FitnessTextHelpers.h"
#include "fitness/workout-model/QYWorkoutsListTableChanges.h"
#include "fitness/workouts/QYWorkoutListTableHeaderView.h"
#include "fitness/workouts/QYWorkoutsListTableViewCell.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQSystemTimeNotifications.h"
#include "platform/stores/health/XJLogs.h"

KQ_REGISTER_CLASS(QYWorkoutsListDataSource)

namespace {

// Used for inserted and deleted rows and for whole-section reloads; sections that come or go use
// the other constant.
constexpr auto kTopAnimation = UXTableViewRowAnimation(3);
constexpr auto kMiddleAnimation = UXTableViewRowAnimation(6);

}  // namespace

// Returns null without a table or a provider. The formatting manager may be null: rows then take
// the cell's base height.
std::shared_ptr<QYWorkoutsListDataSource> QYWorkoutsListDataSource::initWithTableViewDataProviderFormattingManager(
    const std::shared_ptr<UXTableView>& tableView, std::shared_ptr<QYWorkoutsListDataProvider> dataProvider,
    std::shared_ptr<QYWorkoutFormattingManager> formattingManager) {
    if (!tableView || !dataProvider) return nullptr;
    auto source = std::shared_ptr<QYWorkoutsListDataSource>(new QYWorkoutsListDataSource());
    source->dataProvider_ = std::move(dataProvider);
    source->formattingManager_ = std::move(formattingManager);
    source->currentCalendar_ = KQGregorianCalendar::currentCalendar();
    std::weak_ptr<QYWorkoutsListDataSource> weak = source;
    // The provider's handler lists are append-only, so this handler can outlive the source.
    // Holding it weakly lets the source be freed, after which the handler does nothing.
    source->dataProvider_->addUpdateHandler([weak] {
        if (auto self = weak.lock()) self->_reloadDataFromProvider();
    });
    source->dataProvider_->addFilterActionFinishedHandler([weak] {
        if (auto self = weak.lock()) self->_reloadDataForFilter();
    });
    source->tableView_ = tableView;
    tableView->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) {
            return QYWorkoutsListTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
        },
        QYWorkoutsListTableViewCell::kReuseIdentifier);
    tableView->registerHeaderFooterFactoryForReuseIdentifier(
        [](const std::string& identifier) { return QYWorkoutListTableHeaderView::initWithReuseIdentifier(identifier); },
        QYWorkoutListTableHeaderView::kReuseIdentifier);
    tableView->setDataSource(kq::weakAs<UXTableViewDataSource>(source.get()));
    tableView->setDelegate(kq::weakAs<UXTableViewDelegate>(source.get()));
    tableView->setTableFooterView(UXView::initWithFrame({}));
    // Data that arrived before the handler was added would not be announced again, so it is loaded
    // here.
    if (source->dataProvider_->dataAvailable()) source->_reloadDataFromProvider();
    source->timeObserver_ = KQNotificationCenter::defaultCenter().addObserver<QYWorkoutsListDataSource>(
        weak, KQSignificantTimeChangeNotification, nullptr, nullptr,
        [](QYWorkoutsListDataSource& self, const KQNotification&) { self._reloadDataForVisibleCells(); });
    return source;
}

QYWorkoutsListDataSource::~QYWorkoutsListDataSource() { KQNotificationCenter::defaultCenter().removeObserver(timeObserver_); }

// Looks up the section's month first, then the row within that month. Any path outside the current
// copies gives null, which callers use as their range check.
XJWorkoutRef QYWorkoutsListDataSource::workoutForIndexPath(UXIndexPath path) const {
    if (path.section < 0 || size_t(path.section) >= sectionArray_.size()) return nullptr;
    auto found = rowDictionary_.find(sectionArray_[size_t(path.section)]);
    if (found == rowDictionary_.end() || path.row < 0 || size_t(path.row) >= found->second.size()) return nullptr;
    return found->second[size_t(path.row)];
}

void QYWorkoutsListDataSource::setDelegate(std::weak_ptr<QYWorkoutsListDataSourceDelegate> delegate) {
    delegate_ = std::move(delegate);
    // A delegate set after the first load learns the current month at once instead of waiting for
    // a scroll into another section.
    if (!sectionArray_.empty()) reportMonth(currentSection_);
}

// Passes an empty month when the index lies outside the section list, for example when the list is
// empty.
void QYWorkoutsListDataSource::reportMonth(int64_t section) {
    auto listener = delegate();
    if (!listener) return;
    std::optional<QYDateKey> month;
    if (section >= 0 && size_t(section) < sectionArray_.size()) month = sectionArray_[size_t(section)];
    listener->workoutsListDataSourceDidScrollToSectionWithDateComponents(*this, month);
}

void QYWorkoutsListDataSource::setCurrentSection(int64_t section) {
    // Scrolling calls this constantly; only a change of section reaches the delegate.
    if (section == currentSection_) return;
    currentSection_ = section;
    reportMonth(section);
}

// Compares start dates, whereas sections follow the end date. A workout from 23:50 on 31 January
// to 00:20 on 1 February sits in the February section but counts as 31 January here.
bool QYWorkoutsListDataSource::workoutWasOnSameDayAsWorkout(const XJWorkout& a, const XJWorkout& b) const {
    return currentCalendar_->isDateInSameDayAsDate(a.startDate(), b.startDate());
}

int64_t QYWorkoutsListDataSource::numberOfSectionsInTableView(UXTableView&) { return int64_t(sectionArray_.size()); }

int64_t QYWorkoutsListDataSource::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    if (section < 0 || size_t(section) >= sectionArray_.size()) return 0;
    auto found = rowDictionary_.find(sectionArray_[size_t(section)]);
    return found == rowDictionary_.end() ? 0 : int64_t(found->second.size());
}

// With three rows in a section, row 2 is the last, since 2 + 1 equals 3. An unknown section has no
// last row.
bool QYWorkoutsListDataSource::isLastRow(UXIndexPath path) const {
    auto found = path.section >= 0 && size_t(path.section) < sectionArray_.size() ? rowDictionary_.find(sectionArray_[size_t(path.section)])
                                                                                   : rowDictionary_.end();
    return found != rowDictionary_.end() && path.row + 1 == int64_t(found->second.size());
}

std::shared_ptr<UXTableViewCell> QYWorkoutsListDataSource::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto cell = table.dequeueReusableCellWithIdentifier(QYWorkoutsListTableViewCell::kReuseIdentifier);
    if (auto row = kq::as<QYWorkoutsListTableViewCell>(cell))
        if (auto workout = workoutForIndexPath(path)) row->setWorkoutUseFullWidthSeparatorFormattingManager(workout, isLastRow(path), formattingManager_);
    return cell;
}

// Also used to compute section tops, so a change here moves the point at which the current month
// switches.
std::optional<double> QYWorkoutsListDataSource::tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    auto workout = workoutForIndexPath(path);
    if (!workout || !formattingManager_) return QYWorkoutsListTableViewCell::kBaseHeight;
    return QYWorkoutsListTableViewCell::preferredHeightForWorkoutFormattingManager(*workout, *formattingManager_);
}

double QYWorkoutsListDataSource::tableViewHeightForHeaderInSection(UXTableView& table, int64_t section) {
    // A filter can leave a month present with no rows. Its header gets zero height, and no view is
    // made for it, so the month takes up no space while section indexes still match the month
    // list.
    return tableViewNumberOfRowsInSection(table, section) == 0 ? 0 : QYWorkoutListTableHeaderView::preferredHeight();
}

void QYWorkoutsListDataSource::fillHeader(UXView* view, int64_t section) const {
    auto* header = dynamic_cast<QYWorkoutListTableHeaderView*>(view);
    if (!header) return;
    // The provider may already hold newer months than the table shows: an index past them gets no text.
    auto months = dataProvider_->sortedDateComponentKeys();
    if (!months || section < 0 || size_t(section) >= months->size()) return;
    auto statistics = dataProvider_->workoutStatisticsForMonthAndYear();
    auto found = statistics ? statistics->find((*months)[size_t(section)]) : decltype(statistics->end()){};
    // The null test must come first: without statistics, the iterator is a default one that cannot
    // be compared with a map's end.
    if (!statistics || found == statistics->end() || !found->second) return;
    header->setDateTypeDetailText(found->second->startOfMonth().value_or(KQDate()), QYWorkoutListTableHeaderView::kMonthType,
                                  found->second->formattedWorkoutCount());
}

std::shared_ptr<UXView> QYWorkoutsListDataSource::tableViewViewForHeaderInSection(UXTableView& table, int64_t section) {
    if (tableViewNumberOfRowsInSection(table, section) == 0) return nullptr;
    auto header = table.dequeueReusableHeaderFooterViewWithIdentifier(QYWorkoutListTableHeaderView::kReuseIdentifier);
    fillHeader(header.get(), section);
    return header;
}

void QYWorkoutsListDataSource::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
    auto workout = workoutForIndexPath(path);
    if (!workout) return;
    auto description = WorkoutDetailRowValues::initWithWorkoutFormattingManager(workout, formattingManager_)->text();
    if (auto listener = delegate()) listener->workoutsListDataSourceDidSelectWorkoutDescriptionAtIndexPath(*this, workout, description, path);
}

void QYWorkoutsListDataSource::scrollViewDidScroll(UXTableView&) { _checkCurrentMonth(); }

// Copies the rows and months, so the counts given to the table stay fixed until the next reload or
// filter change, even if the provider publishes a new snapshot in between.
void QYWorkoutsListDataSource::_reloadDataFromProvider() {
    offsetsStale_ = true;
    auto rows = dataProvider_->workoutsByMonthAndYear();
    auto months = dataProvider_->sortedDateComponentKeys();
    rowDictionary_ = rows ? *rows : decltype(rowDictionary_){};
    sectionArray_ = months ? *months : decltype(sectionArray_){};
    if (auto table = tableView_.lock()) table->reloadData();
    // Reported directly, not through setCurrentSection: the same index may now stand for another
    // month, which the equality test there would hide.
    if (!sectionArray_.empty()) reportMonth(currentSection_);
}

void QYWorkoutsListDataSource::_reloadDataForFilter() {
    auto table = tableView_.lock();
    if (!table) return;
    offsetsStale_ = true;
    auto rows = dataProvider_->workoutsByMonthAndYear();
    auto months = dataProvider_->sortedDateComponentKeys();
    auto newRows = rows ? *rows : decltype(rowDictionary_){};
    auto newMonths = months ? *months : decltype(sectionArray_){};
    // Must run while the members still hold what the table shows, because the differences are
    // taken from that state to the new one.
    auto changes = QYWorkoutsListTableChangesBetween(sectionArray_, rowDictionary_, newMonths, newRows);
    try {
        table->beginUpdates();
        if (!changes.deletedSections.empty()) table->deleteSectionsWithRowAnimation(changes.deletedSections, kMiddleAnimation);
        if (!changes.deletedRows.empty()) table->deleteRowsAtIndexPathsWithRowAnimation(changes.deletedRows, kTopAnimation);
        if (!changes.insertedSections.empty()) table->insertSectionsWithRowAnimation(changes.insertedSections, kMiddleAnimation);
        if (!changes.insertedRows.empty()) table->insertRowsAtIndexPathsWithRowAnimation(changes.insertedRows, kTopAnimation);
        for (auto section : changes.reloadedSections) table->reloadSectionsWithRowAnimation({section}, kTopAnimation);
        // The copies are swapped inside the batch, before endUpdates, so that the row and section
        // counts read when the batch closes are the new ones.
        sectionArray_ = std::move(newMonths);
        rowDictionary_ = std::move(newRows);
        // The change set decides whether headers are refilled inside the batch or once it has
        // closed.
        if (!changes.refreshHeadersAfterBatch)
            for (auto section : changes.headersToRefresh) _reloadHeaderForSection(section);
        table->endUpdates();
        if (changes.refreshHeadersAfterBatch)
            for (auto section : changes.headersToRefresh) _reloadHeaderForSection(section);
    } catch (const KQException& exception) {
        // Only an inconsistency between the changes and the table is handled, by logging it and
        // telling the delegate; other exceptions travel on. The month check is skipped in this
        // case, and the offsets stay marked stale for the next scroll.
        if (exception.name() != KQInternalInconsistencyException) throw;
        KQLogError(XJLogActivity(), "Failed to animate tableView reloading.");
        if (auto listener = delegate()) listener->workoutsListDataSourceDidEncounterReloadingException(*this, exception);
        return;
    }
    _checkCurrentMonth();
}

// Refills an existing header view in place, without reloading its section; a section with no view
// is skipped.
void QYWorkoutsListDataSource::_reloadHeaderForSection(int64_t section) {
    auto table = tableView_.lock();
    if (!table) return;
    if (auto header = table->headerViewForSection(section)) fillHeader(header.get(), section);
}

std::vector<std::shared_ptr<UXTableViewRowAction>> QYWorkoutsListDataSource::tableViewTrailingSwipeActionsForRowAtIndexPath(
    UXTableView&, UXIndexPath) {
    std::weak_ptr<QYWorkoutsListDataSource> weak = kq::weakSelf(this);
    auto action = UXTableViewRowAction::rowActionWithStyleTitleHandler(
        UXTableViewRowActionStyle::Normal, qy::detail::localizedAppString("DELETE_WORKOUT"),
        [weak](UXTableViewRowAction&, UXIndexPath row) {
            if (auto self = weak.lock()) self->_deleteWorkoutAtIndexPath(row);
        });
    action->setBackgroundColor(UXColor::systemRedColor());
    return {action};
}

// The path is resolved to a workout before confirmation is asked for, and the callback keeps that
// workout. If rows shift while the question is open, the chosen workout is still the one deleted.
// Without a delegate nothing is deleted, as nobody can confirm.
void QYWorkoutsListDataSource::_deleteWorkoutAtIndexPath(UXIndexPath path) {
    auto workout = workoutForIndexPath(path);
    auto table = tableView_.lock();
    if (!workout || !table) return;
    table->setEditingAnimated(false, true);
    auto listener = delegate();
    if (!listener) return;
    std::weak_ptr<QYWorkoutsListDataSource> weak = kq::weakSelf(this);
    listener->workoutsListDataSourceRequestsDeleteConfirmationForWorkoutCompletion(
        *this, workout, [weak, workout](bool shouldDelete, bool deleteAssociatedSamples) {
            auto self = weak.lock();
            if (!self || !shouldDelete) return;
            // No row is removed here; the table changes when the provider's handlers run.
            self->dataProvider_->deleteWorkoutShouldDeleteAssociatedSamplesCompletion(
                workout, deleteAssociatedSamples, [workout](bool success, KQErrorRef error) {
                    if (!success) KQLogError(XJLogActivity(), "Error deleting workout: %@: %@", workout, error);
                });
        });
}

// Builds the content offset at which each section starts, the first being minus the top inset.
// With an inset of 20, a header of 30 and two rows of 50, section 0 starts at -20 and section 1 at
// -20 + 130 = 110. A month without rows adds nothing, so the next section shares its offset. The
// list has at least one entry, even with no table or no sections.
void QYWorkoutsListDataSource::computeSectionOffsets() {
    auto table = tableView_.lock();
    std::vector<double> offsets;
    if (!table) {
        contentOffsetsForTopOfSection_ = {0};
        return;
    }
    double offset = -table->contentInset().top;
    offsets.push_back(offset);
    const auto count = int64_t(sectionArray_.size());
    // Stops before the last section, whose height would only give the end of the content.
    for (int64_t s = 0; count >= 2 && s <= count - 2; ++s) {
        offset += tableViewHeightForHeaderInSection(*table, s);
        for (int64_t row = 0; row < tableViewNumberOfRowsInSection(*table, s); ++row)
            offset += tableViewHeightForRowAtIndexPath(*table, UXIndexPath::indexPathForRowInSection(row, s)).value_or(0);
        offsets.push_back(offset);
    }
    contentOffsetsForTopOfSection_ = std::move(offsets);
}

void QYWorkoutsListDataSource::_checkCurrentMonth() {
    // Measuring visits nearly every row, so it is put off until an offset is needed and done once
    // per data change, not on each scroll.
    if (offsetsStale_) {
        computeSectionOffsets();
        offsetsStale_ = false;
    }
    auto table = tableView_.lock();
    setCurrentSection(QYWorkoutsListSectionAtOffset(contentOffsetsForTopOfSection_, table ? table->contentOffset().y : 0));
}

// Sets up the visible cells from the current copies without a reload, so rows, sections and cached
// offsets stay as they are.
void QYWorkoutsListDataSource::_reloadDataForVisibleCells() {
    auto table = tableView_.lock();
    if (!table) return;
    for (const auto& path : table->indexPathsForVisibleRows()) {
        auto cell = kq::as<QYWorkoutsListTableViewCell>(table->cellForRowAtIndexPath(path));
        auto workout = workoutForIndexPath(path);
        if (cell && workout) cell->setWorkoutUseFullWidthSeparatorFormattingManager(workout, isLastRow(path), formattingManager_);
    }
}
