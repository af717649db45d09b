#pragma once

// Base of the registry daemon: keeps the device history (whose collection is
// the registry) and the secure property store, serialises every access on
// its own queue, stores each change and publishes it.
//
// Reads run synchronously; registry writes run later and the diff their
// block returns is applied, archived, given a new change token and
// published: diff observers hear it on their queues, and clients through
// VXRegistryDidChangeKelpraNotification, whose state is the token. The
// secure property store is none until the first unlock since boot; its
// observers run once it is loaded.
//
// Blocks run on the registry queue: they must not call back into the
// server's synchronous operations except from inside the same block.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/registry/VXDeviceCollectionHistory.h"
#include "platform/kits/registry/VXQIPCServer.h"
#include "platform/kits/registry/VXSecureDevicePropertyStore.h"

inline constexpr const char VXRegistryErrorDomain[] = "com.orvane.veskaregistry.registry";
// Codes of VXRegistryErrorDomain.
inline constexpr int64_t VXRegistryErrorEntitlementRequired = 0;
inline constexpr int64_t VXRegistryErrorSecurePropertiesUnavailable = 1;
inline constexpr int64_t VXRegistryErrorInvalidDiff = 2;
inline constexpr int64_t VXRegistryErrorSwitchRefused = 3;

// One connected client, as internal tools see it.
class VXClientInfo : public KQObject, public KQSecureCoding {
    KQ_CLASS(VXClientInfo, KQObject)

public:
    static std::shared_ptr<VXClientInfo> initWithProcess(int32_t pid, std::string appPath);
    static std::shared_ptr<VXClientInfo> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    int32_t processIdentifier() const { return pid_; }
    const std::string& appPath() const { return appPath_; }
    std::string description() const override;

protected:
    VXClientInfo(int32_t pid, std::string appPath) : pid_(pid), appPath_(std::move(appPath)) {}

private:
    int32_t pid_;
    std::string appPath_;
};

class VXRegistryServer : public KQObject, public VXQIPCServerDelegate {
    KQ_CLASS(VXRegistryServer, KQObject)

public:
    using Collection = std::shared_ptr<const VXDeviceCollection>;
    using SecureStore = std::shared_ptr<VXSecureDevicePropertyStore>;
    using ReadBlock = std::function<void(const Collection& collection, const SecureStore& secureProperties)>;
    // Returns the change to store, or nullptr for none.
    using WriteBlock = std::function<std::shared_ptr<VXDeviceCollectionDiff>(const Collection& collection,
                                                                             const SecureStore& secureProperties)>;
    using HistoryReadBlock = std::function<void(const std::shared_ptr<const VXDeviceCollectionHistory>& history,
                                                const SecureStore& secureProperties)>;
    // Applies its changes to the history itself; returns whether it changed it.
    using HistoryWriteBlock = std::function<bool(const std::shared_ptr<VXDeviceCollectionHistory>& history,
                                                 const SecureStore& secureProperties)>;
    using DiffObserver = std::function<void(const std::shared_ptr<const VXDeviceCollectionDiff>& diff,
                                            const Collection& collection, const SecureStore& secureProperties,
                                            uint64_t changeToken)>;

    static std::shared_ptr<VXRegistryServer> init();
    ~VXRegistryServer() override;

    void grabRegistryWithReadBlock(const ReadBlock& block);
    void grabRegistryWithWriteBlockAsync(WriteBlock block);
    void grabHistoryWithReadBlock(const HistoryReadBlock& block);
    void grabHistoryWithWriteBlock(const HistoryWriteBlock& block);

    // The registry as it is now.
    Collection collection();
    SecureStore secureProperties();
    uint64_t changeToken();

    // Runs the block with the registry once the secure properties are
    // loaded (at once, on `queue`, when they already are). Nil queue: the
    // registry queue.
    void addSecurePropertiesObserverWithReadBlock(KQQueueRef queue, ReadBlock block);
    // Token never 0. Nil queue: the registry queue.
    uint64_t addDiffObserverWithWriteBlock(KQQueueRef queue, DiffObserver observer);
    void removeDiffObserver(uint64_t token);

    virtual bool supportsWatch() const { return true; }
    // The endpoint class made per client connection.
    virtual const KQClass* proxyClass() const;

    // The client connection service: starts the endpoint server with
    // proxyClass(), this object as delegate and `target` as target.
    void startListeningWithTarget(std::weak_ptr<KQObject> target);
    std::shared_ptr<VXQIPCServer> qipcServer();

    // Registry operations of the connection service, as the endpoints
    // forward them (after their own access checks).
    void qipcGetDeviceCollectionWithBlock(
        std::function<void(std::shared_ptr<VXMutableDeviceCollection>, std::shared_ptr<VXSecureDevicePropertyStore>, uint64_t)> reply);
    // The diff since `token`; the flag is YES when the token is too old or
    // unknown, and the diff then rebuilds the whole registry from empty.
    void qipcGetDiffSinceTokenValueGetSecurePropertiesWithBlock(
        uint64_t token, bool wantSecureProperties,
        std::function<void(std::shared_ptr<VXDeviceCollectionDiff>, std::optional<KQDictionary>, bool, uint64_t)> reply);
    void qipcRetrieveSecurePropertiesBlock(KQSet propertyIDs, std::function<void(std::optional<KQDictionary>)> reply);
    void qipcGetChangeHistoryWithBlock(std::function<void(std::shared_ptr<VXDeviceCollectionHistory>)> reply);
    void qipcSwitchIndex(std::function<void(uint32_t)> reply);
    void qipcDeviceIDAtSwitchIndexWithBlock(uint32_t index,
                                           std::function<void(std::optional<KQUUID>, std::optional<KQDate>)> reply);
    void qipcClientInfo(std::function<void(std::optional<KQArray>)> reply);
    // Secure properties: secure-property ID object to value.
    void qipcApplyDiffWithSecurePropertiesBlock(std::shared_ptr<VXDeviceCollectionDiff> diff, KQDictionary secureProperties,
                                                std::function<void(KQErrorRef)> reply);

    const KQQueueRef& registryQueue() const { return queue_; }
    // How many past registry states are kept for diffs since a token.
    static constexpr size_t kKeptChangeStates = 64;

protected:
    VXRegistryServer();
    // Loads the registry on first use (on the registry queue).
    void _queue_ensureLoaded();
    // Tells the clients of a stored change (on the registry queue, after the
    // diff observers were queued); a subclass that overrides it calls it first.
    virtual void _notifyClients();

private:
    template <class F>
    void onQueue(F&& work);
    void _queue_loadSecureProperties();
    void _queue_commit(const std::shared_ptr<VXDeviceCollectionDiff>& applied, bool secureChanged);
    Collection _queue_snapshot() const;

    KQQueueRef queue_;
    bool loaded_ = false;
    std::shared_ptr<VXDeviceCollectionHistory> history_;
    SecureStore secure_;
    int firstUnlockToken_ = -1;
    int changeNotifyToken_ = -1;
    uint64_t changeToken_ = 0;
    std::deque<std::pair<uint64_t, Collection>> pastStates_;
    struct SecureObserver {
        KQQueueRef queue;
        ReadBlock block;
    };
    std::vector<SecureObserver> secureObservers_;
    struct Observer {
        KQQueueRef queue;
        DiffObserver block;
    };
    uint64_t nextObserverToken_ = 1;
    std::map<uint64_t, Observer> observers_;
    std::shared_ptr<VXQIPCServer> server_;
};
