/*
 * Runs SQL on one SQLite file and re-opens it when a statement fails in a way a fresh connection
 * may cure. executeSql and the parse calls go through runWithRetry, which works on the serial
 * queue and, on a retryable code, bootstraps once and tries again. A bootstrap drops the statement
 * cache, closes, computes the path, opens, prepares the version table and sets up the member
 * schemas again. Schemas send their SQL back through the file, so their setup has to run off the
 * queue.
 */
#include "sync-support/JYWSQFile.h"

#include <sqlite3.h>

#include <ctime>

#include "platform/core/KQAssert.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/log/KQLog.h"
#include "sync-support/JYWSQKeyValueStore.h"


namespace {

constexpr const char* kVersionStoreName = "_SQ_Versions";
// Only "file exists" is retried, and never for ever: a plain file in the way stays there.
constexpr int kDirectoryAttempts = 5;

KQ_LOG_HANDLE(fileLog, "com.orvane.syncsupport", "JYWSQFile")

// The system names absolute paths; they live under the state root.
std::string onDiskPath(const std::string& path) {
    if (!path.empty() && path.front() == '/') return KQRoot::resolve(path);
    return path;
}

struct StatementFinalizer {
    sqlite3_stmt*& handle;
    ~StatementFinalizer() {
        if (handle) sqlite3_finalize(handle);
    }
};

}  // namespace

namespace kq::detail {

std::string JYWSQFillPathTemplate(const std::string& pathTemplate, double now) {
    if (pathTemplate.find("%t") == std::string::npos) return pathTemplate;
    // `now` counts from 2001 and time_t from 1970, hence the added offset; the cast drops
    // fractions of a second. On 5 March 2024 at 07:08:09 local time tm_year is 124 and tm_mon is
    // 2, so "a-%t.db" becomes "a-20240305-070809.db".
    auto unixSeconds = static_cast<time_t>(now + kKQTimeIntervalSince1970);
    struct tm local {};
    localtime_r(&unixSeconds, &local);
    std::string stamp = KQFormat("%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                 local.tm_hour, local.tm_min, local.tm_sec);
    return KQString::replaceAll(pathTemplate, "%t", stamp);
}

}  // namespace kq::detail

// ---- JYWSQSchema -----------------------------------------------------------


std::shared_ptr<JYWSQFile> JYWSQSchema::db() const {
    std::lock_guard lock(dbMutex_);
    return db_ ? db_ : weakDb_.lock();
}

void JYWSQSchema::setDb(std::shared_ptr<JYWSQFile> db) {
    std::lock_guard lock(dbMutex_);
    db_ = std::move(db);
    weakDb_.reset();
}

void JYWSQSchema::setDbWeakly(const std::shared_ptr<JYWSQFile>& db) {
    std::lock_guard lock(dbMutex_);
    db_.reset();
    weakDb_ = db;
}

std::shared_ptr<JYWSQFile> JYWSQSchema::requireDb() const {
    auto file = db();
    KQ_ASSERT_MSG(file != nullptr, "schema %@ is not added to a file", className());
    return file;
}

void JYWSQSchema::executeSql(const std::string& sql) { requireDb()->executeSql(sql); }

void JYWSQSchema::parseSqlAndRun(const std::string& sql, const std::function<int32_t(JYWSQStatement&)>& block) {
    requireDb()->parseSqlAndRun(sql, block);
}

void JYWSQSchema::parseMultipleSqlAndRun(
    const std::vector<std::string>& sqls,
    const std::function<int32_t(std::vector<std::shared_ptr<JYWSQStatement>>&)>& block) {
    requireDb()->parseMultipleSqlAndRun(sqls, block);
}

void JYWSQSchema::begin() { requireDb()->begin(); }
void JYWSQSchema::commit() { requireDb()->commit(); }
void JYWSQSchema::rollback() { requireDb()->rollback(); }

int64_t JYWSQSchema::lastInsertedRowId() {
    auto file = requireDb();
    // SQLite keeps this value per connection, so an insert through another schema of the same file
    // replaces it. Read it in the same parse block as the insert, where the queue keeps other
    // statements out. Without a connection it is 0.
    return file->db() ? sqlite3_last_insert_rowid(file->db()) : 0;
}

// ---- JYWSQFile: creation and bootstrap -------------------------------------

JYWSQFile::JYWSQFile(std::string pathTemplate, JYWSQFileForm form)
    : queue_(KQQueue::serial(KQFormat("JYWSQFile.%@", pathTemplate))),
      form_(form),
      pathTemplate_(std::move(pathTemplate)) {}

std::shared_ptr<JYWSQFile> JYWSQFile::initWithPath(const std::string& pathTemplate) {
    return initWithPathForm(pathTemplate, JYWSQFileForm::Queued);
}

std::shared_ptr<JYWSQFile> JYWSQFile::initWithPathForm(const std::string& pathTemplate, JYWSQFileForm form) {
    // Two steps, because _bootstrap calls shared_from_this, which needs a shared_ptr that already
    // owns the object; the constructor could not run it.
    std::shared_ptr<JYWSQFile> file(new JYWSQFile(pathTemplate, form));
    file->_bootstrap();
    return file;
}

std::shared_ptr<JYWSQFile> JYWSQFile::initWithURL(const KQURL& url) { return initWithPath(url.path()); }

std::shared_ptr<JYWSQFile> JYWSQFile::init() {
    // A fixed name in a shared temporary folder could be planted or shared by
    // other processes; a fresh 0700 folder of our own cannot.
    auto manager = KQFileManager::defaultManager();
    KQErrorRef error;
    auto directory = manager->createUniqueDirectory(manager->temporaryDirectory() + "/JYWSQFile.XXXXXX", &error);
    if (!directory) {
        throw JYWSQException(JYWSQOpenDatabaseName, "Cannot open database for writing",
                             KQDictionary{{KQUnderlyingErrorKey, KQValue(error)}});
    }
    return initWithPath(*directory + "/pleasePassAPath");
}

JYWSQFile::~JYWSQFile() {
    // Cached statements finalize on the queue; the deferred close waits for them.
    statements_.reset();
    if (db_) sqlite3_close_v2(db_);
}

std::shared_ptr<JYWSQKeyValueStore> JYWSQFile::instanceVersions() const {
    std::lock_guard lock(versionsMutex_);
    return instanceVersions_;
}

void JYWSQFile::_bootstrap() {
    // The depth also catches nesting: while the database is being prepared, _executeSql answers a
    // read-only code with another bootstrap, which finds a depth of 1 and raises instead of
    // recursing without end. The guard is in place before the check, so the refused call lowers
    // the count again from 2 to 1.
    int32_t before = bootstrapDepth_.fetch_add(1);
    // Lowered on every exit, so one failed bootstrap does not block every later one.
    struct DepthGuard {
        std::atomic<int32_t>& depth;
        ~DepthGuard() { depth.fetch_sub(1); }
    } guard{bootstrapDepth_};
    if (before != 0) raise(JYWSQBootstrapLoopName, "Attempt to create database failed.");

    if (form_ == JYWSQFileForm::Queued) {
        reopen();
    } else {
        // The older form's member setup below hops onto the queue for every
        // statement, so the bootstrap runs off it; the connection is still
        // only touched on the queue.
        queue_->sync([&] { reopen(); });
    }
    _addSchemas();
}

void JYWSQFile::reopen() {
    // The old cache goes before the connection, as its statements belong to that connection and
    // would be useless on the next. sqlite3_close_v2 accepts statements not yet finalized and
    // frees the connection after the last one.
    statements_ = std::make_unique<StatementCache>(JYWSQStatementCacheLimit);
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    _recreatePath();
    _createParentDirectory();
    _openDatabase();
    _prepDatabase();
}

// With "%t" in the template, a bootstrap in a later second moves on to a new file name; a template
// without it leads to the same file again.
void JYWSQFile::_newPath() { path_ = kq::detail::JYWSQFillPathTemplate(pathTemplate_, KQDate::now().timeIntervalSinceReferenceDate()); }

void JYWSQFile::_recreatePath() {
    if (auto delegate = delegate_.lock()) {
        // The answer replaces the template for good, so later bootstraps start from it even when
        // the delegate then returns nullopt.
        if (auto answer = delegate->newFileName(*this)) pathTemplate_ = std::move(*answer);
    }
    _newPath();
}

void JYWSQFile::_createParentDirectory() {
    if (path_ == ":memory:") return;
    std::string full = onDiskPath(path_);
    size_t slash = full.rfind('/');
    if (slash == std::string::npos || slash == 0) return;
    std::string parent = full.substr(0, slash);

    auto manager = KQFileManager::defaultManager();
    const KQDictionary attributes{{KQFileOwnerAccountName, "owner"},
                                  {KQFileGroupOwnerAccountName, "owner"},
                                  {KQFilePosixPermissions, 509}};
    for (int attempt = 0; attempt < kDirectoryAttempts; ++attempt) {
        KQErrorRef error;
        if (manager->createDirectoryAtPath(parent, true, attributes, &error)) return;
        // Anything else is left to the open, which reports it.
        if (!error || !error->is(KQBaseErrorDomain, KQFileWriteFileExistsError)) return;
        bool isDirectory = false;
        // If the path has vanished since the error, the loop tries again, five times at most in
        // all.
        if (manager->fileExistsAtPath(parent, &isDirectory)) return;  // a directory now, or a file in the way
    }
}

void JYWSQFile::_openDatabase() {
    sqlite3* handle = nullptr;
    // The data-protection bit of the open flags is not known to this library.
    int rc = sqlite3_open_v2(onDiskPath(path_).c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Stored before the check because _makeErrorDictionary reads db_, and SQLite normally hands
    // back a handle carrying the message even when the open fails. The details must be taken
    // before the close, and db_ then returns to null so that the next call opens again.
    db_ = handle;
    if (rc != SQLITE_OK) {
        KQDictionary details = _makeErrorDictionary();
        sqlite3_close_v2(handle);
        db_ = nullptr;
        throw JYWSQException(JYWSQOpenDatabaseName, "Cannot open database for writing", details);
    }
}

void JYWSQFile::_prepDatabase() {
    _executeSql("pragma journal_mode=wal");
    auto versions = JYWSQKeyValueStore::initWithName(kVersionStoreName);
    // The file owns its version store, so the store must not own the file.
    versions->setDbWeakly(std::static_pointer_cast<JYWSQFile>(shared_from_this()));
    // Every schema's setup reads versions: the table exists before any of them runs.
    _executeSql(KQFormat("create table if not exists %@ (key text unique, value text)", kVersionStoreName));
    {
        std::lock_guard lock(versionsMutex_);
        instanceVersions_ = versions;
    }
    if (form_ == JYWSQFileForm::Queued) {
        _addSchemaCompletion(versions, {});
    } else {
        // Its table exists and version 1 never migrates: only membership is left.
        addMember(versions);
    }
}

void JYWSQFile::_addSchemas() {
    auto versions = instanceVersions();
    std::vector<std::shared_ptr<JYWSQSchema>> members;
    {
        // Copied under the lock and set up outside it: _addSchemaCompletion calls addMember, which
        // takes the same non-recursive mutex.
        std::lock_guard lock(membersMutex_);
        members = memberSchemas_.allObjects();
    }
    for (const auto& schema : members) {
        if (schema != versions) _addSchemaCompletion(schema, {});
    }
}

// ---- schemas ----------------------------------------------------------------

void JYWSQFile::addSchemaCompletion(const std::shared_ptr<JYWSQSchema>& schema, std::function<void()> completion) {
    // On the queue the schema only joins the members and its worker is started. The Direct form
    // stays off the queue, since its setup runs right here and hops onto the queue for its
    // statements.
    if (form_ == JYWSQFileForm::Queued) {
        queue_->sync([&] { _addSchemaCompletion(schema, std::move(completion)); });
    } else {
        _addSchemaCompletion(schema, std::move(completion));
    }
}

void JYWSQFile::addSchema(const std::shared_ptr<JYWSQSchema>& schema) {
    addMember(schema);
    setUpSchema(schema);
}

void JYWSQFile::addMember(const std::shared_ptr<JYWSQSchema>& schema) {
    KQ_ASSERT(schema != nullptr);
    auto self = std::static_pointer_cast<JYWSQFile>(shared_from_this());
    // The version store already answers this file through its weak link, so it skips setDb, which
    // would turn the link into a strong one and form a cycle.
    if (schema->db() != self) schema->setDb(self);
    std::lock_guard lock(membersMutex_);
    if (!memberSchemas_.contains(schema)) memberSchemas_.add(schema);
}

void JYWSQFile::setUpSchema(const std::shared_ptr<JYWSQSchema>& schema) {
    schema->createTables();
    std::string name = schema->instanceName();
    int64_t current = schema->currentVersion();
    // With no row recorded the answer is 1. A schema at version 3 on a new file therefore gets
    // migrateFrom(1) right after createTables, and 3 is stored; the next setup reads 3 and
    // migrates nothing. A schema at version 1 on a new file gets neither a migration nor a row.
    int64_t recorded = _instanceVersion(name);
    if (recorded != current) {
        schema->migrateFrom(recorded);
        // Written only after migrateFrom returns: if that throws, the old version stays and the
        // next setup migrates again, so a migration must bear being repeated.
        _setInstanceVersion(name, current);
    }
}

void JYWSQFile::_addSchemaCompletion(const std::shared_ptr<JYWSQSchema>& schema, std::function<void()> completion) {
    addMember(schema);
    if (form_ == JYWSQFileForm::Direct) {
        // Synchronous on the caller's thread: a failure reaches the caller.
        setUpSchema(schema);
        // Unlike in the Queued form, a failed setup throws past the completion, which then does
        // not run.
        if (completion) completion();
        return;
    }
    // The worker holds file and schema strongly, so neither can go away during setup. It has to be
    // off the file's queue: a re-open calls this on that queue, and createTables would wait there
    // for the queue it occupies.
    auto self = std::static_pointer_cast<JYWSQFile>(shared_from_this());
    KQQueue::global(KQQoS::Default)->async([self, schema, completion = std::move(completion)] {
        try {
            self->setUpSchema(schema);
        } catch (const KQAssertionFailure&) {
            throw;  // a programming error, not a database failure
        } catch (const KQException& e) {
            // Nothing above this worker could catch it; the completion still tells the caller.
            KQLogFault(fileLog(), "Setting up schema %{public}@ failed: %{public}@: %{public}@ %@",
                       schema->className(), e.name(), e.reason(), e.userInfo());
        } catch (const std::exception& e) {
            KQLogFault(fileLog(), "Setting up schema %{public}@ failed: %{public}s", schema->className(), e.what());
        }
        if (completion) completion();
    });
}

int64_t JYWSQFile::_instanceVersion(const std::string& instanceName) {
    auto versions = instanceVersions();
    return versions ? versions->getIntegerForKeyDefault(instanceName, 1) : 1;
}

void JYWSQFile::_setInstanceVersion(const std::string& instanceName, int64_t version) {
    if (auto versions = instanceVersions()) versions->setIntegerForKey(version, instanceName);
}

// ---- SQL ------------------------------------------------------------------------

KQDictionary JYWSQFile::_makeErrorDictionary() const {
    int code = sqlite3_errcode(db_);
    return KQDictionary{{JYWSQErrStringKey, sqlite3_errstr(code)},
                        {JYWSQErrMessageKey, sqlite3_errmsg(db_)},
                        {JYWSQErrCodeKey, static_cast<int64_t>(code)}};
}

void JYWSQFile::raise(const char* name, const char* reason) const {
    throw JYWSQException(name, reason, _makeErrorDictionary());
}

int JYWSQFile::executeOnce(const std::string& sql) {
    if (!db_) return SQLITE_MISUSE;  // a failed bootstrap left no connection
    sqlite3_stmt* statement = nullptr;
    StatementFinalizer finalizer{statement};  // on every path, raising ones included
    // Only the first statement is compiled, since the tail pointer is null, and the single step
    // below means a query stops after its first row.
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
    if (rc != SQLITE_OK) return rc;
    if (!statement) return SQLITE_OK;  // only white space or comments
    rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE || rc == SQLITE_OK) return SQLITE_OK;
    // Read-only is returned, not raised, because the callers re-open on it; other step failures
    // raise here and get no second attempt.
    if (rc == SQLITE_READONLY) return SQLITE_READONLY;
    raise(JYWSQExecuteErrorName, "Error in executing SQL");
}

void JYWSQFile::_executeSql(const std::string& sql) {
    int rc = executeOnce(sql);
    if (rc == SQLITE_READONLY) {
        _bootstrap();
        rc = executeOnce(sql);
    }
    if (rc != SQLITE_OK) raise(JYWSQExecuteSqlName, "Error parsing or executing SQL in executeSql:");
}

// Runs the attempt at most twice, so a statement block may be called a second time and must not
// rely on side effects of the first. `retryable` decides whether to re-open in between,
// `succeeded` whether the last code raises: a parse block returning 19 (SQLITE_CONSTRAINT) raises
// with no re-open.
void JYWSQFile::runWithRetry(const std::function<int()>& attempt, bool (*retryable)(int), bool (*succeeded)(int),
                             const char* name, const char* reason) {
    if (form_ == JYWSQFileForm::Queued) {
        queue_->sync([&] {
            // A bootstrap that failed left no connection: open again instead of failing for ever.
            if (!db_) _bootstrap();
            int rc = attempt();
            if (retryable(rc)) {
                _bootstrap();
                rc = attempt();
            }
            if (!succeeded(rc)) raise(name, reason);
        });
        return;
    }
    // The older form re-opens on the caller's thread, between two hops onto the queue.
    bool open = false;
    queue_->sync([&] { open = db_ != nullptr; });
    if (!open) _bootstrap();
    int rc = SQLITE_OK;
    queue_->sync([&] { rc = attempt(); });
    if (retryable(rc)) {
        _bootstrap();
        queue_->sync([&] { rc = attempt(); });
    }
    if (!succeeded(rc)) {
        KQDictionary details;
        queue_->sync([&] { details = _makeErrorDictionary(); });
        throw JYWSQException(name, reason, details);
    }
}

namespace {
bool isReadOnly(int rc) { return rc == SQLITE_READONLY; }
bool isOK(int rc) { return rc == SQLITE_OK; }
}  // namespace

void JYWSQFile::executeSql(const std::string& sql) {
    runWithRetry([&] { return executeOnce(sql); }, isReadOnly, isOK, JYWSQExecuteSqlName,
                 "Error parsing or executing SQL in executeSql:");
}

std::shared_ptr<JYWSQStatement> JYWSQFile::cachedStatement(const std::string& sql, int* code) {
    if (auto cached = statements_->objectForKey(sql)) return cached;
    if (!db_) {
        *code = SQLITE_MISUSE;
        return nullptr;
    }
    sqlite3_stmt* handle = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &handle, nullptr);
    if (rc != SQLITE_OK || !handle) {
        if (handle) sqlite3_finalize(handle);
        *code = rc != SQLITE_OK ? rc : SQLITE_MISUSE;  // empty text: nothing to run
        return nullptr;
    }
    // Statements of the older form have no queue and finalize as soon as they are dropped.
    auto statement = JYWSQStatement::initWithQueue(form_ == JYWSQFileForm::Queued ? queue_ : nullptr);
    statement->setParsed(handle);
    statements_->setObjectForKey(statement, sql);
    return statement;
}

namespace {
// Cached statements are reset and cleared after each use, never finalized.
struct StatementResetter {
    std::vector<std::shared_ptr<JYWSQStatement>>& statements;
    ~StatementResetter() {
        for (const auto& statement : statements) {
            // sqlite3_reset ends the query, which could otherwise hold its read transaction open,
            // but leaves bound values in place; clearing them keeps one caller's values out of the
            // next use.
            sqlite3_reset(statement->parsed());
            sqlite3_clear_bindings(statement->parsed());
        }
    }
};

// Cached statements: generic error, read-only and I/O error re-open the file.
bool isRetryable(int rc) { return rc == SQLITE_ERROR || rc == SQLITE_READONLY || rc == SQLITE_IOERR; }
bool isSuccess(int rc) { return rc == SQLITE_ROW || rc == SQLITE_DONE || rc == SQLITE_OK; }
}  // namespace

int JYWSQFile::runCached(const std::string& sql, const StatementBlock& block) {
    int code = SQLITE_OK;
    auto statement = cachedStatement(sql, &code);
    if (!statement) return code;
    // Holds the statement through the block even if the cache drops it. Being declared first it
    // outlives the resetter, which also runs when the block throws.
    std::vector<std::shared_ptr<JYWSQStatement>> used{statement};
    StatementResetter resetter{used};
    statement->resetBindCursor();
    return block(*statement);
}

int JYWSQFile::runCachedMultiple(const std::vector<std::string>& sqls, const MultipleStatementBlock& block) {
    std::vector<std::shared_ptr<JYWSQStatement>> statements;
    for (const auto& sql : sqls) {
        int code = SQLITE_OK;
        // The same text given twice can yield the same cached object, whose bindings and cursor
        // both entries then share.
        auto statement = cachedStatement(sql, &code);
        // Leaving early needs no reset, as no statement has been bound or stepped yet.
        if (!statement) return code;
        statement->resetBindCursor();
        statements.push_back(std::move(statement));
    }
    StatementResetter resetter{statements};
    return block(statements);
}

void JYWSQFile::parseSqlAndRun(const std::string& sql, const StatementBlock& block) {
    // A retry finds a new, empty cache, so the statement is prepared afresh.
    runWithRetry([&] { return runCached(sql, block); }, isRetryable, isSuccess, JYWSQParseName,
                 "Error parsing or executing SQL in parseSql:andExecute:");
}

void JYWSQFile::parseMultipleSqlAndRun(const std::vector<std::string>& sqls, const MultipleStatementBlock& block) {
    runWithRetry([&] { return runCachedMultiple(sqls, block); }, isRetryable, isSuccess, JYWSQParseMultipleName,
                 "Error parsing or executing SQL in parseMultipleSql:andExecute:");
}

void JYWSQFile::transaction(const char* sql, const char* reason) {
    KQ_ASSERT_ON_QUEUE(queue_);
    // No retry here: a new connection would not hold the transaction already begun.
    int rc = db_ ? sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) : SQLITE_MISUSE;
    if (rc != SQLITE_OK) raise(JYWSQTransactionErrorName, reason);
}

void JYWSQFile::begin() { transaction("BEGIN", "Error executing begin."); }
void JYWSQFile::commit() { transaction("COMMIT", "Error executing commit."); }
// SQLite may already have rolled back by itself after an error such as a full disk; ROLLBACK then
// finds no transaction and raises.
void JYWSQFile::rollback() { transaction("ROLLBACK", "Error executing rollback."); }
