#pragma once

// Several selected rows while the table edits with multiple selection on:
// a tap on a selected row deselects it and tells a delegate that also adopts
// `UXTableViewDeselectionDelegate`. Leaving editing clears the selection.

#include <vector>

#include "platform/ui/UXTableView.h"

class UXTableViewDeselectionDelegate {
public:
    virtual ~UXTableViewDeselectionDelegate() = default;
    virtual void tableViewDidDeselectRowAtIndexPath(UXTableView&, UXIndexPath) {}
};

// In index-path order; the single selected row outside multiple selection.
std::vector<UXIndexPath> UXTableViewIndexPathsForSelectedRows(const UXTableView& table);
