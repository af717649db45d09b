/*
 * Keeps a process-wide table from destination to business and answers lookups from it
 * asynchronously. Lookups and the test setter share the table under its mutex, and the result goes
 * to the main queue.
 */
#include "platform/stores/telephony/WXMapItem.h"

#include <map>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"

KQ_REGISTER_CLASS(WXMapItem)

namespace {
struct Directory {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<WXMapItem>> items;
};
Directory& directory() {
    return *KQShared<Directory>::get([] { return std::make_shared<Directory>(); });
}
}  // namespace

std::shared_ptr<WXMapItem> WXMapItem::initWithName(std::string name) {
    auto item = std::shared_ptr<WXMapItem>(new WXMapItem());
    item->name_ = std::move(name);
    return item;
}

void WXMapItemForDestinationID(const std::string& destinationID, std::function<void(std::shared_ptr<WXMapItem>)> completion) {
    if (!completion) return;
    std::shared_ptr<WXMapItem> found;
    {
        auto& d = directory();
        std::lock_guard lock(d.mutex);
        // The match is on the exact string, with no normalisation: an item set for "555-0100" is
        // not found under "5550100".
        if (auto it = d.items.find(destinationID); it != d.items.end()) found = it->second;
    }
    // The answer is captured by value, so a later setMapItem does not change a completion already
    // queued.
    KQQueue::main()->async([completion = std::move(completion), found] { completion(found); });
}

void WXMapItemTesting::setMapItem(const std::string& destinationID, std::shared_ptr<WXMapItem> item) {
    auto& d = directory();
    std::lock_guard lock(d.mutex);
    if (item)
        d.items[destinationID] = std::move(item);
    else
        d.items.erase(destinationID);
}
