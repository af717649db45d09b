#pragma once

// The pass sync engine's base: a side of the engine describes its passes as a
// sync state and answers the engine's requests through hooks a subclass
// overrides. In this stand-in the base records what it is asked, computes the
// side's sync state on its queue when a sync is suggested, and its test face
// plays the engine: it calls the hooks on the queue and catches a completion
// called twice.

#include <cstdint>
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

class QAFPassSyncStateItem : public KQObject {
    KQ_CLASS(QAFPassSyncStateItem, KQObject)

public:
    static std::shared_ptr<QAFPassSyncStateItem> initWithPass(const QKPass& pass);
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
    // Unique ID -> item.
    const std::map<std::string, std::shared_ptr<QAFPassSyncStateItem>>& items() const { return items_; }
    bool isEqual(const KQObject& other) const override;

protected:
    QAFPassSyncState() = default;

private:
    std::map<std::string, std::shared_ptr<QAFPassSyncStateItem>> items_;
};

class QAFPassSyncService : public KQObject {
    KQ_CLASS(QAFPassSyncService, KQObject)

public:
    using Completion = std::function<void(bool success)>;

    // Operations the owner calls; each is recorded.
    void start();
    virtual void initiateSync();
    void suggestSync();
    void handlePassLibraryChanged();
    void handleCatalogChanged(const std::shared_ptr<QKCatalog>& catalog);
    void handleSettingsChangedForPassWithUniqueID(int64_t settings, const std::string& uniqueID);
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
    // The state the last suggested sync computed (nil before one ran).
    std::shared_ptr<QAFPassSyncState> lastSyncState() const;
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
    void record(std::string entry);
    KQOnceCallback<bool> once(Completion answered, const char* name);

    int64_t role_ = 0;
    KQQueueRef queue_;
    QLXServiceRef service_;
    mutable std::mutex mutex_;
    bool started_ = false;
    bool dropAll_ = false;
    std::vector<std::string> journal_;
    std::shared_ptr<QAFPassSyncState> lastState_;
};
