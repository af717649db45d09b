#pragma once

// A path a graphics context strokes, fills or clips to (UXGraphics.h): straight
// segments and closed rectangles, whose corners may be rounded one by one. A
// value; nothing here draws.

#include <cstdint>
#include <vector>

#include "platform/ui/GRGeometry.h"

// Corners of a rectangle, to be or-ed together.
enum UXRectCorner : uint32_t {
    UXRectCornerTopLeft = 1,
    UXRectCornerTopRight = 2,
    UXRectCornerBottomLeft = 4,
    UXRectCornerBottomRight = 8,
    UXRectCornerAllCorners = 15,
};

// The same rectangle with a non-negative width and height.
inline GRRect UXStandardizedRect(GRRect r) { return {r.minX(), r.minY(), r.maxX() - r.minX(), r.maxY() - r.minY()}; }

class UXGraphicsPath {
public:
    enum class ElementKind { MoveTo, LineTo, Rect, RoundedRect, Close };
    struct Element {
        ElementKind kind = ElementKind::MoveTo;
        GRPoint point;  // MoveTo, LineTo
        GRRect rect;    // Rect, RoundedRect (standardised)
        GRSize radii;   // RoundedRect: x and y radius of each rounded corner
        uint32_t corners = 0;
        friend bool operator==(const Element&, const Element&) = default;
    };

    void moveToPoint(GRPoint point) { elements_.push_back({ElementKind::MoveTo, point, {}, {}, 0}); }
    // Without a current point, a line starts where it is drawn to.
    void addLineToPoint(GRPoint point);
    void addRect(GRRect rect) { elements_.push_back({ElementKind::Rect, {}, UXStandardizedRect(rect), {}, 0}); }
    // Radii are capped at half the rectangle's sides; no corner or zero radii: a plain rectangle.
    void addRoundedRectByRoundingCornersCornerRadii(GRRect rect, uint32_t corners, GRSize radii);
    void closePath() { elements_.push_back({ElementKind::Close, {}, {}, {}, 0}); }
    void append(const UXGraphicsPath& other)
    {
        elements_.insert(elements_.end(), other.elements_.begin(), other.elements_.end());
    }

    bool isEmpty() const { return elements_.empty(); }
    const std::vector<Element>& elements() const { return elements_; }
    // The smallest rectangle holding every point and rectangle; zero when empty.
    GRRect boundingBox() const;

    friend bool operator==(const UXGraphicsPath&, const UXGraphicsPath&) = default;

private:
    std::vector<Element> elements_;
};
