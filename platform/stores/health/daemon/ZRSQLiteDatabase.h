#pragma once

// The health daemon framework's SQLite wrapper, as the health tools use it:
// read-only opens, statements with bound parameters and row readers, and a
// schema dump read from each database's catalogue. Errors carry SQLite's
// result code and message in ZRSQLiteErrorDomain.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"

struct sqlite3;
struct sqlite3_stmt;

inline constexpr const char ZRSQLiteErrorDomain[] = "com.kq.health.sqlite";
// An error of the domain (code: SQLite's result code, description: its message).
KQErrorRef ZRSQLiteError(int code, const std::string& message);

class ZRSQLiteDatabaseSchema;
using ZRSQLiteSchemaDump = std::map<std::string, std::shared_ptr<ZRSQLiteDatabaseSchema>>;

class ZRSQLiteDatabase : public KQObject {
    KQ_CLASS(ZRSQLiteDatabase, KQObject)

public:
    // Binds the statement's parameters.
    using BindingHandler = std::function<void(sqlite3_stmt* statement)>;
    // Reads the current row; false stops the enumeration (not an error).
    using EnumerationHandler = std::function<bool(sqlite3_stmt* statement, KQErrorRef* error)>;

    // The delegate is not used by the tools; pass none.
    static std::shared_ptr<ZRSQLiteDatabase> initWithDatabaseURLDelegate(std::string path,
                                                                         std::shared_ptr<KQObject> delegate = nullptr);
    ~ZRSQLiteDatabase() override;

    // Opens without creating; a missing file is an error.
    bool openForReadingWithError(KQErrorRef* error);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    const std::string& fileURL() const { return path_; }

    bool executeSQLErrorBindingHandlerEnumerationHandler(const std::string& sql, KQErrorRef* error,
                                                         const BindingHandler& binding = nullptr,
                                                         const EnumerationHandler& enumeration = nullptr);
    // Every database of the connection ("main", "temp" when used, attached
    // ones) by name, each with its tables, columns and indices.
    std::optional<ZRSQLiteSchemaDump> dumpSchemaWithError(KQErrorRef* error);

protected:
    explicit ZRSQLiteDatabase(std::string path) : path_(std::move(path)) {}

private:
    std::string path_;
    sqlite3* db_ = nullptr;
};

// Row readers (0-based column) and binders (1-based parameter).
int64_t ZRSQLiteColumnAsInt64(sqlite3_stmt* statement, int column);
// None for NULL.
std::optional<std::string> ZRSQLiteColumnAsString(sqlite3_stmt* statement, int column);
// An integer or real number as stored; nil for NULL.
KQValue ZRSQLiteColumnAsNumber(sqlite3_stmt* statement, int column);
// A real number of seconds since 2001-01-01 UTC; none for NULL.
std::optional<KQDate> ZRSQLiteColumnAsDate(sqlite3_stmt* statement, int column);
// Sixteen bytes or a UUID text; none otherwise.
std::optional<KQUUID> ZRSQLiteColumnAsUUID(sqlite3_stmt* statement, int column);
void ZRSQLiteBindStringToStatement(const std::string& value, sqlite3_stmt* statement, int index);
void ZRSQLiteBindDoubleToStatement(double value, sqlite3_stmt* statement, int index);
void ZRSQLiteBindInt64ToStatement(int64_t value, sqlite3_stmt* statement, int index);

// ON DELETE actions of a foreign key.
enum ZRSQLiteDeletionAction : int64_t {
    ZRSQLiteDeletionActionNoAction = 0,
    ZRSQLiteDeletionActionRestrict = 1,
    ZRSQLiteDeletionActionSetNull = 2,
    ZRSQLiteDeletionActionSetDefault = 3,
    ZRSQLiteDeletionActionCascade = 4,
};
// "NO ACTION", "RESTRICT", "SET NULL", "SET DEFAULT", "CASCADE".
std::string ZRSQLiteDeletionActionSQL(int64_t action);

class ZRSQLiteDatabaseColumnSchema : public KQObject {
    KQ_CLASS(ZRSQLiteDatabaseColumnSchema, KQObject)

public:
    static std::shared_ptr<ZRSQLiteDatabaseColumnSchema> init();

    std::string name;
    std::string type;
    bool isAutoincrement = false;
    bool isPrimaryKey = false;
    bool isNullable = true;
    std::optional<std::string> defaultValue;
    std::optional<std::string> foreignKeyTargetTable;
    std::optional<std::string> foreignKeyTargetColumn;
    int64_t deletionAction = ZRSQLiteDeletionActionNoAction;

    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;

protected:
    ZRSQLiteDatabaseColumnSchema() = default;
};

class ZRSQLiteDatabaseIndexSchema : public KQObject {
    KQ_CLASS(ZRSQLiteDatabaseIndexSchema, KQObject)

public:
    static std::shared_ptr<ZRSQLiteDatabaseIndexSchema> init();

    bool isUnique = false;
    std::string name;
    std::vector<std::string> columns;

    std::string description() const override;
    // The name is not compared.
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;

protected:
    ZRSQLiteDatabaseIndexSchema() = default;
};

using ZRIndexSchemaRef = std::shared_ptr<ZRSQLiteDatabaseIndexSchema>;

class ZRSQLiteDatabaseTableSchema : public KQObject {
    KQ_CLASS(ZRSQLiteDatabaseTableSchema, KQObject)

public:
    static std::shared_ptr<ZRSQLiteDatabaseTableSchema> init();

    std::string name;
    std::map<std::string, std::shared_ptr<ZRSQLiteDatabaseColumnSchema>> columns;
    // A set by value: indices are kept in name order, equal ones once.
    std::vector<ZRIndexSchemaRef> indices;
    void addIndex(ZRIndexSchemaRef index);

    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;

protected:
    ZRSQLiteDatabaseTableSchema() = default;
};

class ZRSQLiteDatabaseSchema : public KQObject {
    KQ_CLASS(ZRSQLiteDatabaseSchema, KQObject)

public:
    static std::shared_ptr<ZRSQLiteDatabaseSchema> init();

    std::map<std::string, std::shared_ptr<ZRSQLiteDatabaseTableSchema>> tables;

    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;

protected:
    ZRSQLiteDatabaseSchema() = default;
};
