#pragma once

// Scrolling a table from code or a drag feed: the content offset changes and
// a delegate that observes scrolling is told; the content height is the
// rows and headers stacked (the table keeps no content size of its own).

#include "platform/ui/GRGeometry.h"

class UXTableView;

class UXTableViewScrollObserver {
public:
    virtual ~UXTableViewScrollObserver() = default;
    // After every change of the content offset made through UXTableViewScrollToContentOffset.
    virtual void scrollViewDidScroll(UXTableView& table) = 0;
};

void UXTableViewScrollToContentOffset(UXTableView& table, GRPoint offset);
// The bottom of the last row or header (0 for an empty table).
double UXTableViewContentHeight(UXTableView& table);
