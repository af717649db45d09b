#pragma once

// Turns of in-call pictures and icons: the rotation, and a transform turned further.

#include <cmath>

#include "platform/ui/GRGeometry.h"

inline GRAffineTransform PHRotation(double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return {c, s, -s, c, 0, 0};
}

// `t` with a rotation by `angle` applied first.
inline GRAffineTransform PHRotated(const GRAffineTransform& t, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return {c * t.a + s * t.c, c * t.b + s * t.d, -s * t.a + c * t.c, -s * t.b + c * t.d, t.tx, t.ty};
}
