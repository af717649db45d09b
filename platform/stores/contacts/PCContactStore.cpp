/*
 * Keeps contacts in an SQLite file and answers fetches, counts and saves from it. A row holds a
 * whole contact as a property list, with its identifier and link beside it as columns. A fetch
 * loads the rows into memory if needed, joins linked records, filters, sorts or cuts a range, then
 * passes the visitor copies limited to the requested keys. A save writes its changes and a new
 * generation value in one transaction and posts change notices afterwards. Decoded rows are shared
 * within the process under that generation, and the test functions work on process-wide state that
 * holds pending faults and a fetch journal.
 */
#include "platform/stores/contacts/PCContactStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQUUID.h"
#include "platform/fs/KQRoot.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/stores/contacts/PCPhoneNumberMatching.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"

KQ_REGISTER_CLASS(PCContactFetchRequest)
KQ_REGISTER_CLASS(PCSaveRequest)
KQ_REGISTER_CLASS(PCContactStore)

// ---- predicates and requests ---------------------------------------------

PCContactPredicate PCContactPredicate::predicateForContactsWithIdentifiers(std::vector<std::string> identifiers) {
    // The factories set `kind` together with the fields that kind uses, and matches() looks at the
    // fields for that kind alone. A new kind needs a factory, a case in description() and a case
    // in matches().
    PCContactPredicate p;
    p.kind = Kind::Identifiers;
    p.identifiers = std::move(identifiers);
    return p;
}

PCContactPredicate PCContactPredicate::predicateForContactsWithLegacyIdentifier(int64_t legacyIdentifier) {
    PCContactPredicate p;
    p.kind = Kind::LegacyIdentifier;
    p.legacyIdentifier = legacyIdentifier;
    return p;
}

PCContactPredicate PCContactPredicate::predicateForContactsInRange(int64_t location, int64_t length) {
    // The numbers are positions in the sorted result, not record numbers or identifiers. They are
    // applied in enumerateContactsWithFetchRequestError, after filtering and sorting.
    PCContactPredicate p;
    p.kind = Kind::Range;
    p.location = location;
    p.length = length;
    return p;
}

PCContactPredicate PCContactPredicate::predicateForContactsMatchingEmailAddress(std::string address) {
    PCContactPredicate p;
    p.kind = Kind::EmailAddress;
    p.emailAddress = std::move(address);
    return p;
}

PCContactPredicate PCContactPredicate::predicateForContactsMatchingPhoneNumber(PCPhoneNumber number) {
    PCContactPredicate p;
    p.kind = Kind::PhoneNumber;
    p.phoneNumber = std::move(number);
    return p;
}

PCContactPredicate PCContactPredicate::predicateForContactsMatchingSocialProfile(PCSocialProfile profile) {
    PCContactPredicate p;
    p.kind = Kind::SocialProfile;
    p.socialProfile = std::move(profile);
    return p;
}

// The text goes into the fetch journal and into the not-found error, so a change of form shows in
// both. Identifiers "a" and "b" give "identifiers=a,b"; location 20 with length 10 gives
// "range=20+10".
std::string PCContactPredicate::description() const {
    switch (kind) {
    case Kind::EmailAddress:
        return "emailAddress=" + emailAddress;
    case Kind::PhoneNumber:
        return "phoneNumber=" + phoneNumber.stringValue;
    case Kind::SocialProfile:
        return "socialProfile=" + socialProfile.username.value_or("");
    case Kind::All:
        return "all";
    case Kind::Identifiers: {
        std::string text;
        for (const auto& id : identifiers) text += (text.empty() ? "" : ",") + id;
        return "identifiers=" + text;
    }
    case Kind::LegacyIdentifier:
        return KQFormat("legacyIdentifier=%lld", static_cast<long long>(legacyIdentifier));
    case Kind::Range:
        return KQFormat("range=%lld+%lld", static_cast<long long>(location), static_cast<long long>(length));
    }
    return "?";
}

std::shared_ptr<PCContactFetchRequest> PCContactFetchRequest::initWithKeysToFetch(std::vector<std::string> keys) {
    auto r = std::shared_ptr<PCContactFetchRequest>(new PCContactFetchRequest());
    r->keysToFetch_ = std::move(keys);
    return r;
}

// ---- the file ------------------------------------------------------------

namespace {

// Process-wide state behind PCContactStoreTesting. The mutex guards the other three fields, since
// stores on different threads may reach them at once.
struct TestState {
    std::mutex mutex;
    KQErrorRef failFetch;
    KQErrorRef failCount;
    std::vector<std::string> journal;
};

TestState& testState() {
    // Allocated once and left alive until the process ends, so code that runs during exit can
    // still use it. The first call also registers the reset hook.
    static TestState* state = [] {
        auto* made = new TestState();
        kq::detail::addTestResetHook([] { PCContactStoreTesting::reset(); });
        return made;
    }();
    return *state;
}

// Takes the pending error out under the lock, so an injected fault hits one call and the next goes
// ahead normally. The member pointer selects the slot: failFetch for fetches, failCount for both
// counting methods.
KQErrorRef takeFault(KQErrorRef TestState::*slot) {
    TestState& s = testState();
    std::lock_guard<std::mutex> lock(s.mutex);
    KQErrorRef e = std::move(s.*slot);
    s.*slot = nullptr;
    return e;
}

// A null handle gives "no database" in place of SQLite's own message.
KQErrorRef databaseError(sqlite3* db, const char* what) {
    return KQError::make(PCContactStoreErrorDomain, PCContactStoreErrorDatabase,
                         {{KQLocalizedDescriptionKey, KQFormat("%s: %s", what, db ? sqlite3_errmsg(db) : "no database")}});
}

// One statement, finalised on every path.
struct Statement {
    // Stays null when preparing fails, which the bool conversion reports; sqlite3_finalize does
    // nothing on null.
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    explicit operator bool() const { return stmt != nullptr; }
};

struct Record {
    std::shared_ptr<PCContact> contact;  // every key
    // The link column, with null read as an empty string. Grouping uses this value and not the
    // contact's own linkIdentifier, so a save has to write both alike.
    std::string link;
};

// Announces a change through KQKelpra and through the default notification center, so listeners on
// either one hear of it.
void postChange() {
    KQKelpra::post(PCDatabaseChangedByOtherProcessNotification);
    KQNotificationCenter::defaultCenter().postNotificationName(PCContactStoreDidChangeNotification);
}

}  // namespace

struct PCContactStore::Impl {
    sqlite3* db = nullptr;
    // load() accepts a match from 0 upwards, so -1 forces the first call to read the rows.
    int64_t loadedVersion = -1;
    // The list is immutable once published, because other store objects may hold the same one; a
    // reload swaps the pointer. It starts as an empty list, so it can be walked without a null
    // check.
    std::shared_ptr<const std::vector<Record>> records = std::make_shared<const std::vector<Record>>();  // store order

    ~Impl() {
        // SQLite can hand back a handle even when opening failed, and that handle must be closed
        // too.
        if (db) sqlite3_close_v2(db);
    }

    bool open(KQErrorRef* error) {
        // An older layout kept the database in another folder of the library.
        const std::string path = KQRoot::moveOlderLayoutOnce(
            KQRoot::resolve(PCContactStorePath),
            {KQRoot::resolve("/var/owner/Library"), 2, [](const std::string& name) { return name == "Contacts.sqlitedb"; }});
        // SQLite creates the file but not its folder. A failure to make the folder is left to show
        // up as the open error below.
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            if (error) *error = databaseError(db, "open");
            return false;
        }
        // Waits up to five seconds for another connection's lock before a statement fails as busy.
        sqlite3_busy_timeout(db, 5000);
        // AUTOINCREMENT gives new rows rising positions that are not reused after deletes, so
        // ordering by position is the order of first insertion. WAL lets readers go on while
        // another connection writes. IF NOT EXISTS leaves the tables of an existing file as they
        // are.
        const char* schema =
            "PRAGMA journal_mode=WAL;"
            "CREATE TABLE IF NOT EXISTS records (position INTEGER PRIMARY KEY AUTOINCREMENT, "
            "identifier TEXT UNIQUE NOT NULL, link TEXT, data BLOB NOT NULL);"
            "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT);";
        if (sqlite3_exec(db, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
            if (error) *error = databaseError(db, "schema");
            return false;
        }
        return true;
    }

    // Re-reads the records when any connection changed the file since. A new
    // store object takes the process's last decoded snapshot when the file's
    // generation (a fresh random value written by every save) still matches,
    // so short-lived store objects do not decode every record each.
    bool load(KQErrorRef* error) {
        Statement version(db, "PRAGMA data_version");
        int64_t now = -2;
        // This number has meaning within one connection, so it is kept per store object. Between
        // store objects the generation does the comparing.
        if (version && sqlite3_step(version.stmt) == SQLITE_ROW) now = sqlite3_column_int64(version.stmt, 0);
        if (now == loadedVersion && now >= 0) return true;
        // One read transaction: the generation labels exactly the rows read.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        const bool ok = loadRecords(error);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // Recorded on success alone, so a failed read is tried again at the next call.
        if (ok) loadedVersion = now;
        return ok;
    }

    // The last list decoded in this process, whichever store object decoded it. There is room for
    // one; a store that resolves to another path replaces it.
    struct Snapshot {
        std::mutex mutex;
        std::string path;
        std::string generation;
        std::shared_ptr<const std::vector<Record>> records;
    };
    static Snapshot& snapshot() {
        static Snapshot s;
        return s;
    }

    bool loadRecords(KQErrorRef* error) {
        // A file without a generation row leaves this empty, and then the snapshot is neither used
        // nor filled, because nothing would tell one state of the file from the next.
        std::string generation;
        {
            Statement select(db, "SELECT value FROM meta WHERE key = 'generation'");
            if (select && sqlite3_step(select.stmt) == SQLITE_ROW && sqlite3_column_text(select.stmt, 0))
                generation = reinterpret_cast<const char*>(sqlite3_column_text(select.stmt, 0));
        }
        const std::string path = KQRoot::resolve(PCContactStorePath);
        auto& shared = snapshot();
        if (!generation.empty()) {
            std::lock_guard lock(shared.mutex);
            // The path has to match as well, which ties the snapshot to one file and not just to
            // one label.
            if (shared.records && shared.path == path && shared.generation == generation) {
                records = shared.records;
                return true;
            }
        }
        // Position order becomes the store order that grouping and unsorted fetches depend on.
        Statement select(db, "SELECT identifier, link, data FROM records ORDER BY position");
        if (!select) {
            if (error) *error = databaseError(db, "select");
            return false;
        }
        std::vector<Record> loaded;
        int rc;
        while ((rc = sqlite3_step(select.stmt)) == SQLITE_ROW) {
            // The pointer belongs to the statement and is invalid after the next step, so the blob
            // is copied before it is decoded.
            const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(select.stmt, 2));
            const KQData data(bytes, bytes + sqlite3_column_bytes(select.stmt, 2));
            const KQValue value = KQPlist::valueFromData(data);
            if (!value.isDictionary()) continue;  // a damaged row is skipped, not fatal
            Record r;
            r.contact = PCContact::contactWithDictionaryRepresentation(value.dictionaryValue());
            const unsigned char* link = sqlite3_column_text(select.stmt, 1);
            r.link = link ? reinterpret_cast<const char*>(link) : "";
            loaded.push_back(std::move(r));
        }
        // The loop also ends on an error. Publishing then would pass off a cut-short list as the
        // full one, so `records` keeps its earlier content.
        if (rc != SQLITE_DONE) {
            if (error) *error = databaseError(db, "read");
            return false;
        }
        records = std::make_shared<const std::vector<Record>>(std::move(loaded));
        // Decoding ran without this lock, so two stores may decode the same rows at once; the
        // later one simply replaces the snapshot.
        if (!generation.empty()) {
            std::lock_guard lock(shared.mutex);
            shared.path = path;
            shared.generation = generation;
            shared.records = records;
        }
        return true;
    }

    struct Unified {
        std::shared_ptr<PCContact> contact;  // every key
        // These point into the vector held by `records` and are valid while that vector lives. The
        // fetch turns them into shared contact pointers before it calls the visitor.
        std::vector<const Record*> members;  // empty for a lone record
    };

    // Suggested records only for a store opened to include suggestions.
    std::vector<const Record*> visibleRecords(bool suggestions) const {
        std::vector<const Record*> out;
        for (const auto& r : *records)
            if (suggestions || !r.contact->isSuggested()) out.push_back(&r);
        return out;
    }

    // Joins records by link while keeping store order: a group stands where its first visible
    // member was. With A linked to L, B unlinked and C linked to L, the result is the group {A, C}
    // followed by B.
    std::vector<Unified> unified(bool suggestions) const {
        std::vector<Unified> out;
        std::map<std::string, size_t> byLink;
        for (const Record* record : visibleRecords(suggestions)) {
            const Record& r = *record;
            if (r.link.empty()) {
                out.push_back({r.contact, {}});
                continue;
            }
            // `out.size()` is the index the new group is about to get, so the push for a fresh
            // link must come straight after, before anything else is added to `out`.
            auto [it, fresh] = byLink.emplace(r.link, out.size());
            if (fresh) out.push_back({nullptr, {}});
            out[it->second].members.push_back(&r);
        }
        for (auto& u : out) {
            if (u.members.empty()) continue;
            // Starts with the first member in store order. A record flagged isPreferredForName
            // takes its place, and if several are flagged the last one wins.
            const Record* base = u.members.front();
            for (const Record* m : u.members)
                if (m->contact->isPreferredForName()) base = m;
            // Works on a copy because the record's contact may be shared with other stores through
            // the snapshot. The copy takes the link as its identifier, so a raw record's own
            // identifier is found through the member list in matches().
            auto copy = base->contact->mutableCopy();
            copy->setIdentifier(base->link);
            copy->setLinkIdentifier(base->link);
            u.contact = copy;
        }
        return out;
    }
};

namespace {

// Family name, then given name, in the order of the user's language (case
// ignored); the identifier keeps equal names in one order every time.
bool sortsBefore(const PCContact& a, const PCContact& b) {
    // A missing name compares as empty text. The getters raise for keys that were not fetched, so
    // this needs full contacts and has to run before copyWithKeys.
    if (const int byFamily = KQLocalizedCaseInsensitiveCompare(a.familyName().value_or(""), b.familyName().value_or(""))) return byFamily < 0;
    if (const int byGiven = KQLocalizedCaseInsensitiveCompare(a.givenName().value_or(""), b.givenName().value_or(""))) return byGiven < 0;
    return a.identifier() < b.identifier();
}

bool matches(const PCContactPredicate& p, const PCContact& contact, const std::vector<PCContactRef>& members) {
    switch (p.kind) {
    case PCContactPredicate::Kind::All:
    case PCContactPredicate::Kind::Range:
        // A range lets each contact through at this stage; the cut is made by position once the
        // candidates are sorted.
        return true;
    case PCContactPredicate::Kind::Identifiers: {
        auto wanted = [&](const std::string& id) {
            return std::find(p.identifiers.begin(), p.identifiers.end(), id) != p.identifiers.end();
        };
        // A unified contact is found by its link identifier or, through the next line, by the
        // identifier of a raw record in it.
        if (wanted(contact.identifier())) return true;
        return std::any_of(members.begin(), members.end(), [&](const auto& m) { return wanted(m->identifier()); });
    }
    case PCContactPredicate::Kind::LegacyIdentifier:
        // The unified copy carries the legacy identifier of just one record. For a group the
        // members are asked instead, which covers that record too.
        if (members.empty()) return contact.legacyIdentifier() == p.legacyIdentifier;
        return std::any_of(members.begin(), members.end(),
                           [&](const auto& m) { return m->legacyIdentifier() == p.legacyIdentifier; });
    case PCContactPredicate::Kind::EmailAddress:
    case PCContactPredicate::Kind::PhoneNumber:
    case PCContactPredicate::Kind::SocialProfile: {
        // A group matches if one of its members does, even when the record chosen as its base
        // lacks the value. E-mail addresses are compared exactly, so upper and lower case differ,
        // while phone numbers go through PCPhoneNumberIsLike.
        auto holds = [&](const PCContact& c) {
            if (p.kind == PCContactPredicate::Kind::EmailAddress)
                return std::any_of(c.emailAddresses().begin(), c.emailAddresses().end(),
                                   [&](const auto& e) { return e.value == p.emailAddress; });
            if (p.kind == PCContactPredicate::Kind::PhoneNumber)
                return std::any_of(c.phoneNumbers().begin(), c.phoneNumbers().end(),
                                   [&](const auto& e) { return PCPhoneNumberIsLike(e.value, p.phoneNumber); });
            // A predicate without a service accepts a profile on whichever service it is. A
            // predicate without a username matches profiles that have none.
            return std::any_of(c.socialProfiles().begin(), c.socialProfiles().end(), [&](const auto& e) {
                return e.value.username == p.socialProfile.username &&
                       (!p.socialProfile.service || e.value.service == p.socialProfile.service);
            });
        };
        if (holds(contact)) return true;
        return std::any_of(members.begin(), members.end(), [&](const auto& m) { return holds(*m); });
    }
    }
    return false;
}

// Called before the fault check and the load, so failed fetches are listed too. Asking for
// givenName and note with no predicate gives a line that starts with "keys=givenName,note
// predicate=all".
void journal(const PCContactFetchRequest& request) {
    std::string keys;
    for (const auto& k : request.keysToFetch()) keys += (keys.empty() ? "" : ",") + k;
    TestState& s = testState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.journal.push_back(KQFormat("keys=%@ predicate=%@ sort=%d unify=%d", keys,
                                 request.predicate() ? request.predicate()->description() : std::string("all"),
                                 int(request.sortOrder()), int(request.unifyResults())));
}

}  // namespace

std::shared_ptr<PCContactStore> PCContactStore::init() {
    // Called for its side effect: the reset hook is registered by the time the first store exists.
    testState();
    auto store = std::shared_ptr<PCContactStore>(new PCContactStore());
    store->impl_ = std::make_unique<Impl>();
    // Callers see a failed open as null, without the reason.
    if (!store->impl_->open(nullptr)) return nullptr;
    return store;
}

std::shared_ptr<PCContactStore> PCContactStore::initWithOptions(uint64_t options) {
    auto store = init();
    if (store) store->options_ = options;
    return store;
}

// Defined here because Impl is complete at this point; the owning pointer cannot delete an
// incomplete type.
PCContactStore::~PCContactStore() = default;

bool PCContactStore::enumerateContactsWithFetchRequestError(const PCContactFetchRequestRef& request, KQErrorRef* error,
                                                            const Visitor& visitor) {
    // Cleared first, so an error left from an earlier call is not taken for this one's. A null
    // request returns false and leaves the error null.
    if (error) *error = nullptr;
    if (!request) return false;
    journal(*request);
    if (KQErrorRef fault = takeFault(&TestState::failFetch)) {
        if (error) *error = fault;
        return false;
    }
    if (!impl_->load(error)) return false;
    // The set also drops keys that were asked for twice.
    const std::set<std::string> keys(request->keysToFetch().begin(), request->keysToFetch().end());

    // Holds shared pointers and not Record pointers, so if the visitor calls back into this store
    // and causes a reload, the contacts still to come stay alive.
    struct Candidate {
        std::shared_ptr<PCContact> full;
        std::vector<PCContactRef> members;
    };
    std::vector<Candidate> candidates;
    if (request->unifyResults()) {
        for (const auto& u : impl_->unified(includesSuggestions())) {
            Candidate c{u.contact, {}};
            for (const Record* m : u.members) c.members.push_back(m->contact);
            candidates.push_back(std::move(c));
        }
    } else {
        // Member lists stay empty here, so predicates look at the raw record alone and isUnified()
        // is false for what the visitor gets.
        for (const Record* r : impl_->visibleRecords(includesSuggestions())) candidates.push_back({r->contact, {}});
    }
    const PCContactPredicate predicate = request->predicate().value_or(PCContactPredicate{});
    // Filtering and sorting work on full contacts and copyWithKeys comes last, because a predicate
    // or the sort may need a property the caller did not ask for.
    std::erase_if(candidates, [&](const Candidate& c) { return !matches(predicate, *c.full, c.members); });

    const bool ranged = predicate.kind == PCContactPredicate::Kind::Range;
    // A range needs a fixed order for its positions to mean the same from call to call, so it
    // sorts even when the request asks for no order.
    if (ranged || request->sortOrder() != PCContactSortOrder::None)
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return sortsBefore(*a.full, *b.full); });
    size_t begin = 0, end = candidates.size();
    if (ranged) {
        // With 12 candidates, location 10 and length 5 give begin 10 and end 12. Location 20 gives
        // 12 for both, an empty range, and a negative length counts as 0.
        begin = size_t(std::clamp<int64_t>(predicate.location, 0, int64_t(candidates.size())));
        end = size_t(std::clamp<int64_t>(predicate.location + std::max<int64_t>(predicate.length, 0), int64_t(begin),
                                         int64_t(candidates.size())));
    }
    for (size_t i = begin; i < end; ++i) {
        // The visitor gets a copy, so the record in the shared list is left as it was and keeps
        // its full key set.
        auto contact = candidates[i].full->copyWithKeys(keys);
        std::vector<PCContactRef> linked;
        for (const auto& m : candidates[i].members) linked.push_back(m->copyWithKeys(keys));
        contact->setLinkedContacts(std::move(linked));
        bool stop = false;
        visitor(contact, &stop);
        // Stopping early is not a failure; the method still returns true.
        if (stop) break;
    }
    return true;
}

std::optional<std::vector<PCContactRef>> PCContactStore::unifiedContactsMatchingPredicateKeysToFetchError(
    const PCContactPredicate& predicate, const std::vector<std::string>& keys, KQErrorRef* error) {
    auto request = PCContactFetchRequest::initWithKeysToFetch(keys);
    request->setPredicate(predicate);
    std::vector<PCContactRef> found;
    if (!enumerateContactsWithFetchRequestError(request, error, [&](const PCContactRef& c, bool*) { found.push_back(c); }))
        return std::nullopt;
    // No match is reported as an error with no value, so a caller does not have to handle an empty
    // list. A failed enumeration has already returned above with its own error.
    if (found.empty()) {
        if (error)
            *error = KQError::errorWithDomain(PCContactStoreErrorDomain, PCContactStoreErrorRecordDoesNotExist,
                                              {{"predicate", predicate.description()}});
        return std::nullopt;
    }
    return found;
}

std::optional<int64_t> PCContactStore::unifiedContactCountWithError(KQErrorRef* error) {
    if (error) *error = nullptr;
    if (KQErrorRef fault = takeFault(&TestState::failCount)) {
        if (error) *error = fault;
        return std::nullopt;
    }
    if (!impl_->load(error)) return std::nullopt;
    // Counts a link group once: three records under one link and two without a link give 3.
    return int64_t(impl_->unified(includesSuggestions()).size());
}

std::optional<int64_t> PCContactStore::contactCountForFetchRequestError(const PCContactFetchRequestRef& request,
                                                                        KQErrorRef* error) {
    if (error) *error = nullptr;
    if (KQErrorRef fault = takeFault(&TestState::failCount)) {
        if (error) *error = fault;
        return std::nullopt;
    }
    int64_t n = 0;
    auto counting = PCContactFetchRequest::initWithKeysToFetch({});
    // A null request counts unified contacts with no predicate.
    counting->setPredicate(request ? request->predicate() : std::nullopt);
    counting->setUnifyResults(request ? request->unifyResults() : true);
    if (!impl_->load(error)) return std::nullopt;
    // Counting goes around the fetch journal: it is not a fetch of records.
    const bool unify = counting->unifyResults();
    // With no predicate to apply, the list sizes are the answer, without sorting or copying
    // contacts.
    if (unify) n = int64_t(impl_->unified(includesSuggestions()).size());
    else n = int64_t(impl_->visibleRecords(includesSuggestions()).size());
    if (counting->predicate() && counting->predicate()->kind != PCContactPredicate::Kind::All) {
        n = 0;
        KQErrorRef ignored;
        auto keyed = PCContactFetchRequest::initWithKeysToFetch(std::vector<std::string>(PCContactAllKeys().begin(),
                                                                                         PCContactAllKeys().end()));
        keyed->setPredicate(counting->predicate());
        keyed->setUnifyResults(unify);
        enumerateContactsWithFetchRequestError(keyed, &ignored, [&](const PCContactRef&, bool*) { ++n; });
    }
    return n;
}

std::optional<std::string> PCContactStore::meContactIdentifier(KQErrorRef* error) {
    if (error) *error = nullptr;
    Statement select(impl_->db, "SELECT value FROM meta WHERE key = 'me'");
    if (!select) {
        if (error) *error = databaseError(impl_->db, "me");
        return std::nullopt;
    }
    // With no such row the result is empty and the error stays null, unlike the failed prepare
    // above. The row is read from the file at each call and is not part of the records snapshot.
    if (sqlite3_step(select.stmt) != SQLITE_ROW) return std::nullopt;
    const unsigned char* text = sqlite3_column_text(select.stmt, 0);
    return text ? std::optional<std::string>(reinterpret_cast<const char*>(text)) : std::nullopt;
}

namespace {

// Serves adds and updates alike, because the identifier decides. A known one has its row rewritten
// in place and keeps its position, and with it its place in store order; an unknown one is added
// at the end.
bool writeRecord(sqlite3* db, const PCContact& contact, const std::string& link) {
    auto data = KQPlist::dataFromValue(contact.dictionaryRepresentation(), KQPlistFormat::Binary);
    if (!data) return false;
    Statement upsert(db,
                     "INSERT INTO records (identifier, link, data) VALUES (?1, ?2, ?3) "
                     "ON CONFLICT(identifier) DO UPDATE SET link = ?2, data = ?3");
    if (!upsert) return false;
    sqlite3_bind_text(upsert.stmt, 1, contact.identifier().c_str(), -1, SQLITE_TRANSIENT);
    // An empty link is stored as null, and loadRecords turns null back into an empty string.
    if (link.empty()) sqlite3_bind_null(upsert.stmt, 2);
    else sqlite3_bind_text(upsert.stmt, 2, link.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(upsert.stmt, 3, data->data(), int(data->size()), SQLITE_TRANSIENT);
    return sqlite3_step(upsert.stmt) == SQLITE_DONE;
}

// Labels the file's contents anew, so no process reuses a snapshot of the old ones.
bool newGeneration(sqlite3* db) {
    // Called inside the save's transaction after the row changes, so rows and label become visible
    // together. Outside it, another store could pair the old label with new rows.
    Statement write(db, "INSERT OR REPLACE INTO meta (key, value) VALUES ('generation', ?1)");
    if (!write) return false;
    const std::string generation = KQUUID::random().UUIDString();
    sqlite3_bind_text(write.stmt, 1, generation.c_str(), -1, SQLITE_TRANSIENT);
    return sqlite3_step(write.stmt) == SQLITE_DONE;
}

// Runs `work` inside one transaction; everything or nothing is written.
bool inTransaction(sqlite3* db, const std::function<bool()>& work) {
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
    // not after part of the work is done.
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    if (!work()) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The beginning and finished notices frame a save of more than one record, and the finished one
// goes out even if the save failed, so a listener waiting for it is not left hanging. The change
// notice is posted for a successful save alone, after its commit.
void announce(size_t records, const std::function<bool()>& save) {
    const bool multi = records > 1;
    if (multi) KQKelpra::post(PCSyncClientBeginningMultiSaveNotification);
    const bool saved = save();
    if (multi) KQKelpra::post(PCSyncClientFinishedMultiSaveNotification);
    if (saved) postChange();
}

}  // namespace

bool PCContactStore::executeSaveRequestError(const std::shared_ptr<PCSaveRequest>& request, KQErrorRef* error) {
    if (error) *error = nullptr;
    if (!request) return false;
    // announce() returns nothing, so the lambda leaves the result here as well as returning it.
    bool ok = false;
    sqlite3* db = impl_->db;
    announce(request->recordCount(), [&] {
        ok = inTransaction(db, [&] {
            // Adds run first, then updates, then deletes, so an identifier that is both added and
            // deleted in one request ends up absent. A false from here makes inTransaction roll
            // back what was already written.
            for (const auto& c : request->added_)
                if (!writeRecord(db, *c, c->linkIdentifier().value_or(""))) return false;
            for (const auto& c : request->updated_)
                if (!writeRecord(db, *c, c->linkIdentifier().value_or(""))) return false;
            for (const auto& id : request->deleted_) {
                Statement del(db, "DELETE FROM records WHERE identifier = ?1");
                if (!del) return false;
                sqlite3_bind_text(del.stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(del.stmt) != SQLITE_DONE) return false;
            }
            // A request with no records also gets here, so it renews the generation and is
            // announced as a change.
            return newGeneration(db);
        });
        return ok;
    });
    if (!ok && error) *error = databaseError(db, "save");
    return ok;
}

// ---- test face -----------------------------------------------------------

void PCContactStoreTesting::seedContacts(const std::vector<PCMutableContactRef>& contacts) {
    // Goes through an ordinary save, so seeding renews the generation and posts the same notices
    // as other saves. Contacts already in the file stay unless a seeded one has the same
    // identifier.
    auto store = PCContactStore::init();
    if (!store) return;
    auto request = PCSaveRequest::init();
    for (const auto& c : contacts) request->addContact(c);
    store->executeSaveRequestError(request, nullptr);
}

void PCContactStoreTesting::linkContacts(const std::vector<std::string>& identifiers, const std::string& linkIdentifier,
                                         std::optional<std::string> preferredForImage,
                                         std::optional<std::string> preferredForName) {
    auto store = PCContactStore::init();
    if (!store) return;
    auto request = PCSaveRequest::init();
    // The save below rewrites the whole row, so the copies need every key and not just those for
    // linking.
    auto fetch = PCContactFetchRequest::initWithKeysToFetch(
        std::vector<std::string>(PCContactAllKeys().begin(), PCContactAllKeys().end()));
    fetch->setPredicate(PCContactPredicate::predicateForContactsWithIdentifiers(identifiers));
    // Raw records are needed here: a unified contact has the link as its identifier, and saving it
    // would write a row of its own instead of updating the members.
    fetch->setUnifyResults(false);
    std::vector<PCMutableContactRef> linked;
    KQErrorRef ignored;
    store->enumerateContactsWithFetchRequestError(fetch, &ignored, [&](const PCContactRef& c, bool*) {
        auto m = c->mutableCopy();
        m->setLinkIdentifier(linkIdentifier);
        // The flag is set afresh for each record. Without a preferred identifier it becomes false,
        // so linking again clears an earlier choice.
        m->setIsPreferredForImage(preferredForImage && *preferredForImage == c->identifier());
        m->setIsPreferredForName(preferredForName && *preferredForName == c->identifier());
        request->updateContact(m);
    });
    {
        // Seeding is not a fetch of the code under test.
        std::lock_guard<std::mutex> lock(testState().mutex);
        // The fetch adds its journal entry before it can fail, so the last entry is the one to
        // take out.
        if (!testState().journal.empty()) testState().journal.pop_back();
    }
    store->executeSaveRequestError(request, nullptr);
}

void PCContactStoreTesting::setMeContact(std::optional<std::string> identifier) {
    auto store = PCContactStore::init();
    if (!store) return;
    // Writes the meta table directly, with no new generation and no notice. The snapshot holds
    // records alone and meContactIdentifier reads this row from the file, so neither depends on
    // the generation here.
    Statement write(store->impl_->db, identifier ? "INSERT OR REPLACE INTO meta (key, value) VALUES ('me', ?1)"
                                                 : "DELETE FROM meta WHERE key = 'me'");
    if (identifier) sqlite3_bind_text(write.stmt, 1, identifier->c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(write.stmt);
}

void PCContactStoreTesting::failNextFetch(KQErrorRef error) {
    // The error stays armed until a fetch takes it; setting another before then replaces it, and
    // setting null disarms it.
    std::lock_guard<std::mutex> lock(testState().mutex);
    testState().failFetch = std::move(error);
}

void PCContactStoreTesting::failNextCount(KQErrorRef error) {
    // Whichever of the two counting methods runs next consumes it.
    std::lock_guard<std::mutex> lock(testState().mutex);
    testState().failCount = std::move(error);
}

std::vector<std::string> PCContactStoreTesting::fetchJournal() {
    // The caller gets a copy made under the lock, so later fetches do not alter the list it holds.
    std::lock_guard<std::mutex> lock(testState().mutex);
    return testState().journal;
}

void PCContactStoreTesting::postFavoritesChanged() { KQKelpra::post(PCFavoritesListChangedExternallyNotification); }

void PCContactStoreTesting::reset() {
    // Clears pending faults and the journal. The database is left alone, so seeded contacts and
    // the 'me' row remain.
    std::lock_guard<std::mutex> lock(testState().mutex);
    testState().failFetch = nullptr;
    testState().failCount = nullptr;
    testState().journal.clear();
}
