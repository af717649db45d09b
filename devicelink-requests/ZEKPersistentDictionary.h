#pragma once

// A persistent map from text keys to archived objects, each with an expiry
// date, in one SQLite file (table kvs: k0 text unique, d0 real, v0 blob).
// Its user serialises every call. A file that cannot be opened even after
// one retry (a corrupt one is deleted in between) ends the process, after
// the owner's hook ran.

#include <functional>
#include <memory>
#include <string>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/log/KQLog.h"

struct sqlite3;
struct sqlite3_stmt;

class ZEKPersistentDictionary : public KQObject {
    KQ_CLASS(ZEKPersistentDictionary, KQObject)

public:
    struct Options {
        KQLogHandle log;
        // Runs before the process is ended for a store that cannot be opened.
        std::function<void()> beforeFatalError;
    };
    static constexpr int kBusyTimeoutMilliseconds = 60000;

    static std::shared_ptr<ZEKPersistentDictionary> initWithPathObjectClass(const std::string& path,
                                                                            const KQClass* objectClass,
                                                                            Options options);
    ~ZEKPersistentDictionary() override;

    void setObjectForKeyExpires(const std::shared_ptr<KQObject>& object, const std::string& key, KQDate expires);
    std::shared_ptr<KQObject> objectForKey(const std::string& key);
    void removeObjectForKey(const std::string& key);
    void removeAllObjects();
    using Visitor = std::function<void(const std::string& key, const std::shared_ptr<KQObject>& object, KQDate expires,
                                       bool& stop)>;
    // Earliest expiry first; entries that do not decode are skipped, then removed.
    void enumerateObjectsSortedByExpirationDate(const Visitor& visitor);

    const std::string& path() const { return path_; }

protected:
    ZEKPersistentDictionary() = default;

private:
    void _openDBForceRecreate(bool secondTry);
    void prepareStatements();
    void closeDB();
    std::shared_ptr<KQObject> _objectFromData(const void* bytes, int length);
    [[noreturn]] void _raiseExceptionWithError(const KQErrorRef& error);
    void logStepError(int result);

    const KQClass* objectClass_ = nullptr;
    std::string path_;
    Options options_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* fetch_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    sqlite3_stmt* removeAll_ = nullptr;
    sqlite3_stmt* byDate_ = nullptr;
};
