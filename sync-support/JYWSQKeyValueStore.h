#pragma once

// A two-column table of string keys and values with typed getters that fall
// back to the caller's default and typed setters that insert or replace.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/KQValue.h"
#include "sync-support/JYWSQFile.h"

class JYWSQKeyValueStore : public JYWSQSchema {
    KQ_CLASS(JYWSQKeyValueStore, JYWSQSchema)

public:
    // nullptr unless `name` is a plain SQL identifier: it becomes the table name.
    static std::shared_ptr<JYWSQKeyValueStore> initWithName(const std::string& name);
    static bool isValidTableName(std::string_view name);

    void createTables() override;
    int64_t currentVersion() override { return 1; }
    void migrateFrom(int64_t) override {}
    std::string instanceName() override;

    int64_t getIntegerForKeyDefault(const std::string& key, int64_t defaultValue);
    void setIntegerForKey(int64_t value, const std::string& key);
    double getDoubleForKeyDefault(const std::string& key, double defaultValue);
    void setDoubleForKey(double value, const std::string& key);
    // A stored NULL reads as nullopt, not as the default.
    std::optional<std::string> getStringForKeyDefault(const std::string& key,
                                                      const std::optional<std::string>& defaultValue);
    void setStringForKey(const std::optional<std::string>& value, const std::string& key);
    std::optional<KQData> getDataForKeyDefault(const std::string& key, const std::optional<KQData>& defaultValue);
    void setDataForKey(const std::optional<KQData>& value, const std::string& key);

    const std::string& baseName() const { return baseName_; }
    const std::string& insertStatement() const { return insertStatement_; }
    const std::string& selectStatement() const { return selectStatement_; }

protected:
    explicit JYWSQKeyValueStore(std::string name);

private:
    template <class T, class Fetch>
    T get(const std::string& key, T result, Fetch fetch);
    template <class Bind>
    void set(const std::string& key, Bind bind);

    std::string insertStatement_;
    std::string selectStatement_;
    std::string baseName_;
};
