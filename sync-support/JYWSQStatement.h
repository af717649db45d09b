#pragma once

// One prepared statement with a bind cursor and a fetch cursor, so callers
// bind and read in order without counting positions.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

struct sqlite3_stmt;

inline constexpr const char* JYWSQBindErrorName = "SQLBindError";
inline constexpr const char* JYWSQFetchErrorName = "SQLFetchError";

class JYWSQStatement : public KQObject {
    KQ_CLASS(JYWSQStatement, KQObject)

public:
    // A statement without a queue (the older file form) asserts nothing and
    // finalizes at once when released.
    static std::shared_ptr<JYWSQStatement> initWithQueue(KQQueueRef queue);
    // Finalizes the handle asynchronously on the owning queue.
    ~JYWSQStatement() override;

    // Reads the column and parameter counts of a non-null handle.
    void setParsed(sqlite3_stmt* handle);
    sqlite3_stmt* parsed() const;

    bool bindInteger(int64_t value);
    bool bindUint64(uint64_t value);
    bool bindDouble(double value);
    // nullopt binds NULL.
    bool bindString(const std::optional<std::string>& value);
    bool bindBlob(const std::optional<KQData>& value);

    // 100 row, 101 done, anything else is an error code; restarts the fetch cursor.
    int step();

    int64_t fetchInteger();
    uint64_t fetchUint64();
    double fetchDouble();
    // nullopt for NULL.
    std::optional<std::string> fetchString();
    std::optional<KQData> fetchBlob();

    void resetBindCursor() { bindPosition_ = 0; }
    void resetFetchCursor() { fetchPosition_ = 0; }

    int32_t bindPosition() const { return bindPosition_; }
    int32_t fetchPosition() const { return fetchPosition_; }
    int32_t columnCount() const { return columnCount_; }
    int32_t bindParameterCount() const { return bindParameterCount_; }
    const KQQueueRef& queue() const { return queue_; }

protected:
    explicit JYWSQStatement(KQQueueRef queue) : queue_(std::move(queue)) {}

private:
    void assertOnQueue() const;
    int nextBindIndex();
    int nextFetchIndex();

    KQQueueRef queue_;
    int32_t bindPosition_ = 0;
    int32_t fetchPosition_ = 0;
    int32_t columnCount_ = 0;
    int32_t bindParameterCount_ = 0;
    sqlite3_stmt* handle_ = nullptr;
};
