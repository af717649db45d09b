/*
 * Stores string keys with integer, double, text or blob values in one SQLite table named by the
 * caller. initWithName checks the name, and the constructor then builds both statement texts from
 * it once. The typed getters and setters are thin wrappers around get and set, which bind the key
 * as the first parameter of a JYWSQStatement. createTables has to run before the first read or
 * write, because both statements name that table.
 */
#include "sync-support/JYWSQKeyValueStore.h"

#include <sqlite3.h>

#include "platform/core/KQFormat.h"


namespace {
// Table names are spliced into SQL text, so only plain identifiers pass.
constexpr size_t kMaxTableNameLength = 64;
}  // namespace

bool JYWSQKeyValueStore::isValidTableName(std::string_view name) {
    if (name.empty() || name.size() > kMaxTableNameLength) return false;
    auto isAlpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (!isAlpha(name.front())) return false;
    for (char c : name)
        if (!isAlpha(c) && !isDigit(c)) return false;
    // The library reserves these for its own tables.
    if (name.size() >= 7) {
        // SQLite ignores case in names, so the prefix is compared in lower case: "SQLite_x"
        // becomes "sqlite_" and is refused, while the six letters "sqlite" pass.
        std::string prefix(name.substr(0, 7));
        for (char& c : prefix) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (prefix == "sqlite_") return false;
    }
    return true;
}

std::shared_ptr<JYWSQKeyValueStore> JYWSQKeyValueStore::initWithName(const std::string& name) {
    if (!isValidTableName(name)) return nullptr;
    return std::shared_ptr<JYWSQKeyValueStore>(new JYWSQKeyValueStore(name));
}

// Members initialize in their declared order, so baseName_ must stay declared last: the move
// empties name, and a statement text built after it would lack the table name.
JYWSQKeyValueStore::JYWSQKeyValueStore(std::string name)
    : insertStatement_(KQFormat("insert or replace into %@ (key, value) values (?, ?)", name)),
      selectStatement_(KQFormat("select value from %@ where key = ?", name)),
      baseName_(std::move(name)) {}

void JYWSQKeyValueStore::createTables() {
    // The unique constraint is what makes "insert or replace" overwrite. Without it, each set of
    // the same key would add another row.
    executeSql(KQFormat("create table if not exists %@ (key text unique, value text)", baseName_));
}

std::string JYWSQKeyValueStore::instanceName() { return KQFormat("JYWSQKeyValueStore:%@", baseName_); }

// The caller's default comes in as result and is overwritten if a row is found. A row holding NULL
// counts as found, so the integer and double getters then return 0, not the default.
template <class T, class Fetch>
T JYWSQKeyValueStore::get(const std::string& key, T result, Fetch fetch) {
    parseSqlAndRun(selectStatement_, [&](JYWSQStatement& statement) {
        statement.bindString(key);
        if (statement.step() == SQLITE_ROW) result = fetch(statement);
        // A missing key and a failing step both leave the default.
        return SQLITE_OK;
    });
    return result;
}

// The key must be bound before bind runs, since parameters fill from left to right. bind has
// exactly one parameter left to fill; a second bind call would throw.
template <class Bind>
void JYWSQKeyValueStore::set(const std::string& key, Bind bind) {
    parseSqlAndRun(insertStatement_, [&](JYWSQStatement& statement) {
        statement.bindString(key);
        bind(statement);
        return statement.step();
    });
}

int64_t JYWSQKeyValueStore::getIntegerForKeyDefault(const std::string& key, int64_t defaultValue) {
    return get(key, defaultValue, [](JYWSQStatement& s) { return s.fetchInteger(); });
}

void JYWSQKeyValueStore::setIntegerForKey(int64_t value, const std::string& key) {
    set(key, [value](JYWSQStatement& s) { s.bindInteger(value); });
}

double JYWSQKeyValueStore::getDoubleForKeyDefault(const std::string& key, double defaultValue) {
    return get(key, defaultValue, [](JYWSQStatement& s) { return s.fetchDouble(); });
}

void JYWSQKeyValueStore::setDoubleForKey(double value, const std::string& key) {
    set(key, [value](JYWSQStatement& s) { s.bindDouble(value); });
}

std::optional<std::string> JYWSQKeyValueStore::getStringForKeyDefault(const std::string& key,
                                                                      const std::optional<std::string>& defaultValue) {
    return get(key, defaultValue, [](JYWSQStatement& s) { return s.fetchString(); });
}

void JYWSQKeyValueStore::setStringForKey(const std::optional<std::string>& value, const std::string& key) {
    set(key, [&value](JYWSQStatement& s) { s.bindString(value); });
}

std::optional<KQData> JYWSQKeyValueStore::getDataForKeyDefault(const std::string& key,
                                                               const std::optional<KQData>& defaultValue) {
    return get(key, defaultValue, [](JYWSQStatement& s) { return s.fetchBlob(); });
}

void JYWSQKeyValueStore::setDataForKey(const std::optional<KQData>& value, const std::string& key) {
    set(key, [&value](JYWSQStatement& s) { s.bindBlob(value); });
}
