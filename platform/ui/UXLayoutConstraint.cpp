#include "platform/ui/UXLayoutConstraint.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "platform/core/KQAssert.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXLayoutFitting.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXView.h"
#include "platform/ui/UXViewController.h"

// MARK: - Guides and anchors

std::shared_ptr<UXLayoutGuide> UXLayoutGuide::init()
{
    auto made = std::shared_ptr<UXLayoutGuide>(new UXLayoutGuide());
    made->kind_ = Kind::Plain;
    return made;
}

std::shared_ptr<UXLayoutGuide> UXLayoutGuide::_initScrollGuide(const std::shared_ptr<UXView>& scrollView, bool content)
{
    auto made = std::shared_ptr<UXLayoutGuide>(new UXLayoutGuide());
    made->kind_ = content ? Kind::ScrollContent : Kind::ScrollFrame;
    made->owningView_ = scrollView;
    return made;
}

GRRect UXLayoutGuide::layoutFrame() const
{
    if (kind_ == Kind::Plain || kind_ == Kind::ScrollContent) return frame_;
    if (kind_ == Kind::ScrollFrame) {
        auto view = owningView();
        return view ? view->bounds() : GRRect{};
    }
    auto view = owningView();
    if (!view) return {};
    GRRect b = view->bounds();
    UXEdgeInsets i = view->safeAreaInsets();
    if (kind_ == Kind::Margins) {
        const auto& m = view->directionalLayoutMargins();
        i = {m.top, m.leading, m.bottom, m.trailing};
    }
    return {b.x() + i.left, b.y() + i.top, std::max(0.0, b.width() - i.left - i.right),
            std::max(0.0, b.height() - i.top - i.bottom)};
}

UXLayoutAnchor UXLayoutGuide::anchor(UXLayoutAttribute attribute) const
{
    return UXLayoutAnchor(std::const_pointer_cast<KQObject>(shared_from_this()), attribute);
}

UXLayoutConstraintRef UXLayoutAnchor::constraintEqualToAnchor(const UXLayoutAnchor& other, GRFloat constant) const
{
    return UXLayoutConstraint::constraintWithAnchors(*this, UXLayoutRelation::Equal, other, 1, constant);
}

UXLayoutConstraintRef UXLayoutAnchor::constraintGreaterThanOrEqualToAnchor(const UXLayoutAnchor& other,
                                                                          GRFloat constant) const
{
    return UXLayoutConstraint::constraintWithAnchors(*this, UXLayoutRelation::GreaterThanOrEqual, other, 1, constant);
}

UXLayoutConstraintRef UXLayoutAnchor::constraintLessThanOrEqualToAnchor(const UXLayoutAnchor& other,
                                                                       GRFloat constant) const
{
    return UXLayoutConstraint::constraintWithAnchors(*this, UXLayoutRelation::LessThanOrEqual, other, 1, constant);
}

UXLayoutConstraintRef UXLayoutAnchor::constraintEqualToConstant(GRFloat constant) const
{
    KQ_ASSERT_MSG(attribute_ == UXLayoutAttribute::Width || attribute_ == UXLayoutAttribute::Height,
                  "only a size equals a constant");
    return UXLayoutConstraint::constraintWithAnchors(*this, UXLayoutRelation::Equal, std::nullopt, 1, constant);
}

UXLayoutConstraintRef UXLayoutAnchor::constraintGreaterThanOrEqualToConstant(GRFloat constant) const
{
    KQ_ASSERT_MSG(attribute_ == UXLayoutAttribute::Width || attribute_ == UXLayoutAttribute::Height,
                  "only a size is compared with a constant");
    return UXLayoutConstraint::constraintWithAnchors(*this, UXLayoutRelation::GreaterThanOrEqual, std::nullopt, 1,
                                                     constant);
}

UXLayoutConstraintRef UXLayoutAnchor::constraintEqualToAnchorMultiplier(const UXLayoutAnchor& other,
                                                                       GRFloat multiplier) const
{
    return UXLayoutConstraint::constraintWithAnchors(*this, UXLayoutRelation::Equal, other, multiplier, 0);
}

UXLayoutConstraintRef UXLayoutAnchor::constraintEqualToSystemSpacingBelowAnchorMultiplier(const UXLayoutAnchor& other,
                                                                                         GRFloat multiplier) const
{
    return UXLayoutConstraint::constraintWithAnchors(*this, UXLayoutRelation::Equal, other, 1,
                                                     kSystemSpacing * multiplier);
}

// MARK: - Constraints

UXLayoutConstraintRef UXLayoutConstraint::constraintWithAnchors(UXLayoutAnchor first, UXLayoutRelation relation,
                                                                std::optional<UXLayoutAnchor> second,
                                                                GRFloat multiplier, GRFloat constant)
{
    return UXLayoutConstraintRef(
        new UXLayoutConstraint(std::move(first), relation, std::move(second), multiplier, constant));
}

namespace {
std::shared_ptr<UXView> viewOf(const std::shared_ptr<KQObject>& item)
{
    if (auto view = std::dynamic_pointer_cast<UXView>(item)) return view;
    if (auto guide = std::dynamic_pointer_cast<UXLayoutGuide>(item)) return guide->owningView();
    return nullptr;
}
}  // namespace

void UXLayoutConstraint::touchLayout() const
{
    for (const auto* anchor : {&first_, second_ ? &*second_ : nullptr}) {
        if (!anchor) continue;
        if (auto view = viewOf(anchor->item())) {
            view->setNeedsLayout();
            if (auto superview = view->superview()) superview->setNeedsLayout();
        }
    }
}

void UXLayoutConstraint::setConstant(GRFloat constant)
{
    if (constant_ == constant) return;
    constant_ = constant;
    if (active_) touchLayout();
}

void UXLayoutConstraint::setActive(bool active)
{
    if (active_ == active) return;
    active_ = active;
    auto self = std::static_pointer_cast<UXLayoutConstraint>(shared_from_this());
    // A guide's ties are kept by the view that owns it.
    for (const auto* anchor : {&first_, second_ ? &*second_ : nullptr}) {
        if (!anchor) continue;
        auto view = viewOf(anchor->item());
        if (!view) continue;
        if (active) view->_addConstraint(self);
        else view->_removeConstraint(this);
    }
    touchLayout();
}

// Copies first: the list may be a view's own, which the changes edit.
void UXLayoutConstraint::activateConstraints(const std::vector<UXLayoutConstraintRef>& constraints)
{
    auto list = constraints;
    for (const auto& c : list) c->setActive(true);
}

void UXLayoutConstraint::deactivateConstraints(const std::vector<UXLayoutConstraintRef>& constraints)
{
    auto list = constraints;
    for (const auto& c : list) c->setActive(false);
}

bool UXLayoutConstraint::_isResolvable() const
{
    if (!active_) return false;
    auto a = first_.attribute();
    if (a == UXLayoutAttribute::NotAnAttribute || (second_ && second_->attribute() == UXLayoutAttribute::NotAnAttribute))
        return false;
    auto size = [](UXLayoutAttribute x) { return x == UXLayoutAttribute::Width || x == UXLayoutAttribute::Height; };
    if (!second_) return size(a);
    auto b = second_->attribute();
    // A size may be a multiple of another size, on either axis (a height tied to its own width keeps a shape);
    // an edge or a centre may be a share of another on its own axis, in the parent's coordinates (a centre at
    // a fraction of the parent's width); a baseline takes its partner as it is.
    if (size(a) && size(b)) return multiplier_ > 0;
    auto baseline = [](UXLayoutAttribute x) {
        return x == UXLayoutAttribute::FirstBaseline || x == UXLayoutAttribute::LastBaseline;
    };
    if (multiplier_ != 1 && (multiplier_ <= 0 || baseline(a) || baseline(b))) return false;
    auto horizontal = [](UXLayoutAttribute x) {
        return x == UXLayoutAttribute::Left || x == UXLayoutAttribute::Right || x == UXLayoutAttribute::Leading ||
               x == UXLayoutAttribute::Trailing || x == UXLayoutAttribute::Width || x == UXLayoutAttribute::CenterX;
    };
    return horizontal(a) == horizontal(b) && size(a) == size(b);
}

// MARK: - Traits

namespace {
std::atomic<int64_t> gPressTouchCapability{0};
}

void UXTraitCollection::_setDevicePressTouchCapability(int64_t capability) { gPressTouchCapability = capability; }
int64_t UXTraitCollection::_devicePressTouchCapability() { return gPressTouchCapability.load(); }

UXTraitCollection UXTraitCollection::forWindowSize(GRSize size)
{
    bool sideways = size.width > size.height;
    return {sideways && size.width >= 736 ? UXUserInterfaceSizeClass::Regular : UXUserInterfaceSizeClass::Compact,
            sideways ? UXUserInterfaceSizeClass::Compact : UXUserInterfaceSizeClass::Regular};
}

// MARK: - The view's side

UXLayoutAnchor UXView::anchor(UXLayoutAttribute attribute)
{
    return UXLayoutAnchor(weak_from_this(), attribute);
}

const std::shared_ptr<UXLayoutGuide>& UXView::layoutMarginsGuide()
{
    if (!marginsGuide_) {
        marginsGuide_ = std::shared_ptr<UXLayoutGuide>(new UXLayoutGuide());
        marginsGuide_->kind_ = UXLayoutGuide::Kind::Margins;
        marginsGuide_->owningView_ = std::static_pointer_cast<UXView>(shared_from_this());
    }
    return marginsGuide_;
}

void UXView::addLayoutGuide(const std::shared_ptr<UXLayoutGuide>& guide)
{
    KQ_ASSERT(guide && guide->kind_ == UXLayoutGuide::Kind::Plain);
    guide->owningView_ = std::static_pointer_cast<UXView>(shared_from_this());
    layoutGuides_.push_back(guide);
}

const std::shared_ptr<UXLayoutGuide>& UXView::safeAreaLayoutGuide()
{
    if (!safeAreaGuide_) {
        safeAreaGuide_ = std::shared_ptr<UXLayoutGuide>(new UXLayoutGuide());
        safeAreaGuide_->owningView_ = std::static_pointer_cast<UXView>(shared_from_this());
    }
    return safeAreaGuide_;
}

void UXView::_addConstraint(const UXLayoutConstraintRef& constraint)
{
    if (std::find(constraints_.begin(), constraints_.end(), constraint) == constraints_.end())
        constraints_.push_back(constraint);
}

void UXView::_removeConstraint(const UXLayoutConstraint* constraint)
{
    std::erase_if(constraints_, [constraint](const auto& c) { return c.get() == constraint; });
}

UXEdgeInsets UXView::safeAreaInsets() const
{
    auto window = this->window();
    if (!window) return {};
    UXEdgeInsets w = window->safeAreaInsets();
    GRRect safe{w.left, w.top, window->bounds().width() - w.left - w.right,
                window->bounds().height() - w.top - w.bottom};
    // The bars of every container above take their part away, in window coordinates.
    for (auto above = superview(); above; above = above->superview()) {
        auto controller = above->_viewDelegate();
        if (!controller || controller->viewIfLoaded() != above) continue;
        const UXEdgeInsets bars = controller->_barInsetsOverContent();
        if (bars == UXEdgeInsets{}) continue;
        const GRRect b = above->bounds();
        const GRRect open = above->convertRectToView(
            {b.x() + bars.left, b.y() + bars.top, std::max(0.0, b.width() - bars.left - bars.right), std::max(0.0, b.height() - bars.top - bars.bottom)},
            window.get());
        const double left = std::max(safe.minX(), open.minX()), top = std::max(safe.minY(), open.minY());
        const double right = std::min(safe.maxX(), open.maxX()), bottom = std::min(safe.maxY(), open.maxY());
        safe = {left, top, std::max(0.0, right - left), std::max(0.0, bottom - top)};
    }
    GRRect local = window->convertRectToView(safe, this);
    GRRect b = bounds();
    return {std::max(0.0, local.minY() - b.minY()), std::max(0.0, local.minX() - b.minX()),
            std::max(0.0, b.maxY() - local.maxY()), std::max(0.0, b.maxX() - local.maxX())};
}

UXEdgeInsets UXWindow::safeAreaInsets() const
{
    bool notched = UXScreen::mainScreen()->referenceBounds().height() > 736;
    bool sideways = bounds().width() > bounds().height();
    if (notched) return sideways ? UXEdgeInsets{0, 44, 21, 44} : UXEdgeInsets{44, 0, 34, 0};
    return {UXApplication::sharedApplication()->statusBarFrame().height(), 0, 0, 0};
}

// MARK: - The resolver

namespace kq::detail {
namespace {

constexpr int kDeepestFit = 6;
// Open pairs settled one inside another's trial: each level doubles the work.
constexpr int kDeepestTrial = 4;
constexpr float kFittingPull = 50;

// Start, end, centre and size of one item on one axis.
struct Axis {
    std::optional<GRFloat> start, end, size, centre;
    bool complete()
    {
        if (!size) {
            if (start && end) size = *end - *start;
            else if (centre && start) size = 2 * (*centre - *start);
            else if (centre && end) size = 2 * (*end - *centre);
        }
        if (size) {
            if (!start && end) start = *end - *size;
            else if (!start && centre) start = *centre - *size / 2;
            if (start && !end) end = *start + *size;
            if (start && !centre) centre = *start + *size / 2;
        }
        return start && end && size;
    }
    bool operator==(const Axis&) const = default;
};

struct Item {
    Axis h, v;
    // The baselines, placed with the top once the height is known (the view's own offsets at that height).
    std::optional<GRFloat> first, last;
    const UXView* view = nullptr;
    bool fixed = false;  // parent, guide, or a sibling that keeps its frame

    void complete()
    {
        h.complete();
        // A view's baselines may cost a layout of its own (a view that takes a subview's): asked only when needed.
        if (view && v.size && !v.start && (first || last)) {
            auto below = view->_baselinesBelowTopAtHeight(*v.size);
            if (first) v.start = *first - below.first;
            else if (last) v.start = *last - below.last;
        }
        if (v.complete() && view && (!first || !last)) {
            auto below = view->_baselinesBelowTopAtHeight(*v.size);
            if (!first) first = *v.start + below.first;
            if (!last) last = *v.start + below.last;
        }
    }
    bool operator==(const Item& other) const
    {
        return h == other.h && v == other.v && first == other.first && last == other.last;
    }
};

std::optional<GRFloat>& slot(Item& item, UXLayoutAttribute attribute)
{
    switch (attribute) {
    case UXLayoutAttribute::Left:
    case UXLayoutAttribute::Leading: return item.h.start;
    case UXLayoutAttribute::Right:
    case UXLayoutAttribute::Trailing: return item.h.end;
    case UXLayoutAttribute::Width: return item.h.size;
    case UXLayoutAttribute::CenterX: return item.h.centre;
    case UXLayoutAttribute::Top: return item.v.start;
    case UXLayoutAttribute::Bottom: return item.v.end;
    case UXLayoutAttribute::CenterY: return item.v.centre;
    case UXLayoutAttribute::FirstBaseline: return item.first;
    case UXLayoutAttribute::LastBaseline: return item.last;
    default: return item.v.size;
    }
}

// A view's rectangle in its superview's coordinates (its frame), or the parent's own (its bounds).
Item fixedItem(GRRect r, const UXView* view = nullptr)
{
    Item item;
    item.h = {r.minX(), r.maxX(), r.width(), r.midX()};
    item.v = {r.minY(), r.maxY(), r.height(), r.midY()};
    item.view = view;
    item.complete();
    item.fixed = true;
    return item;
}

// What one slot may take: the at-least and at-most bounds accepted so far.
struct Range {
    std::optional<GRFloat> lo, hi;
    // A bound that would leave no value yields to the ones taken before it.
    void take(UXLayoutRelation relation, GRFloat bound)
    {
        if (relation == UXLayoutRelation::GreaterThanOrEqual) {
            if (!hi || bound <= *hi) lo = lo ? std::max(*lo, bound) : bound;
        } else if (!lo || bound >= *lo) {
            hi = hi ? std::min(*hi, bound) : bound;
        }
    }
    void take(const Range& other, GRFloat offset, bool reversed)
    {
        auto moved = [&](GRFloat x) { return reversed ? offset - x : x + offset; };
        const auto low = reversed ? other.hi : other.lo, high = reversed ? other.lo : other.hi;
        if (low) take(UXLayoutRelation::GreaterThanOrEqual, moved(*low));
        if (high) take(UXLayoutRelation::LessThanOrEqual, moved(*high));
    }
    bool any() const { return lo || hi; }
    GRFloat clamp(GRFloat value) const
    {
        if (lo) value = std::max(value, *lo);
        if (hi) value = std::min(value, *hi);
        return value;
    }
};

class Solver {
public:
    // `open`: the axis (0 across, 1 down) on which the parent's far edge is what its content needs (a fitting
    // width or height) rather than its own; -1 for none.
    // `placed`: views outside the parent that an enclosing fitting has already placed, in the parent's
    // coordinates (their own frames are not laid out yet).
    Solver(UXView& parent, GRRect bounds, int open, int depth, const std::map<const UXView*, GRRect>* placed = nullptr)
        : parent_(parent), depth_(depth), open_(open)
    {
        const bool openHeight = open == 1;
        std::vector<UXLayoutConstraintRef> constraints;
        for (const auto& sub : parent.subviews()) {
            if (sub->translatesAutoresizingMaskIntoConstraints() || sub->constraints().empty()) continue;
            constrained_.push_back(sub);
            items_[sub.get()].view = sub.get();
            for (const auto& c : sub->constraints())
                if (std::find(constraints.begin(), constraints.end(), c) == constraints.end()) constraints.push_back(c);
        }
        if (constrained_.empty()) return;
        // The parent's own plain guides (spacers between its subviews) are placed with them; the ties
        // between a guide and the parent are the parent's.
        for (const auto& guide : parent.layoutGuides()) {
            items_[guide.get()] = Item{};
            guides_.push_back(guide);
        }
        for (const auto& c : parent.constraints()) {
            bool namesGuide = false;
            for (const auto* anchor : {&c->firstAnchor(), c->secondAnchor() ? &*c->secondAnchor() : nullptr})
                if (anchor && items_.count(anchor->item().get()) && kq::as<UXLayoutGuide>(anchor->item())) namesGuide = true;
            if (namesGuide && std::find(constraints.begin(), constraints.end(), c) == constraints.end()) constraints.push_back(c);
        }
        // A scroll view's own edges are its content's, which starts at its (0, 0) however it scrolls.
        if (kq::as<const UXScrollView>(&parent) || kq::as<const UXCollectionView>(&parent)) bounds.origin = {0, 0};
        Item& self = items_[&parent] = fixedItem(bounds, &parent);
        if (openHeight) {
            self.v = {};
            self.v.start = bounds.minY();
            self.first = self.last = std::nullopt;
            self.fixed = false;
        } else if (open == 0) {
            self.h = {};
            self.h.start = bounds.minX();
            self.fixed = false;
        }
        items_[parent.safeAreaLayoutGuide().get()] = fixedItem(parent.safeAreaLayoutGuide()->layoutFrame());
        // Its content starts at (0, 0); the constraints inside it give its size.
        if (auto* scroll = kq::as<const UXScrollView>(&parent); scroll && scroll->_contentGuideIfMade()) {
            Item content;
            content.h.start = 0;
            content.v.start = 0;
            items_[scroll->_contentGuideIfMade().get()] = content;
            contentGuide_ = scroll->_contentGuideIfMade();
        }
        if (open >= 0) _openFarEdge(parent.safeAreaLayoutGuide(), open ? parent.safeAreaInsets().bottom : parent.safeAreaInsets().right);
        for (const auto& sub : parent.subviews())
            if (!items_.count(sub.get())) items_[sub.get()] = fixedItem(sub->frame(), sub.get());
        // Views further up have laid out already: their bounds, in the parent's coordinates.
        for (auto above = parent.superview(); above; above = above->superview())
            items_[above.get()] = fixedItem(above->convertRectToView(above->bounds(), &parent), above.get());
        // A subview, or one of the parent's own guides, placed against a view inside a sibling: that view keeps
        // the frame it was laid out at, in the parent's coordinates. A subview's ties to its own subviews are its
        // own layout's.
        for (const auto& c : constraints) {
            if (!c->secondAnchor()) continue;
            std::shared_ptr<KQObject> ends[2] = {c->firstAnchor().item(), c->secondAnchor()->item()};
            auto one = viewOf(ends[0]), other = viewOf(ends[1]);
            for (int turn = 0; turn < 2 && one && other; ++turn, std::swap(one, other), std::swap(ends[0], ends[1]))
                if (!items_.count(one.get()) && one->isDescendantOfView(parent) &&
                    ((other->superview().get() == &parent && !one->isDescendantOfView(*other)) ||
                     (other.get() == &parent && kq::as<UXLayoutGuide>(ends[1])))) {
                    items_[one.get()] = fixedItem(one->convertRectToView(one->bounds(), &parent), one.get());
                    nestedIn_.insert(branchOf(one));
                }
        }
        // A subview placed against a view outside the parent (a sibling of the parent, which the level above
        // lays out first): that view where it lies, in the parent's coordinates. Such a tie places only what the
        // parent's own constraints leave unknown: where the level above placed that view by this one, the
        // parent's own layout holds.
        for (const auto& c : constraints) {
            if (!c->secondAnchor()) continue;
            auto one = viewOf(c->firstAnchor().item()), other = viewOf(c->secondAnchor()->item());
            for (int turn = 0; turn < 2 && one && other; ++turn, std::swap(one, other)) {
                if (items_.count(one.get()) || other->superview().get() != &parent || one->isDescendantOfView(parent)) continue;
                auto known = placed ? placed->find(one.get()) : std::map<const UXView*, GRRect>::const_iterator{};
                items_[one.get()] = fixedItem(placed && known != placed->end() ? known->second : one->convertRectToView(one->bounds(), &parent), one.get());
                outside_.insert(one.get());
            }
        }
        // A margins guide: the parent's own lies at its margins; a subview's moves with that subview, its
        // margins inside it.
        for (const auto& c : constraints)
            for (const auto* anchor : {&c->firstAnchor(), c->secondAnchor() ? &*c->secondAnchor() : nullptr}) {
                auto guide = anchor ? std::dynamic_pointer_cast<UXLayoutGuide>(anchor->item()) : nullptr;
                if (!guide || !guide->_isMarginsGuide() || items_.count(guide.get())) continue;
                auto owner = guide->owningView();
                if (!owner) continue;
                if (owner.get() == &parent) {
                    items_[guide.get()] = fixedItem(guide->layoutFrame());
                    if (open >= 0) _openFarEdge(guide, open ? parent.directionalLayoutMargins().bottom : parent.directionalLayoutMargins().trailing);
                    continue;
                }
                if (owner->superview().get() != &parent) continue;
                items_[guide.get()] = Item{};
                const auto& m = owner->directionalLayoutMargins();
                for (auto tie : {guide->leadingAnchor().constraintEqualToAnchor(owner->leadingAnchor(), m.leading),
                                 owner->trailingAnchor().constraintEqualToAnchor(guide->trailingAnchor(), m.trailing),
                                 guide->topAnchor().constraintEqualToAnchor(owner->topAnchor(), m.top),
                                 owner->bottomAnchor().constraintEqualToAnchor(guide->bottomAnchor(), m.bottom)})
                    marginTies_.push_back(tie);
            }
        // Ties between a subview and views inside it, or between views inside one subview, are that
        // subview's own layout's, even where those inner views are known here.
        for (const auto& c : constraints) {
            if (!c->_isResolvable()) continue;
            // A fitting pulls the bottom up more strongly than the weakest wishes.
            if (open >= 0 && c->priority() <= kFittingPull) continue;
            if (c->secondAnchor()) {
                auto one = viewOf(c->firstAnchor().item()), other = viewOf(c->secondAnchor()->item());
                const UXView* inside = one && other ? branchOf(one) : nullptr;
                if (inside && inside == branchOf(other) && (one.get() != inside || other.get() != inside)) continue;
            }
            (c->relation() == UXLayoutRelation::Equal ? equalities_ : inequalities_).push_back(c);
        }
        equalities_.insert(equalities_.end(), marginTies_.begin(), marginTies_.end());
        // Stronger bounds first; among equals, the order they were made in.
        std::stable_sort(inequalities_.begin(), inequalities_.end(),
                         [](const auto& a, const auto& b) { return a->priority() > b->priority(); });
    }

    void solve()
    {
        if (constrained_.empty()) return;
        // Equalities and content sizes by priority, highest first: a lower one fills only what the higher
        // ones left unknown. A view's content counts at its compression resistance on that axis.
        std::vector<float> tiers;
        for (const auto& c : equalities_) tiers.push_back(c->priority());
        for (const auto& view : constrained_)
            for (int axis = 0; axis < 2; ++axis) tiers.push_back(view->contentCompressionResistancePriorityForAxis(axis));
        std::sort(tiers.begin(), tiers.end(), std::greater<>());
        tiers.erase(std::unique(tiers.begin(), tiers.end()), tiers.end());
        lowest_ = tiers.back();
        for (bool outside : {false, true}) {
            if (outside && outside_.empty()) break;
            withOutside_ = outside;
            for (float tier : tiers) {
                flow(tier);
                for (const auto& view : constrained_)
                    for (int axis = 0; axis < 2; ++axis)
                        if (view->contentCompressionResistancePriorityForAxis(axis) >= tier && fillContent(*view, axis))
                            flow(tier);
            }
        }
        boundOpenSlots();
        settleEqualUnknowns();
        // In a fitting, a size nothing gives is the one the view has, as a layout would leave it.
        if (!items_[&parent_].fixed)
            for (const auto& view : constrained_) {
                Axis& v = open_ ? items_[view.get()].v : items_[view.get()].h;
                if (v.start && !v.size && !v.end) {
                    v.size = open_ ? view->bounds().height() : view->bounds().width();
                    flow(lowest_);
                    boundOpenSlots();
                }
            }
    }

    // Two unknowns tied by an equality (spacers of equal height around a block, equal gaps) are one
    // unknown the propagation cannot find alone: every relation is linear in it, so two trials of a
    // value for one side give the one that satisfies the equality, which is then taken as given. Where
    // the trial leaves another such pair open (three gaps made equal by two equalities), that pair is
    // settled the same way inside each trial, so the trial's miss is still linear in its value.
    void settleEqualUnknowns(int nesting = 0)
    {
        for (int round = 0; round < 4; ++round) {
            const UXLayoutConstraint* open = nullptr;
            for (const auto& c : equalities_) {
                if (trials_.count(c.get())) continue;
                Item* first = itemFor(c->firstAnchor());
                Item* second = itemFor(c->secondAnchor());
                if (!first || !second || first->fixed || second->fixed) continue;
                if (!slot(*first, c->firstAnchor().attribute()) && !slot(*second, c->secondAnchor()->attribute())) {
                    open = c.get();
                    break;
                }
            }
            if (!open || nesting >= kDeepestTrial) return;
            const auto saved = items_;
            const auto savedTried = tried_;
            // What the equality misses by once `value` is taken for its first side and the rest follows.
            auto miss = [&](GRFloat value) -> std::optional<GRFloat> {
                items_ = saved;
                tried_ = savedTried;
                slot(*itemFor(open->firstAnchor()), open->firstAnchor().attribute()) = value;
                // The rest follows without the equality itself, which would only copy the trial over.
                trials_.insert(open);
                flow(lowest_);
                boundOpenSlots();
                settleEqualUnknowns(nesting + 1);
                trials_.erase(open);
                const auto& a = slot(*itemFor(open->firstAnchor()), open->firstAnchor().attribute());
                const auto& b = slot(*itemFor(open->secondAnchor()), open->secondAnchor()->attribute());
                if (!a || !b) return std::nullopt;
                return *a - (*b * open->multiplier() + open->constant());
            };
            const auto at0 = miss(0), at100 = miss(100);
            items_ = saved;
            tried_ = savedTried;
            if (!at0 || !at100 || *at0 == *at100) return;
            const GRFloat value = -*at0 * 100 / (*at100 - *at0);
            slot(*itemFor(open->firstAnchor()), open->firstAnchor().attribute()) = value;
            flow(lowest_);
            boundOpenSlots();
        }
    }

    const std::set<const UXView*>& nestedIn() const { return nestedIn_; }

    // The parent's far edge as its content placed it, on the axis left open.
    std::optional<GRFloat> parentFarEdge()
    {
        if (constrained_.empty()) return std::nullopt;
        return open_ ? items_[&parent_].v.end : items_[&parent_].h.end;
    }

    void apply()
    {
        if (contentGuide_) {
            Item& item = items_[contentGuide_.get()];
            item.complete();
            const GRRect frame{0, 0, item.h.size.value_or(0), item.v.size.value_or(0)};
            contentGuide_->_setLayoutFrame(frame);
            // The content's size is what its constraints made it, on the axes they set.
            if (auto* scroll = kq::as<UXScrollView>(const_cast<UXView*>(&parent_)); scroll && (item.h.size || item.v.size)) {
                const GRSize now = scroll->contentSize();
                scroll->setContentSize({item.h.size.value_or(now.width), item.v.size.value_or(now.height)});
            }
        }
        for (const auto& guide : guides_) {
            Item& item = items_[guide.get()];
            GRRect frame = guide->layoutFrame();
            if (item.h.complete()) frame = {*item.h.start, frame.y(), *item.h.size, frame.height()};
            if (item.v.complete()) frame = {frame.x(), *item.v.start, frame.width(), *item.v.size};
            guide->_setLayoutFrame(frame);
        }
        for (const auto& view : constrained_) {
            const GRRect f = view->frame();
            const GRRect out = placedFrame(items_[view.get()], f);
            if (!(out == f)) view->setFrame(out);
        }
    }

    // Where the solve put a constrained subview; none for a view it does not place.
    std::optional<GRRect> placedFrameOf(const UXView& view)
    {
        if (std::find_if(constrained_.begin(), constrained_.end(), [&](const auto& sub) { return sub.get() == &view; }) ==
            constrained_.end())
            return std::nullopt;
        return placedFrame(items_[&view], view.frame());
    }

private:
    // `frame` with the axes the solve completed taken from `item`.
    static GRRect placedFrame(Item& item, GRRect frame)
    {
        if (item.h.complete()) frame = {*item.h.start, frame.y(), *item.h.size, frame.height()};
        if (item.v.complete()) frame = {frame.x(), *item.v.start, frame.width(), *item.v.size};
        return frame;
    }

    // A guide of the parent whose far edge is left open (its bottom, or its trailing edge) ends `inset` in
    // from the parent's, wherever the content puts it.
    void _openFarEdge(const std::shared_ptr<UXLayoutGuide>& guide, GRFloat inset)
    {
        Item& item = items_[guide.get()];
        Axis& axis = open_ ? item.v : item.h;
        axis.end = axis.size = axis.centre = std::nullopt;
        item.fixed = false;
        marginTies_.push_back(open_ ? parent_.bottomAnchor().constraintEqualToAnchor(guide->bottomAnchor(), inset)
                                    : parent_.trailingAnchor().constraintEqualToAnchor(guide->trailingAnchor(), inset));
    }

    Item* itemFor(const std::optional<UXLayoutAnchor>& anchor)
    {
        if (!anchor) return nullptr;
        auto object = anchor->item();
        const KQObject* key = object.get();
        // A scroll view's frame guide is the scroll view's own edges, wherever it is laid out.
        if (auto* guide = kq::as<UXLayoutGuide>(object.get()); guide && guide->_isScrollFrameGuide())
            if (auto owner = guide->owningView()) key = owner.get();
        if (!withOutside_ && outside_.count(key)) return nullptr;
        auto found = items_.find(key);
        return found == items_.end() ? nullptr : &found->second;
    }

    // The subview of the parent that `view` lies in.
    const UXView* branchOf(std::shared_ptr<UXView> view) const
    {
        for (; view; view = view->superview())
            if (view->superview().get() == &parent_) return view.get();
        return nullptr;
    }

    // The bounds of priority `floor` and above on `target` whose other side is known; `open` is told when
    // some bound on it waits for a value still unknown.
    Range rangeOf(const std::optional<GRFloat>* target, float floor, bool* open = nullptr)
    {
        Range range;
        for (const auto& c : inequalities_) {
            if (c->priority() < floor) break;
            Item* first = itemFor(c->firstAnchor());
            if (!first) continue;
            auto& a = slot(*first, c->firstAnchor().attribute());
            const GRFloat m = c->multiplier(), k = c->constant();
            if (!c->secondAnchor()) {
                if (&a == target) range.take(c->relation(), k);
                continue;
            }
            Item* second = itemFor(c->secondAnchor());
            if (!second) continue;
            auto& b = slot(*second, c->secondAnchor()->attribute());
            if (&a == &b) continue;
            if (&a == target || &b == target) {
                const auto& other = &a == target ? b : a;
                if (!other) {
                    if (open) *open = true;
                    continue;
                }
                // first (relation) second × m + k, read from whichever side is the target.
                if (&a == target) range.take(c->relation(), *other * m + k);
                else if (m > 0)
                    range.take(c->relation() == UXLayoutRelation::GreaterThanOrEqual ? UXLayoutRelation::LessThanOrEqual
                                                                                      : UXLayoutRelation::GreaterThanOrEqual,
                               (*other - k) / m);
            }
        }
        return range;
    }

    // The bounds on an axis's size: its own, and those its edges give with the other edge known.
    Range sizeRange(Axis& axis, float floor)
    {
        Range range = rangeOf(&axis.size, floor);
        if (axis.start) range.take(rangeOf(&axis.end, floor), -*axis.start, false);
        if (axis.end) range.take(rangeOf(&axis.start, floor), *axis.end, true);
        return range;
    }

    // The bounds of `floor` and above on one slot of an item, those its axis's other slots give included.
    Range slotRange(Item& item, UXLayoutAttribute attribute, float floor)
    {
        auto& target = slot(item, attribute);
        for (Axis* axis : {&item.h, &item.v}) {
            if (&target == &axis->size) return sizeRange(*axis, floor);
            Range range = rangeOf(&target, floor);
            if (&target == &axis->start && axis->size) range.take(rangeOf(&axis->end, floor), -*axis->size, false);
            if (&target == &axis->end && axis->size) range.take(rangeOf(&axis->start, floor), *axis->size, false);
            if (&target == &axis->start || &target == &axis->end) return range;
        }
        return rangeOf(&target, floor);
    }

    // Sets an unknown slot from an equality of `priority`, within the bounds at least as strong.
    void assign(Item& item, UXLayoutAttribute attribute, GRFloat value, float priority)
    {
        slot(item, attribute) = slotRange(item, attribute, priority).clamp(value);
    }

    // The equalities of `tier` and above, until nothing changes.
    void flow(float tier)
    {
        for (bool changed = true; changed;) {
            changed = false;
            for (const auto& c : equalities_) {
                if (c->priority() < tier || trials_.count(c.get())) continue;
                Item* first = itemFor(c->firstAnchor());
                if (!first) continue;
                const auto firstAttribute = c->firstAnchor().attribute();
                auto& a = slot(*first, firstAttribute);
                if (!c->secondAnchor()) {
                    if (!a && !first->fixed) assign(*first, firstAttribute, c->constant(), c->priority()), changed = true;
                    continue;
                }
                Item* second = itemFor(c->secondAnchor());
                if (!second) continue;
                const auto secondAttribute = c->secondAnchor()->attribute();
                auto& b = slot(*second, secondAttribute);
                // first = second × m + k, read whichever way is unknown.
                const GRFloat m = c->multiplier();
                if (b && !a && !first->fixed) assign(*first, firstAttribute, *b * m + c->constant(), c->priority()), changed = true;
                else if (a && !b && !second->fixed)
                    assign(*second, secondAttribute, (*a - c->constant()) / m, c->priority()), changed = true;
            }
            for (auto& [object, item] : items_) {
                if (item.fixed) continue;
                const Item before = item;
                item.complete();
                if (!(before == item)) changed = true;
            }
        }
    }

    // A view's content size on an axis still without a size: a label's or text's own, else the height
    // its constrained subviews need at its width. Within the bounds at least as strong as its resistance.
    bool fillContent(UXView& view, int axis)
    {
        Item& item = items_[&view];
        Axis& along = axis ? item.v : item.h;
        // A size an equality already gave stands: content fills only a size still unknown.
        if (along.complete() || along.size || !tried_.insert({&view, axis}).second) return false;
        std::optional<GRFloat> content;
        // The width a height is measured at: the one found, else the most it may take, else its own.
        auto knownWidth = [&] {
            GRFloat width = view.bounds().width();
            if (item.h.size) width = *item.h.size;
            else if (auto room = sizeRange(item.h, 0); room.hi) width = *room.hi;
            return width;
        };
        if (auto own = view._layoutContentSize()) {
            const GRFloat value = axis ? own->height : own->width;
            if (value >= 0) content = value;
            if (axis == 1)
                if (auto wrapped = view._layoutContentHeightAtWidth(knownWidth())) content = *wrapped;
        } else if (depth_ < kDeepestFit) {
            // The views placed here so far, where the fitted view's own subviews may be tied to them.
            std::map<const UXView*, GRRect> placed;
            if (item.h.start && item.v.start)
                for (auto& [object, other] : items_) {
                    if (!other.view || other.view == &view || other.view == &parent_ || !other.h.complete() || !other.v.complete()) continue;
                    placed[other.view] = {*other.h.start - *item.h.start, *other.v.start - *item.v.start, *other.h.size, *other.v.size};
                }
            if (axis == 1) content = fittingHeight(view, knownWidth(), depth_ + 1, &placed);
            else content = fittingWidth(view, item.v.size.value_or(view.bounds().height()), depth_ + 1, &placed);
        }
        if (!content) return false;

        const float resistance = view.contentCompressionResistancePriorityForAxis(axis);
        along.size = sizeRange(along, resistance).clamp(*content);
        return true;
    }

    // Last, an inequality stands for the value it bounds where nothing else gave one: the least value an
    // at-least bound allows, else the most an at-most bound allows. Slots whose bounds are all known go
    // first; when none is left, the first slot with any known bound. Each value lets the rest flow again.
    void boundOpenSlots()
    {
        for (bool placed = true; placed;) {
            placed = false;
            for (int strict = 1; strict >= 0 && !placed; --strict)
                for (const auto& c : inequalities_) {
                    for (const auto* anchor : {&c->firstAnchor(), c->secondAnchor() ? &*c->secondAnchor() : nullptr}) {
                        Item* item = anchor ? itemFor(*anchor) : nullptr;
                        if (!item || item->fixed) continue;
                        auto& target = slot(*item, anchor->attribute());
                        if (target) continue;
                        bool open = false;
                        const Range range = rangeOf(&target, 0, &open);
                        if (!range.any() || (strict && open)) continue;
                        target = range.lo ? *range.lo : *range.hi;
                        placed = true;
                        break;
                    }
                    if (placed) break;
                }
            if (placed) flow(lowest_);
        }
    }

    UXView& parent_;
    int depth_;
    int open_;
    float lowest_ = 0;
    std::map<const KQObject*, Item> items_;
    std::shared_ptr<UXLayoutGuide> contentGuide_;
    std::vector<UXLayoutConstraintRef> equalities_, inequalities_;
    // A subview's margins guide held to it (made here, never activated).
    std::vector<UXLayoutConstraintRef> marginTies_;
    std::vector<std::shared_ptr<UXView>> constrained_;
    std::vector<std::shared_ptr<UXLayoutGuide>> guides_;
    // The equalities whose sides are being tried, left out of the flow meanwhile.
    std::set<const UXLayoutConstraint*> trials_;
    // Views outside the parent that its subviews are tied to, and whether those ties count yet.
    std::set<const KQObject*> outside_;
    bool withOutside_ = true;
    // The subviews whose inner views some subview is placed against.
    std::set<const UXView*> nestedIn_;
    std::set<std::pair<const UXView*, int>> tried_;
};

}  // namespace

namespace {

// The far edge the view's constrained subviews give it on the `open` axis, the other one's size given by `bounds`.
std::optional<double> fitting(UXView& view, GRRect bounds, int open, int depth, const std::map<const UXView*, GRRect>* placed)
{
    if (view.needsUpdateConstraints()) view.updateConstraintsIfNeeded();
    Solver solver(view, bounds, open, depth, placed);
    solver.solve();
    auto edge = solver.parentFarEdge();
    if (!edge || *edge < 0) return std::nullopt;
    return edge;
}

}  // namespace

std::optional<double> fittingHeight(UXView& view, double width, int depth, const std::map<const UXView*, GRRect>* placed)
{
    return fitting(view, {0, 0, width, 0}, 1, depth, placed);
}

std::optional<double> fittingWidth(UXView& view, double height, int depth, const std::map<const UXView*, GRRect>* placed)
{
    return fitting(view, {0, 0, 0, height}, 0, depth, placed);
}

std::optional<GRRect> placedFrameOfSubview(UXView& view, GRSize size, const UXView& subview)
{
    if (view.needsUpdateConstraints()) view.updateConstraintsIfNeeded();
    Solver solver(view, {0, 0, size.width, size.height}, -1, 1);
    solver.solve();
    return solver.placedFrameOf(subview);
}

void resolveConstraintsOfSubviews(UXView& parent)
{
    Solver solver(parent, parent.bounds(), -1, 0);
    solver.solve();
    solver.apply();
    // A subview placed against a view inside a sibling read that view where the sibling last laid it out:
    // once the sibling has laid out at its new frame, the subview is placed again.
    if (solver.nestedIn().empty()) return;
    for (const UXView* sibling : solver.nestedIn())
        if (sibling) const_cast<UXView*>(sibling)->layoutIfNeeded();
    Solver again(parent, parent.bounds(), -1, 0);
    again.solve();
    again.apply();
}

}  // namespace kq::detail

namespace {

struct VisualGap {
    UXLayoutRelation relation = UXLayoutRelation::Equal;
    GRFloat constant = 0;
    float priority = UXLayoutPriorityRequired;
};

// One gap's text between the dashes ("", ">=4@500", "DefaultSpacing@1000", "(>=14)").
std::optional<VisualGap> parseVisualGap(std::string text, const std::map<std::string, double>& metrics) {
    VisualGap gap;
    // A predicate may stand in parentheses.
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')') text = text.substr(1, text.size() - 2);
    if (text.rfind(">=", 0) == 0) gap.relation = UXLayoutRelation::GreaterThanOrEqual;
    else if (text.rfind("<=", 0) == 0) gap.relation = UXLayoutRelation::LessThanOrEqual;
    if (text.rfind(">=", 0) == 0 || text.rfind("<=", 0) == 0 || text.rfind("==", 0) == 0) text.erase(0, 2);
    std::string value = text, priority;
    if (auto at = text.find('@'); at != std::string::npos) {
        value = text.substr(0, at);
        priority = text.substr(at + 1);
    }
    auto number = [&](const std::string& word) -> std::optional<double> {
        if (word.empty()) return std::nullopt;
        if (auto found = metrics.find(word); found != metrics.end()) return found->second;
        size_t used = 0;
        try {
            double parsed = std::stod(word, &used);
            if (used == word.size()) return parsed;
        } catch (const std::exception&) {
        }
        return std::nullopt;
    };
    auto constant = number(value);
    if (!constant) return std::nullopt;
    gap.constant = *constant;
    if (!priority.empty()) {
        auto parsed = number(priority);
        if (!parsed || *parsed < 1 || *parsed > 1000) return std::nullopt;
        gap.priority = static_cast<float>(*parsed);
    }
    return gap;
}

}  // namespace

std::vector<UXLayoutConstraintRef> UXLayoutConstraint::constraintsWithVisualFormat(
    const std::string& format, const std::map<std::string, double>& metrics,
    const std::map<std::string, std::shared_ptr<UXView>>& views) {
    std::string rest = format;
    bool vertical = false;
    if (rest.rfind("V:", 0) == 0) {
        vertical = true;
        rest.erase(0, 2);
    } else if (rest.rfind("H:", 0) == 0) {
        rest.erase(0, 2);
    }
    auto lead = [vertical](UXView& view) { return vertical ? view.topAnchor() : view.leadingAnchor(); };
    auto trail = [vertical](UXView& view) { return vertical ? view.bottomAnchor() : view.trailingAnchor(); };
    // Items in order: a view, or nullptr for the superview bar.
    std::vector<std::shared_ptr<UXView>> items;
    std::vector<std::optional<VisualGap>> gaps;  // gaps[i] lies between items[i] and items[i + 1]
    size_t at = 0;
    auto readItem = [&]() -> bool {
        if (at < rest.size() && rest[at] == '|') {
            if (!items.empty() && at + 1 != rest.size()) return false;
            items.push_back(nullptr);
            ++at;
            return true;
        }
        if (at >= rest.size() || rest[at] != '[') return false;
        auto close = rest.find(']', at);
        if (close == std::string::npos) return false;
        auto found = views.find(rest.substr(at + 1, close - at - 1));
        if (found == views.end() || !found->second) return false;
        items.push_back(found->second);
        at = close + 1;
        return true;
    };
    if (!readItem()) return {};
    while (at < rest.size()) {
        std::optional<VisualGap> gap = VisualGap{};
        if (rest[at] == '-') {
            auto next = rest.find_first_of("[|", at + 1);
            if (next == std::string::npos) return {};
            std::string between = rest.substr(at + 1, next - at - 1);
            if (between.empty()) {
                gap->constant = 8;
            } else {
                if (between.back() != '-') return {};
                gap = parseVisualGap(between.substr(0, between.size() - 1), metrics);
                if (!gap) return {};
            }
            at = next;
        }
        gaps.push_back(gap);
        if (!readItem()) return {};
    }
    std::vector<UXLayoutConstraintRef> made;
    for (size_t i = 0; i + 1 < items.size(); ++i) {
        auto first = items[i], second = items[i + 1];
        if (!first && !second) return {};
        std::shared_ptr<UXView> superview = first ? first->superview() : second->superview();
        if (!superview && (!first || !second)) return {};
        auto from = first ? trail(*first) : lead(*superview);
        auto to = second ? lead(*second) : trail(*superview);
        auto constraint = constraintWithAnchors(to, gaps[i]->relation, from, 1, gaps[i]->constant);
        constraint->setPriority(gaps[i]->priority);
        made.push_back(constraint);
    }
    return made;
}
