/*
 * Works out how small a view can get around its subviews. The width is a longest-path problem: the
 * leading and trailing edges of the view and its direct subviews are nodes, content widths and
 * required constraints are minimum gaps between them, and the result is how far the view's
 * trailing edge gets pushed from its leading one. The height is asked for at the view's current
 * bounds width, so that width must be set first.
 */
#include "platform/ui/UXLayoutFitting.h"

#include <algorithm>
#include <map>
#include <optional>

#include "platform/ui/UXView.h"

UXLayoutConstraintRef UXConstraintWithSystemSpacingAfter(const UXLayoutAnchor& first, UXLayoutRelation relation,
                                                         const UXLayoutAnchor& second, double multiplier)
{
    return UXLayoutConstraint::constraintWithAnchors(first, relation, second, 1, UXLayoutStandardSpacing * multiplier);
}

namespace {

// Leading-side (0) or trailing-side (1) edge; nullopt for any other attribute.
std::optional<int> side(UXLayoutAttribute attribute)
{
    switch (attribute) {
    case UXLayoutAttribute::Leading:
    case UXLayoutAttribute::Left: return 0;
    case UXLayoutAttribute::Trailing:
    case UXLayoutAttribute::Right: return 1;
    default: return std::nullopt;
    }
}

}  // namespace

double UXCompressedFittingWidth(UXView& view)
{
    using Node = std::pair<const KQObject*, int>;
    // pos(to) >= pos(from) + gap
    struct Edge {
        Node from, to;
        double gap;
    };
    std::vector<Edge> edges;
    for (const auto& sub : view.subviews()) {
        double width = sub->sizeThatFits({0, 0}).width;
        // The pair fixes the width: for 50, trailing >= leading + 50 and leading >= trailing - 50.
        edges.push_back({{sub.get(), 0}, {sub.get(), 1}, width});
        edges.push_back({{sub.get(), 1}, {sub.get(), 0}, -width});
    }
    auto inTree = [&](const KQObject* item) {
        if (item == &view) return true;
        for (const auto& sub : view.subviews())
            if (sub.get() == item) return true;
        return false;
    };
    std::vector<UXLayoutConstraintRef> seen;
    // Both views a constraint names may hold it, so duplicates are dropped by pointer.
    auto collect = [&](const std::vector<UXLayoutConstraintRef>& list) {
        for (const auto& c : list)
            if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
    };
    collect(view.constraints());
    for (const auto& sub : view.subviews()) collect(sub->constraints());
    for (const auto& c : seen) {
        if (!c->isActive() || c->priority() < UXLayoutPriorityRequired || !c->secondAnchor() || c->multiplier() != 1)
            continue;
        auto a = c->firstAnchor().item(), b = c->secondAnchor()->item();
        auto sa = side(c->firstAnchor().attribute()), sb = side(c->secondAnchor()->attribute());
        // Width and height anchors have no side, so a subview's width comes from sizeThatFits
        // alone.
        if (!a || !b || !sa || !sb || !inTree(a.get()) || !inTree(b.get())) continue;
        Node first{a.get(), *sa}, second{b.get(), *sb};
        // first (relation) second + constant
        if (c->relation() != UXLayoutRelation::LessThanOrEqual) edges.push_back({second, first, c->constant()});
        // An equality passes both tests and adds both edges. With constant -16, first <= second -
        // 16 becomes second >= first + 16.
        if (c->relation() != UXLayoutRelation::GreaterThanOrEqual) edges.push_back({first, second, -c->constant()});
    }
    // Longest paths from the view's leading edge; a bounded number of rounds ends a contradictory cycle.
    std::map<Node, double> position{{{&view, 0}, 0}};
    // With a 16 inset on both sides of a 50 wide subview, positions grow 0, 16, 66, 82.
    for (size_t round = 0; round <= edges.size(); ++round) {
        bool changed = false;
        for (const auto& e : edges) {
            auto from = position.find(e.from);
            if (from == position.end()) continue;
            double candidate = from->second + e.gap;
            auto [to, inserted] = position.try_emplace(e.to, candidate);
            // The tolerance keeps rounding noise from counting as progress.
            if (!inserted && candidate > to->second + 1e-9) to->second = candidate, changed = true;
            changed = changed || inserted;
        }
        if (!changed) break;
    }
    auto end = position.find({&view, 1});
    // Gives 0 when no chain of gaps reaches the trailing edge.
    return end == position.end() ? 0 : std::max(0.0, end->second - position[{&view, 0}]);
}

std::optional<double> UXCompressedFittingHeight(UXView& view)
{
    return kq::detail::fittingHeight(view, view.bounds().width());
}
