#pragma once

// The toolkit's fitting calculations. The compressed fitting width of a
// view whose subviews form horizontal chains of constraints: each
// subview is as wide as it fits (sizeThatFits of a zero size); the active,
// required constraints between leading, trailing, left and right edges of
// the view and its subviews (equalities both ways, inequalities one way)
// push edges apart; the answer is the least distance from the view's leading
// to its trailing edge that satisfies them. Centres, baselines, optional
// priorities and multipliers other than 1 are left out. The standard
// spacing between siblings is fixed at 8 points.

#include <map>

#include "platform/ui/UXLayoutConstraint.h"

class UXView;

inline constexpr double UXLayoutStandardSpacing = 8;

// `first` relation `second` + the standard spacing × multiplier ("system spacing after").
UXLayoutConstraintRef UXConstraintWithSystemSpacingAfter(const UXLayoutAnchor& first, UXLayoutRelation relation,
                                                         const UXLayoutAnchor& second, double multiplier = 1);

double UXCompressedFittingWidth(UXView& view);

// The compressed fitting height of `view` at its width: its bottom left to
// its constrained subviews, placed by the layout resolver's rule, nested
// views by their own fitting heights. None when they do not place its bottom.
std::optional<double> UXCompressedFittingHeight(UXView& view);

namespace kq::detail {
// The same at `width`; `depth` counts the fittings this one is inside of.
std::optional<double> fittingHeight(UXView& view, double width, int depth = 0, const std::map<const UXView*, GRRect>* placed = nullptr);
// Across: the width its constrained subviews need at `height`.
std::optional<double> fittingWidth(UXView& view, double height, int depth = 0, const std::map<const UXView*, GRRect>* placed = nullptr);
// Where the view's own constraints place `subview` when the view is `size` large, its frames left as they are
// (a view that takes a subview's baselines asks this before it is laid out). None when `subview` is not one it places.
std::optional<GRRect> placedFrameOfSubview(UXView& view, GRSize size, const UXView& subview);
}  // namespace kq::detail
