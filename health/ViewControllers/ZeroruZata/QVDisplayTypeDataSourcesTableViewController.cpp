/*
 * Drives one table from three asynchronous answers: the preferred source order, the sources a
 * query finds and the authorization records. Each appearance of the page, and each activation of
 * the app once the view has loaded, asks again and merges the answers into the member lists on the
 * main queue. The merge order matters, because the sources are filtered against the records and
 * the order against the filtered sources. Access changes show at once, go to the store, and are
 * rolled back if the write fails. A dragged order stays in memory until editing ends.
 */
#include "health/ViewControllers/ZeroruZata/QVDisplayTypeDataSourcesTableViewController.h"

#include <algorithm>

#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/DataLists/QVDataListViewController.h"
#include "health/ViewControllers/DataLists/QVDataListViewControllerDataProvider.h"
#include "health/Views/TableView Cells/QVDataProviderTableViewCell.h"
#include "health/Views/TableView Cells/QVSpinnerTableViewCell.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQException.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/healthinterface/XJErrorTableViewCell.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJSourceAuthorization.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJQuery.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"

namespace {
// Section numbers of the table. They must stay 0 and 1, in step with the count of 2 that
// numberOfSectionsInTableView returns.
constexpr int64_t kReaders = 0;
constexpr int64_t kWriters = 1;
constexpr double kSharingRowsEditingSeconds = 0.25;

using Self = QVDisplayTypeDataSourcesTableViewController;

// The noreturn mark lets the two factories below end without a return statement.
[[noreturn]] void unavailable(const char* operation) {
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", operation, "QVDisplayTypeDataSourcesTableViewController");
}

// Sources are matched with isEqual and not by pointer, so an entry kept from an earlier load still
// matches its counterpart in a later answer.
bool contains(const std::vector<XJSourceRef>& list, const XJSourceRef& source) {
    return std::any_of(list.begin(), list.end(), [&](const XJSourceRef& s) { return s->isEqual(*source); });
}
// Drops every equal entry and does nothing when there is none, so callers need not check first.
void remove(std::vector<XJSourceRef>& list, const XJSourceRef& source) {
    std::erase_if(list, [&](const XJSourceRef& s) { return s->isEqual(*source); });
}
// The sizes are compared first because this form of std::equal reads as many elements from b as a
// has, and would run past the end of a shorter b.
bool sameOrder(const std::vector<XJSourceRef>& a, const std::vector<XJSourceRef>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) { return x->isEqual(*y); });
}

// The three answers, gathered on the main queue; the completion runs after the last.
struct LoadState {
    // An empty optional means that the answer is still due, while an empty list is an answer. The
    // difference lets the load finish when a source list comes back empty or failed.
    std::optional<std::vector<XJSourceRef>> ordered, writers;
    std::optional<Self::Records> records;
};
}  // namespace

KQ_REGISTER_CLASS(QVDisplayTypeDataSourcesTableViewController)

std::shared_ptr<Self> Self::initWithStyle(UXTableViewStyle) { unavailable("initWithStyle:"); }
std::shared_ptr<Self> Self::initWithLayoutNameBundle(std::optional<std::string>, std::shared_ptr<KQObject>) {
    unavailable("initWithLayoutName:bundle:");
}

std::shared_ptr<Self> Self::initWithDisplayTypeDisplayCategorySourceOrderControllerProfile(
    XJDisplayTypeRef displayType, XJDisplayCategoryRef displayCategory, std::shared_ptr<QVSourceOrderController> sourceOrderController,
    std::shared_ptr<QVProfile> profile) {
    // Plain new is used because the constructor is protected, out of reach of std::make_shared.
    std::shared_ptr<Self> page(new Self());
    page->_initWithStyle(UXTableViewStyle::Grouped);
    page->displayType_ = std::move(displayType);
    page->displayCategory_ = std::move(displayCategory);
    page->sourceOrderController_ = std::move(sourceOrderController);
    page->profile_ = std::move(profile);
    // The profile must not be null, since it is dereferenced here.
    page->healthStore_ = page->profile_->healthStore();
    page->navigationItem()->setTitle(XJHealthFrameworkLocalizedString("SHARE_DATA_TITLE"));
    return page;
}

Self::~QVDisplayTypeDataSourcesTableViewController() { KQNotificationCenter::defaultCenter().removeObserver(activeObserver_); }

const std::shared_ptr<UXBarButtonItem>& Self::editButtonItem() {
    if (!editButtonItem_) {
        // The page owns the button and the button owns this action, so a strong capture would form
        // a cycle and keep both alive.
        std::weak_ptr<Self> weak = _self();
        editButtonItem_ = UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Edit, [weak](UXBarButtonItem&) {
            if (auto self = weak.lock()) self->setEditingAnimated(!self->editing_, true);
        });
    }
    return editButtonItem_;
}

// Linear search by isEqual, as the records are a list of pairs and not a keyed map. Returns null
// for a source without a record, which callers have to handle.
std::shared_ptr<QVAuthorizationRecord> Self::recordForSource(const XJSourceRef& source) const {
    for (const auto& [s, record] : authorizationRecordsBySource_)
        if (s->isEqual(*source)) return record;
    return nullptr;
}

void Self::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    auto table = tableView();
    // Rows for which tableViewHeightForRowAtIndexPath gives no value get their height from their
    // own cell.
    table->metrics().automaticRowHeight = true;
    table->metrics().estimatedRowHeight = XJTableViewDefaultRowHeight;
    // Tapping a row during editing switches its write access, which works only if rows stay
    // selectable in that mode.
    table->setAllowsSelectionDuringEditing(true);
    // Built before the first appearance, because viewWillAppear and the refresh use the header
    // view without a null check.
    headerView_ = XJTitledIconHeaderView::initWithTitleIconName(displayType_->displayName(), displayType_->shareIcon());
    // Access may be changed elsewhere while the app is inactive, so becoming active triggers the
    // same refresh as appearing. The token is kept for the destructor, which removes the observer.
    activeObserver_ = KQNotificationCenter::defaultCenter().addObserver<Self>(
        _self(), UXApplicationDidBecomeActiveNotification, nullptr, KQQueue::main(),
        [](Self& self, const KQNotification&) { self.applicationDidBecomeActive(); });
}

void Self::viewWillAppear(bool animated) {
    XJTableViewController::viewWillAppear(animated);
    auto table = tableView();
    // The header is measured at the table's current width and given its frame before the table
    // receives it. This is repeated on each appearance, so a changed width is picked up.
    const GRSize size = headerView_->fittingSizeForWidth(table->bounds().width());
    headerView_->setFrame({0, 0, size.width, size.height});
    table->setTableHeaderView(headerView_);
    _gatherDataAndRefreshUI();
}

void Self::_gatherDataAndRefreshUI() {
    // The load can outlast the page. With a weak pointer a late answer finds nothing to update
    // instead of keeping the page alive.
    std::weak_ptr<Self> weak = _self();
    _loadDataWithCompletion([weak](std::vector<XJSourceRef> ordered, std::vector<XJSourceRef> writers, std::vector<XJSourceRef> readers,
                                   Records records) {
        auto self = weak.lock();
        if (!self) return;
        // Answers that arrive while the table is off screen are dropped whole, leaving the lists
        // and isLoaded_ as they were. The next appearance gathers again.
        if (!self->isViewLoaded() || !self->tableView()->window()) {
            KQLogDefault(XJLogQuillmere(), "QVDisplayTypeDataSourcesTableViewController has been removed, not updating UI");
            return;
        }
        // The old value is saved because it selects the refresh below. The flag must be set before
        // the rows are counted, as tableViewNumberOfRowsInSection reports 1 until then.
        const bool wasLoaded = self->isLoaded_;
        self->isLoaded_ = true;
        self->dataProviderSourcesOrdered_ = std::move(ordered);
        // The records go in before the lists are merged, because both the source filter and the
        // enabled test of the sort look them up.
        self->authorizationRecordsBySource_ = std::move(records);
        self->_updateDataProviderSourcesFromArray(writers);
        self->_sortDataProviderSources();
        self->_updateSharingSourcesFromArray(readers);
        // The Edit button appears only if this display type permits reordering and there is at
        // least one source to order.
        const bool editable = !self->displayType_->disallowsSourceReordering() && !self->dataProviderSourcesOrdered_.empty();
        self->navigationItem()->setRightBarButtonItemAnimated(editable ? self->editButtonItem() : nullptr, false);
        self->headerView_->setTitle(self->displayType_->displayName());
        auto table = self->tableView();
        // Later loads replace rows that may have changed in any way, so the whole table is
        // reloaded. Only the first load animates from the spinners to the content.
        if (wasLoaded) {
            table->reloadData();
        } else {
            table->beginUpdates();
            for (int64_t section : {kReaders, kWriters}) {
                // Before the first load each section holds one spinner row. That row is reloaded
                // in place and the remaining ones are inserted: with 3 readers, row 0 is reloaded
                // and rows 1 and 2 are added, giving the 3 rows the data source now reports. An
                // empty section still has 1 row, so nothing is inserted.
                table->reloadRowsAtIndexPathsWithRowAnimation({{section, 0}}, UXTableViewRowAnimation::Fade);
                const int64_t rows = self->tableViewNumberOfRowsInSection(*table, section);
                if (rows >= 2)
                    table->insertRowsAtIndexPathsWithRowAnimation(_createIndexPathsWithSectionStartingRowNumIndices(section, 1, rows - 1),
                                                                  UXTableViewRowAnimation::Fade);
            }
            table->endUpdates();
        }
        // Switches the table itself off and on again, so the fresh rows take up the current
        // editing state. It bypasses the page's own setEditingAnimated, which would compare the
        // order, perhaps write it, and discard the snapshot.
        table->setEditingAnimated(false, false);
        table->setEditingAnimated(self->editing_, false);
    });
}

void Self::_loadDataWithCompletion(LoadCompletion completion) {
    // Shared by the three callbacks and kept alive by them. Its fields are set and read only on
    // the main queue, so no lock is needed.
    auto state = std::make_shared<LoadState>();
    auto store = healthStore_;
    // Runs on the main queue after each answer; acts once all three are in.
    auto combine = [state, store, completion] {
        // The answers may come in any order. The first two calls return here and the one that
        // fills the last gap goes on.
        if (!state->ordered || !state->writers || !state->records) return;
        // Writers are the sources found by the query plus those whose record shows a request to
        // share. A source in both groups appears twice here; _updateDataProviderSourcesFromArray
        // adds it once.
        std::vector<XJSourceRef> writers = *state->writers;
        std::vector<XJSourceRef> candidates;
        for (const auto& [source, record] : *state->records) {
            if (record->requestedReading()) candidates.push_back(source);
            if (record->requestedSharing()) writers.push_back(source);
        }
        // Readers are narrowed to the app sources that require authorization, as the read switches
        // work on authorization records.
        completion(*state->ordered, writers, xj_appSourcesRequiringAuthorizationFromSources(*store, candidates), *state->records);
    };
    sourceOrderController_->getOrderedSourcesForDataTypeWithCompletion(
        displayType_->sampleType(), [state, combine](std::optional<std::vector<XJSourceRef>> ordered, const XJObjectTypeRef&) {
            // A missing order becomes an empty list, so combine still sees an answer and the
            // sources are later appended in the order they were found.
            KQQueue::main()->async([state, combine, ordered = ordered.value_or(std::vector<XJSourceRef>{})] {
                state->ordered = ordered;
                combine();
            });
        });
    auto query = XJSourceQuery::initWithSampleTypeSamplePredicateCompletionHandler(
        displayType_->recordSampleType(), std::nullopt,
        [state, combine](const std::shared_ptr<XJSourceQuery>&, std::optional<std::vector<XJSourceRef>> sources, KQErrorRef error) {
            // An error is logged but does not stop the load: the page then lists only the sources
            // known from the records.
            if (error) KQLogError(XJLogQuillmere(), "Error fetching source query: %{public}@", error);
            KQQueue::main()->async([state, combine, sources = sources.value_or(std::vector<XJSourceRef>{})] {
                state->writers = sources;
                combine();
            });
        });
    healthStore_->executeQuery(query);
    healthStore_->allAuthorizationRecordsForTypeCompletion(
        displayType_->objectType(), [state, combine](std::optional<XJAuthorizationRecordsBySource> records, KQErrorRef error) {
            if (error) KQLogError(XJLogQuillmere(), "Error fetching authorization records: %{public}@", error);
            // The records are wrapped before the hop to the main queue, and only the finished list
            // is stored in the shared state. A failure yields an empty list here too.
            Records wrapped;
            for (const auto& [source, record] : records.value_or(XJAuthorizationRecordsBySource{}))
                wrapped.emplace_back(source, QVAuthorizationRecord::initWithInternalAuthorizationRecord(record));
            KQQueue::main()->async([state, combine, wrapped = std::move(wrapped)] {
                state->records = wrapped;
                combine();
            });
        });
}

std::vector<UXIndexPath> Self::_createIndexPathsWithSectionStartingRowNumIndices(int64_t section, int64_t startingRow, int64_t count) {
    std::vector<UXIndexPath> paths;
    // For section 1, starting row 1 and count 2 this gives rows 1 and 2 of section 1. A count of
    // zero gives an empty list.
    for (int64_t i = 0; i < count; ++i) paths.push_back({section, startingRow + i});
    return paths;
}

void Self::_updateDataProviderSourcesFromArray(const std::vector<XJSourceRef>& writers) {
    // A source already listed stays if it is still a writer or has a record. One that has neither
    // is dropped.
    std::erase_if(dataProviderSources_, [&](const XJSourceRef& s) { return !contains(writers, s) && !recordForSource(s); });
    for (const auto& writer : writers)
        if (!contains(dataProviderSources_, writer)) dataProviderSources_.push_back(writer);
}

void Self::_updateSharingSourcesFromArray(const std::vector<XJSourceRef>& readers) {
    // Readers already listed are kept and new ones are added once. The list is then sorted by
    // name, ignoring case, and equal names keep their relative order.
    for (const auto& reader : readers)
        if (!contains(sharingSources_, reader)) sharingSources_.push_back(reader);
    std::stable_sort(sharingSources_.begin(), sharingSources_.end(),
                     [](const auto& a, const auto& b) { return KQLocalizedCaseInsensitiveCompare(a->name(), b->name()) < 0; });
}

void Self::_sortDataProviderSources() {
    // Reconciles the order with the current sources in three steps: drop those no longer listed,
    // append the new ones, then move the enabled ones to the front. For example, with A disabled,
    // an order of A, B, C and a new enabled source D becomes A, B, C, D and then B, C, D, A.
    std::erase_if(dataProviderSourcesOrdered_, [&](const XJSourceRef& s) { return !contains(dataProviderSources_, s); });
    for (const auto& source : dataProviderSources_)
        if (!contains(dataProviderSourcesOrdered_, source)) dataProviderSourcesOrdered_.push_back(source);
    // The partition is stable, so the user's priority survives within the enabled group and within
    // the disabled group.
    std::stable_partition(dataProviderSourcesOrdered_.begin(), dataProviderSourcesOrdered_.end(),
                          [&](const XJSourceRef& s) { return _sourceIsEnabled(s); });
}

// Hands over the full list, disabled sources included, so they keep a place in the stored order.
void Self::_updateOrderedSources() { sourceOrderController_->setOrderedSourcesDataType(dataProviderSourcesOrdered_, displayType_->objectType()); }

bool Self::_sourceIsEnabled(const XJSourceRef& source) const {
    // The checks run from the most recent knowledge to the most general: a toggle still being
    // written wins over the record, and the record over the default. Without a pending toggle or a
    // record that allows sharing, a source counts as enabled only if it needs no authorization.
    if (contains(sourcesPendingToggleOn_, source)) return true;
    if (contains(sourcesPendingToggleOff_, source)) return false;
    if (auto record = recordForSource(source); record && XJAuthorizationStatusAllowsSharing(record->status())) return true;
    return !XJSourceRequiresAuthorization(*source);
}

void Self::_willDisableSource(const XJSourceRef& source) {
    // Leaving the opposite list first keeps a source in at most one of the two, so a quick off and
    // on ends with the last choice.
    remove(sourcesPendingToggleOn_, source);
    if (!contains(sourcesPendingToggleOff_, source)) sourcesPendingToggleOff_.push_back(source);
}
void Self::_willEnableSource(const XJSourceRef& source) {
    remove(sourcesPendingToggleOff_, source);
    if (!contains(sourcesPendingToggleOn_, source)) sourcesPendingToggleOn_.push_back(source);
}
void Self::_sourceIsEnabledDidChange(const XJSourceRef& source) {
    // Called once a write has been answered, whether it succeeded or not. From then on the record
    // decides again.
    remove(sourcesPendingToggleOn_, source);
    remove(sourcesPendingToggleOff_, source);
}

void Self::setEditingAnimated(bool editing, bool animated) {
    editing_ = editing;
    if (isViewLoaded()) tableView()->setEditingAnimated(editing, animated);
    if (editButtonItem_) editButtonItem_->setTitle(editing ? "Done" : "Edit");
    // The order is written on leaving editing, so the back button is hidden until then.
    navigationItem()->setHidesBackButtonAnimated(editing, true);
    if (editing) {
        // The snapshot is taken before the sort. If sorting moves a newly disabled source behind
        // the enabled ones, that alone counts as a change and is written when editing ends.
        preEditSourcesOrdered_ = dataProviderSourcesOrdered_;
        _sortDataProviderSources();
    } else {
        // Without a snapshot there was no editing session, so nothing is written. Comparing the
        // order avoids a write when the user dragged nothing or put everything back.
        if (preEditSourcesOrdered_ && !sameOrder(*preEditSourcesOrdered_, dataProviderSourcesOrdered_)) _updateOrderedSources();
        preEditSourcesOrdered_.reset();
    }
    _applySharingRowsEditing();
}

// The read rows dim and stop taking touches while the writers are edited.
void Self::_applySharingRowsEditing() {
    // Before the first load the section holds only a spinner, so there is nothing to dim.
    if (!isViewLoaded() || !isLoaded_) return;
    auto table = tableView();
    // Entering and leaving alike, whether or not the table's own change is animated.
    UXView::animateWithDuration(kSharingRowsEditingSeconds, [&] {
        // Rows without a cell at the moment are skipped; tableViewCellForRowAtIndexPath sets their
        // opacity when it builds them. With no readers the loop does not run and the placeholder
        // row stays as it is.
        for (int64_t row = 0; row < int64_t(sharingSources_.size()); ++row)
            if (auto cell = table->cellForRowAtIndexPath({kReaders, row})) {
                cell->contentView()->setAlpha(editing_ ? 0.6 : 1.0);
                cell->setUserInteractionEnabled(!editing_);
            }
    });
}

int64_t Self::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    // One row per section for the spinner. After loading, the minimum of 1 leaves room for the
    // placeholder of an empty list.
    if (!isLoaded_) return 1;
    const size_t count = section == kReaders ? sharingSources_.size() : dataProviderSourcesOrdered_.size();
    return std::max<int64_t>(1, int64_t(count));
}

std::shared_ptr<UXTableViewCell> Self::_noneTableViewCell() {
    auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "");
    cell->setText(QVLocalizedString("NONE"));
    cell->textLabel()->setText(cell->text());
    cell->textLabel()->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
    cell->textLabel()->setTextColor(UXColor::colorWithWhiteAlpha(0.667, 1.0));
    // The placeholder stands for no source, so it must not look selectable.
    cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
    return cell;
}

std::shared_ptr<UXTableViewCell> Self::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // This comes before any list access, since the single row reported before loading has no
    // source behind it.
    if (!isLoaded_) return QVSpinnerTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default,
                                                                               QVSpinnerTableViewCell::defaultReuseIdentifier());
    if (path.section == kReaders) {
        if (sharingSources_.empty()) return _noneTableViewCell();
        const auto& reader = sharingSources_.at(size_t(path.row));
        // Built anew on each request rather than dequeued, so no switch state carries over from
        // another reader.
        auto cell = XJSwitchTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "sharing");
        cell->setDelegate(_self());
        cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
        cell->setDisplayText(reader->name());
        cell->setImage(QVIconForSource(reader));
        auto record = recordForSource(reader);
        // Without a record the switch is off, and switchCellValueChanged ignores changes to it.
        cell->setOn(record && XJAuthorizationStatusAllowsReading(record->status()));
        // Matches the dimming of _applySharingRowsEditing for rows that scroll into view during
        // editing.
        cell->contentView()->setAlpha(editing_ ? 0.6 : 1.0);
        return cell;
    }
    if (path.section == kWriters) {
        if (dataProviderSourcesOrdered_.empty()) return _noneTableViewCell();
        // These cells are reused, so _configureProviderCell has to set each property that depends
        // on the source, or a row would show remnants of another one.
        auto cell = kq::as<QVDataProviderTableViewCell>(table.dequeueReusableCellWithIdentifier("provider"));
        if (!cell) cell = QVDataProviderTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Subtitle, "provider");
        _configureProviderCell(*cell, path.row);
        return cell;
    }
    return XJErrorTableViewCell::initWithClassName("QVDisplayTypeDataSourcesTableViewController");
}

void Self::_configureProviderCell(QVDataProviderTableViewCell& cell, int64_t row) {
    const auto& writer = dataProviderSourcesOrdered_.at(size_t(row));
    // The disclosure arrow promises a data list. Activity summary rows cannot be selected, so they
    // go without it.
    cell.setAccessoryType(displayType_->isActivitySummary() ? UXTableViewCellAccessoryType::None : UXTableViewCellAccessoryType::DisclosureIndicator);
    cell.setDisplayName(writer->name());
    cell.setIconImage(QVIconForSource(writer));
    cell.setActive(_sourceIsEnabled(writer));
}

std::optional<double> Self::tableViewHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // No value means that the row sizes itself, which covers the readers, the spinner and the
    // placeholder.
    if (path.section != kWriters || path.row < 0 || size_t(path.row) >= dataProviderSourcesOrdered_.size()) return std::nullopt;
    if (!sizingProviderCell_) sizingProviderCell_ = QVDataProviderTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Subtitle, "provider");
    // The measuring cell belongs to the page and is filled exactly like the visible one, so the
    // height includes whatever an inactive source adds. It is created once and reused for all
    // rows.
    _configureProviderCell(*sizingProviderCell_, path.row);
    const double width = table.bounds().width();
    sizingProviderCell_->setFrame({0, 0, width, XJTableViewDefaultRowHeight});
    return sizingProviderCell_->sizeThatFits({width, 0}).height;
}

std::optional<std::string> Self::tableViewTitleForHeaderInSection(UXTableView&, int64_t section) {
    const char* key = section == kReaders ? (displayType_->isDocument() ? "SHARE_DATA_HEADER_CCD" : "ALLOW_READ_ACCESS_HEADER")
                                          : "DATA_SOURCES_HEADER";
    return KQLocalizedUppercaseString(QVLocalizedString(key));
}

std::optional<std::string> Self::tableViewTitleForFooterInSection(UXTableView&, int64_t section) {
    const char* key = section == kReaders ? "DATA_TYPE_SHARING_EXPLANATION" : "DATA_TYPE_PROVIDERS_EXPLANATION";
    // The localized text is a format string that receives the display name in the form meant for
    // use inside a sentence.
    return KQFormat(QVLocalizedString(key), displayType_->embeddedDisplayName());
}

bool Self::tableViewCanEditRowAtIndexPath(UXTableView&, UXIndexPath path) {
    // The empty check matters because an empty section still has its placeholder row, which must
    // not become editable.
    return path.section == kWriters && !displayType_->disallowsSourceReordering() && isLoaded_ && !dataProviderSourcesOrdered_.empty();
}

bool Self::tableViewCanMoveRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // Disabled sources cannot be dragged. The bounds check comes before the indexing in the same
    // expression and has to stay there.
    return tableViewCanEditRowAtIndexPath(table, path) && path.row < int64_t(dataProviderSourcesOrdered_.size()) &&
           _sourceIsEnabled(dataProviderSourcesOrdered_[size_t(path.row)]);
}

UXIndexPath Self::tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(UXTableView&, UXIndexPath from, UXIndexPath proposed) {
    // A drop outside the writers or onto a disabled source goes back to where it started, which
    // keeps enabled sources ahead of disabled ones. With A and B enabled and C disabled, A may go
    // to row 1, but row 2 returns it to row 0.
    if (proposed.section != kWriters || proposed.row < 0 || proposed.row >= int64_t(dataProviderSourcesOrdered_.size())) return from;
    return _sourceIsEnabled(dataProviderSourcesOrdered_[size_t(proposed.row)]) ? proposed : from;
}

void Self::tableViewMoveRowAtIndexPathToIndexPath(UXTableView&, UXIndexPath from, UXIndexPath to) {
    if (from.row < 0 || from.row >= int64_t(dataProviderSourcesOrdered_.size())) return;
    auto source = dataProviderSourcesOrdered_[size_t(from.row)];
    dataProviderSourcesOrdered_.erase(dataProviderSourcesOrdered_.begin() + from.row);
    // The target row counts positions after the removal. Moving A from row 0 to row 2 in A, B, C
    // leaves B, C, and inserting at 2 gives B, C, A. The clamp allows the size itself, which means
    // the end.
    const int64_t at = std::clamp<int64_t>(to.row, 0, int64_t(dataProviderSourcesOrdered_.size()));
    dataProviderSourcesOrdered_.insert(dataProviderSourcesOrdered_.begin() + at, source);
}

std::optional<UXIndexPath> Self::tableViewWillSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // Returning no value refuses the selection. This is what keeps readers, placeholders and
    // activity summaries out of tableViewDidSelectRowAtIndexPath, which does not check the section
    // itself.
    if (!tableViewShouldHighlightRowAtIndexPath(table, path)) return std::nullopt;
    if (path.section != kWriters || !isLoaded_ || dataProviderSourcesOrdered_.empty()) return std::nullopt;
    return path;
}

void Self::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
    if (path.row < 0 || path.row >= int64_t(dataProviderSourcesOrdered_.size())) return;
    // Copied rather than referenced, because the list can be reordered or replaced before the
    // write below is answered.
    const XJSourceRef source = dataProviderSourcesOrdered_[size_t(path.row)];
    if (!editing_) {
        auto provider = qv_listViewControllerDataProviderWithProfileUnitController(displayType_, profile_, profile_->unitController());
        if (!provider) return;
        // Restricts the list to samples of the tapped source before the controller is created with
        // this provider.
        provider->setDefaultQueryPredicate(XJQuery::predicateForObjectsFromSource(*source));
        auto list = QVDataListViewController::initWithDisplayTypeProfileDataProvider(displayType_, profile_, provider);
        list->navigationItem()->setTitle(source->name());
        if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(list, true);
        return;
    }
    // Sources that need no authorization have no write access to switch, so a tap during editing
    // does nothing.
    if (!XJSourceRequiresAuthorization(*source)) return;
    auto cell = kq::as<QVDataProviderTableViewCell>(table.cellForRowAtIndexPath(path));
    // The tap reverses what the user sees, so the visible cell decides, with the computed state as
    // fallback when there is no cell.
    const bool switchingOff = cell ? cell->isActive() : _sourceIsEnabled(source);
    auto record = recordForSource(source);
    // One status value covers both directions, so the read permission has to be carried over. A
    // source allowed both goes to reading only when switched off, and back to both when switched
    // on again.
    const bool keepsReading = record && record->requestedReading() && XJAuthorizationStatusAllowsReading(record->status());
    int64_t status;
    if (switchingOff) {
        _willDisableSource(source);
        status = keepsReading ? XJAuthorizationStatusReadingAllowed : XJAuthorizationStatusNeitherAllowed;
    } else {
        _willEnableSource(source);
        status = keepsReading ? XJAuthorizationStatusSharingAndReadingAllowed : XJAuthorizationStatusSharingAllowed;
    }
    // The pending lists already hold the new choice, so the reloaded row shows it without waiting
    // for the store.
    table.reloadRowsAtIndexPathsWithRowAnimation({path}, UXTableViewRowAnimation::Fade);
    // Read before the record is overwritten, since it is the value to return to on failure.
    const int64_t previous = record ? record->status() : XJAuthorizationStatusNotDetermined;
    if (record) record->setStatus(status);
    std::weak_ptr<Self> weak = _self();
    _writeStatusForSource(source, status, [weak, source, record, previous, path](bool success) {
        auto self = weak.lock();
        if (!self) return;
        // The pending entry goes first on success and failure alike. Otherwise the reload after a
        // failed write would still show the attempted state.
        self->_sourceIsEnabledDidChange(source);
        if (success) return;
        if (record) record->setStatus(previous);
        if (self->isViewLoaded()) self->tableView()->reloadRowsAtIndexPathsWithRowAnimation({path}, UXTableViewRowAnimation::Fade);
    });
}

void Self::switchCellValueChanged(XJSwitchTableViewCell& cell, bool value) {
    // The cell carries no reader of its own, so the row is looked up from its position in the
    // table. A cell that is no longer in the table is ignored.
    auto path = tableView()->indexPathForCell(cell);
    if (!path || path->section != kReaders || path->row >= int64_t(sharingSources_.size())) return;
    const XJSourceRef reader = sharingSources_[size_t(path->row)];
    auto record = recordForSource(reader);
    if (!record) return;
    const int64_t previous = record->status();
    // Only the read half changes; the write half is taken from the old status. If sharing was
    // allowed and the switch goes off, the result allows sharing without reading.
    const int64_t status = XJInternalAuthorizationStatusMake(XJAuthorizationStatusAllowsSharing(previous), value);
    record->setStatus(status);
    std::weak_ptr<Self> weak = _self();
    _writeStatusForSource(reader, status, [weak, record, previous, row = *path](bool success) {
        auto self = weak.lock();
        if (!self || success) return;
        // A failed write leaves the switch and the record as they were before.
        record->setStatus(previous);
        if (self->isViewLoaded()) self->tableView()->reloadRowsAtIndexPathsWithRowAnimation({row}, UXTableViewRowAnimation::Fade);
    });
}

// The store checks the caller's right to change access before it writes.
void Self::_writeStatusForSource(const XJSourceRef& source, int64_t status, std::function<void(bool success)> done) {
    // Only this display type's entry is sent, under its object type identifier.
    std::map<std::string, int64_t> statuses{{displayType_->objectType()->identifier(), status}};
    healthStore_->setAuthorizationStatusesAuthorizationModesForBundleIdentifierOptionsCompletion(
        statuses, {}, source->bundleIdentifier(), 0, [done](bool success, KQErrorRef error) {
            if (!success) KQLogError(XJLogLegacy(), "Error saving sharing state: %@", error);
            // The callers touch the page and its table in done, so the answer is moved to the main
            // queue first.
            KQQueue::main()->async([done, success] { done(success); });
        });
}
