#pragma once

// Views arranged side by side in equal columns inside the layout margins
// (top 10, left 50, bottom 0, right 30), `spacing` apart (18 at first). Views
// stack down a column; a view may span several columns, and the next view
// stacked into any column it covers goes below it. The constraints are kept
// as data, as they are made; the frames they describe are worked out by the
// view's own layout, since they chain widths the resolver does not solve.
// Column indexes out of range raise with the messages below.

#include <map>
#include <memory>
#include <vector>

#include "health/Reports/XJReportView.h"

class XJReportColumnsContentView : public XJReportContentView {
    KQ_CLASS(XJReportColumnsContentView, XJReportContentView)

public:
    static constexpr double kDefaultSpacing = 18, kSpacerHeight = 8;

    static std::shared_ptr<XJReportColumnsContentView> initWithColumns(int64_t count);
    double widthOfColumn(uint64_t index);
    double heightOfColumn(uint64_t index);
    double widthFromColumnToColumn(uint64_t start, uint64_t end);
    void setSpacing(double spacing);
    double spacing() const { return spacing_; }
    void addViewOnColumn(const std::shared_ptr<UXView>& view, uint64_t index);
    void addViewOnColumnToColumn(const std::shared_ptr<UXView>& view, uint64_t start, uint64_t end);
    void addSpacerOnColumn(uint64_t index);
    void addSpacerWithHeightOnColumn(double height, uint64_t index);
    void _addViewOnColumnView(const std::shared_ptr<UXView>& view, const std::shared_ptr<UXView>& column);
    void layoutSubviews() override;

    int64_t numColumns() const { return numColumns_; }
    UXEdgeInsets insets() const { return insets_; }
    void setInsets(UXEdgeInsets insets) { insets_ = insets; }
    const std::shared_ptr<UXView>& columnContainerView() const { return columnContainerView_; }
    const std::vector<std::shared_ptr<UXView>>& columnViews() const { return columnViews_; }
    const std::map<const UXView*, std::vector<std::shared_ptr<UXView>>>& columnSubviews() const { return columnSubviews_; }
    const std::map<const UXView*, UXLayoutConstraintRef>& bottomConstraints() const { return bottomConstraints_; }
    const std::vector<UXLayoutConstraintRef>& spacerContraints() const { return spacerContraints_; }

protected:
    XJReportColumnsContentView() = default;

private:
    struct Placement {
        std::shared_ptr<UXView> view;
        uint64_t start = 0, end = 0;
        std::shared_ptr<UXView> above;  // the view it stacks below; none at the column's top
    };
    double heightOf(const UXView& view) const;

    int64_t numColumns_ = 0;
    double spacing_ = kDefaultSpacing;
    UXEdgeInsets insets_;
    std::shared_ptr<UXView> columnContainerView_;
    std::vector<std::shared_ptr<UXView>> columnViews_;
    std::map<const UXView*, std::vector<std::shared_ptr<UXView>>> columnSubviews_;
    std::map<const UXView*, UXLayoutConstraintRef> bottomConstraints_;
    std::vector<UXLayoutConstraintRef> spacerContraints_;
    std::vector<Placement> placements_;
};
