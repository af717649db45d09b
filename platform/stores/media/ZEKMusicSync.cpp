/*
 * Keeps the music sync settings, progress, library playlists, active account and call counters in
 * one process-wide record and answers the framework-style classes from it. ZEKSyncManager,
 * ZYSyncDefaults and XNMediaLibrary hold no fields of their own; their methods lock the record's
 * mutex, then read or change it. The XNMediaTesting functions work on the same record from the
 * other side: they script what those classes answer and read back what was called. Code that posts
 * a notification gives up the lock first. The usage and accounts answers bypass the record and are
 * scripted through JUSManagerTesting.
 */
#include "platform/stores/media/ZEKMusicSync.h"

#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/media/XNMediaTesting.h"
#include "platform/stores/media/XNMediaPickerController.h"
#include "platform/stores/media/ZEKMediaPinningManager.h"

namespace {

struct MusicSync {
    // Guards the fields below. It is not recursive, so code that holds it must not call a method
    // that takes it again.
    std::mutex mutex;
    ZEKSyncProgressInfo progress;
    KQValue sessionIdentifier;
    int64_t beginUpdates = 0;
    int64_t syncType = 0;
    // Empty means no playlist is chosen; a chosen one is rebuilt as an XNMediaPlaylist when it is
    // read.
    std::optional<XNTestPlaylist> playlist;
    // Read together with limitType: with type 0 the starting value means 1024 megabytes, with type
    // 1 it would mean 1024 songs.
    uint64_t limit = 1024;
    int64_t limitType = 0;
    std::vector<XNMediaTesting::LibraryPlaylist> libraryPlaylists;
    bool hasMusic = true;
    // Goes up on begin and down on end, so balanced callers bring it back to 0.
    int64_t notificationDepth = 0;
    int64_t addedSize = 0;
    uint64_t nominatedSize = 0;
    int64_t invalidations = 0;
    std::optional<std::string> account;
    // Contexts of started sign-ins, oldest first; they pile up until the next reset.
    std::vector<SVMutableAuthenticationContext> authentications;

    // Everything back to its first value (the mutex stays).
    void clear();
};

// Takes no lock itself, so the caller must hold the mutex. The values repeat the member
// initialisers, including the ones that are not zero (limit 1024, hasMusic true). A new field
// needs a line here too, or its value carries over from one test to the next.
void MusicSync::clear() {
    progress = {};
    sessionIdentifier = {};
    beginUpdates = 0;
    syncType = 0;
    playlist.reset();
    limit = 1024;
    limitType = 0;
    libraryPlaylists.clear();
    hasMusic = true;
    notificationDepth = 0;
    addedSize = 0;
    nominatedSize = 0;
    invalidations = 0;
    account.reset();
    authentications.clear();
}

// Builds the record on first use and registers its reset hook in the same step, so the hook is
// added once. The record is never deleted, which keeps it usable by code that still runs while
// static objects are destroyed at exit.
MusicSync& musicSync() {
    static MusicSync* s = [] {
        auto* made = new MusicSync();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->clear();
        });
        return made;
    }();
    return *s;
}

// Serial, so authentication answers run one after another in the order they were queued.
const KQQueueRef& storeQueue() {
    static const KQQueueRef queue = KQQueue::serial("com.kq.media.store");
    return queue;
}

// Call this only after the mutex is released. Observers run on the posting thread, and one that
// reads a setting back through ZYSyncDefaults would otherwise block on the lock its own thread
// holds.
void settingsChanged() {
    KQNotificationCenter::defaultCenter().postNotificationName(ZYSyncDefaultsSyncSettingsDidChangeNotification);
}

// Tests one playlist against one predicate by equality; the comparison type is checked by the
// caller, collections(). A property not listed here matches nothing, so a filter on it empties the
// result instead of being ignored.
bool matches(const XNMediaTesting::LibraryPlaylist& p, const XNMediaPropertyPredicate& predicate) {
    const std::string& property = predicate.property();
    const KQValue& value = predicate.value();
    if (property == XNMediaPlaylistPropertyIsFolder) return p.folder == value.boolValue();
    if (property == XNMediaPlaylistPropertyIsGeneratedMix) return p.generatedMix == value.boolValue();
    if (property == XNMediaPlaylistPropertyIsGeneratedPlaylist) return p.generatedPlaylist == value.boolValue();
    if (property == XNMediaPlaylistPropertyIsHidden) return p.hidden == value.boolValue();
    // Compares the whole value, not shared bits: a playlist of type 1 does not match a predicate
    // value of 2049.
    if (property == XNMediaPlaylistPropertyMediaType) return int64_t(p.mediaType) == value.integerValue();
    if (property == XNMediaPlaylistPropertyPersistentID) return p.persistentID == value.integerValue();
    return false;
}

}  // namespace

std::shared_ptr<ZEKSyncManager> ZEKSyncManager::sharedManager() {
    // The constructor is protected, so std::make_shared could not reach it; the same form is used
    // by the other factories here.
    static const auto manager = std::shared_ptr<ZEKSyncManager>(new ZEKSyncManager());
    return manager;
}

ZEKSyncProgressInfo ZEKSyncManager::musicProgressInfo() const {
    std::lock_guard lock(musicSync().mutex);
    return musicSync().progress;
}

KQValue ZEKSyncManager::activeSyncSessionIdentifier() const {
    std::lock_guard lock(musicSync().mutex);
    return musicSync().sessionIdentifier;
}

void ZEKSyncManager::beginReceivingSyncProgressUpdates() {
    std::lock_guard lock(musicSync().mutex);
    ++musicSync().beginUpdates;
}

std::shared_ptr<XNMediaPlaylist> XNMediaPlaylist::initWithNamePersistentID(std::string name, int64_t persistentID) {
    auto playlist = std::shared_ptr<XNMediaPlaylist>(new XNMediaPlaylist());
    playlist->name_ = std::move(name);
    playlist->persistentID_ = persistentID;
    return playlist;
}

std::shared_ptr<ZYSyncDefaults> ZYSyncDefaults::sharedDefaults() {
    static const auto defaults = std::shared_ptr<ZYSyncDefaults>(new ZYSyncDefaults());
    return defaults;
}

int64_t ZYSyncDefaults::assetSyncType() const {
    std::lock_guard lock(musicSync().mutex);
    return musicSync().syncType;
}

// The inner block ends the lock's scope before settingsChanged() posts. The other setters of this
// class follow the same order. A notification goes out even when the new value equals the old one.
void ZYSyncDefaults::setAssetSyncType(int64_t type) {
    {
        std::lock_guard lock(musicSync().mutex);
        musicSync().syncType = type;
    }
    settingsChanged();
}

XNMediaPlaylistRef ZYSyncDefaults::assetSyncPlaylist() const {
    std::lock_guard lock(musicSync().mutex);
    const auto& p = musicSync().playlist;
    // Makes a new object on each call, so two reads give different pointers for the same playlist;
    // compare persistent identifiers, not references. A later change of the setting does not alter
    // an object already handed out.
    return p ? XNMediaPlaylist::initWithNamePersistentID(p->name, p->persistentID) : nullptr;
}

void ZYSyncDefaults::setAssetSyncPlaylist(const XNMediaPlaylistRef& playlist) {
    {
        std::lock_guard lock(musicSync().mutex);
        // Copies the name and identifier out of the object, so the setting does not depend on the
        // caller's playlist living on.
        if (playlist) musicSync().playlist = XNTestPlaylist{playlist->name(), playlist->persistentID(), {}, {}};
        else musicSync().playlist.reset();
    }
    settingsChanged();
}

// Only the identifier is known here, so the stored name is empty: after a call with 42,
// assetSyncPlaylist() returns a playlist with identifier 42 and no name.
void ZYSyncDefaults::setAssetSyncPlaylistPersistentID(int64_t persistentID) {
    {
        std::lock_guard lock(musicSync().mutex);
        if (persistentID == 0) musicSync().playlist.reset();
        else musicSync().playlist = XNTestPlaylist{{}, persistentID, {}, {}};
    }
    settingsChanged();
}

uint64_t ZYSyncDefaults::assetSyncLimit() const {
    std::lock_guard lock(musicSync().mutex);
    return musicSync().limit;
}

void ZYSyncDefaults::setAssetSyncLimit(uint64_t limit) {
    {
        std::lock_guard lock(musicSync().mutex);
        musicSync().limit = limit;
    }
    settingsChanged();
}

int64_t ZYSyncDefaults::assetSyncLimitType() const {
    std::lock_guard lock(musicSync().mutex);
    return musicSync().limitType;
}

void ZYSyncDefaults::setAssetSyncLimitType(int64_t type) {
    {
        std::lock_guard lock(musicSync().mutex);
        musicSync().limitType = type;
    }
    settingsChanged();
}


std::shared_ptr<XNMediaLibrary> XNMediaLibrary::defaultMediaLibrary() {
    static const auto library = std::shared_ptr<XNMediaLibrary>(new XNMediaLibrary());
    return library;
}

bool XNMediaLibrary::hasMediaOfType(uint64_t mediaType) const {
    std::lock_guard lock(musicSync().mutex);
    // A bit test, so a mask matches when it includes music: 2049 & 1 is 1 and answers true, while
    // 2048 & 1 is 0 and answers false. Without music the answer is false for any mask.
    return musicSync().hasMusic && (mediaType & XNMediaTypeMusic);
}

void XNMediaLibrary::beginGeneratingLibraryChangeNotifications() {
    std::lock_guard lock(musicSync().mutex);
    ++musicSync().notificationDepth;
}

void XNMediaLibrary::endGeneratingLibraryChangeNotifications() {
    std::lock_guard lock(musicSync().mutex);
    --musicSync().notificationDepth;
}

std::shared_ptr<XNMediaPropertyPredicate> XNMediaPropertyPredicate::predicateWithValueForPropertyComparisonType(
    KQValue value, std::string property, int64_t comparison) {
    auto predicate = std::shared_ptr<XNMediaPropertyPredicate>(new XNMediaPropertyPredicate());
    predicate->value_ = std::move(value);
    predicate->property_ = std::move(property);
    predicate->comparison_ = comparison;
    return predicate;
}

std::shared_ptr<XNMediaQuery> XNMediaQuery::playlistsQuery() { return std::shared_ptr<XNMediaQuery>(new XNMediaQuery()); }

void XNMediaQuery::addFilterPredicate(const std::shared_ptr<XNMediaPropertyPredicate>& predicate) {
    // Dropping null here is what lets collections() and predicateForProperty() dereference the
    // filters unchecked.
    if (predicate) filters_.push_back(predicate);
}

// When several filters name the same property, the one added first is returned, although
// collections() applies them all.
std::shared_ptr<XNMediaPropertyPredicate> XNMediaQuery::predicateForProperty(const std::string& property) const {
    for (const auto& f : filters_)
        if (f->property() == property) return f;
    return nullptr;
}

std::shared_ptr<XNMediaItemCollection> XNMediaItemCollection::initWithPredicate(std::string property, int64_t persistentID,
                                                                               std::string albumTitle) {
    auto collection = std::shared_ptr<XNMediaItemCollection>(new XNMediaItemCollection());
    collection->query_ = XNMediaQuery::playlistsQuery();
    // An empty property leaves the query without filters. The closing 0 in the call is the
    // equality comparison.
    if (!property.empty())
        collection->query_->addFilterPredicate(
            XNMediaPropertyPredicate::predicateWithValueForPropertyComparisonType(KQValue(persistentID), std::move(property), 0));
    collection->item_.albumTitle = std::move(albumTitle);
    return collection;
}

// Copies the playlists under the lock and filters the copy without it, so a concurrent
// setLibraryPlaylists() cannot disturb the loop.
std::vector<XNMediaPlaylistRef> XNMediaQuery::collections() const {
    std::vector<XNMediaTesting::LibraryPlaylist> all;
    {
        std::lock_guard lock(musicSync().mutex);
        // Switching music off hides the scripted playlists without erasing them; they return when
        // it is switched on again.
        if (!musicSync().hasMusic) return {};
        all = musicSync().libraryPlaylists;
    }
    std::vector<XNMediaPlaylistRef> out;
    for (const auto& p : all) {
        bool keep = true;
        // Filters combine with "and", and a comparison type other than 0 rejects the playlist.
        // With no filters, keep stays true and the whole library is returned.
        for (const auto& f : filters_) keep = keep && f->comparisonType() == 0 && matches(p, *f);
        if (keep) out.push_back(XNMediaPlaylist::initWithNamePersistentID(p.name, p.persistentID));
    }
    return out;
}

SVAccountStore& SVAccountStore::defaultStore() {
    static SVAccountStore store;
    return store;
}

std::optional<SVAccount> SVAccountStore::activeAccount() const {
    std::lock_guard lock(musicSync().mutex);
    if (!musicSync().account) return std::nullopt;
    return SVAccount{*musicSync().account};
}

std::shared_ptr<SVAuthenticateRequest> SVAuthenticateRequest::initWithAuthenticationContext(SVMutableAuthenticationContext context) {
    auto request = std::shared_ptr<SVAuthenticateRequest>(new SVAuthenticateRequest());
    request->context_ = std::move(context);
    return request;
}

// Records the context before it queues the answer, so authenticationRequests() shows the attempt
// as soon as this returns. The answer is success with no error, delivered later on the store
// queue; with an empty block the attempt is only recorded.
void SVAuthenticateRequest::startWithAuthenticateResponseBlock(ResponseBlock block) {
    {
        std::lock_guard lock(musicSync().mutex);
        musicSync().authentications.push_back(context_);
    }
    if (block) storeQueue()->async([block = std::move(block)] { block(KQValue(true), nullptr); });
}

int64_t ZEKMediaPinningManager::addedSongsSize() const {
    std::lock_guard lock(musicSync().mutex);
    return musicSync().addedSize;
}

uint64_t ZEKMediaPinningManager::nominatedSongsSize() const {
    std::lock_guard lock(musicSync().mutex);
    return musicSync().nominatedSize;
}

void ZEKMediaPinningManager::invalidateMusicCache() {
    std::lock_guard lock(musicSync().mutex);
    ++musicSync().invalidations;
}

namespace XNMediaTesting {

void setLibraryPlaylists(std::vector<LibraryPlaylist> playlists) {
    std::lock_guard lock(musicSync().mutex);
    musicSync().libraryPlaylists = std::move(playlists);
}

void setHasMusic(bool hasMusic) {
    std::lock_guard lock(musicSync().mutex);
    musicSync().hasMusic = hasMusic;
}

int64_t libraryNotificationDepth() {
    std::lock_guard lock(musicSync().mutex);
    return musicSync().notificationDepth;
}

// Stores the progress before posting, so an observer that calls musicProgressInfo() gets the new
// values. The shared manager goes along as the notification's object.
void setSyncProgress(const ZEKSyncProgressInfo& info) {
    {
        std::lock_guard lock(musicSync().mutex);
        musicSync().progress = info;
    }
    auto manager = ZEKSyncManager::sharedManager();
    KQNotificationCenter::defaultCenter().postNotificationName(ZEKSyncManagerSyncStateDidChangeNotification, manager.get());
}

void setActiveSyncSessionIdentifier(KQValue identifier) {
    std::lock_guard lock(musicSync().mutex);
    musicSync().sessionIdentifier = std::move(identifier);
}

int64_t beginSyncProgressUpdatesCount() {
    std::lock_guard lock(musicSync().mutex);
    return musicSync().beginUpdates;
}

void setSongSizes(int64_t added, uint64_t nominated) {
    std::lock_guard lock(musicSync().mutex);
    musicSync().addedSize = added;
    musicSync().nominatedSize = nominated;
}

int64_t invalidateMusicCacheCount() {
    std::lock_guard lock(musicSync().mutex);
    return musicSync().invalidations;
}

// Replaces the four settings under one lock, so no reader sees a mix of old and new. Unlike the
// ZYSyncDefaults setters it posts nothing.
void setSyncSettings(int64_t type, std::optional<XNTestPlaylist> playlist, uint64_t limit, int64_t limitType) {
    std::lock_guard lock(musicSync().mutex);
    musicSync().syncType = type;
    musicSync().playlist = std::move(playlist);
    musicSync().limit = limit;
    musicSync().limitType = limitType;
}

void setActiveAccount(std::optional<std::string> identifier) {
    std::lock_guard lock(musicSync().mutex);
    musicSync().account = std::move(identifier);
}

std::vector<SVMutableAuthenticationContext> authenticationRequests() {
    std::lock_guard lock(musicSync().mutex);
    return musicSync().authentications;
}

// The watch's answers are scripted on the watch system-settings client.
void setUsage(std::optional<KQDictionary> usage) { JUSManagerTesting::scriptAnswer(JUSMessageUsage, std::move(usage)); }

int64_t usageRequestCount() { return JUSManagerTesting::requestCount(JUSMessageUsage); }

void setAccountsInfo(std::optional<KQDictionary> info, KQErrorRef error) {
    // With neither an answer nor an error given, the script becomes a successful reply with an
    // empty accounts list.
    if (!info && !error) info = KQDictionary{{KQValue(kJUSAccountsKey), KQValue(KQArray{})}};
    JUSManagerTesting::scriptAnswer(JUSMessageAccountsInfo, error ? std::nullopt : std::move(info), std::move(error));
}

int64_t accountsInfoRequestCount() { return JUSManagerTesting::requestCount(JUSMessageAccountsInfo); }

}  // namespace XNMediaTesting

KQ_REGISTER_CLASS(ZEKSyncManager)
KQ_REGISTER_CLASS(ZYSyncDefaults)
KQ_REGISTER_CLASS(XNMediaLibrary)

std::shared_ptr<XNMediaPickerController> XNMediaPickerController::initWithMediaTypes(uint64_t mediaTypes) {
    auto picker = std::shared_ptr<XNMediaPickerController>(new XNMediaPickerController());
    picker->_initWithLayoutNameBundle(std::nullopt, nullptr);
    picker->mediaTypes_ = mediaTypes;
    return picker;
}

KQ_REGISTER_CLASS(XNMediaPickerController)
KQ_REGISTER_CLASS(XNMediaItemCollection)
