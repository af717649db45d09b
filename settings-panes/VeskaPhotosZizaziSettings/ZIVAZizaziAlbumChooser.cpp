/*
 * Shows the photo albums as a list in the settings colours and lets the user pick the one to sync.
 * init() installs the theme, sets up the base album list and registers for library changes;
 * _reloadData() then fetches the albums, puts them in order and hands them to the base class as
 * one list. The choice lives in the synced-album preference: a tap writes it, and the row whose
 * local identifier equals it gets the checkmark. Library and preference callbacks hold the chooser
 * weakly and do their work on the main queue.
 */
#include "settings-panes/VeskaPhotosZizaziSettings/ZIVAZizaziAlbumChooser.h"

#include <mutex>

#include "photos-sync/support/ZIVALogging.h"
#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/core/KQShared.h"
#include "platform/ui/UXNavigationController.h"
#include "settings-panes/VeskaPhotosZizaziSettings/ZIVAZizaziSettingsController.h"

KQ_REGISTER_CLASS(ZIVAZizaziInterfaceTheme)
KQ_REGISTER_CLASS(ZIVAZizaziAlbumChooser)

// ---- the theme

std::shared_ptr<ZIVAZizaziInterfaceTheme> ZIVAZizaziInterfaceTheme::sharedInstance() {
    static const std::shared_ptr<ZIVAZizaziInterfaceTheme> theme(new ZIVAZizaziInterfaceTheme());
    return theme;
}

// Each chooser's init() calls this, but the swap may happen only once. On a second run
// currentTheme() would already be this theme, underlying_ would point to itself, and the
// forwarding methods below would call themselves without end.
void ZIVAZizaziInterfaceTheme::configure() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto theme = sharedInstance();
        theme->underlying_ = XQInterfaceManager::currentTheme();
        XQInterfaceManager::setCurrentTheme(theme);
    });
}

// Gives the forwarding methods a theme to call even when none was stored: a default one is then
// made for that call and not kept.
XQInterfaceThemeRef ZIVAZizaziInterfaceTheme::underlying() { return underlying_ ? underlying_ : XQInterfaceTheme::init(); }

UXColorRef ZIVAZizaziInterfaceTheme::photoCollectionViewBackgroundColor() { return XKTBackgroundColor(); }
UXColorRef ZIVAZizaziInterfaceTheme::emptyPlaceholderViewBackgroundColor() { return XKTBackgroundColor(); }
UXColorRef ZIVAZizaziInterfaceTheme::albumListBackgroundColor() { return XKTBackgroundColor(); }

// The underlying theme goes first and the colours are set after it, so that these win. The opaque
// flag is passed on, but the background ends up clear for either value; the two label methods work
// the same way.
void ZIVAZizaziInterfaceTheme::configureAlbumListTitleTextFieldAsOpaque(UXTextField& field, bool opaque) {
    underlying()->configureAlbumListTitleTextFieldAsOpaque(field, opaque);
    field.setTextColor(XKTTextColor());
    field.setBackgroundColor(UXColor::clearColor());
}

void ZIVAZizaziInterfaceTheme::configureAlbumListTitleLabelAsOpaque(UXLabel& label, bool opaque) {
    underlying()->configureAlbumListTitleLabelAsOpaque(label, opaque);
    label.setTextColor(XKTTextColor());
    label.setBackgroundColor(UXColor::clearColor());
}

void ZIVAZizaziInterfaceTheme::configureAlbumListSubtitleLabelAsOpaque(UXLabel& label, bool opaque) {
    underlying()->configureAlbumListSubtitleLabelAsOpaque(label, opaque);
    label.setBackgroundColor(UXColor::clearColor());
    label.setTextColor(XKTDetailTextColor());
}

void ZIVAZizaziInterfaceTheme::configureAlbumListStackViewPhonePhotoDecoration(XQStackViewPhotoDecoration& decoration) {
    underlying()->configureAlbumListStackViewPhonePhotoDecoration(decoration);
    decoration.setBorderColor(XKTSeparatorColor());
}

// ---- the chooser

std::shared_ptr<ZIVAZizaziAlbumChooser> ZIVAZizaziAlbumChooser::init() {
    // The theme goes in before the base list is initialised, so whatever that list asks of the
    // current theme is answered by this one.
    ZIVAZizaziInterfaceTheme::configure();
    auto chooser = std::shared_ptr<ZIVAZizaziAlbumChooser>(new ZIVAZizaziAlbumChooser());
    chooser->_initWithSpecIsRootSharedAlbumList(XQAlbumListViewControllerPhoneImagePickerSpec::init(), false);
    // Done here and not in the constructor, because a weak reference can be had only once a
    // shared_ptr owns the object.
    PXPhotoLibrary::sharedPhotoLibrary()->registerChangeObserver(kq::weakAs<PXPhotoLibraryChangeObserver>(chooser.get()));
    chooser->navigationItem()->setTitle(ZIVALocalizedString("ALBUM_SPECIFIER_TITLE"));
    return chooser;
}

// Weak references have already expired when a destructor runs, so the observer is taken off by its
// plain address.
ZIVAZizaziAlbumChooser::~ZIVAZizaziAlbumChooser() { PXPhotoLibrary::sharedPhotoLibrary()->unregisterChangeObserver(this); }

void ZIVAZizaziAlbumChooser::viewDidLoad() {
    XQAlbumListViewController::viewDidLoad();
    _reloadData();
}

void ZIVAZizaziAlbumChooser::viewWillAppear(bool animated) {
    XQAlbumListViewController::viewWillAppear(animated);
    _reloadData();
    // An observer left from an earlier appearance is kept, so appearing twice without disappearing
    // in between doesn't add a second one. viewDidDisappear() clears it, and the next appearance
    // makes a new one.
    if (observer_) return;
    std::weak_ptr<ZIVAZizaziAlbumChooser> weak = std::static_pointer_cast<ZIVAZizaziAlbumChooser>(shared_from_this());
    observer_ = ZIVAPreference::syncedAlbumIdentifierPreference()->changeObserverInQueueWithBlock(KQQueue::main(), [weak] {
        if (auto chooser = weak.lock()) chooser->_syncedAlbumIdentifierPreferenceChanged();
    });
}

void ZIVAZizaziAlbumChooser::viewDidDisappear(bool animated) {
    XQAlbumListViewController::viewDidDisappear(animated);
    observer_.reset();
}

void ZIVAZizaziAlbumChooser::_reloadData() {
    using Type = PXAssetCollectionType;
    // The first element may be missing when the library has no such smart album, which is why each
    // result is tested before it is added below.
    auto first = [](const PXFetchResultRef& fetch) { return fetch->at<PXAssetCollection>(0); };
    albums_ = PXAssetCollection::fetchAssetCollectionsWithTypeSubtypeOptions(Type::Album, PXAssetCollectionSubtypeAny, nullptr);
    favoritesFetch_ = PXAssetCollection::fetchAssetCollectionsWithTypeSubtypeOptions(
        Type::SmartAlbum, PXAssetCollectionSubtypeSmartAlbumFavorites, nullptr);
    recentsFetch_ = PXAssetCollection::fetchAssetCollectionsWithTypeSubtypeOptions(
        Type::SmartAlbum, PXAssetCollectionSubtypeSmartAlbumRecentlyAdded, nullptr);
    userLibraryFetch_ = PXAssetCollection::fetchAssetCollectionsWithTypeSubtypeOptions(
        Type::SmartAlbum, PXAssetCollectionSubtypeSmartAlbumUserLibrary, nullptr);
    favorites_ = first(favoritesFetch_);
    recents_ = first(recentsFetch_);
    userLibrary_ = first(userLibraryFetch_);

    // Cleared first, since this runs on each appearance and library change and would otherwise
    // list the albums again. The order is favorites, user library, recents, then the user's
    // albums: without favorites and with albums A and B, the list is user library, recents, A, B.
    collections_.clear();
    if (favorites_) {
        collections_.push_back(favorites_);
        KQLogDefault(veskaphotos_log_zizazi(), "Added favorites: %@", favorites_->description());
    } else {
        KQLogDefault(veskaphotos_log_zizazi(), "Could not find favorites");
    }
    if (userLibrary_) collections_.push_back(userLibrary_);
    if (recents_) collections_.push_back(recents_);
    for (const auto& album : albums_->objects())
        if (auto collection = std::dynamic_pointer_cast<const PXCollection>(album)) collections_.push_back(collection);

    auto list = PXCollectionList::transientCollectionListWithCollectionsTitle(collections_, "Albums");
    // The first configuration stays; it is handed the rebuilt list so that library changes show.
    if (auto configuration = dataSourceManagerConfiguration()) {
        configuration->setCollectionList(list);
        reloadContentView();
    } else {
        setDataSourceManagerConfiguration(
            XQCollectionsDataSourceManagerConfiguration::initWithCollectionListCollectionsFetchResultIsRootFolder(list, nullptr, false));
    }
}

// Updates the checkmarks in place, without a reload. Rows that are off screen are left out because
// tableViewCellForRowAtIndexPath() sets their mark when they come into view.
void ZIVAZizaziAlbumChooser::_syncedAlbumIdentifierPreferenceChanged() {
    auto synced = ZIVAPrefsIdentifierForSyncedAlbum();
    auto& list = *table();
    for (const auto& path : list.indexPathsForVisibleRows()) {
        if (path.section != XQAlbumListAlbumsSection) continue;
        auto collection = collectionAtIndexPath(path);
        // A row without a collection gets no mark, and the test for null comes first so that its
        // identifier isn't read.
        if (auto cell = list.cellForRowAtIndexPath(path))
            cell->setAccessoryType(collection && synced == collection->localIdentifier() ? UXTableViewCellAccessoryType::Checkmark
                                                                                          : UXTableViewCellAccessoryType::None);
    }
}

// Photo library changes can be reported on a background thread, so the reload is moved to the main
// queue. The chooser may be gone by then, hence the weak pointer; if its view isn't loaded yet,
// viewDidLoad() will fetch the albums anyway.
void ZIVAZizaziAlbumChooser::photoLibraryDidChange(const PXChangeRef&) {
    std::weak_ptr<ZIVAZizaziAlbumChooser> weak = std::static_pointer_cast<ZIVAZizaziAlbumChooser>(shared_from_this());
    KQQueue::main()->async([weak] {
        if (auto chooser = weak.lock(); chooser && chooser->isViewLoaded()) chooser->_reloadData();
    });
}

std::shared_ptr<UXTableViewCell> ZIVAZizaziAlbumChooser::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto cell = XQAlbumListViewController::tableViewCellForRowAtIndexPath(table, path);
    if (path.section == XQAlbumListAlbumsSection) {
        auto collection = collectionAtIndexPath(path);
        bool synced = collection && ZIVAPrefsIdentifierForSyncedAlbum() == collection->localIdentifier();
        // The mark is set in both cases, because a reused cell may still carry the checkmark of
        // the row it showed before.
        cell->setAccessoryType(synced ? UXTableViewCellAccessoryType::Checkmark : UXTableViewCellAccessoryType::None);
    }
    cell->setSelectionStyle(UXTableViewCellSelectionStyle::Default);
    cell->setTintColor(XKTZizaziTintColor());
    auto background = UXView::initWithFrame(GRRect());
    background->setBackgroundColor(XKTCellHightlightColor());
    cell->setSelectedBackgroundView(background);
    return cell;
}

void ZIVAZizaziAlbumChooser::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
    // Moves the checkmark at once instead of waiting for the preference observer, which comes
    // later through the main queue and arrives at the same mark from the stored identifier.
    for (const auto& visible : table.indexPathsForVisibleRows())
        if (auto cell = table.cellForRowAtIndexPath(visible))
            cell->setAccessoryType(visible == path ? UXTableViewCellAccessoryType::Checkmark : UXTableViewCellAccessoryType::None);
    if (auto collection = collectionAtIndexPath(path))
        ZIVAPreference::syncedAlbumIdentifierPreference()->setValue(collection->localIdentifier());
}

// Redraws the rows from the list already held; the albums are not fetched again here.
void ZIVAZizaziAlbumChooser::willBecomeActive() { reloadContentView(); }

void ZIVAZizaziAlbumChooser::showControllerAnimate(const std::shared_ptr<UXViewController>& controller, bool animated) {
    ZIVAShowFromParent(*this, controller, animated);
}
