#include "platform/stores/bulletins/ZMNearbyWatchBulletinProvider.h"

#include <deque>

#include "platform/core/KQShared.h"
#include "platform/core/KQUUID.h"
#include "platform/log/KQLog.h"

namespace {
KQ_LOG_HANDLE(bulletinLog, "kq", "bulletins")

struct Journal {
    std::mutex mutex;
    std::deque<ZMBulletinRecord> records;
};
Journal& journal() {
    static Journal shared;
    static const bool hooked = [] {
        kq::detail::addTestResetHook([] {
            std::lock_guard lock(shared.mutex);
            shared.records.clear();
        });
        return true;
    }();
    (void)hooked;
    return shared;
}
}  // namespace

std::shared_ptr<ZMNearbyWatchBulletinProvider> ZMNearbyWatchBulletinProvider::initWithDelegate(
    std::weak_ptr<ZMNearbyWatchBulletinProviderDelegate> delegate) {
    return std::shared_ptr<ZMNearbyWatchBulletinProvider>(new ZMNearbyWatchBulletinProvider(std::move(delegate)));
}

void ZMNearbyWatchBulletinProvider::applyConnection(std::shared_ptr<ZMDataProviderConnection> connection) {
    auto proxy = connection
                     ? connection->addDataProvider(std::static_pointer_cast<ZMNearbyWatchBulletinProvider>(shared_from_this()))
                     : nullptr;
    std::lock_guard lock(mutex_);
    connection_ = std::move(connection);
    proxy_ = std::move(proxy);
}

std::shared_ptr<KQBulletinSectionInfo> ZMNearbyWatchBulletinProvider::defaultSectionInfo() const {
    auto info = KQBulletinSectionInfo::defaultSectionInfoForType(0);
    info->sectionID = ZMNearbyWatchBulletinSectionID;
    return info;
}

KQValue ZMNearbyWatchBulletinProvider::clearedInfoForBulletins(const std::vector<KQBulletinRequestRef>&, const KQValue&) {
    if (auto delegate = delegate_.lock())
        delegate->bulletinProviderDidClearBulletins(std::static_pointer_cast<ZMNearbyWatchBulletinProvider>(shared_from_this()));
    return {};
}

std::shared_ptr<ZMDataProviderConnection> ZMNearbyWatchBulletinProvider::connection() const {
    std::lock_guard lock(mutex_);
    return connection_;
}

void ZMNearbyWatchBulletinProvider::insertZizaziBulletinWithTitleMessage(const std::string& title,
                                                                         const std::optional<std::string>& message) {
    insert(title, message, std::nullopt);
}

void ZMNearbyWatchBulletinProvider::insertZizaziBulletinWithTitleMessageExpiringAfter(
    const std::string& title, const std::optional<std::string>& message, double seconds) {
    insert(title, message, seconds);
}

void ZMNearbyWatchBulletinProvider::insert(const std::string& title, const std::optional<std::string>& message,
                                           std::optional<double> expiry) {
    std::shared_ptr<ZMDataProviderConnection> connection;
    std::shared_ptr<KQBulletinDataProviderProxy> proxy;
    {
        std::lock_guard lock(mutex_);
        connection = connection_;
        proxy = proxy_;
    }
    if (!connection || !connection->isValid() || !proxy) {
        KQLogError(bulletinLog(), "no bulletin connection: dropped bulletin %@", title);
        return;
    }
    KQLogDefault(bulletinLog(), "bulletin on %{public}@: %@", connection->serviceName(), title);
    auto bulletin = KQBulletinRequest::init();
    bulletin->recordID = bulletin->publisherBulletinID = KQUUID::random().UUIDString();
    bulletin->sectionID = ZMNearbyWatchBulletinSectionID;
    bulletin->title = title;
    bulletin->message = message.value_or("");
    bulletin->date = KQDate::now();
    if (expiry) bulletin->context.set("expiresAfter", *expiry);
    proxy->addBulletin(bulletin, true);
    auto& shared = journal();
    std::lock_guard lock(shared.mutex);
    shared.records.push_back({connection->serviceName(), title, message, expiry, KQDate::now()});
    if (shared.records.size() > ZMBulletinTesting::kJournalLimit) shared.records.pop_front();
}

std::vector<ZMBulletinRecord> ZMBulletinTesting::journal() {
    auto& shared = ::journal();
    std::lock_guard lock(shared.mutex);
    return {shared.records.begin(), shared.records.end()};
}
