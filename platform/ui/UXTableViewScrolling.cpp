/*
 * Moves a table's content offset, tells a delegate that also observes scrolling, and takes the
 * content height from the footer rectangle's bottom edge.
 */
#include "platform/ui/UXTableViewScrolling.h"

#include <algorithm>

#include "platform/ui/UXTableView.h"

void UXTableViewScrollToContentOffset(UXTableView& table, GRPoint offset) {
    table._scrollToContentOffset(offset);
    if (auto* observer = dynamic_cast<UXTableViewScrollObserver*>(table.delegate().get())) observer->scrollViewDidScroll(table);
}

double UXTableViewContentHeight(UXTableView& table) { return table._rectForTableFooterView().maxY(); }
