/*
 * Stores the state of concentric progress rings and draws them. A ring group holds percentages,
 * colours and opacities, and the view's drawRect reads whatever values its groups hold at that
 * moment. Animations are not interpolated: adding one writes its end value into the group at once,
 * records it, and queues its completion for after its duration. The group methods here ask for no
 * redraw, while the view's three percentage setters do, so code that changes a group directly has
 * to call setNeedsDisplay on the view itself.
 */
#include "platform/kits/healthinterface/XJRingsView.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/KQQueue.h"

KQ_REGISTER_CLASS(XJRingGroupController)
KQ_REGISTER_CLASS(XJRingsView)
KQ_REGISTER_CLASS(XJPropertyAnimation)
KQ_REGISTER_CLASS(XJGRPointPropertyAnimation)
KQ_REGISTER_CLASS(XJFloatPropertyAnimation)

double XJRingGroupController::opacityOfRingAtIndex(int64_t index) const {
    // The opacity list stays empty until one is set, so an unset ring and an index out of range
    // both read as fully opaque.
    return index < 0 || size_t(index) >= opacities_.size() ? 1.0 : opacities_[size_t(index)];
}

void XJRingGroupController::setOpacityOfRingAtIndex(double opacity, int64_t index) {
    if (index < 0 || index >= rings_) return;
    if (opacities_.size() < size_t(rings_)) opacities_.resize(size_t(rings_), 1.0);
    opacities_[size_t(index)] = opacity;
}

void XJRingGroupController::scheduleCompletion(const std::shared_ptr<XJPropertyAnimation>& animation) {
    if (!animation->completion()) return;
    // The callback is copied out, so the queued block keeps neither the animation nor the group
    // alive and still runs if both are gone; it is passed true every time.
    auto completion = animation->completion();
    KQQueue::main()->after(animation->duration(), [completion] { completion(true); });
}

void XJRingGroupController::addAnimationForPropertyType(const std::shared_ptr<XJPropertyAnimation>& animation,
                                                        XJRingGroupProperty property) {
    if (!animation) return;
    if (property == XJRingGroupProperty::Center) {
        // The cast decides whether a value is taken: an animation whose class doesn't match its
        // property leaves the group's values alone, but is still recorded and its completion
        // queued.
        if (auto point = std::dynamic_pointer_cast<XJGRPointPropertyAnimation>(animation)) center_ = point->toValue();
    } else if (auto value = std::dynamic_pointer_cast<XJFloatPropertyAnimation>(animation)) {
        if (property == XJRingGroupProperty::Scale) scale_ = value->toValue();
        else for (int64_t k = 0; k < rings_; ++k) setOpacityOfRingAtIndex(value->toValue(), k);
    }
    // Index -1 marks an animation of the whole group rather than of one ring.
    added_.push_back({animation, property, -1});
    scheduleCompletion(animation);
}

void XJRingGroupController::addOpacityAnimationForRingAtIndex(const std::shared_ptr<XJFloatPropertyAnimation>& animation,
                                                              int64_t index) {
    if (!animation || index < 0 || index >= rings_) return;
    setOpacityOfRingAtIndex(animation->toValue(), index);
    added_.push_back({animation, XJRingGroupProperty::Opacity, index});
    scheduleCompletion(animation);
}

void XJRingsView::drawRect(GRRect) {
    UXGraphicsContext* context = UXGraphicsGetCurrentContext();
    if (!context) return;
    const GRSize size = bounds().size;
    auto arc = [](GRPoint centre, double radius, double turns) {
        UXGraphicsPath path;
        // A full turn has 64 segments and a tiny arc at least 2; a quarter turn takes 16 segments
        // through 17 points, starting at the top.
        const int steps = std::max(2, int(std::ceil(64 * turns)));
        for (int i = 0; i <= steps; ++i) {
            const double angle = -M_PI / 2 + 2 * M_PI * turns * double(i) / double(steps);
            const GRPoint at{centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
            if (i == 0) path.moveToPoint(at);
            else path.addLineToPoint(at);
        }
        return path;
    };
    for (const auto& group : groups_) {
        if (!group || group->thickness() <= 0) continue;
        const double scale = group->scale() > 0 ? group->scale() : 1;
        const double diameter = (group->groupDiameter() > 0 ? group->groupDiameter() : std::min(size.width, size.height)) * scale;
        const double thickness = group->thickness() * scale;
        // The group's centre is an offset from the view's middle: (10, 0) in a 200 by 100 view
        // puts it at (110, 50).
        const GRPoint centre{size.width / 2 + group->center().x, size.height / 2 + group->center().y};
        for (size_t i = 0; i < group->rings().size(); ++i) {
            const auto& ring = group->rings()[i];
            // A stroke is centred on its path, hence the half thickness. At scale 1 with diameter
            // 100, thickness 10 and spacing 2, rings 0, 1 and 2 get radii 45, 33 and 21, so index
            // 0 is outermost and its outer edge lies at 50.
            const double radius = diameter / 2 - thickness * (double(i) + 0.5) - group->interspacing() * double(i);
            if (radius <= 0) break;
            const double opacity = group->opacityOfRingAtIndex(int64_t(i));
            context->saveGState();
            context->setLineWidth(thickness);
            context->setLineCap(UXLineCap::Round);
            // The track is a full circle at a quarter of the ring's opacity. It falls back to the
            // top colour when no bottom colour is set, and the colour's own alpha is not used.
            if (auto track = ring.bottomColor ? ring.bottomColor : ring.topColor) {
                context->setStrokeColor(UXColor::colorWithRedGreenBlueAlpha(track->red(), track->green(), track->blue(), 0.25 * opacity));
                context->addPath(arc(centre, radius, 1));
                context->strokePath();
            }
            if (ring.percentage > 0 && ring.topColor) {
                context->setStrokeColor(UXColor::colorWithRedGreenBlueAlpha(ring.topColor->red(), ring.topColor->green(),
                                                                            ring.topColor->blue(), ring.topColor->alpha() * opacity));
                // Progress past 1 stays one full circle, so 1.5 draws the same as 1.
                context->addPath(arc(centre, radius, std::min(ring.percentage, 1.0)));
                context->strokePath();
            }
            context->restoreGState();
        }
    }
}

void XJRingsView::setNeedsDisplay() {
    UXView::setNeedsDisplay();
    ++displayRequests_;
}

std::shared_ptr<XJRingGroupController> XJRingGroupController::initWithNumberOfRings(int64_t rings) {
    auto group = std::shared_ptr<XJRingGroupController>(new XJRingGroupController());
    // A negative count becomes 0. Both vectors get exactly this size, which the index checks
    // against rings_ in the setters rely on.
    group->rings_ = std::max<int64_t>(rings, 0);
    group->frames_.resize(size_t(group->rings_));
    group->ringStates_.resize(size_t(group->rings_));
    return group;
}

void XJRingGroupController::setPercentageOfRingAtIndexAnimated(double percentage, int64_t index, bool animated) {
    if (index < 0 || index >= rings_) return;
    ringStates_[size_t(index)].percentage = percentage;
    ringStates_[size_t(index)].lastSetAnimated = animated;
}

double XJRingGroupController::percentageOfRingAtIndex(int64_t index) const {
    return index < 0 || index >= rings_ ? XJRingPercentageValueNoRing : ringStates_[size_t(index)].percentage;
}

void XJRingGroupController::setTopColorBottomColorOfRingAtIndex(UXColorRef top, UXColorRef bottom, int64_t index) {
    if (index < 0 || index >= rings_) return;
    ringStates_[size_t(index)].topColor = std::move(top);
    ringStates_[size_t(index)].bottomColor = std::move(bottom);
}

void XJRingGroupController::setIconFirstFrameOriginFrameSizeFrameCountColumnsOfRingAtIndex(GRPoint origin, GRSize frameSize,
                                                                                          int64_t frameCount, int64_t columns,
                                                                                          int64_t index) {
    if (index < 0 || index >= rings_) return;
    frames_[size_t(index)] = {origin, frameSize, frameCount, columns};
}

std::shared_ptr<XJRingsView> XJRingsView::initWithRingGroupsNumberOfRingsPerGroup(std::vector<XJRingGroupControllerRef> groups,
                                                                                  int64_t ringsPerGroup) {
    auto view = std::shared_ptr<XJRingsView>(new XJRingsView());
    view->_initWithFrame({});
    view->groups_ = std::move(groups);
    view->ringsPerGroup_ = ringsPerGroup;
    return view;
}

std::shared_ptr<XJRingsView> XJRingsView::ringsViewConfiguredForThreeRingsOnCompanion() {
    return initWithRingGroupsNumberOfRingsPerGroup({XJRingGroupController::initWithNumberOfRings(3)}, 3);
}

namespace {
void setFirstGroupRing(const std::vector<XJRingGroupControllerRef>& groups, int64_t ring, double percentage, bool animated) {
    // Only the first group is driven. With no group, or an index past its rings, nothing is
    // stored, though the callers still ask for a redraw.
    if (!groups.empty() && groups.front()) groups.front()->setPercentageOfRingAtIndexAnimated(percentage, ring, animated);
}
}  // namespace

void XJRingsView::setActiveEnergyPercentageAnimated(double percentage, bool animated) {
    setFirstGroupRing(groups_, 0, percentage, animated);
    setNeedsDisplay();
}

void XJRingsView::setBriskPercentageAnimated(double percentage, bool animated) {
    setFirstGroupRing(groups_, 1, percentage, animated);
    setNeedsDisplay();
}

void XJRingsView::setMovingHoursPercentageAnimated(double percentage, bool animated) {
    setFirstGroupRing(groups_, 2, percentage, animated);
    setNeedsDisplay();
}
