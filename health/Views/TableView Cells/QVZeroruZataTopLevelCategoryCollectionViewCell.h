#pragma once

// One tile of the data tab's category grid: the category's artwork with
// rounded corners and its name in white over it; and the grid that holds
// the tiles, told their size and their names' size by its row. Kept apart
// from the row, since collection and table index paths cannot meet in one
// file. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXCollectionViewFlowLayout.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"

inline constexpr const char QVZeroruZataTopLevelCategoryCellIdentifier[] = "ZeroruZataTopLevelCategoryCellIdentifier";

// One tile: the category's artwork with rounded corners and its name over it.
class QVZeroruZataTopLevelCategoryCollectionViewCell : public UXCollectionViewCell {
    KQ_CLASS(QVZeroruZataTopLevelCategoryCollectionViewCell, UXCollectionViewCell)

public:
    static constexpr double kMinimumFontSize = 17;
    static constexpr double kMinimumBaseline = 31;
    static std::shared_ptr<QVZeroruZataTopLevelCategoryCollectionViewCell> initWithFrame(GRRect frame);
    // What the collection view makes a tile with.
    static std::shared_ptr<QVZeroruZataTopLevelCategoryCollectionViewCell> init() { return initWithFrame({}); }
    static std::shared_ptr<UXLabel> categoryNameLabelWithText(const std::optional<std::string>& text);
    static UXFontRef categoryNameLabelFont();
    // 25 points scaled as body text is at the current text size.
    static double categoryNameLabelDefaultFontSize();
    static UXFontRef categoryNameLabelFontWithSize(double size);
    static double internalHorizontalPadding() { return 15; }
    static std::string reuseIdentifier() { return QVZeroruZataTopLevelCategoryCellIdentifier; }

    void setDisplayCategory(XJDisplayCategoryRef category);
    const XJDisplayCategoryRef& displayCategory() const { return displayCategory_; }
    // The font never goes below 17 points; the requested size is kept.
    void setFontSize(double size);
    double fontSize() const { return fontSize_; }
    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void _updateForCurrentSizeCategory();
    void traitCollectionDidChange(const UXTraitCollection& previous) override;

    const std::shared_ptr<UXImageView>& categoryImageView() const { return imageView_; }
    const std::shared_ptr<UXLabel>& categoryLabel() const { return label_; }
    const UXLayoutConstraintRef& categoryLabelBaselineAnchor() const { return baseline_; }

protected:
    QVZeroruZataTopLevelCategoryCollectionViewCell() = default;

private:
    void _build();
    void _updateAlpha();

    std::shared_ptr<UXImageView> imageView_;
    std::shared_ptr<UXLabel> label_;
    UXLayoutConstraintRef baseline_;
    XJDisplayCategoryRef displayCategory_;
    double fontSize_ = 0;
    bool selected_ = false;
};

// The collection of tiles; the row owns it.
class QVZeroruZataTopLevelCategoryGrid : public KQObject, public UXCollectionViewDataSource, public UXCollectionViewDelegate {
    KQ_CLASS(QVZeroruZataTopLevelCategoryGrid, KQObject)

public:
    using FontSize = std::function<double()>;
    using Tapped = std::function<void(size_t index)>;
    static std::shared_ptr<QVZeroruZataTopLevelCategoryGrid> initWithCategories(std::vector<XJDisplayCategoryRef> categories, GRSize itemSize,
                                                                                GRRect frame, FontSize fontSize, Tapped tapped);
    const std::shared_ptr<UXCollectionView>& collectionView() const { return collectionView_; }
    const std::shared_ptr<UXCollectionViewFlowLayout>& flowLayout() const { return layout_; }
    void setItemSize(GRSize size);
    void reloadData() { collectionView_->reloadData(); }

    int64_t collectionViewNumberOfItemsInSection(UXCollectionView&, int64_t) override { return int64_t(categories_.size()); }
    std::shared_ptr<UXCollectionViewCell> collectionViewCellForItemAtIndexPath(UXCollectionView& view, UXIndexPath path) override;
    // Reports the tile and leaves it unselected.
    void collectionViewDidSelectItemAtIndexPath(UXCollectionView& view, UXIndexPath path) override;

protected:
    QVZeroruZataTopLevelCategoryGrid() = default;

private:
    std::vector<XJDisplayCategoryRef> categories_;
    std::shared_ptr<UXCollectionView> collectionView_;
    std::shared_ptr<UXCollectionViewFlowLayout> layout_;
    FontSize fontSize_;
    Tapped tapped_;
};
