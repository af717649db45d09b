/*
 * Works out a heading in steps: both vectors are scaled to length one and turned a quarter about
 * z, two cross products build a level frame from them, and the angle is read off by one of two
 * routes, depending on whether the screen faces the ground. Readings that give no direction end in
 * a default result, whose succeeded flag is false.
 */
#include "compass/CompassHeading.h"

#include <cmath>

namespace {

struct Vec {
    float x = 0, y = 0, z = 0;
};

Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(Vec v) { return std::sqrt(dot(v, v)); }

// A zero vector comes back as it is instead of being divided by zero. It then stays zero through
// the cross products and is caught by the zero tests in CompassHeadingFromFieldAndGravity.
Vec normalised(Vec v)
{
    float l = length(v);
    return l > 0 ? Vec{v.x / l, v.y / l, v.z / l} : v;
}

float degrees(float radians) { return static_cast<float>(static_cast<double>(radians) * 57.29577951308232); }

}  // namespace

float CompassNormalizedHeading(float degrees)
{
    // Taking 360 from infinity leaves infinity, so the loops below would not end. Finite input
    // moves by whole turns: 725 becomes 5 and -90 becomes 270.
    if (!std::isfinite(degrees)) return degrees;
    while (degrees >= 360) degrees -= 360;
    while (degrees < 0) degrees += 360;
    return degrees;
}

CompassFieldHeading CompassHeadingFromFieldAndGravity(KQVector3 magneticField, KQVector3 gravity)
{
    Vec m{static_cast<float>(magneticField.x), static_cast<float>(magneticField.y), static_cast<float>(magneticField.z)};
    Vec g{static_cast<float>(gravity.x), static_cast<float>(gravity.y), static_cast<float>(gravity.z)};
    bool screenDown = std::fabs(g.z) > std::fabs(g.x) && g.z > 0 && std::fabs(g.z) > std::fabs(g.y);
    m = normalised(m);
    g = normalised(g);
    Vec M{m.y, -m.x, m.z};
    Vec G{g.y, -g.x, g.z};
    // E is square to both field and gravity, and N to gravity and E, so N is the level part of the
    // field and its dip drops out. The operand order fixes the signs: swapping M and G would turn
    // the heading by 180 degrees.
    Vec E = normalised(cross(M, G));
    Vec N = normalised(cross(G, E));
    float gl = length(G);
    Vec U = gl > 0 ? Vec{-G.x / gl, -G.y / gl, -G.z / gl} : Vec{-G.x, -G.y, -G.z};
    const Vec R0 = N, R1 = E, R2 = U;

    float heading = 0;
    if (screenDown) {
        const Vec ref{0.0625f, 0, 0};
        // Only the ratio of x and a matters to atan2, so the length of ref cancels out.
        float x = dot(R0, ref), a = dot(R1, ref);
        if (x == 0 && a == 0) return {};
        heading = degrees(std::atan2(-a, x));
    } else {
        // With the phone flat both parts are zero and the angle would hang on the signs of those
        // zeros, so it is set to 0. Gravity (0, 0, -1) with field (-1, 0, 0) then gives phi = -90
        // and a heading of 90.
        float psi = (R1.z == 0 && R0.z == 0) ? 0.0f : std::atan2(R1.z, R0.z);
        float s = std::sin(psi), c = std::cos(psi);
        float thetaY = c * R0.z + s * R1.z;
        if (thetaY == 0 && R2.z == 0) return {};
        float d0 = -s * R0.x + c * R1.x, d1 = -s * R0.y + c * R1.y;
        if (d0 == 0 && d1 == 0) return {};
        float phi = std::atan2(d0, d1);
        heading = -degrees(phi + psi);
    }
    // Not-a-number in the input makes the equality tests above false and so gets this far; here it
    // becomes a failure.
    if (!std::isfinite(heading)) return {};
    return {true, CompassNormalizedHeading(heading)};
}
