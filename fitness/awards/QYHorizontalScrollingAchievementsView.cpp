/*
 * Implements the strip view, its data source and its badge cell. Each new award array gives the
 * view a new data source, which takes over the collection view and reloads it, then receives the
 * stored insets and a selection block. During layout the data source sizes badges from the
 * collection view's height, and cells render their thumbnails as they are filled. A tap runs from
 * the collection view to the data source, through the block to the strip view, and on to its
 * delegate.
 */
#include "fitness/awards/QYHorizontalScrollingAchievementsView.h"

#include "fitness/awards/QYHorizontalScrollingAchievementsDataSource.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(QYHorizontalScrollingAchievementsView)
KQ_REGISTER_CLASS(QYHorizontalScrollingAchievementsDataSource)
KQ_REGISTER_CLASS(QYAchievementCollectionViewCell)

double AchievementThumbnailSide() {
    // A screen exactly 667 high still gets 79. Keeping one value for the process means that
    // rendering and sizing work from the same side.
    static const double side = UXScreen::mainScreen()->bounds().size.height > 667 ? 274.0 / 3.0 : 79.0;
    return side;
}

// Defined here because the upcast needs the full cell class, which the strip's header only
// declares. A null cell gives a null view.
std::shared_ptr<UXView> QYAchievementCollectionViewCellView(const std::shared_ptr<QYAchievementCollectionViewCell>& cell) { return cell; }

// The frame is set in the cell's layoutSubviews, so it is of use only after the cell has been laid
// out.
GRRect QYAchievementCollectionViewCellBadgeFrame(const QYAchievementCollectionViewCell& cell) { return cell.badgeFrame(); }

// ---- strip view

std::shared_ptr<QYHorizontalScrollingAchievementsView> QYHorizontalScrollingAchievementsView::initWithFrameBadgeImageFactory(
    GRRect frame, std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory) {
    auto self = std::shared_ptr<QYHorizontalScrollingAchievementsView>(new QYHorizontalScrollingAchievementsView());
    self->_initWithFrame(frame);
    self->collectionView_ = UXCollectionView::initWithFrame({});
    // A data source is attached only later, in setAchievements; until then the collection view has
    // a layout but no content.
    self->collectionView_->setCollectionViewLayout(self->_createLayout());
    self->collectionView_->setBackgroundColor(UXColor::clearColor());
    self->collectionView_->setShowsHorizontalScrollIndicator(false);
    self->collectionView_->setShowsVerticalScrollIndicator(false);
    self->addSubview(self->collectionView_);
    self->imageFactory_ = std::move(badgeImageFactory);
    return self;
}

std::shared_ptr<UXCollectionViewFlowLayout> QYHorizontalScrollingAchievementsView::_createLayout() const {
    auto layout = UXCollectionViewFlowLayout::init();
    layout->minimumInteritemSpacing = 9;
    // When scrolling sideways, a line is a column, so with one badge per column this is the gap
    // between badges. Badges 70 wide with a left inset of 18 start at 18, 97 and 176.
    layout->minimumLineSpacing = 9;
    layout->horizontal = true;
    return layout;
}

void QYHorizontalScrollingAchievementsView::layoutSubviews() {
    UXView::layoutSubviews();
    collectionView_->setFrame(bounds());
    // The badge side follows the height.
    if (auto& layout = collectionView_->collectionViewLayout()) layout->invalidateLayout();
}

void QYHorizontalScrollingAchievementsView::setAchievements(std::shared_ptr<const std::vector<JEHAchievementRef>> achievements) {
    // Compares pointers, not contents. A first call with null also stops here and leaves
    // dataSource_ null, while null after a real array goes on and empties the strip.
    if (achievements == achievements_) return;
    achievements_ = std::move(achievements);
    // The new data source is installed and the view reloaded before the assignment releases the
    // old one, so the collection view is not left without a source in between.
    dataSource_ = QYHorizontalScrollingAchievementsDataSource::initWithCollectionViewAchievementsImageFactory(collectionView_, achievements_,
                                                                                                               imageFactory_);
    // A new data source starts with zero insets, so those set earlier have to be handed over.
    dataSource_->setEdgeInsets(scrollViewContentInset_);
    // Weak because this view owns the data source, which owns the block; a strong pointer would
    // close a cycle. shared_from_this needs the view to be held by a shared_ptr, as the factory
    // method ensures.
    std::weak_ptr<QYHorizontalScrollingAchievementsView> weak =
        std::static_pointer_cast<QYHorizontalScrollingAchievementsView>(shared_from_this());
    dataSource_->setAchievementSelectedBlock([weak](const JEHAchievementRef& achievement, const std::shared_ptr<QYAchievementCollectionViewCell>& cell) {
        auto me = weak.lock();
        if (!me) return;
        if (auto delegate = me->delegate()) delegate->achievementsViewDidTapAchievementCell(*me, achievement, cell);
    });
}

void QYHorizontalScrollingAchievementsView::setScrollViewContentInset(UXEdgeInsets insets) {
    // Hosts may set this on each layout pass; the check saves a needless layout invalidation.
    if (insets == scrollViewContentInset_) return;
    scrollViewContentInset_ = insets;
    // Before the first awards arrive the insets are only stored, and setAchievements applies them
    // later.
    if (dataSource_) dataSource_->setEdgeInsets(insets);
}

// Tells whether the strip has awards to show, not whether a badge is on screen. There is one
// section, so the item count decides.
bool QYHorizontalScrollingAchievementsView::hasVisibleAchievements() const {
    if (!dataSource_) return false;
    return dataSource_->numberOfSectionsInCollectionView(*collectionView_) > 0 &&
           dataSource_->collectionViewNumberOfItemsInSection(*collectionView_, 0) > 0;
}

void QYHorizontalScrollingAchievementsView::_selectItem(int64_t item) {
    collectionView_->_selectItem(UXIndexPath::indexPathForItemInSection(item, 0));
}

std::shared_ptr<QYAchievementCollectionViewCell> QYHorizontalScrollingAchievementsView::_cellForItem(int64_t item) {
    // The order matters: the first call gives the collection view its frame, the second lets it
    // create cells for that frame. The result is null if there is no badge cell at the item.
    layoutIfNeeded();
    collectionView_->layoutIfNeeded();
    return kq::as<QYAchievementCollectionViewCell>(collectionView_->cellForItemAtIndexPath(UXIndexPath::indexPathForItemInSection(item, 0)));
}

// ---- data source

std::shared_ptr<QYHorizontalScrollingAchievementsDataSource>
QYHorizontalScrollingAchievementsDataSource::initWithCollectionViewAchievementsImageFactory(
    std::shared_ptr<UXCollectionView> collectionView, std::shared_ptr<const std::vector<JEHAchievementRef>> achievements,
    std::shared_ptr<QAUIBadgeImageFactory> imageFactory) {
    if (!collectionView) return nullptr;
    auto self = std::shared_ptr<QYHorizontalScrollingAchievementsDataSource>(new QYHorizontalScrollingAchievementsDataSource());
    self->collectionView_ = collectionView;
    self->achievements_ = achievements ? std::move(achievements) : std::make_shared<const std::vector<JEHAchievementRef>>();
    self->imageFactory_ = std::move(imageFactory);
    // Has to come before the reload, since cells are dequeued under this identifier.
    collectionView->registerClassForCellWithReuseIdentifier(QYAchievementCollectionViewCell::kqClass(),
                                                           QYAchievementCollectionViewCellReuseIdentifier);
    collectionView->setDataSource(self);
    collectionView->setDelegate(self);
    // Runs before the caller has set insets or a selection block; setEdgeInsets invalidates the
    // layout again to make up for it.
    collectionView->reloadData();
    return self;
}

void QYHorizontalScrollingAchievementsDataSource::setEdgeInsets(UXEdgeInsets insets) {
    edgeInsets_ = insets;
    if (auto view = collectionView_.lock())
        if (auto& layout = view->collectionViewLayout()) layout->invalidateLayout();
}

int64_t QYHorizontalScrollingAchievementsDataSource::numberOfSectionsInCollectionView(UXCollectionView&) { return 1; }

int64_t QYHorizontalScrollingAchievementsDataSource::collectionViewNumberOfItemsInSection(UXCollectionView&, int64_t) {
    return static_cast<int64_t>(achievements_->size());
}

std::shared_ptr<UXCollectionViewCell> QYHorizontalScrollingAchievementsDataSource::collectionViewCellForItemAtIndexPath(UXCollectionView& view,
                                                                                                                       UXIndexPath indexPath) {
    auto cell = kq::as<QYAchievementCollectionViewCell>(
        view.dequeueReusableCellWithReuseIdentifierForIndexPath(QYAchievementCollectionViewCellReuseIdentifier, indexPath));
    // An index outside the array returns the cell unfilled instead of reading past the end.
    if (!cell || indexPath.item() < 0 || size_t(indexPath.item()) >= achievements_->size()) return cell;
    // The factory goes first because setAchievement renders straight away with whatever factory
    // the cell holds.
    cell->setImageFactory(imageFactory_);
    cell->setAchievement((*achievements_)[size_t(indexPath.item())]);
    return cell;
}

GRSize QYHorizontalScrollingAchievementsDataSource::collectionViewLayoutSizeForItemAtIndexPath(UXCollectionView& view,
                                                                                               UXCollectionViewFlowLayout&, UXIndexPath) {
    const double side = AchievementThumbnailSide();
    const double height = view.bounds().size.height;
    // Badges are square and never taller than the view: a height of 70 gives 70 by 70, while a
    // height of 120 with a side of 79 gives 79 by 79. Before the first layout the height is 0 and
    // so is the size, which is why the strip invalidates its layout when it is laid out.
    return height < side ? GRSize{height, height} : GRSize{side, side};
}

void QYHorizontalScrollingAchievementsDataSource::collectionViewDidSelectItemAtIndexPath(UXCollectionView& view, UXIndexPath indexPath) {
    // Ignores the tap when nobody listens or the index is outside the array.
    if (!achievementSelectedBlock_ || indexPath.item() < 0 || size_t(indexPath.item()) >= achievements_->size()) return;
    // The cell argument is null if the view has no badge cell at that path, so receivers must
    // check it.
    achievementSelectedBlock_((*achievements_)[size_t(indexPath.item())], kq::as<QYAchievementCollectionViewCell>(view.cellForItemAtIndexPath(indexPath)));
}

// ---- badge cell

std::shared_ptr<QYAchievementCollectionViewCell> QYAchievementCollectionViewCell::initWithFrame(GRRect frame) {
    auto cell = std::shared_ptr<QYAchievementCollectionViewCell>(new QYAchievementCollectionViewCell());
    cell->_initWithFrame(frame);
    cell->_createAndAddSubviews();
    return cell;
}

void QYAchievementCollectionViewCell::_createAndAddSubviews() {
    setBackgroundColor(UXColor::clearColor());
    imageView_ = UXImageView::initWithImage(nullptr);
    // Thumbnails are rendered at the full side, 79 or about 91.3, and this scales them down
    // without distortion when the strip is lower.
    imageView_->setContentMode(UXViewContentMode::ScaleAspectFit);
    contentView()->addSubview(imageView_);
}

void QYAchievementCollectionViewCell::setAchievement(JEHAchievementRef achievement) {
    achievement_ = std::move(achievement);
    // Synchronous on purpose: the strip is short and its side small.
    const double side = AchievementThumbnailSide();
    // A missing award or factory clears the image, so a reused cell does not keep showing another
    // award.
    imageView_->setImage(achievement_ && imageFactory_ ? imageFactory_->thumbnailImageForAchievementSize(*achievement_, {side, side}) : nullptr);
}

void QYAchievementCollectionViewCell::setHighlighted(bool highlighted) {
    UXCollectionViewCell::setHighlighted(highlighted);
    // The block holds the image view itself, so the animation does not depend on the cell staying
    // alive. A 70-point badge shrinks to 63 while pressed.
    auto image = imageView_;
    UXView::animateWithDuration(0.15, [image, highlighted] {
        image->setTransform(highlighted ? GRAffineTransform::scale(0.9, 0.9) : GRAffineTransform::identity());
    });
}

void QYAchievementCollectionViewCell::layoutSubviews() {
    UXCollectionViewCell::layoutSubviews();
    // The badge fills the whole cell, so the frame reported for a tap matches the cell's size.
    imageView_->setFrame(bounds());
}

void QYAchievementCollectionViewCell::prepareForReuse() {
    UXCollectionViewCell::prepareForReuse();
    // Keeps the previous award's badge from showing if the cell is returned without being filled.
    imageView_->setImage(nullptr);
}
