#include "platform/kits/passes/QAFTrovikDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/plist/KQPlist.h"
#include "platform/security/KQCrypto.h"

namespace {

// One prepared statement, finalised on every path.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            QAFError(QAFLogGeneral(), "Could not prepare statement: %{public}s", sqlite3_errmsg(db));
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return stmt_ != nullptr; }

    Statement& bind(int i, const std::string& text) {
        if (stmt_) sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int i, const KQData& blob) {
        if (stmt_) sqlite3_bind_blob(stmt_, i, blob.empty() ? "" : static_cast<const void*>(blob.data()),
                                     static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(int i, int64_t value) {
        if (stmt_) sqlite3_bind_int64(stmt_, i, value);
        return *this;
    }
    Statement& bind(int i, double value) {
        if (stmt_) sqlite3_bind_double(stmt_, i, value);
        return *this;
    }
    Statement& bindNull(int i) {
        if (stmt_) sqlite3_bind_null(stmt_, i);
        return *this;
    }
    bool step() { return stmt_ && sqlite3_step(stmt_) == SQLITE_ROW; }
    bool run() {
        if (!stmt_) return false;
        const int rc = sqlite3_step(stmt_);
        if (rc != SQLITE_DONE) QAFError(QAFLogGeneral(), "Database statement failed: %{public}s", sqlite3_errmsg(db_));
        return rc == SQLITE_DONE;
    }
    std::string text(int col) {
        const unsigned char* t = sqlite3_column_text(stmt_, col);
        return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : "";
    }
    KQData blob(int col) {
        const auto* b = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, col));
        return b ? KQData(b, b + sqlite3_column_bytes(stmt_, col)) : KQData{};
    }
    bool isNull(int col) { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    int64_t integer(int col) { return sqlite3_column_int64(stmt_, col); }
    double real(int col) { return sqlite3_column_double(stmt_, col); }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

KQData plistData(const KQValue& value) { return KQPlist::dataFromValue(value, KQPlistFormat::Binary).value_or(KQData{}); }

// The volatile columns; nothing else is ever spliced into a statement.
bool isVolatileColumn(const char* column) {
    for (const char* known : {"transactions", "transit_state", "balances", "preferred_application"})
        if (std::strcmp(column, known) == 0) return true;
    return false;
}

KQData passHash(int64_t version, const std::string& uniqueID, const KQData& manifestHash) {
    if (version < 2) return manifestHash;
    KQData input{'2'};
    input.insert(input.end(), uniqueID.begin(), uniqueID.end());
    input.push_back(0);
    input.insert(input.end(), manifestHash.begin(), manifestHash.end());
    return KQCrypto::sha256(input);
}

}  // namespace

struct QAFTrovikDatabase::Row {
    std::string uniqueID;
    KQData archive;
    KQData manifestHash;
    int64_t style = 0;
    bool privateLabel = false;
    std::optional<double> ingestionDate;
    KQData paymentApplications;
    int64_t settings = 0;
};

std::shared_ptr<QAFTrovikDatabase> QAFTrovikDatabase::sharedDatabase() {
    return KQShared<QAFTrovikDatabase>::get([] { return initWithPath(QAFTrovikDatabasePath()); });
}

std::shared_ptr<QAFTrovikDatabase> QAFTrovikDatabase::initWithPath(const std::string& path) {
    auto db = std::shared_ptr<QAFTrovikDatabase>(new QAFTrovikDatabase());
    db->path_ = path;
    if (!db->open()) return nullptr;
    return db;
}

QAFTrovikDatabase::~QAFTrovikDatabase() {
    if (db_) sqlite3_close(db_);
}

bool QAFTrovikDatabase::open() {
    const std::string folder = path_.substr(0, path_.find_last_of('/'));
    KQFileManager::defaultManager()->createDirectoryAtPath(folder, true, {});
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr) !=
        SQLITE_OK) {
        QAFError(QAFLogGeneral(), "Could not open the pass database at %@", path_);
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    return exec("PRAGMA journal_mode=WAL;") &&
           exec("CREATE TABLE IF NOT EXISTS passes (unique_id TEXT PRIMARY KEY, archive BLOB NOT NULL, "
                "manifest_hash BLOB NOT NULL, style INTEGER, private_label INTEGER, ingestion_date REAL, "
                "payment_applications BLOB, is_local INTEGER, settings INTEGER NOT NULL DEFAULT 0);") &&
           addSettingsColumnIfMissing() &&
           exec("CREATE TABLE IF NOT EXISTS volatile (unique_id TEXT PRIMARY KEY, transactions BLOB, "
                "transit_state BLOB, balances BLOB, preferred_application BLOB);");
}

// Files made before passes carried their settings lack the column.
bool QAFTrovikDatabase::addSettingsColumnIfMissing() {
    Statement s(db_, "SELECT COUNT(*) FROM pragma_table_info('passes') WHERE name = 'settings';");
    if (s.step() && s.integer(0) > 0) return true;
    return exec("ALTER TABLE passes ADD COLUMN settings INTEGER NOT NULL DEFAULT 0;");
}

bool QAFTrovikDatabase::exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        QAFError(QAFLogGeneral(), "Database statement failed: %{public}s", message ? message : "");
        sqlite3_free(message);
        return false;
    }
    return true;
}

std::vector<QAFTrovikDatabase::Row> QAFTrovikDatabase::rows(const std::string& whereUniqueID) {
    const bool one = !whereUniqueID.empty();
    Statement s(db_, one ? "SELECT unique_id, archive, manifest_hash, style, private_label, ingestion_date, "
                           "payment_applications, settings FROM passes WHERE unique_id = ?1;"
                         : "SELECT unique_id, archive, manifest_hash, style, private_label, ingestion_date, "
                           "payment_applications, settings FROM passes ORDER BY unique_id;");
    if (one) s.bind(1, whereUniqueID);
    std::vector<Row> out;
    while (s.step())
        out.push_back(
            Row{s.text(0), s.blob(1), s.blob(2), s.integer(3), s.integer(4) != 0,
                s.isNull(5) ? std::nullopt : std::optional<double>(s.real(5)), s.blob(6), s.integer(7)});
    return out;
}

std::shared_ptr<QKPass> QAFTrovikDatabase::passForUniqueID(const std::string& uniqueID) {
    if (uniqueID.empty()) return nullptr;
    std::lock_guard lock(mutex_);
    auto found = rows(uniqueID);
    if (found.empty()) return nullptr;
    auto pass = QKPass::passWithArchiveData(found.front().archive);
    if (pass) {
        // The hash the pass was saved with: its bundle as it came, before any watch sizing.
        pass->storedManifestHash = found.front().manifestHash;
        pass->settings = static_cast<uint64_t>(found.front().settings);
        if (found.front().ingestionDate)
            pass->ingestedDate = KQDate::dateWithTimeIntervalSinceReferenceDate(*found.front().ingestionDate);
    }
    return pass;
}

std::vector<std::shared_ptr<QAFPassDescription>> QAFTrovikDatabase::passDescriptions() {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<QAFPassDescription>> out;
    for (const Row& row : rows("")) {
        auto d = QAFPassDescription::init();
        d->uniqueID = row.uniqueID;
        d->style = row.style;
        d->isPrivateLabel = row.privateLabel;
        if (row.ingestionDate) d->ingestionDate = KQDate::dateWithTimeIntervalSinceReferenceDate(*row.ingestionDate);
        d->devicePaymentApplications = KQPlist::valueFromData(row.paymentApplications).arrayValue();
        out.push_back(d);
    }
    return out;
}

void QAFTrovikDatabase::enumerateAllPassesWithBlockIncludeImageSets(
    const std::function<void(const std::shared_ptr<QKPass>&, bool* stop)>& block, bool includeImageSets) {
    std::vector<Row> all;
    {
        std::lock_guard lock(mutex_);
        all = rows("");
    }
    for (const Row& row : all) {
        auto pass = QKPass::passWithArchiveData(row.archive);
        if (!pass) continue;
        if (!includeImageSets) pass->dropImageFiles(row.manifestHash);
        bool stop = false;
        block(pass, &stop);
        if (stop) break;
    }
}

bool QAFTrovikDatabase::savePassLocked(const std::shared_ptr<QKPass>& pass, bool isLocalPass) {
    if (!pass || pass->uniqueID.empty()) return false;
    auto payment = kq::as<QKPaymentPass>(pass);
    Statement s(db_,
                "INSERT INTO passes (unique_id, archive, manifest_hash, style, private_label, ingestion_date, "
                "payment_applications, is_local, settings) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) "
                "ON CONFLICT(unique_id) DO UPDATE SET archive = excluded.archive, manifest_hash = excluded.manifest_hash, "
                "style = excluded.style, private_label = excluded.private_label, "
                "payment_applications = excluded.payment_applications, is_local = excluded.is_local, "
                "settings = excluded.settings;");
    s.bind(1, pass->uniqueID)
        .bind(2, pass->archiveData())
        .bind(3, pass->storedManifestHash.value_or(pass->manifestHash()))
        .bind(4, pass->style)
        .bind(5, int64_t(payment && payment->isPrivateLabel))
        .bind(6, KQDate::now().timeIntervalSinceReferenceDate())
        .bind(7, plistData(payment ? payment->devicePaymentApplications : KQArray{}))
        .bind(8, int64_t(isLocalPass))
        .bind(9, static_cast<int64_t>(pass->settings));
    return s.run();
}

bool QAFTrovikDatabase::savePassIsLocalPass(const std::shared_ptr<QKPass>& pass, bool isLocalPass) {
    bool saved;
    {
        std::lock_guard lock(mutex_);
        saved = savePassLocked(pass, isLocalPass);
    }
    if (saved) postChanged();
    return saved;
}

bool QAFTrovikDatabase::removePassWithUniqueID(const std::string& uniqueID) {
    bool removed;
    {
        std::lock_guard lock(mutex_);
        Statement s(db_, "DELETE FROM passes WHERE unique_id = ?1;");
        removed = s.bind(1, uniqueID).run() && sqlite3_changes(db_) > 0;
        Statement v(db_, "DELETE FROM volatile WHERE unique_id = ?1;");
        v.bind(1, uniqueID).run();
    }
    if (removed) postChanged();
    return removed;
}

bool QAFTrovikDatabase::rebuildDatabaseWithPasses(const std::vector<std::shared_ptr<QKPass>>& passes) {
    bool ok = true;
    {
        std::lock_guard lock(mutex_);
        if (!exec("BEGIN IMMEDIATE;")) return false;
        // Passes that stay keep their first ingestion date.
        ok = exec("CREATE TEMP TABLE IF NOT EXISTS kept (unique_id TEXT PRIMARY KEY); DELETE FROM kept;");
        for (const auto& pass : passes) {
            if (!pass) continue;
            Statement k(db_, "INSERT OR IGNORE INTO kept (unique_id) VALUES (?1);");
            ok = ok && k.bind(1, pass->uniqueID).run();
        }
        ok = ok && exec("DELETE FROM passes WHERE unique_id NOT IN (SELECT unique_id FROM kept);");
        for (const auto& pass : passes) ok = ok && savePassLocked(pass, false);
        ok = ok && exec("DELETE FROM volatile WHERE unique_id NOT IN (SELECT unique_id FROM passes);");
        exec(ok ? "COMMIT;" : "ROLLBACK;");
    }
    postChanged();
    return ok;
}

std::function<void()> QAFTrovikDatabase::restoreBlockForVolatilePassData() {
    struct Saved {
        std::string uniqueID;
        std::optional<KQData> values[4];
    };
    std::vector<Saved> saved;
    {
        std::lock_guard lock(mutex_);
        Statement s(db_, "SELECT unique_id, transactions, transit_state, balances, preferred_application FROM volatile;");
        while (s.step()) {
            Saved row{s.text(0), {}};
            for (int i = 0; i < 4; ++i)
                if (!s.isNull(i + 1)) row.values[i] = s.blob(i + 1);
            saved.push_back(std::move(row));
        }
    }
    std::weak_ptr<QAFTrovikDatabase> weak = std::static_pointer_cast<QAFTrovikDatabase>(shared_from_this());
    return [weak, saved = std::move(saved)] {
        auto self = weak.lock();
        if (!self) return;
        std::lock_guard lock(self->mutex_);
        for (const Saved& row : saved) {
            if (self->rows(row.uniqueID).empty()) continue;
            Statement s(self->db_,
                        "INSERT OR REPLACE INTO volatile (unique_id, transactions, transit_state, balances, "
                        "preferred_application) VALUES (?1, ?2, ?3, ?4, ?5);");
            s.bind(1, row.uniqueID);
            for (int i = 0; i < 4; ++i) {
                if (row.values[i])
                    s.bind(i + 2, *row.values[i]);
                else
                    s.bindNull(i + 2);
            }
            s.run();
        }
    };
}

std::map<std::string, KQData> QAFTrovikDatabase::manifestHashesForBriselMajorVersion(int64_t version) {
    std::lock_guard lock(mutex_);
    std::map<std::string, KQData> out;
    for (const Row& row : rows("")) out[row.uniqueID] = passHash(version, row.uniqueID, row.manifestHash);
    return out;
}

std::optional<KQData> QAFTrovikDatabase::libraryHashForBriselMajorVersion(int64_t version) {
    const auto hashes = manifestHashesForBriselMajorVersion(version);
    if (hashes.empty()) return std::nullopt;
    KQData input;
    for (const auto& [id, hash] : hashes) input.insert(input.end(), hash.begin(), hash.end());
    return KQCrypto::sha256(input);
}

std::optional<KQValue> QAFTrovikDatabase::volatileValue(const char* column, const std::string& uniqueID) {
    if (!isVolatileColumn(column)) return std::nullopt;
    std::lock_guard lock(mutex_);
    Statement s(db_, (std::string("SELECT ") + column + " FROM volatile WHERE unique_id = ?1;").c_str());
    s.bind(1, uniqueID);
    if (!s.step() || s.isNull(0)) return std::nullopt;
    return KQPlist::valueFromData(s.blob(0));
}

bool QAFTrovikDatabase::setVolatileValue(const char* column, const KQValue& value, const std::string& uniqueID) {
    if (!isVolatileColumn(column) || uniqueID.empty()) return false;
    std::lock_guard lock(mutex_);
    const std::string c = column;
    Statement s(db_, ("INSERT INTO volatile (unique_id, " + c + ") VALUES (?1, ?2) ON CONFLICT(unique_id) DO UPDATE SET " +
                      c + " = excluded." + c + ";")
                         .c_str());
    s.bind(1, uniqueID);
    if (value.isNil())
        s.bindNull(2);
    else
        s.bind(2, plistData(value));
    return s.run();
}

KQArray QAFTrovikDatabase::transactionsForPassWithUniqueID(const std::string& uniqueID) {
    return volatileValue("transactions", uniqueID).value_or(KQValue()).arrayValue();
}

bool QAFTrovikDatabase::insertOrUpdateTransactionForPassWithUniqueID(const KQDictionary& transaction,
                                                                      const std::string& uniqueID) {
    const KQValue identifier = transaction["identifier"];
    if (!identifier.isString()) return false;
    std::lock_guard lock(mutex_);
    KQArray transactions = transactionsForPassWithUniqueID(uniqueID);
    bool replaced = false;
    for (size_t i = 0; i < transactions.count(); ++i)
        if (transactions[i].dictionaryValue()["identifier"] == identifier) {
            transactions.set(i, transaction);
            replaced = true;
        }
    if (!replaced) transactions.add(transaction);
    return setVolatileValue("transactions", transactions, uniqueID);
}

bool QAFTrovikDatabase::removeTransactionWithIdentifierForPassWithUniqueID(const std::string& identifier,
                                                                          const std::string& uniqueID) {
    std::lock_guard lock(mutex_);
    KQArray kept;
    for (const KQValue& t : transactionsForPassWithUniqueID(uniqueID))
        if (t.dictionaryValue()["identifier"] != KQValue(identifier)) kept.add(t);
    return setVolatileValue("transactions", kept, uniqueID);
}

std::optional<std::pair<std::string, KQDictionary>> QAFTrovikDatabase::findTransaction(const std::string& identifier) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT unique_id, transactions FROM volatile WHERE transactions IS NOT NULL ORDER BY unique_id;");
    while (s.step()) {
        const KQValue transactions = KQPlist::valueFromData(s.blob(1));
        for (const KQValue& t : transactions.arrayValue())
            if (t.dictionaryValue()["identifier"] == KQValue(identifier))
                return std::make_pair(s.text(0), t.dictionaryValue());
    }
    return std::nullopt;
}

std::optional<KQDictionary> QAFTrovikDatabase::transactionWithIdentifier(const std::string& identifier) {
    if (auto found = findTransaction(identifier)) return found->second;
    return std::nullopt;
}

std::optional<std::string> QAFTrovikDatabase::passUniqueIDForTransactionWithIdentifier(const std::string& identifier) {
    if (auto found = findTransaction(identifier)) return found->first;
    return std::nullopt;
}

bool QAFTrovikDatabase::saveTransactionForPassWithUniqueIDWithPaymentCredentialType(const KQDictionary& transaction,
                                                                                    const std::string& uniqueID,
                                                                                    int64_t type) {
    KQDictionary stored = transaction;
    stored.set(QAFTransactionPaymentCredentialTypeKey, type);
    return insertOrUpdateTransactionForPassWithUniqueID(stored, uniqueID);
}

KQDictionary QAFTrovikDatabase::transitStateForPassWithUniqueID(const std::string& uniqueID) {
    return volatileValue("transit_state", uniqueID).value_or(KQValue()).dictionaryValue();
}

bool QAFTrovikDatabase::setTransitStateForPassWithUniqueID(const KQDictionary& state, const std::string& uniqueID) {
    return setVolatileValue("transit_state", state, uniqueID);
}

KQArray QAFTrovikDatabase::balancesForPassWithUniqueID(const std::string& uniqueID) {
    return volatileValue("balances", uniqueID).value_or(KQValue()).arrayValue();
}

bool QAFTrovikDatabase::setBalancesForPassWithUniqueID(const KQArray& balances, const std::string& uniqueID) {
    return setVolatileValue("balances", balances, uniqueID);
}

std::optional<std::string> QAFTrovikDatabase::preferredPaymentApplicationForPaymentPass(
    const std::shared_ptr<QKPaymentPass>& pass) {
    if (!pass) return std::nullopt;
    auto value = volatileValue("preferred_application", pass->uniqueID);
    if (!value || !value->isString()) return std::nullopt;
    return value->stringValue();
}

bool QAFTrovikDatabase::setPreferredPaymentApplicationForPassWithUniqueID(
    const std::optional<std::string>& applicationIdentifier, const std::string& uniqueID) {
    return setVolatileValue("preferred_application", applicationIdentifier ? KQValue(*applicationIdentifier) : KQValue(),
                            uniqueID);
}

void QAFTrovikDatabase::postChanged() {
    KQNotificationCenter::defaultCenter().postNotificationName(QAFTrovikDatabaseChangedNotificationName, this);
}
