/*
 * Carries setup requests to the watch as binary property lists and routes its answers to
 * completions, notifications and the delegate. Requests go through send, which transmits at once
 * when the link is up, or parks them in waiting_ until linkConnectedChanged flushes them in order.
 * Answers reach linkReceived and find their completion by sequence number. mutex_ guards the state
 * and is released before callbacks run; sendOrder_ is taken before it and keeps messages in
 * sequence. Timers on queue_ expire overdue requests and report a link that stays down.
 */
#include <algorithm>

#include "platform/core/KQFormat.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXService.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/plist/KQPlist.h"

namespace {

KQLogHandle link_log() { return KQLogCreate("com.orvane.zizazisupport", "link"); }

}  // namespace

// Holds the controller weakly, so the service's delegate list keeps no cycle.
class QDRZizaziControllerLinkDelegate : public QLXServiceDelegate {
public:
    std::weak_ptr<QDRZizaziController> controller;

    void serviceConnectedDevicesChanged(const QLXServiceRef&, const std::vector<QLXDeviceRef>& devices) override {
        // Here a list with any device in it means the link is up. Repeats of the same state are
        // harmless, as linkConnectedChanged drops them.
        if (auto strong = controller.lock()) strong->linkConnectedChanged(!devices.empty());
    }
    void serviceAccountIncomingDataFromIDContext(const QLXServiceRef&, const QLXAccountRef&, const KQData& data,
                                                 const std::string&, const QLXMessageContextRef&) override {
        if (auto strong = controller.lock()) strong->linkReceived(data);
    }
    void serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef&, const QLXAccountRef&,
                                                         const std::string& identifier, bool success,
                                                         const KQErrorRef& error) override {
        if (success) return;
        if (auto strong = controller.lock())
            strong->failMessage(identifier, error ? error->localizedDescription() : "send failed");
    }
};

// A null queue falls back to the main queue, so the rest of the class uses queue_ without a check.
QDRZizaziController::QDRZizaziController(KQQueueRef queue) : queue_(queue ? std::move(queue) : KQQueue::main()) {}

QDRZizaziController::~QDRZizaziController() {
    if (service_) service_->removeDelegate(linkDelegate_.get());
}

std::shared_ptr<QDRZizaziController> QDRZizaziController::init(KQQueueRef queue) {
    std::shared_ptr<QDRZizaziController> controller(new QDRZizaziController(std::move(queue)));
    // Kept out of the constructor because connectLink calls shared_from_this(), which needs a
    // shared_ptr that already owns the controller.
    controller->connectLink();
    return controller;
}

void QDRZizaziController::connectLink() {
    linkDelegate_ = std::make_shared<QDRZizaziControllerLinkDelegate>();
    linkDelegate_->controller = std::static_pointer_cast<QDRZizaziController>(shared_from_this());
    service_ = QLXService::initWithService(QDRZizaziLinkService);
    service_->addDelegateQueue(linkDelegate_, queue_);
    // The service tells only of changes: a link that was up before this controller must be read.
    std::weak_ptr<QDRZizaziController> weak = std::static_pointer_cast<QDRZizaziController>(shared_from_this());
    // Runs on the same queue the delegate was registered with. Only an up link is reported, and if
    // a change callback got there first, linkConnectedChanged sees no difference and returns.
    queue_->async([weak] {
        auto strong = weak.lock();
        if (!strong || !strong->service_) return;
        const auto devices = strong->service_->devices();
        if (std::any_of(devices.begin(), devices.end(), [](const QLXDeviceRef& d) { return d && d->isConnected(); }))
            strong->linkConnectedChanged(true);
    });
}

void QDRZizaziController::setDelegate(std::weak_ptr<QDRZizaziControllerDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

std::shared_ptr<QDRZizaziControllerDelegate> QDRZizaziController::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

bool QDRZizaziController::isInSetupTransaction() const {
    std::lock_guard lock(mutex_);
    return inTransaction_;
}

std::vector<std::string> QDRZizaziController::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void QDRZizaziController::beginSetupTransaction() {
    {
        std::lock_guard lock(mutex_);
        inTransaction_ = true;
    }
    // Sent only after the block above has released mutex_, which send locks itself. The last
    // argument is just the text kept for requests(); the watch receives "beginTransaction".
    send("beginTransaction", {}, "begin");
}

void QDRZizaziController::endSetupTransaction() {
    {
        std::lock_guard lock(mutex_);
        inTransaction_ = false;
    }
    send("endTransaction", {}, "end");
}

void QDRZizaziController::tellTrovikToPushControllerType(uint64_t type) {
    KQLogDefault(link_log(), "push controller type %llu", (unsigned long long)type);
    send("push", {{"Type", int64_t(type)}}, KQFormat("push %llu", (unsigned long long)type));
}

void QDRZizaziController::tellTrovikToPopToControllerType(uint64_t type) {
    KQLogDefault(link_log(), "pop to controller type %llu", (unsigned long long)type);
    send("pop", {{"Type", int64_t(type)}}, KQFormat("pop %llu", (unsigned long long)type));
}

void QDRZizaziController::startEstablishingPairing() { send("startEstablishingPairing", {}); }

// Keeps the completion under a fresh sequence number, which the watch's answer names.
template <class Completions, class Completion>
int64_t QDRZizaziController::awaitAnswer(Completions& completions, Completion completion) {
    std::lock_guard lock(mutex_);
    // The same counter numbers requests without an answer in send, so one number never stands for
    // two messages. Without a completion the number is still used up and sent, but nothing is
    // stored, and an answer naming it is dropped.
    const uint64_t sequence = ++sequence_;
    if (completion) completions[sequence] = std::move(completion);
    return int64_t(sequence);
}

void QDRZizaziController::tellWatchLanguagesAndLocaleWithCompletion(std::function<void(uint16_t)> completion) {
    // awaitAnswer stores the completion while the message is being built, before send runs, so
    // even a very quick answer finds it.
    send("languageAndLocale", {{"Sequence", awaitAnswer(languageCompletions_, std::move(completion))}});
}

bool QDRZizaziController::_answerLanguagesAndLocaleForTesting(uint16_t result) {
    std::function<void(uint16_t)> completion;
    {
        std::lock_guard lock(mutex_);
        // Takes the first entry of the map whatever its sequence number, and returns false when no
        // completion is waiting.
        if (languageCompletions_.empty()) return false;
        completion = std::move(languageCompletions_.begin()->second);
        languageCompletions_.erase(languageCompletions_.begin());
    }
    // Called with mutex_ released, so the completion may call back into the controller.
    completion(result);
    return true;
}

void QDRZizaziController::tellTrovikToPrepareForInitialSync() { send("prepareForInitialSync", {}); }

void QDRZizaziController::tellTrovikToSeCrownOrientationRight(int64_t side) {
    send("crownSide", {{"Side", side}}, KQFormat("crownSide %lld", (long long)side));
}

void QDRZizaziController::tellWatchToBeginForcedUpdate() { send("forcedUpdate", {}); }

void QDRZizaziController::tellWatchWarrantyMarkerWithRestoreName(const std::string& restoreName,
                                                                 std::function<void(bool)> completion) {
    // The wrapper is never an empty function, even around an empty completion, so awaitAnswer
    // stores an entry either way and the null check has to sit inside the lambda.
    tellWatchWarrantyMarkerWithRestoreNameAndLocale(
        restoreName, [completion = std::move(completion)](bool present, const KQArray&, const std::string&) {
            if (completion) completion(present);
        });
}

void QDRZizaziController::tellWatchWarrantyMarkerWithRestoreNameAndLocale(
    const std::string& restoreName,
    std::function<void(bool, const KQArray&, const std::string&)> completion) {
    std::function<void(const KQDictionary&)> whole = [completion = std::move(completion)](const KQDictionary& answer) {
        if (completion)
            completion(answer["Present"].boolValue(), answer["Languages"].arrayValue(), answer["Locale"].stringValue());
    };
    send("warrantyMarker", {{"Sequence", awaitAnswer(warrantyCompletions_, std::move(whole))}, {"RestoreName", restoreName}});
}

void QDRZizaziController::requestOfflineTermsWithCompletion(std::function<void(const std::string&)> completion) {
    requestOfflineTermsDocumentsWithCompletion([completion = std::move(completion)](const KQDictionary& answer) {
        if (completion) completion(answer["Terms"].stringValue());
    });
}

void QDRZizaziController::requestOfflineTermsDocumentsWithCompletion(std::function<void(const KQDictionary&)> completion) {
    send("offlineTerms", {{"Sequence", awaitAnswer(termsCompletions_, std::move(completion))}});
}

void QDRZizaziController::tellTrovikToDeleteWarrantySentinel() { send("deleteMarker", {}); }

void QDRZizaziController::tellTrovikToSetLocationEnabled(bool enabled) {
    send("locationChoice", {{"Enabled", enabled}}, enabled ? "locationChoice 1" : "locationChoice 0");
}

void QDRZizaziController::tellTrovikToSetDiagnosticsEnabled(bool enabled) {
    send("diagnosticsChoice", {{"Enabled", enabled}}, enabled ? "diagnosticsChoice 1" : "diagnosticsChoice 0");
}

void QDRZizaziController::tellWatchPasscodeRestrictions(const KQDictionary& restrictions) {
    send("passcodeRestrictions", {{"Restrictions", restrictions}});
}

void QDRZizaziController::sendTrovikPasscodeRestrictions() {
    auto profile = KQDeviceManagement::sharedConnection();
    KQDictionary restrictions{
        {"PasscodeRequired", int64_t(profile->boolRestrictionForFeature(KQDeviceManagementFeaturePasscodeRequired))},
        {"AlphanumericRequired",
         int64_t(profile->boolRestrictionForFeature(KQDeviceManagementFeatureAlphanumericPasscodeRequired))}};
    // The key is left out when the lookup yields no value, which keeps "no rule" distinct from a
    // minimum of 0.
    if (auto length = profile->valueRestrictionForFeature(KQDeviceManagementFeatureMinimumPasscodeLength))
        restrictions.set("MinimumLength", int64_t(*length));
    tellWatchPasscodeRestrictions(restrictions);
}

void QDRZizaziPostUnlockPairingCompletedForTesting() {
    KQNotificationCenter::defaultCenter().postNotificationName(QDRZizaziDidCompleteUnlockPairingNotification);
}

void QDRZizaziController::tellWatchDemoCredentials(const std::string& account, const std::string& password) {
    send("demoCredentials", {{"Account", account}, {"Password", password}});
}

void QDRZizaziController::sendDemoWatchWirelessCredentials() { send("demoWirelessCredentials", {}); }

void QDRZizaziController::setWaitingRequestTimeout(double seconds) {
    std::lock_guard lock(mutex_);
    // Read by send when a request is made, so requests already waiting keep the time-out they were
    // queued with.
    waitingTimeout_ = seconds;
}

// Returns the request's sequence number, which doubles as the token its expiry timer looks for. A
// non-empty recorded replaces the name in requests_ and does not reach the watch.
uint64_t QDRZizaziController::send(const std::string& name, KQDictionary message, const std::string& recorded) {
    message.set("Request", name);
    // Held through transmit, so that two threads cannot swap their messages between the decision
    // below and the sending. linkConnectedChanged also takes sendOrder_ before mutex_; the
    // opposite order in either place could deadlock.
    std::unique_lock order(sendOrder_);
    bool now;
    std::string dropped;
    uint64_t token;
    double timeout;
    bool expires;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(recorded.empty() ? name : recorded);
        // A request that expects an answer already carries the number its completion was stored
        // under. Overwriting it would leave that completion unreachable.
        if (!message["Sequence"].isNumber()) message.set("Sequence", int64_t(++sequence_));
        token = uint64_t(message["Sequence"].integerValue());
        // Being connected is not enough: a new request also joins the queue while older ones are
        // in it, so it cannot overtake them.
        now = connected_ && waiting_.empty();
        if (!now) {
            // When the queue is full the oldest request makes room for the new one, so it never
            // grows past kMaxWaitingRequests. The dropped name is kept for the failure notice,
            // which goes out once both locks are released.
            if (waiting_.size() >= kMaxWaitingRequests) {
                dropped = waiting_.front().second["Request"].stringValue();
                waiting_.erase(waiting_.begin());
            }
            waiting_.emplace_back(token, message);
        }
        timeout = waitingTimeout_;
        // Before any watch was reachable (a first pairing still under way) a request waits for it unbounded.
        expires = everConnected_;
    }
    if (now) {
        transmit(message);
        return token;
    }
    order.unlock();
    if (!dropped.empty()) failMessage(dropped, "too many requests waiting for the watch");
    if (!expires) return token;
    std::weak_ptr<QDRZizaziController> weak = std::static_pointer_cast<QDRZizaziController>(shared_from_this());
    // A flush does not cancel this timer; the timer looks its token up and does nothing if the
    // request has left the queue. With a 30 second time-out, request 7 queued at 0 and flushed at
    // 10 is no longer found at 30, so no failure is reported.
    queue_->after(timeout, [weak, token] {
        auto strong = weak.lock();
        if (!strong) return;
        std::string expired;
        {
            std::lock_guard lock(strong->mutex_);
            auto it = std::find_if(strong->waiting_.begin(), strong->waiting_.end(),
                                   [&](const auto& w) { return w.first == token; });
            if (it == strong->waiting_.end()) return;
            expired = it->second["Request"].stringValue();
            strong->waiting_.erase(it);
        }
        strong->failMessage(expired, "the watch was not reachable in time");
    });
    return token;
}

void QDRZizaziController::transmit(const KQDictionary& message) {
    auto data = KQPlist::dataFromValue(message, KQPlistFormat::Binary);
    std::string identifier;
    KQErrorRef error;
    // A failed encoding, a missing service and a refusal by the service all end in one notice. In
    // the first two cases error is null and the reason reads "not sent". The message is not queued
    // again; failures the service learns of later arrive through the link delegate.
    if (!data || !service_ ||
        !service_->sendDataToDestinationsPriorityOptionsIdentifierError(*data, KQSet{QLXDefaultPairedDevice},
                                                                        QLXPriorityDefault, {}, &identifier, &error))
        failMessage(message["Request"].stringValue(), error ? error->localizedDescription() : "not sent");
}

void QDRZizaziController::failMessage(const std::string& request, const std::string& reason) {
    KQLogError(link_log(), "setup message %s failed: %s", request.c_str(), reason.c_str());
    auto error = KQError::make("QDRZizaziErrorDomain", 1, {{"request", request}, {"reason", reason}});
    // Posted through queue_ rather than directly because transmit calls this with sendOrder_ held.
    // An observer that answered the notice with a new request would otherwise block on that lock.
    queue_->async([error] {
        KQNotificationCenter::defaultCenter().postNotificationName(QDRZizaziMessageSendFailedNotification, nullptr,
                                                                    {{"error", error->localizedDescription()}});
    });
}

void QDRZizaziController::linkConnectedChanged(bool connected) {
    std::vector<std::pair<uint64_t, KQDictionary>> flush;
    std::shared_ptr<QDRZizaziControllerDelegate> delegate;
    bool becameReachable = false;
    // Held across the flush, so a request made meanwhile goes after the waiting ones.
    std::unique_lock order(sendOrder_);
    {
        std::lock_guard lock(mutex_);
        // Repeated reports of one state stop here, so the delegate hears of a change once and a
        // running countdown is not disturbed.
        if (connected == connected_) return;
        connected_ = connected;
        if (connected) everConnected_ = true;
        // Outdates a reachability timer still pending from before this change, as the timer
        // compares its own copy of the number when it fires.
        ++reachabilityGeneration_;
        delegate = delegate_.lock();
        if (connected) {
            // Emptying the queue under mutex_ also disarms the expiry timers of these requests,
            // which will no longer find their tokens.
            flush.swap(waiting_);
            // Reachability is announced only after a loss was announced. A short drop that ends
            // before the time-out brings the delegate connectionDidBecomeActive alone.
            becameReachable = toldUnreachable_;
            toldUnreachable_ = false;
        }
    }
    KQLogDefault(link_log(), "setup link %s", connected ? "up" : "down");
    if (connected) {
        for (const auto& [token, message] : flush) transmit(message);
        // Let go before the delegate is called: a delegate that sends a request from its callback
        // would otherwise lock sendOrder_ twice on one thread.
        order.unlock();
        if (delegate) {
            delegate->connectionDidBecomeActive();
            if (becameReachable) delegate->transportBecameReachable();
        }
    } else {
        order.unlock();
        if (delegate) delegate->connectionDidBecomeInactive();
        armReachabilityTimer();
    }
}

// Starts the countdown to transportBecameUnreachable, or starts it over if one is running. It does
// nothing while the link is up.
void QDRZizaziController::armReachabilityTimer() {
    uint64_t generation;
    double timeout;
    {
        std::lock_guard lock(mutex_);
        if (connected_) return;
        // Each arming takes a new number, and only the timer holding the latest one may act. If a
        // drop arms timer 6 and a reset then arms timer 7, timer 6 finds 7 on firing and returns,
        // so the wait is counted from the reset.
        generation = ++reachabilityGeneration_;
        timeout = reachabilityTimeout_;
    }
    std::weak_ptr<QDRZizaziController> weak = std::static_pointer_cast<QDRZizaziController>(shared_from_this());
    queue_->after(timeout, [weak, generation] {
        auto strong = weak.lock();
        if (!strong) return;
        std::shared_ptr<QDRZizaziControllerDelegate> delegate;
        {
            std::lock_guard lock(strong->mutex_);
            // Everything is judged when the timer fires, not when it was set, so suppression
            // switched on during the countdown still silences it.
            if (strong->connected_ || generation != strong->reachabilityGeneration_ ||
                strong->suppressReachabilityTimeout_ || strong->toldUnreachable_)
                return;
            // Keeps a second time-out in the same outage quiet and tells linkConnectedChanged to
            // announce the return. It is set even when the delegate is already gone.
            strong->toldUnreachable_ = true;
            delegate = strong->delegate_.lock();
        }
        KQLogDefault(link_log(), "setup link unreachable past its time-out");
        if (delegate) delegate->transportBecameUnreachable();
    });
}

void QDRZizaziController::resetTransportReachabilityTimer() {
    KQLogDefault(link_log(), "reset transport reachability timer");
    {
        std::lock_guard lock(mutex_);
        requests_.push_back("resetReachabilityTimer");
    }
    // With the link up, only the entry in requests_ remains of this call, as armReachabilityTimer
    // returns at once.
    armReachabilityTimer();
}

void QDRZizaziController::setShouldSuppressTransportReachabilityTimeout(bool suppress) {
    std::lock_guard lock(mutex_);
    suppressReachabilityTimeout_ = suppress;
}

bool QDRZizaziController::shouldSuppressTransportReachabilityTimeout() const {
    std::lock_guard lock(mutex_);
    return suppressReachabilityTimeout_;
}

void QDRZizaziController::setTransportReachabilityTimeout(double seconds) {
    std::lock_guard lock(mutex_);
    // Takes effect at the next arming; a countdown already running keeps its length.
    reachabilityTimeout_ = seconds;
}

void QDRZizaziController::_setTransportReachableForTesting(bool reachable) {
    // Calls the delegate directly on the caller's thread and leaves connected_ and
    // toldUnreachable_ as they were, so a later real change behaves as if this had not happened.
    if (auto strong = delegate()) reachable ? strong->transportBecameReachable() : strong->transportBecameUnreachable();
}

std::optional<QDRZizaziAnswer> QDRZizaziDecodeAnswer(const KQData& data) {
    const KQValue value = KQPlist::valueFromData(data);
    // The one thing required of an answer is a dictionary with a string under "Answer". Other keys
    // are read without a check of their own, except for the range of a language result.
    if (!value.isDictionary() || !value.dictionaryValue()["Answer"].isString()) return std::nullopt;
    QDRZizaziAnswer answer;
    answer.values = value.dictionaryValue();
    answer.name = answer.values["Answer"].stringValue();
    answer.sequence = uint64_t(answer.values["Sequence"].integerValue());
    if (answer.name == "languageResult") {
        const int64_t result = answer.values["Result"].integerValue();
        // Checked before narrowing to 16 bits, where 70000 would otherwise turn into 4464. A value
        // out of range leaves languageResult empty, which sets it apart from a real result of 0.
        if (result >= 0 && result <= 0xFFFF) answer.languageResult = uint16_t(result);
    }
    if (answer.name == "watchReady") answer.demo = answer.values["Demo"].boolValue();
    return answer;
}

void QDRZizaziController::linkReceived(const KQData& data) {
    const std::optional<QDRZizaziAnswer> decoded = QDRZizaziDecodeAnswer(data);
    if (!decoded) {
        KQLogDefault(link_log(), "ignoring setup answer of %zu bytes", data.size());
        return;
    }
    const KQDictionary& answer = decoded->values;
    const std::string& name = decoded->name;
    const uint64_t sequence = decoded->sequence;
    // Removes the completion for this sequence number under mutex_ and returns it, so the caller
    // runs it after the lock is released. An unknown or repeated number gives an empty function,
    // which means a completion runs at most once however often the watch answers.
    auto take = [&](auto& completions) {
        std::lock_guard lock(mutex_);
        typename std::decay_t<decltype(completions)>::mapped_type completion;
        auto it = completions.find(sequence);
        if (it != completions.end()) {
            completion = std::move(it->second);
            completions.erase(it);
        }
        return completion;
    };
    auto& center = KQNotificationCenter::defaultCenter();
    if (name == "languageResult") {
        if (!decoded->languageResult) return;
        if (auto completion = take(languageCompletions_)) completion(*decoded->languageResult);
    } else if (name == "warrantyMarker") {
        if (auto completion = take(warrantyCompletions_)) completion(answer);
    } else if (name == "offlineTerms") {
        if (auto completion = take(termsCompletions_)) completion(answer);
    } else if (name == "preparedForInitialSync") {
        center.postNotificationName(QDRZizaziWatchPreparedForInitialSyncNotification);
    } else if (name == "remoteActivity") {
        center.postNotificationName(QDRZizaziRemoteActivityNotification);
    } else if (name == "passcodeCreated") {
        center.postNotificationName(QDRZizaziDidCompletePasscodeCreationNotification);
    } else if (name == "unlockPaired") {
        center.postNotificationName(QDRZizaziDidCompleteUnlockPairingNotification);
    } else if (name == "passcodeFailed") {
        center.postNotificationName(QDRZizaziDidFailToCreatePasscodeNotification);
    } else if (name == "watchReady") {
        KQDictionary info;
        // The device key is present only for a demo watch; for any other the notification goes out
        // with an empty dictionary.
        if (decoded->demo) info.set(QDRZizaziWatchReadyDeviceKey, std::string(QDRZizaziDemoDeviceMarker));
        center.postNotificationName(QDRZizaziWatchReadyNotification, nullptr, info);
        if (auto strong = delegate()) strong->remoteDidBecomeAvailable();
    } else {
        KQLogDefault(link_log(), "ignoring setup answer of %zu bytes", data.size());
    }
}
