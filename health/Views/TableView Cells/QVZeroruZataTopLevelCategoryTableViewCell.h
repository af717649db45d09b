#pragma once

// The grid of top-level categories at the top of the data tab: one row that
// holds a collection of tiles, their geometry from the screen width, the
// margins and the text size, and every tile's name at one common scale so
// that the widest name fits. A tapped tile is reported to the delegate.
// Main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/ui/UXTableView.h"

class QVZeroruZataTopLevelCategoryTableViewCell;
class QVZeroruZataTopLevelCategoryGrid;
class UXView;

class QVZeroruZataTopLevelCategoryTableViewCellDelegate {
public:
    virtual ~QVZeroruZataTopLevelCategoryTableViewCellDelegate() = default;
    virtual void topLevelCategoryCellShowZeroruZataCategory(QVZeroruZataTopLevelCategoryTableViewCell& cell,
                                                            const XJDisplayCategoryRef& category) = 0;
};

class QVZeroruZataTopLevelCategoryTableViewCell : public UXTableViewCell {
    KQ_CLASS(QVZeroruZataTopLevelCategoryTableViewCell, UXTableViewCell)

public:
    static std::shared_ptr<QVZeroruZataTopLevelCategoryTableViewCell> initWithTopLevelDataCategories(std::vector<XJDisplayCategoryRef> categories);
    // Raises: the grid is made with its categories.
    static std::shared_ptr<QVZeroruZataTopLevelCategoryTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle, std::string);
    static std::string reuseIdentifier();
    static bool requiresConstraintBasedLayout() { return true; }
    // 1 at accessibility text sizes, else 2.
    static int64_t collectionViewItemsPerRow();
    static double contentHeightWithCount(int64_t count);
    static double _collectionViewWidth();
    static double _contentItemWidth();
    static double _contentItemHeight();

    double contentHeight() const { return contentHeightWithCount(int64_t(categories_.size())); }
    GRSize _contentItemSize() const { return {_contentItemWidth(), _contentItemHeight()}; }
    static constexpr double kInternalHorizontalPadding = 15;
    double _categoryNameWidth() const { return _contentItemWidth() - 2 * kInternalHorizontalPadding; }
    // Computed once per text size, shared by every tile.
    double _categoryNameFittingScaleFactor();
    double categoryNameLabelFontSize();
    double cachedCategoryNameFittingScaleFactor() const { return cachedScaleFactor_; }

    const std::vector<XJDisplayCategoryRef>& topLevelDataCategories() const { return categories_; }
    const std::shared_ptr<QVZeroruZataTopLevelCategoryGrid>& grid() const { return grid_; }
    std::shared_ptr<UXView> collectionView() const;
    std::shared_ptr<QVZeroruZataTopLevelCategoryTableViewCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QVZeroruZataTopLevelCategoryTableViewCellDelegate> delegate) { delegate_ = std::move(delegate); }

    // A tapped tile (the grid's selection): the delegate hears its category.
    void _didSelectItemAtIndex(size_t index);
    void traitCollectionDidChange(const UXTraitCollection& previous) override;

protected:
    QVZeroruZataTopLevelCategoryTableViewCell() = default;

private:
    void _setupCollectionView();

    std::vector<XJDisplayCategoryRef> categories_;
    std::shared_ptr<QVZeroruZataTopLevelCategoryGrid> grid_;
    double cachedScaleFactor_ = 0;
    std::weak_ptr<QVZeroruZataTopLevelCategoryTableViewCellDelegate> delegate_;
};
