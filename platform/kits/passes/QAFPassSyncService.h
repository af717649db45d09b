#pragma once

// The pass sync engine, which keeps a standalone watch's passes and the
// phone's in step. Each side describes the passes it holds as a sync state
// (unique ID -> pass type and manifest hash); a subclass supplies its side's
// state and stores, removes and hands out passes through the hooks.
//
// The phone (engine role 1) drives, over the device-link service
// QAFPassSyncServiceName: it asks for the watch's state, compares both with
// the state they last agreed on (kept per pass and per side in
// QAFPassSyncReconciledStatePath(), so a copy one side stores differently
// does not count as a change), and then, one pass at a time, sends the
// watch what changed here, fetches what changed there, and removes on each
// side what the other removed. A pass changed on both sides goes the way of
// its home: a payment card the watch's copy, any other pass the phone's. A
// card sent to the watch has its payment applications identified on the
// watch's secure elements and the transit state the watch pass database
// holds for it. Settings and the catalog travel with their own messages.
// The watch's side answers (QAFPassSyncWatchSide below). An exchange the
// watch leaves unanswered for QAFPassSyncAnswerTimeout seconds is given up;
// what it finished is kept, the rest is compared again next time.
//
// Everything runs on passSyncQueue. The test face plays the engine's
// requests through the hooks and catches a completion called twice.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQOnceCallback.h"
#include "platform/devicelink/QLXService.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/passes/QKPass.h"

// The engine's own device-link service (the name is ours).
inline constexpr const char* QAFPassSyncServiceName = "com.orvane.private.meltra.ledgra.passsync";
// Seconds the phone waits for each answer of the watch.
inline constexpr double QAFPassSyncAnswerTimeout = 60;

// Message types on QAFPassSyncServiceName (the records are in QAFProtoMessages.h).
enum class QAFPassSyncMessageType : uint16_t {
    StateRequest = 1,  // phone -> watch
    State = 2,         // watch -> phone
    Pass = 3,          // either way
    RemovePass = 4,    // phone -> watch
    PassRequest = 5,   // phone -> watch
    Result = 6,        // watch -> phone
    Settings = 7,      // either way
    Catalog = 8,       // either way
    Suggestion = 9,    // watch -> phone
};

class QAFPassSyncStateItem : public KQObject {
    KQ_CLASS(QAFPassSyncStateItem, KQObject)

public:
    static std::shared_ptr<QAFPassSyncStateItem> initWithPass(const QKPass& pass);
    static std::shared_ptr<QAFPassSyncStateItem> initWithUniqueIDPassTypeManifestHash(std::string uniqueID, int64_t passType,
                                                                                      KQData manifestHash);
    std::string uniqueID;
    int64_t passType = 0;
    KQData manifestHash;
    bool isEqual(const KQObject& other) const override;
    std::string description() const override;

protected:
    QAFPassSyncStateItem() = default;
};

class QAFPassSyncState : public KQObject {
    KQ_CLASS(QAFPassSyncState, KQObject)

public:
    // Passes of one unique ID count once (the last wins).
    static std::shared_ptr<QAFPassSyncState> initWithPasses(const std::vector<std::shared_ptr<QKPass>>& passes);
    static std::shared_ptr<QAFPassSyncState> initWithItems(std::map<std::string, std::shared_ptr<QAFPassSyncStateItem>> items);
    // Unique ID -> item.
    const std::map<std::string, std::shared_ptr<QAFPassSyncStateItem>>& items() const { return items_; }
    bool isEqual(const KQObject& other) const override;

protected:
    QAFPassSyncState() = default;

private:
    std::map<std::string, std::shared_ptr<QAFPassSyncStateItem>> items_;
};

// What one pass needs after comparing both sides with the state they last agreed on.
enum class QAFPassSyncStep { Agree, SendToWatch, FetchFromWatch, RemoveFromWatch, RemoveFromPhone, Forget };

// The manifest hashes each side held when both last agreed on a pass.
struct QAFPassSyncAgreement {
    KQData phoneHash;
    KQData watchHash;
    bool operator==(const QAFPassSyncAgreement&) const = default;
};
using QAFPassSyncAgreements = std::map<std::string, QAFPassSyncAgreement>;

struct QAFPassSyncPlanItem {
    std::string uniqueID;
    QAFPassSyncStep step = QAFPassSyncStep::Agree;
    bool update = false;  // the receiving side holds an older copy
    bool operator==(const QAFPassSyncPlanItem&) const = default;
};

// The steps, in unique-ID order within each: removals on the watch, removals
// here, sends, fetches, then the agreements and what both sides forgot.
std::vector<QAFPassSyncPlanItem> QAFPassSyncPlan(const QAFPassSyncState& phone, const QAFPassSyncState& watch,
                                                 const QAFPassSyncAgreements& agreed);

// "<watch pass framework home>/PassSyncState.plist" (ours): the agreements
// and the pairing they belong to; another pairing's count as none.
std::string QAFPassSyncReconciledStatePath();

class QAFPassSyncService : public KQObject, public QLXServiceDelegate {
    KQ_CLASS(QAFPassSyncService, KQObject)

public:
    using Completion = std::function<void(bool success)>;

    // Operations the owner calls; each is recorded.
    void start();
    virtual void initiateSync();
    void suggestSync();
    void handlePassLibraryChanged();
    // Sends the catalog to the watch.
    void handleCatalogChanged(const std::shared_ptr<QKCatalog>& catalog);
    // Sends a pass's changed settings to the watch.
    void handleSettingsChangedForPassWithUniqueID(int64_t settings, const std::string& uniqueID);
    // While set nothing goes out, nothing that comes in is handled, and a
    // running exchange is given up.
    void setDropAllMessages(bool drop);
    bool dropAllMessages() const;
    KQQueueRef passSyncQueue() const { return queue_; }
    // The device-link service the engine reaches the watch through; its owner
    // sends its own messages for that watch over it too.
    QLXServiceRef passSyncService() const { return service_; }
    int64_t engineRole() const { return role_; }

    // Hooks.
    virtual std::shared_ptr<QAFPassSyncState> currentLibraryPassSyncStateWithReconciledState(
        const std::shared_ptr<QAFPassSyncState>& reconciledState);
    virtual int64_t settingsForPassWithUniqueID(const std::string& uniqueID);
    virtual void handleIncomingPassSettingsForPassWithUniqueID(int64_t settings, const std::string& uniqueID);
    virtual void handleIncomingCatalog(const std::shared_ptr<QKCatalog>& catalog);
    virtual std::shared_ptr<QKCatalog> catalogToSend();
    virtual void passSyncEngineRequestsAddPassDataForSyncStateItemCompletion(
        QAFPassSyncService& engine, const KQData& passData, const std::shared_ptr<QAFPassSyncStateItem>& item,
        Completion completion);
    virtual void passSyncEngineRequestsUpdatePassDataForSyncStateItemCompletion(
        QAFPassSyncService& engine, const KQData& passData, const std::shared_ptr<QAFPassSyncStateItem>& item,
        Completion completion);
    virtual void passSyncEngineRequestsRemovePassWithUniqueIDCompletion(QAFPassSyncService& engine,
                                                                       const std::string& uniqueID,
                                                                       Completion completion);
    virtual std::optional<KQData> passSyncEngineDataForPassWithUniqueID(QAFPassSyncService& engine,
                                                                       const std::string& uniqueID);

    // Test face.
    std::vector<std::string> journal() const;
    // The side's state the last exchange started from (nil before one started).
    std::shared_ptr<QAFPassSyncState> lastSyncState() const;
    // Whether an exchange with the watch is under way.
    bool isSyncing() const;
    // The engine's requests, made on passSyncQueue; `answered` gets the
    // hook's answer. A second call of the hook's completion is caught.
    void _requestAddPassData(KQData passData, Completion answered);
    void _requestUpdatePassData(KQData passData, Completion answered);
    void _requestRemovePassWithUniqueID(std::string uniqueID, Completion answered);
    void _receiveSettingsForPassWithUniqueID(int64_t settings, std::string uniqueID);
    void _receiveCatalog(std::shared_ptr<QKCatalog> catalog);

protected:
    QAFPassSyncService() = default;
    // Called by a subclass's initialiser: the engine role, the queue and the service.
    void initWithEngineRole(int64_t role);

private:
    struct Exchange;
    void record(std::string entry);
    KQOnceCallback<bool> once(Completion answered, const char* name);
    std::shared_ptr<QAFPassSyncService> self();
    bool sending() const;

    // All on passSyncQueue.
    void _queue_begin();
    void _queue_send(QAFPassSyncMessageType type, const KQData& bytes);
    void _queue_await();
    void _queue_handle(QAFPassSyncMessageType type, const KQData& bytes);
    void _queue_takeState(const KQData& bytes);
    void _queue_next();
    void _queue_takePass(const KQData& bytes);
    void _queue_takeResult(const KQData& bytes);
    void _queue_stepDone(bool success, std::optional<KQData> watchHash);
    void _queue_finish(bool completed, const char* why);
    std::optional<KQData> _queue_preparedPassData(const std::string& uniqueID);

    int64_t role_ = 0;
    KQQueueRef queue_;
    QLXServiceRef service_;
    mutable std::mutex mutex_;
    bool started_ = false;
    bool dropAll_ = false;
    std::vector<std::string> journal_;
    std::shared_ptr<QAFPassSyncState> lastState_;
    std::shared_ptr<Exchange> exchange_;
    bool suggestedMeanwhile_ = false;
    uint64_t waitGeneration_ = 0;
};

// The watch's side of the engine: the passes it holds (archive data and
// settings), the answers to the phone's messages, and the messages its own
// changes send. The watch simulator's pass peer and tests use it.
class QAFPassSyncWatchSide {
public:
    struct Message {
        QAFPassSyncMessageType type;
        KQData bytes;
    };
    struct Held {
        KQData passData;
        int64_t passType = 0;
        KQData manifestHash;
        uint64_t settings = 0;
    };

    // A message of the phone; answers what the watch sends back.
    std::vector<Message> receive(uint16_t type, const KQData& bytes);
    // The watch's own changes, each with what it tells the phone. Pass data
    // that makes no pass is refused (nullopt).
    std::optional<Message> storePass(const KQData& passData, uint64_t settings = 0);
    Message removePass(const std::string& uniqueID);
    Message changeSettings(const std::string& uniqueID, uint64_t settings);

    const std::map<std::string, Held>& passes() const { return passes_; }
    const std::shared_ptr<QKCatalog>& catalog() const { return catalog_; }

private:
    std::map<std::string, Held> passes_;
    std::shared_ptr<QKCatalog> catalog_;
};
