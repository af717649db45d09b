/*
 * Turns the offered units into a list of rows sorted by name, and from then on works with
 * positions in that list: selectedRowIndex_ is the checked row, initialSelectedRowIndex_ the one
 * found at construction. A tap moves the first and reloads the two rows concerned. Without
 * requiresChangeConfirmation_ the tap goes straight on to _updateCurrentUnit; with it the tap only
 * switches Done, and the write waits for the alert that _doneButtonTapped shows. Both ways end at
 * the unit controller, which is handed the chosen unit.
 */
#include "health/ViewControllers/ZeroruZata/QVUnitPreferenceViewController.h"

#include <algorithm>

#include "health/Utilities/QVUtilities.h"
#include "platform/core/KQFormat.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(QVUnitPreferenceViewController)

namespace {
constexpr const char kCellIdentifier[] = "Cell";
}  // namespace

std::shared_ptr<_QVUnitPreferenceViewControllerRow> _QVUnitPreferenceViewControllerRow::initWithUnitLocalizedDisplayName(
    XJUnitRef unit, std::string name) {
    std::shared_ptr<_QVUnitPreferenceViewControllerRow> row(new _QVUnitPreferenceViewControllerRow());
    row->unit_ = std::move(unit);
    row->localizedDisplayName_ = std::move(name);
    return row;
}

// The display type and the unit controller must not be null: both are dereferenced here, even when
// units is empty.
std::shared_ptr<QVUnitPreferenceViewController> QVUnitPreferenceViewController::initWithUnitsDisplayTypeUnitController(
    const std::vector<XJUnitRef>& units, XJDisplayTypeRef displayType, std::shared_ptr<XJUnitPreferenceController> unitController) {
    std::shared_ptr<QVUnitPreferenceViewController> page(new QVUnitPreferenceViewController());
    page->_initWithStyle(UXTableViewStyle::Grouped);
    page->navigationItem()->setTitle(QVLocalizedString("UNIT"));
    page->units_ = units;
    page->displayType_ = std::move(displayType);
    page->unitController_ = std::move(unitController);
    for (const auto& unit : page->units_)
        page->rows_.push_back(_QVUnitPreferenceViewControllerRow::initWithUnitLocalizedDisplayName(
            unit, page->unitController_->localizedDisplayNameForUnit(*unit, *page->displayType_)));
    // Sorted before the search for the current unit, because the indexes kept below are row
    // positions, not positions in units_. If the units arrive named Pound, Gram and the current
    // one is Pound, the rows become Gram, Pound and both indexes become 1. Units whose names
    // compare equal keep the order they came in.
    std::stable_sort(page->rows_.begin(), page->rows_.end(), [](const auto& a, const auto& b) {
        return KQLocalizedCaseInsensitiveCompare(a->localizedDisplayName(), b->localizedDisplayName()) < 0;
    });
    // A null current unit ends the search at once; then, as when no row matches, both indexes keep
    // their default of 0.
    const XJUnitRef current = page->unitController_->unitForDisplayType(*page->displayType_);
    for (size_t i = 0; current && i < page->rows_.size(); ++i)
        if (page->rows_[i]->unit()->isEqual(*current)) {
            page->selectedRowIndex_ = page->initialSelectedRowIndex_ = int64_t(i);
            break;
        }
    // The observer gets a weak pointer, so registering does not keep the page alive. Its handler
    // only drops the cached font; the next bodyFont() call fetches one for the new text size.
    std::weak_ptr<QVUnitPreferenceViewController> weak = page;
    page->sizeObserver_ = KQNotificationCenter::defaultCenter().addObserver<QVUnitPreferenceViewController>(
        weak, UXContentSizeCategoryDidChangeNotification, nullptr, KQQueue::main(),
        [](QVUnitPreferenceViewController& self, const KQNotification&) { self.bodyFont_ = nullptr; });
    return page;
}

QVUnitPreferenceViewController::~QVUnitPreferenceViewController() { KQNotificationCenter::defaultCenter().removeObserver(sizeObserver_); }

UXFontRef QVUnitPreferenceViewController::bodyFont() {
    if (!bodyFont_) bodyFont_ = UXFont::preferredFontForTextStyle(UXFontTextStyleBody);
    return bodyFont_;
}

void QVUnitPreferenceViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    tableView()->metrics().estimatedRowHeight = 44;
}

void QVUnitPreferenceViewController::viewWillAppear(bool animated) {
    XJTableViewController::viewWillAppear(animated);
    // The flag is read each time the page is about to appear, so it has to be set before then. A
    // page that needs no confirmation keeps the title set at construction and gets no buttons.
    if (!requiresChangeConfirmation_) return;
    // The page owns the buttons and the buttons own their handlers, so a strong pointer in a
    // handler would be a cycle that never frees the page.
    std::weak_ptr<QVUnitPreferenceViewController> weak = std::static_pointer_cast<QVUnitPreferenceViewController>(shared_from_this());
    cancelButton_ = UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Cancel, [weak](UXBarButtonItem&) {
        if (auto self = weak.lock()) self->_cancelButtonTapped();
    });
    doneButton_ = UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Done, [weak](UXBarButtonItem&) {
        if (auto self = weak.lock()) self->_doneButtonTapped();
    });
    doneButton_->setEnabled(selectedRowIndex_ != initialSelectedRowIndex_);
    navigationItem()->setLeftBarButtonItemAnimated(cancelButton_, false);
    navigationItem()->setRightBarButtonItemAnimated(doneButton_, false);
    navigationItem()->setTitle(displayType_->displayName());
}

int64_t QVUnitPreferenceViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t) { return int64_t(rows_.size()); }

std::shared_ptr<UXTableViewCell> QVUnitPreferenceViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, kCellIdentifier);
    const auto& row = rows_.at(size_t(path.row));
    cell->setText(row->localizedDisplayName());
    cell->textLabel()->setText(row->localizedDisplayName());
    cell->textLabel()->setFont(bodyFont());
    cell->setAccessoryType(path.row == selectedRowIndex_ ? UXTableViewCellAccessoryType::Checkmark : UXTableViewCellAccessoryType::None);
    return cell;
}

std::optional<std::string> QVUnitPreferenceViewController::tableViewTitleForFooterInSection(UXTableView&, int64_t) {
    std::string text = displayType_->unitChangeCautionaryText();
    if (text.empty()) return std::nullopt;
    return text;
}

void QVUnitPreferenceViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
    // Tapping the checked row again stops here, so nothing is written or reloaded; the range check
    // guards the index used at the end.
    if (path.row == selectedRowIndex_ || path.row < 0 || path.row >= int64_t(rows_.size())) return;
    const int64_t previous = selectedRowIndex_;
    selectedRowIndex_ = path.row;
    // With an initial row of 1, picking row 3 enables Done, and going back to row 1 disables it
    // again. The button is null until a page that needs confirmation appears.
    if (doneButton_) doneButton_->setEnabled(selectedRowIndex_ != initialSelectedRowIndex_);
    // The checkmark is worked out from selectedRowIndex_ when a cell is made, so the index changes
    // first and both the old and the new row are reloaded; otherwise the old row would keep its
    // mark.
    table.reloadRowsAtIndexPathsWithRowAnimation({UXIndexPath::indexPathForRowInSection(previous, 0), path},
                                                 UXTableViewRowAnimation::Automatic);
    if (!requiresChangeConfirmation_) _updateCurrentUnit(rows_[size_t(selectedRowIndex_)]->unit());
}

void QVUnitPreferenceViewController::_cancelButtonTapped() { _dismissPage(); }

// The presentation that holds the page, whatever the page itself presents at the moment.
void QVUnitPreferenceViewController::_dismissPage() {
    // With a navigation controller around the page, that is what was presented, so its presenter
    // is asked to dismiss; without a presenter nothing happens.
    std::shared_ptr<UXViewController> shown = navigationController();
    if (!shown) shown = std::static_pointer_cast<UXViewController>(shared_from_this());
    if (auto presenting = shown->presentingViewController()) presenting->dismissViewControllerAnimatedCompletion(true, nullptr);
}

void QVUnitPreferenceViewController::_doneButtonTapped() {
    const auto row = rows_.at(size_t(selectedRowIndex_));
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        std::string(), KQFormat(QVLocalizedString("CONFIRM_UNIT_CHANGE %@"), row->localizedDisplayName()), UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(QVLocalizedString("CANCEL"), UXAlertActionStyle::Cancel, nullptr));
    std::weak_ptr<QVUnitPreferenceViewController> weak = std::static_pointer_cast<QVUnitPreferenceViewController>(shared_from_this());
    // The unit is captured when Done is tapped, so the alert writes the one its message names. The
    // write comes before the dismissal, and neither happens if the page is gone.
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(QVLocalizedString("CHANGE_UNITS"), UXAlertActionStyle::Default,
                                                                [weak, unit = row->unit()](UXAlertAction&) {
                                                                    auto self = weak.lock();
                                                                    if (!self) return;
                                                                    self->_updateCurrentUnit(unit);
                                                                    self->_dismissPage();
                                                                }));
    presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

void QVUnitPreferenceViewController::_updateCurrentUnit(const XJUnitRef& unit) {
    unitController_->updatePreferredUnitForDisplayType(unit, *displayType_);
}
