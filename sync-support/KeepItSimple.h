#pragma once

// Strict order tests on dates: equal dates are neither before nor after.

#include "platform/core/KQDate.h"

inline bool isBefore(const KQDate& self, const KQDate& other) { return self < other; }
inline bool isAfter(const KQDate& self, const KQDate& other) { return self > other; }
