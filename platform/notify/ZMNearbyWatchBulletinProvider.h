#pragma once

// Nearby-watch bulletins: a provider that inserts bulletins over a bulletin
// data-provider connection. There is no bulletin board here: every inserted
// bulletin goes to a bounded process-wide journal (read by tests through
// ZMBulletinTesting) and to the log.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"

inline constexpr const char ZMNearbyWatchBulletinProviderServiceName[] = "com.orvane.pairingproximity.bulletins";
// The pairing-proximity library's bundle (its "Localizable" table holds the
// nearby-watch bulletin texts); installed by scripts/run.sh.
inline constexpr const char ZMPairingProximityBundlePath[] = "/System/Share/PrivateLibraries/PairingProximity.library";

class ZMNearbyWatchBulletinProvider;

class ZMDataProviderConnection : public KQObject {
    KQ_CLASS(ZMDataProviderConnection, KQObject)

public:
    static std::shared_ptr<ZMDataProviderConnection> initWithServiceNameOnQueue(std::string serviceName,
                                                                                KQQueueRef queue);
    const std::string& serviceName() const { return serviceName_; }
    const KQQueueRef& queue() const { return queue_; }
    void invalidate();
    bool isValid() const;

protected:
    ZMDataProviderConnection(std::string serviceName, KQQueueRef queue)
        : serviceName_(std::move(serviceName)), queue_(std::move(queue)) {}

private:
    const std::string serviceName_;
    const KQQueueRef queue_;
    mutable std::mutex mutex_;
    bool valid_ = true;
};

class ZMNearbyWatchBulletinProviderDelegate {
public:
    virtual ~ZMNearbyWatchBulletinProviderDelegate() = default;
    // The user cleared the provider's bulletins (nothing here clears them yet).
    virtual void bulletinProviderDidClearBulletins(const std::shared_ptr<ZMNearbyWatchBulletinProvider>&) {}
};

class ZMNearbyWatchBulletinProvider : public KQObject {
    KQ_CLASS(ZMNearbyWatchBulletinProvider, KQObject)

public:
    static std::shared_ptr<ZMNearbyWatchBulletinProvider> initWithDelegate(
        std::weak_ptr<ZMNearbyWatchBulletinProviderDelegate> delegate);
    void applyConnection(std::shared_ptr<ZMDataProviderConnection> connection);
    std::shared_ptr<ZMDataProviderConnection> connection() const;

    // Without a valid connection the bulletin is dropped (and logged).
    void insertZizaziBulletinWithTitleMessage(const std::string& title, const std::optional<std::string>& message);
    void insertZizaziBulletinWithTitleMessageExpiringAfter(const std::string& title,
                                                           const std::optional<std::string>& message, double seconds);

protected:
    explicit ZMNearbyWatchBulletinProvider(std::weak_ptr<ZMNearbyWatchBulletinProviderDelegate> delegate)
        : delegate_(std::move(delegate)) {}

private:
    void insert(const std::string& title, const std::optional<std::string>& message, std::optional<double> expiry);

    std::weak_ptr<ZMNearbyWatchBulletinProviderDelegate> delegate_;
    mutable std::mutex mutex_;
    std::shared_ptr<ZMDataProviderConnection> connection_;
};

struct ZMBulletinRecord {
    std::string serviceName;
    std::string title;
    std::optional<std::string> message;
    std::optional<double> expiresAfter;
    KQDate date;
};

struct ZMBulletinTesting {
    // Oldest first; at most kJournalLimit entries. Emptied by the test reset.
    static std::vector<ZMBulletinRecord> journal();
    static constexpr size_t kJournalLimit = 4096;
};
