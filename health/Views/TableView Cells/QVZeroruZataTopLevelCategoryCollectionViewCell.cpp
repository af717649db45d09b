/*
 * Shows categories as a grid of picture tiles with their names on top. The grid object makes the
 * collection view, serves as its data source and delegate, and gives each tile it dequeues a
 * category and the current font size. A tile keeps its name as attributed text that carries its
 * own font, so a new font means building that text again. Taps travel back as an index into the
 * grid's category list, and the free functions at the end pass straight on to the grid or the
 * tile.
 */
#include "health/Views/TableView Cells/QVZeroruZataTopLevelCategoryCollectionViewCell.h"
#include "health/Views/TableView Cells/QVZeroruZataTopLevelCategoryGridLink.h"

#include <algorithm>
#include <cmath>

#include "platform/core/KQException.h"
#include "platform/kits/healthinterface/XJLabelFitting.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXTableAppearance.h"

KQ_REGISTER_CLASS(QVZeroruZataTopLevelCategoryCollectionViewCell)
KQ_REGISTER_CLASS(QVZeroruZataTopLevelCategoryGrid)

namespace {

// Names wrap at words and may hyphenate fully (factor 1): the toolkit keeps the factor on the label.
void setName(UXLabel& label, const std::string& text) {
    // The font is read from the label, so it has to be set on the label before this is called.
    // Colour is repeated here because the text carries its own attributes.
    UXTextAttributes attributes = UXTextAttributes::withFont(label.font());
    attributes.foregroundColor = UXColor::whiteColor();
    attributes.paragraphStyle = UXParagraphStyle{};
    label.setAttributedText(UXAttributedString::initWithString(text, attributes));
    UXLabelSetHyphenationFactor(label, 1);
}

}  // namespace

// ---- tile

std::shared_ptr<QVZeroruZataTopLevelCategoryCollectionViewCell> QVZeroruZataTopLevelCategoryCollectionViewCell::initWithFrame(GRRect frame) {
    auto cell = std::shared_ptr<QVZeroruZataTopLevelCategoryCollectionViewCell>(new QVZeroruZataTopLevelCategoryCollectionViewCell());
    cell->setFrame(frame);
    cell->_build();
    return cell;
}

void QVZeroruZataTopLevelCategoryCollectionViewCell::_build() {
    const auto& content = contentView();
    imageView_ = UXImageView::initWithImage(nullptr);
    imageView_->setCornerRadius(10);
    imageView_->setClipsToBounds(true);
    imageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(imageView_);
    label_ = categoryNameLabelWithText(std::nullopt);
    // Added after the image view, so the name is drawn over the picture.
    content->addSubview(label_);
    const double padding = internalHorizontalPadding();
    // Starts at the least distance and is raised by _updateForCurrentSizeCategory for taller
    // fonts. The label has no bottom constraint, so a long name grows downwards without changing
    // the tile's size.
    baseline_ = label_->firstBaselineAnchor().constraintEqualToAnchor(imageView_->topAnchor(), kMinimumBaseline);
    UXLayoutConstraint::activateConstraints({
        imageView_->leadingAnchor().constraintEqualToAnchor(content->leadingAnchor()),
        imageView_->trailingAnchor().constraintEqualToAnchor(content->trailingAnchor()),
        imageView_->topAnchor().constraintEqualToAnchor(content->topAnchor()),
        imageView_->bottomAnchor().constraintEqualToAnchor(content->bottomAnchor()),
        label_->leadingAnchor().constraintEqualToAnchor(imageView_->leadingAnchor(), padding),
        imageView_->trailingAnchor().constraintEqualToAnchor(label_->trailingAnchor(), padding),
        baseline_,
    });
}

// Without a text the label stays blank until setName fills it. The font is set before the text
// because setName copies it into the attributes.
std::shared_ptr<UXLabel> QVZeroruZataTopLevelCategoryCollectionViewCell::categoryNameLabelWithText(const std::optional<std::string>& text) {
    auto label = UXLabel::initWithFrame({});
    label->setTextColor(UXColor::whiteColor());
    label->setNumberOfLines(0);
    label->setFont(categoryNameLabelFont());
    label->setBackgroundColor(UXColor::clearColor());
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (text) setName(*label, *text);
    return label;
}

double QVZeroruZataTopLevelCategoryCollectionViewCell::categoryNameLabelDefaultFontSize() {
    // Where the body font scales by 1.2, this gives 30. The lower limit is not applied here but in
    // setFontSize.
    return UXFont::preferredFontForTextStyle(UXFontTextStyleBody)->_scaledValueForValue(25);
}

UXFontRef QVZeroruZataTopLevelCategoryCollectionViewCell::categoryNameLabelFont() {
    return categoryNameLabelFontWithSize(categoryNameLabelDefaultFontSize());
}

UXFontRef QVZeroruZataTopLevelCategoryCollectionViewCell::categoryNameLabelFontWithSize(double size) {
    return UXFont::systemFontOfSizeWeight(size, UXFontWeight::Semibold);
}

void QVZeroruZataTopLevelCategoryCollectionViewCell::setDisplayCategory(XJDisplayCategoryRef category) {
    // The same object, two nulls or an equal category change nothing, so a reused tile that gets
    // its own category again does not reload its picture.
    if (category == displayCategory_ || (category && displayCategory_ && category->isEqual(*displayCategory_))) return;
    displayCategory_ = std::move(category);
    if (!displayCategory_) return;
    const KQValue icon = displayCategory_->dictionaryRepresentation().get("zeroruZataIcon");
    // A string under this key wins even when it is empty, and then no picture is shown; listIcon
    // is asked only when the value is not a string.
    const std::string name = icon.isString() ? icon.stringValue() : displayCategory_->listIcon();
    auto image = name.empty() ? nullptr : UXImage::imageNamedInBundleScale(name, nullptr, UXScreen::mainScreen()->scale());
    // Setting null matters as well: it takes away the picture a reused tile had from its last
    // category.
    imageView_->setImage(image ? UXImage::imageFlippedForRightToLeftLayoutDirection(image) : nullptr);
    if (!displayCategory_->displayName().empty()) setName(*label_, displayCategory_->displayName());
    setNeedsLayout();
}

void QVZeroruZataTopLevelCategoryCollectionViewCell::setFontSize(double size) {
    // The grid passes a size each time it hands out a tile, so an unchanged one, within a tiny
    // tolerance, returns before any text is rebuilt.
    if (std::fabs(size - fontSize_) <= 1.1920928955078125e-7) return;
    label_->setFont(categoryNameLabelFontWithSize(std::max(size, kMinimumFontSize)));
    // Builds the text again from its plain string, as the old attributes still hold the old font.
    // A label without text has nothing to rebuild.
    if (auto text = label_->attributedText()) setName(*label_, text->string());
    // Keeps the size asked for, not the limited one, so asking again for a size below the minimum
    // is still recognised as unchanged.
    fontSize_ = size;
    // Comes after the font change because it reads the label's line height.
    _updateForCurrentSizeCategory();
}

void QVZeroruZataTopLevelCategoryCollectionViewCell::_updateForCurrentSizeCategory() {
    // A full line height above the first baseline leaves room for the tallest letters, and the
    // minimum keeps small fonts from sitting too close to the top.
    baseline_->setConstant(std::max(label_->font()->lineHeight(), kMinimumBaseline));
}

void QVZeroruZataTopLevelCategoryCollectionViewCell::traitCollectionDidChange(const UXTraitCollection& previous) {
    UXCollectionViewCell::traitCollectionDidChange(previous);
    // This moves the baseline for the font the label has now; a new font size arrives through
    // setFontSize.
    if (previous.preferredContentSizeCategory != traitCollection().preferredContentSizeCategory) _updateForCurrentSizeCategory();
}

void QVZeroruZataTopLevelCategoryCollectionViewCell::setHighlighted(bool highlighted) {
    // The base class goes first, since _updateAlpha asks isHighlighted() for the new value.
    UXCollectionViewCell::setHighlighted(highlighted);
    _updateAlpha();
}

void QVZeroruZataTopLevelCategoryCollectionViewCell::setSelected(bool selected) {
    selected_ = selected;
    _updateAlpha();
}

// Either state is enough to dim, so a selected tile stays dim when its highlight ends. Only the
// picture fades; the name keeps its full white.
void QVZeroruZataTopLevelCategoryCollectionViewCell::_updateAlpha() { imageView_->setAlpha(isHighlighted() || selected_ ? 0.5 : 1); }

// ---- grid

std::shared_ptr<QVZeroruZataTopLevelCategoryGrid> QVZeroruZataTopLevelCategoryGrid::initWithCategories(std::vector<XJDisplayCategoryRef> categories,
                                                                                                       GRSize itemSize, GRRect frame,
                                                                                                       FontSize fontSize, Tapped tapped) {
    auto grid = std::shared_ptr<QVZeroruZataTopLevelCategoryGrid>(new QVZeroruZataTopLevelCategoryGrid());
    grid->categories_ = std::move(categories);
    grid->fontSize_ = std::move(fontSize);
    grid->tapped_ = std::move(tapped);
    grid->layout_ = UXCollectionViewFlowLayout::init();
    // The item size decides how many tiles share a line, since no gap between them is demanded: in
    // a frame 320 points wide, tiles of 156 fit two to a line with 8 points to spare.
    grid->layout_->itemSize = itemSize;
    grid->layout_->horizontal = false;
    grid->layout_->minimumLineSpacing = 8;
    grid->layout_->minimumInteritemSpacing = 0;
    auto view = UXCollectionView::initWithFrame(frame, false);
    grid->collectionView_ = view;
    view->setCollectionViewLayout(grid->layout_);
    view->setBackgroundColor(UXColor::clearColor());
    // The identifier must be the one used for dequeuing, or the view would not know which class to
    // make.
    view->registerClassForCellWithReuseIdentifier(QVZeroruZataTopLevelCategoryCollectionViewCell::kqClass(),
                                                  QVZeroruZataTopLevelCategoryCollectionViewCell::reuseIdentifier());
    // Connected last, when the categories, the callbacks and the tile class are in place, so the
    // view can ask for tiles at once.
    view->setDataSource(grid);
    view->setDelegate(grid);
    return grid;
}

void QVZeroruZataTopLevelCategoryGrid::setItemSize(GRSize size) {
    layout_->itemSize = size;
    // The item size is a plain field of the layout, so the same layout is handed over again to
    // make the view take up the new size.
    collectionView_->setCollectionViewLayout(layout_);
}

std::shared_ptr<UXCollectionViewCell> QVZeroruZataTopLevelCategoryGrid::collectionViewCellForItemAtIndexPath(UXCollectionView& view,
                                                                                                            UXIndexPath path) {
    // The tile may have shown another category before, so its category and font size are both
    // given again.
    auto tile = kq::as<QVZeroruZataTopLevelCategoryCollectionViewCell>(
        view.dequeueReusableCellWithReuseIdentifierForIndexPath(QVZeroruZataTopLevelCategoryCollectionViewCell::reuseIdentifier(), path));
    // With three categories, items 0 to 2 are accepted; other paths set no category instead of
    // reading past the list.
    if (path.item() >= 0 && size_t(path.item()) < categories_.size()) tile->setDisplayCategory(categories_[size_t(path.item())]);
    // Asked afresh for each tile, so a changed size needs no copy in the grid. Without the
    // callback the tile keeps the font it has.
    if (fontSize_) tile->setFontSize(fontSize_());
    return tile;
}

void QVZeroruZataTopLevelCategoryGrid::collectionViewDidSelectItemAtIndexPath(UXCollectionView& view, UXIndexPath path) {
    // The callback therefore only ever gets an index that is valid in the list.
    if (path.item() < 0 || size_t(path.item()) >= categories_.size()) return;
    // The callback runs before the tile is looked up, and it may reload the grid or scroll it, so
    // the lookup has to allow for no tile.
    if (tapped_) tapped_(size_t(path.item()));
    // Deselected at once (the toolkit keeps no animation for it).
    if (auto tile = kq::as<QVZeroruZataTopLevelCategoryCollectionViewCell>(view.cellForItemAtIndexPath(path))) tile->setSelected(false);
}

// ---- what the row uses

std::shared_ptr<QVZeroruZataTopLevelCategoryGrid> QVMakeTopLevelCategoryGrid(std::vector<XJDisplayCategoryRef> categories, GRSize itemSize,
                                                                             GRRect frame, std::function<double()> fontSize,
                                                                             std::function<void(size_t)> tapped) {
    return QVZeroruZataTopLevelCategoryGrid::initWithCategories(std::move(categories), itemSize, frame, std::move(fontSize), std::move(tapped));
}

std::shared_ptr<UXView> QVTopLevelCategoryGridView(const QVZeroruZataTopLevelCategoryGrid& grid) { return grid.collectionView(); }

void QVTopLevelCategoryGridSetItemSize(QVZeroruZataTopLevelCategoryGrid& grid, GRSize size) { grid.setItemSize(size); }

// Tiles handed out after the reload ask the font size callback again, which brings a changed size
// to the tiles on show.
void QVTopLevelCategoryGridReload(QVZeroruZataTopLevelCategoryGrid& grid) { grid.reloadData(); }

std::shared_ptr<UXLabel> QVTopLevelCategoryNameLabel(const std::optional<std::string>& text) {
    // The label gets the default font size, not the one a grid's callback would give.
    return QVZeroruZataTopLevelCategoryCollectionViewCell::categoryNameLabelWithText(text);
}

double QVTopLevelCategoryNameDefaultFontSize() { return QVZeroruZataTopLevelCategoryCollectionViewCell::categoryNameLabelDefaultFontSize(); }
