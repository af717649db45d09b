/*
 * Ties the complication collections handed to the feeder to this process's complication store for
 * the same device. The feeder makes a Forwarder per collection, keeps it in a process-wide table
 * and attaches it once the store is checked out. From then on a full load, a changed template or a
 * removed client in the store becomes a call on the collection.
 */
#include "faces/snapshots/QELDComplicationCollectionFeeder.h"

#include <mutex>
#include <vector>

#include "faces/complications/QELDComplicationStore.h"
#include "faces/complications/QELDComplicationStoreCoordinator.h"
#include "platform/core/KQShared.h"
#include "platform/kits/faces/QELDaemonEnvironment.h"
#include "platform/kits/faces/QELFaceSnapshots.h"

namespace {

class Forwarder : public QELDComplicationStoreObserver {
public:
    explicit Forwarder(std::weak_ptr<QELComplicationCollection> collection) : collection_(std::move(collection)) {}
    void complicationStoreLoadFullCollectionWithLocalizableSampleTemplatesSeqId(const QELDComplicationStoreRef&,
                                                                                const QELDSampleDataByClient& data,
                                                                                uint64_t) override {
        // The collection gets client identifiers alone; the samples stop here, and the collection
        // replaces nothing it is not told about.
        std::set<std::string> clients;
        for (const auto& [client, sample] : data) clients.insert(client);
        if (auto c = collection_.lock()) c->_loadWithClients(std::move(clients));
    }
    void complicationStoreDidUpdateLocalizableSampleTemplateForClientIdentifierFamilySeqId(
        const QELDComplicationStoreRef&, const std::shared_ptr<ZLVComplicationTemplate>&, const std::string& client,
        ZLVComplicationFamily, uint64_t) override {
        if (auto c = collection_.lock()) c->_updateSampleTemplateForClient(client);
    }
    void complicationStoreDidRemoveComplicationForClientIdentifierSeqId(const QELDComplicationStoreRef&,
                                                                        const std::string& client, uint64_t) override {
        if (auto c = collection_.lock()) c->_removeClient(client);
    }

private:
    // Weak, so that a forwarder, which stays in the table for good, does not keep its collection
    // alive. Events for a collection that is gone are dropped.
    std::weak_ptr<QELComplicationCollection> collection_;
};

// The stores hold observers weakly; the forwarders live with the process.
struct Forwarders {
    std::mutex mutex;
    std::vector<std::shared_ptr<Forwarder>> all;
};
std::shared_ptr<Forwarders> forwarders() {
    return KQShared<Forwarders>::get([] { return std::make_shared<Forwarders>(); });
}

}  // namespace

void QELDInstallComplicationCollectionFeeder() {
    QELCompanionComplicationCollectionManager::setFeeder([](const std::shared_ptr<QELComplicationCollection>& collection) {
        // Without a device there is no store to choose, so the collection stays unfed.
        if (!collection->deviceUUID()) return;
        auto forwarder = std::make_shared<Forwarder>(collection);
        {
            auto table = forwarders();
            std::lock_guard lock(table->mutex);
            // Added before the checkout: once the handler has let go of its copy, this table is
            // what keeps the observer alive.
            table->all.push_back(forwarder);
        }
        QELDComplicationStoreCoordinator::sharedInstance()->checkoutStoreForComplicationCollectionIdentifierDeviceUUIDWithHandler(
            QELComplicationColletionIdentiferRemoteComplications, collection->deviceUUID(),
            [forwarder](const QELDComplicationStoreRef& store) { store->addObserverWithSeqId(forwarder, std::nullopt); });
    });
}
