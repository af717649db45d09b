/*
 * Plain value types for points, sizes, rectangles and affine transforms, all held in doubles. A
 * rectangle stores an origin and a size that may be negative; its min and max accessors put the
 * edges in order, and the transform uses those to map the corners. Since equality has no
 * tolerance, even a reordered sum or product can change whether two results match.
 */
#pragma once

// Geometry in points or pixels. Values, compared exactly: tests compute the
// expected numbers from the same formulas.

#include <algorithm>
#include <ostream>

using GRFloat = double;

struct GRPoint {
    GRFloat x = 0;
    GRFloat y = 0;
    friend bool operator==(const GRPoint&, const GRPoint&) = default;
};

struct GRSize {
    GRFloat width = 0;
    GRFloat height = 0;
    friend bool operator==(const GRSize&, const GRSize&) = default;
};

struct GRRect {
    GRPoint origin;
    GRSize size;

    constexpr GRRect() = default;
    constexpr GRRect(GRFloat x, GRFloat y, GRFloat w, GRFloat h) : origin{x, y}, size{w, h} {}
    constexpr GRRect(GRPoint o, GRSize s) : origin(o), size(s) {}

    static constexpr GRRect zero() { return {}; }

    GRFloat x() const { return origin.x; }
    GRFloat y() const { return origin.y; }
    GRFloat width() const { return size.width; }
    GRFloat height() const { return size.height; }
    // The edges are ordered even for a negative size: x 5 with width -10 runs from -5 to 5, while
    // x() and width() still give the stored values.
    GRFloat minX() const { return std::min(origin.x, origin.x + size.width); }
    GRFloat minY() const { return std::min(origin.y, origin.y + size.height); }
    GRFloat maxX() const { return std::max(origin.x, origin.x + size.width); }
    GRFloat maxY() const { return std::max(origin.y, origin.y + size.height); }
    GRFloat midX() const { return origin.x + size.width / 2; }
    GRFloat midY() const { return origin.y + size.height / 2; }
    // A negative size counts as empty although it has edges; a NaN size does not, because its
    // comparison is false.
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

    GRRect offsetBy(GRFloat dx, GRFloat dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
    GRRect insetBy(GRFloat dx, GRFloat dy) const
    {
        // Both opposite edges move, hence twice the amount, and negative amounts enlarge. Nothing
        // is clamped: a width of 10 inset by 6 becomes -2.
        return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy};
    }

    friend bool operator==(const GRRect&, const GRRect&) = default;
};

// a b 0 / c d 0 / tx ty 1, applied as x' = a x + c y + tx, y' = b x + d y + ty.
struct GRAffineTransform {
    // The defaults form the identity, which identity() and isIdentity() rely on.
    GRFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static constexpr GRAffineTransform identity() { return {}; }
    static constexpr GRAffineTransform scale(GRFloat sx, GRFloat sy) { return {sx, 0, 0, sy, 0, 0}; }
    static constexpr GRAffineTransform translation(GRFloat x, GRFloat y) { return {1, 0, 0, 1, x, y}; }
    bool isIdentity() const { return *this == GRAffineTransform{}; }
    GRPoint apply(GRPoint p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The smallest upright rectangle that holds the four transformed corners.
    GRRect apply(const GRRect& r) const
    {
        // A turn or shear can make any corner the outermost. The quarter turn a 0, b 1, c -1, d 0
        // sends a 2 by 1 rectangle at the origin to x from -1 to 0 and y from 0 to 2.
        const GRPoint corners[4] = {apply(GRPoint{r.minX(), r.minY()}), apply(GRPoint{r.maxX(), r.minY()}),
                                    apply(GRPoint{r.minX(), r.maxY()}), apply(GRPoint{r.maxX(), r.maxY()})};
        // Starting from a corner and not from 0 keeps the origin out of the result when the
        // rectangle lies elsewhere.
        GRFloat x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
        for (const GRPoint& p : corners) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // A singular transform is returned unchanged.
    GRAffineTransform inverted() const
    {
        const GRFloat det = a * d - b * c;
        // Only an exact 0 is caught; a tiny determinant is still divided by and gives huge
        // factors. The returned value does not tell the caller that there was no inverse.
        if (det == 0) return *this;
        // The last two terms undo the translation. Scale 2 with tx 10 has determinant 4 and gives
        // a = 0.5 and tx = -20 / 4 = -5, so x 3, mapped to 16, comes back as 8 - 5 = 3.
        return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }

    friend bool operator==(const GRAffineTransform&, const GRAffineTransform&) = default;
};

// For readable test failures.
inline std::ostream& operator<<(std::ostream& os, const GRPoint& p) { return os << "{" << p.x << ", " << p.y << "}"; }
inline std::ostream& operator<<(std::ostream& os, const GRSize& s)
{
    return os << "{" << s.width << ", " << s.height << "}";
}
inline std::ostream& operator<<(std::ostream& os, const GRRect& r) { return os << "{" << r.origin << ", " << r.size << "}"; }
