/*
 * Builds a row of equal columns and stacks views down them, keeping two descriptions of the same
 * arrangement. Adding a view creates constraints and also records a placement: its column range
 * and the view above it. layoutSubviews turns the placements, in the order they were added, into
 * frames, and the measuring methods read those frames after calling fitContents(). A change to
 * spacing, margins or stacking has to reach both descriptions, or they drift apart.
 */
#include "health/Reports/XJReportColumnsContentView.h"

#include <algorithm>

#include "health/Reports/XJReport.h"
#include "platform/core/KQFormat.h"

KQ_REGISTER_CLASS(XJReportColumnsContentView)

namespace {

// Used for the layout margins that the constraints refer to and again in layoutSubviews, so both
// work from the same numbers.
constexpr UXView::DirectionalEdgeInsets kMargins{10, 50, 0, 30};

}  // namespace

std::shared_ptr<XJReportColumnsContentView> XJReportColumnsContentView::initWithColumns(int64_t count) {
    auto made = std::shared_ptr<XJReportColumnsContentView>(new XJReportColumnsContentView());
    made->_initContentView();
    made->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Never negative, so the later casts to uint64_t in the range checks cannot wrap to a huge
    // count.
    made->numColumns_ = std::max<int64_t>(count, 0);
    made->setDirectionalLayoutMargins(kMargins);

    auto& container = made->columnContainerView_;
    container = UXView::initWithFrame({});
    container->setTranslatesAutoresizingMaskIntoConstraints(false);
    made->addSubview(container);
    auto margins = made->layoutMarginsGuide();
    // A weak wish for zero height: the required constraints that keep the container at least as
    // tall as its columns win over it, leaving no slack below the tallest.
    auto hug = container->heightAnchor().constraintEqualToConstant(0);
    hug->setPriority(250);
    UXLayoutConstraint::activateConstraints({
        container->leftAnchor().constraintEqualToAnchor(margins->leftAnchor()),
        container->rightAnchor().constraintEqualToAnchor(margins->rightAnchor()),
        container->topAnchor().constraintEqualToAnchor(margins->topAnchor()),
        container->bottomAnchor().constraintEqualToAnchor(margins->bottomAnchor()),
        hug,
    });
    for (int64_t i = 0; i < made->numColumns_; ++i) {
        auto column = UXView::initWithFrame({});
        column->setTranslatesAutoresizingMaskIntoConstraints(false);
        container->addSubview(column);
        // The empty entry lets heightOfColumn look up a column that never received a view.
        made->columnSubviews_[column.get()] = {};
        std::vector<UXLayoutConstraintRef> constraints = {
            container->heightAnchor().constraintGreaterThanOrEqualToAnchor(column->heightAnchor()),
            column->topAnchor().constraintEqualToAnchor(container->topAnchor()),
        };
        // The columns form a chain: the first is pinned to the container's left edge, later ones
        // sit a spacer away from their neighbour and share its width, and the last is pinned to
        // the right edge. A single column is both first and last, so it fills the container.
        if (i == 0) {
            constraints.push_back(column->leftAnchor().constraintEqualToAnchor(container->leftAnchor()));
        } else {
            const auto& previous = made->columnViews_.back();
            auto spacer = column->leftAnchor().constraintEqualToAnchor(previous->rightAnchor(), made->spacing_);
            made->spacerContraints_.push_back(spacer);
            constraints.push_back(spacer);
            constraints.push_back(column->widthAnchor().constraintEqualToAnchor(previous->widthAnchor()));
        }
        if (i == made->numColumns_ - 1)
            constraints.push_back(column->rightAnchor().constraintEqualToAnchor(container->rightAnchor()));
        UXLayoutConstraint::activateConstraints(constraints);
        made->columnViews_.push_back(column);
    }
    made->setSpacing(kDefaultSpacing);
    return made;
}

void XJReportColumnsContentView::setSpacing(double spacing) {
    spacing_ = spacing;
    // The spacers carry their own constants, while layoutSubviews reads spacing_, so both are
    // updated.
    for (const auto& spacer : spacerContraints_) spacer->setConstant(spacing);
    setNeedsLayout();
}

// Expects a column taken from columnViews_, since its position there becomes the placement's range
// and later indexes the column heights. The horizontal constraints are left to the callers, which
// know how far the view reaches.
void XJReportColumnsContentView::_addViewOnColumnView(const std::shared_ptr<UXView>& view,
                                                      const std::shared_ptr<UXView>& column) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    column->addSubview(view);
    auto& stack = columnSubviews_[column.get()];
    std::shared_ptr<UXView> above = stack.empty() ? nullptr : stack.back();
    if (above) {
        // Just the last view stacked here may be tied to the column's bottom, so the previous tie
        // is dropped before the new one is made. There is none if the column has so far been
        // covered only by views that start in another column.
        if (auto& bottom = bottomConstraints_[column.get()]) bottom->setActive(false);
        view->topAnchor().constraintEqualToAnchor(above->bottomAnchor())->setActive(true);
    } else {
        view->topAnchor().constraintEqualToAnchor(column->topAnchor())->setActive(true);
    }
    stack.push_back(view);
    auto bottom = view->bottomAnchor().constraintEqualToAnchor(column->bottomAnchor());
    bottom->setActive(true);
    bottomConstraints_[column.get()] = bottom;
    const auto index = static_cast<uint64_t>(
        std::find(columnViews_.begin(), columnViews_.end(), column) - columnViews_.begin());
    // Recorded as covering one column; addViewOnColumnToColumn widens the end afterwards.
    placements_.push_back({view, index, index, above});
    setNeedsLayout();
}

void XJReportColumnsContentView::addViewOnColumn(const std::shared_ptr<UXView>& view, uint64_t index) {
    // The message is built even when the index is in range, which is why a null view needs its own
    // text here.
    XJReportRequire(index < static_cast<uint64_t>(numColumns_),
                    KQFormat("Can not add view %@ to out of range column %tu", view ? view->description() : "(null)", index));
    const auto& column = columnViews_[index];
    _addViewOnColumnView(view, column);
    UXLayoutConstraint::activateConstraints({view->leadingAnchor().constraintEqualToAnchor(column->leadingAnchor()),
                                             view->trailingAnchor().constraintEqualToAnchor(column->trailingAnchor())});
}

void XJReportColumnsContentView::addViewOnColumnToColumn(const std::shared_ptr<UXView>& view, uint64_t start,
                                                         uint64_t end) {
    const std::string name = view ? view->description() : "(null)";
    const auto count = static_cast<uint64_t>(numColumns_);
    XJReportRequire(start < count, KQFormat("Can not add view %@ starting at out of range column %tu", name, start));
    XJReportRequire(end < count, KQFormat("Can not add view %@ ending at out of range column %tu", name, end));
    // Equal indexes raise too: a view in one column belongs to addViewOnColumn.
    XJReportRequire(start < end, "Starting column must be before ending column");
    _addViewOnColumnView(view, columnViews_[start]);
    placements_.back().end = end;
    UXLayoutConstraint::activateConstraints(
        {view->leadingAnchor().constraintEqualToAnchor(columnViews_[start]->leadingAnchor()),
         view->trailingAnchor().constraintEqualToAnchor(columnViews_[end]->trailingAnchor())});
    // The start column already lists the view. Listing it in the others makes the next view added
    // to them go below it: after a view over columns 0 to 2, one added to column 1 starts at its
    // bottom edge.
    for (uint64_t covered = start + 1; covered <= end; ++covered) columnSubviews_[columnViews_[covered].get()].push_back(view);
}

void XJReportColumnsContentView::addSpacerOnColumn(uint64_t index) { addSpacerWithHeightOnColumn(kSpacerHeight, index); }

void XJReportColumnsContentView::addSpacerWithHeightOnColumn(double height, uint64_t index) {
    auto spacer = UXView::initWithFrame({0, 0, 0, height});
    // heightOf reads this constraint, so the spacer keeps its height whatever happens to its
    // frame.
    spacer->heightAnchor().constraintEqualToConstant(height)->setActive(true);
    addViewOnColumn(spacer, index);
}

// An active constraint fixing the view's own height to a constant wins over its frame: with a
// constraint of 20 and a frame 35 high the result is 20. Without one, the frame must already have
// the right height.
double XJReportColumnsContentView::heightOf(const UXView& view) const {
    for (const auto& constraint : view.constraints()) {
        const auto& first = constraint->firstAnchor();
        if (constraint->isActive() && !constraint->secondAnchor() && first.attribute() == UXLayoutAttribute::Height &&
            first.item().get() == &view && constraint->relation() == UXLayoutRelation::Equal)
            return constraint->constant();
    }
    return view.frame().height();
}

void XJReportColumnsContentView::layoutSubviews() {
    XJReportContentView::layoutSubviews();
    const double width = bounds().width();
    const double containerWidth = std::max(0.0, width - kMargins.leading - kMargins.trailing);
    const auto count = static_cast<double>(numColumns_);
    // On a width of 612 the container gets 612 - 50 - 30 = 532, and two columns 18 apart get (532
    // - 18) / 2 = 257 each. The clamp keeps narrow views from giving negative widths.
    const double columnWidth = numColumns_ > 0 ? std::max(0.0, (containerWidth - (count - 1) * spacing_) / count) : 0;
    // Views in the order stacked: each below the one it was stacked under.
    std::map<const UXView*, GRRect> placed;
    std::vector<double> columnHeights(columnViews_.size(), 0);
    for (const auto& placement : placements_) {
        // The view above was added earlier, so its frame is already known. It may belong to
        // another column, but all columns start at y 0, so its bottom edge holds here as well.
        const double top = placement.above ? placed[placement.above.get()].maxY() : 0;
        // For two columns of 257 with 18 between them, a view over both gets 1 * 275 + 257 = 532,
        // the full container.
        const double spanWidth = static_cast<double>(placement.end - placement.start) * (columnWidth + spacing_) + columnWidth;
        const GRRect frame{0, top, spanWidth, heightOf(*placement.view)};
        placed[placement.view.get()] = frame;
        placement.view->setFrame(frame);
        for (uint64_t c = placement.start; c <= placement.end; ++c) columnHeights[c] = std::max(columnHeights[c], frame.maxY());
    }
    // Without columns there is no largest element to dereference.
    const double tallest = columnHeights.empty() ? 0 : *std::max_element(columnHeights.begin(), columnHeights.end());
    for (size_t i = 0; i < columnViews_.size(); ++i)
        columnViews_[i]->setFrame({static_cast<double>(i) * (columnWidth + spacing_), 0, columnWidth, columnHeights[i]});
    columnContainerView_->setFrame({kMargins.leading, kMargins.top, containerWidth, tallest});
    // Without a fixed height the view hugs its columns.
    if (!heightConstraint()->isActive()) {
        const GRRect f = frame();
        // Only the height changes, so the column widths just worked out stay valid. Columns 100
        // high give 10 + 100 + 0 = 110.
        setFrame({f.origin, {f.width(), kMargins.top + tallest + kMargins.bottom}});
    }
}

double XJReportColumnsContentView::widthOfColumn(uint64_t index) {
    XJReportRequire(index < static_cast<uint64_t>(numColumns_), KQFormat("Column index %tu is out of range", index));
    // Column frames are empty until layoutSubviews assigns them, so the contents are fitted before
    // one is read.
    fitContents();
    return columnViews_[index]->frame().width();
}

double XJReportColumnsContentView::heightOfColumn(uint64_t index) {
    XJReportRequire(index < static_cast<uint64_t>(numColumns_), KQFormat("Column index %tu is out of range", index));
    fitContents();
    const auto& stack = columnSubviews_.at(columnViews_[index].get());
    // The last view may be one that starts in another column and reaches over this one; its bottom
    // edge counts here too.
    return stack.empty() ? 0 : stack.back()->frame().maxY();
}

double XJReportColumnsContentView::widthFromColumnToColumn(uint64_t start, uint64_t end) {
    const auto count = static_cast<uint64_t>(numColumns_);
    XJReportRequire(start < count, KQFormat("Start column %tu is out of range", start));
    XJReportRequire(end < count, KQFormat("End column %tu is out of range", end));
    XJReportRequire(start < end, "Starting column must be before ending column");
    fitContents();
    // Includes the spacing between the columns: two of 257 with 18 between them measure 532.
    return columnViews_[end]->frame().maxX() - columnViews_[start]->frame().minX();
}
