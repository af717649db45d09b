#pragma once

// The headless table keeps its cells out of the view tree: the rows inside
// its visible bounds, each cell laid out at its row's rectangle, with the
// window point its rectangles start from, as a real table would show them.
// Shared by the session report and the window picture; internal to the
// interface module.

#include <functional>

#include "platform/ui/UXFont.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXView.h"

namespace kq::detail {

// Section titles: their inset from the table's sides, and a footer title's
// font and the room above and below its lines.
inline constexpr double kTableTitleInset = UXTableViewTitleInset;
inline constexpr double kTableFooterTitlePadding = UXTableViewFooterTitlePadding;
// A section header that shows only its title: a grouped one's line sits at its foot, 24 up from the rows.
inline constexpr double kGroupedHeaderTitleHeight = 38, kPlainHeaderTitleHeight = 28;
inline UXFontRef tableFooterTitleFont() { return UXTableViewFooterTitleFont(); }

// Each visible row's cell laid out at its row's rectangle, in the table's content coordinates.
inline void forEachVisibleTableCell(UXTableView& table, const std::function<void(UXTableViewCell& cell)>& body)
{
    const double top = table.bounds().y(), bottom = table.bounds().maxY();
    for (int64_t section = 0; section < table.numberOfSections(); ++section) {
        for (int64_t row = 0; row < table.numberOfRowsInSection(section); ++row) {
            const auto path = UXIndexPath::indexPathForRowInSection(row, section);
            const GRRect rect = table.rectForRowAtIndexPath(path);
            if (rect.height() <= 0 || rect.maxY() <= top || rect.y() >= bottom) continue;
            auto cell = table.cellForRowAtIndexPath(path);
            if (!cell || cell->superview()) continue;
            cell->setFrame(rect);
            cell->layoutIfNeeded();
            body(*cell);
        }
    }
}

inline void forEachVisibleTableRow(UXTableView& table, const UXWindow& window,
                                   const std::function<void(UXTableViewCell& cell, GRPoint origin)>& body)
{
    // The content's (0, 0) in the window: the bounds' origin is where the visible area lies in it.
    const GRPoint origin = table.convertPointToView({0, 0}, &window);
    forEachVisibleTableCell(table, [&](UXTableViewCell& cell) { body(cell, origin); });
}

}  // namespace kq::detail
