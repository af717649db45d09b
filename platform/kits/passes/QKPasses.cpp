/*
 * Keeps one process-wide state block behind a single mutex, which the test controls write and the
 * framework calls read, so a test can script what the app sees and inspect what it did. Arbiter
 * and backlight calls are logged there before they take effect. The arbiter and the backlight
 * controller guard their own data with separate mutexes, and arbiter changes reach observers
 * later, on the main queue. The downloader answers from the scripted map, on its own queue. The
 * hash, name and backup-flag helpers stand apart from that state.
 */
#include "platform/kits/passes/QKPasses.h"

#include <algorithm>
#include <map>

#include "platform/core/KQError.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/passes/QKPassNotifications.h"
#include "platform/kits/passes/QKPassesTesting.h"
#include "platform/prefs/KQPreferences.h"

namespace {

// Every field is read and written with `mutex` held. The mutex is not recursive, so code that
// holds it must not call `record()` or another function that locks it.
struct KitState {
    std::mutex mutex;
    std::vector<std::string> calls;
    bool secureElementAvailable = true;
    bool failForward = false;
    bool faceRecognition = true;
    std::optional<bool> shortenReminders;  // set by the test face
    // Maps URL text to (HTTP status, data). The order is the reverse of the download handler's,
    // which takes data first.
    std::map<std::string, std::pair<int64_t, std::optional<KQData>>> downloads;
    // URL text of each download requested, in call order, including those nothing answers; a
    // missing URL is logged as empty text.
    std::vector<std::string> asked;
    std::shared_ptr<QKUIForegroundActiveArbiter> arbiter;
};

// Built on first use and never deleted, so it stays valid for code running during process exit.
// The test reset hook is added in the same one-time initialiser, so it is registered once however
// often this is called.
KitState& kit() {
    static KitState* s = [] {
        auto* made = new KitState;
        kq::detail::addTestResetHook([] { QKPassesTesting::reset(); });
        return made;
    }();
    return *s;
}

}  // namespace

void QKPassesTesting::reset() {
    KitState& s = kit();
    std::lock_guard guard(s.mutex);
    s.calls.clear();
    s.secureElementAvailable = true;
    s.failForward = false;
    s.faceRecognition = true;
    s.shortenReminders.reset();
    s.downloads.clear();
    s.asked.clear();
    // Drops only this reference. Code still holding the old arbiter keeps it with its observers,
    // while the next `sharedInstance()` builds a new one that starts in the background state.
    s.arbiter.reset();
    auto& backlight = QKBacklightController::sharedInstance();
    // Taken while the kit mutex is held. Code holding the backlight mutex must therefore not lock
    // the kit mutex, or the two could deadlock.
    std::lock_guard backlightGuard(backlight.mutex_);
    backlight.holders_.clear();
}

std::vector<std::string> QKPassesTesting::calls() {
    std::lock_guard guard(kit().mutex);
    return kit().calls;
}

void QKPassesTesting::clearCalls() {
    std::lock_guard guard(kit().mutex);
    kit().calls.clear();
}

void QKPassesTesting::record(std::string call) {
    std::lock_guard guard(kit().mutex);
    kit().calls.push_back(std::move(call));
}

void QKPassesTesting::setSecureElementAvailable(bool available) {
    std::lock_guard guard(kit().mutex);
    kit().secureElementAvailable = available;
}

void QKPassesTesting::setSecureElementInFailForward(bool failForward) {
    std::lock_guard guard(kit().mutex);
    kit().failForward = failForward;
}

void QKPassesTesting::setDeviceHasFaceRecognition(bool has) {
    std::lock_guard guard(kit().mutex);
    kit().faceRecognition = has;
}

void QKPassesTesting::setShortenRemindersEnabled(bool enabled) {
    std::lock_guard guard(kit().mutex);
    kit().shortenReminders = enabled;
}

void QKPassesTesting::answerDownload(const std::string& url, int64_t status, std::optional<KQData> data) {
    std::lock_guard guard(kit().mutex);
    kit().downloads[url] = {status, std::move(data)};
}

std::vector<std::string> QKPassesTesting::downloads() {
    std::lock_guard guard(kit().mutex);
    return kit().asked;
}

std::string QKPaymentPassActionTypeToString(int64_t actionType) {
    switch (actionType) {
        case 1: return "topUp";
        case 2: return "withdraw";
        default: return "unknown";
    }
}

// The position in `names` is the result, so reordering the list changes the values:
// "termsAcceptance" gives 2. Matching is exact and case-sensitive, so "Registration" gives
// nullopt.
std::optional<int64_t> QKPeerPaymentRegistrationFlowStateFromString(const std::string& text) {
    static const char* const names[] = {"none", "registration", "termsAcceptance", "identityVerification"};
    for (int64_t i = 0; i < 4; ++i) {
        if (text == names[i]) return i;
    }
    return std::nullopt;
}

QKCurrencyAmount QKCurrencyAmountMake(std::string amount, std::string currency) {
    return QKCurrencyAmount{std::move(amount), std::move(currency)};
}

KQLogHandle QKLogGeneral() { return KQLogCreate("com.orvane.passes", "General"); }
KQLogHandle QKLogPayment() { return KQLogCreate("com.orvane.passes", "Payment"); }

// Arbiter.
std::shared_ptr<QKUIForegroundActiveArbiter> QKUIForegroundActiveArbiter::sharedInstance() {
    std::lock_guard guard(kit().mutex);
    if (!kit().arbiter) kit().arbiter = std::shared_ptr<QKUIForegroundActiveArbiter>(new QKUIForegroundActiveArbiter);
    return kit().arbiter;
}

// Adding the observer and reading the state happen under one lock, so no change can slip between
// them: the returned state is the starting point and later changes are delivered. An observer
// registered twice is told twice.
QKForegroundActiveState QKUIForegroundActiveArbiter::registerObserver(
    const std::shared_ptr<QKForegroundActiveArbiterObserver>& observer) {
    std::lock_guard guard(mutex_);
    observers_.push_back(observer);
    return state_;
}

// Removes each entry for this observer, and clears out entries whose observer has since died. A
// notification already queued by `setState` still arrives after this returns.
void QKUIForegroundActiveArbiter::unregisterObserver(const QKForegroundActiveArbiterObserver* observer) {
    std::lock_guard guard(mutex_);
    std::erase_if(observers_, [&](const auto& w) {
        auto o = w.lock();
        return !o || o.get() == observer;
    });
}

QKForegroundActiveState QKUIForegroundActiveArbiter::state() const {
    std::lock_guard guard(mutex_);
    return state_;
}

// Stores the new state and queues one callback per live observer. An unchanged state tells nobody:
// `willTerminate` right after `didEnterBackground` sets {false, false} again and stops here.
void QKUIForegroundActiveArbiter::setState(QKForegroundActiveState state) {
    std::vector<std::shared_ptr<QKForegroundActiveArbiterObserver>> observers;
    {
        std::lock_guard guard(mutex_);
        if (state.foreground == state_.foreground && state.foregroundActive == state_.foregroundActive) return;
        state_ = state;
        for (auto& w : observers_) {
            if (auto o = w.lock()) observers.push_back(o);
        }
    }
    // The queued block holds strong references to the arbiter and the observers, so both outlive
    // the wait for the main queue. Callbacks run without `mutex_` held, so an observer may call
    // `state()` or unregister from inside one.
    auto self = std::static_pointer_cast<QKUIForegroundActiveArbiter>(shared_from_this());
    KQQueue::main()->async([self, observers, state] {
        for (auto& o : observers) o->foregroundActiveArbiterDidUpdateForegroundActiveState(*self, state);
    });
}

void QKUIForegroundActiveArbiter::willEnterForeground() {
    QKPassesTesting::record("arbiter willEnterForeground");
    setState({true, state().foregroundActive});
}
void QKUIForegroundActiveArbiter::didBecomeActive() {
    QKPassesTesting::record("arbiter didBecomeActive");
    setState({true, true});
}
void QKUIForegroundActiveArbiter::willResignActive() {
    QKPassesTesting::record("arbiter willResignActive");
    setState({state().foreground, false});
}
void QKUIForegroundActiveArbiter::didEnterBackground() {
    QKPassesTesting::record("arbiter didEnterBackground");
    setState({false, false});
}
void QKUIForegroundActiveArbiter::willTerminate() {
    QKPassesTesting::record("arbiter willTerminate");
    setState({false, false});
}

// Replaces the same slot `sharedInstance()` reads, so the arbiter given here becomes the shared
// one; after a null, the next `sharedInstance()` creates a new one.
void QKQIPCService::setForegroundActiveArbiter(const std::shared_ptr<QKUIForegroundActiveArbiter>& arbiter) {
    QKPassesTesting::record("QKQIPCService setForegroundActiveArbiter");
    std::lock_guard guard(kit().mutex);
    kit().arbiter = arbiter;
}

// Unlike `sharedInstance()`, this creates nothing and returns null when no arbiter has been set or
// built.
std::shared_ptr<QKUIForegroundActiveArbiter> QKQIPCService::foregroundActiveArbiter() {
    std::lock_guard guard(kit().mutex);
    return kit().arbiter;
}

QKBacklightController& QKBacklightController::sharedInstance() {
    static auto* c = new QKBacklightController;
    return *c;
}

void QKBacklightController::beginAllowingBacklightRamping(const void* holder) {
    QKPassesTesting::record("backlight beginAllowingBacklightRamping");
    std::lock_guard guard(mutex_);
    holders_.push_back(holder);
}

// Removes one entry, so begins and ends must balance: two begins and one end by the same holder
// leave a count of 1. An unknown holder is ignored. Holders are compared by address and never
// dereferenced.
void QKBacklightController::endAllowingBacklightRamping(const void* holder) {
    QKPassesTesting::record("backlight endAllowingBacklightRamping");
    std::lock_guard guard(mutex_);
    auto found = std::find(holders_.begin(), holders_.end(), holder);
    if (found != holders_.end()) holders_.erase(found);
}

size_t QKBacklightController::holderCount() const {
    std::lock_guard guard(mutex_);
    return holders_.size();
}

bool QKSecureElement::isAvailable() {
    std::lock_guard guard(kit().mutex);
    return kit().secureElementAvailable;
}
bool QKSecureElement::isInFailForward() {
    std::lock_guard guard(kit().mutex);
    return kit().failForward;
}
bool QKSecureElementIsAvailable() { return QKSecureElement::isAvailable(); }
// Order matters, and an empty list returns `start`. An empty item still changes the result: from
// 5381 it gives 177573 ^ 14695981039346656037. Unsigned overflow wraps by definition, which this
// relies on. Changing a constant or a step would break matches with identifiers already archived.
uint64_t QKCombinedHash(uint64_t start, const std::vector<std::string>& items) {
    uint64_t hash = start;
    for (const auto& item : items) {
        uint64_t h = 14695981039346656037ull;  // FNV-1a of the item
        // Reading bytes as unsigned keeps those above 127 from being sign-extended on platforms
        // where plain char is signed, which would alter the hash.
        for (unsigned char c : item) h = (h ^ c) * 1099511628211ull;
        hash = hash * 33 ^ h;
    }
    return hash;
}

namespace {
constexpr const char* kBackupExclusionAttribute = "kq.excludedFromBackup";
}

bool QKExcludePathFromBackup(const std::string& path) {
    if (!KQFileManager::defaultManager()->fileExistsAtPath(path)) return false;
    return KQFileManager::defaultManager()->setExtendedAttributeAtPath(path, kBackupExclusionAttribute, KQData{'1'});
}

// Compares the value as well: only the single byte '1' that `QKExcludePathFromBackup` writes
// counts as excluded.
bool QKPathIsExcludedFromBackup(const std::string& path) {
    return KQFileManager::defaultManager()->extendedAttributeAtPath(path, kBackupExclusionAttribute) == KQData{'1'};
}

bool QKShortenRemindersEnabled() {
    {
        // The inner scope releases the mutex before the preferences are read. A test value of
        // false also wins over the preference, since the check is whether one is set.
        std::lock_guard guard(kit().mutex);
        if (kit().shortenReminders) return *kit().shortenReminders;
    }
    return KQPreferences::sharedInstance()->boolForKey(QKPassDaemonDomain, QKShortenRemindersKey);
}
bool QKDeviceHasFaceRecognition() {
    std::lock_guard guard(kit().mutex);
    return kit().faceRecognition;
}

std::shared_ptr<QKFileDownloader> QKFileDownloader::initWithSession(QKURLSessionSettings session) {
    auto d = std::shared_ptr<QKFileDownloader>(new QKFileDownloader);
    d->session_ = session;
    d->queue_ = KQQueue::serial("com.orvane.passes.downloader");
    return d;
}

// The answer is picked at call time, so scripting the URL afterwards does not affect a request
// already made. The handler runs asynchronously on the downloader's serial queue. A scripted
// status such as 404 still comes with a null error; only an unanswered or missing URL yields one.
void QKFileDownloader::downloadFromUrlCompletionHandler(const std::optional<KQURL>& url, Handler handler) {
    std::optional<std::pair<int64_t, std::optional<KQData>>> answer;
    {
        std::lock_guard guard(kit().mutex);
        const std::string text = url ? url->absoluteString() : "";
        kit().asked.push_back(text);
        auto found = kit().downloads.find(text);
        if (url && found != kit().downloads.end()) answer = found->second;
    }
    queue_->async([answer, handler = std::move(handler)] {
        if (!answer) {
            handler(std::nullopt, std::nullopt, KQError::make("com.kq.url", -1004));
        } else {
            handler(answer->second, answer->first, nullptr);
        }
    });
}
