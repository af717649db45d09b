#pragma once

// A position in a sectioned list: tables call the position in a section a
// row, collections an item; both name the same number.

#include <compare>
#include <cstdint>

struct UXIndexPath {
    int64_t section = 0;
    int64_t row = 0;
    int64_t item() const { return row; }

    static UXIndexPath indexPathForRowInSection(int64_t row, int64_t section) { return {section, row}; }
    static UXIndexPath indexPathForItemInSection(int64_t item, int64_t section) { return {section, item}; }
    friend bool operator==(const UXIndexPath&, const UXIndexPath&) = default;
    friend auto operator<=>(const UXIndexPath&, const UXIndexPath&) = default;
};
