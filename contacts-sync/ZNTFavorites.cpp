/*
 * Turns the speed-dial property list into one sync message and manages the path of the favorites
 * state file. A sync object takes its copy of the list when it is made; building the message then
 * walks that copy and asks the contacts interface for the identifier behind each legacy record
 * number, one blocking lookup at a time. The state path is separate from this: it is worked out
 * once under a lock and shared by the whole process.
 */
#include "contacts-sync/ZNTFavorites.h"

#include <mutex>

#include "contacts-sync/ZNTContactsInterface.h"
#include "contacts-sync/ZNTDatabaseFileManager.h"
#include "contacts-sync/ZNTLog.h"
#include "contacts-sync/ZNTPBSyncObject.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"

KQ_REGISTER_CLASS(ZNTFavoritesSyncObject)
KQ_REGISTER_CLASS(ZNTFavoritesDiffObject)
KQ_REGISTER_CLASS(ZNTFavoritesSyncManager)

namespace {

// Another app's file: anything but an array reads as no list.
std::optional<KQArray> readSpeedDial() {
    // A missing or unreadable file and a file of another type end the same way, with no list; the
    // log line tells them apart by the error, if there is one.
    KQErrorRef error;
    const KQValue value = KQPlist::read(KQRoot::resolve(ZNTSpeedDialPath), &error);
    if (value.isArray()) return value.arrayValue();
    KQLogDefault(ZNTPhoneLog(), "No favorites list at %{public}s: %{public}@", ZNTSpeedDialPath,
                 error ? KQValue(error->description()) : KQValue("not a list"));
    return std::nullopt;
}

void setText(const KQDictionary& entry, const char* key, ZNTPBFavoritesEntry& out,
             void (ZNTPBFavoritesEntry::*setter)(std::optional<std::string>)) {
    // A missing key or a value that is not a string leaves the message field unset instead of
    // sending an empty text.
    const KQValue value = entry.get(key);
    if (value.isString()) (out.*setter)(value.stringValue());
}

// The contact identifier for a legacy record identifier, looked up on the interface's queue.
std::optional<std::string> contactIdentifierForLegacyIdentifier(int64_t legacyIdentifier) {
    // Written on the interface's queue and read here after the wait; the semaphore orders the two
    // and keeps the variables captured by reference alive until the block is done.
    std::optional<std::string> identifier;
    auto done = KQSemaphore::create(0);
    ZNTContactsInterface::sharedInstance()->accessAsync([&, done](const PCContactStoreRef& store) {
        if (store) {
            auto request = PCContactFetchRequest::initWithKeysToFetch({PCContactIdentifierKey});
            request->setPredicate(PCContactPredicate::predicateForContactsWithLegacyIdentifier(legacyIdentifier));
            KQErrorRef error;
            store->enumerateContactsWithFetchRequestError(request, &error, [&](const PCContactRef& c, bool* stop) {
                identifier = c->identifier();
                *stop = true;
            });
            if (error) KQLogDefault(ZNTPhoneLog(), "Error fetching favorite guid: %{public}@", error);
        }
        // Signalled on every path through the block, also without a store or after a fetch error;
        // otherwise the caller would wait forever.
        done->signal();
    });
    done->wait();
    return identifier;
}

// The worked flag is kept apart from the path so that a result of "no path" is remembered too.
struct StatePath {
    std::mutex lock;
    bool worked = false;
    std::optional<std::string> path;
};
StatePath& statePathState() {
    static StatePath s;
    return s;
}

}  // namespace

std::shared_ptr<ZNTFavoritesSyncObject> ZNTFavoritesSyncObject::init() {
    auto object = std::shared_ptr<ZNTFavoritesSyncObject>(new ZNTFavoritesSyncObject());
    object->favoritesList_ = readSpeedDial();
    return object;
}

// Reads the file afresh, so the number can differ from the list held by an object made earlier.
int64_t ZNTFavoritesSyncObject::favoritesCount() {
    auto list = readSpeedDial();
    return list ? static_cast<int64_t>(list->count()) : 0;
}

std::optional<KQData> ZNTFavoritesSyncObject::createProtobufWithOptions(const KQDictionary& options) {
    auto envelope = ZNTPBSyncObject::init();
    auto favorites = ZNTPBFavoritesSyncObject::init();
    favorites->setEntrys({});
    const KQValue remote = options.get(ZNTSyncOptionRemote);
    // rfind with start position 0 is a prefix test: "13V55" matches and "113V" does not. A remote
    // option that is missing or not a string turns the skipping off.
    const bool skipsUntyped = remote.isString() && remote.stringValue().rfind("13V", 0) == 0;
    // Without a list the envelope is still built, with no entries in it.
    if (favoritesList_) {
        for (size_t i = 0; i < favoritesList_->count(); ++i) {
            const KQDictionary entry = favoritesList_->get(i).dictionaryValue();
            const int64_t legacy = entry.get("KDUid").integerValue();
            auto out = ZNTPBFavoritesEntry::init();
            out->setKdIdentifier(entry.get("KDIdentifier").intValue());
            const int32_t entryType = entry.get("EntryType").intValue();
            // For such a remote an entry of type -1 is left out, so the message can hold fewer
            // entries than the list.
            if (skipsUntyped && entryType == -1) {
                (void)contactIdentifierForLegacyIdentifier(legacy);
                continue;
            }
            out->setEntryType(entryType);
            out->setProperty(entry.get("Property").intValue());
            setText(entry, "Value", *out, &ZNTPBFavoritesEntry::setValue);
            setText(entry, "Name", *out, &ZNTPBFavoritesEntry::setName);
            setText(entry, "Label", *out, &ZNTPBFavoritesEntry::setLabel);
            setText(entry, "ActionType", *out, &ZNTPBFavoritesEntry::setActionType);
            setText(entry, "BundleIdentifier", *out, &ZNTPBFavoritesEntry::setBundleIdentifier);
            auto guid = contactIdentifierForLegacyIdentifier(legacy);
            // An entry whose contact is not found still carries a guid, a random one. It is drawn
            // anew on each call, so two messages built from the same list can differ.
            out->setGuid(guid ? *guid : KQUUID::random().UUIDString());
            favorites->addEntry(out);
        }
    }
    envelope->setFavoritesSyncObject(favorites);
    return finishEnvelope(*envelope);
}

std::string ZNTFavoritesSyncObject::description() const {
    std::string text = "<FavoritesSyncObject [";
    if (favoritesList_)
        for (size_t i = 0; i < favoritesList_->count(); ++i)
            text += favoritesList_->get(i).dictionaryValue().get("KDUid").stringValue() + ", ";
    return text + "-]>";
}

std::optional<std::string> ZNTFavoritesDiffObject::statePath() {
    auto& s = statePathState();
    // Held during the registry wait as well, so callers arriving meanwhile block here and then get
    // the same answer.
    std::lock_guard guard(s.lock);
    if (!s.worked) {
        s.path = ZNTDatabaseFileManager::syncStateDBPathFor(ZNTFavoritesStateFileName);
        s.worked = true;
    }
    return s.path;
}

void ZNTFavoritesDiffObject::deleteList() {
    // Without a pairing path there is nothing to remove, and the call does nothing.
    if (auto path = statePath()) KQFileManager::defaultManager()->removeItemAtPath(KQRoot::resolve(*path));
}

std::shared_ptr<ZNTFavoritesSyncManager> ZNTFavoritesSyncManager::init() {
    return std::shared_ptr<ZNTFavoritesSyncManager>(new ZNTFavoritesSyncManager());
}

namespace kq::detail {
// Clears the flag together with the path, so the next statePath call asks the registry again.
void resetFavoritesStatePath() {
    auto& s = statePathState();
    std::lock_guard guard(s.lock);
    s.worked = false;
    s.path.reset();
}
}  // namespace kq::detail
