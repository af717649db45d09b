#include "platform/stores/health/daemon/ZRSQLiteDatabase.h"

#include <sqlite3.h>

#include <functional>

#include "platform/core/KQFormat.h"

KQ_REGISTER_CLASS(ZRSQLiteDatabaseColumnSchema)
KQ_REGISTER_CLASS(ZRSQLiteDatabaseIndexSchema)
KQ_REGISTER_CLASS(ZRSQLiteDatabaseTableSchema)
KQ_REGISTER_CLASS(ZRSQLiteDatabaseSchema)

KQErrorRef ZRSQLiteError(int code, const std::string& message) {
    return KQError::make(ZRSQLiteErrorDomain, code, KQDictionary{{KQLocalizedDescriptionKey, message}});
}

std::shared_ptr<ZRSQLiteDatabase> ZRSQLiteDatabase::initWithDatabaseURLDelegate(std::string path,
                                                                                std::shared_ptr<KQObject>) {
    return std::shared_ptr<ZRSQLiteDatabase>(new ZRSQLiteDatabase(std::move(path)));
}

ZRSQLiteDatabase::~ZRSQLiteDatabase() { close(); }

bool ZRSQLiteDatabase::openForReadingWithError(KQErrorRef* error) {
    if (db_) return true;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        if (error) *error = ZRSQLiteError(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 1000);
    db_ = db;
    if (error) *error = nullptr;
    return true;
}

void ZRSQLiteDatabase::close() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool ZRSQLiteDatabase::executeSQLErrorBindingHandlerEnumerationHandler(const std::string& sql, KQErrorRef* error,
                                                                       const BindingHandler& binding,
                                                                       const EnumerationHandler& enumeration) {
    auto fail = [&](int rc) {
        if (error) *error = ZRSQLiteError(rc, db_ ? sqlite3_errmsg(db_) : "database is not open");
        return false;
    };
    if (!db_) return fail(SQLITE_MISUSE);
    sqlite3_stmt* statement = nullptr;
    const int prepared = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
    if (prepared != SQLITE_OK || !statement) {
        sqlite3_finalize(statement);
        return fail(prepared == SQLITE_OK ? SQLITE_MISUSE : prepared);
    }
    if (binding) binding(statement);
    bool ok = true;
    KQErrorRef rowError;
    for (;;) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            ok = fail(rc);
            break;
        }
        if (enumeration && !enumeration(statement, &rowError)) {
            if (rowError) {
                if (error) *error = rowError;
                ok = false;
            }
            break;
        }
    }
    sqlite3_finalize(statement);
    if (ok && error) *error = nullptr;
    return ok;
}

namespace {

int64_t deletionActionForSQL(const std::string& words) {
    if (words == "RESTRICT") return ZRSQLiteDeletionActionRestrict;
    if (words == "SET NULL") return ZRSQLiteDeletionActionSetNull;
    if (words == "SET DEFAULT") return ZRSQLiteDeletionActionSetDefault;
    if (words == "CASCADE") return ZRSQLiteDeletionActionCascade;
    return ZRSQLiteDeletionActionNoAction;
}

std::string upper(std::string text) {
    for (auto& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::optional<ZRSQLiteSchemaDump> ZRSQLiteDatabase::dumpSchemaWithError(KQErrorRef* error) {
    // Names read from the catalogue only ever travel as bound parameters of
    // the table-valued pragmas.
    std::vector<std::string> databases;
    if (!executeSQLErrorBindingHandlerEnumerationHandler(
            "SELECT name FROM pragma_database_list ORDER BY seq", error, nullptr, [&](sqlite3_stmt* s, KQErrorRef*) {
                databases.push_back(ZRSQLiteColumnAsString(s, 0).value_or(""));
                return true;
            }))
        return std::nullopt;
    ZRSQLiteSchemaDump dump;
    for (const auto& database : databases) {
        auto schema = ZRSQLiteDatabaseSchema::init();
        std::vector<std::pair<std::string, std::string>> tables;  // name, sql
        auto bindDatabase = [&](sqlite3_stmt* s) { ZRSQLiteBindStringToStatement(database, s, 1); };
        if (!executeSQLErrorBindingHandlerEnumerationHandler(
                "SELECT name FROM pragma_table_list WHERE schema = ?1 AND type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                "ESCAPE '\\' ORDER BY name",
                error, bindDatabase, [&](sqlite3_stmt* s, KQErrorRef*) {
                    tables.emplace_back(ZRSQLiteColumnAsString(s, 0).value_or(""), "");
                    return true;
                }))
            return std::nullopt;
        for (auto& [tableName, sql] : tables) {
            auto table = ZRSQLiteDatabaseTableSchema::init();
            table->name = tableName;
            auto bindTable = [&](sqlite3_stmt* s) {
                ZRSQLiteBindStringToStatement(tableName, s, 1);
                ZRSQLiteBindStringToStatement(database, s, 2);
            };
            // AUTOINCREMENT is only visible in the table's own text.
            // (Readable for the connection's own two databases; attached ones keep the flag clear.)
            bool autoincrement = false;
            const char* catalogue = database == "main" ? "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?1"
                                    : database == "temp" ? "SELECT sql FROM sqlite_temp_schema WHERE type = 'table' AND name = ?1"
                                                         : nullptr;
            if (catalogue) executeSQLErrorBindingHandlerEnumerationHandler(
                catalogue, nullptr,
                [&](sqlite3_stmt* s) { ZRSQLiteBindStringToStatement(tableName, s, 1); },
                [&](sqlite3_stmt* s, KQErrorRef*) {
                    autoincrement = upper(ZRSQLiteColumnAsString(s, 0).value_or("")).find("AUTOINCREMENT") != std::string::npos;
                    return false;
                });
            if (!executeSQLErrorBindingHandlerEnumerationHandler(
                    "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1, ?2) ORDER BY cid", error,
                    bindTable, [&](sqlite3_stmt* s, KQErrorRef*) {
                        auto column = ZRSQLiteDatabaseColumnSchema::init();
                        column->name = ZRSQLiteColumnAsString(s, 0).value_or("");
                        column->type = ZRSQLiteColumnAsString(s, 1).value_or("");
                        column->isNullable = ZRSQLiteColumnAsInt64(s, 2) == 0;
                        column->defaultValue = ZRSQLiteColumnAsString(s, 3);
                        column->isPrimaryKey = ZRSQLiteColumnAsInt64(s, 4) != 0;
                        column->isAutoincrement = column->isPrimaryKey && autoincrement;
                        table->columns[column->name] = column;
                        return true;
                    }))
                return std::nullopt;
            if (!executeSQLErrorBindingHandlerEnumerationHandler(
                    "SELECT \"from\", \"table\", \"to\", on_delete FROM pragma_foreign_key_list(?1, ?2)", error, bindTable,
                    [&](sqlite3_stmt* s, KQErrorRef*) {
                        auto it = table->columns.find(ZRSQLiteColumnAsString(s, 0).value_or(""));
                        if (it != table->columns.end()) {
                            it->second->foreignKeyTargetTable = ZRSQLiteColumnAsString(s, 1);
                            it->second->foreignKeyTargetColumn = ZRSQLiteColumnAsString(s, 2);
                            it->second->deletionAction = deletionActionForSQL(ZRSQLiteColumnAsString(s, 3).value_or(""));
                        }
                        return true;
                    }))
                return std::nullopt;
            std::vector<ZRIndexSchemaRef> indices;
            if (!executeSQLErrorBindingHandlerEnumerationHandler(
                    "SELECT name, \"unique\" FROM pragma_index_list(?1, ?2) ORDER BY name", error, bindTable,
                    [&](sqlite3_stmt* s, KQErrorRef*) {
                        auto index = ZRSQLiteDatabaseIndexSchema::init();
                        index->name = ZRSQLiteColumnAsString(s, 0).value_or("");
                        index->isUnique = ZRSQLiteColumnAsInt64(s, 1) != 0;
                        indices.push_back(index);
                        return true;
                    }))
                return std::nullopt;
            for (auto& index : indices) {
                if (!executeSQLErrorBindingHandlerEnumerationHandler(
                        "SELECT name FROM pragma_index_info(?1, ?2) ORDER BY seqno", error,
                        [&](sqlite3_stmt* s) {
                            ZRSQLiteBindStringToStatement(index->name, s, 1);
                            ZRSQLiteBindStringToStatement(database, s, 2);
                        },
                        [&](sqlite3_stmt* s, KQErrorRef*) {
                            index->columns.push_back(ZRSQLiteColumnAsString(s, 0).value_or(""));
                            return true;
                        }))
                    return std::nullopt;
                table->addIndex(index);
            }
            schema->tables[tableName] = table;
        }
        dump[database] = schema;
    }
    if (error) *error = nullptr;
    return dump;
}

int64_t ZRSQLiteColumnAsInt64(sqlite3_stmt* statement, int column) { return sqlite3_column_int64(statement, column); }

std::optional<std::string> ZRSQLiteColumnAsString(sqlite3_stmt* statement, int column) {
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) return std::nullopt;
    const auto* text = sqlite3_column_text(statement, column);
    return std::string(reinterpret_cast<const char*>(text), size_t(sqlite3_column_bytes(statement, column)));
}

KQValue ZRSQLiteColumnAsNumber(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL: return KQValue();
    case SQLITE_FLOAT: return KQValue(sqlite3_column_double(statement, column));
    default: return KQValue(int64_t(sqlite3_column_int64(statement, column)));
    }
}

std::optional<KQDate> ZRSQLiteColumnAsDate(sqlite3_stmt* statement, int column) {
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) return std::nullopt;
    return KQDate::dateWithTimeIntervalSinceReferenceDate(sqlite3_column_double(statement, column));
}

std::optional<KQUUID> ZRSQLiteColumnAsUUID(sqlite3_stmt* statement, int column) {
    const int type = sqlite3_column_type(statement, column);
    if (type == SQLITE_BLOB && sqlite3_column_bytes(statement, column) == 16)
        return KQUUID::fromBytes(static_cast<const uint8_t*>(sqlite3_column_blob(statement, column)));
    if (type == SQLITE_TEXT) return KQUUID::initWithUUIDString(ZRSQLiteColumnAsString(statement, column).value_or(""));
    return std::nullopt;
}

void ZRSQLiteBindStringToStatement(const std::string& value, sqlite3_stmt* statement, int index) {
    sqlite3_bind_text(statement, index, value.data(), int(value.size()), SQLITE_TRANSIENT);
}

void ZRSQLiteBindDoubleToStatement(double value, sqlite3_stmt* statement, int index) {
    sqlite3_bind_double(statement, index, value);
}

void ZRSQLiteBindInt64ToStatement(int64_t value, sqlite3_stmt* statement, int index) {
    sqlite3_bind_int64(statement, index, value);
}

std::string ZRSQLiteDeletionActionSQL(int64_t action) {
    switch (action) {
    case ZRSQLiteDeletionActionRestrict: return "RESTRICT";
    case ZRSQLiteDeletionActionSetNull: return "SET NULL";
    case ZRSQLiteDeletionActionSetDefault: return "SET DEFAULT";
    case ZRSQLiteDeletionActionCascade: return "CASCADE";
    default: return "NO ACTION";
    }
}

// ---- schema classes

namespace {

uint64_t hashOf(const std::string& s) { return std::hash<std::string>{}(s); }
uint64_t hashOf(const std::optional<std::string>& s) { return s ? hashOf(*s) : 0; }

template <class T>
const T* same(const KQObject& other) {
    return dynamic_cast<const T*>(&other);
}

}  // namespace

std::shared_ptr<ZRSQLiteDatabaseColumnSchema> ZRSQLiteDatabaseColumnSchema::init() {
    return std::shared_ptr<ZRSQLiteDatabaseColumnSchema>(new ZRSQLiteDatabaseColumnSchema());
}

std::string ZRSQLiteDatabaseColumnSchema::description() const {
    std::string text = KQFormat("%@ %@", name, type);
    if (isPrimaryKey) text += " PRIMARY KEY";
    if (isAutoincrement) text += " AUTOINCREMENT";
    if (!isNullable) text += " NOT NULL";
    if (foreignKeyTargetTable)
        text += KQFormat(" REFERENCES %@(%@) ON DELETE %@", *foreignKeyTargetTable, foreignKeyTargetColumn.value_or(""),
                         ZRSQLiteDeletionActionSQL(deletionAction));
    return text;
}

bool ZRSQLiteDatabaseColumnSchema::isEqual(const KQObject& other) const {
    const auto* o = same<ZRSQLiteDatabaseColumnSchema>(other);
    return o && name == o->name && type == o->type && defaultValue == o->defaultValue &&
           isAutoincrement == o->isAutoincrement && isPrimaryKey == o->isPrimaryKey && isNullable == o->isNullable &&
           foreignKeyTargetTable == o->foreignKeyTargetTable && foreignKeyTargetColumn == o->foreignKeyTargetColumn &&
           deletionAction == o->deletionAction;
}

uint64_t ZRSQLiteDatabaseColumnSchema::hash() const {
    return hashOf(name) ^ hashOf(type) ^ hashOf(defaultValue) ^ uint64_t(isAutoincrement) ^ uint64_t(isPrimaryKey) ^
           uint64_t(isNullable) ^ hashOf(foreignKeyTargetTable) ^ hashOf(foreignKeyTargetColumn) ^ uint64_t(deletionAction);
}

std::shared_ptr<ZRSQLiteDatabaseIndexSchema> ZRSQLiteDatabaseIndexSchema::init() {
    return std::shared_ptr<ZRSQLiteDatabaseIndexSchema>(new ZRSQLiteDatabaseIndexSchema());
}

std::string ZRSQLiteDatabaseIndexSchema::description() const {
    std::string joined;
    for (size_t i = 0; i < columns.size(); ++i) joined += (i ? ", " : "") + columns[i];
    return KQFormat("%@ (%@)", isUnique ? "UNIQUE" : "INDEX", joined);
}

bool ZRSQLiteDatabaseIndexSchema::isEqual(const KQObject& other) const {
    const auto* o = same<ZRSQLiteDatabaseIndexSchema>(other);
    return o && columns == o->columns && isUnique == o->isUnique;
}

uint64_t ZRSQLiteDatabaseIndexSchema::hash() const {
    uint64_t h = uint64_t(isUnique);
    for (const auto& c : columns) h ^= hashOf(c);
    return h;
}

std::shared_ptr<ZRSQLiteDatabaseTableSchema> ZRSQLiteDatabaseTableSchema::init() {
    return std::shared_ptr<ZRSQLiteDatabaseTableSchema>(new ZRSQLiteDatabaseTableSchema());
}

void ZRSQLiteDatabaseTableSchema::addIndex(ZRIndexSchemaRef index) {
    for (const auto& existing : indices)
        if (existing->isEqual(*index)) return;
    indices.push_back(std::move(index));
}

std::string ZRSQLiteDatabaseTableSchema::description() const {
    std::string joined;
    for (const auto& [columnName, column] : columns) joined += (joined.empty() ? "" : ", ") + column->description();
    std::string text = KQFormat("CREATE TABLE %@ (%@);", name, joined);
    for (const auto& index : indices)
        text += KQFormat(" CREATE %@INDEX %@ on %@;", index->isUnique ? "UNIQUE " : "", index->name, index->description());
    return text;
}

bool ZRSQLiteDatabaseTableSchema::isEqual(const KQObject& other) const {
    const auto* o = same<ZRSQLiteDatabaseTableSchema>(other);
    if (!o || name != o->name || columns.size() != o->columns.size() || indices.size() != o->indices.size()) return false;
    for (const auto& [key, column] : columns) {
        auto it = o->columns.find(key);
        if (it == o->columns.end() || !column->isEqual(*it->second)) return false;
    }
    for (const auto& index : indices) {
        bool found = false;
        for (const auto& theirs : o->indices) found = found || index->isEqual(*theirs);
        if (!found) return false;
    }
    return true;
}

uint64_t ZRSQLiteDatabaseTableSchema::hash() const {
    uint64_t h = hashOf(name);
    for (const auto& [key, column] : columns) h ^= hashOf(key) ^ column->hash();
    for (const auto& index : indices) h ^= index->hash();
    return h;
}

std::shared_ptr<ZRSQLiteDatabaseSchema> ZRSQLiteDatabaseSchema::init() {
    return std::shared_ptr<ZRSQLiteDatabaseSchema>(new ZRSQLiteDatabaseSchema());
}

std::string ZRSQLiteDatabaseSchema::description() const {
    std::string joined;
    for (const auto& [tableName, table] : tables) joined += joined.empty() ? table->description() : '\n' + table->description();
    return KQFormat("<%@: \n%@\n>", KQObject::description(), joined);
}

bool ZRSQLiteDatabaseSchema::isEqual(const KQObject& other) const {
    const auto* o = same<ZRSQLiteDatabaseSchema>(other);
    if (!o || tables.size() != o->tables.size()) return false;
    for (const auto& [key, table] : tables) {
        auto it = o->tables.find(key);
        if (it == o->tables.end() || !table->isEqual(*it->second)) return false;
    }
    return true;
}

uint64_t ZRSQLiteDatabaseSchema::hash() const {
    uint64_t h = 0;
    for (const auto& [key, table] : tables) h ^= hashOf(key) ^ table->hash();
    return h;
}
