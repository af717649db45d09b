/*
 * Declares an editable list controller that is also the delegate of the media picker it works
 * with. Rows are kept in three separate vectors, for recommendations, playlists and albums, and
 * specifiers() hands rows to the list as one flat vector. Picked collections come back through the
 * delegate callbacks, while pinning works on 64-bit persistent IDs. Editing, the over-quota list
 * and the progress view are further state held by the same object, so a change to one section has
 * to keep the row vectors and the editing state in step.
 */
#pragma once

// The synced-music list: suggestions with their switches, then the pinned
// playlists and albums with Add Music; the media picker pins more, swipes
// in the editing mode unpin. A band at the top shows the sync's progress.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/mediaui/QOXUIMediaViews.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/settingskit/XTListController.h"
#include "platform/stores/media/XNMediaPickerController.h"
#include "platform/stores/media/ZEKMusicSync.h"

// Forward declarations are enough here because the model types appear only inside shared_ptr
// parameters; code that reads their members needs the full definitions.
class XNModelObject;
class XNModelPlaylist;
class XNModelAlbum;

class ZYZizaziSyncedMusicController : public XTEditableListController, public XNMediaPickerControllerDelegate {
    KQ_CLASS(ZYZizaziSyncedMusicController, XTEditableListController)

public:
    // The constructor is protected, so outside code gets an instance from here, already owned by a
    // shared_ptr.
    static std::shared_ptr<ZYZizaziSyncedMusicController> init();
    ~ZYZizaziSyncedMusicController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    std::vector<XTSpecifierRef> specifiers() override;
    void _reloadContents();
    std::vector<XTSpecifierRef> _recommendationsGroup();
    void _requestRecommendations();
    void _requestPlaylists();
    void _requestAlbums();
    void _handleMusicPinningSelectionsDidChangeNotification(const KQNotification& notification);
    bool _hasAlbumsOrPlaylists() const;
    const XTSpecifierRef& addMusicSpecifier();
    XTSpecifierRef _suggestionSpecifierWithRecommendation(const ZEKMusicRecommendationRef& recommendation);
    XTSpecifierRef _playlistSpecifierWithPlaylist(const std::shared_ptr<XNModelPlaylist>& playlist);
    XTSpecifierRef _albumSpecifierWithAlbum(const std::shared_ptr<XNModelAlbum>& album);
    // The three builders above take a typed object, whereas this takes plain parts. A subtitle of
    // nullopt stays distinct from an empty string, and the set and get selectors name the row's
    // write and read handlers.
    XTSpecifierRef _specifierWithTitle(const std::string& title, const std::optional<std::string>& subtitle,
                                       const std::string& artworkCatalog, const std::shared_ptr<XNModelObject>& modelObject,
                                       bool showSwitch, bool showWarningIfAboveQuota, const ZEKMediaItemGroup& itemGroup,
                                       KQSelector set, KQSelector get);
    std::shared_ptr<UXViewController> _selfOrPresentedViewController();
    void _showSyncStorageWarning();
    // Reader and writer form a pair: this takes the row and returns its value, and the one below
    // takes the new value first, then the row. Selectors bound to them depend on those shapes.
    KQValue _recommendationSelected(const XTSpecifierRef& row);
    void _setRecommendationSelectedWithSpecifier(const KQValue& value, const XTSpecifierRef& row);

    // Adding and removing.
    void _addMusicAction();
    void _dismissMusicPicker();
    void mediaPickerDidPickMediaItems(XNMediaPickerController& picker,
                                      const std::shared_ptr<XNMediaItemCollection>& collection) override;
    void mediaPickerDidCancel(XNMediaPickerController& picker) override;
    // The grouping (0–6) of a picked collection's query and the predicate that decided it.
    static int64_t _getRepresentativeCollectionGroupingPropertyPredicateMediaQuery(
        std::shared_ptr<XNMediaPropertyPredicate>* predicate, const std::shared_ptr<XNMediaQuery>& query);
    // The bool result lets the caller tell the two outcomes apart, so don't drop it when adding a
    // new call.
    bool _pinPlaylistWithPersistentID(int64_t persistentID);
    bool _pinAlbumWithPersistentID(int64_t persistentID);
    // Forwards with animation fixed to true. The call is virtual, so a subclass that overrides
    // setEditingAnimated is reached from here too; call that method directly for a change without
    // animation.
    void setEditable(bool editable) { setEditingAnimated(editable, true); }
    void setEditingAnimated(bool editing, bool animated) override;
    void _disableEditableAndButtonIfNothingLeftToEdit();
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    UXTableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    bool tableViewCanEditRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(UXTableView& table, UXTableViewCellEditingStyle style,
                                                      UXIndexPath path) override;
    // The completion is taken by value, so it can be kept or moved until the warning is answered,
    // after the caller's own copy is gone.
    void _showWorkoutPlaylistWarningWithDeletionCompletion(std::function<void()> completion);
    void _updateSyncProgress();

    static UXImageRef _addMusicImage();
    static UXImageRef _musicArtworkPlaceholderImage();

    // These accessors return references to the live vectors, not copies. Refilling a vector
    // invalidates iterators and element references taken earlier, so copy the rows before doing
    // anything that may rebuild them.
    const std::vector<XTSpecifierRef>& recommendationSpecifiers() const { return recommendationSpecifiers_; }
    const std::vector<XTSpecifierRef>& playlistSpecifiers() const { return playlistSpecifiers_; }
    const std::vector<XTSpecifierRef>& albumSpecifiers() const { return albumSpecifiers_; }
    const std::shared_ptr<QOXUISyncProgressView>& syncProgressView() const { return syncProgressView_; }
    const std::vector<KQValue>& overQuotaContainerRefObjList() const { return overQuota_; }
    // Replaces the whole list rather than adding to it, and moves from the by-value parameter to
    // avoid a second copy. Nothing here refreshes the rows, so a caller that needs them redrawn
    // must ask for that separately.
    void setOverQuotaContainerRefObjList(std::vector<KQValue> list) { overQuota_ = std::move(list); }
    bool isEditButtonHidden() const { return editButtonHidden_; }

protected:
    // Protected rather than private, so that subclasses can still be constructed.
    ZYZizaziSyncedMusicController() = default;

private:
    std::string addMusicTitle() const;
    std::string playlistAlbumSectionTitle() const;
    std::vector<XTSpecifierRef> recommendationSpecifiers_;
    std::vector<XTSpecifierRef> playlistSpecifiers_;
    std::vector<XTSpecifierRef> albumSpecifiers_;
    std::shared_ptr<QOXUISyncProgressView> syncProgressView_;
    XTSpecifierRef addMusicSpecifier_;
    std::vector<KQValue> overQuota_;
    std::vector<KQObserverToken> observers_;
    bool editButtonHidden_ = false;
};
