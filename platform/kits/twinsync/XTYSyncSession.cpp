/*
 * Builds, archives, compares and derives sync session values. Each change goes back through the
 * long initializers, which put the untouched fields and the new one into another object; decoding
 * ends in the same initializers after checks that can return null. Activities are matched by
 * label, both when a session swaps some of them and when an update compares two sessions to find
 * what started running or finished. Old and new sessions share the activity objects that did not
 * change, so an activity must not be modified once it has been handed out.
 */
#include "platform/kits/twinsync/XTYSyncSession.h"

#include <algorithm>
#include <cmath>

#include "platform/core/KQFormat.h"

KQ_REGISTER_SECURE_CODING(XTYSyncSessionActivity)
KQ_REGISTER_SECURE_CODING(XTYSyncSession)
KQ_REGISTER_CLASS(XTYSyncSessionUpdate)

namespace {

// Two absent errors are equal and one absent error differs from any present one. The test has to
// come before the dereference below.
bool errorsEqual(const KQErrorRef& a, const KQErrorRef& b) {
    if (!a || !b) return !a && !b;
    return a->isEqual(*b);
}

const char* activityStateName(XTYSyncSessionActivityState state) {
    switch (state) {
        case XTYSyncSessionActivityState::NotStarted: return "not started";
        case XTYSyncSessionActivityState::Running: return "running";
        case XTYSyncSessionActivityState::Finished: return "finished";
    }
    // Reached only for a value that no case names. Without a default label, compilers can warn
    // when an enumerator is added but not handled above.
    return "unknown";
}

}  // namespace

// ---- XTYSyncSessionActivity

XTYSyncSessionActivityRef
XTYSyncSessionActivity::initWithActivityInfoProgressErrorStateFinishedSendingInterruptionCountStartDropoutCountSawADropout(
    std::shared_ptr<XTYActivityInfo> activityInfo, double progress, KQErrorRef error, XTYSyncSessionActivityState state,
    bool finishedSending, uint64_t interruptionCount, uint64_t startDropoutCount, bool sawADropout) {
    // Plain new is used because std::make_shared cannot reach the protected constructor.
    auto a = XTYSyncSessionActivityRef(new XTYSyncSessionActivity());
    a->info_ = std::move(activityInfo);
    a->progress_ = progress;
    a->error_ = std::move(error);
    a->state_ = state;
    a->finishedSending_ = finishedSending;
    a->interruptionCount_ = interruptionCount;
    a->startDropoutCount_ = startDropoutCount;
    a->sawADropout_ = sawADropout;
    return a;
}

XTYSyncSessionActivityRef XTYSyncSessionActivity::initWithActivityInfo(std::shared_ptr<XTYActivityInfo> activityInfo) {
    return initWithActivityInfoProgressErrorStateFinishedSendingInterruptionCountStartDropoutCountSawADropout(
        std::move(activityInfo), 0, nullptr, XTYSyncSessionActivityState::NotStarted, false, 0, 0, false);
}

// Returns a reference, so the fallback must outlive the call, hence the static string. Activities
// without info all have the empty label and therefore match one another in lookups by label.
const std::string& XTYSyncSessionActivity::label() const {
    static const std::string none;
    return info_ ? info_->label() : none;
}

std::shared_ptr<XTYSyncSessionActivity> XTYSyncSessionActivity::initWithCoder(KQCoder& coder) {
    auto info = coder.decodeObjectOfClassForKey<XTYActivityInfo>("activityInfo");
    // Info is required here although the initializer accepts null: the label comes from it, and
    // sessions find their activities by label.
    if (!info) return nullptr;
    auto error = coder.decodeObjectOfClassForKey<KQError>("error");
    uint64_t state = coder.decodeUInt64ForKey("activityState");
    // The range is checked on the raw number, before the cast, so that a stored value above
    // Finished cannot become a state that the rest of the code has no case for.
    if (state > static_cast<uint64_t>(XTYSyncSessionActivityState::Finished)) return nullptr;
    return initWithActivityInfoProgressErrorStateFinishedSendingInterruptionCountStartDropoutCountSawADropout(
        info, coder.decodeDoubleForKey("activityProgress"), error, static_cast<XTYSyncSessionActivityState>(state),
        coder.decodeBoolForKey("isFinishedSending"), coder.decodeUInt64ForKey("interruptionCount"),
        coder.decodeUInt64ForKey("startDropoutCount"), coder.decodeBoolForKey("sawADropout"));
}

void XTYSyncSessionActivity::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(KQValue(info_), "activityInfo");
    coder.encodeDoubleForKey(progress_, "activityProgress");
    if (error_) coder.encodeObjectForKey(KQValue(std::static_pointer_cast<const KQObject>(error_)), "error");
    coder.encodeUInt64ForKey(static_cast<uint64_t>(state_), "activityState");
    coder.encodeBoolForKey(finishedSending_, "isFinishedSending");
    coder.encodeUInt64ForKey(interruptionCount_, "interruptionCount");
    coder.encodeUInt64ForKey(startDropoutCount_, "startDropoutCount");
    coder.encodeBoolForKey(sawADropout_, "sawADropout");
}

// Only the progress differs in the result. The state is carried over, so a progress of 1.0 does
// not finish the activity, and the value is stored unclamped; sessionProgress() limits it when it
// reads it.
XTYSyncSessionActivityRef XTYSyncSessionActivity::syncSessionActivityByUpdatingProgress(double progress) const {
    return initWithActivityInfoProgressErrorStateFinishedSendingInterruptionCountStartDropoutCountSawADropout(
        info_, progress, error_, state_, finishedSending_, interruptionCount_, startDropoutCount_, sawADropout_);
}

std::string XTYSyncSessionActivity::description() const {
    return KQFormat("<XTYSyncSessionActivity %@; %s, progress=%.2f, sent=%s, interruptions=%llu, dropout=%s, error=%@>",
                    label(), activityStateName(state_), progress_, finishedSending_ ? "YES" : "NO",
                    static_cast<unsigned long long>(interruptionCount_), sawADropout_ ? "YES" : "NO",
                    error_ ? error_->description() : std::string("(null)"));
}

// Progress is compared exactly, without a tolerance, so 0.50 and 0.501 make two activities unequal
// even though description() prints both as 0.50. A NaN progress is unequal even to itself.
bool XTYSyncSessionActivity::isEqual(const KQObject& other) const {
    auto o = dynamic_cast<const XTYSyncSessionActivity*>(&other);
    if (!o) return false;
    bool infosEqual = (!info_ || !o->info_) ? (!info_ && !o->info_) : info_->isEqual(*o->info_);
    return infosEqual && progress_ == o->progress_ && errorsEqual(error_, o->error_) && state_ == o->state_ &&
           finishedSending_ == o->finishedSending_ && interruptionCount_ == o->interruptionCount_ &&
           startDropoutCount_ == o->startDropoutCount_ && sawADropout_ == o->sawADropout_;
}

// An activity does not change after creation, so the same object serves as its copy. This needs
// the object to be owned by a shared_ptr, which the initializers ensure.
std::shared_ptr<KQObject> XTYSyncSessionActivity::copy() const {
    return std::const_pointer_cast<KQObject>(shared_from_this());
}

// ---- XTYSyncSession

XTYSyncSessionRef
XTYSyncSession::initWithPairingIdentifierSwitchIndexSessionIdentifierTypeSupportsMigrationActivitiesState(
    KQUUID pairingIdentifier, uint32_t switchIndex, KQUUID sessionIdentifier, XTYSyncSessionType type,
    bool supportsMigrationSync, Activities activities, XTYSyncSessionState state) {
    auto s = XTYSyncSessionRef(new XTYSyncSession());
    s->pairingIdentifier_ = pairingIdentifier;
    s->switchIndex_ = switchIndex;
    s->sessionIdentifier_ = sessionIdentifier;
    s->type_ = type;
    s->supportsMigration_ = supportsMigrationSync;
    // Null entries are removed here because the other methods dereference each activity without a
    // test. Two activities and one null give a session of two, so the count that sessionProgress()
    // divides by is right as well.
    std::erase(activities, nullptr);
    s->activities_ = std::move(activities);
    s->state_ = state;
    return s;
}

std::shared_ptr<XTYSyncSession> XTYSyncSession::initWithCoder(KQCoder& coder) {
    KQValue pairing = coder.decodeObjectOfClassForKey(KQValueClasses::uuid(), "pairingIdentifier");
    KQValue session = coder.decodeObjectOfClassForKey(KQValueClasses::uuid(), "sessionIdentifier");
    KQValue list = coder.decodeObjectOfClassesForKey({KQValueClasses::array(), XTYSyncSessionActivity::kqClass()},
                                                     "activities");
    // Both identifiers are mandatory; a session lacking either is not decoded at all.
    if (!pairing.isUUID() || !session.isUUID()) return nullptr;
    uint64_t type = coder.decodeUInt64ForKey("syncSessionType");
    uint64_t state = coder.decodeUInt64ForKey("syncSessionState");
    if (state > static_cast<uint64_t>(XTYSyncSessionState::Complete)) return nullptr;
    Activities activities;
    for (const auto& v : list.arrayValue()) {
        auto a = v.objectAs<XTYSyncSessionActivity>();
        // One unreadable element rejects the whole session. Skipping it would shift the result:
        // progress 1.0 and 0.0 average to 0.5, but without the second activity the session would
        // report 1.0.
        if (!a) return nullptr;
        activities.push_back(a);
    }
    return initWithPairingIdentifierSwitchIndexSessionIdentifierTypeSupportsMigrationActivitiesState(
        pairing.uuidValue(), static_cast<uint32_t>(coder.decodeUInt64ForKey("switchIndex")), session.uuidValue(),
        static_cast<XTYSyncSessionType>(type), coder.decodeBoolForKey("supportsMigrationSync"), std::move(activities),
        static_cast<XTYSyncSessionState>(state));
}

void XTYSyncSession::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(pairingIdentifier_, "pairingIdentifier");
    // Widened to 64 bits for the coder; initWithCoder narrows it again, which loses nothing for a
    // value written here.
    coder.encodeUInt64ForKey(switchIndex_, "switchIndex");
    coder.encodeObjectForKey(sessionIdentifier_, "sessionIdentifier");
    coder.encodeUInt64ForKey(static_cast<uint64_t>(type_), "syncSessionType");
    coder.encodeBoolForKey(supportsMigration_, "supportsMigrationSync");
    // The list is written in session order, which firstIncompleteActivity() and isEqual() depend
    // on after decoding.
    KQArray list;
    for (const auto& a : activities_) list.add(KQValue(a));
    coder.encodeObjectForKey(list, "activities");
    coder.encodeUInt64ForKey(static_cast<uint64_t>(state_), "syncSessionState");
}

// Only the state decides. An activity that has an error or full progress but is still Running
// counts as incomplete, so each activity is in exactly one of this list and completedActivities().
XTYSyncSession::Activities XTYSyncSession::incompleteActivities() const {
    Activities out;
    for (const auto& a : activities_)
        if (!a->isFinished()) out.push_back(a);
    return out;
}

XTYSyncSession::Activities XTYSyncSession::completedActivities() const {
    Activities out;
    for (const auto& a : activities_)
        if (a->isFinished()) out.push_back(a);
    return out;
}

// Null means that every activity is finished or that there are none. It says nothing about the
// session's own state, which is stored separately.
XTYSyncSessionActivityRef XTYSyncSession::firstIncompleteActivity() const {
    for (const auto& a : activities_)
        if (!a->isFinished()) return a;
    return nullptr;
}

// With duplicate labels the first one wins, whereas syncSessionByUpdatingActivities() replaces
// every match.
XTYSyncSessionActivityRef XTYSyncSession::activityForLabel(const std::string& label) const {
    for (const auto& a : activities_)
        if (a->label() == label) return a;
    return nullptr;
}

double XTYSyncSession::sessionProgress() const {
    // Handled first because the mean below would divide zero by zero.
    if (activities_.empty()) return state_ == XTYSyncSessionState::Complete ? 1.0 : 0.0;
    double sum = 0;
    for (const auto& a : activities_) {
        double p = a->activityProgress();
        // The finished state outranks the stored progress. NaN has to be replaced before the
        // clamp, since its comparisons are false and it would pass through and turn the whole sum
        // into NaN. Example: finished at 0.4, running at 0.5 and running at NaN add 1.0, 0.5 and
        // 0.0, giving 1.5 / 3 = 0.5.
        if (a->isFinished()) p = 1.0;
        else if (std::isnan(p)) p = 0.0;
        sum += std::clamp(p, 0.0, 1.0);
    }
    return sum / static_cast<double>(activities_.size());
}

// The new state is not checked against the activities, so a session can be Complete while some of
// them are unfinished.
XTYSyncSessionRef XTYSyncSession::syncSessionByUpdatingSyncSessionState(XTYSyncSessionState state) const {
    return initWithPairingIdentifierSwitchIndexSessionIdentifierTypeSupportsMigrationActivitiesState(
        pairingIdentifier_, switchIndex_, sessionIdentifier_, type_, supportsMigration_, activities_, state);
}

// Works on a copy of the list, so this session keeps its own. Given a session of A and B, passing
// a new B and an unknown X yields A and the new B; X is ignored, never appended. If the argument
// holds a label twice, the later entry wins.
XTYSyncSessionRef XTYSyncSession::syncSessionByUpdatingActivities(const Activities& activities) const {
    Activities updated = activities_;
    bool replaced = false;
    for (const auto& a : activities) {
        if (!a) continue;
        for (auto& mine : updated) {
            if (mine->label() == a->label()) {
                mine = a;
                replaced = true;
            }
        }
    }
    // Tells "nothing matched" apart from "replaced", so callers must expect null. Replacing an
    // activity with an equal one still counts and returns a new session.
    if (!replaced) return nullptr;
    return initWithPairingIdentifierSwitchIndexSessionIdentifierTypeSupportsMigrationActivitiesState(
        pairingIdentifier_, switchIndex_, sessionIdentifier_, type_, supportsMigration_, std::move(updated), state_);
}

std::string XTYSyncSession::description() const {
    std::string list;
    for (const auto& a : activities_) list += "\n\t\t" + a->description();
    return KQFormat("<XTYSyncSession %@; pairing=%@, switchIndex=%u, type=%@, state=%llu, progress=%.2f, activities:%@>",
                    sessionIdentifier_.UUIDString(), pairingIdentifier_.UUIDString(), switchIndex_,
                    KQStringfromXTYSyncSessionType(type_), static_cast<unsigned long long>(state_), sessionProgress(),
                    list);
}

// Order matters: A, B is not equal to B, A. The sizes are compared first because the loop indexes
// both lists with one counter.
bool XTYSyncSession::isEqual(const KQObject& other) const {
    auto o = dynamic_cast<const XTYSyncSession*>(&other);
    if (!o || o->activities_.size() != activities_.size()) return false;
    for (size_t i = 0; i < activities_.size(); ++i)
        if (!activities_[i]->isEqual(*o->activities_[i])) return false;
    return pairingIdentifier_ == o->pairingIdentifier_ && switchIndex_ == o->switchIndex_ &&
           sessionIdentifier_ == o->sessionIdentifier_ && type_ == o->type_ &&
           supportsMigration_ == o->supportsMigration_ && state_ == o->state_;
}

std::shared_ptr<KQObject> XTYSyncSession::copy() const { return std::const_pointer_cast<KQObject>(shared_from_this()); }

bool XTYSessionsEqual(const XTYSyncSessionRef& a, const XTYSyncSessionRef& b) {
    if (!a || !b) return !a && !b;
    return a->isEqual(*b);
}

// ---- XTYSyncSessionUpdate

std::shared_ptr<XTYSyncSessionUpdate> XTYSyncSessionUpdate::initWithOriginalSessionUpdatedSession(
    XTYSyncSessionRef original, XTYSyncSessionRef updated) {
    auto u = std::shared_ptr<XTYSyncSessionUpdate>(new XTYSyncSessionUpdate());
    // Either session may be null; the readers below test for it.
    u->original_ = std::move(original);
    u->updated_ = std::move(updated);
    return u;
}

namespace {
// Picks the updated session's activities that are in the given state and were not in it before, in
// session order. Without an original session every activity in that state counts as new; without
// an updated one the result is empty.
XTYSyncSession::Activities newlyIn(const XTYSyncSessionRef& original, const XTYSyncSessionRef& updated,
                                   XTYSyncSessionActivityState state) {
    XTYSyncSession::Activities out;
    if (!updated) return out;
    for (const auto& a : updated->activities()) {
        if (a->activityState() != state) continue;
        auto before = original ? original->activityForLabel(a->label()) : nullptr;
        // An activity absent from the original counts as new too. If A goes from Running to
        // Finished and B from NotStarted to Running, asking for Running gives B and asking for
        // Finished gives A. One that jumps from NotStarted straight to Finished is reported as
        // completed only, never as running.
        if (!before || before->activityState() != state) out.push_back(a);
    }
    return out;
}
}  // namespace

XTYSyncSession::Activities XTYSyncSessionUpdate::newlyRunningActivities() const {
    return newlyIn(original_, updated_, XTYSyncSessionActivityState::Running);
}

XTYSyncSession::Activities XTYSyncSessionUpdate::newlyCompletedActivities() const {
    return newlyIn(original_, updated_, XTYSyncSessionActivityState::Finished);
}

void XTYSyncSessionUpdate::enumerateNewlyRunningActivitiesWithBlock(
    const std::function<void(const XTYSyncSessionActivityRef&)>& block) const {
    // The list is complete before the first call and keeps its activities alive during the loop.
    // An empty block throws std::bad_function_call, but only if there is an activity to report.
    for (const auto& a : newlyRunningActivities()) block(a);
}

void XTYSyncSessionUpdate::enumerateNewlyCompletedActivitiesWithBlock(
    const std::function<void(const XTYSyncSessionActivityRef&)>& block) const {
    for (const auto& a : newlyCompletedActivities()) block(a);
}

std::string XTYSyncSessionUpdate::description() const {
    return KQFormat("<XTYSyncSessionUpdate original=%@\n updated=%@>",
                    original_ ? original_->description() : std::string("(null)"),
                    updated_ ? updated_->description() : std::string("(null)"));
}
