#include "platform/ui/UXTableView.h"

#include "platform/ui/UXLayoutFitting.h"
#include "platform/ui/UXTableViewBatchCheck.h"
#include "platform/ui/UXTableViewRowAction.h"
#include "platform/ui/UXSideState.h"
#include "platform/ui/UXTableViewHighlighting.h"
#include "platform/ui/UXTableViewMultipleSelection.h"

#include <algorithm>
#include <set>

#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "platform/ui/UXTableViewVisibleRows.h"
#include "platform/ui/UXTextLayout.h"

KQ_REGISTER_CLASS(UXTableViewCell)
KQ_REGISTER_CLASS(UXTableView)
KQ_REGISTER_CLASS(UXTableViewRowAction)

std::shared_ptr<UXTableViewCell> UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                 std::string reuseIdentifier) {
    auto cell = std::shared_ptr<UXTableViewCell>(new UXTableViewCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    return cell;
}

void UXTableViewCell::_initWithStyleReuseIdentifier(UXTableViewCellStyle style, std::string reuseIdentifier) {
    setFrame(GRRect(0, 0, 320, 44));
    style_ = style;
    reuseIdentifier_ = std::move(reuseIdentifier);
}

std::shared_ptr<UXTableView> UXTableView::initWithFrameStyle(GRRect frame, UXTableViewStyle style) {
    auto table = std::shared_ptr<UXTableView>(new UXTableView());
    table->setFrame(frame);
    table->style_ = style;
    return table;
}

void UXTableView::reloadData() {
    _enqueueCells(false);
    std::erase_if(highlighted_, [this](UXIndexPath path) { return !exists(path); });
    footers_.clear();
    headers_.clear();
    record({UXTableViewUpdate::Kind::ReloadData, {}, {}, UXTableViewRowAnimation::None});
    _snapshotCounts();
}

void UXTableView::_snapshotCounts() {
    std::vector<int64_t> counts;
    const int64_t sections = numberOfSections();
    for (int64_t section = 0; section < sections; ++section) counts.push_back(numberOfRowsInSection(section));
    knownCounts_ = std::move(counts);
}

std::optional<std::string> UXTableViewBatchInconsistency(const std::vector<int64_t>& before, const std::vector<int64_t>& after,
                                                         const std::vector<UXTableViewUpdate>& updates) {
    using Kind = UXTableViewUpdate::Kind;
    std::set<int64_t> deletedSections, insertedSections;
    std::map<int64_t, int64_t> deletedRows, insertedRows;  // by old section, by new section
    for (const auto& u : updates) {
        switch (u.kind) {
            case Kind::ReloadData: return std::nullopt;
            case Kind::DeleteSections: deletedSections.insert(u.sections.begin(), u.sections.end()); break;
            case Kind::InsertSections: insertedSections.insert(u.sections.begin(), u.sections.end()); break;
            case Kind::DeleteRows:
                for (const auto& p : u.indexPaths) ++deletedRows[p.section];
                break;
            case Kind::InsertRows:
                for (const auto& p : u.indexPaths) ++insertedRows[p.section];
                break;
            case Kind::MoveRow:
                if (u.indexPaths.size() == 2) {
                    ++deletedRows[u.indexPaths[0].section];
                    ++insertedRows[u.indexPaths[1].section];
                }
                break;
            default: break;
        }
    }
    const int64_t expectedSections = int64_t(before.size()) - int64_t(deletedSections.size()) + int64_t(insertedSections.size());
    if (expectedSections != int64_t(after.size()))
        return KQFormat("Inconsistent table update: %lld sections after, %lld before, %lld inserted, %lld deleted",
                        (long long)after.size(), (long long)before.size(), (long long)insertedSections.size(),
                        (long long)deletedSections.size());
    // Surviving old sections keep their order among the sections not inserted.
    int64_t next = 0;
    for (int64_t old = 0; old < int64_t(before.size()); ++old) {
        if (deletedSections.count(old)) continue;
        while (insertedSections.count(next)) ++next;
        const int64_t expected = before[size_t(old)] - deletedRows[old] + insertedRows[next];
        if (next >= int64_t(after.size()) || expected != after[size_t(next)])
            return KQFormat("Inconsistent table update in section %lld: %lld rows after, %lld before, %lld inserted, %lld deleted",
                            (long long)next, (long long)(next < int64_t(after.size()) ? after[size_t(next)] : 0),
                            (long long)before[size_t(old)], (long long)insertedRows[next], (long long)deletedRows[old]);
        ++next;
    }
    return std::nullopt;
}

void UXTableView::_checkChanges(size_t from) {
    if (!knownCounts_) return;
    const std::vector<int64_t> before = *knownCounts_;
    _snapshotCounts();
    const std::vector<UXTableViewUpdate> batch(updates_.begin() + std::ptrdiff_t(std::min(from, updates_.size())), updates_.end());
    if (auto problem = UXTableViewBatchInconsistency(before, *knownCounts_, batch))
        KQ_RAISE(KQInternalInconsistencyException, "%@", *problem);
}

int64_t UXTableView::numberOfSections() const {
    auto source = dataSource();
    return source ? source->numberOfSectionsInTableView(const_cast<UXTableView&>(*this)) : 0;
}

int64_t UXTableView::numberOfRowsInSection(int64_t section) const {
    auto source = dataSource();
    if (!source || section < 0 || section >= numberOfSections()) return 0;
    return source->tableViewNumberOfRowsInSection(const_cast<UXTableView&>(*this), section);
}

bool UXTableView::exists(UXIndexPath path) const {
    return path.section >= 0 && path.row >= 0 && path.row < numberOfRowsInSection(path.section);
}

std::shared_ptr<UXTableViewCell> UXTableView::cellForRowAtIndexPath(UXIndexPath path) {
    if (!knownCounts_) _snapshotCounts();
    if (!exists(path)) return nullptr;
    if (auto it = cells_.find(path); it != cells_.end()) {
        if (_isVisible(path)) return it->second;
    }
    if (!_isVisible(path)) return nullptr;
    _enqueueCells(true);
    auto cell = dataSource()->tableViewCellForRowAtIndexPath(*this, path);
    if (!cell) return cell;
    cells_[path] = cell;
    cell->_setTableView(kq::weakSelf(this).lock());
    _applyAppearanceToHeldView(*cell);
    if (const bool editing = _rowShowsEditing(path); cell->isEditing() != editing) cell->setEditingAnimated(editing, false);
    if (auto d = delegate()) d->tableViewWillDisplayCellForRowAtIndexPath(*this, *cell, path);
    return cell;
}

std::shared_ptr<UXView> UXTableView::footerViewForSection(int64_t section) {
    if (section < 0 || section >= numberOfSections()) return nullptr;
    if (auto it = footers_.find(section); it != footers_.end()) return it->second;
    auto d = delegate();
    auto view = d ? d->tableViewViewForFooterInSection(*this, section) : nullptr;
    if (view) {
        footers_[section] = view;
        _hold(*view);
    }
    return view;
}

std::shared_ptr<UXView> UXTableView::headerViewForSection(int64_t section) {
    if (section < 0 || section >= numberOfSections()) return nullptr;
    if (auto it = headers_.find(section); it != headers_.end()) return it->second;
    auto d = delegate();
    auto view = d ? d->tableViewViewForHeaderInSection(*this, section) : nullptr;
    if (view) {
        headers_[section] = view;
        _hold(*view);
    }
    return view;
}

double UXTableView::_layoutHeightForRow(UXIndexPath path) {
    const double h = heightForRowAtIndexPath(path);
    if (h != UXTableViewAutomaticDimension && h > 0) return h;
    // A row that sizes itself is as tall as its cell's content needs.
    if (h == UXTableViewAutomaticDimension)
        if (auto fitted = _fittedHeightForRowAtIndexPath(path)) return *fitted;
    // With no height of its own and no estimate, a row takes the table's row height.
    const double estimate = estimatedHeightForRowAtIndexPath(path);
    return estimate > 0 ? estimate : metrics_.rowHeight;
}

std::optional<double> UXTableView::_fittedHeightForRowAtIndexPath(UXIndexPath path) {
    const double width = bounds().width();
    if (width <= 0 || !exists(path) || measuring_.count(path)) return std::nullopt;
    if (auto known = fittedHeights_.find(path); known != fittedHeights_.end() && known->second.width == width) return known->second.height;
    std::shared_ptr<UXTableViewCell> cell;
    if (auto made = cells_.find(path); made != cells_.end()) cell = made->second;
    measuring_.insert(path);
    if (!cell && !visibleRowsOnly_) cell = cellForRowAtIndexPath(path);
    std::optional<double> height;
    if (cell) {
        const double estimate = estimatedHeightForRowAtIndexPath(path);
        cell->setFrame({0, 0, width, std::max(1.0, estimate > 0 ? estimate : metrics_.rowHeight > 0 ? metrics_.rowHeight : 44)});
        cell->layoutIfNeeded();
        const auto& content = cell->contentView();
        if (auto fitted = kq::detail::fittingHeight(*content, content->bounds().width()); fitted && *fitted > 0) height = *fitted;
    }
    measuring_.erase(path);
    fittedHeights_[path] = {width, height};
    return height;
}

namespace {
// A section's header or footer view with no height of its own is asked what fits; none: the title's room
// (such a view often shows the title).
std::optional<double> heldViewHeight(const std::shared_ptr<UXView>& view, double width) {
    if (!view) return std::nullopt;
    double height = view->frame().height();
    if (height <= 0) height = view->sizeThatFits({width, 0}).height;
    return height > 0 ? std::optional<double>(height) : std::nullopt;
}
}  // namespace

double UXTableView::headerHeightOf(int64_t section) {
    if (auto d = delegate())
        if (auto h = d->tableViewHeightForHeaderInSectionOfTable(*this, section)) return *h > 0 ? *h : 0;
    if (auto height = heldViewHeight(headerViewForSection(section), bounds().width())) return *height;
    // A titled header holds its one line of title, over the room a grouped section leaves above it.
    auto title = titleForHeaderInSection(section);
    if (!title || title->empty()) return 0;
    return style_ == UXTableViewStyle::Grouped ? kq::detail::kGroupedHeaderTitleHeight : kq::detail::kPlainHeaderTitleHeight;
}

double UXTableView::footerHeightOf(int64_t section) {
    if (auto d = delegate())
        if (auto h = d->tableViewHeightForFooterInSectionOfTable(*this, section)) return *h > 0 ? *h : 0;
    if (auto height = heldViewHeight(footerViewForSection(section), bounds().width())) return *height;
    auto title = titleForFooterInSection(section);
    if (!title || title->empty()) {
        footerTitleHeights_.erase(section);
        return 0;
    }
    const double width = bounds().width();
    auto& known = footerTitleHeights_[section];
    if (known.title != *title || known.width != width || known.height <= 0) {
        const UXFontRef font = kq::detail::tableFooterTitleFont();
        const size_t lines = std::max<size_t>(1, UXBreakTextIntoLines(*title, font, std::max(1.0, width - 2 * kq::detail::kTableTitleInset)).size());
        known = {*title, width, double(lines) * font->lineHeight() + 2 * kq::detail::kTableFooterTitlePadding};
    }
    return known.height;
}

double UXTableView::tableHeaderHeight() const {
    return tableHeaderView_ ? std::max(0.0, double(tableHeaderView_->frame().height())) : 0;
}

double UXTableView::sectionTop(int64_t section) {
    double y = tableHeaderHeight();
    for (int64_t s = 0; s < section && s < numberOfSections(); ++s) {
        y += headerHeightOf(s);
        for (int64_t row = 0; row < numberOfRowsInSection(s); ++row)
            y += _layoutHeightForRow(UXIndexPath::indexPathForRowInSection(row, s));
        y += footerHeightOf(s);
    }
    return y;
}

GRRect UXTableView::rectForRowAtIndexPath(UXIndexPath path) {
    double y = sectionTop(path.section) + headerHeightOf(path.section);
    for (int64_t row = 0; row < path.row; ++row) y += _layoutHeightForRow(UXIndexPath::indexPathForRowInSection(row, path.section));
    return GRRect(0, y, bounds().width(), _layoutHeightForRow(path));
}

GRRect UXTableView::rectForHeaderInSection(int64_t section) {
    return GRRect(0, sectionTop(section), bounds().width(), headerHeightOf(section));
}

GRRect UXTableView::rectForFooterInSection(int64_t section) {
    if (section < 0 || section >= numberOfSections()) return GRRect(0, sectionTop(section), bounds().width(), 0);
    const double height = footerHeightOf(section);
    return GRRect(0, sectionTop(section + 1) - height, bounds().width(), height);
}

GRRect UXTableView::_rectForTableHeaderView() { return GRRect(0, 0, bounds().width(), tableHeaderHeight()); }

GRRect UXTableView::_rectForTableFooterView() {
    const double height = tableFooterView_ ? std::max(0.0, double(tableFooterView_->frame().height())) : 0;
    return GRRect(0, sectionTop(numberOfSections()), bounds().width(), height);
}

std::optional<UXIndexPath> UXTableView::indexPathForRowAtPoint(GRPoint point) {
    if (point.x < 0 || point.x >= bounds().width()) return std::nullopt;
    double y = tableHeaderHeight();
    for (int64_t section = 0; section < numberOfSections(); ++section) {
        y += headerHeightOf(section);
        for (int64_t row = 0; row < numberOfRowsInSection(section); ++row) {
            const auto path = UXIndexPath::indexPathForRowInSection(row, section);
            const double h = _layoutHeightForRow(path);
            if (point.y >= y && point.y < y + h) return path;
            y += h;
        }
        y += footerHeightOf(section);
    }
    return std::nullopt;
}

std::vector<std::shared_ptr<UXTableViewRowAction>> UXTableView::_swipeTrailingActionsForRow(UXIndexPath path) {
    auto actions = _trailingActionsForRow(path);
    if (actions.empty()) return actions;
    // The swiped row shows its confirmation before the delegate hears of the swipe, so a list that turns editing
    // on for it lays that row out as swiped, not as in Edit mode.
    swipedRow_ = path;
    if (auto cell = cellForRowAtIndexPath(path)) cell->_setShowingDeleteConfirmation(true);
    if (auto d = delegate()) d->tableViewWillBeginEditingRowAtIndexPath(*this, path);
    return actions;
}

void UXTableView::_endSwipeOnRow(UXIndexPath path) {
    swipedRow_.reset();
    if (exists(path))
        if (auto cell = cellForRowAtIndexPath(path)) cell->_setShowingDeleteConfirmation(false);
    if (auto d = delegate()) d->tableViewDidEndEditingRowAtIndexPath(*this, path);
}

std::vector<std::shared_ptr<UXTableViewRowAction>> UXTableView::_trailingActionsForRow(UXIndexPath path) {
    if (!exists(path)) return {};
    if (auto d = delegate())
        if (auto actions = d->tableViewTrailingSwipeActionsForRowAtIndexPath(*this, path); !actions.empty()) return actions;
    if (_editingStyleForRow(path) != UXTableViewCellEditingStyle::Delete) return {};
    auto weak = weak_from_this();
    return {UXTableViewRowAction::rowActionWithStyleTitleHandler(
        UXTableViewRowActionStyle::Destructive, _titleForDeleteConfirmationButtonForRow(path), [weak](UXTableViewRowAction&, UXIndexPath row) {
            if (auto table = std::static_pointer_cast<UXTableView>(weak.lock())) table->_commitEditingStyle(UXTableViewCellEditingStyle::Delete, row);
        })};
}

UXTableViewCellEditingStyle UXTableView::_editingStyleForRow(UXIndexPath path) {
    auto source = dataSource();
    if (!source || !exists(path) || !source->tableViewCanEditRowAtIndexPath(*this, path)) return UXTableViewCellEditingStyle::None;
    auto d = delegate();
    return d ? d->tableViewEditingStyleForRowAtIndexPath(*this, path) : UXTableViewCellEditingStyle::Delete;
}

std::string UXTableView::_titleForDeleteConfirmationButtonForRow(UXIndexPath path) {
    if (auto d = delegate())
        if (auto title = d->tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(*this, path)) return *title;
    return "Delete";
}

std::optional<std::string> UXTableView::titleForFooterInSection(int64_t section) {
    auto source = dataSource();
    return source ? source->tableViewTitleForFooterInSection(*this, section) : std::nullopt;
}

std::optional<std::string> UXTableView::titleForHeaderInSection(int64_t section) {
    auto source = dataSource();
    return source ? source->tableViewTitleForHeaderInSection(*this, section) : std::nullopt;
}

void UXTableView::record(UXTableViewUpdate update) {
    // Made cells may now stand for other rows.
    _enqueueCells(false);
    footers_.clear();
    fittedHeights_.clear();
    const bool counts = update.kind != UXTableViewUpdate::Kind::ReloadData &&
                        update.kind != UXTableViewUpdate::Kind::ReloadRows &&
                        update.kind != UXTableViewUpdate::Kind::ReloadSections;
    updates_.push_back(std::move(update));
    updatesAnimated_.push_back(UXView::areAnimationsEnabled());
    updatesBatches_.push_back(updateDepth_ > 0 ? batchCount_ : 0);
    if (counts && updateDepth_ == 0) _checkChanges(updates_.size() - 1);
}

void UXTableView::traitCollectionDidChange(const UXTraitCollection& previous) {
    UXScrollView::traitCollectionDidChange(previous);
    if (previous.preferredContentSizeCategory == traitCollection().preferredContentSizeCategory) return;
    fittedHeights_.clear();
    setNeedsLayout();
}

void UXTableView::beginUpdates() {
    if (updateDepth_++ == 0) {
        batchStart_ = updates_.size();
        ++batchCount_;
    }
}

void UXTableView::endUpdates() {
    if (updateDepth_ == 0) return;
    // A clear of the journal inside the batch leaves nothing to check against.
    if (--updateDepth_ != 0) return;
    if (batchStart_ == updates_.size()) {
        ++remeasureCount_;
        fittedHeights_.clear();
    }
    if (batchStart_ <= updates_.size()) _checkChanges(batchStart_);
}

void UXTableView::performBatchUpdatesCompletion(const std::function<void()>& updates,
                                                std::function<void(bool)> completion) {
    beginUpdates();
    if (updates) updates();
    endUpdates();
    if (completion) completion(true);
}

void UXTableView::insertRowsAtIndexPathsWithRowAnimation(const std::vector<UXIndexPath>& paths, UXTableViewRowAnimation a) {
    record({UXTableViewUpdate::Kind::InsertRows, paths, {}, a});
}

void UXTableView::deleteRowsAtIndexPathsWithRowAnimation(const std::vector<UXIndexPath>& paths, UXTableViewRowAnimation a) {
    record({UXTableViewUpdate::Kind::DeleteRows, paths, {}, a});
}

void UXTableView::reloadRowsAtIndexPathsWithRowAnimation(const std::vector<UXIndexPath>& paths, UXTableViewRowAnimation a) {
    record({UXTableViewUpdate::Kind::ReloadRows, paths, {}, a});
}

void UXTableView::moveRowAtIndexPathToIndexPath(UXIndexPath from, UXIndexPath to) {
    record({UXTableViewUpdate::Kind::MoveRow, {from, to}, {}, UXTableViewRowAnimation::None});
}

void UXTableView::insertSectionsWithRowAnimation(const std::vector<int64_t>& sections, UXTableViewRowAnimation a) {
    record({UXTableViewUpdate::Kind::InsertSections, {}, sections, a});
}

void UXTableView::deleteSectionsWithRowAnimation(const std::vector<int64_t>& sections, UXTableViewRowAnimation a) {
    record({UXTableViewUpdate::Kind::DeleteSections, {}, sections, a});
}

void UXTableView::reloadSectionsWithRowAnimation(const std::vector<int64_t>& sections, UXTableViewRowAnimation a) {
    record({UXTableViewUpdate::Kind::ReloadSections, {}, sections, a});
}

namespace {
UXSideState<std::set<UXIndexPath>>& multipleSelections() {
    static UXSideState<std::set<UXIndexPath>> state;
    return state;
}
}  // namespace

std::vector<UXIndexPath> UXTableViewIndexPathsForSelectedRows(const UXTableView& table) {
    if (auto rows = multipleSelections().find(table); rows && !rows->empty()) return {rows->begin(), rows->end()};
    if (auto row = table.indexPathForSelectedRow()) return {*row};
    return {};
}

void UXTableView::setEditingAnimated(bool editing, bool animated) {
    if (editing_ && !editing) {
        multipleSelections().of(*this).clear();
        selected_.reset();
    }
    editing_ = editing;
    if (!editing) swipedRow_.reset();
    for (auto& [path, cell] : cells_) {
        if (!editing) cell->_setShowingDeleteConfirmation(false);
        if (const bool shows = _rowShowsEditing(path); cell->isEditing() != shows) cell->setEditingAnimated(shows, animated);
    }
}

namespace {
uint64_t cellStateMask(bool editing, bool showingDeleteConfirmation) {
    return (editing ? UXTableViewCellStateShowingEditControlMask : 0) |
           (showingDeleteConfirmation ? UXTableViewCellStateShowingDeleteConfirmationMask : 0);
}
}  // namespace

void UXTableViewCell::setEditingAnimated(bool editing, bool) {
    if (uint64_t next = cellStateMask(editing, showingDeleteConfirmation_); next != _stateMask()) willTransitionToState(next);
    editing_ = editing;
    setNeedsLayout();
}

uint64_t UXTableViewCell::_stateMask() const { return cellStateMask(editing_, showingDeleteConfirmation_); }

void UXTableViewCell::_setShowingDeleteConfirmation(bool showing) {
    if (uint64_t next = cellStateMask(editing_, showing); next != _stateMask()) willTransitionToState(next);
    showingDeleteConfirmation_ = showing;
}

void UXTableView::deselectRowAtIndexPathAnimated(UXIndexPath path, bool) {
    if (selected_ == path) selected_.reset();
    if (multipleSelections().find(*this)) multipleSelections().of(*this).erase(path);
}

double UXTableView::heightForRowAtIndexPath(UXIndexPath path) {
    if (auto d = delegate())
        if (auto height = d->tableViewHeightForRowAtIndexPath(*this, path)) return *height;
    return metrics_.automaticRowHeight ? UXTableViewAutomaticDimension : 0;
}

double UXTableView::estimatedHeightForRowAtIndexPath(UXIndexPath path) {
    if (auto d = delegate())
        if (auto height = d->tableViewEstimatedHeightForRowAtIndexPath(*this, path)) return *height;
    return metrics_.estimatedRowHeight;
}

std::optional<UXIndexPath> UXTableView::indexPathForCell(const UXTableViewCell& cell) const {
    for (const auto& [path, made] : cells_)
        if (made.get() == &cell) return path;
    return std::nullopt;
}

bool UXTableView::_tapAccessoryButton(UXIndexPath path) {
    auto cell = exists(path) ? cellForRowAtIndexPath(path) : nullptr;
    if (!cell || !cell->_showsDetailButton()) return false;
    if (auto d = delegate()) d->tableViewAccessoryButtonTappedForRowWithIndexPath(*this, path);
    return true;
}

namespace {
// The row a finger rests on, between its press and its lift, and whether the press highlighted it (a
// row shown highlighted before, the focused row of a hardware-driven screen, stays so).
struct PressedRow {
    UXIndexPath path;
    bool highlightedByPress = false;
};
UXSideState<std::optional<PressedRow>>& pressedRows() {
    static UXSideState<std::optional<PressedRow>> state;
    return state;
}

UXTableViewHighlightDelegate* highlightDelegate(const std::shared_ptr<UXTableViewDelegate>& delegate) {
    return dynamic_cast<UXTableViewHighlightDelegate*>(delegate.get());
}

// The finger leaves the row it rested on: the row unhighlights.
void releasePress(UXTableView& table) {
    auto& pressed = pressedRows().of(table);
    if (!pressed) return;
    const PressedRow row = *pressed;
    const UXIndexPath path = row.path;
    pressed.reset();
    if (row.highlightedByPress) table._unhighlightRowAtIndexPathAnimated(path, false);
    auto d = table.delegate();
    if (auto* h = highlightDelegate(d)) h->tableViewDidUnhighlightRowAtIndexPath(table, path);
}
}  // namespace

bool UXTableViewPressRow(UXTableView& table, UXIndexPath path) {
    releasePress(table);
    if (path.section < 0 || path.section >= table.numberOfSections() || path.row < 0 || path.row >= table.numberOfRowsInSection(path.section) ||
        !table.allowsSelection())
        return false;
    auto d = table.delegate();
    auto* h = highlightDelegate(d);
    if (h && !h->tableViewShouldHighlightRowAtIndexPath(table, path)) return false;
    const auto shown = table._indexPathsForHighlightedRows();
    const bool highlightedByPress = std::find(shown.begin(), shown.end(), path) == shown.end();
    table._highlightRowAtIndexPathAnimatedScrollPosition(path, false, 0);
    pressedRows().of(table) = PressedRow{path, highlightedByPress};
    if (h) h->tableViewDidHighlightRowAtIndexPath(table, path);
    return true;
}

bool UXTableViewLiftRow(UXTableView& table) {
    const auto* pressed = pressedRows().find(table);
    if (!pressed || !*pressed) return false;
    return table._selectRow((*pressed)->path);
}

bool UXTableView::_selectRow(UXIndexPath path) {
    if (!exists(path) || !allowsSelection_) return false;
    // A tap is a press and its lift: the finger goes down here unless it already rests on the row.
    const auto* pressed = pressedRows().find(*this);
    if ((!pressed || !*pressed || (*pressed)->path != path) && !UXTableViewPressRow(*this, path)) return false;
    releasePress(*this);
    auto d = delegate();
    if (d) {
        auto chosen = d->tableViewWillSelectRowAtIndexPath(*this, path);
        if (!chosen || !exists(*chosen)) return false;
        path = *chosen;
    }
    if (editing_ && allowsMultipleSelectionDuringEditing_) {
        auto& rows = multipleSelections().of(*this);
        if (rows.erase(path)) {
            if (selected_ == path) selected_ = rows.empty() ? std::nullopt : std::optional(*rows.rbegin());
            if (auto deselection = dynamic_cast<UXTableViewDeselectionDelegate*>(d.get()))
                deselection->tableViewDidDeselectRowAtIndexPath(*this, path);
            return true;
        }
        rows.insert(path);
    }
    selected_ = path;
    if (d) d->tableViewDidSelectRowAtIndexPath(*this, path);
    return true;
}

bool UXTableView::_commitEditingStyle(UXTableViewCellEditingStyle style, UXIndexPath path) {
    if (style == UXTableViewCellEditingStyle::None || _editingStyleForRow(path) != style) return false;
    dataSource()->tableViewCommitEditingStyleForRowAtIndexPath(*this, style, path);
    return true;
}

bool UXTableView::_tapEditControl(UXIndexPath path) {
    if (!editing_) return false;
    switch (_editingStyleForRow(path)) {
    case UXTableViewCellEditingStyle::None: return false;
    case UXTableViewCellEditingStyle::Insert: return _commitEditingStyle(UXTableViewCellEditingStyle::Insert, path);
    case UXTableViewCellEditingStyle::Delete: break;
    }
    auto cell = cellForRowAtIndexPath(path);
    if (!cell) return false;
    cell->_setShowingDeleteConfirmation(true);
    return true;
}

bool UXTableView::_tapDeleteConfirmationButton(UXIndexPath path) {
    auto cell = exists(path) ? cellForRowAtIndexPath(path) : nullptr;
    if (!cell || !cell->showingDeleteConfirmation()) return false;
    cell->_setShowingDeleteConfirmation(false);
    return _commitEditingStyle(UXTableViewCellEditingStyle::Delete, path);
}

bool UXTableView::_moveRow(UXIndexPath from, UXIndexPath proposed) {
    auto source = dataSource();
    if (!source || !exists(from) || !source->tableViewCanMoveRowAtIndexPath(*this, from)) return false;
    UXIndexPath target = proposed;
    if (auto d = delegate()) target = d->tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(*this, from, proposed);
    source->tableViewMoveRowAtIndexPathToIndexPath(*this, from, target);
    return true;
}

bool UXTableView::_isVisible(UXIndexPath path) const {
    if (!visibleRowsOnly_) return true;
    const GRRect rect = const_cast<UXTableView*>(this)->rectForRowAtIndexPath(path);
    const double top = bounds().y(), bottom = bounds().maxY();
    // A row of no height is shown where it starts.
    const bool belowTop = rect.height() > 0 ? rect.maxY() > top : rect.y() >= top;
    return belowTop && rect.y() < bottom;
}

void UXTableView::_enqueueCells(bool onlyOffScreen) {
    std::vector<std::pair<UXIndexPath, std::shared_ptr<UXTableViewCell>>> ended;
    for (auto it = cells_.begin(); it != cells_.end();) {
        if (onlyOffScreen && (!exists(it->first) || _isVisible(it->first))) {
            ++it;
            continue;
        }
        if (visibleRowsOnly_) reusableCells_[it->second->reuseIdentifier()].push_back(it->second);
        ended.emplace_back(it->first, it->second);
        it = cells_.erase(it);
    }
    // Told once the table is consistent again, as the delegate may ask it for rows.
    if (auto d = delegate())
        for (const auto& [path, cell] : ended) d->tableViewDidEndDisplayingCellForRowAtIndexPath(*this, *cell, path);
}

void UXTableView::_scrollToContentOffset(GRPoint offset) {
    setContentOffset(offset);
    _layoutVisibleRows();
}

void UXTableView::_layoutVisibleRows() {
    for (const auto& path : indexPathsForVisibleRows()) cellForRowAtIndexPath(path);
}

void UXTableView::_highlightRowAtIndexPathAnimatedScrollPosition(UXIndexPath path, bool animated, int64_t position) {
    (void)animated, (void)position;
    if (!exists(path) || std::find(highlighted_.begin(), highlighted_.end(), path) != highlighted_.end()) return;
    highlighted_.push_back(path);
}

void UXTableView::_unhighlightRowAtIndexPathAnimated(UXIndexPath path, bool animated) {
    (void)animated;
    std::erase(highlighted_, path);
}

bool UXTableView::_highlightFirstVisibleRowIfAppropriate() {
    if (!highlighted_.empty()) return false;
    auto visible = indexPathsForVisibleRows();
    if (visible.empty()) return false;
    highlighted_.push_back(visible.front());
    return true;
}
