/*
 * Pairs an album list controller with the theme that gives it its look. The theme is one shared
 * object that answers some colour and text queries itself and forwards others, such as the row
 * height, to the theme it replaced. The controller keeps the fetched smart albums and the user's
 * collections as members and switches off the base list's extra items. It follows both the photo
 * library and the synced album preference, so the rows and their check mark can change while the
 * page is open.
 */
#pragma once

// The synced-album chooser: the photos interface's album list, restyled for
// the companion app, showing favourites, all photos, recently added and the
// user's albums; a tap makes the album the synced one.

#include <memory>
#include <vector>

#include "photos-sync/prefs/ZIVAPrefs.h"
#include "platform/photosinterface/XQAlbumListViewController.h"
#include "platform/photosinterface/XQInterfaceTheme.h"
#include "platform/settingskit/XTListController.h"
#include "platform/stores/photos/PXPhotoLibrary.h"

// The companion app's look over the photos interface's own theme, which it
// keeps as the underlying theme for everything it does not answer itself.
class ZIVAZizaziInterfaceTheme : public XQInterfaceTheme {
    KQ_CLASS(ZIVAZizaziInterfaceTheme, XQInterfaceTheme)

public:
    static std::shared_ptr<ZIVAZizaziInterfaceTheme> sharedInstance();
    // Once per process: remembers the current theme and installs the shared one.
    static void configure();
    const XQInterfaceThemeRef& underlyingTheme() const { return underlying_; }

    UXColorRef photoCollectionViewBackgroundColor() override;
    int64_t photoCollectionViewBackgroundColorValue() override { return 0; }
    UXColorRef emptyPlaceholderViewBackgroundColor() override;
    int64_t emptyPlaceholderStyle() override { return 0; }
    UXColorRef albumListBackgroundColor() override;
    UXColorRef albumListSeparatorColor() override { return underlying()->albumListSeparatorColor(); }
    double albumListRowHeight() override { return underlying()->albumListRowHeight(); }
    void configureAlbumListTitleTextFieldAsOpaque(UXTextField& field, bool opaque) override;
    void configureAlbumListTitleLabelAsOpaque(UXLabel& label, bool opaque) override;
    void configureAlbumListSubtitleLabelAsOpaque(UXLabel& label, bool opaque) override;
    void configureAlbumListStackViewPhonePhotoDecoration(XQStackViewPhotoDecoration& decoration) override;

protected:
    ZIVAZizaziInterfaceTheme() = default;

private:
    // Must not yield this same theme: albumListRowHeight and albumListSeparatorColor call the
    // method of the same name on the result and would recurse without end.
    XQInterfaceThemeRef underlying();
    XQInterfaceThemeRef underlying_;
};

class ZIVAZizaziAlbumChooser : public XQAlbumListViewController,
                               public XTController,
                               public PXPhotoLibraryChangeObserver,
                               public XTSuspendedStateProtocol {
    KQ_CLASS(ZIVAZizaziAlbumChooser, XQAlbumListViewController)

public:
    static std::shared_ptr<ZIVAZizaziAlbumChooser> init();
    ~ZIVAZizaziAlbumChooser() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void _reloadData();
    void _syncedAlbumIdentifierPreferenceChanged();
    // Ignored here; photoLibraryDidChange is the override that takes library changes.
    void photoLibraryDidChangeOnMainQueue(const PXChangeRef&) {}
    void photoLibraryDidChange(const PXChangeRef& change) override;
    // With this and the next two answers false the table has a single section, so a row number
    // alone picks an album.
    bool shouldShowAllPhotosItem() override { return false; }
    bool showAddNewAlbumPlaceholder() override { return false; }
    bool _shouldShowAggregateItem() override { return false; }
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void willBecomeActive();

    void showControllerAnimate(const std::shared_ptr<UXViewController>& controller, bool animated) override;
    // The pane's row for this page has no setter and takes its text from the pane's own
    // albumTitle, so this pair has nothing to store or return.
    void setPreferenceValueSpecifier(const KQValue&, const XTSpecifierRef&) override {}
    KQValue readPreferenceValue(const XTSpecifierRef&) override { return KQValue::null(); }
    bool canBeShownFromSuspendedState() override { return true; }

    const PXFetchResultRef& albums() const { return albums_; }
    const PXAssetCollectionRef& favorites() const { return favorites_; }
    const PXAssetCollectionRef& userLibrary() const { return userLibrary_; }
    const PXAssetCollectionRef& recents() const { return recents_; }
    const std::vector<PXCollectionRef>& collections() const { return collections_; }

protected:
    ZIVAZizaziAlbumChooser() = default;

private:
    PXFetchResultRef albums_;
    PXFetchResultRef favoritesFetch_, userLibraryFetch_, recentsFetch_;
    // A smart album the library lacks gets no row, which shifts the rows after it: with All Photos
    // and Recents present, the first user album is row 2 without favourites and row 3 with them.
    PXAssetCollectionRef favorites_, userLibrary_, recents_;
    std::vector<PXCollectionRef> collections_;
    // Tied to visibility: once the page has disappeared, a change of the synced album no longer
    // moves the check mark.
    std::shared_ptr<ZIVANotificationObserver> observer_;
};
