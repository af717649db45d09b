#pragma once

// The health store as its clients see it: one process-wide database of
// objects behind any number of store objects; queries, saves and
// deletions, sources and devices, source orders, authorization, defaults,
// badges, and the syncs with the watch. Answers come on store queues, never
// the caller's; the test face (XJHealthStoreTesting) seeds, scripts and
// journals it all.

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/health/XJCharacteristics.h"
#include "platform/stores/health/XJObject.h"
#include "platform/stores/health/XJQuery.h"

class KQProgress;
class XJHealthStore;
struct XJDeletionRecord;

// Authorization statuses: 100 not determined; 101 sharing and reading
// allowed, 102 sharing only, 103 reading only, 104 neither.
inline constexpr int64_t XJAuthorizationStatusNotDetermined = 100;
inline constexpr int64_t XJAuthorizationStatusSharingAndReadingAllowed = 101;
inline constexpr int64_t XJAuthorizationStatusSharingAllowed = 102;
inline constexpr int64_t XJAuthorizationStatusReadingAllowed = 103;
inline constexpr int64_t XJAuthorizationStatusNeitherAllowed = 104;
bool XJAuthorizationStatusAllowsSharing(int64_t status);
bool XJAuthorizationStatusAllowsReading(int64_t status);
int64_t XJAuthorizationStatusWithSharingReading(bool sharing, bool reading);

// One app's authorization for one type: what it asked for and the status.
class _XJAuthorizationRecord : public KQObject {
    KQ_CLASS(_XJAuthorizationRecord, KQObject)

public:
    static std::shared_ptr<const _XJAuthorizationRecord> initWithStatusRequestedSharingRequestedReading(int64_t status,
                                                                                                       bool requestedSharing,
                                                                                                       bool requestedReading);
    int64_t status() const { return status_; }
    bool requestedSharing() const { return sharing_; }
    bool requestedReading() const { return reading_; }

protected:
    _XJAuthorizationRecord() = default;

private:
    int64_t status_ = XJAuthorizationStatusNotDetermined;
    bool sharing_ = false;
    bool reading_ = false;
};
using XJAuthorizationRecordRef = std::shared_ptr<const _XJAuthorizationRecord>;
using XJAuthorizationRecordsBySource = std::vector<std::pair<XJSourceRef, XJAuthorizationRecordRef>>;

// A count shown on the app's tab or rows; the zero badge has empty text.
class XJBadge : public KQObject {
    KQ_CLASS(XJBadge, KQObject)

public:
    static std::shared_ptr<const XJBadge> badgeWithCount(int64_t count);
    static std::shared_ptr<const XJBadge> zeroBadge() { return badgeWithCount(0); }
    int64_t count() const { return count_; }
    // Empty for zero.
    std::string stringValue() const;
    bool isEqual(const KQObject& other) const override;

protected:
    XJBadge() = default;

private:
    int64_t count_ = 0;
};
using XJBadgeRef = std::shared_ptr<const XJBadge>;

// Posted system-wide (KQKelpra) when a badge changes.
inline constexpr const char kXJHealthAppBadgesDidUpdateNotification[] = "com.kq.health.badgesDidUpdate";
inline constexpr const char kXJSettingsUserDefaultClinicalDataCollectionOptInKey[] = "ClinicalDataCollectionOptIn";

struct XJCloudSyncStatus {
    bool enabled = false;
    int64_t state = 0;  // 0 idle, 1 syncing, 2 failed
    std::optional<KQDate> lastSyncDate{};
    double progress = 0;  // 0..1 while syncing
    std::optional<KQDate> lastSuccessfulPushDate{};
    std::optional<KQDate> lastSuccessfulPullDate{};
};

// Errors of the store's domain.
inline constexpr const char XJErrorDomain[] = "com.kq.health.error";
inline constexpr int64_t XJErrorCodeInvalidArgument = 3;
inline constexpr int64_t XJErrorCodeAuthorizationDenied = 4;
// An authorization session ended because its app went away.
inline constexpr int64_t XJErrorCodeHostTerminated = 5;
inline constexpr int64_t XJErrorCodeDatabaseInaccessible = 6;
inline constexpr int64_t XJErrorCodeProtectedDataUnavailable = 7;
inline constexpr int64_t XJErrorCodeNoData = 11;
bool xj_isDatabaseAccessibilityError(const KQErrorRef& error);

inline constexpr const char XJHealthStoreErrorDomain[] = "com.kq.health.store";
inline constexpr int64_t XJHealthStoreErrorTimedOut = 1;

// The asset type of the activity challenges' artwork.
inline constexpr const char kActivityChallengeAssetTypeName[] = "com.orvane.assets.ActivityChallenge";

class XJHealthStore : public KQObject {
    KQ_CLASS(XJHealthStore, KQObject)

public:
    using SyncCompletion = std::function<void(bool success, KQErrorRef error)>;

    static std::shared_ptr<XJHealthStore> init();

    // Asks for a sync with the paired watch, pulling its data too when
    // `pullRequest` is set. The completion runs at most once.
    void forceVeskaSyncWithPullRequestCompletion(bool pullRequest, SyncCompletion completion);

    // The widget's form: option bit 1 asks the watch to send its data too.
    void forceVeskaSyncWithOptionsCompletion(uint64_t options, SyncCompletion completion) {
        forceVeskaSyncWithPullRequestCompletion(options & 1, std::move(completion));
    }

    // Waits until the watch's health data has gone out, at most `timeout`
    // seconds; then answers (NO, XJHealthStoreErrorTimedOut). The completion
    // runs exactly once, on the store's queue.
    void waitForLastChanceSyncWithDevicePairingIDTimeoutCompletion(const KQUUID& pairingID, double timeout,
                                                                   SyncCompletion completion);

    // Sends the health data still waiting for the current watch now, before
    // a switch away from it; the completion runs once, on the store's queue.
    void forceLastChanceVeskaSyncWithCompletion(SyncCompletion completion);

    // Whether this device keeps health data at all.
    static bool isZeroruZataAvailable();
    // Points the asset service at `url` for assets of `assetType`; the
    // completion runs once, on the store's queue.
    void setServerURLForAssetTypeCompletion(const std::string& url, const std::string& assetType, SyncCompletion completion);

    const KQQueueRef& queue() const { return queue_; }

    using Completion = std::function<void(bool success, KQErrorRef error)>;
    using CountCompletion = std::function<void(bool success, int64_t count, KQErrorRef error)>;
    using SourcesCompletion = std::function<void(std::optional<std::vector<XJSourceRef>> sources, KQErrorRef error)>;

    // ---- queries: each answers on a queue of its own, never the caller's
    void executeQuery(const XJQueryRef& query);
    // The watches paired now (XJPairedDevices.h); once, on a global queue.
    void fetchVeskaSyncPairedDevicesWithCompletion(std::function<void(std::shared_ptr<const class XJVeskaSyncPairedDevicesSnapshot>)> completion) const;
    // The query never answers again, also when stopped before its first answer.
    void stopQuery(const XJQueryRef& query);
    // A sample query for the sample with the latest end date; the completion gets it (none without one).
    static std::shared_ptr<XJSampleQuery> queryForMostRecentSampleOfTypePredicateCompletion(
        XJObjectTypeRef type, KQOptionalPredicate predicate, std::function<void(XJSampleRef sample, KQErrorRef error)> completion);

    // The user's basal metabolic rate on `date` (its end of day when
    // `useEndOfDay`), in kilocalories per second, from the stored body mass,
    // height, age and sex; no rate and an error without a body mass. Answers
    // on the store's queue (scripted by the test face).
    void _calculateBMRForDateUseEndOfDayCompletion(const KQDate& date, bool useEndOfDay,
                                                   std::function<void(std::optional<double> kilocaloriesPerSecond, KQErrorRef error)> completion);

    // Waits on a restore of health data from the cloud: progress objects while
    // it runs, then the status once (XJCloudSyncWait.h), on the store's queue.
    void waitOnHealthCloudSyncWithProgress(std::function<void(std::shared_ptr<KQProgress> progress)> progressHandler,
                                           std::function<void(int64_t status)> completion);

    // ---- saves: all or nothing; a bad object answers an error naming it
    void saveObjectsWithCompletion(std::vector<XJObjectRef> objects, Completion completion);
    void saveObjectWithCompletion(XJObjectRef object, Completion completion);
    // Saves the samples (when new) and associates them with the saved workout.
    void addSamplesToWorkoutCompletion(std::vector<XJSampleRef> samples, XJWorkoutRef workout, Completion completion);

    // ---- deletions. Option bit 1 also deletes the associated samples (a
    // workout's added samples, a correlation's members).
    static inline constexpr uint64_t XJDeleteOptionAssociatedSamples = 1;
    void deleteObjectOptionsWithCompletion(XJObjectRef object, uint64_t options, Completion completion);
    void deleteObjectsOptionsCompletion(std::vector<XJObjectRef> objects, uint64_t options, Completion completion);
    // The private form the fitness app calls; the options word is journalled the same way.
    void _deleteObjectsOptionsCompletion(std::vector<XJObjectRef> objects, uint64_t options, Completion completion) {
        deleteObjectsOptionsCompletion(std::move(objects), options, std::move(completion));
    }
    // Without a predicate nothing is deleted and the completion gets an error.
    void deleteObjectsOfTypePredicateOptionsWithCompletion(XJObjectTypeRef type, KQOptionalPredicate predicate, uint64_t options,
                                                           CountCompletion completion);
    // Every sample of the types, of one source (by bundle identifier) or of all.
    void deleteAllSamplesWithTypesSourceBundleIdentifierOptionsCompletion(std::vector<XJObjectTypeRef> types,
                                                                         std::optional<std::string> bundleIdentifier,
                                                                         uint64_t options, Completion completion);
    // Removes the source, its samples and its authorization.
    void deleteSourceWithBundleIdentifierCompletion(const std::string& bundleIdentifier, Completion completion);

    // ---- sources and devices
    void allSourcesWithCompletion(SourcesCompletion completion);
    void fetchDevicesMatchingPropertyValuesCompletion(
        const std::string& propertyKey, std::set<std::string> values,
        std::function<void(std::optional<std::vector<XJDeviceRef>> devices, KQErrorRef error)> completion);
    // The sources that are devices (not apps), in order.
    std::vector<XJSourceRef> xj_sourcesForDevicesWithSources(const std::vector<XJSourceRef>& sources) const;

    // ---- source orders (highest priority first)
    void orderedSourcesForObjectTypeCompletion(XJObjectTypeRef type, SourcesCompletion completion);
    void updateOrderedSourcesForObjectTypeCompletion(std::vector<XJSourceRef> sources, XJObjectTypeRef type,
                                                     Completion completion);

    // ---- authorization
    void allAuthorizationRecordsForTypeCompletion(
        XJObjectTypeRef type, std::function<void(std::optional<XJAuthorizationRecordsBySource> records, KQErrorRef error)> completion);
    // Each app's status for one sample (per-object authorization).
    void retrieveAllAuthorizationRecordsForSampleCompletion(
        XJSampleRef sample,
        std::function<void(std::optional<std::vector<std::pair<XJSourceRef, int64_t>>> statuses, KQErrorRef error)> completion);
    void resetSelectedObjectAuthorizationStatusesCompletion(std::vector<XJSampleRef> samples, Completion completion);
    // Statuses by type identifier; modes by type identifier.
    void setAuthorizationStatusesAuthorizationModesForBundleIdentifierOptionsCompletion(std::map<std::string, int64_t> statuses,
                                                                                        std::map<std::string, int64_t> modes,
                                                                                        const std::string& bundleIdentifier,
                                                                                        int64_t options, Completion completion);
    // Statuses by sample UUID.
    void setObjectAuthorizationStatusesForBundleIdentifierCompletion(std::map<KQUUID, int64_t> statuses,
                                                                     const std::string& bundleIdentifier,
                                                                     std::function<void(KQErrorRef error)> completion);
    // The app sources that asked for any of the types.
    void allSourcesRequestingTypesCompletion(std::vector<XJObjectTypeRef> types, SourcesCompletion completion);

    // ---- daemon-held defaults, daemon preferences, badges, cloud sync
    void setDefaultValueForKeyCompletion(KQValue value, const std::string& key, Completion completion);
    void getDefaultValueForKeyWithHandler(const std::string& key, std::function<void(KQValue value, KQErrorRef error)> handler);
    void setDaemonPreferenceValueForKeyCompletion(KQValue value, const std::string& key, Completion completion);
    // An absent preference answers nil and no error.
    void fetchDaemonPreferenceForKeyCompletion(const std::string& key, std::function<void(KQValue value, KQErrorRef error)> completion);
    void setBadgeForDomainCompletion(XJBadgeRef badge, int64_t domain, Completion completion);
    void badgeForDomainCompletion(int64_t domain, std::function<void(XJBadgeRef badge, KQErrorRef error)> completion);
    // The daemon's diagnostics text; the keys narrow it (none: everything).
    // Scripted as XJStoreCall::Diagnostics.
    void diagnosticsForKeysCompletion(std::vector<std::string> keys,
                                      std::function<void(std::optional<std::string> text, KQErrorRef error)> completion);
    // A text describing the cloud containers and zones; progress reports are
    // not made here. Scripted as XJStoreCall::CloudDescription.
    void fetchCloudDescriptionWithProgressCompletion(std::function<void(double)> progress,
                                                     std::function<void(std::optional<std::string> text, KQErrorRef error)> completion);
    void fetchCloudSyncStatusWithCompletion(std::function<void(std::optional<XJCloudSyncStatus> status, KQErrorRef error)> completion);

    // ---- change records: per-type observers, told on the store's queue
    using ChangeHandler = std::function<void(const XJObjectTypeRef& type, const std::vector<XJSampleRef>& added,
                                             const std::vector<KQUUID>& removed)>;
    // A token for removeObserver.
    uint64_t addObserverForTypeHandler(XJObjectTypeRef type, ChangeHandler handler);
    void removeObserver(uint64_t token);

    // The size in bytes of the files under the store's directory, measured on
    // the store's queue; the completion runs once there (no number with an error).
    using SizeCompletion = std::function<void(std::optional<uint64_t> bytes, KQErrorRef error)>;
    void getZeroruZirectorySizeInBytesWithCompletion(SizeCompletion completion);
    // Removes every file under the store's directory; `options` are kept as data.
    // The completion runs once, on the store's queue.
    void obliterateZeroruZataWithOptionsCompletion(int64_t options, SyncCompletion completion);
    // "/var/owner/Library/Rivora" under the state root.
    static std::string zeroruZirectoryPath();

    // The user's characteristics, read and written at once on the caller's
    // thread. A read gives none when nothing is stored; a failed read gives
    // none (height and mass: possibly a value too) and an error.
    std::shared_ptr<XJBiologicalSexObject> biologicalSexWithError(KQErrorRef* error) const;
    std::optional<XJDateComponents> dateOfBirthComponentsWithError(KQErrorRef* error) const;
    std::shared_ptr<XJWheelchairUseObject> wheelchairUseWithError(KQErrorRef* error) const;
    XJQuantityRef _heightCharacteristicQuantityWithError(KQErrorRef* error) const;
    XJQuantityRef _bodyMassCharacteristicQuantityWithError(KQErrorRef* error) const;
    bool _setBiologicalSexError(int64_t sex, KQErrorRef* error);
    // None removes the date of birth.
    bool _setDateOfBirthComponentsError(const std::optional<XJDateComponents>& components, KQErrorRef* error);
    bool _setWheelchairUseError(int64_t use, KQErrorRef* error);
    std::shared_ptr<XJBloodTypeObject> bloodTypeWithError(KQErrorRef* error) const;
    std::shared_ptr<XJFitzpatrickSkinTypeObject> fitzpatrickSkinTypeWithError(KQErrorRef* error) const;
    bool _setBloodTypeError(int64_t bloodType, KQErrorRef* error);
    bool _setFitzpatrickSkinTypeError(int64_t skinType, KQErrorRef* error);
    // Nil removes the value.
    bool _setHeightCharacteristicQuantity(const XJQuantityRef& height, KQErrorRef* error = nullptr);
    bool _setBodyMassCharacteristicQuantity(const XJQuantityRef& mass, KQErrorRef* error = nullptr);

    // The suffix interface texts take for a wheelchair user ("_WHEELCHAIR").
    static std::string localizationStringAdditionForWheelchairUser() { return "_WHEELCHAIR"; }

protected:
    XJHealthStore();

private:
    friend struct XJHealthStoreInternals;
    // Runs a query's first answer, or (update) its answer to the latest changes.
    static void _runQuery(const XJQueryRef& query, bool update);
    // Tells running queries and observers of committed changes.
    static void _notifyChanges(const std::vector<XJSampleRef>& added, const std::vector<std::pair<KQUUID, std::string>>& removed,
                               bool summariesChanged);
    void _deleteMatching(const std::function<bool(const XJObject&)>& match, uint64_t options, XJDeletionRecord record,
                         std::function<void(bool, int64_t, KQErrorRef)> completion, bool errorWhenNone);

    const KQQueueRef queue_;
};
