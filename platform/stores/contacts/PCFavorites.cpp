/*
 * Keeps the favorites list as a property list under the state root, turning each stored dictionary
 * into an entry object and back. Saving replaces the whole list and then posts the
 * favorites-changed notification. Performing an entry records the action, hands audio and video
 * calls to an installed performer, and reports the outcome on a background queue. Authorization
 * status, the suggestions switch, preferred lines and two test records live in one process-wide
 * state behind a mutex, which the testing functions set or read back.
 */
#include "platform/stores/contacts/PCFavorites.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQRoot.h"
#include "platform/notify/KQKelpra.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/contacts/PCContactStore.h"

KQ_REGISTER_CLASS(PCFavoritesEntry)
KQ_REGISTER_CLASS(PCDyadixManager)

namespace {

inline constexpr const char kFavoritesPath[] = "/var/owner/Library/Contacts/Favorites.plist";

// These initial values are repeated in the reset hook below, so a new field needs its default in
// both places.
struct State {
    std::mutex mutex;
    PCAuthorizationStatus status = PCAuthorizationStatus::Authorized;
    bool suggestions = true;
    std::vector<std::string> performed;
    std::map<std::string, std::string> preferredLines;
    size_t dyadixMade = 0;
};

State& state() {
    // Allocated once and not freed, so the pointer held by the reset hook stays valid until the
    // process ends. The hook is registered inside the initializer and so just once, on first use.
    static State* s = [] {
        auto* made = new State();
        kq::detail::addTestResetHook([made] {
            std::lock_guard<std::mutex> lock(made->mutex);
            made->status = PCAuthorizationStatus::Authorized;
            made->suggestions = true;
            made->performed.clear();
            made->preferredLines.clear();
            made->dyadixMade = 0;
        });
        return made;
    }();
    return *s;
}

}  // namespace

PCAuthorizationStatus PCContactStoreAuthorizationStatusForEntityType(PCEntityType type) {
    // Other entity types get this answer without a look at the stored status, even while that is
    // Authorized.
    if (type != PCEntityType::Contacts) return PCAuthorizationStatus::NotDetermined;
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().status;
}

bool PCContactStoreContactSuggestionsEnabled() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().suggestions;
}

std::shared_ptr<PCFavoritesEntry> PCFavoritesEntry::initWithNameProperty(std::string name, PCContactProperty property,
                                                                         std::string actionType,
                                                                         std::string bundleIdentifier) {
    auto entry = std::shared_ptr<PCFavoritesEntry>(new PCFavoritesEntry());
    entry->name_ = std::move(name);
    entry->property_ = std::move(property);
    entry->actionType_ = std::move(actionType);
    entry->bundleIdentifier_ = std::move(bundleIdentifier);
    return entry;
}

KQDictionary PCFavoritesEntry::dictionaryRepresentation() const {
    KQDictionary d{{"name", name_},
                   {"actionType", actionType_},
                   {"bundleIdentifier", bundleIdentifier_},
                   {"contactIdentifier", property_.contactIdentifier},
                   {"key", property_.key},
                   {"identifier", property_.identifier},
                   {"value", property_.value}};
    // The key is left out when there is no label, so that reading the dictionary back gives no
    // label rather than an empty one.
    if (property_.label) d.set("label", *property_.label);
    return d;
}

std::shared_ptr<PCFavoritesEntry> PCFavoritesEntry::entryWithDictionaryRepresentation(const KQDictionary& d) {
    // These five must be strings or the whole entry is refused with null. The identifier,
    // bundleIdentifier and label are not checked here, so their absence does not refuse an entry.
    for (const char* key : {"name", "actionType", "contactIdentifier", "key", "value"})
        if (!d.get(key).isString()) return nullptr;
    PCContactProperty property{d.get("contactIdentifier").stringValue(), d.get("key").stringValue(),
                               d.get("identifier").stringValue(), d.get("value").stringValue(), std::nullopt};
    if (d.get("label").isString()) property.label = d.get("label").stringValue();
    return initWithNameProperty(d.get("name").stringValue(), std::move(property), d.get("actionType").stringValue(),
                                d.get("bundleIdentifier").stringValue());
}

namespace {
// Empty until a performer is installed, and installing an empty function removes it again. It sits
// outside State, so the reset hook leaves it alone.
PCFavoritesCallPerformer& callPerformer() {
    static PCFavoritesCallPerformer* performer = new PCFavoritesCallPerformer();
    return *performer;
}
}  // namespace

void PCFavoritesSetCallPerformer(PCFavoritesCallPerformer performer) { callPerformer() = std::move(performer); }

void PCFavoritesEntry::performActionWithCompletion(std::function<void(bool)> completion) const {
    {
        // The lock ends with this block, before the performer runs. The mutex is not recursive, so
        // a performer that asked for a preferred line with it still held would deadlock.
        std::lock_guard<std::mutex> lock(state().mutex);
        state().performed.push_back(actionType_ + " " + property_.value);
    }
    // Stays true for other action types and when no performer is installed; only a performer
    // returning false changes it.
    bool started = true;
    if ((actionType_ == PCActionTypeAudioCall || actionType_ == PCActionTypeVideoCall) && callPerformer())
        started = callPerformer()(*this);
    // Captures the completion and the result by value but not the entry, which may be gone by the
    // time the block runs.
    if (completion) KQQueue::global(KQQoS::Utility)->async([completion, started] { completion(started); });
}

// Name and label are left out, so an entry still equals its old self after a rename. An object of
// another class fails the cast and compares unequal.
bool PCFavoritesEntry::isEqual(const KQObject& other) const {
    auto* o = dynamic_cast<const PCFavoritesEntry*>(&other);
    return o && o->actionType_ == actionType_ && o->bundleIdentifier_ == bundleIdentifier_ &&
           o->property_.contactIdentifier == property_.contactIdentifier && o->property_.key == property_.key &&
           o->property_.identifier == property_.identifier && o->property_.value == property_.value;
}

std::string PCFavoritesEntry::description() const {
    return KQFormat("<PCFavoritesEntry %@ %@ %@>", name_, actionType_, property_.value);
}

std::vector<PCFavoritesEntryRef> PCFavoritesCopyEntries() {
    std::vector<PCFavoritesEntryRef> out;
    KQValue list = KQPlist::read(KQRoot::resolve(kFavoritesPath));
    // Keeps file order and skips what cannot be read: of three dictionaries whose second lacks
    // "value", the first and third are returned.
    for (const KQValue& v : list.arrayValue())
        if (auto entry = PCFavoritesEntry::entryWithDictionaryRepresentation(v.dictionaryValue())) out.push_back(entry);
    return out;
}

// Entries must not be null, since each is dereferenced. An empty vector writes an empty list.
bool PCFavoritesSaveEntries(const std::vector<PCFavoritesEntryRef>& entries, KQErrorRef* error) {
    KQArray list;
    for (const auto& e : entries) list.add(e->dictionaryRepresentation());
    std::string path = KQRoot::resolve(kFavoritesPath);
    std::error_code ec;
    // The error code keeps this call from throwing and is not looked at; the write below decides
    // success.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (!KQPlist::write(list, path, KQPlistFormat::Binary, std::nullopt, error)) return false;
    // Posted after the write has succeeded, so an observer that rereads the file on this notice
    // finds the new list.
    KQKelpra::post(PCFavoritesListChangedExternallyNotification);
    return true;
}

std::shared_ptr<PCDyadixManager> PCDyadixManager::initWithCallProviderManager(
    std::shared_ptr<WXCallProviderManager> manager) {
    auto made = std::shared_ptr<PCDyadixManager>(new PCDyadixManager());
    made->manager_ = std::move(manager);
    std::lock_guard<std::mutex> lock(state().mutex);
    ++state().dyadixMade;
    return made;
}

std::optional<std::string> PCDyadixManager::preferredLineForContactIdentifier(const std::string& contactIdentifier) const {
    std::lock_guard<std::mutex> lock(state().mutex);
    auto it = state().preferredLines.find(contactIdentifier);
    if (it == state().preferredLines.end()) return std::nullopt;
    // Returns a copy made under the lock, so a later change to the map does not affect the caller.
    return it->second;
}

void PCFavoritesTesting::setAuthorizationStatus(PCAuthorizationStatus status) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().status = status;
}

void PCFavoritesTesting::setContactSuggestionsEnabled(bool enabled) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().suggestions = enabled;
}

std::vector<std::string> PCFavoritesTesting::performedActions() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().performed;
}

void PCFavoritesTesting::setPreferredLine(const std::string& contactIdentifier, std::optional<std::string> accountUUID) {
    std::lock_guard<std::mutex> lock(state().mutex);
    // An empty string is stored as a line like any other; only nullopt removes the entry, and
    // removing an unknown contact does nothing.
    if (accountUUID) state().preferredLines[contactIdentifier] = *accountUUID;
    else state().preferredLines.erase(contactIdentifier);
}

size_t PCFavoritesTesting::dyadixManagersMade() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().dyadixMade;
}
