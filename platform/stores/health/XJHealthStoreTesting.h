#pragma once

// Test face of the health store: how syncs answer; seeding the database;
// scripting each kind of call (answer, hold and release, fail the next,
// never answer); and the journals of what was asked.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJTableFormatter.h"

enum class XJForcedSyncAnswer {
    AtOnce,  // success as soon as the store's queue runs
    Later,   // success after the scripted delay
    Never,   // the completion is never called
};

// How a last-chance sync answers: after `delaySeconds` (virtual time) with
// success or with `error`, or never (the wait's time-out answers then).
struct XJLastChanceSyncAnswer {
    bool answers = true;
    double delaySeconds = 0;
    KQErrorRef error;  // none: success
};

// How a directory-size request answers: by measuring the directory (the
// default), or with `bytes` and `error` as given, after `delaySeconds`
// (virtual time), or never.
struct XJDirectorySizeAnswer {
    bool answers = true;
    bool measures = true;
    double delaySeconds = 0;
    std::optional<uint64_t> bytes;
    KQErrorRef error;
};

// The kinds of store call a test scripts.
enum class XJStoreCall { Query, Save, Delete, Sources, Order, Authorization, Defaults, Badge, CloudSync, Diagnostics, CloudDescription, WorkoutCondenser };
enum class XJCallAnswer { AtOnce, Hold, Never };

struct XJDeletionRecord {
    std::string kind;  // "objects", "type", "allSamples", "source"
    std::vector<std::string> types;
    std::vector<KQUUID> objects;
    std::string predicate;  // its display text; empty without one
    uint64_t options = 0;
    std::optional<std::string> bundleIdentifier;
};

struct XJStatusWrite {
    std::string bundleIdentifier;
    std::map<std::string, int64_t> statuses;  // by type identifier, or by UUID text for object statuses
    std::map<std::string, int64_t> modes;
    int64_t options = 0;
    bool objectStatuses = false;
};

// How a quantity series sample query answers for one series sample: the
// quantities with their dates (none: the sample's quantity split evenly over
// its span, one reading per count), after `delaySeconds` (virtual time), done
// on the last call unless `sendsDone` is off; an error comes last instead.
struct XJQuantitySeriesAnswer {
    std::optional<std::vector<std::pair<XJQuantityRef, KQDate>>> quantities;
    double delaySeconds = 0;
    bool sendsDone = true;
    KQErrorRef error;
};

// How the basal-rate estimate answers; none computes it from the characteristics.
struct XJBasalRateAnswer {
    std::optional<double> kilocaloriesPerSecond;
    KQErrorRef error;
};

namespace XJHealthStoreTesting {
// Reset between tests.
void setQuantitySeriesAnswer(const KQUUID& seriesSample, XJQuantitySeriesAnswer answer);
void setBasalRateAnswer(std::optional<XJBasalRateAnswer> answer);
// (date, use end of day) of every basal-rate request.
std::vector<std::pair<KQDate, bool>> basalRateRequests();
// Reset between tests to measuring at once.
void setDirectorySizeAnswer(const XJDirectorySizeAnswer& answer);
size_t directorySizeRequestCount();
// The next obliteration fails with `error` and removes nothing.
void failNextObliteration(KQErrorRef error);
// The options of every obliteration, in order.
std::vector<int64_t> obliterationOptions();
// Also reset between tests (at once, success).
void setLastChanceSyncAnswer(const XJLastChanceSyncAnswer& answer);
size_t lastChanceSyncCount();
// The pairing ID and time-out of the last wait.
std::optional<KQUUID> lastChanceSyncPairingID();
double lastChanceSyncTimeout();
// Also reset between tests (at once).
void setForcedSyncAnswer(XJForcedSyncAnswer answer, double delaySeconds = 0);
size_t forcedSyncCount();
// forceLastChanceVeskaSyncWithCompletion calls since the last reset.
size_t lastChanceForcedSyncCount();
// The pull-request flag of the last forced sync.
bool lastPullRequest();
void reset();
// The stored wheelchair use; caches tell their observers on the main queue
// when it changes. Reset between tests to no.
void setWheelchairUse(bool wheelchair);

// ---- the database
// Empties it (done between tests).
void resetDatabase();
// Stores the objects at once (no validation), with change records as for a save.
void addObjects(const std::vector<XJObjectRef>& objects);
void addSource(const XJSourceRef& source);
void addDevice(const XJDeviceRef& device);
// An app's authorization for a type (the app joins the sources).
void setAuthorizationRecord(const XJSourceRef& source, const std::string& typeIdentifier, int64_t status,
                            bool requestedSharing, bool requestedReading);
// `count` quantity samples of one value, one every `stepSeconds` from
// `start`, read by anchored queries; each batch is made when it is asked
// for, so a series of millions costs no memory. Not counted by objectCount.
void addSyntheticQuantitySeries(const std::string& typeIdentifier, int64_t count, KQDate start, double stepSeconds, double value,
                                const XJUnitRef& unit);
void setCloudSyncStatus(const XJCloudSyncStatus& status);
// The daemon's diagnostics text (reset to a summary of the store's contents).
void setDiagnosticsText(std::optional<std::string> text);
// The cloud description text (reset to none: answered as an empty text).
void setCloudDescription(std::optional<std::string> text);
// What the condenser answers (reset to empty collections).
void setCondensedWorkouts(const XJCodableCondensedWorkoutCollection& condensed, const XJCodableCondensedWorkoutCollection& condensable);
size_t objectCount();

// ---- scripting, reset between tests to answering at once
void setCallAnswer(XJStoreCall call, XJCallAnswer answer);
// Runs the held calls of that kind, in order.
void releaseHeld(XJStoreCall call);
size_t heldCount(XJStoreCall call);
// The next call of that kind fails with `error` and changes nothing.
void failNext(XJStoreCall call, KQErrorRef error);
KQErrorRef databaseInaccessibleError();
KQErrorRef protectedDataError();
// The identity status and order writes are checked against; none: the
// process's own (allowed). An identity other than the health app's is refused.
void setCallerBundleIdentifier(std::optional<std::string> bundleIdentifier);

// Runs the anchored query's handler (the update handler when `update` and
// it has one) with the batch, on the query's own queue, unless the query is
// stopped by then. With setCallAnswer(Query, Never) a test scripts every batch.
void deliverAnchoredBatch(const std::shared_ptr<XJAnchoredObjectQuery>& query, std::vector<XJSampleRef> samples,
                          std::vector<XJDeletedObject> deleted, KQErrorRef error, bool update = true);

// ---- journals
// Class names of the queries run and stopped, in order.
std::vector<std::string> queriesRun();
std::vector<std::string> queriesStopped();
// The type identifiers the store's change observers watch, one per observer.
std::vector<std::string> observedTypes();
// The UUIDs of every committed save.
std::vector<std::vector<KQUUID>> saves();
std::vector<XJDeletionRecord> deletions();
std::vector<XJStatusWrite> statusWrites();
// (type identifier, bundle identifiers in order).
std::vector<std::pair<std::string, std::vector<std::string>>> orderWrites();
// (key, value) of every defaults and daemon-preference write.
std::vector<std::pair<std::string, KQValue>> defaultsWrites();
}  // namespace XJHealthStoreTesting
