#pragma once

// Boxed values of the registry's property dictionaries.

#include "platform/archive/KQBoxedValue.h"
#include "platform/core/KQValue.h"

// A size of two 64-bit floats, width first ("{GRSize=dd}").
inline KQValue vxValueWithGRSize(double width, double height) { return KQValue(KQBoxedValue::valueWithSize(width, height)); }
