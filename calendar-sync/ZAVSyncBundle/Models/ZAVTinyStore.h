#pragma once

// The calendar sync engine's small typed settings, per pairing: a key-value
// table "tinyStore" in "tinyStore.sqlitedb". Once, shortly after the first
// open, the values of the legacy "tinyStore.plist" beside it are taken over
// and the old file is deleted.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQGroup.h"
#include "platform/dispatch/KQQueue.h"

class JYWSQFile;
class JYWSQKeyValueStore;
class ZAVDatabaseFileManager;

inline constexpr const char ZAVTinyStoreFileName[] = "tinyStore.sqlitedb";
inline constexpr const char ZAVTinyStoreLegacyFileName[] = "tinyStore.plist";
inline constexpr const char ZAVTinyStoreTableName[] = "tinyStore";
inline constexpr const char ZAVTinyStoreQueueLabel[] = "TinyStore";

class ZAVTinyStore : public KQObject {
    KQ_CLASS(ZAVTinyStore, KQObject)

public:
    // Returns before the legacy migration has run (it runs on a global queue).
    // Accessors made before the file has created the table wait for it.
    static std::shared_ptr<ZAVTinyStore> initWithDatabaseManager(const std::shared_ptr<ZAVDatabaseFileManager>& manager);

    void setStringValueForKey(const std::optional<std::string>& value, const std::string& key);
    std::optional<std::string> getStringValueForKeyDefault(const std::string& key,
                                                           const std::optional<std::string>& defaultValue);
    void setIntegerValueForKey(int64_t value, const std::string& key);
    int64_t getIntegerValueForKeyDefault(const std::string& key, int64_t defaultValue);
    void setDoubleValueForKey(double value, const std::string& key);
    double getDoubleValueForKeyDefault(const std::string& key, double defaultValue);

    const std::string& path() const { return path_; }
    const std::shared_ptr<JYWSQFile>& file() const { return file_; }

protected:
    ZAVTinyStore() = default;

private:
    void _convertIfNeeded(const std::shared_ptr<ZAVDatabaseFileManager>& manager);
    void _migrateIntegerFromKey(const KQDictionary& plist, const std::string& key);
    void _migrateStringFromKey(const KQDictionary& plist, const std::string& key);
    void _migrateDoubleFromKey(const KQDictionary& plist, const std::string& key);
    static std::optional<KQDictionary> _loadPlistFrom(const std::string& path);
    template <class Block>
    void onStore(const Block& block);

    KQQueueRef queue_;
    KQGroupRef tableReady_;  // entered until the file has set the table up
    std::string path_;
    std::shared_ptr<JYWSQKeyValueStore> store_;
    std::shared_ptr<JYWSQFile> file_;
};
