/*
 * Wraps a SQLite prepared statement so that values are bound and columns read strictly in order.
 * setParsed supplies the handle and its counts, the bind calls fill the parameters, step runs the
 * statement, and the fetch calls then read the current row. Two cursors track the positions and
 * throw JYWSQException when they run past the counts. With a queue set, the cursors, step and the
 * handle accessors assert that they run on it.
 */
#include "sync-support/JYWSQStatement.h"

#include <sqlite3.h>

#include "sync-support/JYWSQException.h"


std::shared_ptr<JYWSQStatement> JYWSQStatement::initWithQueue(KQQueueRef queue) {
    return std::shared_ptr<JYWSQStatement>(new JYWSQStatement(std::move(queue)));
}

// The last reference may be dropped on any thread, so nothing is asserted here. The block captures
// the raw handle by value because this object is gone by the time it runs.
JYWSQStatement::~JYWSQStatement() {
    if (!handle_) return;
    sqlite3_stmt* handle = handle_;
    // Whatever runs on the queue now may still be stepping on the connection.
    if (queue_) {
        queue_->async([handle] { sqlite3_finalize(handle); });
    } else {
        sqlite3_finalize(handle);
    }
}

void JYWSQStatement::setParsed(sqlite3_stmt* handle) {
    assertOnQueue();
    handle_ = handle;
    // A null handle leaves the counts alone. On a new statement they stay 0, so the first bind or
    // fetch throws before SQLite is called.
    if (handle) {
        columnCount_ = sqlite3_column_count(handle);
        bindParameterCount_ = sqlite3_bind_parameter_count(handle);
    }
}

sqlite3_stmt* JYWSQStatement::parsed() const {
    assertOnQueue();
    return handle_;
}

void JYWSQStatement::assertOnQueue() const {
    if (queue_) KQ_ASSERT_ON_QUEUE(queue_);
}

// With two parameters the calls return 1, then 2, and a third throws without moving the cursor.
int JYWSQStatement::nextBindIndex() {
    assertOnQueue();
    if (bindPosition_ >= bindParameterCount_) throw JYWSQException(JYWSQBindErrorName, "Index out of bounds");
    return ++bindPosition_;  // parameters count from 1
}

// Columns count from 0, unlike parameters, so the old position is returned and then advanced.
int JYWSQStatement::nextFetchIndex() {
    assertOnQueue();
    if (fetchPosition_ >= columnCount_) throw JYWSQException(JYWSQFetchErrorName, "Column out of bounds");
    return fetchPosition_++;
}

bool JYWSQStatement::bindInteger(int64_t value) {
    return sqlite3_bind_int64(handle_, nextBindIndex(), value) == SQLITE_OK;
}

// SQLite integers are signed, so values from 2^63 up are stored as negative numbers. fetchUint64
// casts them back unchanged.
bool JYWSQStatement::bindUint64(uint64_t value) {
    return sqlite3_bind_int64(handle_, nextBindIndex(), static_cast<sqlite3_int64>(value)) == SQLITE_OK;
}

bool JYWSQStatement::bindDouble(double value) {
    return sqlite3_bind_double(handle_, nextBindIndex(), value) == SQLITE_OK;
}

bool JYWSQStatement::bindString(const std::optional<std::string>& value) {
    int index = nextBindIndex();
    if (!value) return sqlite3_bind_null(handle_, index) == SQLITE_OK;
    // SQLITE_TRANSIENT makes SQLite copy the text at once. A plain string argument becomes a
    // temporary optional that is gone before step runs.
    return sqlite3_bind_text(handle_, index, value->data(), static_cast<int>(value->size()), SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

bool JYWSQStatement::bindBlob(const std::optional<KQData>& value) {
    int index = nextBindIndex();
    if (!value) return sqlite3_bind_null(handle_, index) == SQLITE_OK;
    // A null pointer would bind NULL; empty data must stay an empty blob.
    static const uint8_t kNoBytes = 0;
    const void* bytes = value->empty() ? &kNoBytes : value->data();
    return sqlite3_bind_blob(handle_, index, bytes, static_cast<int>(value->size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

// Each row is read from column 0 again. The bind cursor stays where it was, so binding anew needs
// resetBindCursor first.
int JYWSQStatement::step() {
    assertOnQueue();
    fetchPosition_ = 0;
    return sqlite3_step(handle_);
}

int64_t JYWSQStatement::fetchInteger() { return sqlite3_column_int64(handle_, nextFetchIndex()); }

uint64_t JYWSQStatement::fetchUint64() {
    return static_cast<uint64_t>(sqlite3_column_int64(handle_, nextFetchIndex()));
}

double JYWSQStatement::fetchDouble() { return sqlite3_column_double(handle_, nextFetchIndex()); }

std::optional<std::string> JYWSQStatement::fetchString() {
    int column = nextFetchIndex();
    if (sqlite3_column_type(handle_, column) == SQLITE_NULL) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle_, column));
    // The length is asked for after the text, because reading a number or blob as text can change
    // its byte count.
    int length = sqlite3_column_bytes(handle_, column);
    return text ? std::string(text, static_cast<size_t>(length)) : std::string();
}

std::optional<KQData> JYWSQStatement::fetchBlob() {
    int column = nextFetchIndex();
    if (sqlite3_column_type(handle_, column) == SQLITE_NULL) return std::nullopt;
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(handle_, column));
    int length = sqlite3_column_bytes(handle_, column);
    // SQLite returns a null pointer for a blob of zero length, so this keeps an empty blob
    // distinct from NULL.
    if (!bytes || length <= 0) return KQData();
    return KQData(bytes, bytes + length);
}
