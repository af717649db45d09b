/*
 * Holds two pages of the music pane, one for picking a storage limit and one for picking the
 * playlist to sync, along with the cell the playlist page uses. Both pages read the current choice
 * from the shared sync defaults, write a new pick back there, and reload when a notification
 * reports a change. The limit page refuses a limit smaller than the music already added. The
 * playlist page also shows sync progress in the checked row, and may finish a pick later, after an
 * account authentication.
 */
#include <cmath>

#include "platform/intl/KQPluralStrings.h"
#include "platform/stores/media/ZEKMediaPinningManager.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScreen.h"
#include "settings-panes/VeskaMusicZizaziSettings/ZYMusicPane.h"

namespace {

// The megabytes are what gets stored and compared; the song count is an estimate that appears only
// in the row's title.
struct Limit {
    uint64_t megabytes;
    uint64_t songs;
};
// The position in this table is the row number on the page: row 2 stands for 1024 MB and about 200
// songs. A change of order moves rows and choices together.
constexpr Limit kLimits[] = {{100, 20}, {500, 100}, {1024, 200}, {2048, 400}};
// Kept in 64 bits because 2048 * 1048576 is 2147483648, one more than a signed 32-bit integer can
// hold.
constexpr uint64_t kMegabyte = 1048576;

}  // namespace

std::shared_ptr<ZYZizaziLimitChooser> ZYZizaziLimitChooser::init() {
    auto page = std::shared_ptr<ZYZizaziLimitChooser>(new ZYZizaziLimitChooser());
    page->_initListController();
    // The observer is registered with the shared pointer, so it has to wait until the page is
    // owned by one.
    page->settingsObserver_ = KQNotificationCenter::defaultCenter().addObserver<ZYZizaziLimitChooser>(
        page, ZYSyncDefaultsSyncSettingsDidChangeNotification, nullptr, nullptr,
        [](ZYZizaziLimitChooser& self, const KQNotification&) { self._reloadData(); });
    page->memoryLimitInMB_ = ZYSyncDefaults::sharedDefaults()->assetSyncLimit();
    return page;
}

ZYZizaziLimitChooser::~ZYZizaziLimitChooser() { KQNotificationCenter::defaultCenter().removeObserver(settingsObserver_); }

std::string ZYZizaziLimitChooser::localizedPaneTitle() { return ZYLocalized("SYNC_SETTINGS_USAGE_LIMIT_TITLE", "Storage Limit"); }

// Returns null for a row outside the table. The rows have no target, setter or getter; a tap is
// handled in tableViewDidSelectRowAtIndexPath instead.
XTSpecifierRef ZYZizaziLimitChooser::_specifierForIndexPath(UXIndexPath path) {
    if (path.row < 0 || size_t(path.row) >= std::size(kLimits)) return nullptr;
    const Limit& limit = kLimits[path.row];
    // The conversion to float loses nothing here, as each size is a small whole number times a
    // power of two.
    std::string size = YPFSSizeStrings(static_cast<float>(limit.megabytes * kMegabyte));
    std::string songs = ZYLocalizedPlural("SYNC_SETTINGS_ESTIMATED_SONGS", {KQValue(static_cast<int64_t>(limit.songs))});
    auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(KQFormat("%@ %@", size, songs), nullptr, {}, {},
                                                                              nullptr, XTCellType::ListItem, nullptr);
    row->setIdentifier(std::to_string(limit.megabytes));
    return row;
}

std::vector<XTSpecifierRef> ZYZizaziLimitChooser::specifiers() {
    // Rows already built are returned as they are, so a new limit shows only after a reload.
    if (hasSpecifiers()) return mutableSpecifiers();
    auto group = XTSpecifier::groupSpecifierWithID("MemoryLimitGroupID");
    group->setPropertyForKey(true, XTIsRadioGroupKey);
    std::vector<XTSpecifierRef> rows{group};
    for (int64_t i = 0; i < int64_t(std::size(kLimits)); ++i) {
        auto row = _specifierForIndexPath({0, i});
        // The check mark goes to the row whose size equals the stored limit. A stored limit of 300
        // matches no row and leaves the group without a checked one.
        if (kLimits[i].megabytes == memoryLimitInMB_) group->setPropertyForKey(KQValue(row), XTRadioGroupCheckedSpecifierKey);
        rows.push_back(row);
    }
    navigationItem()->setTitle(localizedPaneTitle());
    mutableSpecifiers() = rows;
    return mutableSpecifiers();
}

// The member is refreshed first, because specifiers() compares against it when it rebuilds the
// rows.
void ZYZizaziLimitChooser::_reloadData() {
    memoryLimitInMB_ = ZYSyncDefaults::sharedDefaults()->assetSyncLimit();
    reloadSpecifiers();
}

void ZYZizaziLimitChooser::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, false);
    if (path.row < 0 || size_t(path.row) >= std::size(kLimits)) return;
    uint64_t chosen = kLimits[path.row].megabytes;
    auto pinning = ZEKMediaPinningManager::sharedManager();
    int64_t added = pinning->addedSongsSize();
    KQLogDefault(ZYMusicLog(),
                 "VeskaMusicZizaziSettings: Trying to set storage limit to <%llu>, addedSongsSize is <%lli>, nominatedSongsSize is <%llu>",
                 chosen * kMegabyte, added, pinning->nominatedSongsSize());
    // Compares bytes with bytes. Choosing 100 MB gives 104857600, so with 209715200 bytes already
    // added the alert appears and nothing is stored. A limit exactly equal to the added size is
    // accepted.
    if (chosen * kMegabyte < static_cast<uint64_t>(added)) {
        auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
            ZYLocalized("SYNC_SETTINGS_NEW_LIMIT_TOO_LOW_TITLE", "Remove Music to Decrease Your Storage Limit"),
            ZYLocalized("SYNC_SETTINGS_NEW_LIMIT_TOO_LOW_MESSAGE",
                        "To reduce your storage limit, you must first remove some music from your Orvane\u00a0Watch."),
            UXAlertControllerStyle::Alert);
        alert->addAction(UXAlertAction::actionWithTitleStyleHandler(ZYLocalized("SYNC_SETTINGS_NEW_LIMIT_TOO_LOW_ACTION", "OK"),
                                                                    UXAlertActionStyle::Default, nullptr));
        presentViewControllerAnimatedCompletion(alert, true, nullptr);
        return;
    }
    // Reached only when the added music fits. The limit and its type are written as a pair.
    memoryLimitInMB_ = chosen;
    auto defaults = ZYSyncDefaults::sharedDefaults();
    defaults->setAssetSyncLimit(chosen);
    defaults->setAssetSyncLimitType(0);
}

KQ_REGISTER_CLASS(ZYZizaziLimitChooser)

std::shared_ptr<ZYZizaziPlaylistCell> ZYZizaziPlaylistCell::init() {
    // The identifier "PC" must stay the same as the one ZYZizaziPlaylistChooser dequeues with, or
    // cells would not be reused.
    auto cell = std::shared_ptr<ZYZizaziPlaylistCell>(new ZYZizaziPlaylistCell());
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Value1, "PC");
    return cell;
}

void ZYZizaziPlaylistCell::layoutSubviews() {
    // The base layout must run first, because the frames below are adjusted from the ones it sets.
    UXTableViewCell::layoutSubviews();
    const bool detailed = !detailText().empty();
    // Without a detail text, as in an unchecked row, the base layout stands.
    if (!detailed) return;
    constexpr double kValueLeadingLimit = 80, kGap = 6;
    const bool rtl = UXIsRightToLeft();
    const double contentWidth = contentView()->bounds().width();
    const auto& title = textLabel();
    const auto& value = detailTextLabel();
    const double natural = value->sizeThatFits({0, 0}).width;
    GRRect v = value->frame();
    if (rtl) {
        // The trailing edge is the left one: the label grows to the right, up to 80 from the right edge.
        const double right = std::max(v.maxX(), std::min(contentWidth - kValueLeadingLimit, v.minX() + natural));
        v = {v.minX(), v.y(), right - v.minX(), v.height()};
    } else {
        // Widens the value leftwards to its natural width but not past x = 80. With a right edge
        // of 300 and a base left edge of 250, a natural width of 120 moves the left edge to 180; a
        // width of 260 would ask for 40 and is held at 80. The outer min keeps the value from
        // becoming narrower than the base layout made it.
        const double left = std::min(v.minX(), std::max(kValueLeadingLimit, v.maxX() - natural));
        v = {left, v.y(), v.maxX() - left, v.height()};
    }
    GRRect t = title->frame();
    // The title gives way when fewer than 6 points remain between it and the value. With the title
    // at x = 16 and the value starting at 80, its width becomes 80 - 6 - 16 = 58; the max with 0
    // prevents a negative width.
    if (rtl ? t.minX() - v.maxX() < kGap : v.minX() - t.maxX() < kGap) {
        if (rtl) t = {v.maxX() + kGap, t.y(), std::max(0.0, t.maxX() - v.maxX() - kGap), t.height()};
        else t = {t.x(), t.y(), std::max(0.0, v.minX() - kGap - t.x()), t.height()};
    }
    // Frames are rounded to whole device pixels: at scale 2, 10.3 becomes 20.6, rounds to 21 and
    // ends as 10.5.
    const double scale = UXScreen::mainScreen()->scale();
    auto pixel = [scale](const GRRect& r) {
        auto round = [scale](double d) { return std::round(d * scale) / scale; };
        return GRRect(round(r.x()), round(r.y()), round(r.width()), round(r.height()));
    };
    value->setFrame(pixel(v));
    title->setFrame(pixel(t));
}

KQ_REGISTER_CLASS(ZYZizaziPlaylistCell)

std::shared_ptr<ZYZizaziPlaylistChooser> ZYZizaziPlaylistChooser::init() {
    auto page = std::shared_ptr<ZYZizaziPlaylistChooser>(new ZYZizaziPlaylistChooser());
    page->_initWithLayoutNameBundle(std::nullopt, nullptr);
    page->navigationItem()->setTitle(page->localizedPaneTitle());
    auto manager = ZEKSyncManager::sharedManager();
    // Passing the manager as the sender limits the observer to notifications from that one object.
    page->syncStateObserver_ = KQNotificationCenter::defaultCenter().addObserver<ZYZizaziPlaylistChooser>(
        page, ZEKSyncManagerSyncStateDidChangeNotification, manager.get(), nullptr,
        [](ZYZizaziPlaylistChooser& self, const KQNotification&) { self._syncManagerSyncStateDidChangeNotification(); });
    return page;
}

ZYZizaziPlaylistChooser::~ZYZizaziPlaylistChooser() { KQNotificationCenter::defaultCenter().removeObserver(syncStateObserver_); }

std::string ZYZizaziPlaylistChooser::localizedPaneTitle() {
    return ZYLocalized("SYNC_SETTINGS_PLAYLIST_PICKER_TITLE", "Synced Music");
}

const std::shared_ptr<UXTableView>& ZYZizaziPlaylistChooser::table() {
    // Made at first use, because it needs the view's bounds. Later calls return the same table, so
    // the data source and delegate are set once.
    if (!table_) {
        table_ = UXTableView::initWithFrameStyle(view()->bounds(), UXTableViewStyle::Grouped);
        auto self = std::static_pointer_cast<ZYZizaziPlaylistChooser>(shared_from_this());
        table_->setDataSource(std::static_pointer_cast<UXTableViewDataSource>(self));
        table_->setDelegate(std::static_pointer_cast<UXTableViewDelegate>(self));
        view()->addSubview(table_);
    }
    return table_;
}

void ZYZizaziPlaylistChooser::_reloadData() {
    if (XNMediaLibrary::defaultMediaLibrary()->hasMediaOfType(XNMediaTypeMusicAndMusicVideos)) {
        auto query = XNMediaQuery::playlistsQuery();
        // Keeps playlists for which all four of these properties are false, so folders, generated
        // lists and hidden ones drop out. The predicate after the loop adds the media type.
        for (const char* property : {XNMediaPlaylistPropertyIsFolder, XNMediaPlaylistPropertyIsGeneratedMix,
                                     XNMediaPlaylistPropertyIsGeneratedPlaylist, XNMediaPlaylistPropertyIsHidden})
            query->addFilterPredicate(XNMediaPropertyPredicate::predicateWithValueForPropertyComparisonType(false, property, 0));
        query->addFilterPredicate(XNMediaPropertyPredicate::predicateWithValueForPropertyComparisonType(
            KQValue(static_cast<int64_t>(XNMediaTypeMusicAndMusicVideos)), XNMediaPlaylistPropertyMediaType, 0));
        playlists_ = query->collections();
    } else {
        // With no music in the library the list is cleared, which leaves the table with the "None"
        // row alone.
        playlists_.reset();
    }
    table()->reloadData();
}

void ZYZizaziPlaylistChooser::viewWillAppear(bool animated) {
    UXViewController::viewWillAppear(animated);
    _reloadData();
    // Must stay paired with the end call in viewDidDisappear.
    XNMediaLibrary::defaultMediaLibrary()->beginGeneratingLibraryChangeNotifications();
}

void ZYZizaziPlaylistChooser::viewDidDisappear(bool animated) {
    UXViewController::viewDidDisappear(animated);
    XNMediaLibrary::defaultMediaLibrary()->endGeneratingLibraryChangeNotifications();
}

// The three section helpers have to agree. With playlists, section 0 lists them and section 1
// holds "None"; without them, this returns -1 and "None" moves up to section 0.
int64_t ZYZizaziPlaylistChooser::_sectionNumberPlaylist() const { return playlists_ && !playlists_->empty() ? 0 : -1; }
int64_t ZYZizaziPlaylistChooser::_sectionNumberNone() const { return _sectionNumberPlaylist() == 0 ? 1 : 0; }
int64_t ZYZizaziPlaylistChooser::_numberOfSections() const { return _sectionNumberPlaylist() == 0 ? 2 : 1; }

int64_t ZYZizaziPlaylistChooser::numberOfSectionsInTableView(UXTableView&) { return _numberOfSections(); }

int64_t ZYZizaziPlaylistChooser::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    if (section == _sectionNumberPlaylist()) return static_cast<int64_t>(playlists_->size());
    return section == _sectionNumberNone() ? 1 : 0;
}

// Null means the path is not a playlist row. The cell and selection code both take that as the
// "None" row.
XNMediaPlaylistRef ZYZizaziPlaylistChooser::playlistAtPath(UXIndexPath path) const {
    if (path.section != _sectionNumberPlaylist() || path.row < 0 || size_t(path.row) >= playlists_->size()) return nullptr;
    return (*playlists_)[path.row];
}

void ZYZizaziPlaylistChooser::_syncManagerSyncStateDidChangeNotification() {
    KQValue previous = lastActiveSyncSessionIdentifier_;
    lastActiveSyncSessionIdentifier_ = ZEKSyncManager::sharedManager()->activeSyncSessionIdentifier();
    // A pick counts as waiting until the active session's identifier changes. A notification
    // within the same session leaves the flag alone, so the row goes on showing the pending text.
    if (!(previous == lastActiveSyncSessionIdentifier_) && waiting_) waiting_ = false;
    _reloadData();
}

void ZYZizaziPlaylistChooser::_updateSelectedCellSyncStatus(UXTableViewCell& cell) {
    auto info = ZEKSyncManager::sharedManager()->musicProgressInfo();
    std::string text;
    // The order of the tests matters: waiting_ is checked before state 1, so a playlist picked a
    // moment ago reads as pending even while the manager still reports the previous sync as done.
    if (info.syncState == 2 || info.syncState == 3 || waiting_) {
        text = ZYLocalized("SYNC_SETTINGS_PLAYLIST_SYNC_STATUS_SYNC_PENDING", "Sync Pending\u2026");
    } else if (info.syncState == 1) {
        text = ZYLocalized("SYNC_SETTINGS_PLAYLIST_SYNC_STATUS_SYNCED", "Synced");
    } else if (info.syncState != 4 && info.syncState != 98 && !std::isnan(info.estimatedSyncProgress)) {
        text = KQFormat(ZYLocalized("SYNC_SETTINGS_PLAYLIST_SYNC_STATUS_SYNCING", "%@%% Synced\u2026"),
                        ZYPercentText(info.estimatedSyncProgress));
    } else {
        text = ZYLocalized("SYNC_SETTINGS_PLAYLIST_SYNC_STATUS_INDETERMINATE_SYNCING", "Syncing\u2026");
    }
    cell.setDetailText(text);
}

std::shared_ptr<UXTableViewCell> ZYZizaziPlaylistChooser::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto reused = table.dequeueReusableCellWithIdentifier("PC");
    std::shared_ptr<UXTableViewCell> cell = reused;
    if (!cell) {
        cell = ZYZizaziPlaylistCell::init();
        if (auto color = XTListController::appearance().textColor) cell->textLabel()->setTextColor(color);
        cell->setTintColor(XKTZizaziTintColor());
    }
    auto defaults = ZYSyncDefaults::sharedDefaults();
    int64_t type = defaults->assetSyncType();
    // A reused cell still carries the status and check mark of its former row, so both are cleared
    // before this row's own state is applied.
    cell->setDetailText("");
    cell->setAccessoryType(UXTableViewCellAccessoryType::None);
    if (auto playlist = playlistAtPath(path)) {
        cell->setText(playlist->name());
        auto stored = defaults->assetSyncPlaylist();
        // Both conditions are needed: the type must say that a playlist is synced, and the stored
        // one must be this row's. Playlists are compared by persistent ID, not by object.
        if (type == 1 && stored && stored->persistentID() == playlist->persistentID()) {
            cell->setAccessoryType(UXTableViewCellAccessoryType::Checkmark);
            _updateSelectedCellSyncStatus(*cell);
        }
    } else {
        cell->setText(ZYLocalized("SYNC_SETTINGS_PLAYLIST_PICKER_NONE", "None"));
        if (type == 0) cell->setAccessoryType(UXTableViewCellAccessoryType::Checkmark);
    }
    return cell;
}

void ZYZizaziPlaylistChooser::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto chosen = table.cellForRowAtIndexPath(path);
    // Without a cell for the row nothing is stored, as the steps below write to that cell.
    if (!chosen) return;
    chosen->setAccessoryType(UXTableViewCellAccessoryType::Checkmark);
    auto defaults = ZYSyncDefaults::sharedDefaults();
    auto stored = defaults->assetSyncPlaylist();
    bool changed = false;
    bool authenticating = false;
    // Held weakly because an authentication response may arrive after the page is gone; finish
    // then does nothing.
    std::weak_ptr<ZYZizaziPlaylistChooser> weak = std::static_pointer_cast<ZYZizaziPlaylistChooser>(shared_from_this());
    // The rest of the pick: status of the chosen row, the others cleared, the cache invalidated.
    auto finish = [weak, path, chosen](bool changed, bool writeStatus) {
        auto self = weak.lock();
        if (!self) return;
        if (writeStatus) self->_updateSelectedCellSyncStatus(*chosen);
        auto& tableView = *self->table();
        for (int64_t s = 0; s < tableView.numberOfSections(); ++s)
            for (int64_t r = 0; r < tableView.numberOfRowsInSection(s); ++r) {
                if (s == path.section && r == path.row) continue;
                // Rows without a cell at the moment are skipped. They get the right mark from
                // tableViewCellForRowAtIndexPath when they are next shown, since that reads the
                // defaults.
                if (auto other = tableView.cellForRowAtIndexPath({s, r})) {
                    other->setAccessoryType(UXTableViewCellAccessoryType::None);
                    other->setDetailText("");
                }
            }
        tableView.deselectRowAtIndexPathAnimated(path, true);
        if (changed) ZEKMediaPinningManager::sharedManager()->invalidateMusicCache();
    };
    if (auto playlist = playlistAtPath(path)) {
        // Picking the stored playlist again skips the writes and the authentication. finish then
        // runs with false for both flags, so it just clears the other rows and ends the selection.
        if (!stored || stored->persistentID() != playlist->persistentID()) {
            changed = true;
            // Set before finish writes the row's status, so that the text comes out as pending.
            waiting_ = true;
            defaults->setAssetSyncType(1);
            defaults->setAssetSyncPlaylist(playlist);
            auto account = SVAccountStore::defaultStore().activeAccount();
            // Authentication is asked for only when at least one item still has to be downloaded
            // and an account is active. In other cases the pick finishes at once.
            if (ZEKSyncManager::sharedManager()->musicProgressInfo().numberOfAssetItemsNeedingDownload >= 1 && account) {
                authenticating = true;
                auto request = SVAuthenticateRequest::initWithAuthenticationContext({*account, false, 1001});
                request->startWithAuthenticateResponseBlock([finish](KQValue, KQErrorRef) {
                    // Moves to the main queue before touching cells. finish runs whatever the
                    // response says, as the choice has already been stored.
                    KQQueue::main()->async([finish] { finish(true, true); });
                });
            }
        }
        if (!authenticating) finish(changed, changed);
    } else {
        // Type 0 is what puts the check mark on the "None" row in tableViewCellForRowAtIndexPath;
        // the playlist's ID is cleared along with it.
        defaults->setAssetSyncType(0);
        defaults->setAssetSyncPlaylistPersistentID(0);
        chosen->setDetailText("");
        // The cache is invalidated on each pick of "None", even a repeated one, and no sync status
        // is written because the row has none.
        finish(true, false);
    }
}

void ZYZizaziPlaylistChooser::showControllerAnimate(const std::shared_ptr<UXViewController>& controller, bool animated) {
    // Hands the controller on to the parent page; if the parent is not an XTController, nothing is
    // shown.
    if (auto parent = std::dynamic_pointer_cast<XTController>(parentController())) parent->showControllerAnimate(controller, animated);
}

KQ_REGISTER_CLASS(ZYZizaziPlaylistChooser)
