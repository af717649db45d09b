/*
 * Shows a list of filter choices with a checkmark on the current one and tells a delegate what the
 * user did. The workout factory turns names and keys into items, finds the marked one and wraps
 * the picker in a navigation controller. loadView then builds the table, viewDidLoad the title and
 * Done button, and the table callbacks draw rows from the item list and the marked index. A tap
 * moves that index before the delegate is told. When the view disappears, a presentation that is
 * still standing is taken down.
 */
#include "fitness/workouts/QYFilterPickerViewController.h"

#include "fitness/shell/FitnessTextHelpers.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(QYFilterPickerItem)
KQ_REGISTER_CLASS(QYFilterPickerViewController)

std::shared_ptr<QYFilterPickerItem> QYFilterPickerItem::initWithTitleAssociatedObject(std::string title,
                                                                                     std::shared_ptr<KQObject> associatedObject) {
    // The constructor is protected, so std::make_shared could not call it; the member function can
    // use new itself.
    auto item = std::shared_ptr<QYFilterPickerItem>(new QYFilterPickerItem());
    item->title_ = std::move(title);
    item->associatedObject_ = std::move(associatedObject);
    return item;
}

std::shared_ptr<UXNavigationController>
QYFilterPickerViewController::createFilterViewControllerStackForWorkoutsWithWorkoutNamesWorkoutTypeKeysCurrentlySelectedKeyDelegate(
    const std::vector<std::string>& workoutNames, const std::vector<QYWorkoutTypeKeyRef>& workoutTypeKeys,
    const QYWorkoutTypeKeyRef& currentlySelectedKey, std::weak_ptr<QYFilterPickerDelegate> delegate) {
    std::vector<std::shared_ptr<QYFilterPickerItem>> items;
    std::shared_ptr<QYFilterPickerItem> marked;
    // Stops at the end of the shorter list: three names with two keys give two items, and neither
    // vector is read past its end.
    for (size_t i = 0; i < workoutNames.size() && i < workoutTypeKeys.size(); ++i) {
        const auto& key = workoutTypeKeys[i];
        auto item = QYFilterPickerItem::initWithTitleAssociatedObject(
            workoutNames[i], std::const_pointer_cast<QYWorkoutTypeKey>(key));
        // The item has to be remembered before the next line moves the pointer into the list.
        if (currentlySelectedKey && key && currentlySelectedKey->isEqual(*key)) marked = item;
        items.push_back(std::move(item));
    }
    // The first item is the fallback for a nil key alone. A key that matches no item leaves marked
    // empty, and the list then opens without a checkmark.
    if (!currentlySelectedKey && !items.empty()) marked = items.front();
    // Moving the list leaves marked valid, as it shares ownership of its item, and the initializer
    // finds it again by pointer. Passing no title selects the localized workout filter title in
    // viewDidLoad.
    auto picker = initWithFilterItemsCurrentlySelectedItemTitle(std::move(items), marked, std::nullopt);
    picker->setDelegate(std::move(delegate));
    return UXNavigationController::initWithRootViewController(picker);
}

std::shared_ptr<QYFilterPickerViewController> QYFilterPickerViewController::initWithFilterItemsCurrentlySelectedItemTitle(
    std::vector<std::shared_ptr<QYFilterPickerItem>> filterItems,
    const std::shared_ptr<QYFilterPickerItem>& currentlySelectedItem, std::optional<std::string> title) {
    auto picker = std::shared_ptr<QYFilterPickerViewController>(new QYFilterPickerViewController());
    picker->_initWithLayoutNameBundle(std::nullopt, nullptr);
    picker->filterItems_ = std::move(filterItems);
    picker->title_ = std::move(title);
    // A null item skips the search, and an item that is not in the list runs through it without a
    // match. In both cases the index stays kNotFound.
    for (size_t i = 0; currentlySelectedItem && i < picker->filterItems_.size(); ++i)
        if (picker->filterItems_[i] == currentlySelectedItem) {
            picker->indexOfCurrentlySelectedItem_ = int64_t(i);
            break;
        }
    return picker;
}

void QYFilterPickerViewController::loadView() {
    // The base class provides the root view, so it has to run before the view is coloured and its
    // bounds are used.
    UXViewController::loadView();
    view()->setBackgroundColor(UXColor::blackColor());
    tableView_ = UXTableView::initWithFrameStyle(view()->bounds(), UXTableViewStyle::Grouped);
    tableView_->setBackgroundColor(UXColor::clearColor());
    tableView_->metrics().separatorColor = UXColor::colorWithWhiteAlpha(1, 0.2);
    tableView_->setAutoresizingMask(UXViewAutoresizing(uint64_t(UXViewAutoresizing::FlexibleWidth) |
                                                       uint64_t(UXViewAutoresizing::FlexibleHeight)));
    // The class name serves as reuse identifier here and in tableViewCellForRowAtIndexPath. The
    // two must stay the same, or dequeuing would not find this factory.
    tableView_->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) {
            return UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
        },
        className());
    view()->addSubview(tableView_);
    // The controller owns the table, so the table gets weak references back; strong ones would
    // keep both alive for good.
    tableView_->setDataSource(kq::weakAs<UXTableViewDataSource>(this));
    tableView_->setDelegate(kq::weakAs<UXTableViewDelegate>(this));
    auto footer = UXView::initWithFrame({});
    footer->setBackgroundColor(UXColor::clearColor());
    tableView_->setTableFooterView(std::move(footer));
}

void QYFilterPickerViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    navigationItem()->setTitle(title_ ? *title_ : qy::detail::localizedAppString("WORKOUT_FILTER"));
    auto done = UXBarButtonItem::initWithBarButtonSystemItemAction(
        UXBarButtonSystemItem::Done, [weakSelf = kq::weakSelf(this)](UXBarButtonItem& sender) {
            if (auto self = weakSelf.lock()) self->_cancelTapped(sender);
        });
    done->setNormalTitleFont(UXFont::systemFontOfSizeWeight(16, UXFontWeight::Regular));
    navigationItem()->setLeftBarButtonItemAnimated(std::move(done), false);
}

void QYFilterPickerViewController::viewDidDisappear(bool animated) {
    UXViewController::viewDidDisappear(animated);
    // Presented as the root of a navigation controller, the presentation belongs to that one.
    auto presented = std::static_pointer_cast<UXViewController>(shared_from_this());
    // Without a presenter of its own, the picker looks to its navigation controller, which is what
    // was presented when the workout factory built the stack.
    if (!presentingViewController()) {
        if (auto navigation = navigationController()) presented = navigation;
    }
    // If the delegate has already dismissed the picker, there is no presenter left and nothing
    // more happens. Otherwise the dismissal goes without animation, as the view is already off
    // screen.
    if (presented->presentingViewController()) presented->dismissViewControllerAnimatedCompletion(false, nullptr);
}

void QYFilterPickerViewController::_cancelTapped(UXBarButtonItem&) {
    if (auto listener = delegate()) listener->filterPickerDidCancel(*this);
}

int64_t QYFilterPickerViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t) {
    return int64_t(filterItems_.size());
}

std::shared_ptr<UXTableViewCell> QYFilterPickerViewController::tableViewCellForRowAtIndexPath(UXTableView& table,
                                                                                                UXIndexPath path) {
    auto cell = table.dequeueReusableCellWithIdentifier(className());
    // The row is checked before it is used as an index; the sign test comes first because a
    // negative row would turn into a huge size_t.
    if (path.row < 0 || size_t(path.row) >= filterItems_.size()) return cell;
    cell->textLabel()->setText(filterItems_[size_t(path.row)]->title());
    cell->textLabel()->setTextColor(UXColor::whiteColor());
    cell->setBackgroundColor(UXColor::colorWithWhiteAlpha(28.0 / 255.0, 1));
    auto selected = UXView::initWithFrame({});
    selected->setBackgroundColor(UXColor::colorWithWhiteAlpha(1, 0.1));
    cell->setSelectedBackgroundView(std::move(selected));
    // Cells are reused, so None must be set explicitly, or a checkmark would turn up on another
    // row while scrolling. kNotFound is the largest int64_t and matches no row, which leaves the
    // whole list unmarked.
    cell->setAccessoryType(path.row == indexOfCurrentlySelectedItem_ ? UXTableViewCellAccessoryType::Checkmark
                                                                     : UXTableViewCellAccessoryType::None);
    return cell;
}

void QYFilterPickerViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
    if (path.row < 0 || size_t(path.row) >= filterItems_.size()) return;
    // With no marked row there is nothing to redraw, and kNotFound must not reach the table as a
    // row number.
    if (indexOfCurrentlySelectedItem_ != kNotFound)
        table.reloadRowsAtIndexPathsWithRowAnimation({UXIndexPath::indexPathForRowInSection(indexOfCurrentlySelectedItem_, 0)},
                                                     UXTableViewRowAnimation::None);
    // The index has to change before the tapped row is reloaded, since the cell compares its row
    // with it to decide on the checkmark.
    indexOfCurrentlySelectedItem_ = path.row;
    table.reloadRowsAtIndexPathsWithRowAnimation({path}, UXTableViewRowAnimation::None);
    // The delegate comes last, so it finds the picker's index already at the new choice. Tapping
    // the row that is already marked is reported too.
    if (auto listener = delegate()) listener->filterPickerDidSelectFilterItemAtIndex(*this, filterItems_[size_t(path.row)], path.row);
}
