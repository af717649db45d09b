/*
 * Answers the table's questions by looking up the provider's lists at the moment of each call, and
 * keeps no copy of them. A path resolves through the sorted years to a year key, then through that
 * year's months to a month key, which in turn finds the statistics. Provider updates reload the
 * table plainly, while finished filter actions reload it with animation as long as the number of
 * years is unchanged. A tap is translated from the year-and-month layout here into the
 * section-per-month layout of the workouts list.
 */
#include "fitness/workout-model/QYWorkoutsMonthListDataSource.h"

#include <algorithm>

#include "fitness/workouts/QYWorkoutListTableHeaderView.h"
#include "fitness/workouts/QYWorkoutSummaryTableViewCell.h"
#include "platform/intl/KQGregorianCalendar.h"

KQ_REGISTER_CLASS(QYWorkoutsMonthListDataSource)

namespace {

constexpr const char* kCellIdentifier = "QYWorkoutSummaryTableViewCell";
constexpr const char* kHeaderIdentifier = "QYWorkoutListTableHeaderView";

// Gives null for a null list, a negative index or one past the end, so callers test one pointer.
// The result points into the list and does not own it, so it is valid only while that list is
// alive.
template <typename T>
const T* at(const std::shared_ptr<const std::vector<T>>& list, int64_t index) {
    return list && index >= 0 && size_t(index) < list->size() ? &(*list)[size_t(index)] : nullptr;
}

}  // namespace

// Gives null without a table or a provider; a missing formatting manager is accepted and passed on
// to cells as null. The table and both handlers receive weak references, so the caller has to keep
// the returned pointer.
std::shared_ptr<QYWorkoutsMonthListDataSource> QYWorkoutsMonthListDataSource::initWithTableViewDataProviderFormattingManager(
    const std::shared_ptr<UXTableView>& tableView, std::shared_ptr<QYWorkoutsListDataProvider> dataProvider,
    std::shared_ptr<QYWorkoutFormattingManager> formattingManager) {
    if (!tableView || !dataProvider) return nullptr;
    auto source = std::shared_ptr<QYWorkoutsMonthListDataSource>(new QYWorkoutsMonthListDataSource());
    source->tableView_ = tableView;
    source->dataProvider_ = std::move(dataProvider);
    source->formattingManager_ = std::move(formattingManager);
    // Both factories are registered under the identifiers that the cell and header methods dequeue
    // with, so each pair must stay the same.
    tableView->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) {
            return QYWorkoutSummaryTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
        },
        kCellIdentifier);
    tableView->registerHeaderFooterFactoryForReuseIdentifier(
        [](const std::string& identifier) { return QYWorkoutListTableHeaderView::initWithReuseIdentifier(identifier); },
        kHeaderIdentifier);
    tableView->setDelegate(kq::weakAs<UXTableViewDelegate>(source.get()));
    tableView->setDataSource(kq::weakAs<UXTableViewDataSource>(source.get()));
    tableView->metrics().separatorColor = UXColor::clearColor();
    // The source owns the provider and the provider stores these handlers; a strong capture would
    // keep both alive forever. Once the source is gone, the lock fails and the handler does
    // nothing.
    std::weak_ptr<QYWorkoutsMonthListDataSource> weak = source;
    source->dataProvider_->addUpdateHandler([weak] {
        if (auto self = weak.lock()) self->_reloadDataAnimated(false);
    });
    source->dataProvider_->addFilterActionFinishedHandler([weak] {
        if (auto self = weak.lock()) self->_reloadDataAnimated(true);
    });
    // Sets the baseline that the first animated reload compares with; left at zero, that reload
    // would skip the animation whenever there are years.
    source->lastDateComponentsCount_ = source->yearCount();
    return source;
}

uint64_t QYWorkoutsMonthListDataSource::yearCount() const {
    auto years = dataProvider_->sortedYearDateComponents();
    return years ? years->size() : 0;
}

// Section picks the year and row picks the month within it. With 2024 and 2023 as years, section
// 1, row 0 is the first month listed for 2023. The key is returned by value, so it does not depend
// on the provider's list afterwards.
std::optional<QYDateKey> QYWorkoutsMonthListDataSource::monthKeyAt(UXIndexPath path) const {
    const QYDateKey* year = at(dataProvider_->sortedYearDateComponents(), path.section);
    auto byYear = dataProvider_->dateComponentsByYear();
    if (!year || !byYear) return std::nullopt;
    auto months = byYear->find(*year);
    if (months == byYear->end() || path.row < 0 || size_t(path.row) >= months->second.size()) return std::nullopt;
    return months->second[size_t(path.row)];
}

// Null covers three cases alike: a path out of range, no statistics map, and a month without an
// entry in it.
QYWorkoutStatisticsRef QYWorkoutsMonthListDataSource::_workoutStatisticsForIndexPath(UXIndexPath path) const {
    auto month = monthKeyAt(path);
    auto statistics = dataProvider_->workoutStatisticsForMonthAndYear();
    if (!month || !statistics) return nullptr;
    auto found = statistics->find(*month);
    return found == statistics->end() ? nullptr : found->second;
}

QYWorkoutStatisticsRef QYWorkoutsMonthListDataSource::yearStatisticsAt(int64_t section) const {
    const QYDateKey* year = at(dataProvider_->sortedYearDateComponents(), section);
    auto statistics = dataProvider_->workoutStatisticsForYear();
    if (!year || !statistics) return nullptr;
    auto found = statistics->find(*year);
    return found == statistics->end() ? nullptr : found->second;
}

void QYWorkoutsMonthListDataSource::scrollToYearWithDateComponents(const KQDateComponents& components) {
    auto calendar = KQGregorianCalendar::currentCalendar();
    auto date = calendar->dateFromComponents(components);
    auto years = dataProvider_->sortedYearDateComponents();
    auto table = tableView_.lock();
    if (!date || !years || !table) return;
    // Only the year is filled in, because the key must equal the entries of the year list.
    // Components for May 2023 become the key 2023, and in the list 2024, 2023, 2022 that is
    // section 1.
    QYDateKey year;
    year.year = calendar->componentsFromDate(KQCalendarUnitYear, *date).year;
    auto found = std::find(years->begin(), years->end(), year);
    if (found == years->end()) return;
    table->scrollToRowAtIndexPathAtScrollPositionAnimated(UXIndexPath::indexPathForRowInSection(0, found - years->begin()), 1, false);
}

int64_t QYWorkoutsMonthListDataSource::numberOfSectionsInTableView(UXTableView&) { return int64_t(yearCount()); }

// Counts all months of the year, including those that the height method collapses to zero, so a
// filter does not change the row count.
int64_t QYWorkoutsMonthListDataSource::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    const QYDateKey* year = at(dataProvider_->sortedYearDateComponents(), section);
    auto byYear = dataProvider_->dateComponentsByYear();
    if (!year || !byYear) return 0;
    auto months = byYear->find(*year);
    return months == byYear->end() ? 0 : int64_t(months->second.size());
}

std::shared_ptr<UXTableViewCell> QYWorkoutsMonthListDataSource::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) return cell;
    // Set before the early return below, so an unfilled cell is clipped too. Without clipping, the
    // content of a zero-height row could draw over its neighbours.
    cell->setClipsToBounds(true);
    auto row = kq::as<QYWorkoutSummaryTableViewCell>(cell);
    auto statistics = _workoutStatisticsForIndexPath(path);
    // A row without statistics goes back unfilled; its height is zero, so nothing of it shows.
    if (!row || !statistics) return cell;
    // Rows count from zero, so in a year with three months the last one is row 2.
    const bool last = path.row + 1 == tableViewNumberOfRowsInSection(table, path.section);
    row->setWorkoutStatisticsActivityTypeKeyIsLastCellInSectionFormattingManager(
        statistics, dataProvider_->currentFilteredTypeIdentifier(), last,
        formattingManager_ ? formattingManager_->trevanelFormattingManager() : nullptr);
    return cell;
}

std::optional<double> QYWorkoutsMonthListDataSource::tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    auto statistics = _workoutStatisticsForIndexPath(path);
    // Missing statistics and a workout count of zero both collapse the row, which hides a month
    // without removing it.
    if (!statistics || statistics->workoutCount() == 0) return 0.0;
    return QYWorkoutSummaryTableViewCell::heightForWorkoutActivityTypeKey(dataProvider_->currentFilteredTypeIdentifier());
}

std::shared_ptr<UXView> QYWorkoutsMonthListDataSource::tableViewViewForHeaderInSection(UXTableView& table, int64_t section) {
    auto statistics = yearStatisticsAt(section);
    // The same test decides the header's height below. Keep the two in step, or the table reserves
    // space for a header that does not exist.
    if (!statistics || !statistics->startOfMonth()) return nullptr;
    auto header = kq::as<QYWorkoutListTableHeaderView>(table.dequeueReusableHeaderFooterViewWithIdentifier(kHeaderIdentifier));
    if (header) header->setDateTypeDetailText(*statistics->startOfMonth(), QYWorkoutListTableHeaderView::kYearType, std::nullopt);
    return header;
}

std::optional<double> QYWorkoutsMonthListDataSource::tableViewHeightForHeaderInSectionOfTable(UXTableView&, int64_t section) {
    auto statistics = yearStatisticsAt(section);
    return statistics && statistics->startOfMonth() ? QYWorkoutListTableHeaderView::preferredHeight() : 0.0;
}

void QYWorkoutsMonthListDataSource::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // Comes before the early returns, so the highlight clears even when no block is set or the
    // month is no longer found.
    table.deselectRowAtIndexPathAnimated(path, true);
    if (!selectedCellBlock_) return;
    auto month = monthKeyAt(path);
    auto months = dataProvider_->sortedDateComponentKeys();
    if (!month || !months) return;
    // The workouts list has a section per month over all years, so the position in the flat key
    // list is the section there. With March 2024, January 2024 and December 2023, tapping section
    // 1, row 0 here gives section 2.
    auto found = std::find(months->begin(), months->end(), *month);
    if (found == months->end()) return;
    // The statistics can be null when the month has no entry, so the block must check them.
    selectedCellBlock_(_workoutStatisticsForIndexPath(path), UXIndexPath::indexPathForRowInSection(0, found - months->begin()));
}

// A section reload needs the same number of sections before and after, so a changed year count
// falls back to `reloadData`.
void QYWorkoutsMonthListDataSource::_reloadDataAnimated(bool animated) {
    auto table = tableView_.lock();
    const uint64_t years = yearCount();
    if (table) {
        if (!animated || years != lastDateComponentsCount_) {
            table->reloadData();
        } else if (years > 0) {
            // With three years this becomes 0, 1, 2: every section is reloaded, since the filter
            // can change any month's figures. With no years, nothing is reloaded.
            std::vector<int64_t> sections(years);
            for (uint64_t i = 0; i < years; ++i) sections[i] = int64_t(i);
            table->beginUpdates();
            table->reloadSectionsWithRowAnimation(sections, UXTableViewRowAnimation::Automatic);
            table->endUpdates();
        }
    }
    // Stored even when the table is gone, so the count matches the provider's latest years.
    lastDateComponentsCount_ = years;
}
