/*
 * Tracks the process's live transactions in one locked registry. create files a name under a fresh
 * serial, setNeedsMoreTime copies it into a second map, and the destructor removes both entries,
 * so a name leaves the lists with its object. Maps ordered by serial give the oldest-first order.
 */
#include "platform/launch/KQOSTransaction.h"

#include <map>
#include <mutex>

namespace {

struct Registry {
    std::mutex mutex;
    uint64_t nextSerial = 1;
    std::map<uint64_t, std::string> live;  // serial order is creation order
    std::map<uint64_t, std::string> needsMoreTime;
};

Registry& registry() {
    // Never destroyed: transactions held by statics end after main returns.
    static Registry* r = new Registry();
    return *r;
}

}  // namespace

KQOSTransaction::KQOSTransaction(std::string name, uint64_t serial)
    : name_(std::move(name)), serial_(serial) {}

std::shared_ptr<KQOSTransaction> KQOSTransaction::create(std::string name) {
    auto& r = registry();
    uint64_t serial;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        serial = r.nextSerial++;
        // name is copied here because it is moved into the object below.
        r.live.emplace(serial, name);
    }
    // The constructor is private, so make_shared cannot be used.
    return std::shared_ptr<KQOSTransaction>(new KQOSTransaction(std::move(name), serial));
}

KQOSTransaction::~KQOSTransaction() {
    auto& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.live.erase(serial_);
    r.needsMoreTime.erase(serial_);
}

void KQOSTransaction::setNeedsMoreTime() {
    auto& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Keyed by serial: asking twice leaves one entry, while two transactions of the same name keep
    // one each.
    r.needsMoreTime[serial_] = name_;
}

std::vector<std::string> KQOSTransaction::namesNeedingMoreTime() {
    auto& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<std::string> names;
    for (const auto& [serial, name] : r.needsMoreTime) names.push_back(name);
    return names;
}

std::vector<std::string> KQOSTransaction::liveNames() {
    auto& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::vector<std::string> names;
    names.reserve(r.live.size());
    for (const auto& [serial, name] : r.live) names.push_back(name);
    return names;
}

std::size_t KQOSTransaction::count() {
    auto& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.live.size();
}
