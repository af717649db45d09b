#pragma once

// Connection interfaces shared by the coordinator daemon and its clients.
//
// Activity service (served by each sync client under the service name of
// its registration; the coordinator is the client):
//   XTYActivity           beginSyncWithOptions:completion:, abortSyncWithCompletion:
//   XTYActivityProgress   what the coordinator exports back on that connection
//
// Initial-sync-state service (XTYInitialSyncStateConnServiceName, served by
// the coordinator):
//   XTYSyncStateProviderInterface   entries by pairing identifier; registering as observer
//   XTYSyncStateObserverInterface   what a connected client exports: completion and reset signals
//
// Coordinator services (XTYDefines.h names them and their entitlements):
//   XTYToolInterface                  the internal tool's service
//   XTYConnectionInterface            sync clients asking for a sync
//   XTYSyncSessionProviderInterface   the progress service; the client exports
//   XTYSyncSessionObserverInterface   and hears of every session start, update and end

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/ipc/KQQIPCInterface.h"
#include "platform/kits/twinsync/XTYDeviceSyncStateEntry.h"
#include "platform/kits/twinsync/XTYSyncOptions.h"
#include "platform/kits/twinsync/XTYSyncSession.h"

class XTYActivity {
public:
    virtual ~XTYActivity() = default;
    virtual void beginSyncWithOptionsCompletion(std::shared_ptr<XTYSyncOptions> options,
                                                std::function<void(bool success, KQErrorRef error)> completion) = 0;
    virtual void abortSyncWithCompletion(std::function<void(bool success, KQErrorRef error)> completion) = 0;
};

class XTYActivityProgress {
public:
    virtual ~XTYActivityProgress() = default;
    virtual void activityDidCompleteSending() = 0;
    virtual void activityDidUpdateProgress(float progress) = 0;
};

class XTYSyncStateProviderInterface {
public:
    virtual ~XTYSyncStateProviderInterface() = default;
    // `pairingIDs` is an array of UUIDs; the answer maps each to its entry.
    virtual void requestDeviceSyncStateEntriesForPairingIDsCompletion(KQArray pairingIDs,
                                                                      std::function<void(KQDictionary)> completion) = 0;
    // Makes the connection known to the server, so it hears of completions.
    virtual void registerSyncStateObserverIfNeeded() = 0;
};

class XTYSyncStateObserverInterface {
public:
    virtual ~XTYSyncStateObserverInterface() = default;
    virtual void didUpdateSyncForPairingID(KQUUID pairingID) = 0;
    // A watch's recorded sync was reset (the coordinator itself never sends it).
    virtual void didResetSyncForPairingID(KQUUID pairingID) = 0;
};

class XTYToolInterface {
public:
    virtual ~XTYToolInterface() = default;
    virtual void startSyncWithOptions(std::shared_ptr<XTYSyncOptions> options) = 0;
    // Activity infos (XTYActivityInfo) of every registered sync client.
    virtual void getOrderedActivityInfosWithCompletion(std::function<void(KQArray)> completion) = 0;
    virtual void clearCurrentResumeContext() = 0;
    virtual void cancelSyncSession() = 0;
};

class XTYConnectionInterface {
public:
    virtual ~XTYConnectionInterface() = default;
    virtual void startSyncWithOptions(std::shared_ptr<XTYSyncOptions> options) = 0;
};

class XTYSyncSessionProviderInterface {
public:
    virtual ~XTYSyncSessionProviderInterface() = default;
    virtual void checkin(std::function<void(bool)> reply) = 0;
    // The running session, the pairing identifiers (UUIDs) of synced watches, or an error.
    virtual void requestActiveSyncSessionWithCompletion(
        std::function<void(XTYSyncSessionRef, std::optional<KQSet>, KQErrorRef)> reply) = 0;
};

class XTYSyncSessionObserverInterface {
public:
    virtual ~XTYSyncSessionObserverInterface() = default;
    virtual void syncSessionWillStart(XTYSyncSessionRef session) = 0;
    virtual void updateSyncSession(XTYSyncSessionRef session) = 0;
    virtual void invalidateSyncSession(XTYSyncSessionRef session) = 0;
};

// What a server exports on each connection in place of its provider, held
// weakly so the connection does not keep the provider alive.
template <class T>
class XTYWeakSyncStateProvider : public XTYSyncStateProviderInterface {
public:
    static std::shared_ptr<XTYSyncStateProviderInterface> make(std::weak_ptr<T> target) {
        return std::make_shared<XTYWeakSyncStateProvider>(std::move(target));
    }
    explicit XTYWeakSyncStateProvider(std::weak_ptr<T> target) : target_(std::move(target)) {}
    void requestDeviceSyncStateEntriesForPairingIDsCompletion(KQArray pairingIDs,
                                                              std::function<void(KQDictionary)> completion) override {
        if (auto t = target_.lock()) t->requestDeviceSyncStateEntriesForPairingIDsCompletion(std::move(pairingIDs), completion);
        else completion({});
    }
    void registerSyncStateObserverIfNeeded() override {
        if (auto t = target_.lock()) t->registerSyncStateObserverIfNeeded();
    }

private:
    std::weak_ptr<T> target_;
};

class XTYActivityRemote : public KQQIPCRemoteProxy<XTYActivity> {
public:
    void beginSyncWithOptionsCompletion(std::shared_ptr<XTYSyncOptions> options,
                                        std::function<void(bool, KQErrorRef)> completion) override;
    void abortSyncWithCompletion(std::function<void(bool, KQErrorRef)> completion) override;
};

class XTYActivityProgressRemote : public KQQIPCRemoteProxy<XTYActivityProgress> {
public:
    void activityDidCompleteSending() override;
    void activityDidUpdateProgress(float progress) override;
};

class XTYSyncStateProviderRemote : public KQQIPCRemoteProxy<XTYSyncStateProviderInterface> {
public:
    void requestDeviceSyncStateEntriesForPairingIDsCompletion(KQArray pairingIDs,
                                                              std::function<void(KQDictionary)> completion) override;
    void registerSyncStateObserverIfNeeded() override;
};

class XTYSyncStateObserverRemote : public KQQIPCRemoteProxy<XTYSyncStateObserverInterface> {
public:
    void didUpdateSyncForPairingID(KQUUID pairingID) override;
    void didResetSyncForPairingID(KQUUID pairingID) override;
};

class XTYToolRemote : public KQQIPCRemoteProxy<XTYToolInterface> {
public:
    void startSyncWithOptions(std::shared_ptr<XTYSyncOptions> options) override;
    void getOrderedActivityInfosWithCompletion(std::function<void(KQArray)> completion) override;
    void clearCurrentResumeContext() override;
    void cancelSyncSession() override;
};

class XTYConnectionRemote : public KQQIPCRemoteProxy<XTYConnectionInterface> {
public:
    void startSyncWithOptions(std::shared_ptr<XTYSyncOptions> options) override;
};

class XTYSyncSessionProviderRemote : public KQQIPCRemoteProxy<XTYSyncSessionProviderInterface> {
public:
    void checkin(std::function<void(bool)> reply) override;
    void requestActiveSyncSessionWithCompletion(
        std::function<void(XTYSyncSessionRef, std::optional<KQSet>, KQErrorRef)> reply) override;
};

class XTYSyncSessionObserverRemote : public KQQIPCRemoteProxy<XTYSyncSessionObserverInterface> {
public:
    void syncSessionWillStart(XTYSyncSessionRef session) override;
    void updateSyncSession(XTYSyncSessionRef session) override;
    void invalidateSyncSession(XTYSyncSessionRef session) override;
};

std::shared_ptr<KQQIPCInterface> XTYToolInterfaceQIPCInterface();
std::shared_ptr<KQQIPCInterface> XTYConnectionQIPCInterface();
std::shared_ptr<KQQIPCInterface> XTYSyncSessionProviderQIPCInterface();
std::shared_ptr<KQQIPCInterface> XTYSyncSessionObserverQIPCInterface();
std::shared_ptr<KQQIPCInterface> XTYActivityQIPCInterface();
std::shared_ptr<KQQIPCInterface> XTYActivityProgressQIPCInterface();
std::shared_ptr<KQQIPCInterface> XTYSyncStateProviderQIPCInterface();
std::shared_ptr<KQQIPCInterface> XTYSyncStateObserverQIPCInterface();
