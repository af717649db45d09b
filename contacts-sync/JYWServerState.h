#pragma once

// The contacts daemon's small persisted key/value store of counters and
// rates ("ServerState.plist"): a binary property list whose root is a
// dictionary, stamped with "processIdentifier" and "saveDate" at every save.
// Every typed setter saves before it returns; a failed write keeps the old
// file whole and the values in memory. No lock of its own.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class JYWServerState : public KQObject {
    KQ_CLASS(JYWServerState, KQObject)

public:
    // `path` is a system path (resolved under the root), or none when no
    // watch is paired: then nothing is ever written.
    static std::shared_ptr<JYWServerState> initWithPath(std::optional<std::string> path);
    // A random UUID string, made once per process.
    static const std::string& processUUID();

    void save();

    // Nil removes the key; not saved until the next save.
    void setValueForKey(KQValue value, const std::string& key);
    KQValue valueForKey(const std::string& key) const { return data_.get(key); }

    void setIntegerValueForKey(int64_t value, const std::string& key);
    void setDoubleValueForKey(double value, const std::string& key);
    int64_t getIntegerValueForKeyDefault(const std::string& key, int64_t defaultValue) const;
    double getDoubleValueForKeyDefault(const std::string& key, double defaultValue) const;

    const std::optional<std::string>& path() const { return path_; }
    const KQDictionary& data() const { return data_; }

protected:
    JYWServerState() = default;

private:
    std::optional<std::string> path_;
    KQDictionary data_;
};
