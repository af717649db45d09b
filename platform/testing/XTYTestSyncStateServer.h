#pragma once

// A fake of the coordinator's initial-sync-state service for the tests of
// its clients (XTYInitialSyncStateObserver users): scripted entries, failed
// or held answers per request, and every signal on demand.
//
//   auto server = XTYTestSyncStateServer::init();
//   server->setInitialSyncComplete(watch, true);
//   server->startListening();
//
// An identifier without an entry answers "not complete". A failed request
// drops its answer, so the client sees a connection error. Held answers
// wait, in arrival order, until released (in any order).

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/twinsync/XTYInterfaces.h"

class XTYTestSyncStateServer : public KQObject,
                               public KQQIPCListenerDelegate,
                               public XTYSyncStateProviderInterface {
    KQ_CLASS(XTYTestSyncStateServer, KQObject)

public:
    static std::shared_ptr<XTYTestSyncStateServer> init();
    ~XTYTestSyncStateServer() override;

    void startListening();
    void invalidate();

    void setEntry(std::shared_ptr<XTYDeviceSyncStateEntry> entry);
    void setInitialSyncComplete(const KQUUID& pairingID, bool complete);
    // Requests naming this identifier get no answer (the client sees an error).
    void setFailsRequestsForPairingID(const KQUUID& pairingID, bool fails);
    // While on, answers wait until released.
    void setHoldsAnswers(bool hold);
    size_t heldAnswerCount() const;
    // Sends the held answer at `index` (arrival order among those still held).
    void releaseHeldAnswer(size_t index);
    // Drops the held answer at `index` unsent: the client's call fails, as one lost with its coordinator does.
    void failHeldAnswer(size_t index);

    // Signals to every registered client.
    void sendDidUpdateSync(const KQUUID& pairingID);
    void sendDidResetSync(const KQUUID& pairingID);
    // Breaks every client's connection (they hear an interruption).
    void interruptClients();
    // What a coordinator launch posts.
    void postDaemonDidLaunch();

    // Identifiers asked for, in order.
    std::vector<KQUUID> requestedPairingIDs() const;
    size_t registeredClientCount() const;

    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;
    void requestDeviceSyncStateEntriesForPairingIDsCompletion(KQArray pairingIDs,
                                                              std::function<void(KQDictionary)> completion) override;
    void registerSyncStateObserverIfNeeded() override;

protected:
    XTYTestSyncStateServer() = default;

private:
    std::function<void()> takeHeldAnswer(size_t index);

    mutable std::mutex mutex_;
    std::shared_ptr<KQQIPCListener> listener_;
    std::vector<std::shared_ptr<KQQIPCConnection>> connections_;
    KQDictionary entries_;
    std::set<KQUUID> failing_;
    bool hold_ = false;
    std::vector<std::function<void()>> held_;
    std::vector<KQUUID> requested_;
};
