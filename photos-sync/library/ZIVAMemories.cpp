/*
 * Keeps two memory collections for the watch, each with a memory, a reduced set of its curated
 * photos and a key photo. A factory makes the first choice and then starts the serial work queue
 * and its timer. Each timer check fetches the memory again; a different one replaces the fields
 * and starts a sync if the watch supports the collection. A library change replaces only the
 * photos and key photo. The work queue guards these fields: public reads enter it with sync, while
 * the timer's handler, already on it, uses them directly. The photos-face choice also rests on a
 * history and key photo kept in preferences.
 */
#include "photos-sync/library/ZIVAMemories.h"

#include <set>

#include "photos-sync/library/PXChange+Sync.h"
#include "photos-sync/library/ZIVASyncedAlbum.h"
#include "photos-sync/prefs/ZIVAPrefs.h"
#include "photos-sync/support/ZIVALogging.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"

KQ_REGISTER_CLASS(ZIVAVerdaxaMemories)
KQ_REGISTER_CLASS(_HistoryItem)
KQ_REGISTER_CLASS(ZIVAPhotosFaceMemories)

namespace {

// Measured from the moment an entry was last put at the front of the history, not from the
// memory's own date.
constexpr double kHistoryLifetime = 2592000;  // 30 days
constexpr double kRotationAge = 604800;       // 7 days

bool activeWatchSupports(const char* capability) {
    return VXDeviceSupportsCapability(VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice(), capability);
}

// These three serve log lines only; an absent memory or subtitle reads as "(null)".
std::string titleOf(const PXAssetCollectionRef& c) { return c ? c->localizedTitle() : std::string("(null)"); }
std::string subtitleOf(const PXAssetCollectionRef& c) { return c && c->localizedSubtitle() ? *c->localizedSubtitle() : std::string("(null)"); }
std::string identifierOf(const PXAssetCollectionRef& c) { return c ? c->localIdentifier() : std::string("(null)"); }

// Only two present and equal identifiers mean the same memory.
bool sameMemory(const PXAssetCollectionRef& a, const PXAssetCollectionRef& b) { return a && b && a->localIdentifier() == b->localIdentifier(); }

PXAssetRef keyAssetOf(const PXAssetCollectionRef& memory) {
    if (!memory) return nullptr;
    return PXAsset::fetchKeyCuratedAssetInAssetCollectionReferenceAsset(*memory, nullptr)->at<PXAsset>(0);
}

// No key photo gives none, never an empty text, so keyAssetUUID can tell the two apart.
std::optional<std::string> keyUUIDText(const PXAssetRef& key) {
    if (!key) return std::nullopt;
    return PXObject::uuidFromLocalIdentifier(key->localIdentifier());
}

}  // namespace

bool ZIVAVerdaxaMemoriesSupported() { return activeWatchSupports(ZIVAVerdaxaMemoriesCapability); }
bool ZIVAPhotosFaceMemoriesSupported() { return activeWatchSupports(ZIVAPhotosFaceMemoriesCapability); }

PXAssetCollectionRef ZIVAFetchBestRecentMemory() {
    auto memory = PXAssetCollection::fetchBestRecentMemoryWithOptions(nullptr)->at<PXAssetCollection>(0);
    if (memory)
        KQLogDefault(veskaphotos_log_sync(), "Best recent memory: title: %@, subtitle: %@, local id: %{public}@", titleOf(memory),
                     subtitleOf(memory), memory->localIdentifier());
    else
        KQLogDefault(veskaphotos_log_sync(), "There were no best recent memories");
    return memory;
}

// ---- what both memory collections share

ZIVAMemoryCollection::~ZIVAMemoryCollection() {
    if (_updateMemoryTimer) _updateMemoryTimer->cancel();
}

std::string ZIVAMemoryCollection::description() const { return ZIVASyncableCollectionDescription(*this, _workQ, _assetCollection); }

void ZIVAMemoryCollection::_startWorkQueue(const std::string& label) {
    _workQ = KQQueue::serial(label);
    // The collection owns the timer and the timer its handler, so a strong reference here would
    // keep the collection alive for good. shared_from_this needs an existing shared_ptr owner,
    // which is why the factories call this after construction.
    std::weak_ptr<ZIVAMemoryCollection> weak = std::static_pointer_cast<ZIVAMemoryCollection>(shared_from_this());
    _updateMemoryTimer = KQTimerSource::create(_workQ, KQClockKind::Uptime, ZIVAMemoryCheckInterval, ZIVAMemoryCheckInterval, 60);
    _updateMemoryTimer->setEventHandler([weak] {
        if (auto self = weak.lock()) self->_updateMemoryIfNecessary();
    });
    // Resumed last, once the handler is in place.
    _updateMemoryTimer->resume();
}

PXAssetCollectionRef ZIVAMemoryCollection::assetCollection() {
    // The gate hides the stored memory without clearing it, so it shows again as soon as the watch
    // reports the capability.
    if (!_supported()) return nullptr;
    PXAssetCollectionRef collection;
    _workQ->sync([&] { collection = _assetCollection; });
    return collection;
}

PXFetchResultRef ZIVAMemoryCollection::fetchResult() {
    if (!_supported()) return nullptr;
    PXFetchResultRef fetched;
    // An empty result reads as nil here but stays in the field, so a later change that inserts
    // photos can still be applied to it.
    _workQ->sync([&] { fetched = _fetchResult && _fetchResult->count() > 0 ? _fetchResult : nullptr; });
    return fetched;
}

bool ZIVAMemoryCollection::updateFetchResultWithChange(const PXChangeRef& change) {
    bool answer = false;
    _workQ->sync([&] {
        if (!_assetCollection || !_fetchResult || !change) return;
        // Nil also when the change touched no photo content; the old photos and key photo then
        // stay in place.
        auto details = PXChangeZivaRelevantChangeDetailsForFetchResult(*change, _fetchResult);
        if (!details) return;
        _fetchResult = details->fetchResultAfterChanges;
        _refreshKeyAsset();
        // Asked after the update, so the new photos are kept even when the watch lacks the
        // capability and the answer is NO.
        answer = _supported();
    });
    return answer;
}

// ---- best recent memory

std::shared_ptr<ZIVAVerdaxaMemories> ZIVAVerdaxaMemories::initWithSyncDaemon(std::shared_ptr<ZIVASyncDaemon> daemon) {
    auto memories = std::shared_ptr<ZIVAVerdaxaMemories>(new ZIVAVerdaxaMemories());
    memories->_syncDaemon = std::move(daemon);
    // Before the queue and timer exist nothing else can reach the fields, so they are filled
    // without sync. The accessors need _workQ, so the object is usable only after the next call.
    memories->_setAssetCollectionAndFetchResult(ZIVAFetchBestRecentMemory());
    memories->_startWorkQueue("com.orvane.veskaphotos.verdaxaMemories");
    return memories;
}

void ZIVAVerdaxaMemories::_refreshKeyAsset() { _keyAssetUUID = keyUUIDText(_keyAsset()); }

std::optional<KQUUID> ZIVAVerdaxaMemories::keyAssetUUID() {
    if (!ZIVAVerdaxaMemoriesSupported()) return std::nullopt;
    std::optional<std::string> key;
    _workQ->sync([&] { key = _keyAssetUUID; });
    // The field already holds the UUID text, unlike the photos-face class, which stores the whole
    // local identifier and converts it on reading.
    return key ? KQUUID::initWithUUIDString(*key) : std::nullopt;
}

PXAssetRef ZIVAVerdaxaMemories::_keyAsset() { return keyAssetOf(_assetCollection); }

void ZIVAVerdaxaMemories::_setAssetCollectionAndFetchResult(const PXAssetCollectionRef& memory) {
    _assetCollection = memory;
    if (!memory) {
        _fetchResult = nullptr;
        return;
    }
    _fetchResult = PXAsset::fetchReducedCuratedAssetsInMemoryOptions(*memory, ZIVASyncableCollectionFetchOptions(false, 5, false));
    _keyAssetUUID = keyUUIDText(_keyAsset());
    KQLogDefault(veskaphotos_log_sync(), "Found %ld assets in memory %@ (%{public}@)", static_cast<long>(_fetchResult->count()),
                 titleOf(memory), memory->localIdentifier());
}

void ZIVAVerdaxaMemories::_updateMemoryIfNecessary() {
    auto memory = ZIVAFetchBestRecentMemory();
    // A nil memory never counts as the same, so a check that finds none goes on to reset the
    // fields.
    if (sameMemory(memory, _assetCollection)) return;
    _setAssetCollectionAndFetchResult(memory);
    if (ZIVAVerdaxaMemoriesSupported() && _syncDaemon) _syncDaemon->startSync();
}

// ---- the photos-face history

std::shared_ptr<_HistoryItem> _HistoryItem::initWithDictionary(const KQDictionary& dictionary) {
    auto item = std::shared_ptr<_HistoryItem>(new _HistoryItem());
    // Kept as whatever type was stored; pickGreatMemory drops entries whose identifier is not a
    // string.
    item->_localIdentifier = dictionary.get("localIdentifier");
    KQValue stamp = dictionary.get("timestamp");
    // A missing or non-numeric timestamp becomes 1970, which makes the entry older than 30 days,
    // so pickGreatMemory drops it.
    item->_timestamp = KQDate::dateWithTimeIntervalSince1970(stamp.isNumber() ? stamp.doubleValue() : 0);
    return item;
}

std::shared_ptr<_HistoryItem> _HistoryItem::initWithIdentifierTimestamp(std::string localIdentifier, KQDate timestamp) {
    auto item = std::shared_ptr<_HistoryItem>(new _HistoryItem());
    item->_localIdentifier = std::move(localIdentifier);
    item->_timestamp = timestamp;
    return item;
}

KQDictionary _HistoryItem::asDictionary() const {
    // Seconds since 1970, the same base initWithDictionary reads; the two must change together.
    return KQDictionary{{"localIdentifier", _localIdentifier}, {"timestamp", _timestamp.timeIntervalSince1970()}};
}

std::optional<std::vector<_HistoryItemRef>> readHistoryList() {
    KQValue stored = ZIVAGlobalPreference::photosFaceMemoryHistoryListPreference()->value();
    if (stored.isNil()) return std::nullopt;
    if (!stored.isArray()) {
        KQLogError(veskaphotos_log_sync(), "readHistoryList: bad preference value: %@", stored.description());
        return std::nullopt;
    }
    if (stored.arrayValue().empty()) return std::nullopt;
    std::vector<_HistoryItemRef> items;
    for (const auto& element : stored.arrayValue()) {
        // One bad element discards the whole list, not just itself. pickGreatMemory then starts
        // from an empty history and overwrites the stored value.
        if (!element.isDictionary()) {
            KQLogError(veskaphotos_log_sync(), "readHistoryList: bad dictionary value in preference: %@", element.description());
            return std::nullopt;
        }
        items.push_back(_HistoryItem::initWithDictionary(element.dictionaryValue()));
    }
    return items;
}

// The front of the history is the memory on show. The newest great memory goes to the front if the
// history lacks it; otherwise the front one stays for up to 7 days, then gives way to a great
// memory not in the history, or failing that to the one at the back.
PXAssetCollectionRef pickGreatMemory(const PXFetchResultRef& greatMemories) {
    auto log = veskaphotos_log_sync();
    size_t count = greatMemories ? greatMemories->count() : 0;
    KQLogDefault(log, "pickGreatMemory: %ld memories in fetch result", static_cast<long>(count));
    std::set<std::string> great;
    for (size_t i = 0; i < count; ++i) great.insert(greatMemories->objectAtIndex(i)->localIdentifier());
    // Leaves the stored history untouched, so a spell without great memories does not lose it.
    if (great.empty()) return nullptr;

    KQDate now = KQDate::now();
    auto age = [&](const _HistoryItem& item) { return now.timeIntervalSinceReferenceDate() - item.timestamp().timeIntervalSinceReferenceDate(); };
    std::vector<_HistoryItemRef> kept;
    // Index 0 is the newest only because ZIVAFetchPhotosFaceMemory sorts by creation date,
    // descending.
    std::string newest = greatMemories->objectAtIndex(0)->localIdentifier();
    bool dropped = false, newestSeen = false;
    for (const auto& item : readHistoryList().value_or(std::vector<_HistoryItemRef>{})) {
        const KQValue& id = item->localIdentifier();
        // The string test comes first, and the later stringValue calls on kept entries rely on it.
        // An entry exactly 30 days old is dropped; if it was the newest memory, it then counts as
        // new again.
        if (id.isString() && great.count(id.stringValue()) && age(*item) < kHistoryLifetime) {
            kept.push_back(item);
            newestSeen = newestSeen || id.stringValue() == newest;
        } else {
            KQLogDefault(log, "pickGreatMemory: removing memory %{public}@ from the history list", id.description());
            dropped = true;
        }
    }

    bool write = true;
    if (!newestSeen) {
        KQLogDefault(log, "pickGreatMemory: there's a new great memory: %{public}@", newest);
        // Goes in front whatever the age of the current one: a memory shown for 2 days still gives
        // way to a new arrival.
        kept.insert(kept.begin(), _HistoryItem::initWithIdentifierTimestamp(newest, now));
    } else if (age(*kept.front()) <= kRotationAge) {
        KQLogDefault(log, "pickGreatMemory: newest great memory didn't change");
        // The choice stands, so the preference is written only if entries were removed above.
        // newestSeen means kept has at least one entry, so front() exists.
        write = dropped;
    } else {
        // What remains are the great memories not in the history.
        for (const auto& item : kept) great.erase(item->localIdentifier().stringValue());
        std::string chosen;
        if (!great.empty()) {
            // The set is ordered by identifier text, so this is the smallest identifier, not the
            // newest memory.
            chosen = *great.begin();
        } else {
            // All have been shown, so the one at the back returns with a new timestamp. With A, B,
            // C kept and A in front for 8 days, C is chosen and the history becomes C, A, B. A
            // lone A is removed and put back, starting another 7 days.
            chosen = kept.back()->localIdentifier().stringValue();
            kept.pop_back();
        }
        KQLogDefault(log, "pickGreatMemory: newest great memory has been shown for more than 7 days; changing to %{public}@", chosen);
        kept.insert(kept.begin(), _HistoryItem::initWithIdentifierTimestamp(chosen, now));
    }
    if (write) {
        auto history = ZIVAGlobalPreference::photosFaceMemoryHistoryListPreference();
        if (kept.empty()) {
            history->removeValue();
        } else {
            KQArray list;
            for (const auto& item : kept) list.add(item->asDictionary());
            history->setValue(list);
        }
    }
    if (kept.empty()) return nullptr;
    const KQValue& shown = kept.front()->localIdentifier();
    // The history holds identifiers only, so the chosen one is matched back to its fetched memory.
    for (size_t i = 0; i < count; ++i)
        if (shown.isString() && greatMemories->objectAtIndex(i)->localIdentifier() == shown.stringValue())
            return greatMemories->at<PXAssetCollection>(i);
    return nullptr;
}

PXAssetCollectionRef ZIVAFetchPhotosFaceMemory() {
    auto options = PXFetchOptions::init();
    options->predicate = KQPredicate::predicateWithFormat("score >= %f", {PXMemoryGreatScoreThreshold});
    options->sortDescriptors = {{"creationDate", false}};
    auto memory = pickGreatMemory(
        PXAssetCollection::fetchAssetCollectionsWithTypeSubtypeOptions(PXAssetCollectionType::Memory, PXAssetCollectionSubtypeAny, options));
    if (memory)
        KQLogDefault(veskaphotos_log_sync(), "ZIVAPhotosFaceMemory: great memory: title: %@, subtitle: %@, local id: %{public}@",
                     titleOf(memory), subtitleOf(memory), memory->localIdentifier());
    else
        KQLogDefault(veskaphotos_log_sync(), "ZIVAPhotosFaceMemory: there were no great memories");
    return memory;
}

// ---- the photos-face memory

std::shared_ptr<ZIVAPhotosFaceMemories> ZIVAPhotosFaceMemories::initWithSyncDaemon(std::shared_ptr<ZIVASyncDaemon> daemon) {
    auto memories = std::shared_ptr<ZIVAPhotosFaceMemories>(new ZIVAPhotosFaceMemories());
    memories->_syncDaemon = std::move(daemon);
    // Read before the first choice, so that _updateKeyAssetAndNotify compares with the key of the
    // last run and leaves the preference alone if it is unchanged.
    KQValue stored = ZIVAGlobalPreference::photosFaceMemoryKeyAssetPreference()->value();
    if (stored.isString()) memories->_keyAssetIdentifier = stored.stringValue();
    KQLogDefault(veskaphotos_log_sync(), "%@: Intial key asset id == %{public}@", std::string("ZIVAPhotosFaceMemories"),
                 memories->_keyAssetIdentifier.value_or("(null)"));
    memories->_setAssetCollectionAndFetchResult(ZIVAFetchPhotosFaceMemory());
    memories->_startWorkQueue("com.orvane.veskaphotos.photosFaceMemories");
    return memories;
}

void ZIVAPhotosFaceMemories::_refreshKeyAsset() {
    auto key = _keyAsset();
    _updateKeyAssetAndNotify(key ? std::optional<std::string>(key->localIdentifier()) : std::nullopt);
}

std::optional<KQUUID> ZIVAPhotosFaceMemories::keyAssetUUID() {
    if (!ZIVAPhotosFaceMemoriesSupported()) return std::nullopt;
    std::optional<std::string> key;
    _workQ->sync([&] { key = _keyAssetIdentifier; });
    return key ? KQUUID::initWithUUIDString(PXObject::uuidFromLocalIdentifier(*key)) : std::nullopt;
}

PXAssetRef ZIVAPhotosFaceMemories::_keyAsset() { return keyAssetOf(_assetCollection); }

void ZIVAPhotosFaceMemories::_setAssetCollectionAndFetchResult(const PXAssetCollectionRef& memory) {
    _assetCollection = memory;
    _fetchResult = memory ? PXAsset::fetchReducedCuratedAssetsInMemoryOptions(*memory, ZIVASyncableCollectionFetchOptions(false, 15, false))
                          : nullptr;
    // Without a memory the key is none as well, which also removes the stored preference.
    auto key = _keyAsset();
    _updateKeyAssetAndNotify(key ? std::optional<std::string>(key->localIdentifier()) : std::nullopt);
    KQLogDefault(veskaphotos_log_sync(), "ZIVAPhotosFaceMemory: Found %ld assets in memory %@ (%{public}@), key asset == %{public}@",
                 static_cast<long>(_fetchResult ? _fetchResult->count() : 0), titleOf(memory), identifierOf(memory),
                 _keyAssetIdentifier.value_or("(null)"));
}

void ZIVAPhotosFaceMemories::_updateKeyAssetAndNotify(const std::optional<std::string>& identifier) {
    // Two absent identifiers are equal too, so the preference is not removed again and again.
    if (identifier == _keyAssetIdentifier) {
        KQLogDefault(veskaphotos_log_sync(), "%@: Key asset id didn't change (%{public}@)", std::string("ZIVAPhotosFaceMemories"),
                     identifier.value_or("(null)"));
        return;
    }
    KQLogDefault(veskaphotos_log_sync(), "%@: Setting new key asset id == %{public}@", std::string("ZIVAPhotosFaceMemories"),
                 identifier.value_or("(null)"));
    _keyAssetIdentifier = identifier;
    auto preference = ZIVAGlobalPreference::photosFaceMemoryKeyAssetPreference();
    if (identifier) preference->setValue(*identifier);
    else preference->removeValue();
}

void ZIVAPhotosFaceMemories::_updateMemoryIfNecessary() {
    auto memory = ZIVAFetchPhotosFaceMemory();
    if (sameMemory(memory, _assetCollection)) return;
    // Replaced before the sync starts, so the sync does not begin from the old memory.
    _setAssetCollectionAndFetchResult(memory);
    if (ZIVAPhotosFaceMemoriesSupported() && _syncDaemon) _syncDaemon->startSync();
}
