/*
 * Lays out a table row that holds a grid of category tiles, with every size derived from the
 * screen width, the leading margin and the text size. Creation stores the categories first and
 * builds the grid from them, handing it two callbacks: one supplies the shared name size, the
 * other brings taps back by index for the delegate. The scale behind that name size is computed on
 * first request and kept until the text size changes, which also resizes and reloads the tiles.
 */
#include "health/Views/TableView Cells/QVZeroruZataTopLevelCategoryTableViewCell.h"

#include <algorithm>
#include <cmath>

#include "health/Views/TableView Cells/QVZeroruZataTopLevelCategoryGridLink.h"
#include "health/Views/UXView+QVLayoutMargins.h"
#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/XJLabelFitting.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(QVZeroruZataTopLevelCategoryTableViewCell)

namespace {

constexpr double kTileSpacing = 8;

// Snaps to whole device pixels: at scale 3, 10.4 becomes 31.2, rounds to 31 and returns 10.333. A
// scale of zero or less returns the value untouched, which avoids a division by zero.
double roundedToScreenScale(double value) {
    const double scale = UXScreen::mainScreen()->scale();
    return scale > 0 ? std::round(value * scale) / scale : value;
}

}  // namespace

// ---- grid row

std::shared_ptr<QVZeroruZataTopLevelCategoryTableViewCell> QVZeroruZataTopLevelCategoryTableViewCell::initWithTopLevelDataCategories(
    std::vector<XJDisplayCategoryRef> categories) {
    auto cell = std::shared_ptr<QVZeroruZataTopLevelCategoryTableViewCell>(new QVZeroruZataTopLevelCategoryTableViewCell());
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, reuseIdentifier());
    // Nulls go before the list is stored, because each entry is later dereferenced for its name
    // and the grid's tap indices must match categories_.
    std::erase(categories, nullptr);
    cell->categories_ = std::move(categories);
    cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
    cell->_setupCollectionView();
    return cell;
}

std::shared_ptr<QVZeroruZataTopLevelCategoryTableViewCell> QVZeroruZataTopLevelCategoryTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle, std::string) {
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", "initWithStyle:reuseIdentifier:",
             "QVZeroruZataTopLevelCategoryTableViewCell");
}

int64_t QVZeroruZataTopLevelCategoryTableViewCell::collectionViewItemsPerRow() {
    return UXContentSizeCategoryIsAccessibilityCategory(UXApplication::sharedApplication()->preferredContentSizeCategory()) ? 1 : 2;
}

// Takes off both margins and one tile gap, so two tiles plus their gap fill the space between the
// margins. A 375 point screen with margins of 16 gives 375 - 32 - 8 = 335, or 167.5 per tile in
// two columns.
double QVZeroruZataTopLevelCategoryTableViewCell::_collectionViewWidth() {
    return roundedToScreenScale(UXScreen::mainScreen()->bounds().size.width - 2 * qv_defaultDirectionalLayoutMargins().leading - kTileSpacing);
}

double QVZeroruZataTopLevelCategoryTableViewCell::_contentItemWidth() { return _collectionViewWidth() / double(collectionViewItemsPerRow()); }

// Keeps tiles at 117 wide to 110 high: a width of 167.5 gives 157.48, which is 157.5 at screen
// scale 2.
double QVZeroruZataTopLevelCategoryTableViewCell::_contentItemHeight() { return roundedToScreenScale(_contentItemWidth() * 110.0 / 117.0); }

// An odd count rounds up to a full row, and an empty list still gets the height of one. With two
// columns, 5 tiles 157.5 high and a margin of 16, rows = 6 / 2 = 3 and the height is 472.5 + 16 +
// 16 + 4 = 508.5.
double QVZeroruZataTopLevelCategoryTableViewCell::contentHeightWithCount(int64_t count) {
    const int64_t perRow = collectionViewItemsPerRow();
    const int64_t rows = std::max<int64_t>(1, perRow == 1 ? count : (count + 1) / perRow);
    return double(rows) * _contentItemHeight() + kTileSpacing * double(rows - 1) + qv_defaultDirectionalLayoutMargins().leading + 4;
}

std::string QVZeroruZataTopLevelCategoryTableViewCell::reuseIdentifier() { return "ZeroruZataTopLevelCategoryCellIdentifier"; }

std::shared_ptr<UXView> QVZeroruZataTopLevelCategoryTableViewCell::collectionView() const { return QVTopLevelCategoryGridView(*grid_); }

void QVZeroruZataTopLevelCategoryTableViewCell::_setupCollectionView() {
    // The row owns the grid and the grid keeps these callbacks, so a strong capture would form a
    // cycle and neither would be freed. shared_from_this needs a shared_ptr to own the row
    // already, so this cannot run from the constructor.
    std::weak_ptr<QVZeroruZataTopLevelCategoryTableViewCell> weak =
        std::static_pointer_cast<QVZeroruZataTopLevelCategoryTableViewCell>(shared_from_this());
    grid_ = QVMakeTopLevelCategoryGrid(
        categories_, _contentItemSize(), {0, 0, _collectionViewWidth(), contentHeight()},
        [weak] {
            auto cell = weak.lock();
            return cell ? cell->categoryNameLabelFontSize() : QVTopLevelCategoryNameDefaultFontSize();
        },
        [weak](size_t index) {
            if (auto cell = weak.lock()) cell->_didSelectItemAtIndex(index);
        });
    auto view = collectionView();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    const auto& content = contentView();
    content->addSubview(view);
    const double margin = qv_defaultDirectionalLayoutMargins().leading;
    UXLayoutConstraint::activateConstraints({
        view->topAnchor().constraintEqualToAnchor(content->topAnchor(), kTileSpacing),
        view->leadingAnchor().constraintEqualToAnchor(content->leadingAnchor(), margin),
        content->trailingAnchor().constraintEqualToAnchor(view->trailingAnchor(), margin),
        content->bottomAnchor().constraintEqualToAnchor(view->bottomAnchor()),
    });
}

double QVZeroruZataTopLevelCategoryTableViewCell::_categoryNameFittingScaleFactor() {
    // Zero marks the factor as not yet computed.
    if (cachedScaleFactor_ != 0) return cachedScaleFactor_;
    std::vector<std::shared_ptr<UXLabel>> labels;
    labels.reserve(categories_.size());
    for (const auto& category : categories_)
        labels.push_back(QVTopLevelCategoryNameLabel(category->displayName()));
    cachedScaleFactor_ = xj_fittingScaleFactorForUXLabelsConstrainingWidth(labels, _categoryNameWidth());
    return cachedScaleFactor_;
}

double QVZeroruZataTopLevelCategoryTableViewCell::categoryNameLabelFontSize() {
    return _categoryNameFittingScaleFactor() * QVTopLevelCategoryNameDefaultFontSize();
}

void QVZeroruZataTopLevelCategoryTableViewCell::_didSelectItemAtIndex(size_t index) {
    if (index >= categories_.size()) return;
    // The local copy keeps the reference passed to the delegate valid even if the call releases
    // this row.
    const auto category = categories_[index];
    if (auto delegate = delegate_.lock()) delegate->topLevelCategoryCellShowZeroruZataCategory(*this, category);
}

void QVZeroruZataTopLevelCategoryTableViewCell::traitCollectionDidChange(const UXTraitCollection& previous) {
    UXTableViewCell::traitCollectionDidChange(previous);
    if (previous.preferredContentSizeCategory == traitCollection().preferredContentSizeCategory) return;
    // Cleared before the reload, so a font size requested while tiles are rebuilt is measured for
    // the new text size and tile width.
    cachedScaleFactor_ = 0;
    QVTopLevelCategoryGridSetItemSize(*grid_, _contentItemSize());
    QVTopLevelCategoryGridReload(*grid_);
}
