#include "platform/kits/storeservices/KQStoreLookup.h"

#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"

KQ_REGISTER_CLASS(KQStoreLookupItem)
KQ_REGISTER_CLASS(KQStoreLookupResponse)
KQ_REGISTER_CLASS(KQStoreLookupRequest)

namespace {

struct Script {
    std::mutex mutex;
    std::map<std::string, std::vector<KQDictionary>> items;
    KQErrorRef error;
    double delay = 0;
    std::vector<std::shared_ptr<KQStoreLookupRequest>> started;
};

Script& script() {
    static Script* made = [] {
        auto* s = new Script();
        kq::detail::addTestResetHook([s] {
            std::lock_guard lock(s->mutex);
            s->items.clear();
            s->error.reset();
            s->delay = 0;
            s->started.clear();
        });
        return s;
    }();
    return *made;
}

KQQueueRef serviceQueue() {
    static KQQueueRef queue = KQQueue::serial("com.orvane.storeservices.lookup");
    return queue;
}

}  // namespace

std::shared_ptr<KQStoreLookupItem> KQStoreLookupItem::initWithLookupDictionary(KQDictionary dictionary) {
    auto item = std::shared_ptr<KQStoreLookupItem>(new KQStoreLookupItem());
    item->dictionary_ = std::move(dictionary);
    return item;
}

std::shared_ptr<KQStoreLookupResponse> KQStoreLookupResponse::initWithItems(std::vector<std::shared_ptr<KQStoreLookupItem>> items) {
    auto response = std::shared_ptr<KQStoreLookupResponse>(new KQStoreLookupResponse());
    response->items_ = std::move(items);
    return response;
}

std::shared_ptr<KQStoreLookupRequest> KQStoreLookupRequest::init() {
    return std::shared_ptr<KQStoreLookupRequest>(new KQStoreLookupRequest());
}

void KQStoreLookupRequest::startWithLookupBlock(LookupBlock block) {
    Script& s = script();
    std::shared_ptr<KQStoreLookupResponse> response;
    KQErrorRef error;
    double delay = 0;
    {
        std::lock_guard lock(s.mutex);
        s.started.push_back(std::static_pointer_cast<KQStoreLookupRequest>(shared_from_this()));
        delay = s.delay;
        error = s.error;
        if (!error) {
            std::vector<std::shared_ptr<KQStoreLookupItem>> found;
            for (const auto& identifier : bundleIdentifiers_) {
                auto it = s.items.find(identifier);
                if (it == s.items.end()) continue;
                for (const auto& dictionary : it->second) found.push_back(KQStoreLookupItem::initWithLookupDictionary(dictionary));
            }
            response = KQStoreLookupResponse::initWithItems(std::move(found));
        }
    }
    if (!block) return;
    auto answer = [block = std::move(block), response, error] { block(response, error); };
    if (delay > 0) serviceQueue()->after(delay, answer);
    else serviceQueue()->async(answer);
}

void KQStoreLookupTesting::setItemsForBundleIdentifier(const std::string& bundleIdentifier, std::vector<KQDictionary> lookupDictionaries) {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    s.items[bundleIdentifier] = std::move(lookupDictionaries);
}

void KQStoreLookupTesting::setLookupError(KQErrorRef error) {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    s.error = std::move(error);
}

void KQStoreLookupTesting::setAnswerDelay(double seconds) {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    s.delay = seconds;
}

std::vector<std::shared_ptr<KQStoreLookupRequest>> KQStoreLookupTesting::startedRequests() {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    return s.started;
}
