/*
 * Turns bulletin insertions into log lines and records in a bounded in-memory journal shared by
 * the whole process. Both public insert methods end in insert(), which takes the provider's
 * current connection, drops the bulletin with an error if that is absent or invalidated, and
 * otherwise stores it with the service name and the current date. A provider starts without a
 * connection, so applyConnection() has to come before the first insertion. Provider, connection
 * and journal each have their own mutex, and insert() has released the first two before it takes
 * the journal's.
 */
#include "platform/notify/ZMNearbyWatchBulletinProvider.h"

#include <deque>

#include "platform/core/KQShared.h"
#include "platform/log/KQLog.h"

namespace {
KQ_LOG_HANDLE(bulletinLog, "kq", "bulletins")

struct Journal {
    std::mutex mutex;
    std::deque<ZMBulletinRecord> records;
};
Journal& journal() {
    static Journal shared;
    // The initialiser of a function-local static runs once, so the reset hook is registered a
    // single time however often journal() is called.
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

std::shared_ptr<ZMDataProviderConnection> ZMDataProviderConnection::initWithServiceNameOnQueue(std::string serviceName,
                                                                                               KQQueueRef queue) {
    // The constructor is protected, which std::make_shared could not reach, hence the plain new
    // inside a member.
    return std::shared_ptr<ZMDataProviderConnection>(
        new ZMDataProviderConnection(std::move(serviceName), std::move(queue)));
}

void ZMDataProviderConnection::invalidate() {
    std::lock_guard lock(mutex_);
    valid_ = false;
}

bool ZMDataProviderConnection::isValid() const {
    std::lock_guard lock(mutex_);
    return valid_;
}

std::shared_ptr<ZMNearbyWatchBulletinProvider> ZMNearbyWatchBulletinProvider::initWithDelegate(
    std::weak_ptr<ZMNearbyWatchBulletinProviderDelegate> delegate) {
    return std::shared_ptr<ZMNearbyWatchBulletinProvider>(new ZMNearbyWatchBulletinProvider(std::move(delegate)));
}

void ZMNearbyWatchBulletinProvider::applyConnection(std::shared_ptr<ZMDataProviderConnection> connection) {
    std::lock_guard lock(mutex_);
    connection_ = std::move(connection);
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
    // The local shared_ptr keeps this connection alive to the end of the call, even if
    // applyConnection() replaces it meanwhile.
    auto connection = this->connection();
    if (!connection || !connection->isValid()) {
        KQLogError(bulletinLog(), "no bulletin connection: dropped bulletin %@", title);
        return;
    }
    KQLogDefault(bulletinLog(), "bulletin on %{public}@: %@", connection->serviceName(), title);
    auto& shared = journal();
    std::lock_guard lock(shared.mutex);
    shared.records.push_back({connection->serviceName(), title, message, expiry, KQDate::now()});
    // One record goes in per call, so dropping one is enough: the 4097th pushes out the oldest and
    // the size is back at 4096 before the lock is released.
    if (shared.records.size() > ZMBulletinTesting::kJournalLimit) shared.records.pop_front();
}

std::vector<ZMBulletinRecord> ZMBulletinTesting::journal() {
    // The leading :: selects the file's own function; a plain journal() here would name this
    // member itself.
    auto& shared = ::journal();
    std::lock_guard lock(shared.mutex);
    return {shared.records.begin(), shared.records.end()};
}
