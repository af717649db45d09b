#pragma once

// A controller whose content is one collection view in its root view. In a
// navigation controller, one pushed with layout-to-layout transitions on
// takes over the collection view of the collection controller below it (the
// two share one view, moved into the pushed controller's view); popping it,
// or a cancelled push, gives the view back to the one below. The collection
// view asks its delegate or data source, when it is such a controller, for
// the layout between two layouts (UXCollectionView.h).

#include <memory>
#include <optional>

#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXCollectionViewLayout.h"
#include "platform/ui/UXViewController.h"

class UXCollectionViewController : public UXViewController {
    KQ_CLASS(UXCollectionViewController, UXViewController)

public:
    // Made on first use (makeCollectionView), in the root view; a shared one after a layout-to-layout push.
    const std::shared_ptr<UXCollectionView>& collectionView();
    UXCollectionView* collectionViewIfLoaded() const { return collectionView_.get(); }

    bool useLayoutToLayoutNavigationTransitions() const { return layoutToLayout_; }
    void setUseLayoutToLayoutNavigationTransitions(bool use) { layoutToLayout_ = use; }

    // A plain transition layout unless a subclass makes its own.
    virtual std::shared_ptr<UXCollectionViewTransitionLayout> collectionViewTransitionLayoutForOldLayoutNewLayout(
        std::shared_ptr<UXCollectionViewLayout> oldLayout, std::shared_ptr<UXCollectionViewLayout> newLayout);
    // The item a layout-to-layout transition keeps in place; none by default.
    virtual std::optional<UXIndexPath> _indexPathOfReferenceItemForLayoutTransition() { return std::nullopt; }

    // Navigation: the pushed controller takes `below`'s collection view into its own view.
    void _takeOverCollectionViewOf(UXCollectionViewController& below);
    // Puts this controller's collection view back into its own view.
    void _reclaimCollectionView();

protected:
    UXCollectionViewController() = default;
    // A vertical collection view the size of the root view.
    virtual std::shared_ptr<UXCollectionView> makeCollectionView();
    // After the collection view is stored and placed.
    virtual void collectionViewDidLoad() {}

private:
    std::shared_ptr<UXCollectionView> collectionView_;
    bool layoutToLayout_ = false;
};
