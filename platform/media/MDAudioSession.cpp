/*
 * Holds the state of the sessions in one table behind one mutex; a session object carries just its
 * name and finds its state by its own address. Category, mode and activation belong to one
 * session, while the route, the volume, the journal and the planned failures are shared by them
 * all. A setter changes the table and adds its journal entry under the same lock, so the entries
 * stand in the order of the changes. Notifications are posted with the lock released, since an
 * observer may well ask a session for its state. The test methods work on the same table.
 */
#include "platform/media/MDAudioSession.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/notify/KQNotificationCenter.h"

// These pointers are set before any constructor of a static object runs, so such objects can use
// them. Categories and modes are compared by their text, not by address.
const char* const MDAudioSessionCategoryAmbient = "MDAudioSessionCategoryAmbient";
const char* const MDAudioSessionCategorySoloAmbient = "MDAudioSessionCategorySoloAmbient";
const char* const MDAudioSessionCategoryPlayback = "MDAudioSessionCategoryPlayback";
const char* const MDAudioSessionCategoryRecord = "MDAudioSessionCategoryRecord";
const char* const MDAudioSessionCategoryPlayAndRecord = "MDAudioSessionCategoryPlayAndRecord";
const char* const MDAudioSessionCategorySeekwellPhone = "MDAudioSessionCategorySeekwellPhone";
const char* const MDAudioSessionCategoryVoicemail = "MDAudioSessionCategoryVoicemail";
const char* const MDAudioSessionErrorDomain = "MDAudioSessionErrorDomain";
const char* const MDAudioSessionModeDefault = "MDAudioSessionModeDefault";
const char* const MDAudioSessionModeMoviePlayback = "MDAudioSessionModeMoviePlayback";

namespace {

// What a session starts with, and what a reset gives back to it.
struct SessionState {
    std::string category = MDAudioSessionCategorySoloAmbient;
    std::string mode = MDAudioSessionModeDefault;
    bool active = false;
};

// The mutex guards all the other members. It is not recursive, so a method holding it must not
// call another one that locks.
struct AudioSessions {
    std::mutex mutex;
    // Keyed by address. An entry appears when a session is first asked or changed, so even a
    // getter may insert one, holding the defaults.
    std::map<const MDAudioSession*, SessionState> sessions;
    std::set<std::string> refused;
    std::vector<MDAudioSessionChange> journal;
    // At most one planned failure for activation (true) and one for deactivation (false); planning
    // a second for the same direction replaces the first.
    std::map<bool, KQErrorRef> failNext;
    std::vector<std::string> outputs{MDAudioSessionPortBuiltInSpeaker};
    float volume = 0.5f;
};

// Made on first use and never destroyed, because the shared session is destroyed at process exit
// and its destructor still locks this mutex. The reset hook is registered once, together with the
// state.
AudioSessions& sessions() {
    static AudioSessions* made = [] {
        auto* state = new AudioSessions();
        kq::detail::addTestResetHook([] { MDAudioSessionTesting::reset(); });
        return state;
    }();
    return *made;
}

constexpr size_t kKept = 512;

// The caller must hold the mutex. Once 512 entries are kept, the oldest makes room for the new
// one.
void note(AudioSessions& st, const MDAudioSession& session, std::string what) {
    if (st.journal.size() >= kKept) st.journal.erase(st.journal.begin());
    st.journal.push_back({session.name(), std::move(what)});
}

bool knownCategory(const std::string& category) {
    static const char* const known[] = {MDAudioSessionCategoryAmbient,  MDAudioSessionCategorySoloAmbient,
                                        MDAudioSessionCategoryPlayback, MDAudioSessionCategoryRecord,
                                        MDAudioSessionCategoryPlayAndRecord, MDAudioSessionCategorySeekwellPhone,
                                        MDAudioSessionCategoryVoicemail};
    return std::any_of(std::begin(known), std::end(known), [&](const char* c) { return category == c; });
}

// The base constructor is protected, so this class offers the public one that make_shared needs.
class Session : public MDAudioSession {
public:
    explicit Session(std::string name) : MDAudioSession(std::move(name)) {}
    // Removes the entry, since a later session could be placed at the same address and would
    // otherwise inherit this one's category and activation.
    ~Session() override {
        auto& st = sessions();
        std::lock_guard lock(st.mutex);
        st.sessions.erase(this);
    }
};

}  // namespace

MDAudioSessionRef MDAudioSession::sharedInstance() {
    static MDAudioSessionRef shared = std::make_shared<Session>("shared");
    return shared;
}

// Each call makes a separate session, even for a name already in use: the name only labels journal
// entries, and the state goes when the last reference does.
MDAudioSessionRef MDAudioSession::auxiliarySession(const std::string& name) {
    return std::make_shared<Session>(name);
}

std::string MDAudioSession::category() const {
    auto& st = sessions();
    std::lock_guard lock(st.mutex);
    return st.sessions[this].category;
}

bool MDAudioSession::setCategory(const std::string& category, KQErrorRef* error) {
    return setCategoryModeOptions(category, MDAudioSessionModeDefault, 0, error);
}

std::string MDAudioSession::mode() const {
    auto& st = sessions();
    std::lock_guard lock(st.mutex);
    return st.sessions[this].mode;
}

bool MDAudioSession::setCategoryModeOptions(const std::string& category, const std::string& mode, uint64_t,
                                            KQErrorRef* error) {
    auto& st = sessions();
    std::lock_guard lock(st.mutex);
    // The zero value stands for no failure; the error codes start at 1, so it cannot be mistaken
    // for one of them.
    MDAudioSessionError failure{};
    const bool knownMode = mode == MDAudioSessionModeDefault || mode == MDAudioSessionModeMoviePlayback;
    // An unknown category is reported as unknown even if a test has also refused it, because this
    // check comes first.
    if (!knownCategory(category) || !knownMode)
        failure = MDAudioSessionError::UnknownCategory;
    else if (st.refused.count(category))
        failure = MDAudioSessionError::Refused;
    if (failure != MDAudioSessionError{}) {
        // A refusal is journalled too, but the session's own category and mode stay as they were.
        note(st, *this, "refused " + category);
        if (error)
            *error = KQError::make(MDAudioSessionErrorDomain, int64_t(failure),
                                   {{KQLocalizedDescriptionKey, "The audio session category " + category +
                                                                    " is not available."}});
        return false;
    }
    // Both are set under one lock, so no reader can see the new category beside the old mode's
    // journal entry.
    st.sessions[this].category = category;
    st.sessions[this].mode = mode;
    note(st, *this, mode == MDAudioSessionModeDefault ? "category " + category : "category " + category + " mode " + mode);
    return true;
}

bool MDAudioSession::isActive() const {
    auto& st = sessions();
    std::lock_guard lock(st.mutex);
    return st.sessions[this].active;
}

bool MDAudioSession::setActive(bool active, KQErrorRef* error) { return setActiveWithOptions(active, 0, error); }

bool MDAudioSession::setActiveWithOptions(bool active, uint64_t options, KQErrorRef* error) {
    auto& st = sessions();
    std::lock_guard lock(st.mutex);
    // A planned failure strikes whichever session asks first in that direction, and is used up by
    // it. The activation stays unchanged, so a repeated call can succeed.
    if (auto failing = st.failNext.find(active); failing != st.failNext.end()) {
        if (error) *error = failing->second;
        st.failNext.erase(failing);
        note(st, *this, active ? "failed active" : "failed inactive");
        return false;
    }
    st.sessions[this].active = active;
    // The option counts only for a deactivation, and its one effect here is the wording of the
    // journal entry; nothing is posted.
    bool notify = !active && (options & MDAudioSessionSetActiveOptionNotifyOthersOnDeactivation);
    note(st, *this, active ? "active" : notify ? "inactive notify-others" : "inactive");
    return true;
}

MDAudioSessionRouteDescription MDAudioSession::currentRoute() const {
    auto& st = sessions();
    std::lock_guard lock(st.mutex);
    MDAudioSessionRouteDescription route;
    for (const auto& type : st.outputs) route.outputs.push_back({type});
    return route;
}

void MDAudioSessionTesting::refuseCategory(const std::string& category) {
    auto& st = sessions();
    std::lock_guard lock(st.mutex);
    st.refused.insert(category);
}

std::vector<MDAudioSessionChange> MDAudioSessionTesting::journal() {
    auto& st = sessions();
    std::lock_guard lock(st.mutex);
    return st.journal;
}

void MDAudioSessionTesting::failNextSetActive(bool active, KQErrorRef error) {
    auto& st = sessions();
    std::lock_guard lock(st.mutex);
    st.failNext[active] = std::move(error);
}

std::vector<std::string> MDAudioSession::availableOutputPorts() const {
    auto& st = sessions();
    std::lock_guard lock(st.mutex);
    // With a route of Headphones the result is Speaker, Receiver, Headphones; with a route of
    // Speaker it is just the first two, as a port is not listed twice.
    std::vector<std::string> ports{MDAudioSessionPortBuiltInSpeaker, MDAudioSessionPortBuiltInReceiver};
    for (const auto& type : st.outputs)
        if (std::find(ports.begin(), ports.end(), type) == ports.end()) ports.push_back(type);
    return ports;
}

bool MDAudioSession::overrideOutputPort(const std::string& portType, KQErrorRef* error) {
    // This call takes the mutex itself, so it must come before the locked block below.
    auto ports = availableOutputPorts();
    if (std::find(ports.begin(), ports.end(), portType) == ports.end()) {
        if (error)
            *error = KQError::make(MDAudioSessionErrorDomain, int64_t(MDAudioSessionError::UnavailablePort),
                                              {{KQLocalizedDescriptionKey, "No output of type " + portType}});
        return false;
    }
    bool changed;
    {
        auto& st = sessions();
        std::lock_guard lock(st.mutex);
        // The whole route is compared: going from Speaker and Headphones together to Speaker alone
        // counts as a change. Choosing the port that is already the sole output is journalled but
        // posts nothing.
        changed = st.outputs != std::vector<std::string>{portType};
        st.outputs = {portType};
        note(st, *this, "output " + portType);
    }
    // Posted outside the block above, because an observer that reads the route would otherwise
    // wait for a lock its own thread holds.
    if (changed) MDAudioSessionTesting::postRouteChange(uint64_t(MDAudioSessionRouteChangeReason::Override));
    return true;
}

float MDAudioSession::outputVolume() const {
    auto& st = sessions();
    std::lock_guard lock(st.mutex);
    return st.volume;
}

bool MDAudioSession::setOutputVolume(float volume, KQErrorRef* error) {
    // Written as a negation so that NaN is refused as well: each comparison with it is false. A
    // refused volume leaves no journal entry.
    if (!(volume >= 0.0f && volume <= 1.0f)) {
        if (error)
            *error = KQError::make(MDAudioSessionErrorDomain, int64_t(MDAudioSessionError::BadVolume),
                                              {{KQLocalizedDescriptionKey, "The volume is not between 0 and 1"}});
        return false;
    }
    auto& st = sessions();
    std::lock_guard lock(st.mutex);
    st.volume = volume;
    // Two decimals are journalled while the full value is stored, so 0.756 reads as "volume 0.76".
    note(st, *this, KQFormat("volume %.2f", double(volume)));
    return true;
}

// Replaces the route silently, with neither a journal entry nor a notification; a test that wants
// observers to hear of it calls postRouteChange as well.
void MDAudioSessionTesting::setOutputPorts(std::vector<std::string> portTypes) {
    auto& st = sessions();
    std::lock_guard lock(st.mutex);
    st.outputs = std::move(portTypes);
}

// Only sends the notification: the activation of the sessions is not touched, so a test must
// change that itself if it matters.
void MDAudioSessionTesting::postInterruption(MDAudioSessionInterruptionType type, std::optional<uint64_t> options) {
    KQDictionary info;
    info.set(MDAudioSessionInterruptionTypeKey, static_cast<uint64_t>(type));
    if (options) info.set(MDAudioSessionInterruptionOptionKey, *options);
    KQNotificationCenter::defaultCenter().postNotificationName(MDAudioSessionInterruptionNotification,
                                                               MDAudioSession::sharedInstance().get(), info);
}

// Takes a plain number instead of the enumeration, so a test can also send a reason that the
// enumeration does not list.
void MDAudioSessionTesting::postRouteChange(std::optional<uint64_t> reason) {
    KQDictionary info;
    if (reason) info.set(MDAudioSessionRouteChangeReasonKey, *reason);
    KQNotificationCenter::defaultCenter().postNotificationName(MDAudioSessionRouteChangeNotification,
                                                               MDAudioSession::sharedInstance().get(), info);
}

void MDAudioSessionTesting::postMediaServicesWereLost() {
    KQNotificationCenter::defaultCenter().postNotificationName(MDAudioSessionMediaServicesWereLostNotification,
                                                               MDAudioSession::sharedInstance().get());
}

void MDAudioSessionTesting::postMediaServicesWereReset() {
    KQNotificationCenter::defaultCenter().postNotificationName(MDAudioSessionMediaServicesWereResetNotification,
                                                               MDAudioSession::sharedInstance().get());
}

void MDAudioSessionTesting::reset() {
    auto& st = sessions();
    std::lock_guard lock(st.mutex);
    // Sessions may outlive a reset, so their entries are set back to the defaults in place. The
    // route and the volume return to their starting values too, without a notification.
    for (auto& [session, state] : st.sessions) state = SessionState{};
    st.refused.clear();
    st.journal.clear();
    st.failNext.clear();
    st.outputs = {MDAudioSessionPortBuiltInSpeaker};
    st.volume = 0.5f;
}
