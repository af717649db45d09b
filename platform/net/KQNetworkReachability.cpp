#include "platform/net/KQNetworkReachability.h"

#include <map>
#include <mutex>
#include <vector>

#include "platform/core/KQSessionSteps.h"
#include "platform/core/KQShared.h"

namespace {

struct Entry {
    std::string host;
    KQQueueRef queue;
    std::shared_ptr<KQNetworkReachabilityObserver::Block> block;
};

struct State {
    std::mutex mutex;
    uint64_t next = 1;
    std::map<uint64_t, Entry> observers;
    // Absent: reachable; none: unreadable.
    std::map<std::string, std::optional<uint32_t>> flags;
    KQURLCache::Settings cache;
};

State& state()
{
    static State* s = [] {
        auto* made = new State();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->observers.clear();
            made->flags.clear();
            made->cache = KQURLCache::Settings();
        });
        return made;
    }();
    return *s;
}

// {"step": "reachability", "host": "weather.example", "reachable": false}
const bool kReachabilityStepRegistered = [] {
    KQSessionSteps::registerStep("reachability", "the network reaches \"host\" or not (\"reachable\")", [](const KQDictionary& arguments) -> std::optional<std::string> {
        if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"host", "reachable"})) return unknown;
        std::optional<std::string> error;
        auto host = KQSessionSteps::string(arguments, "host", error);
        KQValue reachable = arguments.get(KQValue("reachable"));
        if (error) return error;
        if (!host || host->empty()) return std::string("\"host\" must be a host name");
        if (!reachable.isBool()) return std::string("\"reachable\" must be true or false");
        KQNetworkReachabilityTesting::setReachable(*host, reachable.boolValue());
        return std::nullopt;
    });
    return true;
}();

}  // namespace

KQNetworkReachabilityObserver& KQNetworkReachabilityObserver::sharedObserver()
{
    static auto* observer = new KQNetworkReachabilityObserver();
    return *observer;
}

uint64_t KQNetworkReachabilityObserver::addObserverForHost(const std::string& host, KQQueueRef queue, Block block)
{
    if (host.empty() || !block) return 0;
    State& s = state();
    std::lock_guard lock(s.mutex);
    uint64_t token = s.next++;
    s.observers[token] = {host, queue ? queue : KQQueue::main(), std::make_shared<Block>(std::move(block))};
    return token;
}

void KQNetworkReachabilityObserver::removeObserver(uint64_t token)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.observers.erase(token);
}

void KQURLCache::setSharedURLCache(Settings settings)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.cache = std::move(settings);
}

KQURLCache::Settings KQURLCache::sharedURLCache()
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.cache;
}

std::optional<uint32_t> KQNetworkReachabilityGetFlags(const std::string& host)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    auto it = s.flags.find(host);
    return it == s.flags.end() ? std::optional<uint32_t>(KQNetworkReachabilityFlagsReachable) : it->second;
}

void KQNetworkReachabilityTesting::setReachable(const std::string& host, bool reachable)
{
    setFlags(host, reachable ? KQNetworkReachabilityFlagsReachable : 0);
}

void KQNetworkReachabilityTesting::setFlagsUnreadable(const std::string& host)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.flags[host] = std::nullopt;
}

void KQNetworkReachabilityTesting::setFlags(const std::string& host, uint32_t flags)
{
    std::vector<Entry> targets;
    {
        State& s = state();
        std::lock_guard lock(s.mutex);
        s.flags[host] = flags;
        for (const auto& [token, entry] : s.observers)
            if (entry.host == host) targets.push_back(entry);
    }
    const bool reachable = (flags & KQNetworkReachabilityFlagsReachable) != 0;
    KQDictionary info{{KQValue(KQNetworkReachabilityReachableKey), KQValue(reachable)},
                      {KQValue(KQNetworkReachabilityFlagsKey),
                       KQValue(KQData(reinterpret_cast<const uint8_t*>(&flags), reinterpret_cast<const uint8_t*>(&flags) + sizeof flags))}};
    for (const auto& entry : targets) entry.queue->async([block = entry.block, info] { (*block)(info); });
}

int KQNetworkReachabilityTesting::observerCount(const std::string& host)
{
    State& s = state();
    std::lock_guard lock(s.mutex);
    int count = 0;
    for (const auto& [token, entry] : s.observers) count += entry.host == host ? 1 : 0;
    return count;
}
