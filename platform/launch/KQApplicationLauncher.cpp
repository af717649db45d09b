/*
 * Keeps an in-memory table of applications and carries out opens, URL opens, terminations, badges
 * and removability requests by changing that table. Each such request takes the one state mutex,
 * looks up the application, applies the change and journals the outcome under the same lock, so
 * the journal order matches the order of changes. State changes are queued to the observers, and
 * completions go to a global queue after the lock is released. Applications from the root's list
 * get a table entry when an open or a running note first needs one. The testing methods at the end
 * edit the same table and arm one-shot failures and delays.
 */
#include "platform/launch/KQApplicationLauncher.h"

#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/core/KQShared.h"
#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"
#include "platform/launch/KQApplicationTesting.h"
#include "platform/launch/KQApplicationURLSchemes.h"
#include "platform/launch/KQApplicationWorkspace.h"
#include "platform/launch/KQHomeScreenService.h"
#include "platform/launch/UXTocksetExtensionRequestAction.h"
#include "platform/log/KQLog.h"

const char* const KQOpenApplicationOptionActivateSuspended = "ActivateSuspended";
const char* const KQOpenApplicationOptionPayloadURL = "PayloadURL";
const char* const KQOpenApplicationOptionPayloadURLIsSensitive = "PayloadURLIsSensitive";
const char* const KQOpenApplicationOptionUnlockDevice = "UnlockDevice";
const char* const KQOpenApplicationOptionPayloadOptions = "PayloadOptions";
const char* const KQOpenApplicationOptionActions = "Actions";
const char* const KQApplicationLauncherErrorDomain = "KQApplicationLauncherErrorDomain";

namespace {

// Caps the journal's memory: with 4096 requests held, the next one pushes out the oldest.
constexpr size_t kJournalLimit = 4096;

KQ_LOG_HANDLE(logHandle, "kq", "applications")

struct Application {
    // Kept in lower case by installApplication, since openURL compares them with a lowered scheme.
    std::vector<std::string> schemes;
    KQApplicationState state = KQApplicationState::Terminated;
    KQValue badge;
    // A placeholder has an entry but counts as not installed: opens are refused and its info
    // dictionary is withheld.
    bool placeholder = false;
    KQDictionary infoDictionary;
    int32_t pid = 0;  // given when first asked for while it runs
};

// Held through a shared pointer, so a notification already queued keeps the handler alive after
// the observer is removed.
struct Observer {
    KQQueueRef queue;
    KQApplicationLauncher::StateHandler handler;
};

// Functions ending in Locked expect the caller to hold this mutex. It is not recursive, so they
// must not call the public methods that lock it.
struct LauncherState {
    std::mutex mutex;  // short sections only
    std::map<std::string, Application> applications;
    std::map<uint64_t, std::shared_ptr<Observer>> observers;
    std::vector<KQApplicationRequest> journal;
    uint64_t nextToken = 1;
    int32_t nextPid = 20000;
    // One-shot: cleared by the open that it makes fail.
    bool failNext = false;
    double nextCompletionDelay = 0;
    // Shared by every queued notification and completion of the current run. A reset turns this
    // flag false and installs a new one, so work queued before the reset does nothing while later
    // work runs.
    std::shared_ptr<std::atomic<bool>> live = std::make_shared<std::atomic<bool>>(true);
};

// Allocated once and not freed, so blocks still queued at process exit do not meet a destroyed
// mutex or map. The reset hook is registered in the same one-time initialisation.
LauncherState& launcherState() {
    static LauncherState* s = [] {
        auto* created = new LauncherState();
        kq::detail::addTestResetHook([] { KQApplicationTesting::reset(); });
        return created;
    }();
    return *s;
}

void recordLocked(LauncherState& st, KQApplicationRequest request) {
    if (st.journal.size() >= kJournalLimit) st.journal.erase(st.journal.begin());
    st.journal.push_back(std::move(request));
}

// Caller holds the mutex; handlers run later on their queues.
void notifyLocked(LauncherState& st, const std::string& bundleIdentifier, KQApplicationState state) {
    for (const auto& [token, observer] : st.observers) {
        // The block takes its own references to the observer and flag, because the loop's entry
        // may be erased before the queue gets to it. A notification queued before
        // removeStateObserver is therefore still delivered.
        auto o = observer;
        auto live = st.live;
        o->queue->async([o, live, bundleIdentifier, state] {
            if (live->load()) o->handler(bundleIdentifier, state);
        });
    }
}

// Runs the completion on the global queue and not inside the caller's call, with a null error
// meaning success. An empty completion is dropped. A delay of zero or less queues it at once.
void complete(KQApplicationLauncher::Completion completion, KQErrorRef error, double delay = 0) {
    if (!completion) return;
    auto live = launcherState().live;
    auto run = [completion = std::move(completion), error, live] {
        // Tested when the block runs, not when it is queued, so a reset during the delay still
        // silences the completion.
        if (live->load()) completion(error);
    };
    if (delay > 0)
        KQQueue::global()->after(delay, std::move(run));
    else
        KQQueue::global()->async(std::move(run));
}

KQErrorRef makeError(KQApplicationLauncherError code, const std::string& detail) {
    KQDictionary info;
    info.set("Detail", detail);
    return KQError::make(KQApplicationLauncherErrorDomain, static_cast<int64_t>(code), info);
}

std::string schemeOf(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    std::string scheme = url.substr(0, colon);
    // tolower is undefined for negative values other than EOF, so a char with its high bit set has
    // to pass through unsigned char first.
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

// The application's entry, made for one of the root's list (a daemon's run)
// as for one of the process's own; end() when it is not known. The caller holds the mutex.
std::map<std::string, Application>::iterator findLocked(LauncherState& st, const std::string& bundleIdentifier) {
    auto it = st.applications.find(bundleIdentifier);
    if (it == st.applications.end())
        for (const auto& listed : kq::detail::listedApplications())
            if (listed.applicationIdentifier == bundleIdentifier) {
                // The new entry starts Terminated and takes over the listed info dictionary but no
                // schemes. openURL still finds such an application through its second search,
                // which reads the info dictionary.
                it = st.applications.emplace(bundleIdentifier, Application{}).first;
                it->second.infoDictionary = listed.infoDictionary;
                break;
            }
    return it;
}

// Opens an installed application; the caller holds the mutex.
KQErrorRef openLocked(LauncherState& st, const std::string& bundleIdentifier, const KQDictionary& options) {
    auto it = findLocked(st, bundleIdentifier);
    // Tested before failNext, so opening something that is not installed leaves an armed failure
    // waiting for the next open that gets past this point.
    if (it == st.applications.end() || it->second.placeholder) {
        return makeError(KQApplicationLauncherError::NotInstalled, bundleIdentifier);
    }
    if (st.failNext) {
        st.failNext = false;
        return makeError(KQApplicationLauncherError::Failed, bundleIdentifier);
    }
    const bool suspended = options.get(KQOpenApplicationOptionActivateSuspended).boolValue();
    // The next comparison relies on the order of the enum's values: a higher state is a more
    // active one. Reordering them would change which applications a suspended launch leaves alone.
    KQApplicationState next = suspended ? KQApplicationState::BackgroundTaskSuspended : KQApplicationState::Foreground;
    // A suspended launch never pulls a running application back out of the foreground.
    if (suspended && it->second.state > next) next = it->second.state;
    // Observers hear of changes only. Opening an application already in the foreground queues no
    // notification, though the home screen service below is still told that it came to the front.
    if (it->second.state != next) {
        it->second.state = next;
        notifyLocked(st, bundleIdentifier, next);
    }
    // A suspended launch stays out of sight, so it neither asks for an unlock nor changes what is
    // in front.
    if (!suspended) {
        // The unlock option only asks for an unlock: a passcode is never bypassed,
        // the application runs over the lock screen until the user unlocks.
        if (options.get(KQOpenApplicationOptionUnlockDevice).boolValue() && KQHomeScreenService::screenLockStatus().locked)
            KQHomeScreenService::requestUnlockForApplication(bundleIdentifier);
        KQHomeScreenService::applicationCameToFront(bundleIdentifier);
    }
    return nullptr;
}

}  // namespace

void KQApplicationLauncher::openApplication(const std::string& bundleIdentifier, const KQDictionary& options,
                                            Completion completion) {
    auto& st = launcherState();
    KQErrorRef error;
    double delay;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        // Taken and cleared in one step, so the delay applies to this call alone. It is used up
        // even when the open fails.
        delay = std::exchange(st.nextCompletionDelay, 0);
        // An empty identifier is refused before openLocked, so it leaves failNext armed as well.
        error = bundleIdentifier.empty() ? makeError(KQApplicationLauncherError::BadArgument, "")
                                         : openLocked(st, bundleIdentifier, options);
        recordLocked(st, {KQApplicationRequestKind::OpenApplication, bundleIdentifier,
                          options.get(KQOpenApplicationOptionPayloadURL).stringValue(), options, KQValue(), !error});
    }
    // The payload URL may be sensitive, so it stays a private argument.
    KQLogDefault(logHandle(), "Open application %{public}@ payload %@: %{public}@", bundleIdentifier,
                 options.get(KQOpenApplicationOptionPayloadURL).stringValue(), error ? "failed" : "done");
    // Called after the lock is released. The error travels to the completion, while the state
    // change and journal entry are already in place.
    complete(std::move(completion), error, delay);
    // On failure the actions get no response from here; the caller learns of it through the
    // completion.
    if (error) return;
    // The opened application handles the actions it was given.
    for (const auto& entry : options.get(KQOpenApplicationOptionActions).arrayValue())
        if (auto action = entry.objectAs<UXTocksetExtensionRequestAction>())
            KQQueue::main()->async([action] { action->_respondWithResponse({}); });
}

// Picks the application by scheme, then opens it by the same path as openApplication. The
// process's own table is searched first and the root's list only when that finds nothing. A URL
// without a handler is still journaled, with an empty bundle identifier and a failed result.
void KQApplicationLauncher::openURL(const std::string& url, const KQDictionary& options, Completion completion) {
    auto& st = launcherState();
    KQErrorRef error;
    std::string handler;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        const std::string scheme = schemeOf(url);
        // The map is ordered by bundle identifier, so when two applications claim a scheme the one
        // that sorts first wins: "a.one" before "b.two".
        for (const auto& [bundleIdentifier, app] : st.applications) {
            for (const auto& s : app.schemes)
                if (!scheme.empty() && s == scheme) handler = bundleIdentifier;
            if (!handler.empty()) break;
        }
        // Else an application of the root's list whose bundle names the scheme.
        for (const auto& listed : handler.empty() && !scheme.empty() ? kq::detail::listedApplications()
                                                                     : std::vector<KQApplicationRecord>{}) {
            for (const auto& s : listed.infoDictionary.get(KQApplicationURLSchemesKey).arrayValue())
                if (s.stringValue() == scheme) handler = listed.applicationIdentifier;
            if (!handler.empty()) break;
        }
        error = handler.empty() ? makeError(KQApplicationLauncherError::NoHandler, scheme)
                                : openLocked(st, handler, options);
        recordLocked(st, {KQApplicationRequestKind::OpenURL, handler, url, options, KQValue(), !error});
    }
    KQLogDefault(logHandle(), "Open URL %@ with %{public}@: %{public}@", url, handler, error ? "failed" : "done");
    complete(std::move(completion), error);
}

// Returns 0 when the application has an entry in the table and 1 when it has none. The request is
// journaled either way.
int32_t KQApplicationLauncher::setBadgeValue(const std::string& bundleIdentifier, KQValue value) {
    auto& st = launcherState();
    bool known;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        auto it = st.applications.find(bundleIdentifier);
        known = it != st.applications.end();
        // An integer 0 means no badge and is stored as nil, so badgeValue then returns nil. The
        // journal entry below keeps the 0 as it was passed.
        if (known) it->second.badge = (value.isInteger() && value.integerValue() == 0) ? KQValue() : value;
        recordLocked(st, {KQApplicationRequestKind::SetBadge, bundleIdentifier, "", {}, value, known});
    }
    KQLogInfo(logHandle(), "Badge of %{public}@ set to %{public}@%{public}@", bundleIdentifier, value.description(),
              known ? "" : " (not installed)");
    return known ? 0 : 1;
}

// The removability is kept in the journal entry alone; the application's own entry does not
// change. The completion gets NotInstalled when the table has no entry for the identifier.
void KQApplicationLauncher::setRemovabilityOfBundleIdentifier(const std::string& bundleIdentifier,
                                                              KQAppRemovability removability, Completion completion) {
    auto& st = launcherState();
    KQErrorRef error;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        if (st.applications.find(bundleIdentifier) == st.applications.end())
            error = makeError(KQApplicationLauncherError::NotInstalled, bundleIdentifier);
        recordLocked(st, {KQApplicationRequestKind::SetRemovability, bundleIdentifier, "", {}, KQValue(), !error,
                          static_cast<uint32_t>(removability)});
    }
    KQLogDefault(logHandle(), "Removability of %{public}@ set to %d: %{public}@", bundleIdentifier,
                 static_cast<int>(removability), error ? "failed" : "done");
    complete(std::move(completion), error);
}

// True when this call ended the application. For one that is unknown or already terminated it
// returns false and notifies nobody, but the request is still journaled with its reason, crash
// flag and description.
bool KQApplicationLauncher::terminateApplication(const std::string& bundleIdentifier, int64_t reason, bool reportCrash,
                                                const std::string& description) {
    auto& st = launcherState();
    bool ended = false;
    {
        std::lock_guard<std::mutex> lock(st.mutex);
        auto it = st.applications.find(bundleIdentifier);
        ended = it != st.applications.end() && it->second.state > KQApplicationState::Terminated;
        if (ended) {
            it->second.state = KQApplicationState::Terminated;
            notifyLocked(st, bundleIdentifier, KQApplicationState::Terminated);
        }
        KQApplicationRequest request{KQApplicationRequestKind::Terminate, bundleIdentifier, "", {}, KQValue(), ended};
        request.reason = reason;
        request.reportCrash = reportCrash;
        request.description = description;
        recordLocked(st, std::move(request));
    }
    KQLogDefault(logHandle(), "Terminate %{public}@ (reason %lld): %{public}@", bundleIdentifier,
                 static_cast<long long>(reason), ended ? "done" : "not running");
    return ended;
}

KQValue KQApplicationLauncher::badgeValue(const std::string& bundleIdentifier) {
    auto& st = launcherState();
    std::lock_guard<std::mutex> lock(st.mutex);
    auto it = st.applications.find(bundleIdentifier);
    return it == st.applications.end() ? KQValue() : it->second.badge;
}

// Raises a lower state to BackgroundRunning and leaves a higher one, such as Foreground, as it is.
// Unknown applications and placeholders are ignored.
void KQApplicationLauncher::noteApplicationRunning(const std::string& bundleIdentifier) {
    auto& st = launcherState();
    std::lock_guard<std::mutex> lock(st.mutex);
    auto it = findLocked(st, bundleIdentifier);
    if (it == st.applications.end() || it->second.placeholder) return;
    // What changed is this process's knowledge, not the application: no observer hears of it.
    if (it->second.state < KQApplicationState::BackgroundRunning) it->second.state = KQApplicationState::BackgroundRunning;
}

// Unknown means that the table has no entry, which differs from Terminated, the state of an
// installed application that has not been opened. Asking does not create an entry.
KQApplicationState KQApplicationLauncher::mostElevatedApplicationState(const std::string& bundleIdentifier) {
    auto& st = launcherState();
    std::lock_guard<std::mutex> lock(st.mutex);
    auto it = st.applications.find(bundleIdentifier);
    return it == st.applications.end() ? KQApplicationState::Unknown : it->second.state;
}

// Hands out a number on the first request while the application runs and repeats it on later
// requests. The first application asked about gets 20000 and the second 20001. The result is 0 for
// one that is unknown or not running.
int32_t KQApplicationLauncher::pidForApplication(const std::string& bundleIdentifier) {
    auto& st = launcherState();
    std::lock_guard<std::mutex> lock(st.mutex);
    auto it = st.applications.find(bundleIdentifier);
    if (it == st.applications.end()) return 0;
    Application& app = it->second;
    if (app.state == KQApplicationState::Unknown || app.state == KQApplicationState::Terminated) {
        app.pid = 0;
        return 0;
    }
    if (app.pid == 0) app.pid = st.nextPid++;
    return app.pid;
}

// Returns 0 when the queue or handler is missing. Real tokens start at 1, so 0 can serve as "not
// registered", and removing it does nothing. Numbering restarts at 1 after a test reset, so a
// token must not be kept across one.
uint64_t KQApplicationLauncher::addStateObserver(KQQueueRef queue, StateHandler handler) {
    if (!queue || !handler) return 0;
    auto& st = launcherState();
    std::lock_guard<std::mutex> lock(st.mutex);
    const uint64_t token = st.nextToken++;
    st.observers[token] = std::make_shared<Observer>(Observer{std::move(queue), std::move(handler)});
    return token;
}

void KQApplicationLauncher::removeStateObserver(uint64_t token) {
    // Declared before the lock so that it is destroyed after the unlock. Destroying the handler
    // may run destructors of whatever it captured, and one that called back into the launcher
    // would deadlock with the mutex held.
    std::shared_ptr<Observer> dropped;
    auto& st = launcherState();
    std::lock_guard<std::mutex> lock(st.mutex);
    auto it = st.observers.find(token);
    if (it == st.observers.end()) return;
    dropped = std::move(it->second);
    st.observers.erase(it);
}

// Replaces the schemes and turns a placeholder into an installed application. State, badge and
// info dictionary of an existing entry stay as they were.
void KQApplicationTesting::installApplication(const std::string& bundleIdentifier,
                                              const std::vector<std::string>& urlSchemes) {
    auto& st = launcherState();
    std::lock_guard<std::mutex> lock(st.mutex);
    Application& app = st.applications[bundleIdentifier];
    app.placeholder = false;
    app.schemes.clear();
    for (std::string s : urlSchemes) {
        for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        app.schemes.push_back(s);
    }
}

// Starts from a blank entry, dropping earlier schemes, badge and state. With no schemes left, the
// table search in openURL cannot choose it. Observers are not told.
void KQApplicationTesting::installPlaceholder(const std::string& bundleIdentifier) {
    auto& st = launcherState();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.applications[bundleIdentifier] = Application{};
    st.applications[bundleIdentifier].placeholder = true;
}

// The table's entry decides before the root's list is read, so a placeholder hides a listed
// application of the same identifier. The inner block ends the lock before the list is scanned.
bool KQApplicationLauncher::isApplicationInstalled(const std::string& bundleIdentifier) {
    {
        auto& st = launcherState();
        std::lock_guard<std::mutex> lock(st.mutex);
        auto it = st.applications.find(bundleIdentifier);
        if (it != st.applications.end()) return !it->second.placeholder;
    }
    for (const auto& listed : kq::detail::listedApplications())
        if (listed.applicationIdentifier == bundleIdentifier) return true;
    return false;
}

// Uses the same order of lookup as isApplicationInstalled. An installed application without a
// dictionary set yields an empty dictionary; nullopt is kept for placeholders and unknown
// identifiers.
std::optional<KQDictionary> KQApplicationLauncher::infoDictionaryOfApplication(const std::string& bundleIdentifier) {
    {
        auto& st = launcherState();
        std::lock_guard<std::mutex> lock(st.mutex);
        auto it = st.applications.find(bundleIdentifier);
        if (it != st.applications.end())
            return it->second.placeholder ? std::nullopt : std::optional<KQDictionary>(it->second.infoDictionary);
    }
    for (const auto& listed : kq::detail::listedApplications())
        if (listed.applicationIdentifier == bundleIdentifier) return listed.infoDictionary;
    return std::nullopt;
}

// Has no effect without an entry, so install the application first.
void KQApplicationTesting::setInfoDictionary(const std::string& bundleIdentifier, KQDictionary infoDictionary) {
    auto& st = launcherState();
    std::lock_guard<std::mutex> lock(st.mutex);
    auto it = st.applications.find(bundleIdentifier);
    if (it != st.applications.end()) it->second.infoDictionary = std::move(infoDictionary);
}

// Removes the table's entry without notifying observers. An application that is also in the root's
// list still counts as installed, and its next open makes a new entry.
void KQApplicationTesting::uninstallApplication(const std::string& bundleIdentifier) {
    auto& st = launcherState();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.applications.erase(bundleIdentifier);
}

// Sets the given state without checking the transition and notifies observers as a real change
// would. Setting the current state again, or naming an unknown application, does nothing.
void KQApplicationTesting::setApplicationState(const std::string& bundleIdentifier, KQApplicationState state) {
    auto& st = launcherState();
    std::lock_guard<std::mutex> lock(st.mutex);
    auto it = st.applications.find(bundleIdentifier);
    if (it == st.applications.end() || it->second.state == state) return;
    it->second.state = state;
    notifyLocked(st, bundleIdentifier, state);
}

void KQApplicationTesting::failNextOpen() {
    auto& st = launcherState();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.failNext = true;
}

void KQApplicationTesting::delayNextOpenCompletion(double seconds) {
    auto& st = launcherState();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.nextCompletionDelay = seconds;
}

// Returns a copy, oldest request first, so the caller can read it while new requests arrive.
std::vector<KQApplicationRequest> KQApplicationTesting::requests() {
    auto& st = launcherState();
    std::lock_guard<std::mutex> lock(st.mutex);
    return st.journal;
}

// Clears the table, journal, observers and armed one-shots. Process numbers are not restarted, so
// they go on counting up across resets.
void KQApplicationTesting::reset() {
    // Takes the observers out under the lock and, being declared before it, destroys them after
    // the unlock, as in removeStateObserver.
    std::map<uint64_t, std::shared_ptr<Observer>> dropped;
    auto& st = launcherState();
    std::lock_guard<std::mutex> lock(st.mutex);
    dropped.swap(st.observers);
    st.applications.clear();
    st.journal.clear();
    st.nextToken = 1;
    st.failNext = false;
    st.nextCompletionDelay = 0;
    // Must come before the replacement below: blocks already queued hold this old flag, and once
    // it is replaced it can no longer be reached from here to be turned off.
    st.live->store(false);
    st.live = std::make_shared<std::atomic<bool>>(true);
}
