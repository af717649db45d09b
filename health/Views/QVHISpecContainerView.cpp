/*
 * Stacks views vertically by generating layout constraints from an ordered list. The calls that
 * add, insert, remove or space views change only the hierarchy and the stored state, then ask for
 * a constraint update. updateConstraints later replaces the whole previous set with one built from
 * the views that are not hidden.
 */
#include "health/Views/QVHISpecContainerView.h"

#include <algorithm>

#include "platform/core/KQException.h"

std::shared_ptr<QVHISpecContainerView> QVHISpecContainerView::init() {
    return initWithArrangedSubviews({});
}

std::shared_ptr<QVHISpecContainerView> QVHISpecContainerView::initWithFrame(GRRect) {
    return initWithArrangedSubviews({});
}

std::shared_ptr<QVHISpecContainerView> QVHISpecContainerView::initWithArrangedSubviews(
    const std::vector<std::shared_ptr<UXView>>& views) {
    auto container = std::shared_ptr<QVHISpecContainerView>(new QVHISpecContainerView());
    container->setTranslatesAutoresizingMaskIntoConstraints(false);
    for (const auto& view : views) container->addArrangedSubview(view);
    return container;
}

bool QVHISpecContainerView::_isArranged(const UXView* view) const {
    return std::any_of(arrangedSubviews_.begin(), arrangedSubviews_.end(), [view](const auto& v) { return v.get() == view; });
}

void QVHISpecContainerView::addArrangedSubview(const std::shared_ptr<UXView>& view) {
    // A repeated add does not move the view to the end; moving is done with
    // insertArrangedSubviewAtIndex.
    if (!view || _isArranged(view.get())) return;
    addSubview(view);
    arrangedSubviews_.push_back(view);
    setNeedsUpdateConstraints();
}

void QVHISpecContainerView::insertArrangedSubviewAtIndex(const std::shared_ptr<UXView>& view, int64_t index) {
    // The index counts positions in the list without the view: in A, B, C, inserting A at 2 gives
    // B, C, A, while 3 raises.
    std::erase(arrangedSubviews_, view);
    if (index < 0 || index > static_cast<int64_t>(arrangedSubviews_.size()))
        KQ_RAISE(KQInternalInconsistencyException, "stackIndex out of bounds");
    arrangedSubviews_.insert(arrangedSubviews_.begin() + index, view);
    if (view->superview().get() != this) addSubview(view);
    setNeedsUpdateConstraints();
}

void QVHISpecContainerView::removeArrangedSubview(const std::shared_ptr<UXView>& view) {
    if (!view || view->superview().get() != this) return;
    // The list is not edited here: leaving the superview triggers willRemoveSubview, which drops
    // the view and its spacing. A removal started elsewhere is therefore handled the same way.
    view->removeFromSuperview();
    setNeedsUpdateConstraints();
}

void QVHISpecContainerView::willRemoveSubview(const std::shared_ptr<UXView>& subview) {
    UXView::willRemoveSubview(subview);
    std::erase(arrangedSubviews_, subview);
    subviewsToBeforeSpaces_.erase(subview.get());
}

void QVHISpecContainerView::setCustomSpacingBeforeView(double spacing, const std::shared_ptr<UXView>& view) {
    if (!view || !_isArranged(view.get())) return;
    subviewsToBeforeSpaces_[view.get()] = {view, spacing};
    setNeedsUpdateConstraints();
}

double QVHISpecContainerView::customSpacingBeforeView(const std::shared_ptr<UXView>& view) const {
    auto found = subviewsToBeforeSpaces_.find(view.get());
    // An equal address is not enough, since a new view may be allocated where a dead one stood;
    // the weak pointer must still lead to this view.
    if (found == subviewsToBeforeSpaces_.end() || found->second.first.lock() != view) return 0;
    return found->second.second;
}

void QVHISpecContainerView::updateConstraints() {
    // The old set must go first, or it would stay in force beside the new one and conflict with it
    // after a reorder.
    UXLayoutConstraint::deactivateConstraints(subviewConstraints_);
    std::vector<std::shared_ptr<UXView>> visible;
    for (const auto& view : arrangedSubviews_)
        if (!view->isHidden()) visible.push_back(view);
    std::vector<UXLayoutConstraintRef> made;
    for (size_t i = 0; i < visible.size(); ++i) {
        const auto& view = visible[i];
        if (i == 0) made.push_back(view->topAnchor().constraintEqualToAnchor(topAnchor()));
        if (i + 1 == visible.size()) made.push_back(view->bottomAnchor().constraintEqualToAnchor(bottomAnchor()));
        made.push_back(view->leadingAnchor().constraintEqualToAnchor(leadingAnchor()));
        made.push_back(view->trailingAnchor().constraintEqualToAnchor(trailingAnchor()));
        // The gap belongs to the lower view and is measured from the nearest visible one above.
        // With A, a hidden B (spacing 8) and C (spacing 20), C sits 20 below A and the 8 is
        // unused. The first visible view's spacing is unused too, as its top is pinned to the
        // container.
        if (i > 0) {
            const auto& previous = visible[i - 1];
            const double spacing = customSpacingBeforeView(view);
            made.push_back(baselineRelativeArrangement_
                               ? view->firstBaselineAnchor().constraintEqualToAnchor(previous->lastBaselineAnchor(), spacing)
                               : view->topAnchor().constraintEqualToAnchor(previous->bottomAnchor(), spacing));
        }
    }
    _setSubviewConstraints(made);
    UXLayoutConstraint::activateConstraints(made);
}
