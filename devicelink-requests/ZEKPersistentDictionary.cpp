/*
 * Keeps archived objects, each with a date, under text keys in one SQLite table. Opening the file
 * compiles five statements, and the methods that store, look up, remove and walk entries reuse
 * them by binding, stepping and resetting. The connection and these statements are shared without
 * a lock, so calls must not overlap. A statement that did not compile leaves its slot null, and
 * the method that needs it logs and returns without touching the table. Failure to open ends the
 * process, while errors in later statements are only logged.
 */
#include "devicelink-requests/ZEKPersistentDictionary.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "platform/fs/KQFileManager.h"

KQ_REGISTER_CLASS(ZEKPersistentDictionary)

namespace {

// Set on the errors built while opening and compared in routineFor, which reads a code as an
// SQLite result only under this domain.
constexpr const char kSQLiteDomain[] = "SQLITE";

// The process ends inside a routine named after the code, so a crash
// report tells the code.
#define ZEK_FATAL_ROUTINE(Name)                                                                         \
    [[noreturn]] void Name(const KQErrorRef& error) {                                                  \
        KQFatal(KQFormat("%@: %@", std::string(KQInternalInconsistencyException),                      \
                         error ? error->userInfo().get(KQValue(KQLocalizedDescriptionKey)).isString()   \
                                     ? error->userInfo().get(KQValue(KQLocalizedDescriptionKey)).stringValue() \
                                     : error->description()                                             \
                               : std::string()));                                                       \
    }
// The fatal message is the error's localized description if that is a string, otherwise its
// general description, and empty for a null error.
ZEK_FATAL_ROUTINE(_SQLITE_ERROR)
ZEK_FATAL_ROUTINE(_SQLITE_INTERNAL)
ZEK_FATAL_ROUTINE(_SQLITE_PERM)
ZEK_FATAL_ROUTINE(_SQLITE_ABORT)
ZEK_FATAL_ROUTINE(_SQLITE_BUSY)
ZEK_FATAL_ROUTINE(_SQLITE_LOCKED)
ZEK_FATAL_ROUTINE(_SQLITE_NOMEM)
ZEK_FATAL_ROUTINE(_SQLITE_READONLY)
ZEK_FATAL_ROUTINE(_SQLITE_INTERRUPT)
ZEK_FATAL_ROUTINE(_SQLITE_IOERR)
ZEK_FATAL_ROUTINE(_SQLITE_CORRUPT)
ZEK_FATAL_ROUTINE(_SQLITE_NOTFOUND)
ZEK_FATAL_ROUTINE(_SQLITE_FULL)
ZEK_FATAL_ROUTINE(_SQLITE_CANTOPEN)
ZEK_FATAL_ROUTINE(_SQLITE_PROTOCOL)
ZEK_FATAL_ROUTINE(_SQLITE_EMPTY)
ZEK_FATAL_ROUTINE(_SQLITE_SCHEMA)
ZEK_FATAL_ROUTINE(_SQLITE_TOOBIG)
ZEK_FATAL_ROUTINE(_SQLITE_CONSTRAINT)
ZEK_FATAL_ROUTINE(_SQLITE_MISMATCH)
ZEK_FATAL_ROUTINE(_SQLITE_MISUSE)
ZEK_FATAL_ROUTINE(_SQLITE_NOLFS)
ZEK_FATAL_ROUTINE(_SQLITE_AUTH)
ZEK_FATAL_ROUTINE(_SQLITE_FORMAT)
ZEK_FATAL_ROUTINE(_SQLITE_RANGE)
ZEK_FATAL_ROUTINE(_SQLITE_NOTADB)
ZEK_FATAL_ROUTINE(_SQLITE_NOTICE)
ZEK_FATAL_ROUTINE(_SQLITE_WARNING)
ZEK_FATAL_ROUTINE(_SQLITE_ROW)
ZEK_FATAL_ROUTINE(_SQLITE_DONE)
ZEK_FATAL_ROUTINE(_GENERIC_ERROR)

using Routine = void (*)(const KQErrorRef&);

// Picks the fatal routine by SQLite result code. For example, code 26 in the SQLITE domain gives
// _SQLITE_NOTADB and 101 gives _SQLITE_DONE, while code 0, code 50, a null error or another domain
// gives _GENERIC_ERROR.
Routine routineFor(const KQErrorRef& error) {
    // The position in the table is the result code, so the order must not change. Slot 0 is a
    // filler that the range check below keeps from being returned.
    static constexpr Routine primary[] = {
        nullptr,          _SQLITE_ERROR,    _SQLITE_INTERNAL,  _SQLITE_PERM,     _SQLITE_ABORT,   _SQLITE_BUSY,
        _SQLITE_LOCKED,   _SQLITE_NOMEM,    _SQLITE_READONLY,  _SQLITE_INTERRUPT, _SQLITE_IOERR,  _SQLITE_CORRUPT,
        _SQLITE_NOTFOUND, _SQLITE_FULL,     _SQLITE_CANTOPEN,  _SQLITE_PROTOCOL, _SQLITE_EMPTY,   _SQLITE_SCHEMA,
        _SQLITE_TOOBIG,   _SQLITE_CONSTRAINT, _SQLITE_MISMATCH, _SQLITE_MISUSE,  _SQLITE_NOLFS,   _SQLITE_AUTH,
        _SQLITE_FORMAT,   _SQLITE_RANGE,    _SQLITE_NOTADB,    _SQLITE_NOTICE,   _SQLITE_WARNING,
    };
    if (error && error->domain() == kSQLiteDomain) {
        int64_t code = error->code();
        if (code >= 1 && code <= 28) return primary[code];
        if (code == 100) return _SQLITE_ROW;
        if (code == 101) return _SQLITE_DONE;
    }
    return _GENERIC_ERROR;
}

// Run in order, since the indexes need the table. The unique index on k0 is what makes INSERT OR
// REPLACE overwrite an entry instead of adding a second row; the one on d0 serves the walk by
// date.
constexpr const char* kSchema[] = {
    "CREATE TABLE kvs (k0 text, d0 real, v0 blob)",
    "CREATE UNIQUE INDEX k0 on kvs (k0)",
    "CREATE INDEX d0 on kvs (d0)",
};

}  // namespace

// Does not return null for a failed open, because that ends the process. The options have to be in
// place before the open, which already uses the log and the hook.
std::shared_ptr<ZEKPersistentDictionary> ZEKPersistentDictionary::initWithPathObjectClass(const std::string& path,
                                                                                          const KQClass* objectClass,
                                                                                          Options options) {
    auto store = std::shared_ptr<ZEKPersistentDictionary>(new ZEKPersistentDictionary());
    store->path_ = path;
    store->objectClass_ = objectClass;
    store->options_ = std::move(options);
    store->_openDBForceRecreate(false);
    return store;
}

ZEKPersistentDictionary::~ZEKPersistentDictionary() { closeDB(); }

// Statements are finalized before the connection, since sqlite3_close refuses to close one that
// still has prepared statements.
void ZEKPersistentDictionary::closeDB() {
    for (sqlite3_stmt** s : {&fetch_, &insert_, &remove_, &removeAll_, &byDate_}) {
        if (*s) sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

void ZEKPersistentDictionary::_raiseExceptionWithError(const KQErrorRef& error) {
    if (options_.beforeFatalError) options_.beforeFatalError();
    routineFor(error)(error);
    std::abort();  // not reached: the routine ends the process
}

// Opens the file and compiles the statements, calling itself once more with secondTry set if the
// first attempt fails. The second pass checks for the file again, so after a deletion it finds
// none and builds an empty store.
void ZEKPersistentDictionary::_openDBForceRecreate(bool secondTry) {
    const KQLogHandle& log = options_.log;
    std::error_code ec;
    bool existed = std::filesystem::exists(path_, ec);
    if (!existed) {
        std::string directory = std::filesystem::path(path_).parent_path().string();
        KQErrorRef error;
        // A bare file name such as "a.db" has no parent path, so there is no directory to make.
        if (!directory.empty() && !KQFileManager::defaultManager()->createDirectoryAtPath(directory, true, {}, &error)) {
            KQLogError(log, "Could not create directory %@: %@", directory, error ? error->description() : std::string());
            _raiseExceptionWithError(error);
        }
    }
    sqlite3* db = nullptr;
    int result = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // A file that opens but is no database shows only at the first read.
    if (result == SQLITE_OK && db) result = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (result == SQLITE_OK && db) {
        db_ = db;
        sqlite3_busy_timeout(db_, kBusyTimeoutMilliseconds);
        bool hasTable = false;
        if (existed) {
            sqlite3_stmt* probe = nullptr;
            if (sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'kvs'", -1, &probe,
                                   nullptr) == SQLITE_OK)
                hasTable = sqlite3_step(probe) == SQLITE_ROW;
            sqlite3_finalize(probe);
            if (!hasTable) KQLogError(log, "Database %@ has no table kvs; making the schema", path_);
        }
        // A new file, or one without its table (repaired rather than left failing every statement).
        if (!existed || !hasTable) {
            for (const char* statement : kSchema) {
                char* message = nullptr;
                // A failed statement is printed and the loop goes on. If the table is still absent
                // afterwards, the statements do not compile and their slots stay null.
                if (sqlite3_exec(db_, statement, nullptr, nullptr, &message) != SQLITE_OK)
                    std::fprintf(stderr, "execute() Error: %s\n", message ? message : "");
                sqlite3_free(message);
            }
        }
        prepareStatements();
        return;
    }
    // Built before the close below, because the message belongs to the connection. SQLite gives no
    // handle at all when it cannot allocate one; the code is then 0, which leads to the generic
    // routine.
    KQErrorRef error = KQError::make(kSQLiteDomain, db ? result : 0,
                                     {{KQValue(KQLocalizedDescriptionKey), KQValue(std::string(db ? sqlite3_errmsg(db) : ""))}});
    KQLogError(log, "Could not open database (%@): %@", path_, error->description());
    // SQLite usually hands back a handle even when opening fails, and it must be closed too.
    if (db) sqlite3_close(db);
    if (secondTry) {
        KQLogError(log, "Database %@ open has failed after second try", path_);
        _raiseExceptionWithError(error);
    }
    // Only these two results cost the stored data. After others, such as a locked file, the file
    // stays and is simply tried again.
    if (error->code() == SQLITE_CORRUPT || error->code() == SQLITE_NOTADB) {
        KQLogDefault(log, "Database is corrupted, attempting to delete..");
        KQErrorRef removeError;
        if (!KQFileManager::defaultManager()->removeItemAtPath(path_, &removeError))
            KQLogError(log, "Could not delete database (%@): %@", path_,
                       removeError ? removeError->description() : std::string());
    }
    _openDBForceRecreate(true);
}

void ZEKPersistentDictionary::prepareStatements() {
    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&fetch_, "SELECT v0 FROM kvs WHERE k0 = ?"},
        {&insert_, "INSERT OR REPLACE INTO kvs (k0, d0, v0) VALUES (?, ?, ?)"},
        {&remove_, "DELETE FROM kvs WHERE k0 = ?"},
        {&removeAll_, "DELETE FROM kvs"},
        {&byDate_, "SELECT k0, d0, v0 FROM kvs ORDER BY d0 ASC"},
    };
    for (const auto& [slot, sql] : statements) {
        int result = sqlite3_prepare_v2(db_, sql, -1, slot, nullptr);
        if (result != SQLITE_OK) {
            KQLogError(options_.log, "SQL error: (%d) %s", result, std::string(sqlite3_errmsg(db_)));
            *slot = nullptr;
        }
    }
}

// Must run before the statement is reset or another call is made on the connection, as it reads
// the connection's latest message.
void ZEKPersistentDictionary::logStepError(int result) {
    KQLogError(options_.log, "SQL error: (%d) %s", result, std::string(db_ ? sqlite3_errmsg(db_) : "no database"));
}

// Storing under an existing key replaces both object and date. An object that cannot be archived
// is still written, with a null blob: lookup then gives null, and the next full walk by date
// removes the row.
void ZEKPersistentDictionary::setObjectForKeyExpires(const std::shared_ptr<KQObject>& object, const std::string& key,
                                                     KQDate expires) {
    if (!insert_) return logStepError(SQLITE_MISUSE);
    KQErrorRef error;
    auto archive = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(object), true, &error);
    if (!archive)
        KQLogError(options_.log, "Failed to archive persistent dictionary object: %@",
                   error ? error->description() : std::string());
    sqlite3_bind_text(insert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    // The date is stored as seconds from the reference date, so ordering by d0 is ordering by
    // time.
    sqlite3_bind_double(insert_, 2, expires.timeIntervalSinceReferenceDate());
    if (archive)
        sqlite3_bind_blob(insert_, 3, archive->data(), static_cast<int>(archive->size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(insert_, 3);
    int result = sqlite3_step(insert_);
    if (result != SQLITE_DONE && result != SQLITE_OK) logStepError(result);
    // A stepped statement must be reset before it can be bound again; clearing then releases the
    // copies SQLite made of the key and blob.
    sqlite3_reset(insert_);
    sqlite3_clear_bindings(insert_);
}

// Gives null without logging for an empty blob, and null with a log line for bytes that do not
// unarchive as objectClass_.
std::shared_ptr<KQObject> ZEKPersistentDictionary::_objectFromData(const void* bytes, int length) {
    if (!bytes || length <= 0) return nullptr;
    const auto* begin = static_cast<const uint8_t*>(bytes);
    KQErrorRef error;
    KQValue value = KQKeyedUnarchiver::unarchivedObjectOfClass(objectClass_, KQData(begin, begin + length), &error);
    auto object = value.objectValue();
    if (!object)
        KQLogError(options_.log, "Failed to unarchive persistent dictionary object: %@",
                   error ? error->description() : std::string("(null)"));
    return object;
}

// The stored date is not looked at, so an entry past its expiry is still returned. Null means
// either no entry or one that does not decode; the latter stays in the table.
std::shared_ptr<KQObject> ZEKPersistentDictionary::objectForKey(const std::string& key) {
    if (!fetch_) {
        logStepError(SQLITE_MISUSE);
        return nullptr;
    }
    sqlite3_bind_text(fetch_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    int result = sqlite3_step(fetch_);
    std::vector<uint8_t> bytes;
    bool found = false;
    if (result == SQLITE_ROW) {
        found = true;
        const void* blob = sqlite3_column_blob(fetch_, 0);
        int length = sqlite3_column_bytes(fetch_, 0);
        // Copied because the column pointer is valid only until the reset below; decoding then
        // happens with the statement already free.
        if (blob && length > 0) bytes.assign(static_cast<const uint8_t*>(blob), static_cast<const uint8_t*>(blob) + length);
    } else if (result != SQLITE_DONE) {
        logStepError(result);
    }
    sqlite3_reset(fetch_);
    sqlite3_clear_bindings(fetch_);
    if (!found) return nullptr;
    return _objectFromData(bytes.data(), static_cast<int>(bytes.size()));
}

void ZEKPersistentDictionary::removeObjectForKey(const std::string& key) {
    if (!remove_) return logStepError(SQLITE_MISUSE);
    sqlite3_bind_text(remove_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    int result = sqlite3_step(remove_);
    // Deleting a key that is not there also ends in SQLITE_DONE, so it is not an error.
    if (result != SQLITE_DONE) logStepError(result);
    sqlite3_reset(remove_);
    sqlite3_clear_bindings(remove_);
}

void ZEKPersistentDictionary::removeAllObjects() {
    if (!removeAll_) return logStepError(SQLITE_MISUSE);
    int result = sqlite3_step(removeAll_);
    if (result != SQLITE_DONE) logStepError(result);
    sqlite3_reset(removeAll_);
}

// The visitor runs while byDate_ is in the middle of its rows, so it must not start another walk
// on the same store. With dates 10, 20 and 30 where the second does not decode, it sees 10 and 30,
// and the row for 20 is deleted afterwards.
void ZEKPersistentDictionary::enumerateObjectsSortedByExpirationDate(const Visitor& visitor) {
    if (!byDate_) return logStepError(SQLITE_MISUSE);
    std::vector<std::string> undecodable;
    bool stop = false;
    int result;
    while ((result = sqlite3_step(byDate_)) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(byDate_, 0);
        std::string key = text ? reinterpret_cast<const char*>(text) : "";
        KQDate expires(sqlite3_column_double(byDate_, 1));
        auto object = _objectFromData(sqlite3_column_blob(byDate_, 2), sqlite3_column_bytes(byDate_, 2));
        if (!object) {
            // Only noted here, so that the walk does not delete from the table it is reading.
            undecodable.push_back(key);
            continue;
        }
        visitor(key, object, expires, stop);
        if (stop) break;
    }
    // After a stop the last result is still SQLITE_ROW, which must not be logged as an error.
    if (!stop && result != SQLITE_OK && result != SQLITE_DONE)
        KQLogError(options_.log, "SQL Error %d: %s", result, std::string(sqlite3_errmsg(db_)));
    sqlite3_reset(byDate_);
    // After an early stop, this covers only the bad entries met up to that point.
    for (const auto& key : undecodable) removeObjectForKey(key);
}
