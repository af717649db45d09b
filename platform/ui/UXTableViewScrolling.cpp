#include "platform/ui/UXTableViewScrolling.h"

#include <algorithm>

#include "platform/ui/UXTableView.h"

void UXTableViewScrollToContentOffset(UXTableView& table, GRPoint offset) {
    table._scrollToContentOffset(offset);
    if (auto* observer = dynamic_cast<UXTableViewScrollObserver*>(table.delegate().get())) observer->scrollViewDidScroll(table);
}

double UXTableViewContentHeight(UXTableView& table) {
    double bottom = 0;
    for (int64_t section = 0; section < table.numberOfSections(); ++section) {
        const auto header = table.rectForHeaderInSection(section);
        bottom = std::max(bottom, double(header.origin.y + header.size.height));
        const int64_t rows = table.numberOfRowsInSection(section);
        if (rows > 0) {
            const auto last = table.rectForRowAtIndexPath({section, rows - 1});
            bottom = std::max(bottom, double(last.origin.y + last.size.height));
        }
    }
    return bottom;
}
