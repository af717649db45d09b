/*
 * Keeps a SQLite record of the guid and hash of synced contacts, so that a diff can compare it
 * with the contacts now in the store. ZNTContactsReality walks the store and wraps contacts as
 * sync objects, while ZNTContactsShadow reads and writes the saved rows, and
 * ZNTContactsSyncManager creates both sides on first use. Shadow work runs on one database queue,
 * which opens the file when an operation needs it and closes it after an idle period. A mark and
 * sweep pass finds leftover rows: clear the marks, mark each guid that is seen, then sweep the
 * unmarked ones.
 */
#include "contacts-sync/ZNTContactsDiff.h"

#include <sqlite3.h>

#include <algorithm>

#include "contacts-sync/ZNTContactsInterface.h"
#include "contacts-sync/ZNTDatabaseFileManager.h"
#include "contacts-sync/ZNTLog.h"
#include "contacts-sync/ZNTPBSyncObject.h"
#include "platform/core/KQDate.h"
#include "platform/dispatch/KQClock.h"
#include "platform/fs/KQRoot.h"
#include "platform/launch/KQOSTransaction.h"

KQ_REGISTER_CLASS(ZNTContactsDiffObject)
KQ_REGISTER_CLASS(ZNTContactsShadow)
KQ_REGISTER_CLASS(ZNTContactsReality)
KQ_REGISTER_CLASS(ZNTSyncManager)
KQ_REGISTER_CLASS(ZNTContactsSyncManager)

namespace {

// Indexed by the slot enum, so the order here must match it: _prepareStatements compiles entry n
// into statements_[n], and callers pick a statement by slot name. The parameter order differs
// between statements: the update takes the hash first, the insert takes the guid first.
const char* const kStatements[ZNTContactsShadow::SlotCount] = {
    "update KDSyncState set hash = ? where guid = ?;",
    "insert into KDSyncState (guid, hash) values( ?, ? );",
    "delete from KDSyncState where guid = ?;",
    "select hash from KDSyncState where guid = ?;",
    "select guid from KDSyncState;",
    "select count() from KDSyncState;",
    "update KDSyncState set mark = NULL;",
    "update KDSyncState set mark = 1 where guid = ?;",
    "select guid from KDSyncState where mark is null;",
    "select count() from KDSyncState where mark is null;",
};

// The key and hash value of either side's objects; none for any other object.
bool keyAndHash(const ZNTDiffableObject& object, ZNTContactsPortableKeyRef* key, uint64_t* hash) {
    // The outputs are written only when the result is true, so callers must test it before they
    // use the key or hash.
    if (auto* reality = dynamic_cast<const ZNTContactsSyncObject*>(&object)) {
        *key = reality->portableKey();
        *hash = reality->hashVal();
        return true;
    }
    if (auto* entry = dynamic_cast<const ZNTContactsDiffObject*>(&object)) {
        *key = entry->portableKey();
        *hash = entry->hashVal();
        return true;
    }
    return false;
}

void bindText(sqlite3_stmt* statement, int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the string may be a temporary that is
    // gone before the statement is stepped.
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

// ZNTContactsDiffObject

std::shared_ptr<ZNTContactsDiffObject> ZNTContactsDiffObject::initWithKeyHash(ZNTContactsPortableKeyRef key,
                                                                              uint64_t hash) {
    auto object = std::shared_ptr<ZNTContactsDiffObject>(new ZNTContactsDiffObject());
    // A missing key becomes a key made without a guid, because matches, description and the
    // protobuf code dereference portableKey_ without a null check.
    object->portableKey_ = key ? std::move(key) : ZNTContactsPortableKey::initWithGuid(std::nullopt);
    object->hashVal_ = hash;
    return object;
}

// True only if both hash and key agree, whichever side the other object comes from. The same guid
// with another hash is therefore no match, and neither is an object of an unknown type.
bool ZNTContactsDiffObject::matches(const ZNTDiffableObject& other) const {
    ZNTContactsPortableKeyRef key;
    uint64_t hash = 0;
    return keyAndHash(other, &key, &hash) && hash == hashVal_ && key && key->isEqualPortableKey(*portableKey_);
}

// A shadow entry holds no contact fields, only guid and hash, so the one message it can produce is
// a delete record that carries the guid. The options are ignored.
std::optional<KQData> ZNTContactsDiffObject::createProtobufWithOptions(const KQDictionary&) {
    auto envelope = ZNTPBSyncObject::init();
    auto record = ZNTPBKDDeleteObject::init();
    record->setGuid(portableKey_->guid());
    envelope->setKdDeleteObject(record);
    return finishEnvelope(*envelope);
}

std::string ZNTContactsDiffObject::description() const {
    return "<ZNTContactsDiffObject:" + portableKey_->guid() + ":" + std::to_string(hashVal_) + ">";
}

// ZNTContactsShadow

std::shared_ptr<ZNTContactsShadow> ZNTContactsShadow::instance() {
    // Initialisation of a local static is thread-safe, so concurrent first callers get the same
    // object.
    static const auto shared = init();
    return shared;
}

std::shared_ptr<ZNTContactsShadow> ZNTContactsShadow::init() {
    auto shadow = std::shared_ptr<ZNTContactsShadow>(new ZNTContactsShadow());
    shadow->dbQueue_ = KQQueue::serial("ZNTContactsShadow");
    return shadow;
}

// Queued operations hold a strong reference, so none can be pending here. The timer handler holds
// only a weak one, so its timer is cancelled here.
ZNTContactsShadow::~ZNTContactsShadow() {
    if (idleTimer_) idleTimer_->cancel();
    if (db_) _closeDb();
}

void ZNTContactsShadow::_openDb() {
    KQ_ASSERT_ON_QUEUE(dbQueue_);
    // No pairing directory: SQLite makes a private temporary database of the empty name.
    const auto path = ZNTDatabaseFileManager::syncStateDBPathFor(ZNTContactsShadowFileName);
    const std::string file = path ? KQRoot::resolve(*path) : std::string();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and that handle carries the
        // error text. It is null only when memory for it could not be allocated.
        KQLogError(ZNTPhoneLog(), "Error opening shadow db: %{public}s", db ? sqlite3_errmsg(db) : "out of memory");
        // The failed handle stays until the idle close, so operations in between change nothing.
        db_ = db;
        return;
    }
    db_ = db;
    // The tables must exist before the statements are prepared, since SQLite resolves table and
    // column names while preparing.
    _createDb();
    _prepareStatements();
}

void ZNTContactsShadow::_closeDb() {
    auto transaction = KQOSTransaction::create("_closeDb");
    // Statements go first: sqlite3_close refuses with SQLITE_BUSY while any prepared statement is
    // still open. Clearing the slots also stops later operations from using finalized statements.
    for (auto& statement : statements_) {
        if (statement) sqlite3_finalize(statement);
        statement = nullptr;
    }
    const int rc = sqlite3_close(db_);
    if (rc != SQLITE_OK) KQLogError(ZNTPhoneLog(), "Error closing SQLite db: %d", rc);
    db_ = nullptr;
}

void ZNTContactsShadow::_execSql(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        KQLogError(ZNTPhoneLog(), "SQL Exec error: %{public}s", message ? message : sqlite3_errmsg(db_));
    }
    // The message is allocated by SQLite and must be released with its own free, which accepts
    // null.
    sqlite3_free(message);
}

// A new database reports 0, and a failed read also gives 0, so _createDb treats both as a schema
// that is not yet set up.
int64_t ZNTContactsShadow::_userSchema() {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "pragma user_version;", -1, &statement, nullptr) != SQLITE_OK) {
        KQLogError(ZNTPhoneLog(), "Sqlite statement prepare failed for user schema fetch");
        return 0;
    }
    const int64_t version = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_finalize(statement);
    return version;
}

void ZNTContactsShadow::_createDb() {
    _execSql("PRAGMA journal_mode=WAL;");
    // The version is set as the last step below, so a nonzero value means the setup statements
    // have already been run on this file and they are skipped.
    if (_userSchema() != 0) return;
    _execSql("create table if not exists KDSyncState (guid TEXT, hash INT);");
    _execSql("create unique index if not exists KDGUIDIndex on KDSyncState (guid);");
    _execSql("alter table KDSyncState add column mark int;");
    _execSql("pragma user_version=1;");
}

void ZNTContactsShadow::_prepareStatements() {
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (sqlite3_prepare_v2(db_, kStatements[slot], -1, &statements_[slot], nullptr) != SQLITE_OK) {
            // Preparation stops at the first failure. Users of a slot check it for null before
            // they step it, so an unprepared statement means that work is skipped.
            KQLogError(ZNTPhoneLog(), "Sqlite statement prepare failed for \"%{public}s\"", kStatements[slot]);
            statements_[slot] = nullptr;
            return;
        }
    }
}

// Sets only the flag; an armed timer keeps running and is dealt with when it fires.
void ZNTContactsShadow::_stopIdleTimer_LOCKED() { operationRunning_ = true; }

// One timer per connection: an operation only moves the idle deadline, and a
// fire before that deadline re-arms for the rest, so busy diffs pay no timer
// traffic per operation.
void ZNTContactsShadow::_startIdleTimer() {
    operationRunning_ = false;
    idleDeadline_ = KQClock::now(KQClockKind::Uptime) + ZNTContactsShadowIdleSeconds;
    if (idleTimer_) return;
    idleTimer_ = KQTimerSource::create(dbQueue_, KQClockKind::Uptime, ZNTContactsShadowIdleSeconds, 0, 0);
    // The shadow owns the timer and the timer owns its handler, so a strong reference here would
    // form a cycle and keep the shadow alive.
    std::weak_ptr<ZNTContactsShadow> weak = kq::weakSelf(this);
    idleTimer_->setEventHandler([weak] {
        auto self = weak.lock();
        if (!self) return;
        const double left = self->idleDeadline_ - KQClock::now(KQClockKind::Uptime);
        if (self->operationRunning_ || left > 0) {
            self->idleTimer_->setTimer(std::max(left, 0.0), 0, 0);
            return;
        }
        // Dropping the timer lets the next operation, which reopens the database, create a new
        // one.
        self->idleTimer_->cancel();
        self->idleTimer_.reset();
        if (!self->db_) return;
        KQLogDefault(ZNTPhoneLog(), "shadow idleTimer fired on instance <%p>", static_cast<const void*>(self.get()));
        self->_closeDb();
    });
    idleTimer_->resume();
}

// Every database operation passes through here, on the queue. Opening on demand means that a body
// can run after an idle close without noticing it, but it must still cope with a failed open,
// which leaves null statements.
void ZNTContactsShadow::_doOpWhileOnQueue(const std::function<void()>& body) {
    _stopIdleTimer_LOCKED();
    if (!db_) _openDb();
    body();
    _startIdleTimer();
}

// Blocks until the body is done, so it may capture locals by reference. It must not be called from
// the database queue itself, which would wait for its own work.
void ZNTContactsShadow::_runOnQueueSync(const std::function<void()>& body) {
    dbQueue_->sync([&] { _doOpWhileOnQueue(body); });
}

void ZNTContactsShadow::_runOnQueueAsync(std::function<void()> body) {
    auto transaction = KQOSTransaction::create("shadowDbRun");
    auto self = std::static_pointer_cast<ZNTContactsShadow>(shared_from_this());
    // The captured self keeps the shadow alive until the body has run, which is what lets the
    // callers' bodies capture a bare this. The captured transaction likewise lasts until the work
    // is done.
    dbQueue_->async([self, transaction, body = std::move(body)] { self->_doOpWhileOnQueue(body); });
}

bool ZNTContactsShadow::isOpen() {
    bool open = false;
    // Goes straight to the queue rather than through _doOpWhileOnQueue, so asking neither opens
    // the database nor moves the idle deadline.
    dbQueue_->sync([&] { open = db_ != nullptr; });
    return open;
}

// Updates the row if the guid is known and inserts it otherwise. An update leaves the mark as it
// was, while an inserted row starts with a null mark and so counts as unmarked until setMark names
// its guid.
void ZNTContactsShadow::_update(const ZNTDiffableObject& object) {
    ZNTContactsPortableKeyRef key;
    uint64_t hash = 0;
    if (!keyAndHash(object, &key, &hash)) return;
    const std::string guid = key->guid();
    sqlite3_stmt* update = statements_[Update];
    sqlite3_stmt* insert = statements_[Insert];
    bool updated = false;
    if (update) {
        // SQLite integers are signed 64-bit, so the hash is stored by bit pattern:
        // 18446744073709551615 is saved as -1, and the cast in _fetchByPortableKey turns it back
        // into the same value.
        sqlite3_bind_int64(update, 1, static_cast<sqlite3_int64>(hash));
        bindText(update, 2, guid);
        // SQLite counts a matched row as changed even if the new hash equals the old one, so 1
        // means the guid exists and 0 sends it on to the insert.
        updated = sqlite3_step(update) == SQLITE_DONE && sqlite3_changes(db_) == 1;
        sqlite3_reset(update);
    }
    if (updated) return;
    // Starts as an error so that a missing insert statement is logged as well, instead of passing
    // for a success.
    int rc = SQLITE_MISUSE;
    if (insert) {
        bindText(insert, 1, guid);
        sqlite3_bind_int64(insert, 2, static_cast<sqlite3_int64>(hash));
        rc = sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    if (rc != SQLITE_DONE) KQLogError(ZNTPhoneLog(), "SQL Update error: %d", rc);
}

void ZNTContactsShadow::_delete(const ZNTDiffableObject& object) {
    sqlite3_stmt* statement = statements_[Delete];
    if (!statement) return;
    bindText(statement, 1, object.objectIdentifier());
    sqlite3_step(statement);
    sqlite3_reset(statement);
}

// Returns null when the guid has no row, when the key is null or when the statement is not
// prepared; the caller can't tell these apart.
ZNTContactsDiffObjectRef ZNTContactsShadow::_fetchByPortableKey(const ZNTContactsPortableKeyRef& key) {
    sqlite3_stmt* statement = statements_[Lookup];
    if (!statement || !key) return nullptr;
    bindText(statement, 1, key->guid());
    ZNTContactsDiffObjectRef found;
    if (sqlite3_step(statement) == SQLITE_ROW)
        found = ZNTContactsDiffObject::initWithKeyHash(key, static_cast<uint64_t>(sqlite3_column_int64(statement, 0)));
    sqlite3_clear_bindings(statement);
    sqlite3_reset(statement);
    return found;
}

void ZNTContactsShadow::getSyncObjectForDiffKey(const ZNTContactsPortableKeyRef& key, Completion completion) {
    _runOnQueueAsync([this, key, completion = std::move(completion)] { _getSyncObjectForDiffKeyCompletion(key, completion); });
}

// For code already running on the database queue, such as a sweep visitor. It completes before
// returning and relies on the operation around it to have opened the database.
void ZNTContactsShadow::getSyncObjectForDiffKey_LOCKED(const ZNTContactsPortableKeyRef& key,
                                                       const Completion& completion) {
    KQ_ASSERT_ON_QUEUE(dbQueue_);
    _getSyncObjectForDiffKeyCompletion(key, completion);
}

// The lookup both forms share, on the database queue.
void ZNTContactsShadow::_getSyncObjectForDiffKeyCompletion(const ZNTContactsPortableKeyRef& key,
                                                          const Completion& completion) {
    completion(_fetchByPortableKey(key));
}

void ZNTContactsShadow::addObject(const ZNTDiffableObjectRef& object) {
    _runOnQueueAsync([this, object] { _update(*object); });
}

void ZNTContactsShadow::replaceObject(const ZNTDiffableObjectRef& object) {
    _runOnQueueAsync([this, object] { _update(*object); });
}

void ZNTContactsShadow::deleteObject(const ZNTDiffableObjectRef& object) {
    _runOnQueueAsync([this, object] { _delete(*object); });
}

void ZNTContactsShadow::deleteAll() {
    _runOnQueueAsync([this] {
        // The handle can still be null here if opening ran out of memory.
        if (db_) _execSql("delete from KDSyncState;");
    });
}

// First step of a mark and sweep pass. The queue keeps the order of calls, so marks set afterwards
// are not wiped by this one.
void ZNTContactsShadow::clearMarks() {
    _runOnQueueAsync([this] {
        if (auto* statement = statements_[ClearMarks]) {
            sqlite3_step(statement);
            sqlite3_reset(statement);
        }
    });
}

// A guid without a row changes nothing, so an object has to be added before its mark can stick.
void ZNTContactsShadow::setMark(const std::string& guid) {
    _runOnQueueAsync([this, guid] {
        if (auto* statement = statements_[SetMark]) {
            bindText(statement, 1, guid);
            sqlite3_step(statement);
            sqlite3_reset(statement);
        }
    });
}

// Runs synchronously, after the marks queued before it. The visitor is called on the database
// queue: changes it requests through deleteObject or addObject are queued and take effect after
// the sweep, so the rows being read stay put. Its return value is ignored, so it can't stop the
// sweep.
void ZNTContactsShadow::sweepUnmarked(
    const std::function<bool(const ZNTContactsPortableKeyRef& key, double progress)>& visitor) {
    _runOnQueueSync([&] {
        sqlite3_stmt* count = statements_[CountUnmarked];
        sqlite3_stmt* rows = statements_[SweepUnmarked];
        if (!count || !rows) return;
        int64_t n = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : 0;
        sqlite3_reset(count);
        // Progress is the share of rows visited: with 4 unmarked rows the step is 0.25 and the
        // visitor sees 0.25, 0.5, 0.75 and 1. With no rows the step is 0, which avoids a division
        // by zero.
        const double step = n > 0 ? 1.0 / static_cast<double>(n) : 0;
        int64_t i = 0;
        while (sqlite3_step(rows) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
            ++i;
            (void)visitor(ZNTContactsPortableKey::initWithGuid(text ? std::string(text) : std::string()),
                          static_cast<double>(i) * step);
        }
        sqlite3_reset(rows);
    });
}

// ZNTContactsReality

std::shared_ptr<ZNTContactsReality> ZNTContactsReality::init() {
    return std::shared_ptr<ZNTContactsReality>(new ZNTContactsReality());
}

// Returns a copy taken under the lock, so callers can use it while a reload replaces the set. None
// means that no reload has happened yet; an empty set means that a reload found no identifiers.
std::optional<std::set<std::string>> ZNTContactsReality::meIdentifiers() const {
    std::lock_guard guard(lock_);
    return meIdentifiers_;
}

void ZNTContactsReality::forEachContact(const Visitor& visitor) {
    auto transaction = KQOSTransaction::create("ForEachContact");
    // One snapshot serves the whole walk, so a reload in the middle can't change which contacts
    // count as the user's own. Before the first reload no contact does.
    const auto me = meIdentifiers();
    auto iterator = ZNTContactsIterator::init();
    int visited = 0;
    bool aborted = false;
    iterator->enumerateAllContactsWithKeysBlock(
        {PCContactIdentifierKey, PCContactModificationDateKey, PCContactGivenNameKey, PCContactFamilyNameKey,
         PCContactOrganizationNameKey},
        [&](const PCContactRef& contact, double progress) {
            auto key = ZNTContactsPortableKey::initWithGuid(contact->identifier());
            const bool isMe = me && me->count(contact->identifier()) > 0;
            auto object = ZNTContactsSyncObject::initWithRealityKeyPersonIsMe(this, key, *contact, isMe);
            ++visited;
            // True from the visitor means stop, and it is handed on to the iterator as such.
            aborted = visitor(object, progress);
            return aborted;
        });
    KQLogDefault(ZNTPhoneLog(), "forEachContact on db processed %d records%{public}s", visited,
                 aborted ? " (aborted)" : "");
}

// Looks up the user's own card and replaces the stored identifiers. Without a store, a card or a
// fetched result the set becomes empty, so old identifiers don't linger.
void ZNTContactsReality::reloadMeIdentifiersForStore(const PCContactStoreRef& store) {
    std::set<std::string> identifiers;
    const auto me = store ? store->meContactIdentifier() : std::nullopt;
    PCContactRef unified;
    if (me) {
        auto request = PCContactFetchRequest::initWithKeysToFetch({PCContactIdentifierKey});
        request->setPredicate(PCContactPredicate::predicateForContactsWithIdentifiers({*me}));
        request->setUnifyResults(true);
        KQErrorRef error;
        store->enumerateContactsWithFetchRequestError(request, &error, [&](const PCContactRef& c, bool* stop) {
            unified = c;
            *stop = true;
        });
    }
    if (!unified) {
        KQLogDefault(ZNTPhoneLog(), "_kovra_meContactWithKeysToFetch returned nil");
    } else if (!unified->linkedContacts().empty()) {
        // A unified card can stand for several linked contacts, so each of their identifiers is
        // kept. If it links A and B, the set is {A, B} and forEachContact flags either one.
        for (const auto& linked : unified->linkedContacts()) identifiers.insert(linked->identifier());
    } else if (!unified->identifier().empty()) {
        identifiers.insert(unified->identifier());
    }
    // The lock is taken only now, so readers don't wait for the store queries.
    std::lock_guard guard(lock_);
    meIdentifiers_ = std::move(identifiers);
}

// ZNTContactsSyncManager

std::shared_ptr<ZNTContactsSyncManager> ZNTContactsSyncManager::init() { return initWithShadow(nullptr); }

std::shared_ptr<ZNTContactsSyncManager> ZNTContactsSyncManager::initWithShadow(ZNTContactsShadowRef shadow) {
    auto manager = std::shared_ptr<ZNTContactsSyncManager>(new ZNTContactsSyncManager());
    manager->shadow_ = std::move(shadow);
    return manager;
}

ZNTContactsShadowRef ZNTContactsSyncManager::shadow() {
    std::lock_guard guard(lock_);
    // A shadow passed to initWithShadow is kept; otherwise the shared instance is taken on first
    // use. Checking and setting under the lock gives concurrent callers the same object.
    if (!shadow_) shadow_ = ZNTContactsShadow::instance();
    return shadow_;
}

ZNTContactsRealityRef ZNTContactsSyncManager::reality() {
    std::lock_guard guard(lock_);
    // Unlike the shadow, this object is not shared: each manager makes its own, with its own set
    // of me identifiers.
    if (!reality_) reality_ = ZNTContactsReality::init();
    return reality_;
}

// Returns before the rows are gone, but lookups requested afterwards run behind the deletion on
// the queue and find nothing until objects are added again.
void ZNTContactsSyncManager::deleteShadow() { shadow()->deleteAll(); }

void ZNTContactsSyncManager::deleteReality() { shadow()->deleteAll(); }
