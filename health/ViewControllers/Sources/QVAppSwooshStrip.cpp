/*
 * Runs the horizontally scrolling strip of app tiles behind a small front object. QVAppSwooshStrip
 * forwards to a QVAppSwooshStripSource, which owns the items, the layout and the collection view
 * and also acts as that view's data source and delegate. setItems stores the records and reloads;
 * the view then asks the source for cells, which show text and a default icon first and their
 * artwork once it has loaded. A tap runs the other way, from item index to store ID to the
 * selection callback.
 */
#include "health/ViewControllers/Sources/QVAppSwooshStrip.h"

#include "health/Models/Categories/KQDictionary+XJStoreDataAdditions.h"
#include "health/ViewControllers/Sources/QVAppSwooshStripSource.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJStoreItemImages.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(QVAppSwooshStrip)
KQ_REGISTER_CLASS(QVAppSwooshStripSource)

std::shared_ptr<QVAppSwooshStripSource> QVAppSwooshStripSource::initWithDisplayModeIconSize(uint64_t displayMode, GRSize iconSize,
                                                                                          QVAppSwooshStrip::Selection selection) {
    auto source = std::shared_ptr<QVAppSwooshStripSource>(new QVAppSwooshStripSource());
    source->displayMode = displayMode;
    source->iconSize = iconSize;
    // Fixed here for all items. A 60 high icon gives 60 + 16 + 16 + 26 + 16 = 134 in mode 1 and 60
    // + 8 + 16 + 26 + 0 = 110 in mode 0.
    source->height = QVAppCollectionViewCell::heightWithIconSizeDisplayMode(iconSize, displayMode);
    source->selection_ = std::move(selection);
    source->flowLayout_ = XJHorizontalFlowLayout::init();
    source->flowLayout_->setSnapToItemBoundaries(true);
    source->collectionView_ = UXCollectionView::initWithFrame({}, true);
    source->collectionView_->setCollectionViewLayout(source->flowLayout_);
    source->collectionView_->setBackgroundColor(UXColor::clearColor());
    source->collectionView_->setAlwaysBounceVertical(false);
    source->collectionView_->setShowsHorizontalScrollIndicator(false);
    source->collectionView_->setShowsVerticalScrollIndicator(false);
    source->collectionView_->setDataSource(source);
    source->collectionView_->setDelegate(source);
    // The cell method has no fallback that creates a cell, so the class must be registered before
    // the first dequeue.
    source->collectionView_->registerClassForCellWithReuseIdentifier(QVAppCollectionViewCell::kqClass(),
                                                                     QVAppCollectionViewCell::reuseIdentifier);
    return source;
}

int64_t QVAppSwooshStripSource::collectionViewNumberOfItemsInSection(UXCollectionView&, int64_t) {
    return static_cast<int64_t>(items.size());
}

std::shared_ptr<UXCollectionViewCell> QVAppSwooshStripSource::collectionViewCellForItemAtIndexPath(UXCollectionView& view,
                                                                                                   UXIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<QVAppCollectionViewCell>(
        view.dequeueReusableCellWithReuseIdentifierForIndexPath(QVAppCollectionViewCell::reuseIdentifier, indexPath));
    // An index outside the items gets the dequeued cell without a record, which avoids reading
    // past the end of the list.
    if (!cell || indexPath.item() < 0 || size_t(indexPath.item()) >= items.size()) return cell;
    const KQDictionary& storeData = items[size_t(indexPath.item())];
    cell->setStoreData(storeData);
    cell->setDisplayMode(displayMode);
    // Shown without a fade while the artwork loads. It stays if there is no usable address or the
    // load fails.
    cell->setImageAnimated(XJAppImageManagerDefaultAppIcon(), false);
    // Points times screen scale gives pixels: a 60 point icon at scale 3 asks for artwork suited
    // to 180.
    const double width = iconSize.width * UXScreen::mainScreen()->scale();
    const auto url = XJStoreDataAdditions::xj_bestImageURLForWidth(storeData, width);
    // Store artwork is data from outside: fetched only over https.
    if (!url || url->rfind("https://", 0) != 0) return cell;
    std::weak_ptr<QVAppCollectionViewCell> weakCell = cell;
    XJAppImageManagerLoadAppImageAtURL(
        *url, [weakCell, url = *url, width](std::shared_ptr<const UXImage> image, bool success, KQErrorRef error) {
            if (error || !success || !image) return;
            // Cells are read and changed on the main queue only. The width is carried along so
            // that the reuse check picks the address by the same size as the request did.
            KQQueue::main()->async([weakCell, url, width, image] {
                auto cell = weakCell.lock();
                // A cell reused for another app drops the late image.
                if (!cell || !cell->storeData() || XJStoreDataAdditions::xj_bestImageURLForWidth(*cell->storeData(), width) != url)
                    return;
                cell->setImageAnimated(image, true);
            });
        });
    return cell;
}

GRSize QVAppSwooshStripSource::collectionViewLayoutSizeForItemAtIndexPath(UXCollectionView&, UXCollectionViewFlowLayout&, UXIndexPath) {
    return {iconSize.width, height};
}

// The range check also serves selectItemAtIndex, which passes its index on unchecked. Without a
// callback a tap does nothing.
void QVAppSwooshStripSource::collectionViewDidSelectItemAtIndexPath(UXCollectionView&, UXIndexPath indexPath) {
    if (indexPath.item() < 0 || size_t(indexPath.item()) >= items.size() || !selection_) return;
    selection_(XJStoreDataAdditions::xj_storeID(items[size_t(indexPath.item())]));
}

std::shared_ptr<QVAppSwooshStrip> QVAppSwooshStrip::initWithDisplayModeIconSize(uint64_t displayMode, GRSize iconSize,
                                                                               Selection selection) {
    auto strip = std::shared_ptr<QVAppSwooshStrip>(new QVAppSwooshStrip());
    strip->source_ = QVAppSwooshStripSource::initWithDisplayModeIconSize(displayMode, iconSize, std::move(selection));
    return strip;
}

std::shared_ptr<UXView> QVAppSwooshStrip::view() const { return source_->collectionView(); }

// Refers to the source's own list, which setItems replaces; copy it to keep the records beyond
// that.
const std::vector<KQDictionary>& QVAppSwooshStrip::items() const { return source_->items; }

bool QVAppSwooshStrip::setItems(std::vector<KQDictionary> items) {
    if (items == source_->items) return false;
    // Shortens only: 25 records become the first 20, while 5 stay 5.
    if (items.size() > kMaximumItems) items.resize(kMaximumItems);
    source_->items = std::move(items);
    source_->collectionView()->reloadData();
    // Comes after the reload, so that item 0 exists in the view when it is scrolled to. An empty
    // list has no such item and is skipped.
    if (UXApplicationLayoutDirection() == UXUserInterfaceLayoutDirection::RightToLeft && !source_->items.empty())
        source_->collectionView()->scrollToItemAtIndexPathAtScrollPositionAnimated(
            UXIndexPath::indexPathForItemInSection(0, 0), UXCollectionViewScrollPosition::CenteredHorizontally, false);
    return true;
}

// Changes the side insets only; top and bottom keep their values.
void QVAppSwooshStrip::setSectionInsets(double left, double right) {
    source_->flowLayout()->sectionInset.left = left;
    source_->flowLayout()->sectionInset.right = right;
}

double QVAppSwooshStrip::height() const { return source_->height; }

void QVAppSwooshStrip::reloadData() { source_->collectionView()->reloadData(); }

// Goes through the same delegate method as a real tap, so both share its range check and callback.
void QVAppSwooshStrip::selectItemAtIndex(int64_t index) {
    source_->collectionViewDidSelectItemAtIndexPath(*source_->collectionView(), UXIndexPath::indexPathForItemInSection(index, 0));
}
