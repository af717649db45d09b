#include "platform/ui/UXLayoutConstraint.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <optional>

#include "platform/core/KQAssert.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXView.h"

// MARK: - Guides and anchors

std::shared_ptr<UXLayoutGuide> UXLayoutGuide::init()
{
    auto made = std::shared_ptr<UXLayoutGuide>(new UXLayoutGuide());
    made->kind_ = Kind::Plain;
    return made;
}

GRRect UXLayoutGuide::layoutFrame() const
{
    auto view = owningView();
    if (!view || kind_ == Kind::Plain) return {};
    GRRect b = view->bounds();
    UXEdgeInsets i = kind_ == Kind::Margins ? UXEdgeInsets{8, 8, 8, 8} : view->safeAreaInsets();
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
    for (const auto* anchor : {&first_, second_ ? &*second_ : nullptr}) {
        if (!anchor) continue;
        auto view = std::dynamic_pointer_cast<UXView>(anchor->item());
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
    if (!active_ || relation_ != UXLayoutRelation::Equal) return false;
    if (multiplier_ != 1) return false;
    auto a = first_.attribute();
    auto unplaced = [](UXLayoutAttribute x) {
        return x == UXLayoutAttribute::CenterX || x == UXLayoutAttribute::CenterY ||
               x == UXLayoutAttribute::NotAnAttribute;
    };
    if (unplaced(a) || (second_ && unplaced(second_->attribute()))) return false;
    if (!second_) return a == UXLayoutAttribute::Width || a == UXLayoutAttribute::Height;
    auto b = second_->attribute();
    auto horizontal = [](UXLayoutAttribute x) {
        return x == UXLayoutAttribute::Left || x == UXLayoutAttribute::Right || x == UXLayoutAttribute::Leading ||
               x == UXLayoutAttribute::Trailing || x == UXLayoutAttribute::Width;
    };
    auto size = [](UXLayoutAttribute x) { return x == UXLayoutAttribute::Width || x == UXLayoutAttribute::Height; };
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

// Start, end and size of one item on one axis.
struct Axis {
    std::optional<GRFloat> start, end, size;
    bool complete()
    {
        if (start && end && !size) size = *end - *start;
        else if (start && size && !end) end = *start + *size;
        else if (end && size && !start) start = *end - *size;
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
        if (view && v.size && !v.start) {
            auto below = view->_baselinesBelowTopAtHeight(*v.size);
            if (first) v.start = *first - below.first;
            else if (last) v.start = *last - below.last;
        }
        if (v.complete() && view) {
            auto below = view->_baselinesBelowTopAtHeight(*v.size);
            if (!first) first = *v.start + below.first;
            if (!last) last = *v.start + below.last;
        }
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
    case UXLayoutAttribute::Top: return item.v.start;
    case UXLayoutAttribute::Bottom: return item.v.end;
    case UXLayoutAttribute::FirstBaseline: return item.first;
    case UXLayoutAttribute::LastBaseline: return item.last;
    default: return item.v.size;
    }
}

// A view's rectangle in its superview's coordinates (its frame), or the parent's own (its bounds).
Item fixedItem(GRRect r, const UXView* view = nullptr)
{
    Item item;
    item.h = {r.minX(), r.maxX(), r.width()};
    item.v = {r.minY(), r.maxY(), r.height()};
    item.view = view;
    item.complete();
    item.fixed = true;
    return item;
}

}  // namespace

void resolveConstraintsOfSubviews(UXView& parent)
{
    std::map<const KQObject*, Item> items;
    std::vector<UXLayoutConstraintRef> constraints;
    std::vector<std::shared_ptr<UXView>> constrained;
    for (const auto& sub : parent.subviews()) {
        if (sub->translatesAutoresizingMaskIntoConstraints() || sub->constraints().empty()) continue;
        constrained.push_back(sub);
        items[sub.get()].view = sub.get();
        for (const auto& c : sub->constraints())
            if (std::find(constraints.begin(), constraints.end(), c) == constraints.end()) constraints.push_back(c);
    }
    if (constrained.empty()) return;
    items[&parent] = fixedItem(parent.bounds(), &parent);
    items[parent.safeAreaLayoutGuide().get()] = fixedItem(parent.safeAreaLayoutGuide()->layoutFrame());
    for (const auto& sub : parent.subviews())
        if (!items.count(sub.get())) items[sub.get()] = fixedItem(sub->frame(), sub.get());
    // Views further up have laid out already: their bounds, in the parent's coordinates.
    for (auto above = parent.superview(); above; above = above->superview())
        items[above.get()] = fixedItem(above->convertRectToView(above->bounds(), &parent), above.get());
    // A subview placed against a view inside a sibling: that view keeps the frame it was laid out at, in
    // the parent's coordinates. A subview's ties to its own subviews are its own layout's.
    for (const auto& c : constraints) {
        if (!c->secondAnchor()) continue;
        auto one = viewOf(c->firstAnchor().item()), other = viewOf(c->secondAnchor()->item());
        for (int turn = 0; turn < 2 && one && other; ++turn, std::swap(one, other))
            if (!items.count(one.get()) && other->superview().get() == &parent && one->isDescendantOfView(parent) &&
                !one->isDescendantOfView(*other))
                items[one.get()] = fixedItem(one->convertRectToView(one->bounds(), &parent), one.get());
    }

    auto itemFor = [&](const std::optional<UXLayoutAnchor>& anchor) -> Item* {
        if (!anchor) return nullptr;
        auto object = anchor->item();
        auto found = items.find(object.get());
        return found == items.end() ? nullptr : &found->second;
    };
    auto isSize = [](UXLayoutAttribute x) { return x == UXLayoutAttribute::Width || x == UXLayoutAttribute::Height; };
    // Required at-most / at-least bounds of a size, by a constant or a multiple of a known size.
    auto bounded = [&](const Item* item, UXLayoutAttribute attribute, GRFloat value) {
        if (!isSize(attribute)) return value;
        for (const auto& c : constraints) {
            if (!c->isActive() || c->priority() != UXLayoutPriorityRequired || c->relation() == UXLayoutRelation::Equal) continue;
            if (c->firstAnchor().attribute() != attribute || itemFor(c->firstAnchor()) != item) continue;
            GRFloat bound = c->constant();
            if (c->secondAnchor()) {
                Item* other = itemFor(c->secondAnchor());
                if (!other || !isSize(c->secondAnchor()->attribute())) continue;
                auto& known = slot(*other, c->secondAnchor()->attribute());
                if (!known) continue;
                bound = *known * c->multiplier() + c->constant();
            }
            value = c->relation() == UXLayoutRelation::LessThanOrEqual ? std::min(value, bound) : std::max(value, bound);
        }
        return value;
    };
    // The equalities of `tier` and above, until nothing changes.
    auto flow = [&](float tier) {
        for (bool changed = true; changed;) {
            changed = false;
            for (const auto& c : constraints) {
                if (!c->_isResolvable() || c->priority() < tier) continue;
                Item* first = itemFor(c->firstAnchor());
                if (!first) continue;
                const auto attribute = c->firstAnchor().attribute();
                auto& a = slot(*first, attribute);
                if (!c->secondAnchor()) {
                    if (!a && !first->fixed) a = bounded(first, attribute, c->constant()), changed = true;
                    continue;
                }
                Item* second = itemFor(c->secondAnchor());
                if (!second) continue;
                auto& b = slot(*second, c->secondAnchor()->attribute());
                if (b && !a && !first->fixed) a = bounded(first, attribute, *b + c->constant()), changed = true;
                else if (a && !b && !second->fixed) b = *a - c->constant(), changed = true;
            }
            for (auto& [object, item] : items) {
                if (item.fixed) continue;
                const Item before = item;
                item.complete();
                if (before.h != item.h || before.v != item.v || before.first != item.first || before.last != item.last)
                    changed = true;
            }
        }
    };
    // Equalities by priority, highest first: a lower one fills only what the higher ones left unknown.
    std::vector<float> tiers;
    for (const auto& c : constraints)
        if (c->_isResolvable()) tiers.push_back(c->priority());
    std::sort(tiers.begin(), tiers.end(), std::greater<>());
    tiers.erase(std::unique(tiers.begin(), tiers.end()), tiers.end());
    for (float tier : tiers) flow(tier);
    // Then a view with content (a label) takes its content's size where the equalities left its size
    // unknown, one view at a time in the subviews' order, each letting the values flow again.
    for (const auto& view : constrained) {
        auto content = view->_layoutContentSize();
        if (!content) continue;
        Item& item = items[view.get()];
        bool filled = false;
        if (!item.h.size) item.h.size = bounded(&item, UXLayoutAttribute::Width, content->width), filled = true;
        if (!item.v.size) item.v.size = bounded(&item, UXLayoutAttribute::Height, content->height), filled = true;
        if (filled) flow(tiers.empty() ? 0 : tiers.back());
    }
    for (const auto& view : constrained) {
        Item& item = items[view.get()];
        GRRect f = view->frame();
        GRRect out = f;
        if (item.h.complete()) out = {*item.h.start, out.y(), *item.h.size, out.height()};
        if (item.v.complete()) out = {out.x(), *item.v.start, out.width(), *item.v.size};
        if (!(out == f)) view->setFrame(out);
    }
}

}  // namespace kq::detail

namespace {

struct VisualGap {
    UXLayoutRelation relation = UXLayoutRelation::Equal;
    GRFloat constant = 0;
    float priority = UXLayoutPriorityRequired;
};

// One gap's text between the dashes ("", ">=4@500", "DefaultSpacing@1000").
std::optional<VisualGap> parseVisualGap(std::string text, const std::map<std::string, double>& metrics) {
    VisualGap gap;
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
