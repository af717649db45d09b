/*
 * Keeps bitmaps as rows of one SQLite table and the version and options as rows of a second one,
 * meta. openAtPath makes the folder, the connection and the tables before it hands out a store, so
 * the other methods can count on all three. Those that touch the database hold mutex_ for the
 * whole call, and most prepare a Statement, bind, step once and let its destructor finalize it. A
 * failed query gives a neutral result such as 0, false or an empty optional.
 */
#include "platform/fs/KQBitmapStore.h"

#include <sqlite3.h>

#include <filesystem>

#include "platform/fs/KQRoot.h"
#include "platform/log/KQLog.h"

// Owns the connection, and closing a null one does nothing. sqlite3_close refuses while statements
// are still open, so every Statement has to end before this does.
struct KQBitmapStore::Database {
    sqlite3* db = nullptr;
    ~Database() { sqlite3_close(db); }
};

namespace {

constexpr const char* kFileName = "images.sqlite";

KQLogHandle storeLog() { return KQLogCreate("com.kq.fs", "bitmapstore"); }

// Ties a prepared statement to a scope. When the SQL cannot be prepared the pointer stays null,
// which callers test through operator bool before binding.
struct Statement {
    sqlite3_stmt* statement = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement, nullptr); }
    ~Statement() { sqlite3_finalize(statement); }
    explicit operator bool() const { return statement != nullptr; }
};

// Gives 0 both for a missing row and for a failed query, so options that were never set read as 0.
int64_t readMeta(sqlite3* db, const char* key)
{
    Statement s(db, "SELECT value FROM meta WHERE key = ?1");
    if (!s) return 0;
    // SQLITE_STATIC means SQLite makes no copy, so key has to stay valid until the statement is
    // finalized.
    sqlite3_bind_text(s.statement, 1, key, -1, SQLITE_STATIC);
    return sqlite3_step(s.statement) == SQLITE_ROW ? sqlite3_column_int64(s.statement, 0) : 0;
}

// Relies on key being the primary key, so a second write replaces the row. A failure is not
// reported.
void writeMeta(sqlite3* db, const char* key, int64_t value)
{
    Statement s(db, "INSERT OR REPLACE INTO meta (key, value) VALUES (?1, ?2)");
    if (!s) return;
    sqlite3_bind_text(s.statement, 1, key, -1, SQLITE_STATIC);
    sqlite3_bind_int64(s.statement, 2, value);
    sqlite3_step(s.statement);
}

}  // namespace

std::shared_ptr<KQBitmapStore> KQBitmapStore::openAtPath(const std::string& path, uint32_t version)
{
    std::filesystem::path folder = KQRoot::resolve(path);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        KQLogError(storeLog(), "Cannot make the bitmap store folder %{public}s", folder.string());
        return nullptr;
    }
    // The constructor is private, which rules out make_shared.
    auto store = std::shared_ptr<KQBitmapStore>(new KQBitmapStore());
    store->file_ = (folder / kFileName).string();
    store->db_ = std::make_unique<Database>();
    // SQLite can hand back a connection even when opening fails. It is already stored in Database
    // here, so the early return closes it.
    if (sqlite3_open(store->file_.c_str(), &store->db_->db) != SQLITE_OK) {
        KQLogError(storeLog(), "Cannot open the bitmap store %{public}s", store->file_);
        return nullptr;
    }
    sqlite3* db = store->db_->db;
    // While another connection has the file locked, calls retry for up to 1000 ms before they fail
    // as busy.
    sqlite3_busy_timeout(db, 1000);
    char* message = nullptr;
    if (sqlite3_exec(db,
                     "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value INTEGER);"
                     "CREATE TABLE IF NOT EXISTS images (key TEXT NOT NULL, grp TEXT NOT NULL, width INTEGER, "
                     "height INTEGER, scale REAL, opaque INTEGER, pixels BLOB, PRIMARY KEY (key, grp));",
                     nullptr, nullptr, &message) != SQLITE_OK) {
        KQLogError(storeLog(), "Bitmap store %{public}s unusable: %{public}s", store->file_,
                   std::string(message ? message : ""));
        // SQLite allocated the message, so it has to be freed with its own function, after the log
        // call has copied the text.
        sqlite3_free(message);
        return nullptr;
    }
    Statement has(db, "SELECT 1 FROM meta WHERE key = 'version'");
    // Writes only when no version row exists. Opening with 7 a store that holds 5 leaves 5, and
    // the caller sees the difference through version().
    if (has && sqlite3_step(has.statement) != SQLITE_ROW) writeMeta(db, "version", version);
    return store;
}

// Defined here because destroying db_ needs the complete Database type, which the header only
// declares.
KQBitmapStore::~KQBitmapStore() = default;

uint32_t KQBitmapStore::version() const
{
    std::lock_guard lock(mutex_);
    return static_cast<uint32_t>(readMeta(db_->db, "version"));
}

uint32_t KQBitmapStore::options() const
{
    std::lock_guard lock(mutex_);
    return static_cast<uint32_t>(readMeta(db_->db, "options"));
}

// Both values change under one hold of the lock, so no other call on this store runs between the
// two writes.
void KQBitmapStore::setVersion(uint32_t version, uint32_t options)
{
    std::lock_guard lock(mutex_);
    writeMeta(db_->db, "version", version);
    writeMeta(db_->db, "options", options);
}

void KQBitmapStore::purge()
{
    std::lock_guard lock(mutex_);
    sqlite3_exec(db_->db, "DELETE FROM images", nullptr, nullptr, nullptr);
}

bool KQBitmapStore::storeImageForKey(const KQBitmap& image, const std::string& key, const std::string& group)
{
    if (image.width == 0 || image.height == 0 || image.pixels.size() != size_t(image.width) * image.height * 4)
        return false;
    std::lock_guard lock(mutex_);
    // The primary key is key and group together: the same key in two groups makes two rows, while
    // storing the same pair again replaces the old image.
    Statement s(db_->db,
                "INSERT OR REPLACE INTO images (key, grp, width, height, scale, opaque, pixels) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    if (!s) return false;
    // SQLITE_TRANSIENT makes SQLite take its own copy of the bound data.
    sqlite3_bind_text(s.statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s.statement, 2, group.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(s.statement, 3, image.width);
    sqlite3_bind_int64(s.statement, 4, image.height);
    sqlite3_bind_double(s.statement, 5, image.scale);
    sqlite3_bind_int(s.statement, 6, image.opaque ? 1 : 0);
    sqlite3_bind_blob(s.statement, 7, image.pixels.data(), int(image.pixels.size()), SQLITE_TRANSIENT);
    // An insert returns no rows, so SQLITE_DONE is its success result.
    return sqlite3_step(s.statement) == SQLITE_DONE;
}

// Returns a copy of its own, which stays valid after the row is replaced or purged. An empty
// result covers a missing row, a failed query and a row with the wrong size.
std::optional<KQBitmap> KQBitmapStore::copyImageForKey(const std::string& key, const std::string& group) const
{
    std::lock_guard lock(mutex_);
    Statement s(db_->db, "SELECT width, height, scale, opaque, pixels FROM images WHERE key = ?1 AND grp = ?2");
    if (!s) return std::nullopt;
    sqlite3_bind_text(s.statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s.statement, 2, group.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(s.statement) != SQLITE_ROW) return std::nullopt;
    KQBitmap image;
    // Result columns count from 0, while the bound parameters above count from 1.
    image.width = static_cast<uint32_t>(sqlite3_column_int64(s.statement, 0));
    image.height = static_cast<uint32_t>(sqlite3_column_int64(s.statement, 1));
    image.scale = sqlite3_column_double(s.statement, 2);
    image.opaque = sqlite3_column_int(s.statement, 3) != 0;
    auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(s.statement, 4));
    // The blob pointer is valid only until the statement is stepped or finalized, so the bytes are
    // copied out now.
    image.pixels.assign(bytes, bytes + sqlite3_column_bytes(s.statement, 4));
    // A row that does not fit its size is not an image.
    if (image.pixels.size() != size_t(image.width) * image.height * 4) return std::nullopt;
    return image;
}

// Counts images across all groups; 0 can also mean that the query failed.
size_t KQBitmapStore::count() const
{
    std::lock_guard lock(mutex_);
    Statement s(db_->db, "SELECT COUNT(*) FROM images");
    return s && sqlite3_step(s.statement) == SQLITE_ROW ? size_t(sqlite3_column_int64(s.statement, 0)) : 0;
}
