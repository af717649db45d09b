/*
 * Shows calls as a row of equally wide, tappable cells whose number, texts and dimming come from a
 * data source. A reload hops to the main queue, asks for the count, then adds, removes or merges
 * cells before refreshing each one. The cell list is in left-to-right order, and a cell's position
 * in it is the index used with both the data source and the delegate. A second list records the
 * constraints between cells and container, so they can be found and replaced whenever the row
 * changes. A merge flag turns a shrinking row into an animation that slides the cells over one
 * another.
 */
#include "phone/carscreen/PHDashloPhoneCallContainer.h"

#include <algorithm>

#include "phone/shared/UXFont+CallwrightAdditions.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(PHDashloPhoneCallViewCell)
KQ_REGISTER_CLASS(PHDashloPhoneCallContainer)

namespace {
// Text, dimming and layout animations share this duration, so changes started together also end
// together.
constexpr double kAnimationSeconds = 0.55;
// Beginning from the current state lets a reload that arrives in mid-animation continue from what
// is on screen.
constexpr UXViewAnimationOptions kTransition =
    UXViewAnimationOptions::TransitionCrossDissolve | UXViewAnimationOptions::BeginFromCurrentState;

// The labels are placed by constraints alone, hence the autoresizing translation is off. The
// callers choose which end of a long text is lost: the title loses its tail, the subtitle its
// head.
std::shared_ptr<UXLabel> cellLabel(const UXFontRef& font, UXLineBreakMode truncation) {
    auto label = UXLabel::initWithFrame({});
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setTextAlignment(UXTextAlignment::Center);
    label->setFont(font);
    label->setTextColor(UXColor::whiteColor());
    label->setBackgroundColor(UXColor::clearColor());
    label->setOpaque(false);
    label->setText("");
    label->setLineBreakMode(truncation);
    return label;
}
}  // namespace

// MARK: - Cell

std::shared_ptr<PHDashloPhoneCallViewCell> PHDashloPhoneCallViewCell::initWithFrame(GRRect frame) {
    auto cell = std::shared_ptr<PHDashloPhoneCallViewCell>(new PHDashloPhoneCallViewCell());
    // The given height is overridden so that the frame agrees with the height constraint below
    // from the start. addConstraintsForNewCell reads this frame height before the container has
    // laid the cell out.
    frame.size.height = kHeight;
    cell->_initWithFrame(frame);
    cell->mainLabel_ = cellLabel(UXFont::systemFontOfSize(28), UXLineBreakMode::ByTruncatingTail);
    // Digits of equal width keep the centred subtitle from shifting sideways when only its digits
    // change.
    cell->subtitleLabel_ =
        cellLabel(UXFontCallwrightAdditions::monospacedDigitSystemFontOfSize(16), UXLineBreakMode::ByTruncatingHead);
    cell->addSubview(cell->mainLabel_);
    cell->addSubview(cell->subtitleLabel_);
    std::vector<UXLayoutConstraintRef> constraints{
        cell->mainLabel_->topAnchor().constraintEqualToAnchor(cell->topAnchor()),
        cell->subtitleLabel_->topAnchor().constraintEqualToAnchor(cell->mainLabel_->bottomAnchor(), 6.5),
        cell->subtitleLabel_->widthAnchor().constraintGreaterThanOrEqualToAnchor(cell->mainLabel_->widthAnchor()),
        cell->heightAnchor().constraintEqualToConstant(kHeight),
    };
    // Both labels stay centred and at least 5 points inside the cell. The right constant is
    // negative because it is added to the cell's right edge: in a cell 200 wide, a label may span
    // 5 to 195.
    for (const auto& label : {cell->mainLabel_, cell->subtitleLabel_}) {
        constraints.push_back(label->leftAnchor().constraintGreaterThanOrEqualToAnchor(cell->leftAnchor(), 5));
        constraints.push_back(label->rightAnchor().constraintLessThanOrEqualToAnchor(cell->rightAnchor(), -5));
        constraints.push_back(label->centerXAnchor().constraintEqualToAnchor(cell->centerXAnchor()));
    }
    UXLayoutConstraint::activateConstraints(constraints);
    cell->layoutIfNeeded();
    return cell;
}

void PHDashloPhoneCallViewCell::setTitleSubtitleAnimated(std::optional<std::string> title, std::optional<std::string> subtitle,
                                                         bool animated) {
    // One closure serves both the immediate and the animated path. An absent text blanks its
    // label, so nothing from the previous call lingers there.
    auto apply = [this, title, subtitle] {
        mainLabel_->setText(title.value_or(""));
        subtitleLabel_->setText(subtitle.value_or(""));
    };
    if (!animated) return apply();
    UXView::animateWithDurationDelayOptions(kAnimationSeconds, 0, kTransition, apply, {});
}

void PHDashloPhoneCallViewCell::setDimmedAnimated(bool dimmed, bool animated) {
    const double target = dimmed ? 0.5 : 1.0;
    // Exact comparison works because 0.5 and 1.0 have exact binary forms. It also spares an
    // animation on reloads that change nothing.
    if (alpha() == target) return;
    if (!animated) return setAlpha(target);
    std::weak_ptr<PHDashloPhoneCallViewCell> weak = std::static_pointer_cast<PHDashloPhoneCallViewCell>(shared_from_this());
    UXView::animateWithDurationDelayOptions(kAnimationSeconds, 0, kTransition, [weak, target] {
        if (auto self = weak.lock()) self->setAlpha(target);
    }, {});
}

// Disabling dims at once, without animation. The data source's dimming sets the same alpha during
// a reload, so whichever call comes last decides the look.
void PHDashloPhoneCallViewCell::setEnabled(bool enabled) {
    setDimmedAnimated(!enabled, false);
    UXControl::setEnabled(enabled);
}

// MARK: - Container

KQQueueRef PHDashloPhoneCallContainer::_reloadQueue() {
    // Made once, on first use, and shared by all containers.
    static KQQueueRef queue = KQQueue::serial("XNDashloPhoneCallContainer");
    return queue;
}

std::shared_ptr<PHDashloPhoneCallContainer> PHDashloPhoneCallContainer::initWithFrame(GRRect frame) {
    auto container = std::shared_ptr<PHDashloPhoneCallContainer>(new PHDashloPhoneCallContainer());
    container->_initWithFrame(frame);
    container->setTranslatesAutoresizingMaskIntoConstraints(false);
    return container;
}

PHDashloPhoneCallContainer::~PHDashloPhoneCallContainer() {
    dataSource_.reset();
    delegate_.reset();
}

void PHDashloPhoneCallContainer::setDataSource(std::weak_ptr<XNDashloPhoneCallContainerDataSource> dataSource) {
    // Stored before the reload, because the reload reads the source from the member. With a null
    // source a reload stops early and leaves the present cells as they are.
    dataSource_ = std::move(dataSource);
    reloadData();
}

void PHDashloPhoneCallContainer::reloadDataAnimated(bool animated) {
    // Held weakly: a reload still on its way does nothing once the container is gone.
    std::weak_ptr<PHDashloPhoneCallContainer> weak = std::static_pointer_cast<PHDashloPhoneCallContainer>(shared_from_this());
    // The synchronous block only posts to the main queue, so the caller does not wait for the
    // reload itself. Passing through the serial queue makes reloads from several threads post one
    // at a time.
    _reloadQueue()->sync([weak, animated] {
        KQQueue::main()->async([weak, animated] {
            auto self = weak.lock();
            auto source = self ? self->dataSource_.lock() : nullptr;
            if (!source) return;
            // The count is read when the block runs, not when the reload was requested, so a late
            // reload sees the source's current state.
            const uint64_t count = source->numberOfViewCellsForPhoneCallContainer(*self);
            if (!shouldReloadCellsWithNumberOfCells(count)) return;
            if (count != self->cells_.size()) self->updateNumberOfCellsWithNewValueAnimated(count, animated);
            // During a merge the cells already show entry 0, and those after the first are about
            // to go, so refreshing each by its own index would undo that.
            if (self->shouldMerge_) return;
            for (size_t i = 0; i < self->cells_.size(); ++i) self->updateCellAtIndexAnimated(self->cells_[i], i, animated);
        });
    });
}

// Expects a count that differs from the current one. Going from 1 cell to 2 creates one; going
// from 2 to 1 either merges or removes the last. The branches keep both unsigned subtractions from
// wrapping. A merge returns early because it sets up its own constraints and animation.
void PHDashloPhoneCallContainer::updateNumberOfCellsWithNewValueAnimated(uint64_t count, bool animated) {
    const uint64_t current = cells_.size();
    if (current < count) {
        createVisibleCells(count - current);
    } else if (shouldMerge_) {
        return mergeVisibleCells();
    } else {
        removeVisibleCells(current - count);
    }
    updateLayoutAnimated(animated);
}

void PHDashloPhoneCallContainer::createVisibleCells(uint64_t count) {
    auto self = std::static_pointer_cast<PHDashloPhoneCallContainer>(shared_from_this());
    for (uint64_t i = 0; i < count; ++i) {
        auto cell = PHDashloPhoneCallViewCell::initWithFrame(bounds());
        cell->setTranslatesAutoresizingMaskIntoConstraints(false);
        // The container owns the cell and the cell owns its action, so a strong reference here
        // would form a cycle and keep both alive.
        std::weak_ptr<PHDashloPhoneCallContainer> weak = self;
        cell->addActionForControlEvents(
            [weak](UXControl& sender) {
                if (auto container = weak.lock()) container->phoneCallViewCellTapped(sender);
            },
            UXControlEvents::TouchUpInside);
        // The order matters: the cell must be in the view tree before constraints to the container
        // can be activated, and in the list before addConstraintsForNewCell checks the list's size
        // to decide on the equal-width constraint.
        addSubview(cell);
        cells_.push_back(cell);
        addConstraintsForNewCell(cell);
    }
}

// Cells leave from the right-hand end, and asking for more than exist simply empties the row. List
// and constraints change at once, so the following layout pass can join the new last cell to the
// container's edge, while the view itself goes in a later main-queue block.
void PHDashloPhoneCallContainer::removeVisibleCells(uint64_t count) {
    for (uint64_t i = 0; i < count && !cells_.empty(); ++i) {
        auto cell = cells_.back();
        cells_.pop_back();
        removeAllConstraintsForCell(cell);
        std::weak_ptr<PHDashloPhoneCallViewCell> weak = cell;
        KQQueue::main()->async([weak] {
            if (auto gone = weak.lock()) gone->removeFromSuperview();
        });
    }
}

void PHDashloPhoneCallContainer::addConstraintsForNewCell(const std::shared_ptr<PHDashloPhoneCallViewCell>& cell) {
    // A new cell first spans the whole container. Both edge constraints are remembered on the cell
    // so that updateAllCellConstraints can swap them for links to its neighbours.
    auto left = cell->leftAnchor().constraintEqualToAnchor(leftAnchor());
    auto right = cell->rightAnchor().constraintEqualToAnchor(rightAnchor());
    // The cell sits below the container's centre by a sixth of its height; a height of 60 would
    // give an offset of 10.
    std::vector<UXLayoutConstraintRef> added{
        cell->centerYAnchor().constraintEqualToAnchor(centerYAnchor(), cell->frame().height() / 6), left, right};
    // The front cell is the width reference, so it gets no such constraint itself. In a container
    // 300 wide, two linked cells come out at 150 each.
    if (cells_.size() >= 2 && cell != cells_.front())
        added.push_back(cell->widthAnchor().constraintEqualToAnchor(cells_.front()->widthAnchor()));
    cell->setContainerSpecificLeftConstraint(left);
    cell->setContainerSpecificRightConstraint(right);
    UXLayoutConstraint::activateConstraints(added);
    constraints_.insert(constraints_.end(), added.begin(), added.end());
}

// Rebuilds the horizontal chain from edge to edge. With three cells, the first runs from the
// container's left to the second's left, the second lies between its neighbours, and the third
// ends at the container's right. Vertical and width constraints are left untouched.
void PHDashloPhoneCallContainer::updateAllCellConstraints() {
    for (size_t i = 0; i < cells_.size(); ++i) {
        auto& cell = cells_[i];
        std::vector<UXLayoutConstraintRef> old;
        for (const auto& c : {cell->containerSpecificRightConstraint(), cell->containerSpecificLeftConstraint()})
            if (c) old.push_back(c);
        UXLayoutConstraint::deactivateConstraints(old);
        // The replaced constraints must leave the list too, or it would grow with every layout
        // change.
        std::erase_if(constraints_, [&](const UXLayoutConstraintRef& c) { return std::find(old.begin(), old.end(), c) != old.end(); });
        auto left = i == 0 ? cell->leftAnchor().constraintEqualToAnchor(leftAnchor())
                           : cell->leftAnchor().constraintEqualToAnchor(cells_[i - 1]->rightAnchor());
        auto right = i + 1 == cells_.size() ? cell->rightAnchor().constraintEqualToAnchor(rightAnchor())
                                            : cell->rightAnchor().constraintEqualToAnchor(cells_[i + 1]->leftAnchor());
        cell->setContainerSpecificLeftConstraint(left);
        cell->setContainerSpecificRightConstraint(right);
        UXLayoutConstraint::activateConstraints({left, right});
        constraints_.push_back(left);
        constraints_.push_back(right);
    }
}

void PHDashloPhoneCallContainer::updateLayoutAnimated(bool animated) {
    // Settles the layout under the old constraints first, which gives the animation its starting
    // positions. Without animation, the new constraints take effect at a later layout pass.
    layoutIfNeeded();
    updateAllCellConstraints();
    setNeedsUpdateConstraints();
    if (animated) animateLayoutOfViewWithCompletionBlock({});
}

void PHDashloPhoneCallContainer::animateLayoutOfViewWithCompletionBlock(std::function<void(bool)> completion) {
    std::weak_ptr<PHDashloPhoneCallContainer> weak = std::static_pointer_cast<PHDashloPhoneCallContainer>(shared_from_this());
    UXView::animateWithDurationDelayOptions(
        kAnimationSeconds, 0, UXViewAnimationOptions::LayoutSubviews | UXViewAnimationOptions::BeginFromCurrentState,
        [weak] {
            if (auto self = weak.lock()) {
                // Running the layout pass inside the animation block is what makes the frame
                // changes animate.
                self->setNeedsLayout();
                self->layoutIfNeeded();
            }
        },
        std::move(completion));
}

void PHDashloPhoneCallContainer::mergeVisibleCells() {
    // The row keeps its old size until the animation ends, so another reload in the meantime would
    // come here again; the flag stops a second merge.
    if (merging_) return;
    merging_ = true;
    // Every cell takes the first entry's text, so they look alike by the time they overlap.
    for (const auto& cell : cells_) updateCellAtIndexAnimated(cell, 0, true);
    layoutIfNeeded();
    for (const auto& cell : cells_) {
        // Drops the links to the neighbours and stretches each cell over the whole container, so
        // the cells slide on top of one another.
        removeAllConstraintsForCell(cell);
        addConstraintsForNewCell(cell);
    }
    setNeedsUpdateConstraints();
    std::weak_ptr<PHDashloPhoneCallContainer> weak = std::static_pointer_cast<PHDashloPhoneCallContainer>(shared_from_this());
    animateLayoutOfViewWithCompletionBlock([weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        // Clearing both flags lets later reloads update cells normally and makes the merge a
        // one-time request. Only the first cell survives.
        self->shouldMerge_ = false;
        self->merging_ = false;
        while (self->cells_.size() > 1) {
            auto cell = self->cells_.back();
            self->cells_.pop_back();
            self->removeAllConstraintsForCell(cell);
            cell->removeFromSuperview();
        }
    });
}

// Matches the cell on either side of a constraint, so links that belong to a neighbour go as well:
// removing the second of two cells also drops the first one's right-hand link. The cell's own
// height and label constraints were never put in this list and stay active.
void PHDashloPhoneCallContainer::removeAllConstraintsForCell(const std::shared_ptr<PHDashloPhoneCallViewCell>& cell) {
    std::vector<UXLayoutConstraintRef> naming;
    for (const auto& c : constraints_) {
        auto first = c->firstAnchor().item();
        // A constraint against a constant has no second anchor.
        auto second = c->secondAnchor() ? c->secondAnchor()->item() : nullptr;
        if (first.get() == cell.get() || second.get() == cell.get()) naming.push_back(c);
    }
    UXLayoutConstraint::deactivateConstraints(naming);
    std::erase_if(constraints_, [&](const UXLayoutConstraintRef& c) { return std::find(naming.begin(), naming.end(), c) != naming.end(); });
}

void PHDashloPhoneCallContainer::updateCellAtIndexAnimated(const std::shared_ptr<PHDashloPhoneCallViewCell>& cell, uint64_t index,
                                                           bool animated) {
    std::weak_ptr<PHDashloPhoneCallContainer> weak = std::static_pointer_cast<PHDashloPhoneCallContainer>(shared_from_this());
    std::weak_ptr<PHDashloPhoneCallViewCell> weakCell = cell;
    // The texts are asked for when this block runs. A cell, container or data source that has gone
    // by then ends the update quietly.
    KQQueue::main()->async([weak, weakCell, index, animated] {
        auto self = weak.lock();
        auto cell = weakCell.lock();
        auto source = self ? self->dataSource_.lock() : nullptr;
        if (!cell || !source) return;
        auto title = source->phoneCallContainerTitleForViewCellAtIndex(*self, index);
        auto subtitle = source->phoneCallContainerSubtitleForViewCellAtIndex(*self, index);
        // With neither text the cell keeps its old contents and dimming. With just one, the other
        // label is blanked.
        if (!title && !subtitle) return;
        // Dimming fades even when the text change itself is not animated.
        cell->setDimmedAnimated(source->phoneCallContainerCellIsDimmedAtIndex(*self, index), true);
        cell->setTitleSubtitleAnimated(title, subtitle, animated);
    });
}

void PHDashloPhoneCallContainer::phoneCallViewCellTapped(UXControl& sender) {
    auto delegate = delegate_.lock();
    if (!delegate || !delegate->respondsToPhoneCallViewTapped()) return;
    // The index is looked up at tap time because cells may have been added or removed since the
    // action was attached. A cell no longer in the list matches nothing, and the tap is dropped.
    for (size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i].get() == &sender) return delegate->phoneCallContainerPhoneCallViewTappedAtIndex(*this, i);
}
