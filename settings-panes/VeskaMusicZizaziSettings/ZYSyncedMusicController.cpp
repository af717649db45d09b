/*
 * Runs the synced-music page: suggested music with switches, then the pinned playlists and albums
 * below an "Add Music" row, with a progress band that slides in above the table. Pins live in the
 * media pinning manager, and the page holds only the rows made from them. Notifications and the
 * page's own actions lead to _reloadContents, which starts separate requests for recommendations,
 * playlists and albums; each answer replaces its own list of rows on the main queue and has
 * specifiers() put the page together again. Editing relies on the playlists and albums being the
 * last section, and rows reach their actions through the method names registered at the end.
 */
#include "settings-panes/VeskaMusicZizaziSettings/ZYSyncedMusicController.h"

#include <algorithm>

#include "platform/fs/KQBundle.h"
#include "platform/ui/UXScreen.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/stores/media/XNModelLibraryRequest.h"
#include "platform/stores/media/ZEKMediaPinningManager.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXNavigationController.h"
#include "settings-panes/VeskaMusicZizaziSettings/ZYMusicPane.h"

namespace {

// Height of every row made here, both the "Add Music" row and the media rows.
constexpr int64_t kRowHeight = 64;
// Height of the progress band, and also the inset that moves the table's content out from under
// it.
constexpr GRFloat kBandHeight = 35;

// 0 stands for "no workout playlist" throughout this file, so callers compare with 0 instead of
// unwrapping an optional.
int64_t workoutPlaylist() { return ZEKMediaPinningManager::sharedManager()->workoutPlaylistID().value_or(0); }

}  // namespace

std::shared_ptr<ZYZizaziSyncedMusicController> ZYZizaziSyncedMusicController::init() {
    auto page = std::shared_ptr<ZYZizaziSyncedMusicController>(new ZYZizaziSyncedMusicController());
    page->_initListController();
    auto& center = KQNotificationCenter::defaultCenter();
    using Self = ZYZizaziSyncedMusicController;
    // Each registration goes through this helper so that its token lands in observers_, from which
    // the destructor removes it. A registration made around it would not be removed there.
    auto on = [&](const char* name, const KQObject* object, std::function<void(Self&, const KQNotification&)> handler) {
        page->observers_.push_back(center.addObserver<Self>(page, name, object, nullptr, std::move(handler)));
    };
    // New recommendations renew only the suggestions; the pins are unaffected and their rows stay.
    on(ZEKMusicRecommendationsDidUpdateNotification, nullptr, [](Self& self, const KQNotification&) { self._requestRecommendations(); });
    on(ZYSyncDefaultsMusicPinningSelectionsDidChangeNotification, nullptr,
       [](Self& self, const KQNotification& n) { self._handleMusicPinningSelectionsDidChangeNotification(n); });
    // Songs, albums or playlists coming or going can change both the pinned rows and the
    // suggestions, so everything is requested again.
    on(MLXLibraryEntitiesAddedOrRemovedNotification, nullptr, [](Self& self, const KQNotification&) { self._reloadContents(); });
    // The only registration tied to one sender, the shared sync manager; the others take the
    // notification from any object.
    on(ZEKSyncManagerSyncStateDidChangeNotification, ZEKSyncManager::sharedManager().get(),
       [](Self& self, const KQNotification&) { self._updateSyncProgress(); });
    on(ZEKSubscriptionStatusDidChangeNotification, nullptr, [](Self& self, const KQNotification&) { self._reloadContents(); });
    return page;
}

ZYZizaziSyncedMusicController::~ZYZizaziSyncedMusicController() {
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

// Besides being the row's title, this text is the scroll target after a pick for which no better
// name is found.
std::string ZYZizaziSyncedMusicController::addMusicTitle() const { return ZYLocalized("ADD_MUSIC_TITLE", "Add Music\u2026"); }

std::string ZYZizaziSyncedMusicController::playlistAlbumSectionTitle() const {
    return ZYLocalized("PLAYLIST_ALBUM_SECTION_TITLE", "PLAYLISTS & ALBUMS");
}

void ZYZizaziSyncedMusicController::viewDidLoad() {
    XTEditableListController::viewDidLoad();
    // The "Add Music" row must answer a tap in edit mode too; tableViewDidSelectRowAtIndexPath
    // depends on this to end editing and open the picker.
    table()->setAllowsSelectionDuringEditing(true);
    _reloadContents();
    setReusesCells(true);
    // Until this point the progress view is null, and a sync notification may already have
    // arrived, which is why _updateSyncProgress tests for it.
    syncProgressView_ = QOXUISyncProgressView::init();
    view()->addSubview(syncProgressView_);
    QOXUIAccountUtil::sharedInstance().sendHarvelAccountToTrovikIfNecessary();
}

void ZYZizaziSyncedMusicController::viewDidAppear(bool animated) {
    XTEditableListController::viewDidAppear(animated);
    // Updates are requested only once the page is on screen. The call that follows draws the
    // current state at once instead of waiting for the next change.
    ZEKSyncManager::sharedManager()->beginReceivingSyncProgressUpdates();
    _updateSyncProgress();
}

// Puts the rows together from the lists that the requests have filled so far, so an early call
// shows the page without playlists and albums. Later calls return the stored list until the
// specifiers are reloaded.
std::vector<XTSpecifierRef> ZYZizaziSyncedMusicController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    auto top = XTSpecifier::groupSpecifierWithName("");
    top->setPropertyForKey(ZYLocalized("SYNC_SETTINGS_FOOTER_DESCRIPTION",
                                       "Music is downloaded when Orvane Watch is connected to power and placed near your "
                                       "Telvar. Music downloaded to your Orvane Watch is available even when out of range "
                                       "of Telvar."),
                           XTFooterTextGroupKey);
    std::vector<XTSpecifierRef> rows{top};
    auto suggestions = _recommendationsGroup();
    rows.insert(rows.end(), suggestions.begin(), suggestions.end());
    // This group must stay the last one, with "Add Music" as its first row: the editing methods
    // take the last section to be the playlists and albums.
    rows.push_back(XTSpecifier::groupSpecifierWithName(playlistAlbumSectionTitle()));
    rows.push_back(addMusicSpecifier());
    rows.insert(rows.end(), playlistSpecifiers_.begin(), playlistSpecifiers_.end());
    rows.insert(rows.end(), albumSpecifiers_.begin(), albumSpecifiers_.end());
    mutableSpecifiers() = rows;
    return mutableSpecifiers();
}

// Returns the heading and its rows, or nothing at all, so that no empty heading remains. With
// status 2 or with cached recommendations the page doesn't count as loading, and zero rows then
// means no section.
std::vector<XTSpecifierRef> ZYZizaziSyncedMusicController::_recommendationsGroup() {
    size_t count = recommendationSpecifiers_.size();
    int64_t status = ZEKSubscriptionManager::sharedManager()->subscriptionStatus();
    bool cached = ZYSyncDefaults::sharedDefaults()->cachedRecommendationsData().has_value();
    KQLogDefault(ZYMusicLog(),
                 "[Zizazi Recommendations] Creating recommendation group - Recommendations count %lu Subscription status "
                 "%lu Has cached recommendations %x",
                 static_cast<unsigned long>(count), static_cast<unsigned long>(status), cached ? 1u : 0u);
    // A spinner is called for only if the status isn't 2 and nothing is cached. Rows that exist
    // already are still shown, with the spinner after them.
    bool loading = status != 2 && !cached;
    std::vector<XTSpecifierRef> rows;
    if (count == 0 && !loading) return rows;
    rows.push_back(XTSpecifier::groupSpecifierWithName(ZYLocalized("SUGGESTIONS_SECTION_TITLE", "AUTOMATICALLY ADD")));
    rows.insert(rows.end(), recommendationSpecifiers_.begin(), recommendationSpecifiers_.end());
    if (loading) {
        auto spinner = XTSpecifier::init();
        spinner->setCellType(XTCellType::Spinner);
        rows.push_back(spinner);
    }
    return rows;
}

// The answer is asked for on the main queue, so the row list can be replaced and the page reloaded
// directly. The page is held weakly and may be gone by then.
void ZYZizaziSyncedMusicController::_requestRecommendations() {
    std::weak_ptr<ZYZizaziSyncedMusicController> weak = std::static_pointer_cast<ZYZizaziSyncedMusicController>(shared_from_this());
    ZEKMusicRecommendationManager::sharedManager()->fetchRecommendationsWithQueueCompletion(
        KQQueue::main(), [weak](std::vector<ZEKMusicRecommendationRef> recommendations) {
            auto self = weak.lock();
            if (!self) return;
            std::vector<XTSpecifierRef> rows;
            for (const auto& r : recommendations) rows.push_back(self->_suggestionSpecifierWithRecommendation(r));
            self->recommendationSpecifiers_ = rows;
            self->reloadSpecifiers();
        });
}

// The workout playlist is kept apart from the pins and may or may not be among them, yet it should
// appear exactly once, in front.
void ZYZizaziSyncedMusicController::_requestPlaylists() {
    std::vector<int64_t> ids = ZEKMediaPinningManager::sharedManager()->pinnedPlaylists();
    if (int64_t workout = workoutPlaylist(); workout != 0) {
        // Erasing before inserting prevents a duplicate: pins 5, 7, 9 with workout playlist 7
        // become 7, 5, 9, and with workout playlist 3 they become 3, 5, 7, 9.
        std::erase(ids, workout);
        ids.insert(ids.begin(), workout);
    }
    // The properties requested here are those that _playlistSpecifierWithPlaylist reads: name, own
    // artwork, tiled artwork and the curator's name. A row that is to show more needs its property
    // added here as well.
    _requestItems(ids,
                  XNModelPlaylist::kindWithPlaylistEntryKindOptions(
                      XNModelPlaylistEntry::kindWithKinds({XNModelSong::kindWithVariants(1)}), 0),
                  XNPropertySet::initWithPropertiesRelationships(
                      {XNModelPropertyPlaylistName, XNModelPropertyPlaylistArtwork, XNModelPropertyPlaylistTracksTiledArtwork},
                      {{XNModelRelationshipPlaylistCurator, XNPropertySet::propertySetWithProperties({XNModelPropertyCuratorName})}}),
                  "Requesting playlists failed with error: %@", &ZYZizaziSyncedMusicController::playlistSpecifiers_,
                  [](ZYZizaziSyncedMusicController& self, const XNModelObjectRef& item) {
                      // An item of another type gives a null row, which _requestItems leaves out.
                      auto playlist = kq::as<XNModelPlaylist>(item);
                      return playlist ? self._playlistSpecifierWithPlaylist(playlist) : nullptr;
                  });
}

// The same path as for playlists, with title, artwork and artist name as the properties that
// _albumSpecifierWithAlbum reads. Its answer may arrive before or after that of the playlists,
// since each writes only its own list.
void ZYZizaziSyncedMusicController::_requestAlbums() {
    _requestItems(ZEKMediaPinningManager::sharedManager()->pinnedAlbums(),
                  XNModelAlbum::kindWithSongKind(XNModelSong::kindWithVariants(1)),
                  XNPropertySet::initWithPropertiesRelationships(
                      {XNModelPropertyAlbumTitle, XNModelPropertyAlbumArtwork},
                      {{XNModelRelationshipAlbumArtist, XNPropertySet::propertySetWithProperties({XNModelPropertyArtistName})}}),
                  "Requesting albums failed with error: %@", &ZYZizaziSyncedMusicController::albumSpecifiers_,
                  [](ZYZizaziSyncedMusicController& self, const XNModelObjectRef& item) {
                      auto album = kq::as<XNModelAlbum>(item);
                      return album ? self._albumSpecifierWithAlbum(album) : nullptr;
                  });
}

// Common request for both kinds of pinned music. The pointer to member tells which row list the
// answer replaces, and the row maker turns one library item into one row, or into null to skip it.
void ZYZizaziSyncedMusicController::_requestItems(const std::vector<int64_t>& ids, XNModelKindRef kind,
                                                  std::shared_ptr<XNPropertySet> properties, const char* failureFormat,
                                                  std::vector<XTSpecifierRef> ZYZizaziSyncedMusicController::*rowsOfKind,
                                                  RowMaker make) {
    std::weak_ptr<ZYZizaziSyncedMusicController> weak = std::static_pointer_cast<ZYZizaziSyncedMusicController>(shared_from_this());
    // Rows are built where the library answers and stored on the main queue.
    auto store = [weak, rowsOfKind](std::vector<XTSpecifierRef> rows) {
        // The row list is read by specifiers() on the main queue, so it is written there too. The
        // page is looked up again at that moment, as it may have closed while the block was
        // waiting.
        KQQueue::main()->async([weak, rowsOfKind, rows = std::move(rows)] {
            if (auto self = weak.lock()) {
                (*self).*rowsOfKind = rows;
                self->reloadSpecifiers();
            }
        });
    };
    // With nothing pinned, an empty list is stored and no request is made. Storing it matters: a
    // plain return would leave the rows of the last unpinned item on the page.
    if (ids.empty()) return store({});
    std::vector<XNIdentifierSet> allowed;
    // One identifier set for each pinned id, matched by the persistent id of the device library.
    for (int64_t id : ids) allowed.push_back(XNIdentifierSet::initWithBlock([id](XNIdentifierSet& set) { set.setDeviceLibraryPersistentID(id); }));
    auto request = XNModelLibraryRequest::init();
    request->setItemKind(std::move(kind));
    request->setItemProperties(std::move(properties));
    request->setAllowedItemIdentifiers(std::move(allowed));
    request->performWithResponseHandler([weak, store, failureFormat, make = std::move(make)](
                                            std::shared_ptr<XNModelResponse> response, KQErrorRef error) {
        if (error) {
            // After an error the old rows stay, as store is never called; a failed request doesn't
            // empty the page.
            KQLogError(ZYMusicLog(), failureFormat, KQValue(error->userInfo()));
            return;
        }
        // The row maker calls methods of the page, so the page is held for as long as the rows are
        // being built.
        auto self = weak.lock();
        if (!self) return;
        std::vector<XTSpecifierRef> rows;
        if (response && response->results())
            response->results()->enumerateItemsUsingBlock([&](const XNModelObjectRef& item, size_t, bool*) {
                if (auto row = make(*self, item)) rows.push_back(row);
            });
        store(std::move(rows));
    });
}

// Changes made in this process are skipped, because the code that makes them looks after the rows
// itself: a pick reloads the page and a deletion takes out its own row.
void ZYZizaziSyncedMusicController::_handleMusicPinningSelectionsDidChangeNotification(const KQNotification& notification) {
    if (notification.userInfo.get(ZEKNotificationUserInfoKeyIsInProcessNotification).boolValue()) return;
    _reloadContents();
}

// The workout playlist is tested separately because it counts even if it isn't among the pins.
bool ZYZizaziSyncedMusicController::_hasAlbumsOrPlaylists() const {
    auto pinning = ZEKMediaPinningManager::sharedManager();
    return pinning->pinnedAlbums().size() + pinning->pinnedPlaylists().size() > 0 || workoutPlaylist() != 0;
}

// The three requests answer later, each on its own. The edit button doesn't wait for them: it is
// set from the pinning manager, so it is right even before the rows arrive.
void ZYZizaziSyncedMusicController::_reloadContents() {
    _requestRecommendations();
    _requestPlaylists();
    _requestAlbums();
    editButtonHidden_ = !_hasAlbumsOrPlaylists();
    setEditingButtonHiddenAnimated(editButtonHidden_, false);
}

// Made once and kept. The editing methods recognise the row by comparing with this very object, so
// making a new one for each reload would break them; it also means that the image is drawn only
// once.
const XTSpecifierRef& ZYZizaziSyncedMusicController::addMusicSpecifier() {
    if (!addMusicSpecifier_) {
        std::string title = addMusicTitle();
        addMusicSpecifier_ = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
            title, std::static_pointer_cast<KQObject>(shared_from_this()), {}, {}, nullptr, XTCellType::Button, nullptr);
        // The action is given by name and must match the method registered at the end of the file.
        addMusicSpecifier_->setButtonAction("_addMusicAction");
        addMusicSpecifier_->setPropertyForKey("QOXUIMediaTableCell", XTCellClassKey);
        addMusicSpecifier_->setPropertyForKey(title, QOXUISpecifierTitleKey);
        addMusicSpecifier_->setPropertyForKey(KQValue(_addMusicImage()), QOXUISpecifierPlaceholderImageKey);
        addMusicSpecifier_->setPropertyForKey(false, QOXUISpecifierShouldShowSwitchKey);
        addMusicSpecifier_->setPropertyForKey(KQValue(kRowHeight), XTTableCellHeightKey);
    }
    return addMusicSpecifier_;
}

// The only rows with a switch, and they show no quota warning. They carry no model object, so the
// deletion code, which needs one, leaves them alone.
XTSpecifierRef ZYZizaziSyncedMusicController::_suggestionSpecifierWithRecommendation(const ZEKMusicRecommendationRef& r) {
    auto row = _specifierWithTitle(r->title(), r->subtitle(), r->artworkCatalog(), nullptr, true, false,
                                   ZEKMediaItemGroup::itemGroupWithQuotaRefObj(r), "_setRecommendationSelected:withSpecifier:",
                                   "_recommendationSelected:");
    // The switch's getter and setter receive only the row and find their recommendation through
    // this property.
    row->setPropertyForKey(KQValue(r), "QOXSpecifierRecommendationKey");
    return row;
}

XTSpecifierRef ZYZizaziSyncedMusicController::_playlistSpecifierWithPlaylist(const std::shared_ptr<XNModelPlaylist>& playlist) {
    std::string artwork = playlist->artworkCatalog();
    // A playlist without artwork of its own gets a picture tiled from its tracks, two by two.
    if (artwork.empty()) artwork = playlist->tracksTiledArtworkCatalogWithRowsColumns(2, 2);
    // Stays empty if the curator has no name, so that the row has no subtitle instead of an
    // unfinished "Playlist by".
    std::optional<std::string> subtitle;
    if (!playlist->curator().name.empty())
        subtitle = KQFormat(ZYLocalized("PLAYLIST_SUBTITLE", "Playlist by %@"), playlist->curator().name);
    // The playlist goes along as the model object: deletion later reads its type and persistent id
    // from the row. No getter or setter is needed, as these rows have no switch.
    return _specifierWithTitle(playlist->name(), subtitle, artwork, playlist, false, true,
                               ZEKMediaItemGroup::itemGroupWithSyncedPlaylistIDDownloadedItemsOnly(
                                   playlist->identifiers().deviceLibraryPersistentID, false),
                               {}, {});
}

// Built like a playlist row, except that an album has no tiled artwork to fall back on. The
// subtitle is again left out if the artist has no name.
XTSpecifierRef ZYZizaziSyncedMusicController::_albumSpecifierWithAlbum(const std::shared_ptr<XNModelAlbum>& album) {
    std::optional<std::string> subtitle;
    if (!album->artist().name.empty()) subtitle = KQFormat(ZYLocalized("ALBUM_SUBTITLE", "Album by %@"), album->artist().name);
    return _specifierWithTitle(album->title(), subtitle, album->artworkCatalog(), album, false, true,
                               ZEKMediaItemGroup::itemGroupWithSyncedAlbumIDDownloadedItemsOnly(
                                   album->identifiers().deviceLibraryPersistentID, false),
                               {}, {});
}

// Builds every media row of the page. Subtitle and model object are set only if present, while the
// switch and warning flags are written in both cases, true or false.
XTSpecifierRef ZYZizaziSyncedMusicController::_specifierWithTitle(const std::string& title,
                                                                  const std::optional<std::string>& subtitle,
                                                                  const std::string& artworkCatalog,
                                                                  const std::shared_ptr<XNModelObject>& modelObject,
                                                                  bool showSwitch, bool showWarningIfAboveQuota,
                                                                  const ZEKMediaItemGroup& itemGroup, KQSelector set,
                                                                  KQSelector get) {
    auto self = std::static_pointer_cast<KQObject>(shared_from_this());
    auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(title, self, std::move(set), std::move(get),
                                                                              nullptr, XTCellType::TitleValue, nullptr);
    row->setPropertyForKey("QOXUIMediaTableCell", XTCellClassKey);
    row->setPropertyForKey(title, QOXUISpecifierTitleKey);
    if (subtitle) row->setPropertyForKey(*subtitle, QOXUISpecifierSubtitleKey);
    row->setPropertyForKey(artworkCatalog, QOXUISpecifierArtworkCatalogKey);
    row->setPropertyForKey(KQValue(_musicArtworkPlaceholderImage()), QOXUISpecifierPlaceholderImageKey);
    if (modelObject) row->setPropertyForKey(KQValue(modelObject), QOXUISpecifierModelObjectKey);
    row->setPropertyForKey(showSwitch, QOXUISpecifierShouldShowSwitchKey);
    row->setPropertyForKey(KQValue(kRowHeight), XTTableCellHeightKey);
    // The quota is looked up only for rows that may show the warning; for suggestions the first
    // operand already ends the test.
    bool overQuota = showWarningIfAboveQuota && !ZEKMediaPinningManager::sharedManager()->isItemGroupWithinQuota(itemGroup);
    row->setPropertyForKey(overQuota, QOXUISpecifierShouldShowExclamationIconKey);
    if (overQuota) {
        // Held weakly: the page holds its rows.
        row->setPropertyForKey(KQValue(XTWeakReference::make(self)), QOXUISpecifierIconTargetKey);
        // Target and action are set only together with the warning icon, so a row within its quota
        // has nothing to trigger. The name must match the registered method.
        row->setPropertyForKey("_showSyncStorageWarning", QOXUISpecifierIconActionStringKey);
    }
    return row;
}

// Alerts go on top of whatever this page already presents, such as the music picker, and otherwise
// on the page itself.
std::shared_ptr<UXViewController> ZYZizaziSyncedMusicController::_selfOrPresentedViewController() {
    if (auto presented = presentedViewController()) return presented;
    return std::static_pointer_cast<UXViewController>(shared_from_this());
}

// Only informs: the one button has no handler, and neither pins nor selections change. It is
// reached from a row's warning icon and from "Add Music" while overQuota_ isn't empty.
void ZYZizaziSyncedMusicController::_showSyncStorageWarning() {
    auto pinning = ZEKMediaPinningManager::sharedManager();
    KQLogDefault(ZYMusicLog(), "_showSyncStorageWarning - _overQuotaContainerRefObjList.count:%tu; want <%llu>, selected <%llu>",
                 overQuota_.size(), pinning->nominatedSongsSize(), static_cast<unsigned long long>(pinning->addedSongsSize()));
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        ZYLocalized("SYNC_SETTINGS_SYNC_STORAGE_LIMIT_TOO_LOW_TITLE", "Your Orvane\u00a0Watch is out of space for music."),
        ZYLocalized("SYNC_SETTINGS_SYNC_STORAGE_LIMIT_TOO_LOW_MESSAGE",
                    "To make room, remove other music and podcasts from your Orvane\u00a0Watch."),
        UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(ZYLocalized("SYNC_SETTINGS_SYNC_STORAGE_LIMIT_TOO_LOW_OK_ACTION", "OK"),
                                                                UXAlertActionStyle::Default, nullptr));
    _selfOrPresentedViewController()->presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

// A null row, or one without a recommendation, reads as switched off.
KQValue ZYZizaziSyncedMusicController::_recommendationSelected(const XTSpecifierRef& row) {
    auto r = row ? row->propertyForKey("QOXSpecifierRecommendationKey").objectAs<ZEKMusicRecommendation>() : nullptr;
    return KQValue(r && r->isSelected());
}

void ZYZizaziSyncedMusicController::_setRecommendationSelectedWithSpecifier(const KQValue& value, const XTSpecifierRef& row) {
    auto r = row ? row->propertyForKey("QOXSpecifierRecommendationKey").objectAs<ZEKMusicRecommendation>() : nullptr;
    if (!r) return;
    // The selection is set on the object before it is handed over, because the object itself
    // carries the new value. Only this one recommendation is passed on, not the whole list.
    r->setSelected(value.boolValue());
    ZEKMusicRecommendationManager::sharedManager()->persistRecommendationsSelections({r});
}

void ZYZizaziSyncedMusicController::_addMusicAction() {
    // With entries in overQuota_ the warning takes the place of the picker, so nothing more can be
    // chosen.
    if (!overQuota_.empty()) return _showSyncStorageWarning();
    auto picker = XNMediaPickerController::initWithMediaTypes(XNMediaTypeMusic);
    // Two casts are needed: shared_from_this() gives a pointer to a base class, and a static cast
    // can't go sideways to the delegate interface, so it goes down to this class first.
    picker->setDelegate(std::static_pointer_cast<XNMediaPickerControllerDelegate>(
        std::static_pointer_cast<ZYZizaziSyncedMusicController>(shared_from_this())));
    // A pick is one collection, which is what mediaPickerDidPickMediaItems expects when it looks
    // for a single album or playlist.
    picker->setPicksSingleCollectionEntity(true);
    // The version is taken from the watch active at the moment the picker opens.
    picker->setWatchCompatibilityVersion(
        VXBriselVersionForRemoteDevice(VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice()));
    presentViewControllerAnimatedCompletion(picker, true, nullptr);
}

void ZYZizaziSyncedMusicController::_dismissMusicPicker() { dismissViewControllerAnimatedCompletion(true, nullptr); }

int64_t ZYZizaziSyncedMusicController::_getRepresentativeCollectionGroupingPropertyPredicateMediaQuery(
    std::shared_ptr<XNMediaPropertyPredicate>* predicate, const std::shared_ptr<XNMediaQuery>& query) {
    // The order is the priority: a query that holds both an album and an artist predicate gives 1,
    // the album. Of these numbers the pick handler acts on 1 and 6 only; the others end up in its
    // log message.
    static const std::pair<const char*, int64_t> kGroupings[] = {
        {XNMediaItemPropertyAlbumPersistentID, 1},     {XNMediaItemPropertyArtistPersistentID, 2},
        {XNMediaItemPropertyAlbumArtistPersistentID, 3}, {XNMediaItemPropertyComposerPersistentID, 4},
        {XNMediaItemPropertyGenrePersistentID, 5},     {XNMediaPlaylistPropertyPersistentID, 6}};
    for (const auto& [property, grouping] : kGroupings)
        if (auto found = query ? query->predicateForProperty(property) : nullptr) {
            if (predicate) *predicate = found;
            return grouping;
        }
    // The output is cleared on failure too, so a caller that passes one never reads an old
    // predicate. A null query also ends here.
    if (predicate) *predicate = nullptr;
    return 0;
}

// Pinning twice is avoided by asking first. The result is true in either case, so it doesn't tell
// whether the pin is new.
bool ZYZizaziSyncedMusicController::_pinPlaylistWithPersistentID(int64_t persistentID) {
    auto pinning = ZEKMediaPinningManager::sharedManager();
    if (!pinning->isPlaylistPinned(persistentID)) pinning->pinPlaylist(persistentID);
    return true;
}

// Works like the playlist variant, with the same meaning of the result.
bool ZYZizaziSyncedMusicController::_pinAlbumWithPersistentID(int64_t persistentID) {
    auto pinning = ZEKMediaPinningManager::sharedManager();
    if (!pinning->isAlbumPinned(persistentID)) pinning->pinAlbum(persistentID);
    return true;
}

// Finds out what was picked, pins it, closes the picker, reloads the page and scrolls to the new
// row. A grouping other than album or playlist pins nothing but still goes through the last three
// steps.
void ZYZizaziSyncedMusicController::mediaPickerDidPickMediaItems(XNMediaPickerController&,
                                                                 const std::shared_ptr<XNMediaItemCollection>& collection) {
    KQLogInfo(ZYMusicLog(), "mediaPicker:didPickMediaItems:");
    std::string target = addMusicTitle();
    std::shared_ptr<XNMediaPropertyPredicate> predicate;
    int64_t grouping = _getRepresentativeCollectionGroupingPropertyPredicateMediaQuery(
        &predicate, collection ? collection->itemsQuery() : nullptr);
    // 0 if no predicate was found. That value is only logged, since the grouping is then 0 as well
    // and neither branch pins.
    int64_t persistentID = predicate ? predicate->value().integerValue() : 0;
    if (grouping == 1) {
        _pinAlbumWithPersistentID(persistentID);
        // The collection can't be null here: grouping 1 requires a predicate, and that came from
        // the collection's query.
        target = collection->representativeItem().albumTitle;
    } else if (grouping == 6) {
        _pinPlaylistWithPersistentID(persistentID);
        // If no name is found, the target remains the title of the "Add Music" row, which is at
        // the top of the same section.
        if (auto name = MLXContainer::nameOfContainerWithPersistentID(persistentID)) target = *name;
    } else {
        KQLogError(ZYMusicLog(), "Unexpected picked music grouping: %ld", static_cast<long>(grouping));
    }
    KQLogDefault(ZYMusicLog(), "Picked collectionGrouping:%ld, persistentID:%lld, dismiss:%d", static_cast<long>(grouping),
                 static_cast<long long>(persistentID), 1);
    _dismissMusicPicker();
    _reloadContents();
    // The new row doesn't exist yet, because the library answers the reload later. The target is
    // therefore given by name and not by position.
    setDesiredVerticalContentOffsetItemNamed(target);
}

void ZYZizaziSyncedMusicController::mediaPickerDidCancel(XNMediaPickerController&) {
    KQLogInfo(ZYMusicLog(), "mediaPickerDidCancel");
    _dismissMusicPicker();
}

void ZYZizaziSyncedMusicController::setEditingAnimated(bool editing, bool animated) {
    // Setting the same state again stops here, so the table isn't scrolled a second time.
    if (editing == isEditing()) return;
    XTEditableListController::setEditingAnimated(editing, animated);
    if (!editing) return;
    // The section of the playlists and albums comes to the top.
    if (auto path = indexPathForSpecifier(addMusicSpecifier())) table()->scrollToRowAtIndexPathAtScrollPositionAnimated({path->section, 0}, 1, true);
}

// Called after a row has been removed. Once neither pins nor a workout playlist remain, edit mode
// ends and its button disappears, this time animated, unlike in _reloadContents.
void ZYZizaziSyncedMusicController::_disableEditableAndButtonIfNothingLeftToEdit() {
    if (_hasAlbumsOrPlaylists()) return;
    setEditable(false);
    editButtonHidden_ = true;
    setEditingButtonHiddenAnimated(true, true);
}

// Tapping "Add Music" while editing first ends edit mode; the tap is then passed on to the base
// class as usual, so one tap is enough.
void ZYZizaziSyncedMusicController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (isEditing() && specifierAtIndex(indexForIndexPath(path)) == addMusicSpecifier_) {
        KQLogDefault(ZYMusicLog(), "Add Music tapped while editable; ending editable mode");
        setEditable(false);
    }
    XTEditableListController::tableViewDidSelectRowAtIndexPath(table, path);
}

// Gives the same style for every row; which rows can be edited at all is decided by
// tableViewCanEditRowAtIndexPath.
UXTableViewCellEditingStyle ZYZizaziSyncedMusicController::tableViewEditingStyleForRowAtIndexPath(UXTableView&, UXIndexPath) {
    return UXTableViewCellEditingStyle::Delete;
}

// The section index isn't fixed, because the suggestions may be absent: the playlists and albums
// are section 1 of two without them and section 2 of three with them. Counting from the end covers
// both.
bool ZYZizaziSyncedMusicController::tableViewCanEditRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (path.section != numberOfSectionsInTableView(table) - 1) return false;
    return specifierAtIndex(indexForIndexPath(path)) != addMusicSpecifier_;
}

// Deletes a pinned playlist or album. The row leaves the page's own list and the pin is dropped
// first, and only then is the table row removed. The workout playlist takes the same steps, but
// after a confirmation.
void ZYZizaziSyncedMusicController::tableViewCommitEditingStyleForRowAtIndexPath(UXTableView& table,
                                                                                UXTableViewCellEditingStyle style,
                                                                                UXIndexPath path) {
    if (path.section != numberOfSectionsInTableView(table) - 1) return;
    auto row = specifierAtIndex(indexForIndexPath(path));
    // The "Add Music" row has no model object, so it is left alone here as well.
    auto model = row ? row->propertyForKey(QOXUISpecifierModelObjectKey).objectAs<XNModelObject>() : nullptr;
    if (!model) return;
    int64_t id = model->identifiers().deviceLibraryPersistentID;
    auto pinning = ZEKMediaPinningManager::sharedManager();
    std::weak_ptr<ZYZizaziSyncedMusicController> weak = std::static_pointer_cast<ZYZizaziSyncedMusicController>(shared_from_this());
    auto removeRow = [weak, style, path] {
        auto self = weak.lock();
        if (!self) return;
        // The base class is named explicitly, as a plain call would come back to this override.
        // The check that follows needs the pins already removed, or it would still find the item
        // just deleted.
        self->XTEditableListController::tableViewCommitEditingStyleForRowAtIndexPath(*self->table(), style, path);
        self->_disableEditableAndButtonIfNothingLeftToEdit();
    };
    if (kq::isKindOf<XNModelPlaylist>(model)) {
        if (id == workoutPlaylist()) {
            // Nothing has changed up to here, so cancelling leaves row, pin and workout setting as
            // they were. The page is held weakly while the sheet is open.
            _showWorkoutPlaylistWarningWithDeletionCompletion([weak, row, id, removeRow] {
                auto self = weak.lock();
                if (!self) return;
                // Taken out of the stored list as well, because specifiers() builds the page from
                // that list and would bring the row back at the next reload.
                std::erase(self->playlistSpecifiers_, row);
                auto pins = ZEKMediaPinningManager::sharedManager();
                // Both entries have to go. Dropping the pin alone would not do, since
                // _requestPlaylists puts the workout playlist in front whether it is pinned or
                // not.
                pins->setWorkoutPlaylistID(std::nullopt);
                pins->unpinPlaylist(id);
                removeRow();
            });
            return;
        }
        std::erase(playlistSpecifiers_, row);
        pinning->unpinPlaylist(id);
    } else {
        std::erase(albumSpecifiers_, row);
        pinning->unpinAlbum(id);
    }
    removeRow();
}

// Asks before the workout playlist is removed. The completion runs for "Remove" only; "Cancel" has
// no handler. The whole text is given as the title, with no message.
void ZYZizaziSyncedMusicController::_showWorkoutPlaylistWarningWithDeletionCompletion(std::function<void()> completion) {
    auto sheet = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        ZYLocalized("SYNC_SETTINGS_WORKOUT_PLAYLIST_DESCRIPTION",
                    "This playlist was selected as your Workout Playlist. If you remove this playlist from your "
                    "Orvane\u00a0Watch, it will no longer play automatically when you start a workout."),
        std::nullopt, UXAlertControllerStyle::ActionSheet);
    sheet->addAction(UXAlertAction::actionWithTitleStyleHandler(
        ZYLocalized("SYNC_SETTINGS_WORKOUT_PLAYLIST_REMOVE_ACTION", "Remove"), UXAlertActionStyle::Destructive,
        [completion = std::move(completion)](UXAlertAction&) {
            if (completion) completion();
        }));
    sheet->addAction(UXAlertAction::actionWithTitleStyleHandler(ZYLocalized("SYNC_SETTINGS_WORKOUT_PLAYLIST_CANCEL_ACTION", "Cancel"),
                                                                UXAlertActionStyle::Cancel, nullptr));
    _selfOrPresentedViewController()->presentViewControllerAnimatedCompletion(sheet, true, nullptr);
}

void ZYZizaziSyncedMusicController::_updateSyncProgress() {
    auto info = ZEKSyncManager::sharedManager()->musicProgressInfo();
    if (syncProgressView_)
        syncProgressView_->updateWithShouldShowProgressBarProgressProgressText(info.syncState == 99, info.estimatedSyncProgress,
                                                                               info._trackProgressTextForMediaType(8));
    // The band and its bar follow different rules: the band shows in any state but 1, the bar only
    // in state 99. In state 2, for example, the band is there with its text but without a bar.
    bool visible = info.syncState != 1;
    const auto& tableView = table();
    GRFloat systemTop = 0;
    GRFloat width = tableView->frame().size.width;
    std::weak_ptr<ZYZizaziSyncedMusicController> weak = std::static_pointer_cast<ZYZizaziSyncedMusicController>(shared_from_this());
    // Inset and band move in the same animation, so the content makes room as the band comes in.
    // The block holds the page weakly.
    UXView::animateWithDuration(0.3, [weak, visible, systemTop, width] {
        auto self = weak.lock();
        if (!self) return;
        // Visible, the content starts 35 points lower; hidden, the inset returns to 0. The scroll
        // indicators get the same inset so that they don't run under the band.
        UXEdgeInsets insets{visible ? kBandHeight : 0, 0, 0, 0};
        self->table()->setContentInset(insets);
        self->table()->setScrollIndicatorInsets(insets);
        if (auto band = self->syncProgressView_) {
            // Hidden, the band waits at y = -35, just above the edge, fully transparent; visible,
            // it is at 0. Changing between the two gives the sliding movement.
            band->setFrame({0, visible ? systemTop : systemTop - kBandHeight, width, kBandHeight});
            band->setAlpha(visible ? 1 : 0);
        }
    });
}

// Draws the icon of the "Add Music" row: a tinted glyph on a dark square as large as the artwork
// in the other rows, so that the titles line up.
UXImageRef ZYZizaziSyncedMusicController::_addMusicImage() {
    GRSize size = QOXUIMediaTableCell::artworkSize();
    // The context is opaque, so the whole area has to be filled before the glyph is drawn. A scale
    // of 0 means that of the device's screen.
    UXGraphicsBeginImageContextWithOptions(size, true, 0);
    if (auto* context = UXGraphicsGetCurrentContext()) {
        context->setFillColor(UXColor::colorWithRedGreenBlueAlpha(63.0 / 255, 63.0 / 255, 65.0 / 255, 1));
        UXBezierPath::bezierPathWithRect({0, 0, size.width, size.height}).fill();
        // The pane's "AddMusic" glyph as a template: drawn in the tint colour.
        GRFloat at = (size.width - 24) / 2;
        auto bundle = KQBundle::bundleForClass(ZYZizaziSyncedMusicController::kqClass());
        // The same offset serves for x and y, so the glyph is centred in both directions only if
        // the artwork is square: a width of 64, for instance, gives (64 - 24) / 2 = 20.
        context->drawImageInTint(UXImage::imageNamedInBundleScale("AddMusic", bundle, UXScreen::mainScreen()->scale()),
                                 {at, at, 24, 24}, XKTZizaziTintColor());
    }
    // The image has to be taken before the context is ended, and each begin needs its end, even if
    // there was no context to draw in.
    auto image = UXGraphicsGetImageFromCurrentImageContext();
    UXGraphicsEndImageContext();
    return image;
}

// Given to every media row as its placeholder, next to the artwork catalog. It is looked up in the
// bundle of this class.
UXImageRef ZYZizaziSyncedMusicController::_musicArtworkPlaceholderImage() {
    return UXImage::imageNamedInBundleScale("MissingArtworkMusicNote",
                                            KQBundle::bundleForClass(ZYZizaziSyncedMusicController::kqClass()),
                                            UXScreen::mainScreen()->scale());
}

// The names below are the link between rows and methods: specifiers hold them as strings, so
// renaming one here means changing the string where the row is built.
KQ_REGISTER_CLASS(ZYZizaziSyncedMusicController)
KQ_REGISTER_METHOD(ZYZizaziSyncedMusicController, "_recommendationSelected:",
                   [](ZYZizaziSyncedMusicController& self, const KQArray& args) {
                       return self._recommendationSelected(args.get(0).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(ZYZizaziSyncedMusicController, "_setRecommendationSelected:withSpecifier:",
                   [](ZYZizaziSyncedMusicController& self, const KQArray& args) {
                       // The arguments follow the order in the selector: the new switch value
                       // first, then the row.
                       self._setRecommendationSelectedWithSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(ZYZizaziSyncedMusicController, "_showSyncStorageWarning",
                   [](ZYZizaziSyncedMusicController& self, const KQArray&) { self._showSyncStorageWarning(); })
KQ_REGISTER_METHOD(ZYZizaziSyncedMusicController, "_addMusicAction",
                   [](ZYZizaziSyncedMusicController& self, const KQArray&) { self._addMusicAction(); })
