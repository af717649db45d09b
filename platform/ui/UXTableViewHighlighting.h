#pragma once

// A finger on a row: it highlights the row as it goes down and unhighlights it as it lifts, and only then
// does the tap select the row. A delegate that also adopts `UXTableViewHighlightDelegate` is asked first
// (a row it refuses to highlight takes no tap either) and told of both; a tap (the test driver's
// `selectRow`) is a press and its lift.

#include "platform/ui/UXTableView.h"

class UXTableViewHighlightDelegate {
public:
    virtual ~UXTableViewHighlightDelegate() = default;
    virtual bool tableViewShouldHighlightRowAtIndexPath(UXTableView&, UXIndexPath) { return true; }
    virtual void tableViewDidHighlightRowAtIndexPath(UXTableView&, UXIndexPath) {}
    virtual void tableViewDidUnhighlightRowAtIndexPath(UXTableView&, UXIndexPath) {}
};

// What a person does: a finger down on a row (false: no such row, the table takes no selection, or the
// delegate refuses), then its lift there, which selects the row (false: no finger is down, or the
// selection is refused). A second press lifts the first finger without a tap.
bool UXTableViewPressRow(UXTableView& table, UXIndexPath path);
bool UXTableViewLiftRow(UXTableView& table);
