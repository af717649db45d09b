/*
 * Keeps flags for network, Wi-Fi and Bluetooth up to date, and separately tests servers by sending
 * them real requests. Network changes come from the reachability observer on the main queue and
 * end in a notification; Bluetooth changes update their flag without one. startMonitoring needs an
 * object owned by a shared pointer, and stopMonitoring undoes its registrations. The request
 * checks share one state object used on the main thread, where a stored completion marks a running
 * check; the full check and the single-server check have a slot each.
 */
#include "companion/shell/ZEBReachabilityMonitor.h"

#include <cstring>
#include <map>
#include <optional>

#include "companion/shell/ZEBLog.h"
#include "platform/core/KQShared.h"
#include "platform/net/KQNetworkReachability.h"
#include "platform/net/KQURLSession.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQUserDefaults.h"

bool ZEBShouldSkipReachabilityChecks() {
    return KQUserDefaults::standardUserDefaults()->boolForKey("__SkipReachabilityChecks");
}

std::shared_ptr<ZEBReachabilityMonitor> ZEBReachabilityMonitor::sharedMonitor() {
    return KQShared<ZEBReachabilityMonitor>::get(
        [] { return std::shared_ptr<ZEBReachabilityMonitor>(new ZEBReachabilityMonitor()); });
}

ZEBReachabilityMonitor::ZEBReachabilityMonitor() {
    // With checks skipped, startMonitoring leaves these two values alone, so the network counts as
    // reachable over Wi-Fi throughout. Bluetooth is still monitored.
    if (ZEBShouldSkipReachabilityChecks()) {
        isNetworkReachable_ = true;
        isConnectedOverWifi_ = true;
    }
}

ZEBReachabilityMonitor::~ZEBReachabilityMonitor() {
    if (observer_) KQNetworkReachabilityObserver::sharedObserver().removeObserver(observer_);
}

void ZEBReachabilityMonitor::startMonitoring() {
    if (!ZEBShouldSkipReachabilityChecks()) {
        auto weak = kq::weakSelf(this);
        // Registered before the current flags are read, so a change that falls between the two
        // steps still arrives through _reachabilityChanged.
        observer_ = KQNetworkReachabilityObserver::sharedObserver().addObserverForHost(
            ZEBReachabilityHost, KQQueue::main(), [weak](const KQDictionary& info) {
                if (auto self = weak.lock()) self->_reachabilityChanged(info);
            });
        if (auto flags = KQNetworkReachabilityGetFlags(ZEBReachabilityHost)) {
            // Wi-Fi here means "not cellular". Reachable alone gives 1 and 1, reachable with
            // IsWWAN gives network 1 and Wi-Fi 0, and no flags at all give network 0 but Wi-Fi 1,
            // so the Wi-Fi value means something only while the network is reachable.
            isConnectedOverWifi_ = !(*flags & KQNetworkReachabilityFlagsIsWWAN);
            isNetworkReachable_ = (*flags & KQNetworkReachabilityFlagsReachable) != 0;
            KQLogDefault(zeb_log(), "Reachability Monitor: Network reachability at startup: %d isWifi: %d",
                         isNetworkReachable_, isConnectedOverWifi_);
        } else {
            KQLogError(zeb_log(), "NXNetworkReachabilityGetFlags did not get valid state at startup! Assuming we're "
                                  "connected until updated otherwise...");
            isNetworkReachable_ = true;
        }
    }
    std::weak_ptr<RVCentralManagerDelegate> delegate =
        std::static_pointer_cast<ZEBReachabilityMonitor>(shared_from_this());
    manager_ = RVCentralManager::initWithDelegateQueueOptions(delegate, KQQueue::main());
    // Called by hand so the Bluetooth flag has a value at once instead of waiting for the
    // manager's first callback.
    centralManagerDidUpdateState(manager_);
}

void ZEBReachabilityMonitor::stopMonitoring() {
    if (observer_) KQNetworkReachabilityObserver::sharedObserver().removeObserver(observer_);
    // Zero means no observer; the destructor tests for it and so doesn't remove the same observer
    // twice.
    observer_ = 0;
    // The delegate is cleared first, so a manager that someone else still holds sends no more
    // updates here.
    if (manager_) manager_->setDelegate({});
    manager_.reset();
}

void ZEBReachabilityMonitor::centralManagerDidUpdateState(const std::shared_ptr<RVCentralManager>& manager) {
    isBluetoothAvailable_ = manager && manager->state() == RVManagerState::PoweredOn;
    KQLogDefault(zeb_log(), "Bluetooth Updated ~ Bluetooth is on: %d", isBluetoothAvailable_);
}

void ZEBReachabilityMonitor::_reachabilityChanged(const KQDictionary& info) {
    isNetworkReachable_ = info.get(KQNetworkReachabilityReachableKey).boolValue();
    KQValue word = info.get(KQNetworkReachabilityFlagsKey);
    uint32_t flags = 0;
    // The flags travel as raw bytes, copied out because the buffer need not be aligned for a
    // 32-bit read. Missing data or data of another size leaves flags at 0, which reads as Wi-Fi.
    if (word.isData() && word.dataValue().size() == sizeof flags) std::memcpy(&flags, word.dataValue().data(), sizeof flags);
    isConnectedOverWifi_ = !(flags & KQNetworkReachabilityFlagsIsWWAN);
    KQLogDefault(zeb_log(), "Reachability Updated ~ Network reachability: %d isWifi: %d", isNetworkReachable_,
                 isConnectedOverWifi_);
    // Posted last, so observers that query the monitor see the new values.
    KQNotificationCenter::defaultCenter().postNotificationName(ZEBReachabilityMonitorChangedNotification);
}

namespace {

// The class-wide state of the brute-force checks (main thread only).
struct BruteForceState {
    ZEBBruteForceNetworkReachabilityMonitor::Completion fullCompletion;
    std::map<std::string, bool> results;
    ZEBBruteForceNetworkReachabilityMonitor::Completion singleCompletion;
    std::vector<std::string> domains;
};

BruteForceState& bruteForce() {
    return *KQShared<BruteForceState>::get([] { return std::make_shared<BruteForceState>(); });
}

void startCheck(const std::string& endpoint, std::function<void(bool responded, const KQErrorRef& error)> answer) {
    auto session = KQURLSession::sessionWithConfigurationDelegateDelegateQueue(KQURLSessionConfiguration(), nullptr,
                                                                              KQQueue::main());
    KQURLRequest request;
    request.URL = endpoint;
    // A cached answer would say nothing about whether the server can be reached now.
    request.cachePolicy = KQURLRequestCachePolicy::ReloadIgnoringLocalCacheData;
    request.timeoutInterval = ZEBBruteForceNetworkReachabilityMonitor::kRequestTimeout;
    session
        ->dataTaskWithRequestCompletionHandler(
            request,
            [session, answer = std::move(answer)](const KQData&, const std::shared_ptr<KQURLResponse>& response,
                                                  const KQErrorRef& error) {
                // A response with any status counts, so a 404 or 500 still proves the server
                // reachable; only an error or no response gives false.
                KQQueue::main()->async([response, error, answer] { answer(response != nullptr && !error, error); });
            })
        ->resume();
}

void logAnswer(const std::string& endpoint, bool responded, const KQErrorRef& error) {
    if (responded || !error)
        KQLogDefault(zeb_log(), "%@ did respond? %@ (Error: %@)", endpoint, responded ? "YES" : "NO",
                     error ? error->description() : std::string("(null)"));
    else
        KQLogError(zeb_log(), "%@ failed with error Error: %@", endpoint, error->description());
}

}  // namespace

// An empty list brings back the built-in one. The names must be distinct and stay unchanged during
// a check, since answers are stored by endpoint and their number is compared with the list's
// length.
void ZEBBruteForceNetworkReachabilityMonitor::setCheckDomainsForTesting(std::vector<std::string> domains) {
    bruteForce().domains = std::move(domains);
}

const std::vector<std::string>& ZEBBruteForceNetworkReachabilityMonitor::checkDomains() {
    if (!bruteForce().domains.empty()) return bruteForce().domains;
    static const std::vector<std::string> domains{
        "http://captive.orvane.example",    "https://setup.orvane.example",   "https://identity.orvane.example",
        "https://registration.orvane.example", "https://bazaro.orvane.example", "https://configuration.orvane.example",
    };
    return domains;
}

void ZEBBruteForceNetworkReachabilityMonitor::checkServerReachabilityWithCompletion(Completion completion) {
    auto& state = bruteForce();
    // While a full check runs, another call is ignored and its completion is not called.
    if (state.fullCompletion) return;
    KQLogDefault(zeb_log(), "Starting Brute Force Reachability Checks...");
    // A null completion becomes an empty block, because the slot also serves as the running mark.
    state.fullCompletion = completion ? std::move(completion) : [](bool) {};
    state.results.clear();
    for (const auto& endpoint : checkDomains())
        startCheck(endpoint, [endpoint](bool responded, const KQErrorRef& error) {
            checkCompleteStateForEndpoint(endpoint, responded, error);
        });
}

void ZEBBruteForceNetworkReachabilityMonitor::checkCompleteStateForEndpoint(const std::string& endpoint, bool responded,
                                                                            const KQErrorRef& error) {
    logAnswer(endpoint, responded, error);
    auto& state = bruteForce();
    state.results[endpoint] = responded;
    // With the six built-in endpoints, the first five answers are only stored and the sixth makes
    // 6 equal 6 and issues the result. A failure doesn't end the check early, so the slowest
    // endpoint sets its length.
    if (state.results.size() == checkDomains().size()) issueResponse();
}

void ZEBBruteForceNetworkReachabilityMonitor::issueResponse() {
    bool all = true;
    // One unreachable endpoint is enough to make the whole result false.
    for (const auto& [endpoint, reachable] : bruteForce().results) all = all && reachable;
    _issueResponse(all);
}

void ZEBBruteForceNetworkReachabilityMonitor::_issueResponse(bool reachable) {
    auto& state = bruteForce();
    state.results.clear();
    if (!state.fullCompletion) return;
    KQLogDefault(zeb_log(), "Servers Reachable? %@", reachable ? "YES" : "NO");
    auto completion = std::move(state.fullCompletion);
    // A moved-from std::function has no specified content, so the slot is emptied explicitly. This
    // happens before the completion runs, which lets the completion start a new check.
    state.fullCompletion = nullptr;
    completion(reachable);
}

// Works like the full check but with one server and its own slot: a call made while another single
// check runs is ignored, and the slot is freed before the completion runs.
void ZEBBruteForceNetworkReachabilityMonitor::checkServerReachability(const std::string& server, Completion completion) {
    auto& state = bruteForce();
    if (state.singleCompletion) return;
    KQLogDefault(zeb_log(), "Starting Brute Force Reachability Check for %@...", server);
    state.singleCompletion = completion ? std::move(completion) : [](bool) {};
    startCheck(server, [server](bool responded, const KQErrorRef& error) {
        logAnswer(server, responded, error);
        auto& state = bruteForce();
        if (!state.singleCompletion) return;
        auto completion = std::move(state.singleCompletion);
        state.singleCompletion = nullptr;
        completion(responded);
    });
}
