/*
 * Builds a controller's collection view on first request and moves it between the root views of
 * two controllers. Taking over and reclaiming both ask collectionView(), so either may trigger the
 * build. After a takeover both controllers hold the same view, which sits in one root at a time.
 */
#include "platform/ui/UXCollectionViewController.h"

KQ_REGISTER_CLASS(UXCollectionViewController)

const std::shared_ptr<UXCollectionView>& UXCollectionViewController::collectionView()
{
    if (!collectionView_) {
        // Stored before collectionViewDidLoad runs, so a hook that calls collectionView() gets
        // this view instead of building a second one.
        collectionView_ = makeCollectionView();
        // A subclass's makeCollectionView may already have placed the view.
        if (collectionView_->superview() != view()) view()->addSubview(collectionView_);
        collectionViewDidLoad();
    }
    return collectionView_;
}

std::shared_ptr<UXCollectionView> UXCollectionViewController::makeCollectionView()
{
    return UXCollectionView::initWithFrame(view()->bounds(), false);
}

std::shared_ptr<UXCollectionViewTransitionLayout> UXCollectionViewController::collectionViewTransitionLayoutForOldLayoutNewLayout(
    std::shared_ptr<UXCollectionViewLayout> oldLayout, std::shared_ptr<UXCollectionViewLayout> newLayout)
{
    return UXCollectionViewTransitionLayout::initWithCurrentLayoutNextLayout(std::move(oldLayout), std::move(newLayout));
}

void UXCollectionViewController::_takeOverCollectionViewOf(UXCollectionViewController& below)
{
    auto shared = below.collectionView();
    auto& root = view();
    // An own view built earlier leaves the root, unless it is the shared one.
    if (collectionView_ && collectionView_ != shared && collectionView_->superview() == root)
        collectionView_->removeFromSuperview();
    collectionView_ = shared;
    shared->setFrame(root->bounds());
    root->addSubview(shared);
}

void UXCollectionViewController::_reclaimCollectionView()
{
    auto& shared = collectionView();
    // Already home: frame and subview order stay untouched.
    if (shared->superview() == view()) return;
    shared->setFrame(view()->bounds());
    // Back where it was made, under what the controller added over it (a shadow, a key line).
    view()->insertSubviewAtIndex(shared, 0);
}
