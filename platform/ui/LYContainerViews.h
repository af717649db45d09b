#pragma once

// Container views that arrange their views by constraints, kept as data:
// a stack of views along one axis and a grid of rows and columns, with
// spacing, layout margins and baseline arrangement. Nothing is laid out
// headlessly; tests read the arrangement. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXPageViewController.h"
#include "platform/ui/UXView.h"

// Leading, top, trailing and bottom, the leading side following the writing direction.
struct UXDirectionalEdgeInsets {
    GRFloat top = 0, leading = 0, bottom = 0, trailing = 0;
    friend bool operator==(const UXDirectionalEdgeInsets&, const UXDirectionalEdgeInsets&) = default;
};

// A view's smallest and largest size inside a container.
struct LYContainerLayoutSize {
    std::optional<GRSize> minimum, maximum;
};

class LYContainerView : public UXView {
    KQ_CLASS(LYContainerView, UXView)

public:
    const UXDirectionalEdgeInsets& directionalLayoutMargins() const { return margins_; }
    void setDirectionalLayoutMargins(UXDirectionalEdgeInsets margins) { margins_ = margins; }
    bool isLayoutMarginsRelativeArrangement() const { return marginsRelative_; }
    void setLayoutMarginsRelativeArrangement(bool relative) { marginsRelative_ = relative; }
    bool isBaselineRelativeArrangement() const { return baselineRelative_; }
    void setBaselineRelativeArrangement(bool relative) { baselineRelative_ = relative; }
    LYContainerLayoutSize layoutSizeForView(const UXView& view) const;
    void setMinimumLayoutSizeForView(GRSize size, const UXView& view);
    void setMaximumLayoutSizeForView(GRSize size, const UXView& view);

protected:
    LYContainerView() = default;
    void forgetLayoutSizeOfView(const UXView& view);

private:
    UXDirectionalEdgeInsets margins_;
    bool marginsRelative_ = false;
    bool baselineRelative_ = false;
    std::vector<std::pair<const UXView*, LYContainerLayoutSize>> sizes_;
};

class LYContainerStackView : public LYContainerView {
    KQ_CLASS(LYContainerStackView, LYContainerView)

public:
    static std::shared_ptr<LYContainerStackView> initWithArrangedSubviews(std::vector<std::shared_ptr<UXView>> views);
    const std::vector<std::shared_ptr<UXView>>& arrangedSubviews() const { return arranged_; }
    UXLayoutConstraintAxis axis() const { return axis_; }
    void setAxis(UXLayoutConstraintAxis axis) { axis_ = axis; }
    // The cross-axis alignment value (3: centred).
    int64_t alignment() const { return alignment_; }
    void setAlignment(int64_t alignment) { alignment_ = alignment; }
    double spacing() const { return spacing_; }
    void setSpacing(double spacing) { spacing_ = spacing; }
    // The distance from the top to the first baseline.
    double firstBaselineOffsetFromTop() const { return firstBaselineOffset_; }
    void setFirstBaselineOffsetFromTop(double offset) { firstBaselineOffset_ = offset; }
    void willRemoveSubview(const std::shared_ptr<UXView>& subview) override;

protected:
    LYContainerStackView() = default;

private:
    std::vector<std::shared_ptr<UXView>> arranged_;
    UXLayoutConstraintAxis axis_ = UXLayoutConstraintAxis::Horizontal;
    int64_t alignment_ = 0;
    double spacing_ = 0;
    double firstBaselineOffset_ = 0;
};

// Rows of cells; a view may fill one cell or span several (the same view in each).
class LYContainerGridView : public LYContainerView {
    KQ_CLASS(LYContainerGridView, LYContainerView)

public:
    static std::shared_ptr<LYContainerGridView> initWithArrangedSubviewRows(
        std::vector<std::vector<std::shared_ptr<UXView>>> rows);
    size_t numberOfRows() const { return rows_.size(); }
    size_t numberOfColumns() const;
    // Nothing for a cell outside the grid or left empty.
    std::shared_ptr<UXView> viewAtColumnRow(size_t column, size_t row) const;
    // One view per row (shorter lists leave the rest empty); an index past the end appends.
    void insertColumnAtIndexWithArrangedSubviews(size_t index, const std::vector<std::shared_ptr<UXView>>& views);
    void removeColumnAtIndex(size_t index);
    // Puts `view` in every cell `old` holds; nothing when `old` is not arranged.
    void replaceArrangedSubviewWithView(const std::shared_ptr<UXView>& old, const std::shared_ptr<UXView>& view);
    bool isColumnHidden(size_t index) const;
    void setColumnHidden(size_t index, bool hidden);
    double rowSpacing() const { return rowSpacing_; }
    void setRowSpacing(double spacing) { rowSpacing_ = spacing; }
    double columnSpacing() const { return columnSpacing_; }
    void setColumnSpacing(double spacing) { columnSpacing_ = spacing; }

protected:
    LYContainerGridView() = default;

private:
    void adopt(const std::shared_ptr<UXView>& view);
    void releaseIfUnused(const std::shared_ptr<UXView>& view);
    std::vector<std::vector<std::shared_ptr<UXView>>> rows_;
    std::vector<bool> hiddenColumns_;
    double rowSpacing_ = 0;
    double columnSpacing_ = 0;
};
