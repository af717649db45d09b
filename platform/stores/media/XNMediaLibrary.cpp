/*
 * Plays a media library held in memory and answers requests, pinning, recommendations, quota,
 * subscription and account calls from it. They share one Library under one mutex: XNMediaTesting
 * scripts its contents and reads back what the calls recorded. A library request records itself
 * and copies its data under the lock, then sorts, filters and answers on a serial queue.
 * Completions and notifications go out with the mutex released, so the code they reach can call
 * back in.
 */
#include <algorithm>
#include <mutex>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/media/XNMediaTesting.h"
#include "platform/stores/media/XNModelLibraryRequest.h"
#include "platform/stores/media/ZEKMediaPinningManager.h"

namespace {

// The whole scripted state, guarded by its mutex. Some fields are set by tests and read by the
// calls, such as playlists and overQuota; others are written by the calls and read by tests, such
// as requests, choices, persisted and accountSends.
struct Library {
    std::mutex mutex;
    std::vector<XNTestPlaylist> playlists;
    KQErrorRef error;
    // Matters while error is set: true delivers the items along with the error, false delivers the
    // error with a null response.
    bool errorWithResults = false;
    std::vector<XNRequestRecord> requests;
    std::optional<int64_t> workoutPlaylist;
    // The history of choices made through the pinning manager, in order, with an empty entry where
    // the choice was cleared.
    std::vector<std::optional<int64_t>> choices;
    std::vector<XNMediaTesting::LibraryAlbum> albums;
    std::vector<int64_t> pinnedPlaylists;
    std::vector<int64_t> pinnedAlbums;
    std::vector<int64_t> overQuota;
    std::vector<ZEKMusicRecommendationRef> recommendations;
    // One inner list for each persist call, holding title and selected flag pairs.
    std::vector<std::vector<std::pair<std::string, bool>>> persisted;
    int64_t subscriptionStatus = 0;
    std::optional<KQData> cachedRecommendations;
    int64_t accountSends = 0;

    // Returns the fields to their starting values. The caller must hold the mutex. A new field has
    // to be added here too, or its value would carry over from one test into the next.
    void clear() {
        albums.clear();
        pinnedPlaylists.clear();
        pinnedAlbums.clear();
        overQuota.clear();
        recommendations.clear();
        persisted.clear();
        subscriptionStatus = 0;
        cachedRecommendations.reset();
        accountSends = 0;
        playlists.clear();
        error = nullptr;
        errorWithResults = false;
        requests.clear();
        workoutPlaylist.reset();
        choices.clear();
    }
};

Library& library() {
    // Made on first use and never destroyed, so late callers during process exit still find it.
    // The static runs its initializer once, which also adds the reset hook just once.
    static Library* l = [] {
        auto* made = new Library();
        kq::detail::addTestResetHook([] { XNMediaTesting::reset(); });
        return made;
    }();
    return *l;
}

const KQQueueRef& libraryQueue() {
    // One serial queue for the library's answers, so handlers run one at a time and in the order
    // their requests were made.
    static const KQQueueRef queue = KQQueue::serial("com.kq.media.library");
    return queue;
}

// Tells whether a goes before b. The descriptors are tried in turn and the first one that sees a
// difference decides; a property it does not know counts as equal. With added date descending and
// then name ascending, dates 5 and 9 put the 9 first, and equal dates fall through to the names.
bool before(const XNTestPlaylist& a, const XNTestPlaylist& b, const std::vector<XNSortDescriptor>& sort) {
    for (const auto& by : sort) {
        int order = 0;
        if (by.property == XNModelPropertyPlaylistLibraryAddedDate) {
            double x = a.addedDate.timeIntervalSinceReferenceDate(), y = b.addedDate.timeIntervalSinceReferenceDate();
            order = x < y ? -1 : (x > y ? 1 : 0);
        } else if (by.property == XNModelPropertyPlaylistName) {
            order = a.name.compare(b.name);
            // compare may return any negative or positive number, so it is brought to -1, 0 or 1.
            // The order is by character code and so minds case: Zebra comes before apple.
            order = order < 0 ? -1 : (order > 0 ? 1 : 0);
        }
        if (order != 0) return by.ascending ? order < 0 : order > 0;
    }
    // Equal elements must answer false in both directions; the sort requires a strict order.
    return false;
}

}  // namespace

std::shared_ptr<XNModelKind> XNModelKind::initWithName(std::string name, int64_t variants,
                                                       std::vector<std::shared_ptr<XNModelKind>> kinds, int64_t options) {
    auto kind = std::shared_ptr<XNModelKind>(new XNModelKind());
    kind->name_ = std::move(name);
    kind->variants_ = variants;
    kind->kinds_ = std::move(kinds);
    kind->options_ = options;
    return kind;
}

// Writes the kind and its nested kinds as one line, which is also what a request record keeps as
// its item kind. A song kind with variants 3 gives song(3).
std::string XNModelKind::description() const {
    std::string out = name_ + "(";
    // Entries and albums leave out their variants, and so does a playlist when they are 0. A
    // playlist with variants 0 and options 0 over entries of song kind 0 gives
    // playlist(entry(song(0)); options 0); with variants 2 it begins playlist(2; entry(.
    bool variantsShown = name_ != "entry" && name_ != "album" && !(name_ == "playlist" && variants_ == 0);
    if (variantsShown) out += std::to_string(variants_);
    for (size_t i = 0; i < kinds_.size(); ++i) {
        // The separator goes between parts, so the first nested kind has none when no variants
        // were printed before it.
        if (variantsShown || i > 0) out += "; ";
        // A null nested kind is allowed and shows as none.
        out += kinds_[i] ? kinds_[i]->description() : std::string("none");
    }
    if (name_ == "playlist") out += "; options " + std::to_string(options_);
    return out + ")";
}

XNModelKindRef XNModelSong::kindWithVariants(int64_t variants) { return XNModelKind::initWithName("song", variants); }

XNModelKindRef XNModelPlaylistEntry::kindWithKinds(std::vector<XNModelKindRef> kinds) {
    return XNModelKind::initWithName("entry", 0, std::move(kinds));
}

XNModelKindRef XNModelPlaylist::kindWithVariantsPlaylistEntryKindOptions(int64_t variants, XNModelKindRef entryKind,
                                                                        int64_t options) {
    return XNModelKind::initWithName("playlist", variants, {std::move(entryKind)}, options);
}

std::shared_ptr<XNPropertySet> XNPropertySet::propertySetWithProperties(std::vector<std::string> properties) {
    auto set = std::shared_ptr<XNPropertySet>(new XNPropertySet());
    set->properties_ = std::move(properties);
    return set;
}

std::shared_ptr<XNModelPlaylist> XNModelPlaylist::initWithNamePersistentIDAddedDate(std::string name, int64_t persistentID,
                                                                                   KQDate addedDate, std::string curator) {
    auto playlist = std::shared_ptr<XNModelPlaylist>(new XNModelPlaylist());
    playlist->name_ = std::move(name);
    playlist->identifiers_.deviceLibraryPersistentID = persistentID;
    playlist->addedDate_ = addedDate;
    playlist->curator_.name = std::move(curator);
    return playlist;
}

// Stands in for artwork with a text that names the playlist and the grid: playlist 12 with 2 rows
// and 3 columns gives tiled:12:2x3.
std::string XNModelPlaylist::tracksTiledArtworkCatalogWithRowsColumns(int64_t rows, int64_t columns) const {
    return "tiled:" + std::to_string(identifiers_.deviceLibraryPersistentID) + ":" + std::to_string(rows) + "x" +
           std::to_string(columns);
}

XNModelKindRef XNModelAlbum::kindWithSongKind(XNModelKindRef songKind) {
    return XNModelKind::initWithName("album", 0, {std::move(songKind)});
}

std::shared_ptr<XNModelAlbum> XNModelAlbum::initWithTitlePersistentIDArtist(std::string title, int64_t persistentID,
                                                                           std::string artist) {
    auto album = std::shared_ptr<XNModelAlbum>(new XNModelAlbum());
    album->title_ = std::move(title);
    album->identifiers_.deviceLibraryPersistentID = persistentID;
    // Made from the persistent ID, so two albums with the same ID have equal artwork catalogs.
    album->artworkCatalog_ = "album:" + std::to_string(persistentID);
    album->artist_.name = std::move(artist);
    return album;
}

std::shared_ptr<XNPropertySet> XNPropertySet::initWithPropertiesRelationships(
    std::vector<std::string> properties, std::vector<std::pair<std::string, std::shared_ptr<XNPropertySet>>> relationships) {
    auto set = propertySetWithProperties(std::move(properties));
    set->relationships_ = std::move(relationships);
    return set;
}

void XNModelResults::enumerateItemsUsingBlock(
    const std::function<void(const XNModelObjectRef&, size_t, bool*)>& block) const {
    // The flag is looked at before the next item, so the block always finishes the item on which
    // it sets stop.
    bool stop = false;
    for (size_t i = 0; i < items_.size() && !stop; ++i) block(items_[i], i, &stop);
}

std::shared_ptr<XNModelResponse> XNModelResponse::initWithResults(XNModelResults results) {
    auto response = std::shared_ptr<XNModelResponse>(new XNModelResponse());
    response->results_ = std::move(results);
    return response;
}

std::shared_ptr<XNModelLibraryRequest> XNModelLibraryRequest::init() {
    return std::shared_ptr<XNModelLibraryRequest>(new XNModelLibraryRequest());
}

// Runs in three steps: note the request, copy the scripted data under the lock, then build the
// items and queue the answer. Whatever a test scripts after this call returns does not change an
// answer already on its way.
void XNModelLibraryRequest::performWithResponseHandler(ResponseHandler handler) {
    XNRequestRecord record;
    record.itemKind = itemKind_ ? itemKind_->description() : std::string();
    if (itemProperties_) record.properties = itemProperties_->properties();
    for (const auto& by : sort_) record.sort.emplace_back(by.property, by.ascending);
    // A request with no filter and one with an empty filter both leave this list empty in the
    // record, although the first gives the whole library and the second gives nothing.
    if (allowed_)
        for (const auto& id : *allowed_) record.allowedIdentifiers.push_back(id.deviceLibraryPersistentID);
    std::vector<XNTestPlaylist> playlists;
    std::vector<XNMediaTesting::LibraryAlbum> albums;
    KQErrorRef error;
    bool withResults = true;
    std::string kind = itemKind_ ? itemKind_->name() : std::string();
    {
        Library& l = library();
        std::lock_guard lock(l.mutex);
        // Recorded and copied under one lock, so the record, the items and the error belong to the
        // same moment. A kind other than playlist or album is recorded too, but yields no items.
        l.requests.push_back(record);
        if (kind == "playlist") playlists = l.playlists;
        if (kind == "album") albums = l.albums;
        error = l.error;
        // No error always gives a response. With an error, the response is there only if the
        // script asked for results as well.
        withResults = !error || l.errorWithResults;
    }
    // The stable sort keeps playlists that compare equal in their scripted order; without
    // descriptors that is the whole scripted order. Albums are not sorted and stay as scripted.
    std::stable_sort(playlists.begin(), playlists.end(),
                     [sort = sort_](const auto& a, const auto& b) { return before(a, b, sort); });
    std::vector<XNModelObjectRef> items;
    for (const auto& p : playlists)
        items.push_back(XNModelPlaylist::initWithNamePersistentIDAddedDate(p.name, p.persistentID, p.addedDate, p.curator));
    for (const auto& a : albums) items.push_back(XNModelAlbum::initWithTitlePersistentIDArtist(a.title, a.persistentID, a.artist));
    if (allowed_) {
        // In the order of the allowed identifiers; identifiers the library lacks give nothing.
        std::vector<XNModelObjectRef> ordered;
        // The order of the identifiers replaces the sorted one: a library of 1, 2, 3 with 3, 9, 1
        // allowed gives 3, 1. An identifier listed twice gives its item twice.
        for (const auto& id : *allowed_)
            for (const auto& item : items)
                if (item->identifiers().deviceLibraryPersistentID == id.deviceLibraryPersistentID) {
                    ordered.push_back(item);
                    // Takes the first item with this ID, so a second one in the library with the
                    // same ID is not returned.
                    break;
                }
        items = std::move(ordered);
    }
    // Checked this late so that a request without a handler is still recorded.
    if (!handler) return;
    // The handler never runs inside this call, and the queued work owns its copies of the items,
    // so the request need not outlive it.
    libraryQueue()->async([handler = std::move(handler), items = std::move(items), error, withResults] {
        handler(withResults ? XNModelResponse::initWithResults(XNModelResults(items)) : nullptr, error);
    });
}

std::shared_ptr<ZEKMediaPinningManager> ZEKMediaPinningManager::sharedManager() {
    static const auto manager = std::shared_ptr<ZEKMediaPinningManager>(new ZEKMediaPinningManager());
    return manager;
}

std::optional<int64_t> ZEKMediaPinningManager::workoutPlaylistID() const {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    return l.workoutPlaylist;
}

// Sets the current value and notes the choice, even when it equals the one before or clears it.
void ZEKMediaPinningManager::setWorkoutPlaylistID(std::optional<int64_t> playlistID) {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    l.workoutPlaylist = playlistID;
    l.choices.push_back(playlistID);
}

std::vector<int64_t> ZEKMediaPinningManager::pinnedPlaylists() const {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    // A copy made under the lock, so the caller can walk it while pins change.
    return l.pinnedPlaylists;
}

std::vector<int64_t> ZEKMediaPinningManager::pinnedAlbums() const {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    return l.pinnedAlbums;
}

namespace {

bool listHas(const std::vector<int64_t>& list, int64_t id) { return std::find(list.begin(), list.end(), id) != list.end(); }

// Pins and unpins tell the list, marked as made in this process.
void pinningChanged() {
    // Must be called without the library mutex held, since an observer may ask the manager for its
    // pins. The user info lets observers tell this process's own changes from others.
    KQNotificationCenter::defaultCenter().postNotificationName(
        ZYSyncDefaultsMusicPinningSelectionsDidChangeNotification, nullptr,
        KQDictionary{{KQValue(ZEKNotificationUserInfoKeyIsInProcessNotification), KQValue(true)}});
}

// Shared by the pin and unpin calls for playlists and albums; the member pointer picks the list.
void setPinned(std::vector<int64_t> Library::*list, int64_t id, bool pinned) {
    {
        Library& l = library();
        std::lock_guard lock(l.mutex);
        auto& pins = l.*list;
        // Pinning what is pinned or unpinning what is not changes nothing, and then no
        // notification is sent either.
        if (pinned == listHas(pins, id)) return;
        // New pins go to the end, so the list keeps the order in which they were made.
        if (pinned) pins.push_back(id);
        else std::erase(pins, id);
    }
    // Comes after the inner block has released the lock. The mutex is not recursive, so an
    // observer that ran right here and read the pins would otherwise lock it twice on one thread.
    pinningChanged();
}

}  // namespace

bool ZEKMediaPinningManager::isPlaylistPinned(int64_t persistentID) const {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    return listHas(l.pinnedPlaylists, persistentID);
}

void ZEKMediaPinningManager::pinPlaylist(int64_t persistentID) { setPinned(&Library::pinnedPlaylists, persistentID, true); }
void ZEKMediaPinningManager::unpinPlaylist(int64_t persistentID) { setPinned(&Library::pinnedPlaylists, persistentID, false); }

bool ZEKMediaPinningManager::isAlbumPinned(int64_t persistentID) const {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    return listHas(l.pinnedAlbums, persistentID);
}

void ZEKMediaPinningManager::pinAlbum(int64_t persistentID) { setPinned(&Library::pinnedAlbums, persistentID, true); }
void ZEKMediaPinningManager::unpinAlbum(int64_t persistentID) { setPinned(&Library::pinnedAlbums, persistentID, false); }

bool ZEKMediaPinningManager::isItemGroupWithinQuota(const ZEKMediaItemGroup& group) const {
    // Recommendation groups carry no ID of their own, only a 0, so they are not looked up and are
    // always within quota.
    if (group.kind == ZEKMediaItemGroup::Kind::Recommendation) return true;
    Library& l = library();
    std::lock_guard lock(l.mutex);
    // Playlists and albums share this one list: an ID in it puts both a playlist and an album with
    // that ID over quota. The downloaded-only flag plays no part.
    return !listHas(l.overQuota, group.persistentID);
}

ZEKMediaItemGroup ZEKMediaItemGroup::itemGroupWithQuotaRefObj(const ZEKMusicRecommendationRef& recommendation) {
    // The title identifies the group, as the ID is 0; a null recommendation gives an empty title.
    return {Kind::Recommendation, 0, recommendation ? recommendation->title() : std::string(), false};
}

ZEKMediaItemGroup ZEKMediaItemGroup::itemGroupWithSyncedPlaylistIDDownloadedItemsOnly(int64_t persistentID, bool downloadedOnly) {
    return {Kind::Playlist, persistentID, {}, downloadedOnly};
}

ZEKMediaItemGroup ZEKMediaItemGroup::itemGroupWithSyncedAlbumIDDownloadedItemsOnly(int64_t persistentID, bool downloadedOnly) {
    return {Kind::Album, persistentID, {}, downloadedOnly};
}

std::shared_ptr<ZEKMusicRecommendation> ZEKMusicRecommendation::initWithTitleSubtitle(std::string title, std::string subtitle,
                                                                                     bool selected) {
    auto recommendation = std::shared_ptr<ZEKMusicRecommendation>(new ZEKMusicRecommendation());
    recommendation->title_ = std::move(title);
    recommendation->subtitle_ = std::move(subtitle);
    recommendation->selected_ = selected;
    return recommendation;
}

std::shared_ptr<ZEKMusicRecommendationManager> ZEKMusicRecommendationManager::sharedManager() {
    static const auto manager = std::shared_ptr<ZEKMusicRecommendationManager>(new ZEKMusicRecommendationManager());
    return manager;
}

// Hands out the scripted recommendations as they are at the time of the call, on the given queue
// or on the main queue if none is given.
void ZEKMusicRecommendationManager::fetchRecommendationsWithQueueCompletion(
    KQQueueRef queue, std::function<void(std::vector<ZEKMusicRecommendationRef>)> completion) {
    std::vector<ZEKMusicRecommendationRef> recommendations;
    {
        Library& l = library();
        std::lock_guard lock(l.mutex);
        recommendations = l.recommendations;
    }
    // Always queued, even if the caller is already on that queue, and done after the lock is
    // released, so the completion may call the managers again.
    if (completion) (queue ? queue : KQQueue::main())->async([completion = std::move(completion), recommendations] {
        completion(recommendations);
    });
}

// Notes titles and flags instead of the objects, so a later change to a recommendation does not
// alter what was recorded. Nulls are skipped, and an empty selection still adds an empty list,
// which lets a test count the calls.
void ZEKMusicRecommendationManager::persistRecommendationsSelections(const std::vector<ZEKMusicRecommendationRef>& recommendations) {
    std::vector<std::pair<std::string, bool>> selection;
    for (const auto& r : recommendations)
        if (r) selection.emplace_back(r->title(), r->isSelected());
    Library& l = library();
    std::lock_guard lock(l.mutex);
    l.persisted.push_back(std::move(selection));
}

std::shared_ptr<ZEKSubscriptionManager> ZEKSubscriptionManager::sharedManager() {
    static const auto manager = std::shared_ptr<ZEKSubscriptionManager>(new ZEKSubscriptionManager());
    return manager;
}

int64_t ZEKSubscriptionManager::subscriptionStatus() const {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    return l.subscriptionStatus;
}

std::optional<KQData> ZYSyncDefaults::cachedRecommendationsData() const {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    return l.cachedRecommendations;
}

// Looks through the scripted playlists, not the albums, and returns the name of the first match,
// or none if there is no such ID.
std::optional<std::string> MLXContainer::nameOfContainerWithPersistentID(int64_t persistentID) {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    for (const auto& p : l.playlists)
        if (p.persistentID == persistentID) return p.name;
    return std::nullopt;
}

QOXUIAccountUtil& QOXUIAccountUtil::sharedInstance() {
    static QOXUIAccountUtil util;
    return util;
}

// Counts the call and nothing more, so a test can check how often it was made through
// accountSendCount.
void QOXUIAccountUtil::sendHarvelAccountToTrovikIfNecessary() {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    ++l.accountSends;
}

namespace XNMediaTesting {

void setRecommendations(std::vector<ZEKMusicRecommendationRef> recommendations) {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    l.recommendations = std::move(recommendations);
}

std::vector<std::vector<std::pair<std::string, bool>>> persistedSelections() {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    return l.persisted;
}

void setSubscriptionStatus(int64_t status) {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    l.subscriptionStatus = status;
}

void setCachedRecommendationsData(std::optional<KQData> data) {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    l.cachedRecommendations = std::move(data);
}

void setOverQuota(std::vector<int64_t> persistentIDs) {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    l.overQuota = std::move(persistentIDs);
}

// Replaces both lists at once and posts no notification, unlike the pin and unpin calls of the
// manager.
void setPinned(std::vector<int64_t> playlists, std::vector<int64_t> albums) {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    l.pinnedPlaylists = std::move(playlists);
    l.pinnedAlbums = std::move(albums);
}

void setAlbums(std::vector<LibraryAlbum> albums) {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    l.albums = std::move(albums);
}

int64_t accountSendCount() {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    return l.accountSends;
}

void setPlaylists(std::vector<XNTestPlaylist> playlists) {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    l.playlists = std::move(playlists);
}

// Holds for the requests that follow, until it is set again or reset. With a null error the second
// argument has no effect and requests succeed.
void setError(KQErrorRef error, bool withResults) {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    l.error = std::move(error);
    l.errorWithResults = withResults;
}

std::vector<XNRequestRecord> requests() {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    return l.requests;
}

// Sets the value without adding to the choices, so these hold just what was chosen through the
// manager.
void setWorkoutPlaylistID(std::optional<int64_t> playlistID) {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    l.workoutPlaylist = playlistID;
}

std::vector<std::optional<int64_t>> workoutPlaylistChoices() {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    return l.choices;
}

// Takes the lock that clear relies on. The Library object itself stays, so references to it remain
// valid after a reset.
void reset() {
    Library& l = library();
    std::lock_guard lock(l.mutex);
    l.clear();
}

}  // namespace XNMediaTesting

KQ_REGISTER_CLASS(XNModelLibraryRequest)
KQ_REGISTER_CLASS(ZEKMediaPinningManager)
KQ_REGISTER_CLASS(ZEKMusicRecommendationManager)
KQ_REGISTER_CLASS(ZEKSubscriptionManager)
