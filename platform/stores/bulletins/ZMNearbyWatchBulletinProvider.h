#pragma once

// Nearby-watch bulletins: a provider that inserts bulletins over the bulletin
// service's data-provider connection (KQBulletinService.h), so they reach
// its journal; each is also kept in a bounded process-wide record (read by
// tests through ZMBulletinTesting) and logged.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/bulletins/KQBulletinService.h"

inline constexpr const char ZMNearbyWatchBulletinProviderServiceName[] = "com.orvane.pairingproximity.bulletins";
inline constexpr const char ZMNearbyWatchBulletinSectionID[] = "com.orvane.pairingproximity";
// The pairing-proximity library's bundle (its "Localizable" table holds the
// nearby-watch bulletin texts); installed by scripts/run.sh.
inline constexpr const char ZMPairingProximityBundlePath[] = "/System/Share/PrivateLibraries/PairingProximity.library";

class ZMNearbyWatchBulletinProvider;

class ZMNearbyWatchBulletinProviderDelegate {
public:
    virtual ~ZMNearbyWatchBulletinProviderDelegate() = default;
    // The user cleared the provider's bulletins.
    virtual void bulletinProviderDidClearBulletins(const std::shared_ptr<ZMNearbyWatchBulletinProvider>&) {}
};

class ZMNearbyWatchBulletinProvider : public KQObject, public KQBulletinDataProvider {
    KQ_CLASS(ZMNearbyWatchBulletinProvider, KQObject)

public:
    static std::shared_ptr<ZMNearbyWatchBulletinProvider> initWithDelegate(
        std::weak_ptr<ZMNearbyWatchBulletinProviderDelegate> delegate);
    void applyConnection(std::shared_ptr<ZMDataProviderConnection> connection);
    std::shared_ptr<ZMDataProviderConnection> connection() const;

    // What the service asks of the section.
    std::string sectionIdentifier() const override { return ZMNearbyWatchBulletinSectionID; }
    std::shared_ptr<KQBulletinSectionInfo> defaultSectionInfo() const override;
    std::vector<KQBulletinSortDescriptor> sortDescriptors() const override { return {{"date", false}}; }
    KQBulletinSectionParameters sectionParameters() const override { return {}; }
    std::optional<std::vector<KQBulletinRequestRef>> bulletinsWithRequestParameters(
        const KQBulletinRequestParameters&, const std::optional<KQDate>&) override {
        return std::nullopt;
    }
    KQValue clearedInfoForBulletins(const std::vector<KQBulletinRequestRef>& bulletins,
                                    const KQValue& lastClearedInfo) override;
    bool syncsBulletinDismissal() const override { return false; }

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
    std::shared_ptr<KQBulletinDataProviderProxy> proxy_;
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
