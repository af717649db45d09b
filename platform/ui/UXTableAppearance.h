#pragma once

// Appearance a table, its cells and labels are given but the toolkit does not
// draw: which separators a cell shows (its place in its section's run, and
// whether the top and bottom lines span the full width), the inset of a
// table's separators, and how eagerly a label hyphenates. Kept beside the
// objects, read back for tests and reports. Main thread.

#include <cstdint>
#include <optional>

#include "platform/ui/UXLayoutConstraint.h"

class UXLabel;
class UXTableView;
class UXTableViewCell;

// A cell's place among its section's separators: 0 none given, 1 the only
// row, 2 a top row, 3 a middle row, 4 a bottom row (the platform's numbers;
// a separator-less row is drawn as if alone).
struct UXTableViewCellSeparators {
    int64_t sectionLocation = 0;
    bool fullWidthTopSeparator = false;
    bool fullWidthBottomSeparator = false;
    bool hidden = false;
    friend bool operator==(const UXTableViewCellSeparators&, const UXTableViewCellSeparators&) = default;
};
void UXTableViewCellSetSeparators(const UXTableViewCell& cell, UXTableViewCellSeparators separators);
// None until set.
std::optional<UXTableViewCellSeparators> UXTableViewCellSeparatorsOf(const UXTableViewCell& cell);

// Where every row's separator starts and ends unless a cell says otherwise.
void UXTableViewSetSeparatorInset(const UXTableView& table, UXEdgeInsets inset);
std::optional<UXEdgeInsets> UXTableViewSeparatorInset(const UXTableView& table);

// When the keyboard goes as the content moves: UXScrollViewKeyboardDismiss.h.

// 0 (never) to 1 (wherever the text fits better); 0 until set.
void UXLabelSetHyphenationFactor(const UXLabel& label, double factor);
double UXLabelHyphenationFactor(const UXLabel& label);
