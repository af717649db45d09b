#pragma once

// The call-action number a view stands for, kept in its tag.

#include <cstdint>

#include "platform/ui/UXView.h"

namespace UXViewBottomBarAdditions {
inline int64_t action(const UXView& view) { return view.tag(); }
inline void setAction(UXView& view, int64_t action) { view.setTag(action); }
}  // namespace UXViewBottomBarAdditions
