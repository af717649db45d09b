#pragma once

// Physical presses of a car's or remote's buttons: the arrows and select.
// Each press goes through began, then ended or cancelled.

#include <cstdint>
#include <vector>

enum class UXPressType : int64_t { UpArrow = 0, DownArrow = 1, LeftArrow = 2, RightArrow = 3, Select = 4 };

struct UXPress {
    UXPressType type = UXPressType::Select;
};
using UXPressSet = std::vector<UXPress>;

inline bool UXPressSetContainsType(const UXPressSet& presses, UXPressType type) {
    for (const auto& p : presses)
        if (p.type == type) return true;
    return false;
}
