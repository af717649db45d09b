#pragma once

// One SQLite database file: the connection, the serial queue every access
// runs on, the statement cache, the schema versions and the self-repairing
// re-open ("bootstrap"). Every failure is raised as a JYWSQException.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQCache.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "platform/core/KQValue.h"
#include "platform/core/KQWeakContainers.h"
#include "platform/dispatch/KQQueue.h"
#include "sync-support/JYWSQException.h"
#include "sync-support/JYWSQStatement.h"

struct sqlite3;
class JYWSQFile;
class JYWSQKeyValueStore;

inline constexpr const char* JYWSQBootstrapLoopName = "JYWSQBootstrapLoop";
inline constexpr const char* JYWSQOpenDatabaseName = "JYWSQOpenDatabase";
inline constexpr const char* JYWSQExecuteErrorName = "SQLExecuteError";
inline constexpr const char* JYWSQExecuteSqlName = "JYWSQExecuteSql";
inline constexpr const char* JYWSQParseName = "JYWSQParse";
inline constexpr const char* JYWSQParseMultipleName = "SQLParseError";
inline constexpr const char* JYWSQTransactionErrorName = "SQLTransactionError";

// Cached statements per file.
inline constexpr size_t JYWSQStatementCacheLimit = 50;

// Queued: schemas are set up on a global queue and every re-open runs on the
// file's queue. Direct, the form the contacts daemon uses: schemas are set up
// synchronously, re-opens run on the caller's thread between hops onto the
// queue, and statements have no queue.
enum class JYWSQFileForm : uint8_t { Queued, Direct };

class JYWSQFileDelegate {
public:
    virtual ~JYWSQFileDelegate() = default;
    // A new path template for the next bootstrap, or nullopt to keep the current one.
    virtual std::optional<std::string> newFileName(JYWSQFile& file) {
        (void)file;
        return std::nullopt;
    }
};

// A family of tables in one file. The file holds its schemas weakly; a
// schema holds its file strongly, so the schema's owner keeps the file alive.
class JYWSQSchema : public KQObject {
    KQ_CLASS(JYWSQSchema, KQObject)

public:
    // "create table if not exists" forms: tables are made before any migration.
    virtual void createTables() = 0;
    virtual int64_t currentVersion() { return 1; }
    // Called with the recorded version whenever it differs from currentVersion().
    virtual void migrateFrom(int64_t recordedVersion) { (void)recordedVersion; }
    virtual std::string instanceName() = 0;

    void executeSql(const std::string& sql);
    void parseSqlAndRun(const std::string& sql, const std::function<int32_t(JYWSQStatement&)>& block);
    void parseMultipleSqlAndRun(const std::vector<std::string>& sqls,
                                const std::function<int32_t(std::vector<std::shared_ptr<JYWSQStatement>>&)>& block);
    void begin();
    void commit();
    void rollback();
    int64_t lastInsertedRowId();

    std::shared_ptr<JYWSQFile> db() const;
    void setDb(std::shared_ptr<JYWSQFile> db);

protected:
    JYWSQSchema() = default;

private:
    friend class JYWSQFile;
    // The file's own version store must not keep its file alive.
    void setDbWeakly(const std::shared_ptr<JYWSQFile>& db);
    std::shared_ptr<JYWSQFile> requireDb() const;

    mutable std::mutex dbMutex_;
    std::shared_ptr<JYWSQFile> db_;
    std::weak_ptr<JYWSQFile> weakDb_;
};

class JYWSQFile : public KQObject {
    KQ_CLASS(JYWSQFile, KQObject)

public:
    using StatementBlock = std::function<int32_t(JYWSQStatement&)>;
    using MultipleStatementBlock = std::function<int32_t(std::vector<std::shared_ptr<JYWSQStatement>>&)>;

    // The template may hold "%t" (replaced by a local time stamp at every
    // bootstrap) or be ":memory:". Absolute paths live under the state root.
    // Raises when the first bootstrap fails.
    static std::shared_ptr<JYWSQFile> initWithPath(const std::string& pathTemplate);
    static std::shared_ptr<JYWSQFile> initWithPathForm(const std::string& pathTemplate, JYWSQFileForm form);
    static std::shared_ptr<JYWSQFile> initWithURL(const KQURL& url);
    // A file in a fresh private directory of this process; pass a path where it matters.
    static std::shared_ptr<JYWSQFile> init();
    ~JYWSQFile() override;

    // Setup (createTables, then migrateFrom: when the recorded version
    // differs) and the completion run later on a global queue. A failing
    // setup is logged at fault level; the completion still runs.
    // In the Direct form the setup runs at once on the caller's thread.
    void addSchemaCompletion(const std::shared_ptr<JYWSQSchema>& schema, std::function<void()> completion = {});
    // Sets the schema up synchronously on the caller's thread; failures reach the caller.
    void addSchema(const std::shared_ptr<JYWSQSchema>& schema);

    // Runs the first statement of `sql` once; not cached.
    void executeSql(const std::string& sql);
    // The block runs on the file's queue with a cached statement and returns
    // the SQLite code that decides success (0, 100, 101). It must not call
    // the synchronous operations of this file.
    void parseSqlAndRun(const std::string& sql, const StatementBlock& block);
    void parseMultipleSqlAndRun(const std::vector<std::string>& sqls, const MultipleStatementBlock& block);

    // Only on the file's queue, e.g. inside a parse block.
    void begin();
    void commit();
    void rollback();

    sqlite3* db() const { return db_; }
    const std::string& path() const { return path_; }
    const std::string& pathTemplate() const { return pathTemplate_; }
    void setPathTemplate(std::string pathTemplate) { pathTemplate_ = std::move(pathTemplate); }
    std::shared_ptr<JYWSQFileDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<JYWSQFileDelegate> delegate) { delegate_ = std::move(delegate); }
    const KQQueueRef& queue() const { return queue_; }
    JYWSQFileForm form() const { return form_; }
    std::shared_ptr<JYWSQKeyValueStore> instanceVersions() const;

    // Internal steps, public so subclasses and tests can drive them.
    void _newPath();
    void _bootstrap();
    void _recreatePath();
    void _createParentDirectory();
    void _openDatabase();
    void _prepDatabase();
    void _addSchemas();
    void _addSchemaCompletion(const std::shared_ptr<JYWSQSchema>& schema, std::function<void()> completion);
    KQDictionary _makeErrorDictionary() const;
    void _executeSql(const std::string& sql);
    int64_t _instanceVersion(const std::string& instanceName);
    void _setInstanceVersion(const std::string& instanceName, int64_t version);

protected:
    JYWSQFile(std::string pathTemplate, JYWSQFileForm form);

private:
    using StatementCache = KQCache<std::string, std::shared_ptr<JYWSQStatement>>;

    // Steps 2 to 7 of a bootstrap: new cache, close, path, directory, open, preparation.
    void reopen();
    void addMember(const std::shared_ptr<JYWSQSchema>& schema);
    void setUpSchema(const std::shared_ptr<JYWSQSchema>& schema);
    void runWithRetry(const std::function<int()>& attempt, bool (*retryable)(int), bool (*succeeded)(int),
                      const char* name, const char* reason);
    // One prepare/step round of _executeSql: 0, or 8 for a read-only database.
    int executeOnce(const std::string& sql);
    // The cached statement for `sql`, or the prepare failure code.
    std::shared_ptr<JYWSQStatement> cachedStatement(const std::string& sql, int* code);
    int runCached(const std::string& sql, const StatementBlock& block);
    int runCachedMultiple(const std::vector<std::string>& sqls, const MultipleStatementBlock& block);
    void transaction(const char* sql, const char* reason);
    [[noreturn]] void raise(const char* name, const char* reason) const;

    KQQueueRef queue_;
    std::atomic<int32_t> bootstrapDepth_{0};
    std::unique_ptr<StatementCache> statements_;
    mutable std::mutex versionsMutex_;
    std::shared_ptr<JYWSQKeyValueStore> instanceVersions_;
    JYWSQFileForm form_;
    std::mutex membersMutex_;
    KQWeakSet<JYWSQSchema> memberSchemas_;
    sqlite3* db_ = nullptr;
    std::string path_;
    std::weak_ptr<JYWSQFileDelegate> delegate_;
    std::string pathTemplate_;
};

namespace kq::detail {
// "%t" replaced by the local time stamp "YYYYMMDD-hhmmss" of `now` (seconds since 2001).
std::string JYWSQFillPathTemplate(const std::string& pathTemplate, double now);
}  // namespace kq::detail
