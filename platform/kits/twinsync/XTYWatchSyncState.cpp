/*
 * Converts two small immutable values, the watch's progress state and the session's client state,
 * to property lists and back, and gives each equality, a hash and a description. Each class can be
 * built from plain values, which stamps version 1, or from a plist, which keeps the version found
 * there. Writer and reader share the key constants below, and the label helpers treat the active
 * and completed lists alike. Equality and hash both leave the version out, and must go on covering
 * the same fields.
 */
#include "platform/kits/twinsync/XTYWatchSyncState.h"

#include "platform/core/KQFormat.h"

KQ_REGISTER_CLASS(XTYWatchSyncState)
KQ_REGISTER_CLASS(XTYWatchSyncClientState)

namespace {

constexpr const char* kVersion = "version";
// Shared by both classes: one stores syncProgressState_ under it, the other syncSessionState_.
// Changing it alters both formats.
constexpr const char* kProgressState = "syncProgressState";
constexpr const char* kGlobalProgress = "globalProgress";
constexpr const char* kActivityLabel = "activityLabel";
constexpr const char* kSessionType = "syncSessionType";
constexpr const char* kMigrationSync = "migrationSync";
constexpr const char* kActiveLabels = "activeActivityLabels";
constexpr const char* kCompletedLabels = "completedActivityLabels";

XTYWatchSyncClientState::Labels labelsFrom(const KQValue& value) {
    // Anything but an array, a missing key included, reads as none, while an empty array reads as
    // an empty list. Elements that are not strings are skipped: "a", 3, "b" gives "a", "b".
    if (!value.isArray()) return std::nullopt;
    std::vector<std::string> labels;
    for (const auto& v : value.arrayValue())
        if (v.isString()) labels.push_back(v.stringValue());
    return labels;
}

void setLabels(KQDictionary& plist, const char* key, const XTYWatchSyncClientState::Labels& labels) {
    // None and an empty list both leave the key out, so both read back as none.
    if (!labels || labels->empty()) return;
    KQArray array;
    for (const auto& l : *labels) array.add(l);
    plist.set(key, array);
}

// Depends on order, since each step multiplies what came before by 31: one label x gives 1 * 31 +
// hash(x). Overflow wraps, as the type is unsigned. None and an empty list both give 0 though they
// compare unequal, which a hash may do.
uint64_t hashOf(const XTYWatchSyncClientState::Labels& labels) {
    if (!labels) return 0;
    uint64_t h = labels->size();
    for (const auto& l : *labels) h = h * 31 + std::hash<std::string>()(l);
    return h;
}

KQValue describe(const XTYWatchSyncClientState::Labels& labels) {
    // A null value rather than an empty array, so a description tells none from an empty list.
    if (!labels) return KQValue();
    KQArray array;
    for (const auto& l : *labels) array.add(l);
    return array;
}

// For descriptions only; the number itself is what gets stored, so an unknown type survives a
// round trip and merely prints as empty.
const char* typeName(uint64_t type) {
    switch (type) {
        case 0: return "Full";
        case 1: return "Reunion";
        default: return "";
    }
}

}  // namespace

std::string XTYWatchSyncProgressStateName(uint64_t state) {
    switch (state) {
        case 0: return "Unknown";
        case 1: return "Inactive";
        case 2: return "Active";
        case 3: return "Complete";
        default: return "";
    }
}

std::shared_ptr<XTYWatchSyncState> XTYWatchSyncState::initWithActivityLabelGlobalProgressSyncProgressState(
    std::optional<std::string> activityLabel, int64_t globalProgress, uint64_t syncProgressState) {
    auto s = std::shared_ptr<XTYWatchSyncState>(new XTYWatchSyncState());
    s->activityLabel_ = std::move(activityLabel);
    s->globalProgress_ = globalProgress;
    s->syncProgressState_ = syncProgressState;
    // Stamps the format version; initWithPlistRepresentation overwrites it with the stored one
    // instead.
    s->version_ = 1;
    return s;
}

std::shared_ptr<XTYWatchSyncState> XTYWatchSyncState::initWithPlistRepresentation(const KQDictionary& plist) {
    auto s = std::shared_ptr<XTYWatchSyncState>(new XTYWatchSyncState());
    s->version_ = plist.get(kVersion).unsignedValue();
    s->syncProgressState_ = plist.get(kProgressState).unsignedValue();
    s->globalProgress_ = plist.get(kGlobalProgress).integerValue();
    // A label of another type is ignored, leaving it none, instead of being converted.
    if (plist.get(kActivityLabel).isString()) s->activityLabel_ = plist.get(kActivityLabel).stringValue();
    return s;
}

KQDictionary XTYWatchSyncState::plistRepresentation() const {
    // The three numbers are written even when 0; only the label can be absent, which keeps no
    // label distinct from an empty one.
    KQDictionary plist{{kVersion, version_}, {kProgressState, syncProgressState_}, {kGlobalProgress, globalProgress_}};
    if (activityLabel_) plist.set(kActivityLabel, *activityLabel_);
    return plist;
}

uint64_t XTYWatchSyncState::hash() const {
    // State 2 with progress 50 and no label gives 2 ^ 50 = 48. A negative progress wraps to a
    // large unsigned number, which is harmless here.
    return syncProgressState_ ^ uint64_t(globalProgress_) ^ (activityLabel_ ? std::hash<std::string>()(*activityLabel_) : 0);
}

bool XTYWatchSyncState::isEqual(const KQObject& other) const {
    // The cast gives null for an object of an unrelated class, which then compares unequal. Two
    // states that differ only in version are equal.
    auto o = dynamic_cast<const XTYWatchSyncState*>(&other);
    return o && o->globalProgress_ == globalProgress_ && o->syncProgressState_ == syncProgressState_ &&
           o->activityLabel_ == activityLabel_;
}

std::string XTYWatchSyncState::description() const {
    return KQFormat("<%@ %p activityLabel=%@; syncProgressState=%@; globalProgress=%@>", std::string(className()), this,
                    activityLabel_ ? KQValue(*activityLabel_) : KQValue(), XTYWatchSyncProgressStateName(syncProgressState_),
                    globalProgress_);
}

std::shared_ptr<XTYWatchSyncClientState>
XTYWatchSyncClientState::initWithSyncSessionStateSyncSessionTypeMigrationSyncActivitiesCompletedActivities(
    uint64_t syncSessionState, uint64_t syncSessionType, bool migrationSync, Labels activities,
    Labels completedActivities) {
    auto s = std::shared_ptr<XTYWatchSyncClientState>(new XTYWatchSyncClientState());
    s->syncSessionState_ = syncSessionState;
    s->syncSessionType_ = syncSessionType;
    s->migrationSync_ = migrationSync;
    s->active_ = std::move(activities);
    s->completed_ = std::move(completedActivities);
    s->version_ = 1;
    return s;
}

std::shared_ptr<XTYWatchSyncClientState> XTYWatchSyncClientState::initWithPlistRepresentation(const KQDictionary& plist) {
    auto s = std::shared_ptr<XTYWatchSyncClientState>(new XTYWatchSyncClientState());
    s->version_ = plist.get(kVersion).unsignedValue();
    s->syncSessionState_ = plist.get(kProgressState).unsignedValue();
    s->syncSessionType_ = plist.get(kSessionType).unsignedValue();
    s->migrationSync_ = plist.get(kMigrationSync).boolValue();
    // Goes through labelsFrom, so a damaged entry costs only that label and not the whole state.
    s->active_ = labelsFrom(plist.get(kActiveLabels));
    s->completed_ = labelsFrom(plist.get(kCompletedLabels));
    return s;
}

KQDictionary XTYWatchSyncClientState::plistRepresentation() const {
    // The type and state are written as raw numbers without a range check, so values this code has
    // no name for are passed on.
    KQDictionary plist{{kVersion, version_},
                       {kProgressState, syncSessionState_},
                       {kSessionType, syncSessionType_},
                       {kMigrationSync, migrationSync_}};
    setLabels(plist, kActiveLabels, active_);
    setLabels(plist, kCompletedLabels, completed_);
    return plist;
}

std::optional<std::set<std::string>> XTYWatchSyncClientState::completedActivityLabelsSet() const {
    if (!completed_) return std::nullopt;
    // The set drops duplicates and the stored order: "b", "a", "b" becomes "a", "b". Use the
    // vector accessor where order matters.
    return std::set<std::string>(completed_->begin(), completed_->end());
}

std::optional<std::set<std::string>> XTYWatchSyncClientState::activeActivityLabelsSet() const {
    if (!active_) return std::nullopt;
    return std::set<std::string>(active_->begin(), active_->end());
}

uint64_t XTYWatchSyncClientState::hash() const {
    // Exclusive or ignores which list is which: swapping the active and completed labels gives the
    // same hash, and identical lists cancel out. Such states still differ in isEqual.
    return syncSessionState_ ^ syncSessionType_ ^ uint64_t(migrationSync_) ^ hashOf(active_) ^ hashOf(completed_);
}

bool XTYWatchSyncClientState::isEqual(const KQObject& other) const {
    auto o = dynamic_cast<const XTYWatchSyncClientState*>(&other);
    // The lists compare element by element, so the same labels in another order make the states
    // unequal, and so does none against an empty list.
    return o && o->syncSessionState_ == syncSessionState_ && o->syncSessionType_ == syncSessionType_ &&
           o->migrationSync_ == migrationSync_ && o->active_ == active_ && o->completed_ == completed_;
}

std::string XTYWatchSyncClientState::description() const {
    return KQFormat("<%@ %p activeActivityLabels=%@; completedActivityLabels=%@; syncSessionState=%@; syncSessionType=%@ "
                    "migrationSync=%s>",
                    std::string(className()), this, describe(active_), describe(completed_),
                    XTYWatchSyncProgressStateName(syncSessionState_), std::string(typeName(syncSessionType_)),
                    migrationSync_ ? "YES" : "NO");
}
