/*
 * Stores passwords and keys in a SQLite database, sealing each value with AES-256-GCM under a
 * device key kept in a file beside it. An operation checks its parameters, takes the shared Store
 * and its lock, runs its SQL and turns the outcome into a KQKeychainStatus code; the public calls
 * also refuse items that the device's lock state puts out of reach. The other columns stay
 * unsealed so that queries can match on them. Successful changes are announced once the store's
 * lock is released. The test face can swap in a store held in memory.
 */
#include "platform/security/KQKeychain.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/core/KQShared.h"
#include "platform/device/KQLockState.h"
#include "platform/fs/KQRoot.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"
#include "platform/security/KQCrypto.h"
#include "platform/security/KQKeychainTesting.h"

const char* const KQKeychainChangedNotification = "com.orvane.security.keychainchanged";
const char* const KQKeychainErrorDomain = "KQKeychainErrorDomain";

namespace {

KQ_LOG_HANDLE(logHandle, "kq", "keychain")

constexpr const char* kFolder = "/var/owner/Library/Keychains";

class Store;

// The open store and the test face's settings; tests start each from nothing.
struct TestState {
    // Guards the fields below, not the database, which has its own lock in Store.
    std::mutex lock;
    std::shared_ptr<Store> store;
    bool memory = false;
    // Handed to each backup completion; null reports success.
    KQErrorRef backupError;
    int backupRequests = 0;
};

TestState& testState() {
    // Never freed, so operations still running at process exit find it intact.
    static TestState* state = [] {
        auto* s = new TestState();
        kq::detail::addTestResetHook([s] {
            std::lock_guard guard(s->lock);
            // Drops only this reference: an operation in progress holds its own, and the database
            // closes when the last one goes.
            s->store = nullptr;
            s->memory = false;
            s->backupError = nullptr;
            s->backupRequests = 0;
        });
        return s;
    }();
    return *state;
}

// Reads the device key, making it on first use; empty when that fails.
KQData loadDeviceKey(const std::string& path) {
    // O_NOFOLLOW refuses a symbolic link in place of the key file, here and when the file is
    // created.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        KQData key(KQCrypto::kAES256KeyLength);
        ssize_t n = ::read(fd, key.data(), key.size());
        ::close(fd);
        // A file of the wrong length is reported and never replaced: a new key could not open any
        // value sealed under the old one.
        if (n == ssize_t(key.size())) return key;
        KQLogError(logHandle(), "Keychain device key %{public}@ is unreadable", path);
        return {};
    }
    auto key = KQCrypto::secureRandomBytes(KQCrypto::kAES256KeyLength);
    if (!key) return {};
    // O_EXCL means an existing file is never overwritten, whatever made the read above fail to
    // open it. If another process creates the key first, this call fails and the result is empty.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        KQLogError(logHandle(), "Cannot create keychain device key %{public}@: errno %d", path, errno);
        return {};
    }
    // The key must be on disk before anything is sealed with it. If that fails the file is
    // removed, since a partial one would be taken for an unreadable key at the next start.
    bool ok = ::write(fd, key->data(), key->size()) == ssize_t(key->size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(path.c_str());
        return {};
    }
    return *key;
}

// The two tables and their columns, in order. A store written by an older
// layout named them otherwise: it is renamed by position when opened, so its
// items stay readable.
const std::vector<std::string> kPasswordColumns{"id",   "label", "access_group", "acct", "view_hint",
                                                "sync", "protection", "data"};
const std::vector<std::string> kKeyColumns{"id",   "access_group", "tag",        "key_class", "type",
                                           "bits", "perm",         "protection", "data"};

// Quotes a name as an SQL identifier, doubling inner quotes: a"b becomes "a""b". Names read from
// an existing database may hold any characters, and identifiers cannot be bound as parameters.
std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Collects one text column over all rows. An SQL error gives an empty or shortened list, with
// nothing logged.
std::vector<std::string> sqlNames(sqlite3* db, const std::string& sql, int column) {
    std::vector<std::string> names;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return names;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        if (const unsigned char* text = sqlite3_column_text(stmt, column)) names.emplace_back(reinterpret_cast<const char*>(text));
    sqlite3_finalize(stmt);
    return names;
}

std::vector<std::string> columnsOf(sqlite3* db, const std::string& table) {
    // Column 1 of table_info is the column's name; a table that does not exist yields no rows and
    // so an empty list.
    return sqlNames(db, "PRAGMA table_info(" + quoted(table) + ")", 1);
}

void adoptOlderLayout(sqlite3* db) {
    // SQLite's own tables are left out, such as the sqlite_sequence that AUTOINCREMENT creates.
    const auto tables = sqlNames(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'", 0);
    auto has = [&](const std::string& name) { return std::find(tables.begin(), tables.end(), name) != tables.end(); };
    if (!has("passwords")) {
        for (const auto& table : tables) {
            const auto columns = columnsOf(db, table);
            // An older password table is known by its shape: eight columns, the second called
            // "label". The first match is taken, and the search ends there even if the rename
            // fails.
            if (table == "keys" || columns.size() != kPasswordColumns.size() || columns[1] != "label") continue;
            const std::string sql = "ALTER TABLE " + quoted(table) + " RENAME TO passwords";
            if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
                KQLogDefault(logHandle(), "Keychain table %{public}@ renamed to passwords", table);
            break;
        }
    }
    for (const auto& [table, expected] : {std::pair{std::string("passwords"), &kPasswordColumns},
                                          std::pair{std::string("keys"), &kKeyColumns}}) {
        const auto columns = columnsOf(db, table);
        // Also covers a table that does not exist yet, which has no columns; the schema creates it
        // afterwards.
        if (columns.size() != expected->size()) continue;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (columns[i] == (*expected)[i]) continue;
            // The old name comes from the database and is quoted; the table and the new name are
            // this file's own constants.
            const std::string sql =
                "ALTER TABLE " + table + " RENAME COLUMN " + quoted(columns[i]) + " TO " + (*expected)[i];
            if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
                KQLogError(logHandle(), "Cannot rename keychain column %{public}@: %{public}@", columns[i], sqlite3_errmsg(db));
        }
    }
}

// Owns the database connection and the device key, both fixed once the constructor is done.
// Callers hold `lock` from before they check ready() until their last statement is finalised.
class Store {
public:
    static std::shared_ptr<Store> shared() {
        auto& t = testState();
        std::lock_guard guard(t.lock);
        // Opening happens under the test state's lock, so two threads that arrive together share
        // one store.
        if (!t.store) t.store = std::shared_ptr<Store>(new Store(t.memory));
        return t.store;
    }
    ~Store() {
        if (db_) sqlite3_close(db_);
    }

    std::mutex lock;
    // False when either the key or the database could not be had; operations then answer
    // KQKeychainStatusIO.
    bool ready() const { return db_ && !key_.empty(); }
    sqlite3* db() const { return db_; }
    const KQData& key() const { return key_; }

private:
    explicit Store(bool memory) {
        std::string path = ":memory:";
        if (memory) {
            // A store in memory gets a key of its own that is never written out, so key and items
            // vanish together.
            auto k = KQCrypto::secureRandomBytes(KQCrypto::kAES256KeyLength);
            if (k) key_ = *k;
        } else {
            std::string folder = KQRoot::resolve(kFolder);
            std::error_code ignored;
            // Creates the parents only, for instance /var/owner/Library. An error can be ignored
            // because the mkdir that follows then fails and is reported.
            std::filesystem::create_directories(folder.substr(0, folder.rfind('/')), ignored);
            // The folder itself is made with mode 0700 from the start; the chmod after it tightens
            // one that already existed.
            if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
                KQLogError(logHandle(), "Cannot create keychain folder %{public}@: errno %d", folder, errno);
                return;
            }
            ::chmod(folder.c_str(), 0700);
            key_ = loadDeviceKey(folder + "/keychain.key");
            path = folder + "/keychain.db";
        }
        // NOMUTEX turns off SQLite's own locking of the connection, which makes holding `lock` a
        // requirement for every use of it.
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            KQLogError(logHandle(), "Cannot open keychain %{public}@: %{public}@", path,
                       db_ ? sqlite3_errmsg(db_) : "out of memory");
            // SQLite usually returns a handle even when opening fails, and it has to be closed;
            // its error message must be read before that.
            if (db_) sqlite3_close(db_);
            db_ = nullptr;
            return;
        }
        if (!memory) ::chmod(path.c_str(), 0600);
        // Must run before the schema: CREATE TABLE would otherwise add an empty passwords table,
        // and the older table would never be renamed.
        adoptOlderLayout(db_);
        const char* schema =
            "CREATE TABLE IF NOT EXISTS passwords (id INTEGER PRIMARY KEY AUTOINCREMENT, label TEXT NOT NULL,"
            " access_group TEXT NOT NULL, acct TEXT NOT NULL, view_hint TEXT NOT NULL, sync INTEGER NOT NULL,"
            " protection INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE (access_group, acct, sync));"
            "CREATE TABLE IF NOT EXISTS keys (id INTEGER PRIMARY KEY AUTOINCREMENT, access_group TEXT NOT NULL,"
            " tag TEXT NOT NULL, key_class INTEGER NOT NULL, type INTEGER NOT NULL, bits INTEGER NOT NULL,"
            " perm INTEGER NOT NULL, protection INTEGER NOT NULL, data BLOB NOT NULL,"
            " UNIQUE (access_group, tag, key_class, type))";
        // Runs both CREATE statements; tables that exist are left as they are. On failure the
        // database is closed, so that ready() is false.
        if (sqlite3_exec(db_, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
            KQLogError(logHandle(), "Cannot set up keychain: %{public}@", sqlite3_errmsg(db_));
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }

    sqlite3* db_ = nullptr;
    KQData key_;
};

// A prepared statement finalised at the end of its scope. Declared after the lock guard, it is
// destroyed first, so it is finalised while the lock is still held. Check `ok` before binding or
// stepping.
struct Statement {
    Statement(sqlite3* db, const char* sql) { ok = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(stmt); }
    void text(int index, const std::string& value) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so `value` may go away before the
        // statement runs.
        sqlite3_bind_text(stmt, index, value.data(), int(value.size()), SQLITE_TRANSIENT);
    }
    sqlite3_stmt* stmt = nullptr;
    bool ok = false;
};

std::string columnText(sqlite3_stmt* stmt, int column) {
    // The text is fetched before its length, as the fetch may convert the value and change the
    // byte count. Using the length keeps any zero bytes inside the text.
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(stmt, column))) : "";
}

// The value is bound to the item's identity, so a value copied into another
// row does not open.
KQData identity(const std::string& group, const std::string& account, bool sync) {
    // The zero bytes keep the parts apart: group "ab" with account "c" differs from "a" with "bc".
    // These are the columns of the table's UNIQUE rule, and changing the format would make stored
    // values unreadable.
    return KQDataWithString(group + '\0' + account + '\0' + (sync ? "1" : "0"));
}

bool deviceUnlocked() {
    return KQLockState::isUnlockedState(KQLockState::deviceLockState({{KQLockStateExtendedOptionKey, true}}));
}

// Tells whether an item is out of reach at the moment. Only AlwaysThisDeviceOnly items stay usable
// while the device is locked, and for those the lock state is not even asked.
bool lockedOut(KQKeychainAccessibility accessibility) {
    return accessibility != KQKeychainAccessibility::AlwaysThisDeviceOnly && !deviceUnlocked();
}

// Match on the group and flag always, on the rest where given.
const char* const kMatch =
    " WHERE access_group = ?1 AND sync = ?2 AND (?3 IS NULL OR label = ?3) AND (?4 IS NULL OR acct = ?4)"
    " AND (?5 IS NULL OR view_hint = ?5)";

// A parameter left unbound is NULL in SQLite, which switches its condition off. A query with a
// group and account "bob" binds 1, 2 and 4 and accepts any label and view hint.
void bindQuery(Statement& s, const KQKeychainGenericPassword& query) {
    s.text(1, query.accessGroup);
    // Bound in every query, so one with the flag off never finds a synchronised item.
    sqlite3_bind_int(s.stmt, 2, query.synchronizable ? 1 : 0);
    if (!query.label.empty()) s.text(3, query.label);
    // An account that is given but empty matches only items stored without one, while an absent
    // account matches all.
    if (query.account) s.text(4, *query.account);
    if (!query.syncViewHint.empty()) s.text(5, query.syncViewHint);
}

// Writes one item without looking at the lock state or announcing the change; both are left to the
// callers. With `replace` a row of the same group, account and sync flag gives way to the new one;
// otherwise it makes the call fail as a duplicate.
int32_t store(const KQKeychainGenericPassword& item, bool replace) {
    if (item.accessGroup.empty()) return KQKeychainStatusParam;
    // Declared before the guard so that it is released after it: the mutex lives inside the store,
    // which must not go away while locked.
    auto shared = Store::shared();
    std::lock_guard guard(shared->lock);
    if (!shared->ready()) return KQKeychainStatusIO;
    // The column is NOT NULL, so a missing account is stored as an empty string. It also has to be
    // one for the UNIQUE rule, since SQLite counts NULLs as different from each other.
    std::string account = item.account.value_or("");
    auto sealed = KQCrypto::sealAES256GCM(shared->key(), item.valueData,
                                          identity(item.accessGroup, account, item.synchronizable));
    if (!sealed) return KQKeychainStatusIO;
    // REPLACE deletes the old row and inserts a new one with a higher id, so the item moves to the
    // end of the ORDER BY id used for lookups.
    Statement s(shared->db(), replace ? "INSERT OR REPLACE INTO passwords"
                                        " (label, access_group, acct, view_hint, sync, protection, data)"
                                        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"
                                      : "INSERT INTO passwords"
                                        " (label, access_group, acct, view_hint, sync, protection, data)"
                                        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!s.ok) return KQKeychainStatusIO;
    s.text(1, item.label);
    s.text(2, item.accessGroup);
    s.text(3, account);
    s.text(4, item.syncViewHint);
    sqlite3_bind_int(s.stmt, 5, item.synchronizable ? 1 : 0);
    sqlite3_bind_int(s.stmt, 6, int(item.accessibility));
    sqlite3_bind_blob(s.stmt, 7, sealed->data(), int(sealed->size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(s.stmt);
    // The UNIQUE rule decides what a duplicate is: label and view hint play no part, so an item
    // differing only in those is refused.
    if (rc == SQLITE_CONSTRAINT) return KQKeychainStatusDuplicateItem;
    return rc == SQLITE_DONE ? KQKeychainStatusSuccess : KQKeychainStatusIO;
}

// Called with the store's lock released, because that mutex is not recursive and a listener may
// want to read the keychain.
void postChange() { KQKelpra::post(KQKeychainChangedNotification); }

}  // namespace

int32_t KQKeychain::addGenericPassword(const KQKeychainGenericPassword& item) {
    // The new item's own accessibility decides, so an AlwaysThisDeviceOnly item can be added while
    // the device is locked.
    if (lockedOut(item.accessibility)) return KQKeychainStatusInteractionNotAllowed;
    int32_t status = store(item, false);
    if (status == KQKeychainStatusSuccess) postChange();
    return status;
}

// Returns the match with the lowest id, that is, the oldest one. `item` is written only on success
// and may be null to test whether a readable item exists.
int32_t KQKeychain::copyGenericPassword(const KQKeychainGenericPassword& query, KQKeychainGenericPassword* item) {
    if (query.accessGroup.empty()) return KQKeychainStatusParam;
    auto shared = Store::shared();
    std::lock_guard guard(shared->lock);
    if (!shared->ready()) return KQKeychainStatusIO;
    std::string sql =
        std::string("SELECT label, access_group, acct, view_hint, sync, protection, data FROM passwords") + kMatch +
        " ORDER BY id LIMIT 1";
    Statement s(shared->db(), sql.c_str());
    if (!s.ok) return KQKeychainStatusIO;
    bindQuery(s, query);
    int rc = sqlite3_step(s.stmt);
    if (rc == SQLITE_DONE) return KQKeychainStatusItemNotFound;
    if (rc != SQLITE_ROW) return KQKeychainStatusIO;
    KQKeychainGenericPassword found;
    found.label = columnText(s.stmt, 0);
    found.accessGroup = columnText(s.stmt, 1);
    found.account = columnText(s.stmt, 2);
    found.syncViewHint = columnText(s.stmt, 3);
    found.synchronizable = sqlite3_column_int(s.stmt, 4) != 0;
    found.accessibility = static_cast<KQKeychainAccessibility>(sqlite3_column_int(s.stmt, 5));
    // The accessibility is known only once the row is read, so the check comes here, before the
    // value is opened. A refusal is final: later matches are not tried.
    if (lockedOut(found.accessibility)) return KQKeychainStatusInteractionNotAllowed;
    const auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(s.stmt, 6));
    // Copied out, since the blob's memory belongs to the statement.
    KQData sealed(blob, blob + sqlite3_column_bytes(s.stmt, 6));
    // The identity is built from the row, not the query, which may leave the account out. A wrong
    // key or an altered row ends as KQKeychainStatusDecode.
    auto value = KQCrypto::openAES256GCM(shared->key(), sealed,
                                         identity(found.accessGroup, *found.account, found.synchronizable));
    if (!value) return KQKeychainStatusDecode;
    found.valueData = std::move(*value);
    // Undoes the empty string that store() writes for a missing account. It has to wait until the
    // identity above has been used.
    if (found.account->empty()) found.account.reset();
    if (item) *item = std::move(found);
    return KQKeychainStatusSuccess;
}

namespace {

// Deletes the rows of `table` that `match` selects (bound by `bind`); posts the
// change when any went. While the device is locked nothing goes if a matching
// item is not accessible then: it stays until the device is unlocked, as every
// other operation refuses such items.
int32_t deleteMatching(const std::string& table, const char* match, const std::function<void(Statement&)>& bind) {
    const bool unlocked = deviceUnlocked();
    int changes = 0;
    {
        auto shared = Store::shared();
        std::lock_guard guard(shared->lock);
        if (!shared->ready()) return KQKeychainStatusIO;
        if (!unlocked) {
            // Counts the matches that are out of reach while locked. `match` numbers its own
            // parameters from 1 and stays below 9, so ?9 cannot collide with them.
            Statement held(shared->db(), ("SELECT COUNT(*) FROM " + table + match + " AND protection != ?9").c_str());
            if (!held.ok) return KQKeychainStatusIO;
            bind(held);
            sqlite3_bind_int(held.stmt, 9, int(KQKeychainAccessibility::AlwaysThisDeviceOnly));
            if (sqlite3_step(held.stmt) != SQLITE_ROW) return KQKeychainStatusIO;
            // One such item blocks the whole deletion, including matches that would be accessible.
            // Count and deletion happen under the same lock, so no other thread can add an item
            // through this store in between.
            if (sqlite3_column_int(held.stmt, 0) > 0) return KQKeychainStatusInteractionNotAllowed;
        }
        Statement s(shared->db(), ("DELETE FROM " + table + match).c_str());
        if (!s.ok) return KQKeychainStatusIO;
        bind(s);
        if (sqlite3_step(s.stmt) != SQLITE_DONE) return KQKeychainStatusIO;
        // Read under the lock, as it reports the connection's latest change and another thread's
        // statement would overwrite it.
        changes = sqlite3_changes(shared->db());
    }
    if (changes == 0) return KQKeychainStatusItemNotFound;
    postChange();
    return KQKeychainStatusSuccess;
}

}  // namespace

int32_t KQKeychain::deleteGenericPasswords(const KQKeychainGenericPassword& query) {
    if (query.accessGroup.empty()) return KQKeychainStatusParam;
    return deleteMatching("passwords", kMatch, [&](Statement& s) { bindQuery(s, query); });
}

namespace {

// Serves as associated data for a key's value and covers the columns of the keys table's UNIQUE
// rule. Size, permanence and accessibility are not part of it. Sealing and opening must build the
// same bytes, so the numeric values of the class and type enums belong to the stored format.
KQData keyIdentity(const KQKeychainKey& key) {
    return KQDataWithString("key\0" + key.accessGroup + '\0' + key.applicationTag + '\0' +
                            std::to_string(int(key.keyClass.value_or(KQKeychainKeyClass::Public))) + '\0' +
                            std::to_string(int(key.keyType)));
}

const char* const kKeyMatch =
    " WHERE access_group = ?1 AND type = ?2 AND (?3 IS NULL OR tag = ?3) AND (?4 IS NULL OR key_class = ?4)";

// Group and type are bound in every query; an empty tag or a missing class leaves its condition
// off and matches all.
void bindKeyQuery(Statement& s, const KQKeychainKey& query) {
    s.text(1, query.accessGroup);
    sqlite3_bind_int(s.stmt, 2, int(query.keyType));
    if (!query.applicationTag.empty()) s.text(3, query.applicationTag);
    if (query.keyClass) sqlite3_bind_int(s.stmt, 4, int(*query.keyClass));
}

}  // namespace

int32_t KQKeychain::addKey(const KQKeychainKey& item) {
    // The class may be left out of a query but not of a stored key, as it is part of the key's
    // identity.
    if (item.accessGroup.empty() || !item.keyClass || item.keyData.empty()) return KQKeychainStatusParam;
    // A key that names no accessibility is treated as WhenUnlocked, both for this check and in the
    // stored row.
    auto accessibility = item.accessibility.value_or(KQKeychainAccessibility::WhenUnlocked);
    if (lockedOut(accessibility)) return KQKeychainStatusInteractionNotAllowed;
    {
        auto shared = Store::shared();
        std::lock_guard guard(shared->lock);
        if (!shared->ready()) return KQKeychainStatusIO;
        auto sealed = KQCrypto::sealAES256GCM(shared->key(), item.keyData, keyIdentity(item));
        if (!sealed) return KQKeychainStatusIO;
        Statement s(shared->db(),
                    "INSERT INTO keys (access_group, tag, key_class, type, bits, perm, protection, data)"
                    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        if (!s.ok) return KQKeychainStatusIO;
        s.text(1, item.accessGroup);
        s.text(2, item.applicationTag);
        sqlite3_bind_int(s.stmt, 3, int(*item.keyClass));
        sqlite3_bind_int(s.stmt, 4, int(item.keyType));
        sqlite3_bind_int(s.stmt, 5, item.sizeInBits);
        sqlite3_bind_int(s.stmt, 6, item.permanent ? 1 : 0);
        sqlite3_bind_int(s.stmt, 7, int(accessibility));
        sqlite3_bind_blob(s.stmt, 8, sealed->data(), int(sealed->size()), SQLITE_TRANSIENT);
        int rc = sqlite3_step(s.stmt);
        // Same group, tag, class and type. The public and private halves of a pair differ in class
        // and can share a tag.
        if (rc == SQLITE_CONSTRAINT) return KQKeychainStatusDuplicateItem;
        if (rc != SQLITE_DONE) return KQKeychainStatusIO;
    }
    postChange();
    return KQKeychainStatusSuccess;
}

// Works like copyGenericPassword: the oldest match, the lock check on the stored accessibility,
// then the value opened under the identity read from the row.
int32_t KQKeychain::copyKey(const KQKeychainKey& query, KQKeychainKey* item) {
    if (query.accessGroup.empty()) return KQKeychainStatusParam;
    auto shared = Store::shared();
    std::lock_guard guard(shared->lock);
    if (!shared->ready()) return KQKeychainStatusIO;
    std::string sql =
        std::string("SELECT access_group, tag, key_class, type, bits, perm, protection, data FROM keys") + kKeyMatch +
        " ORDER BY id LIMIT 1";
    Statement s(shared->db(), sql.c_str());
    if (!s.ok) return KQKeychainStatusIO;
    bindKeyQuery(s, query);
    int rc = sqlite3_step(s.stmt);
    if (rc == SQLITE_DONE) return KQKeychainStatusItemNotFound;
    if (rc != SQLITE_ROW) return KQKeychainStatusIO;
    KQKeychainKey found;
    found.accessGroup = columnText(s.stmt, 0);
    found.applicationTag = columnText(s.stmt, 1);
    found.keyClass = static_cast<KQKeychainKeyClass>(sqlite3_column_int(s.stmt, 2));
    found.keyType = static_cast<KQKeychainKeyType>(sqlite3_column_int(s.stmt, 3));
    found.sizeInBits = sqlite3_column_int(s.stmt, 4);
    found.permanent = sqlite3_column_int(s.stmt, 5) != 0;
    found.accessibility = static_cast<KQKeychainAccessibility>(sqlite3_column_int(s.stmt, 6));
    // The accessibility was set from the row just above, so the optional holds a value here.
    if (lockedOut(*found.accessibility)) return KQKeychainStatusInteractionNotAllowed;
    const auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(s.stmt, 7));
    KQData sealed(blob, blob + sqlite3_column_bytes(s.stmt, 7));
    auto value = KQCrypto::openAES256GCM(shared->key(), sealed, keyIdentity(found));
    if (!value) return KQKeychainStatusDecode;
    found.keyData = std::move(*value);
    if (item) *item = std::move(found);
    return KQKeychainStatusSuccess;
}

int32_t KQKeychain::deleteKeys(const KQKeychainKey& query) {
    if (query.accessGroup.empty()) return KQKeychainStatusParam;
    return deleteMatching("keys", kKeyMatch, [&](Statement& s) { bindKeyQuery(s, query); });
}

// Generates a pair and, for a permanent key, stores the private half under the given attributes.
// The private half is never handed back, so without `permanent` it is gone when the call returns.
int32_t KQKeychain::generateRSAKeyPair(int bits, const KQKeychainKey& privateAttributes, KQData* publicKeyData) {
    if (privateAttributes.accessGroup.empty()) return KQKeychainStatusParam;
    auto pair = KQCrypto::generateRSAKeyPair(bits);
    if (!pair) return KQKeychainStatusIO;
    if (privateAttributes.permanent) {
        KQKeychainKey item = privateAttributes;
        // Type, class, size and data describe the key just made and override what the caller put
        // there.
        item.keyType = KQKeychainKeyType::RSA;
        item.keyClass = KQKeychainKeyClass::Private;
        item.sizeInBits = bits;
        item.keyData = pair->privateKey;
        // If storing fails, for instance because the tag is taken, the new pair is dropped and
        // `publicKeyData` stays untouched.
        if (int32_t status = addKey(item); status != KQKeychainStatusSuccess) return status;
    }
    if (publicKeyData) *publicKeyData = std::move(pair->publicKey);
    return KQKeychainStatusSuccess;
}

// Performs no backup: it counts the request and reports the error set by the test face, or null.
void KQKeychain::requestSecureBackup(KQQueueRef queue, std::function<void(const KQErrorRef&)> completion) {
    KQErrorRef error;
    {
        auto& t = testState();
        std::lock_guard guard(t.lock);
        ++t.backupRequests;
        // Copied under the lock, so a later change of the setting does not affect this completion.
        error = t.backupError;
    }
    // The request has been counted by now, even if there is nobody to tell.
    if (!queue || !completion) return;
    queue->async([completion = std::move(completion), error] { completion(error); });
}

// The next operation opens a fresh store in memory. Calling this again starts another empty one.
void KQKeychainTesting::useMemoryStore() {
    auto& t = testState();
    std::lock_guard guard(t.lock);
    t.memory = true;
    t.store = nullptr;
}

void KQKeychainTesting::closeStore() {
    auto& t = testState();
    std::lock_guard guard(t.lock);
    // A store on disk is reopened with its items at the next use, whereas one in memory loses
    // them.
    t.store = nullptr;
}

// Stands for an item arriving by sync: it replaces an existing one and is stored whatever the lock
// state.
int32_t KQKeychainTesting::simulateSyncedItem(const KQKeychainGenericPassword& item) {
    int32_t status = store(item, true);
    if (status == KQKeychainStatusSuccess) postChange();
    return status;
}

void KQKeychainTesting::setSecureBackupError(KQErrorRef error) {
    auto& t = testState();
    std::lock_guard guard(t.lock);
    t.backupError = std::move(error);
}

int KQKeychainTesting::secureBackupRequests() {
    auto& t = testState();
    std::lock_guard guard(t.lock);
    return t.backupRequests;
}
