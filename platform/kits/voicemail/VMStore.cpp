/*
 * Keeps voicemail records as rows of one SQLite table and their audio as files beside it. Each
 * record operation takes the connection's mutex, prepares a statement, binds its values, steps it
 * and finalizes it on leaving the scope. Reads share one column list and one row reader, so list
 * and single lookups fill records alike. Writes commit on their own but tell nobody; a caller
 * posts the change with save() afterwards. The free functions at the end work on the shared
 * connection and do nothing, or return empty, when it could not be opened.
 */
#include "platform/kits/voicemail/VMStore.h"

#include <filesystem>

#include <sqlite3.h>

#include "platform/core/KQShared.h"
#include "platform/fs/KQRoot.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"

namespace {

KQ_LOG_HANDLE(storeLog, "com.orvane.voicemail", "Store")

struct Statement {
    // Stays null when preparation fails, which is what the bool conversion tests; callers must
    // check it before binding.
    sqlite3_stmt* s = nullptr;
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
            KQLogError(storeLog(), "Voicemail store statement failed: %s", sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(s); }
    explicit operator bool() const { return s != nullptr; }
};

// SQLITE_TRANSIENT makes SQLite take its own copy, so the string need not outlive the call.
void bindText(sqlite3_stmt* s, int i, const std::string& v) {
    sqlite3_bind_text(s, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

std::string columnText(sqlite3_stmt* s, int i) {
    // SQLite returns a null pointer for a NULL column, and building a std::string from that would
    // be undefined, so NULL reads as empty text.
    const unsigned char* t = sqlite3_column_text(s, i);
    return t ? reinterpret_cast<const char*>(t) : std::string();
}

// The order is a contract with readRecord, which picks columns by position from 0: identifier is
// 0, blocked is 13. A column added in the middle shifts every index after it.
constexpr const char kColumns[] =
    "identifier, flags, sender, sender_iso, receiver, receiver_iso, callback, date, duration, data_available, "
    "temporary, transcript, transcript_confidence, blocked";

VMStoreRecord readRecord(sqlite3_stmt* s) {
    VMStoreRecord r;
    // SQLite integers are signed 64-bit, so identifiers are cast on the way in and back here. The
    // largest uint64_t is stored as -1 and reads back unchanged.
    r.identifier = static_cast<uint64_t>(sqlite3_column_int64(s, 0));
    r.flags = static_cast<uint32_t>(sqlite3_column_int64(s, 1));
    r.sender = columnText(s, 2);
    r.senderISOCountryCode = columnText(s, 3);
    r.receiver = columnText(s, 4);
    r.receiverISOCountryCode = columnText(s, 5);
    r.callback = columnText(s, 6);
    r.date = KQDate::dateWithTimeIntervalSinceReferenceDate(sqlite3_column_double(s, 7));
    r.duration = sqlite3_column_double(s, 8);
    r.dataAvailable = sqlite3_column_int(s, 9) != 0;
    r.temporary = sqlite3_column_int(s, 10) != 0;
    // NULL leaves the optional unset, which keeps "no transcript" apart from a transcript that is
    // empty text.
    if (sqlite3_column_type(s, 11) != SQLITE_NULL) r.transcript = columnText(s, 11);
    r.transcriptConfidence = static_cast<float>(sqlite3_column_double(s, 12));
    r.blocked = sqlite3_column_int(s, 13) != 0;
    return r;
}

}  // namespace

// Holds the raw connection and the lock that serializes its use. The mutex is not recursive, so a
// method holding it must not call another that takes it.
struct VMStore::Impl {
    std::mutex mutex;
    sqlite3* db = nullptr;
};

std::string VMStore::directoryPath() {
    return KQRoot::resolve(VMStoreDirectory);
}

std::string VMStore::audioPathForIdentifier(uint64_t identifier) {
    return directoryPath() + "/" + std::to_string(identifier) + ".amr";
}

std::string VMStore::greetingPathForAccountUUID(const KQUUID& account) {
    return directoryPath() + "/Greetings/" + account.UUIDString() + ".amr";
}

// Both paths are resolved through symbolic links before they are compared, and an error in either
// resolution answers false. The tail of the path need not exist yet.
bool VMStore::isPathInsideStore(const std::string& path) {
    std::error_code ec;
    auto base = std::filesystem::weakly_canonical(directoryPath(), ec);
    if (ec) return false;
    auto full = std::filesystem::weakly_canonical(path, ec);
    if (ec) return false;
    // A path that climbs out starts with "..": against base /a/Voicemail, /a/Voicemail/../x
    // resolves to /a/x and gives "../x", so it is refused. An empty result means no relative path
    // exists.
    auto rel = full.lexically_relative(base);
    return !rel.empty() && *rel.begin() != "..";
}

std::shared_ptr<VMStore> VMStore::open(KQErrorRef* error) {
    std::string folder = directoryPath();
    std::error_code ec;
    // Creating "Greetings" also creates the store folder above it. The error code is not examined
    // here.
    std::filesystem::create_directories(folder + "/Greetings", ec);
    auto store = std::shared_ptr<VMStore>(new VMStore());
    store->impl_ = std::make_unique<Impl>();
    std::string path = folder + "/voicemail.db";
    // NOMUTEX turns off SQLite's own locking of the connection, so Impl::mutex is what keeps two
    // threads from using it at once.
    if (sqlite3_open_v2(path.c_str(), &store->impl_->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // Code 1 means the file could not be opened, code 2 below that the table could not be
        // created. On both returns the dropped store's destructor closes the handle.
        if (error) *error = KQError::make("com.kq.voicemail.store", 1, {{"path", path}});
        return nullptr;
    }
    // Another connection may hold the file's lock; statements here retry for up to 5000 ms before
    // failing as busy.
    sqlite3_busy_timeout(store->impl_->db, 5000);
    const char* schema =
        "CREATE TABLE IF NOT EXISTS voicemail (identifier INTEGER PRIMARY KEY, flags INTEGER NOT NULL, sender TEXT, "
        "sender_iso TEXT, receiver TEXT, receiver_iso TEXT, callback TEXT, date REAL, duration REAL, "
        "data_available INTEGER, temporary INTEGER, transcript TEXT, transcript_confidence REAL, blocked INTEGER)";
    if (sqlite3_exec(store->impl_->db, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        if (error) *error = KQError::make("com.kq.voicemail.store", 2, {{"path", path}});
        return nullptr;
    }
    return store;
}

std::shared_ptr<VMStore> VMStore::shared() {
    return KQShared<VMStore>::get([] { return open(); });
}

// A caller still holding the earlier pointer keeps that connection open until it lets go.
void VMStore::reopenShared() { KQShared<VMStore>::reset(); }

VMStore::~VMStore() {
    if (impl_ && impl_->db) sqlite3_close(impl_->db);
}

std::vector<VMStoreRecord> VMStore::copyOfAllRecordsWithFlags(uint32_t required, uint32_t excluded, uint32_t limit) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // With required 1 and excluded 12, flags 1 match, while flags 5 do not because 5 & 12 is 4. A
    // required value of 0 matches every row. The identifier breaks ties between equal dates, so
    // the order is stable.
    std::string sql = std::string("SELECT ") + kColumns +
                      " FROM voicemail WHERE (flags & ?1) = ?1 AND (flags & ?2) = 0 ORDER BY date DESC, identifier DESC";
    // The placeholder exists only when there is a limit, so the bind below must stay under the
    // same condition.
    if (limit) sql += " LIMIT ?3";
    Statement st(impl_->db, sql.c_str());
    std::vector<VMStoreRecord> out;
    if (!st) return out;
    sqlite3_bind_int64(st.s, 1, required);
    sqlite3_bind_int64(st.s, 2, excluded);
    if (limit) sqlite3_bind_int64(st.s, 3, limit);
    while (sqlite3_step(st.s) == SQLITE_ROW) out.push_back(readRecord(st.s));
    return out;
}

std::optional<VMStoreRecord> VMStore::copyRecordWithIdentifier(uint64_t identifier) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Statement st(impl_->db, (std::string("SELECT ") + kColumns + " FROM voicemail WHERE identifier = ?1").c_str());
    if (!st) return std::nullopt;
    sqlite3_bind_int64(st.s, 1, static_cast<sqlite3_int64>(identifier));
    if (sqlite3_step(st.s) != SQLITE_ROW) return std::nullopt;
    return readRecord(st.s);
}

bool VMStore::setFlagForRecord(uint64_t identifier, uint32_t flag, bool on) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Changing the bits inside SQL makes this one atomic update, so a flag set meanwhile by
    // another connection is not lost. Clearing 4 from 13 leaves 9.
    Statement st(impl_->db, on ? "UPDATE voicemail SET flags = flags | ?2 WHERE identifier = ?1"
                               : "UPDATE voicemail SET flags = flags & ~?2 WHERE identifier = ?1");
    if (!st) return false;
    sqlite3_bind_int64(st.s, 1, static_cast<sqlite3_int64>(identifier));
    sqlite3_bind_int64(st.s, 2, flag);
    // SQLite counts matched rows even when the value stays the same, so setting a flag that is
    // already set still returns true.
    return sqlite3_step(st.s) == SQLITE_DONE && sqlite3_changes(impl_->db) > 0;
}

bool VMStore::insertRecord(const VMStoreRecord& r) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // A row with the same identifier is replaced whole, so the caller must pass a complete record;
    // fields left at their defaults overwrite what was stored. Parameters count from 1, one more
    // than the columns in readRecord.
    Statement st(impl_->db,
                 "INSERT OR REPLACE INTO voicemail (identifier, flags, sender, sender_iso, receiver, receiver_iso, callback, "
                 "date, duration, data_available, temporary, transcript, transcript_confidence, blocked) VALUES "
                 "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
    if (!st) return false;
    sqlite3_bind_int64(st.s, 1, static_cast<sqlite3_int64>(r.identifier));
    sqlite3_bind_int64(st.s, 2, r.flags);
    bindText(st.s, 3, r.sender);
    bindText(st.s, 4, r.senderISOCountryCode);
    bindText(st.s, 5, r.receiver);
    bindText(st.s, 6, r.receiverISOCountryCode);
    bindText(st.s, 7, r.callback);
    sqlite3_bind_double(st.s, 8, r.date.timeIntervalSinceReferenceDate());
    sqlite3_bind_double(st.s, 9, r.duration);
    sqlite3_bind_int(st.s, 10, r.dataAvailable ? 1 : 0);
    sqlite3_bind_int(st.s, 11, r.temporary ? 1 : 0);
    if (r.transcript) bindText(st.s, 12, *r.transcript);
    else sqlite3_bind_null(st.s, 12);
    sqlite3_bind_double(st.s, 13, r.transcriptConfidence);
    sqlite3_bind_int(st.s, 14, r.blocked ? 1 : 0);
    return sqlite3_step(st.s) == SQLITE_DONE;
}

bool VMStore::removeRecord(uint64_t identifier) {
    bool removed;
    {
        // This scope finalizes the statement and releases the lock before the file is touched.
        std::lock_guard<std::mutex> lock(impl_->mutex);
        Statement st(impl_->db, "DELETE FROM voicemail WHERE identifier = ?1");
        if (!st) return false;
        sqlite3_bind_int64(st.s, 1, static_cast<sqlite3_int64>(identifier));
        removed = sqlite3_step(st.s) == SQLITE_DONE && sqlite3_changes(impl_->db) > 0;
    }
    std::error_code ec;
    // Runs even when no row matched, which clears audio left without a record. A missing file does
    // not affect the result, which speaks for the row alone.
    std::filesystem::remove(audioPathForIdentifier(identifier), ec);
    return removed;
}

void VMStore::removeAllRecords(uint32_t flags) {
    // The list is a copy taken under a lock that is already released, so removeRecord can lock
    // again. Each removal commits separately, and no change is posted here.
    for (const auto& r : copyOfAllRecordsWithFlags(flags, 0, 0)) removeRecord(r.identifier);
}

void VMStore::save() {
    KQKelpra::post(VMStoreChangedExternallyNotification);
}

std::vector<VMStoreRecord> VMStoreCopyOfAllRecordsWithFlags(uint32_t required, uint32_t excluded, uint32_t limit) {
    auto store = VMStore::shared();
    return store ? store->copyOfAllRecordsWithFlags(required, excluded, limit) : std::vector<VMStoreRecord>{};
}

void VMStoreRemoveAllRecords(uint32_t flags) {
    if (auto store = VMStore::shared()) store->removeAllRecords(flags);
}

void VMStoreSave() {
    if (auto store = VMStore::shared()) store->save();
}

std::string VMStoreCopyGreetingPath(const KQUUID& account) {
    std::string path = VMStore::greetingPathForAccountUUID(account);
    std::error_code ec;
    // An error while looking at the file counts as no greeting.
    return std::filesystem::is_regular_file(path, ec) ? path : std::string();
}
