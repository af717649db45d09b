/*
 * Collects the helpers that watch set-up leans on: names for phases and outcomes, counts and
 * timings, the first-sync answer, device attributes, automation signals and the last registry
 * failure code. Counts, timings and running activities live in separate holders, each with its own
 * mutex, so they do not block one another. The failure code is kept in the preferences instead.
 * Logging is done outside the locks.
 */
#include "platform/kits/setupsupport/QDRZizazi.h"

#include "platform/dispatch/KQClock.h"
#include "platform/kits/registry/VXAdvertisingPayload.h"

#include <atomic>
#include <mutex>
#include <set>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/setupsupport/QDRZizaziInitialSync.h"

KQ_REGISTER_CLASS(QDRZizaziController)

namespace {

KQLogHandle qdr_log() { return KQLogCreate("com.orvane.zizazisupport", "setup"); }

// How long the first-sync test waits for the coordinator's answer.
constexpr double kTwinSyncAnswerWait = 2;

// twinSyncComplete is the value set by a test; while it is empty, the real first-sync state is
// looked up.
struct Metrics {
    std::mutex mutex;
    std::map<uint64_t, uint64_t> counts;
    std::optional<bool> twinSyncComplete;
};

// The static flag makes the reset hook register once, on first use. The hook empties the fields
// under the lock and leaves the object in place, so references handed out earlier stay valid.
Metrics& metrics() {
    static Metrics shared;
    static const bool hooked = [] {
        kq::detail::addTestResetHook([] {
            std::lock_guard lock(shared.mutex);
            shared.counts.clear();
            shared.twinSyncComplete.reset();
        });
        return true;
    }();
    (void)hooked;
    return shared;
}

}  // namespace

bool QDRZizaziIsAnyWatchPaired() { return !VXPairedDeviceRegistry::sharedInstance()->getPairedDevices().empty(); }

// Numbers without a name, such as 12 or 21, fall back to the number itself: 2 gives
// "PhaseCapture", 12 gives "Phase12".
std::string QDRZizaziPhaseDescription(uint64_t type) {
    static const std::map<uint64_t, std::string> names = {
        {1, "Unknown"},          {2, "Capture"},          {3, "TermsAndConditions"}, {4, "WristSelection"},
        {5, "VoiceAssistant"},   {6, "Diagnostics"},      {7, "Location"},           {8, "PasscodeChoice"},
        {9, "PasscodeCreate"},   {10, "SetupFinished"},   {11, "AccountSignIn"},     {13, "PasscodeAdvanced"},
        {14, "PasscodeComplex"}, {15, "Unlock"},          {16, "UnlockMandatory"},   {19, "AppsChoice"},
        {20, "Payment"},         {22, "UnifiedOptin"},    {23, "HealthChoice"},      {24, "HealthStats"},
        {25, "HealthGoal"},      {26, "ServerPage"},      {27, "CrownOrientation"},  {28, "Spinner"},
    };
    auto it = names.find(type);
    return "Phase" + (it == names.end() ? std::to_string(type) : it->second);
}

// The answer comes from the first source that has one: the test value, then what the monitor
// already knows, then a query to the coordinator. The query can hold the caller up for
// kTwinSyncAnswerWait seconds, so think twice before calling this where a pause would show. A null
// device means the active watch.
bool QDRZizaziIsTwinSyncComplete(const VXPairedDeviceRegistry::DeviceRef& device) {
    {
        // The lock ends with this block; held through the query below, it would stall every thread
        // that counts an event.
        std::lock_guard lock(metrics().mutex);
        if (metrics().twinSyncComplete) return *metrics().twinSyncComplete;
    }
    auto watch = device ? device : VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    // A watch without a pairing ID ends up like no watch at all, and the result is true.
    const auto pairingID = watch ? watch->pairingID() : std::nullopt;
    if (!pairingID) return true;  // no watch: no first sync is pending
    auto monitor = QDRZizaziInitialSyncMonitor::sharedMonitor();
    // This tests whether an answer is known, not what it is: a known false is returned at once,
    // without a query.
    if (auto known = monitor->knownCompletion(*pairingID)) return *known;
    // Like the finished page, a coordinator that cannot answer counts as done.
    return monitor->queryCompletion(*pairingID, kTwinSyncAnswerWait).value_or(true);
}

// The value overrides the lookup for every device until the test reset hook clears it; setting
// false does not bring the real lookup back.
void QDRZizaziSetTwinSyncCompleteForTesting(bool complete) {
    std::lock_guard lock(metrics().mutex);
    metrics().twinSyncComplete = complete;
}

void QDRZizaziAggregateReporter::incrementSuccessType(uint64_t type) {
    {
        std::lock_guard lock(metrics().mutex);
        ++metrics().counts[type];
    }
    KQLogDefault(qdr_log(), "count %@", successTypeDescription(type));
}

// A type without a name still gives a usable text: 9 is "WatchUnpaired", 7 is "successType7".
std::string QDRZizaziAggregateReporter::successTypeDescription(uint64_t type) {
    static const std::map<uint64_t, std::string> texts = {
        {3, "CameraSessionStarted"},         {6, "ManualPairingChosen"},      {8, "UserCancelledPairing"},
        {9, "WatchUnpaired"},                {10, "BackgroundTimeout"},       {11, "UserCancelledSetup"},
        {14, "BackgroundTimeoutNoWatch"},    {16, "MessageSendFailed"},       {17, "PairingFailed"},
        {18, "InitialPairingFailed"},        {19, "UserCancelledUpdate"},     {20, "UserStartedOver"},
        {21, "UserCancelledMigration"},      {22, "UserDeclinedTerms"},       {27, "InternalForceSetup"},
        {29, "NewerCompanionRequired"},
    };
    auto it = texts.find(type);
    return it == texts.end() ? "successType" + std::to_string(type) : it->second;
}

// Uses find rather than [], so asking about a type never counted gives 0 without adding an entry
// for it.
uint64_t QDRZizaziAggregateReporter::countForSuccessType(uint64_t type) {
    std::lock_guard lock(metrics().mutex);
    auto it = metrics().counts.find(type);
    return it == metrics().counts.end() ? 0 : it->second;
}

// Timings by type are logged and not kept; the named ones below can be read back.
void QDRZizaziAggregateReporter::pushTimingTypeWithValue(uint64_t type, double value) {
    KQLogDefault(qdr_log(), "timing %llu = %f", type, value);
}

namespace {

struct NamedTimings {
    std::mutex mutex;
    std::map<std::string, double> last;
};

NamedTimings& namedTimings() {
    return *KQShared<NamedTimings>::get([] { return std::make_shared<NamedTimings>(); });
}

}  // namespace

// Just the latest value per name is kept: pushing 1.5 and then 2.0 under one name leaves 2.0.
void QDRZizaziAggregateReporter::pushTimingNamedWithValue(const std::string& name, double value) {
    KQLogDefault(qdr_log(), "timing %{public}@ = %f", name, value);
    auto& timings = namedTimings();
    std::lock_guard lock(timings.mutex);
    timings.last[name] = value;
}

// An empty result means the name was never pushed, which keeps it distinct from a timing of 0.
std::optional<double> QDRZizaziAggregateReporter::lastTimingNamed(const std::string& name) {
    auto& timings = namedTimings();
    std::lock_guard lock(timings.mutex);
    auto it = timings.last.find(name);
    return it == timings.last.end() ? std::nullopt : std::optional<double>(it->second);
}

std::shared_ptr<QDRZizaziWatchAttributeController> QDRZizaziWatchAttributeController::sharedDeviceController() {
    return KQShared<QDRZizaziWatchAttributeController>::get(
        [] { return std::shared_ptr<QDRZizaziWatchAttributeController>(new QDRZizaziWatchAttributeController()); });
}

// Without a device the material is 0.
int64_t QDRZizaziWatchAttributeController::materialFromDevice(const VXPairedDeviceRegistry::DeviceRef& device) {
    return device ? device->valueForProperty(VXDevicePropertyEnclosureMaterial).integerValue() : 0;
}

// The region code decides if there is one; otherwise the region info is used up to its first
// slash, so "FR/A" gives "FR", and text without a slash is taken whole. The match is exact, upper
// case included. With no device or no region found, the answer is false.
bool QDRZizaziWatchAttributeController::hasTwoYearWarranty() const {
    // The regions whose consumer law asks two years of the maker.
    static const std::set<std::string> twoYears{"AT", "BE", "BG", "CH", "CY", "CZ", "DE", "DK", "EE", "ES", "FI",
                                                 "FR", "GB", "GR", "HR", "HU", "IE", "IT", "LT", "LU", "LV", "MT",
                                                 "NL", "NO", "PL", "PT", "RO", "SE", "SI", "SK", "TR", "AU", "NZ"};
    if (!device_) return false;
    std::string region;
    // Checking isString() first keeps a value of another type from being taken for a region;
    // region then stays empty and the region info gets its turn.
    if (const KQValue code = device_->valueForProperty(VXDevicePropertyRegionCode); code.isString()) region = code.stringValue();
    if (region.empty())
        if (const KQValue info = device_->valueForProperty(VXDevicePropertyRegionInfo); info.isString()) {
            const std::string text = info.stringValue();
            const size_t slash = text.find('/');
            region = slash == std::string::npos ? text : text.substr(0, slash);
        }
    return twoYears.count(region) > 0;
}

std::string QDRZizaziWatchAttributeController::description() const {
    return "material " + std::to_string(material_) + " size " + std::to_string(internalSize_);
}

// A name that holds no advertising payload gives an empty result. The braces fill the struct by
// position, so the order n, v, m, s has to follow the order of its fields.
std::optional<QDRZizaziAdvertisingInfo> QDRZizaziAdvertisingInfoFromName(const std::string& advertisedName) {
    auto info = VXAdvertisingInfoFromPayload(advertisedName);
    if (!info) return std::nullopt;
    return QDRZizaziAdvertisingInfo{info->get("n").stringValue(), info->get("v").integerValue(),
                                    info->get("m").integerValue(), info->get("s").integerValue()};
}

std::shared_ptr<QDRZizaziAutomationManager> QDRZizaziAutomationManager::sharedManager() {
    return KQShared<QDRZizaziAutomationManager>::get(
        [] { return std::shared_ptr<QDRZizaziAutomationManager>(new QDRZizaziAutomationManager()); });
}

// Replaces the earlier set instead of merging with it. An empty set still marks the flow as
// modified.
void QDRZizaziAutomationManager::setModifiedFlowRemovingClasses(std::set<std::string> removed) {
    modified_ = true;
    removed_ = std::move(removed);
}

// The class name becomes a prefix of the view: class "A" and view "b" give "A:b".
// QDRZizaziKeywordView leaves the view as it is and has no "subclass" key.
KQDictionary QDRZizaziViewInClass(const std::string& className, const std::string& subclassName, const std::string& view,
                                  int64_t weight) {
    return {{"view", className + ":" + view}, {"subclass", subclassName}, {"weight", weight}};
}

KQDictionary QDRZizaziKeywordView(const std::string& view, int64_t weight) { return {{"view", view}, {"weight", weight}}; }

// The signal travels in the notification's dictionary, not in its name, so an observer of this one
// notification receives every signal and tells them apart by the key.
void QDRZizaziAutomationManager::postSignal(const std::string& signal) {
    KQNotificationCenter::defaultCenter().postNotificationName(QDRZizaziAutomationNotification, nullptr,
                                                               {{QDRZizaziAutomationSignalKey, signal}});
}

namespace {
// The same texts as QDRPairingSetupDomain and QDRLastRegistryFailureCodeKey in
// QDRPairingSupport.h. Change them together, or readers using those constants will no longer find
// the code stored here.
constexpr const char kSetupSupportDomain[] = "com.orvane.ZizaziSetupSupport";
constexpr const char kLastRegistryFailureCodeKey[] = "LastRegistryFailureCode";
}  // namespace

// Overwrites the earlier code, so just the last failure is known. The synchronize call follows the
// set so that it covers the new value.
void QDRZizaziSetLastRegistryFailureCode(int64_t code) {
    auto prefs = KQPreferences::sharedInstance();
    prefs->setValueForKey(kSetupSupportDomain, kLastRegistryFailureCodeKey, code);
    prefs->synchronize(kSetupSupportDomain);
}

int64_t QDRZizaziLastRegistryFailureCode() {
    return KQPreferences::sharedInstance()->valueForKey(kSetupSupportDomain, kLastRegistryFailureCodeKey).integerValue();
}

namespace {

// running maps each open activity to its start time; begun lists the starts in order and keeps a
// name after its activity ends.
struct PerformanceState {
    std::mutex mutex;
    bool recording = false;
    std::map<std::string, double> running;
    std::vector<std::string> begun;
};

PerformanceState& performanceState() {
    return *KQShared<PerformanceState>::get([] { return std::make_shared<PerformanceState>(); });
}

}  // namespace

bool QDRZizaziPerformanceMonitor::isRecordingMetrics() {
    auto& state = performanceState();
    std::lock_guard lock(state.mutex);
    return state.recording;
}

// Turning recording off leaves running untouched, so an activity begun before can still be ended
// and measured.
void QDRZizaziPerformanceMonitor::setRecordingMetrics(bool recording) {
    auto& state = performanceState();
    std::lock_guard lock(state.mutex);
    state.recording = recording;
}

// Ignored while recording is off. Beginning a name that is already running restarts its clock and
// lists it in begun a second time.
void QDRZizaziPerformanceMonitor::beginActivity(const std::string& name) {
    auto& state = performanceState();
    std::lock_guard lock(state.mutex);
    if (!state.recording) return;
    state.running[name] = KQClock::now(KQClockKind::Uptime);
    state.begun.push_back(name);
}

// Begun at 12.5 and ended at 14.0 gives 1.5. Ending a name that is not running, or ending it
// twice, gives an empty result, as does one begun while recording was off.
std::optional<double> QDRZizaziPerformanceMonitor::endActivity(const std::string& name) {
    auto& state = performanceState();
    std::lock_guard lock(state.mutex);
    auto it = state.running.find(name);
    if (it == state.running.end()) return std::nullopt;
    // Worked out before the erase, which invalidates the iterator. Both ends must read the same
    // clock kind for the difference to be a duration.
    const double seconds = KQClock::now(KQClockKind::Uptime) - it->second;
    state.running.erase(it);
    return seconds;
}

std::vector<std::string> QDRZizaziPerformanceMonitor::begunActivities() {
    auto& state = performanceState();
    std::lock_guard lock(state.mutex);
    return state.begun;
}
