/*
 * Builds a settings page that lists the sources holding an authorization record for one
 * characteristic type, and lets the user switch read access for each. Loading the view fetches the
 * records, sorts their sources by name and prepares the header and footer views, which are sized
 * later, just before the view appears and after a text-size change. The table draws its rows from
 * the sorted sources and looks up the matching record for the switch state. Flipping a switch goes
 * the other way: from cell to row, to source, to record, and then to the health store.
 */
#include "health/ViewControllers/Profile/QVProfileSharingTableViewController.h"

#include <algorithm>

#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(QVProfileSharingTableViewController)

namespace {

using Self = QVProfileSharingTableViewController;

// Since this raises and never returns, the two initializers below can call it without a return
// statement of their own.
[[noreturn]] void unavailable(const char* operation) {
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", operation, "QVProfileSharingTableViewController");
}

}  // namespace

std::shared_ptr<Self> Self::initWithStyle(UXTableViewStyle) { unavailable("initWithStyle:"); }
std::shared_ptr<Self> Self::initWithLayoutNameBundle(std::optional<std::string>, std::shared_ptr<KQObject>) {
    unavailable("initWithLayoutName:bundle:");
}

// The profile must not be null, because its health store is read here. That read goes through
// `profile_`, as the `profile` parameter is empty once it has been moved from.
std::shared_ptr<Self> Self::initWithProfileCharacteristicType(std::shared_ptr<QVProfile> profile, XJObjectTypeRef characteristicType) {
    std::shared_ptr<Self> page(new Self());
    page->_initWithStyle(UXTableViewStyle::Grouped);
    page->profile_ = std::move(profile);
    page->healthStore_ = page->profile_->healthStore();
    page->characteristicType_ = std::move(characteristicType);
    return page;
}

// Searches linearly by source equality and gives null when nothing matches. Rows can't index
// `records_` directly: `sources_` is sorted on its own, so the same position may mean a different
// source in each.
std::shared_ptr<QVAuthorizationRecord> Self::recordForSource(const XJSourceRef& source) const {
    for (const auto& [s, record] : records_)
        if (s->isEqual(*source)) return record;
    return nullptr;
}

void Self::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    auto table = tableView();
    // The records must come first, because the row order is derived from them.
    records_ = _getAuthorizationRecordsForType(characteristicType_);
    sources_ = _sortedSourcesFromAuthorizationRecords(records_);
    // The title is read once here, so it has to be on the navigation item before the view loads.
    headerView_ = XJTitledIconHeaderView::initWithTitleIconName(navigationItem()->title(), "sharedata_glyph_me");
    displayType_ = profile_->displayTypeController()->displayTypeForObjectType(characteristicType_);
    // Without a display type, or with an empty summary, `footerView_` stays null and
    // `_adjustFooterHeight` does nothing.
    if (displayType_ && !displayType_->summary().empty())
        footerView_ = QVDisplayTypeDescriptionTableFooterView::initWithDisplayType(displayType_);
    table->metrics().automaticRowHeight = true;
    table->metrics().estimatedRowHeight = XJTableViewDefaultRowHeight;
    table->reloadData();
}

void Self::viewWillAppear(bool animated) {
    XJTableViewController::viewWillAppear(animated);
    lastContentSizeCategory_ = UXApplication::sharedApplication()->preferredContentSizeCategory();
    _adjustHeaderHeight();
    _adjustFooterHeight();
}

void Self::traitCollectionDidChange(const UXTraitCollection& previous) {
    XJTableViewController::traitCollectionDidChange(previous);
    const std::string category = UXApplication::sharedApplication()->preferredContentSizeCategory();
    if (lastContentSizeCategory_ == category) return;
    lastContentSizeCategory_ = category;
    // The queued block holds the page weakly, so it doesn't keep a closed page alive; it also
    // stops if the view is no longer loaded.
    std::weak_ptr<Self> weak = _self();
    KQQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self || !self->isViewLoaded()) return;
        self->tableView()->beginUpdates();
        self->_adjustHeaderHeight();
        self->_adjustFooterHeight();
        self->tableView()->endUpdates();
    });
}

void Self::_adjustHeaderHeight() {
    if (!headerView_) return;
    const GRSize size = headerView_->fittingSizeForWidth(tableView()->bounds().width());
    // The size is set before the view is handed to the table, so the table receives it at its
    // final height for the current width.
    headerView_->setBounds({0, 0, size.width, size.height});
    tableView()->setTableHeaderView(headerView_);
}

void Self::_adjustFooterHeight() {
    if (!footerView_) return;
    const double width = tableView()->bounds().width();
    footerView_->setFrame({0, 0, width, footerView_->sizeThatFits({width, 0}).height});
    tableView()->setTableFooterView(footerView_);
}

Self::Records Self::_getAuthorizationRecordsForType(const XJObjectTypeRef& type) {
    // The semaphore starts at zero, so the wait below blocks until the completion signals. Both it
    // and the answer are shared with the completion, which must run on another thread while this
    // one is blocked.
    auto semaphore = KQSemaphore::create(0);
    auto answer = std::make_shared<Records>();
    healthStore_->allAuthorizationRecordsForTypeCompletion(
        type, [semaphore, answer](std::optional<XJAuthorizationRecordsBySource> records, KQErrorRef) {
            if (records)
                for (const auto& [source, record] : *records)
                    answer->emplace_back(source, QVAuthorizationRecord::initWithInternalAuthorizationRecord(record));
            // Signalled with or without records, or the waiting thread would hang. It comes after
            // the last write to the answer, so the caller can move the list out once it wakes.
            semaphore->signal();
        });
    semaphore->wait();
    return std::move(*answer);
}

std::vector<XJSourceRef> Self::_sortedSourcesFromAuthorizationRecords(const Records& records) {
    std::vector<XJSourceRef> sources;
    for (const auto& [source, record] : records) sources.push_back(source);
    // The comparison ignores case, so "alpha" sorts before "Beta". Sources with equal names keep
    // the order they had in the records.
    std::stable_sort(sources.begin(), sources.end(), [](const XJSourceRef& a, const XJSourceRef& b) {
        return KQLocalizedCaseInsensitiveCompare(a->name(), b->name()) < 0;
    });
    return sources;
}

// With no sources there is still one row, which shows the "NONE" text; three sources give three
// rows.
int64_t Self::tableViewNumberOfRowsInSection(UXTableView&, int64_t) { return std::max<int64_t>(1, int64_t(sources_.size())); }

std::shared_ptr<UXTableViewCell> Self::tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    // Covers the placeholder row of an empty list and also guards the index used below against a
    // row out of range.
    if (sources_.empty() || path.row < 0 || size_t(path.row) >= sources_.size()) {
        auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "");
        cell->setText(QVLocalizedString("NONE"));
        cell->textLabel()->setText(cell->text());
        cell->textLabel()->setTextColor(UXColor::colorWithWhiteAlpha(0.667, 1.0));
        cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
        return cell;
    }
    const auto& source = sources_[size_t(path.row)];
    auto cell = XJSwitchTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "source");
    cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
    cell->setDelegate(_self());
    cell->setDisplayText(source->name());
    auto icon = QVIconForSource(source);
    cell->setImage(icon);
    auto record = recordForSource(source);
    // A source with no record shows as off, the same as one whose status doesn't allow reading.
    cell->setOn(record && XJAuthorizationStatusAllowsReading(record->status()));
    if (icon) {
        // Starts the separator past the icon and a margin on both sides of it: an icon 29 wide
        // with a margin of 16 gives 29 + 2 * 16 = 61.
        const double leftMargin = cell->directionalLayoutMargins().leading;
        cell->setSeparatorInset({0, icon->size().width + 2 * leftMargin, 0, 0});
    }
    return cell;
}

std::optional<std::string> Self::tableViewTitleForHeaderInSection(UXTableView&, int64_t) {
    return KQLocalizedUppercaseString(QVLocalizedString("ALLOW_READ_ACCESS_HEADER"));
}

std::optional<std::string> Self::tableViewTitleForFooterInSection(UXTableView&, int64_t) {
    const std::string name = displayType_ ? displayType_->embeddedDisplayName() : characteristicType_->xj_localizedName();
    return KQFormat(QVLocalizedString("DATA_TYPE_SHARING_EXPLANATION"), name);
}

void Self::switchCellValueChanged(XJSwitchTableViewCell& cell, bool value) {
    // The row is looked up from the cell at the time of the change; a cell that has no row, or the
    // placeholder's row, is ignored.
    auto path = tableView()->indexPathForCell(cell);
    if (!path || path->row < 0 || size_t(path->row) >= sources_.size()) return;
    const XJSourceRef source = sources_[size_t(path->row)];
    auto record = recordForSource(source);
    if (!record) return;
    // The switch governs reading only, so sharing that was both requested and allowed must
    // survive. With sharing, on gives sharing and reading and off gives sharing alone; without it,
    // on gives reading alone and off gives neither.
    const bool sharing = record->requestedSharing() && XJAuthorizationStatusAllowsSharing(record->status());
    const int64_t status = sharing ? (value ? XJAuthorizationStatusSharingAndReadingAllowed : XJAuthorizationStatusSharingAllowed)
                                   : (value ? XJAuthorizationStatusReadingAllowed : XJAuthorizationStatusNeitherAllowed);
    // The record is shared with `records_`, so a cell built later for this source shows the new
    // choice without another fetch.
    record->setStatus(status);
    // The store checks the caller's right to change access before it writes.
    healthStore_->setAuthorizationStatusesAuthorizationModesForBundleIdentifierOptionsCompletion(
        {{characteristicType_->identifier(), status}}, {}, source->bundleIdentifier(), 0,
        [type = characteristicType_](bool success, KQErrorRef error) {
            if (!success) KQLogError(XJLogAuthorization(), "Error setting authorization for %@: %{public}@", type, error);
        });
}
