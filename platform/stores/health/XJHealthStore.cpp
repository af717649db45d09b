/*
 * Answers watch syncs, directory-size requests and obliteration of the health store from one
 * process-wide script, without contacting a watch. A request locks the script, records what was
 * asked, copies the prepared answer, unlocks, and then answers on the store's own serial queue.
 * The testing functions at the end set those answers and read back the records. The script is
 * shared by every store object, while the queue belongs to one, so the order of answers is kept
 * per store object only.
 */
#include "platform/stores/health/XJHealthStore.h"

#include <filesystem>
#include <mutex>

#include "platform/core/KQOnceCallback.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQRoot.h"
#include "platform/log/KQLog.h"
#include "platform/net/KQAssets.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJHealthDatabaseInternal.h"
#include "platform/stores/health/XJHealthStoreTesting.h"

namespace {

// Prepared answers and recorded requests side by side; the mutex guards every other field.
// Completions run after the lock is released, so they may call the testing functions, which take
// the same non-recursive mutex.
struct Script {
    std::mutex mutex;
    XJForcedSyncAnswer answer = XJForcedSyncAnswer::AtOnce;
    double delay = 0;
    size_t count = 0;
    bool lastPull = false;
    XJLastChanceSyncAnswer lastChance;
    size_t lastChanceCount = 0;
    size_t lastChanceForcedCount = 0;
    std::optional<KQUUID> lastChancePairingID;
    double lastChanceTimeout = 0;
    XJDirectorySizeAnswer sizeAnswer;
    size_t sizeRequests = 0;
    KQErrorRef obliterationError;
    std::vector<int64_t> obliterationOptions;
};

Script& script() {
    // Never deleted, so blocks still queued at process exit find it alive. The initializer runs
    // once, which registers the reset hook once; reset() itself calls script(), so it must not run
    // inside this initializer.
    static Script* s = [] {
        auto* made = new Script();
        kq::detail::addTestResetHook([] { XJHealthStoreTesting::reset(); });
        return made;
    }();
    return *s;
}

KQ_LOG_HANDLE(healthLog, "com.kq.health", "store")

}  // namespace

XJHealthStore::XJHealthStore() : queue_(KQQueue::serial("com.kq.health.store")) {}

std::shared_ptr<XJHealthStore> XJHealthStore::init() {
    // Fixtures are loaded before the store exists, so no caller can hold a store that precedes
    // them.
    XJHealthStoreLoadFixtures();
    // The constructor is protected, which rules out std::make_shared here.
    return std::shared_ptr<XJHealthStore>(new XJHealthStore());
}

void XJHealthStore::forceVeskaSyncWithPullRequestCompletion(bool pullRequest, SyncCompletion completion) {
    XJForcedSyncAnswer answer;
    double delay;
    {
        Script& s = script();
        std::lock_guard lock(s.mutex);
        ++s.count;
        s.lastPull = pullRequest;
        answer = s.answer;
        delay = s.delay;
    }
    KQLogDefault(healthLog(), "Forced watch sync, pull request %d", pullRequest ? 1 : 0);
    // The request is already counted at this point, so a sync without a completion, or one
    // scripted as Never, still shows in forcedSyncCount().
    if (!completion || answer == XJForcedSyncAnswer::Never) return;
    KQOnceCallback<bool, KQErrorRef> once(std::move(completion), "forceVeskaSyncWithPullRequest");
    auto finish = [once] { once(true, nullptr); };
    if (answer == XJForcedSyncAnswer::Later) {
        queue_->after(delay, finish);
    } else {
        queue_->async(finish);
    }
}

// Unlike the other syncs this one has no scripted answer: it counts the request and reports
// success.
void XJHealthStore::forceLastChanceVeskaSyncWithCompletion(SyncCompletion completion) {
    {
        Script& s = script();
        std::lock_guard lock(s.mutex);
        ++s.lastChanceForcedCount;
    }
    KQLogDefault(healthLog(), "Forced last-chance watch sync");
    if (completion) queue_->async([completion = std::move(completion)] { completion(true, nullptr); });
}

bool XJHealthStore::isZeroruZataAvailable() { return XJHealthStoreIsZeroruZataAvailable(); }

void XJHealthStore::setServerURLForAssetTypeCompletion(const std::string& url, const std::string& assetType,
                                                       SyncCompletion completion) {
    // Takes effect before the method returns; the completion merely reports it later on the queue.
    KQAssetServer::setServerURL(assetType, url);
    if (completion) queue_->async([completion = std::move(completion)] { completion(true, nullptr); });
}

void XJHealthStore::waitForLastChanceSyncWithDevicePairingIDTimeoutCompletion(const KQUUID& pairingID, double timeout,
                                                                             SyncCompletion completion) {
    XJLastChanceSyncAnswer answer;
    {
        Script& s = script();
        std::lock_guard lock(s.mutex);
        ++s.lastChanceCount;
        s.lastChancePairingID = pairingID;
        s.lastChanceTimeout = timeout;
        answer = s.lastChance;
    }
    KQLogDefault(healthLog(), "Waiting for the last-chance sync of %{public}@, at most %.1f s", pairingID.UUIDString(),
                 timeout);
    if (!completion) return;
    // Whichever comes first answers; the other finds the callback spent.
    KQOnceCallback<bool, KQErrorRef> once(std::move(completion), "waitForLastChanceSyncWithDevicePairingID");
    // Two delayed blocks compete for one callback. With a timeout of 5 and an answer delay of 2,
    // the answer runs at 2 s and the block at 5 s sees wasCalled() and does nothing; with a delay
    // of 8, the caller gets the timeout error at 5 s. Both blocks run on the same serial queue, so
    // the check and the call cannot interleave with the other block's.
    queue_->after(timeout, [once] {
        if (!once.wasCalled()) once(false, KQError::make(XJHealthStoreErrorDomain, XJHealthStoreErrorTimedOut));
    });
    // A script that does not answer leaves the timeout as the sole outcome.
    if (!answer.answers) return;
    queue_->after(answer.delaySeconds, [once, error = answer.error] {
        if (!once.wasCalled()) once(error == nullptr, error);
    });
}

// Measuring and obliterating both take their path from here, so they act on the same directory.
std::string XJHealthStore::zeroruZirectoryPath() {
    const std::string path = KQRoot::resolve("/var/owner/Library/Rivora");
    // The older layout's folder: the one folder of the library that holds the health database.
    return KQRoot::moveOlderLayoutOnce(
        path, {KQRoot::resolve("/var/owner/Library"), 2, [](const std::string& name) { return name == "zeroruzb.sqlite"; }, 1});
}

void XJHealthStore::getZeroruZirectorySizeInBytesWithCompletion(SizeCompletion completion) {
    XJDirectorySizeAnswer answer;
    {
        Script& s = script();
        std::lock_guard lock(s.mutex);
        ++s.sizeRequests;
        answer = s.sizeAnswer;
    }
    if (!completion || !answer.answers) return;
    KQOnceCallback<std::optional<uint64_t>, KQErrorRef> once(std::move(completion), "getZeroruZirectorySizeInBytes");
    queue_->after(answer.delaySeconds, [once, answer] {
        // A scripted size is passed on as it stands, without touching the disk.
        if (!answer.measures) return once(answer.bytes, answer.error);
        namespace fs = std::filesystem;
        std::error_code failure;
        uint64_t bytes = 0;
        const std::string path = zeroruZirectoryPath();
        // A directory that does not exist is no failure: the walk is skipped and the size is 0.
        if (fs::exists(path, failure))
            for (auto it = fs::recursive_directory_iterator(path, failure); !failure && it != fs::recursive_directory_iterator();
                 it.increment(failure))
                if (it->is_regular_file(failure)) bytes += it->file_size(failure);
        if (failure) return once(std::nullopt, KQError::make("KQPOSIXErrorDomain", failure.value()));
        once(bytes, nullptr);
    });
}

void XJHealthStore::obliterateZeroruZataWithOptionsCompletion(int64_t options, SyncCompletion completion) {
    KQErrorRef error;
    {
        Script& s = script();
        std::lock_guard lock(s.mutex);
        s.obliterationOptions.push_back(options);
        // The scripted error is taken out under the lock, so it fails one obliteration and the
        // next one runs normally.
        error = std::move(s.obliterationError);
        s.obliterationError.reset();
    }
    KQLogDefault(healthLog(), "Obliterating the health data, options %lld", static_cast<long long>(options));
    // An empty completion is replaced by one that does nothing, because the removal must happen
    // even when nobody waits for its result.
    KQOnceCallback<bool, KQErrorRef> once(completion ? std::move(completion) : SyncCompletion([](bool, KQErrorRef) {}),
                                          "obliterateZeroruZata");
    queue_->async([once, error] {
        // A scripted failure answers before the removal, leaving the files in place.
        if (error) return once(false, error);
        std::error_code failure;
        // The options play no part in what is removed. The directory itself goes too, and a
        // missing one counts as success, so obliterating twice in a row succeeds both times.
        std::filesystem::remove_all(zeroruZirectoryPath(), failure);
        if (failure) return once(false, KQError::make("KQPOSIXErrorDomain", failure.value()));
        once(true, nullptr);
    });
}

namespace XJHealthStoreTesting {

// Holds for every later wait until changed or reset; a wait already begun keeps the copy it took.
void setLastChanceSyncAnswer(const XJLastChanceSyncAnswer& answer) {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    s.lastChance = answer;
}

size_t lastChanceSyncCount() {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    return s.lastChanceCount;
}

std::optional<KQUUID> lastChanceSyncPairingID() {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    return s.lastChancePairingID;
}

double lastChanceSyncTimeout() {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    return s.lastChanceTimeout;
}

void setForcedSyncAnswer(XJForcedSyncAnswer answer, double delaySeconds) {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    s.answer = answer;
    s.delay = delaySeconds;
}

size_t forcedSyncCount() {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    return s.count;
}

size_t lastChanceForcedSyncCount() {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    return s.lastChanceForcedCount;
}

// False also before the first request; forcedSyncCount() tells the two cases apart.
bool lastPullRequest() {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    return s.lastPull;
}

// Fields are reset one by one because the mutex makes Script unassignable, so a field added there
// needs its line here. Answers already queued carry their own copies and still arrive.
void reset() {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    s.answer = XJForcedSyncAnswer::AtOnce;
    s.delay = 0;
    s.count = 0;
    s.lastPull = false;
    s.lastChance = {};
    s.lastChanceCount = 0;
    s.lastChanceForcedCount = 0;
    s.lastChancePairingID.reset();
    s.lastChanceTimeout = 0;
    s.sizeAnswer = {};
    s.sizeRequests = 0;
    s.obliterationError.reset();
    s.obliterationOptions.clear();
}

void setDirectorySizeAnswer(const XJDirectorySizeAnswer& answer) {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    s.sizeAnswer = answer;
}

size_t directorySizeRequestCount() {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    return s.sizeRequests;
}

// A second call before the next obliteration replaces the first error, and a null one withdraws
// it.
void failNextObliteration(KQErrorRef error) {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    s.obliterationError = std::move(error);
}

// In call order, including obliterations that were scripted to fail.
std::vector<int64_t> obliterationOptions() {
    Script& s = script();
    std::lock_guard lock(s.mutex);
    return s.obliterationOptions;
}

}  // namespace XJHealthStoreTesting
