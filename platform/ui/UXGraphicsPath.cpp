/*
 * Records drawing commands in order as a flat list of elements and derives a bounding box by
 * walking that list.
 */
#include "platform/ui/UXGraphicsPath.h"

#include <algorithm>
#include <optional>

void UXGraphicsPath::addLineToPoint(GRPoint point)
{
    // The first line into an empty path stores two elements, a MoveTo and a LineTo at the same
    // point.
    if (elements_.empty()) moveToPoint(point);
    elements_.push_back({ElementKind::LineTo, point, {}, {}, 0});
}

void UXGraphicsPath::addRoundedRectByRoundingCornersCornerRadii(GRRect rect, uint32_t corners, GRSize radii)
{
    rect = UXStandardizedRect(rect);
    // The rectangle is standardised first because std::clamp needs an upper bound no lower than 0.
    // A 100 by 40 rectangle with radii 30 by 30 gets 30 by 20.
    radii = {std::clamp(radii.width, 0.0, rect.width() / 2), std::clamp(radii.height, 0.0, rect.height() / 2)};
    // Unknown bits are dropped, so a mask of 16 becomes 0 and yields a plain rectangle.
    corners &= UXRectCornerAllCorners;
    if (corners == 0 || radii.width <= 0 || radii.height <= 0) {
        addRect(rect);
        return;
    }
    elements_.push_back({ElementKind::RoundedRect, {}, rect, radii, corners});
}

GRRect UXGraphicsPath::boundingBox() const
{
    // Unset until the first element: starting from a zero rectangle would pull the origin into the
    // box. Points (10, 10) and (30, 20) give origin (10, 10), size 20 by 10.
    std::optional<GRRect> box;
    auto add = [&box](GRRect r) {
        if (!box) {
            box = r;
            return;
        }
        const double x0 = std::min(box->minX(), r.minX()), y0 = std::min(box->minY(), r.minY());
        const double x1 = std::max(box->maxX(), r.maxX()), y1 = std::max(box->maxY(), r.maxY());
        box = GRRect{x0, y0, x1 - x0, y1 - y0};
    };
    for (const auto& element : elements_) {
        switch (element.kind) {
        case ElementKind::MoveTo:
        case ElementKind::LineTo: add({element.point, {}}); break;
        case ElementKind::Rect:
        case ElementKind::RoundedRect: add(element.rect); break;
        case ElementKind::Close: break;
        }
    }
    return box.value_or(GRRect{});
}
