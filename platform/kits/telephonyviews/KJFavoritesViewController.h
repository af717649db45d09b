#pragma once

// The telephony interface's favourites collection: the favourites
// controller's entries as a column of rows, each the favourite's avatar
// (the card's photo or initials) and name, and a
// content-unavailable view in their place while there are none. A tap on a
// row performs its favourite; the controller's change notification sets the
// entries anew, so what is shown follows the store without being asked.
//
// The framework's texts sit in its own bundle (identifier
// KJFrameworkBundleIdentifier), whose strings table "KJFavorites" holds the
// favourites' texts.

#include <functional>
#include <memory>
#include <vector>

#include "platform/kits/telephonyinterface/KJFavoritesController.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXCollectionView.h"
#include "platform/ui/UXCollectionViewFlowLayout.h"
#include "platform/ui/UXViewController.h"

inline constexpr const char KJFrameworkBundleIdentifier[] = "com.orvane.TelephonyViews";
inline constexpr const char KJFavoritesStringsTable[] = "KJFavorites";

// The framework's bundle: the loaded one of that identifier, else the one
// built beside this library ("TelephonyViews.library"); none when neither is there.
std::shared_ptr<KQBundle> KJFrameworkBundle();

class KJFavoritesViewController : public UXViewController, public UXCollectionViewDataSource {
    KQ_CLASS(KJFavoritesViewController, UXViewController)

public:
    static std::shared_ptr<KJFavoritesViewController> initWithFavoritesController(KJFavoritesControllerRef controller);
    // A controller of its own, prefetching the first screenful.
    static std::shared_ptr<KJFavoritesViewController> init();

    const KJFavoritesControllerRef& favoritesController() const { return favoritesController_; }
    const std::vector<PCFavoritesEntryRef>& favoritesEntries() const { return favoritesEntries_; }
    // Keeps the entries and reloads the cells; the completion hears whether
    // they differ from the ones shown before.
    virtual void setFavoritesEntriesCompletionHandler(std::vector<PCFavoritesEntryRef> entries,
                                                      std::function<void(bool changed)> completion);

    const std::shared_ptr<UXCollectionView>& collectionView() const { return collectionView_; }
    const std::shared_ptr<UXCollectionViewFlowLayout>& collectionViewLayout() const { return layout_; }
    // Shown in place of the cells while there are no entries.
    const std::shared_ptr<UXView>& contentUnavailableView() const { return contentUnavailableView_; }
    void setContentUnavailableView(std::shared_ptr<UXView> view);

    void loadView() override;
    // Shows the controller's entries.
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    int64_t collectionViewNumberOfItemsInSection(UXCollectionView& view, int64_t section) override;
    std::shared_ptr<UXCollectionViewCell> collectionViewCellForItemAtIndexPath(UXCollectionView& view,
                                                                              UXIndexPath indexPath) override;

    // The favourites controller's entries changed: shows them (setFavoritesEntriesCompletionHandler).
    virtual void favoritesControllerDidChange();
    // Performs the entry of the item (a failure to start is logged); nothing past the entries.
    void didSelectItemAtIndexPath(UXIndexPath indexPath);

    static constexpr GRSize kItemSize{320, 55};

    ~KJFavoritesViewController() override;

protected:
    KJFavoritesViewController() = default;
    KJFavoritesControllerRef favoritesController_;

private:
    void showEntriesOrUnavailable();
    KQObserverToken changes_;
    std::vector<PCFavoritesEntryRef> favoritesEntries_;
    std::shared_ptr<UXCollectionView> collectionView_;
    std::shared_ptr<UXCollectionViewFlowLayout> layout_;
    std::shared_ptr<UXView> contentUnavailableView_;
};
