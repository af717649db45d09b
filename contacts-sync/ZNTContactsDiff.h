#pragma once

// The diff of the phone's contacts (the reality) against a per-pairing
// SQLite shadow of what the watch holds; contacts compare by one number, the
// modification second.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "contacts-sync/ZNTSyncObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/stores/contacts/PCContactStore.h"

struct sqlite3;
struct sqlite3_stmt;

inline constexpr const char ZNTContactsShadowFileName[] = "ZNTKDShadow.db";
inline constexpr double ZNTContactsShadowIdleSeconds = 60;

// The shadow's view of one contact; its bytes are a delete record.
class ZNTContactsDiffObject : public ZNTSyncObject {
    KQ_CLASS(ZNTContactsDiffObject, ZNTSyncObject)

public:
    static std::shared_ptr<ZNTContactsDiffObject> initWithKeyHash(ZNTContactsPortableKeyRef key, uint64_t hash);

    // Same hash value and an equal portable key.
    bool matches(const ZNTDiffableObject& other) const override;
    std::string objectIdentifier() const override { return portableKey_->guid(); }
    std::string syncId() const { return portableKey_->guid(); }
    std::optional<KQData> createProtobufWithOptions(const KQDictionary& options) override;
    std::string description() const override;

    const ZNTContactsPortableKeyRef& portableKey() const { return portableKey_; }
    uint64_t hashVal() const { return hashVal_; }

protected:
    ZNTContactsDiffObject() = default;

private:
    ZNTContactsPortableKeyRef portableKey_;
    uint64_t hashVal_ = 0;
};
using ZNTContactsDiffObjectRef = std::shared_ptr<ZNTContactsDiffObject>;

class ZNTSyncStateDiffable {
public:
    using Completion = std::function<void(const ZNTDiffableObjectRef& object)>;
    virtual ~ZNTSyncStateDiffable() = default;
    virtual void getSyncObjectForDiffKey(const ZNTContactsPortableKeyRef& key, Completion completion) = 0;
    // The caller already runs on this side's queue.
    virtual void getSyncObjectForDiffKey_LOCKED(const ZNTContactsPortableKeyRef& key, const Completion& completion) = 0;
};

class ZNTSyncStateMutable : public ZNTSyncStateDiffable {
public:
    virtual void addObject(const ZNTDiffableObjectRef& object) = 0;
    virtual void deleteObject(const ZNTDiffableObjectRef& object) = 0;
    virtual void replaceObject(const ZNTDiffableObjectRef& object) = 0;
};

class ZNTContactsShadow : public KQObject, public ZNTSyncStateMutable {
    KQ_CLASS(ZNTContactsShadow, KQObject)

public:
    static std::shared_ptr<ZNTContactsShadow> instance();
    // A shadow of its own (tests, benchmarks); the daemon uses `instance`.
    static std::shared_ptr<ZNTContactsShadow> init();
    ~ZNTContactsShadow() override;

    void getSyncObjectForDiffKey(const ZNTContactsPortableKeyRef& key, Completion completion) override;
    void getSyncObjectForDiffKey_LOCKED(const ZNTContactsPortableKeyRef& key, const Completion& completion) override;
    void addObject(const ZNTDiffableObjectRef& object) override;
    void deleteObject(const ZNTDiffableObjectRef& object) override;
    void replaceObject(const ZNTDiffableObjectRef& object) override;

    void deleteAll();
    void clearMarks();
    void setMark(const std::string& guid);
    // Visits every unmarked row with the progress i/n; the visitor's answer is ignored.
    void sweepUnmarked(const std::function<bool(const ZNTContactsPortableKeyRef& key, double progress)>& visitor);

    const KQQueueRef& dbQueue() const { return dbQueue_; }
    // Tests: whether a connection is open (read on the queue).
    bool isOpen();

    enum Slot {
        Update, Insert, Delete, Lookup, WalkAll, CountAll, ClearMarks, SetMark, SweepUnmarked, CountUnmarked, SlotCount
    };

protected:
    ZNTContactsShadow() = default;

private:
    void _openDb();
    void _closeDb();
    void _createDb();
    void _execSql(const char* sql);
    void _prepareStatements();
    int64_t _userSchema();
    void _stopIdleTimer_LOCKED();
    void _startIdleTimer();
    void _doOpWhileOnQueue(const std::function<void()>& body);
    void _runOnQueueSync(const std::function<void()>& body);
    void _runOnQueueAsync(std::function<void()> body);
    void _update(const ZNTDiffableObject& object);
    void _delete(const ZNTDiffableObject& object);
    ZNTContactsDiffObjectRef _fetchByPortableKey(const ZNTContactsPortableKeyRef& key);
    void _getSyncObjectForDiffKeyCompletion(const ZNTContactsPortableKeyRef& key, const Completion& completion);

    sqlite3* db_ = nullptr;
    KQQueueRef dbQueue_;
    KQTimerSourceRef idleTimer_;
    double idleDeadline_ = 0;  // uptime seconds
    bool operationRunning_ = false;
    std::array<sqlite3_stmt*, SlotCount> statements_{};
};
using ZNTContactsShadowRef = std::shared_ptr<ZNTContactsShadow>;

// The phone's contact store as one side of the diff.
class ZNTContactsReality : public KQObject {
    KQ_CLASS(ZNTContactsReality, KQObject)

public:
    using Visitor = std::function<bool(const ZNTContactsSyncObjectRef& object, double progress)>;
    static std::shared_ptr<ZNTContactsReality> init();

    // Every raw contact as a sync object; the visitor's answer stops the walk.
    // Reload the me identifiers first.
    virtual void forEachContact(const Visitor& visitor);
    // On the store interface's queue.
    void reloadMeIdentifiersForStore(const PCContactStoreRef& store);
    std::optional<std::set<std::string>> meIdentifiers() const;

protected:
    ZNTContactsReality() = default;

private:
    mutable std::mutex lock_;
    std::optional<std::set<std::string>> meIdentifiers_;
};
using ZNTContactsRealityRef = std::shared_ptr<ZNTContactsReality>;

class ZNTSyncManager : public KQObject {
    KQ_CLASS(ZNTSyncManager, KQObject)

public:
    virtual void deleteShadow() {}
    virtual void deleteReality() {}

protected:
    ZNTSyncManager() = default;
};

class ZNTContactsSyncManager : public ZNTSyncManager {
    KQ_CLASS(ZNTContactsSyncManager, ZNTSyncManager)

public:
    static std::shared_ptr<ZNTContactsSyncManager> init();
    // With a shadow of the caller's in place of the process-wide one.
    static std::shared_ptr<ZNTContactsSyncManager> initWithShadow(ZNTContactsShadowRef shadow);

    ZNTContactsShadowRef shadow();
    ZNTContactsRealityRef reality();
    // Both empty the shadow's table; the phone's contacts stay.
    void deleteShadow() override;
    void deleteReality() override;

protected:
    ZNTContactsSyncManager() = default;

private:
    std::mutex lock_;
    ZNTContactsShadowRef shadow_;
    ZNTContactsRealityRef reality_;
};
