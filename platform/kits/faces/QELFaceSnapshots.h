#pragma once
// What the face daemon's snapshot work stands on in the watch-face and
// complication frameworks: the context a snapshot is rendered under, the
// snapshotter that renders a face into a small image, the mapped image cache
// other processes read snapshots from, the complication collection of the
// active watch, the debug switches and a few names.
//
// A snapshot image is a KQBitmap (premultiplied ARGB); the cache keeps one
// bitmap file per key ("<QELCacheDirectory()>/Snapshots/<hex of key>.kqbm"),
// readable memory-mapped by any process (KQBitmapFile.h).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/core/KQWeakContainers.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBitmapStore.h"
#include "platform/kits/faces/QELFace.h"

using QELSnapshotImage = std::shared_ptr<const KQBitmap>;

// "<home>/Caches": the framework's cache folder, shared with other processes.
std::string QELCacheDirectory();

// Option keys of a snapshot request (booleans).
extern const char* const QELSnapshotUIOnlyKey;            // "QELSnapshotUIOnlyKey"
extern const char* const QELSnapshotUnadornedContentKey;  // "QELSnapshotUnadornedContentKey"

// Posted (in process) when cached complication images should be dropped.
extern const char* const ZLVClearCacheRequestNotification;  // "ZLVClearCacheRequestNotification"
// Posted system-wide after a snapshot file was replaced or removed; the key is not carried.
extern const char* const QELSnapshotCacheChangedKelpraNotification;  // "com.orvane.veskatimekit.snapshots-changed"

// Switches of the face domain: "DebugDisableSnapshotting",
// "DebugWriteSnapshotsToDiskAsPNGs", "DebugRegenerateAllSnapshots".
bool QELDebugDisableSnapshotting();
bool QELDebugWriteSnapshotsToDiskAsPNGs();
bool QELDebugRegenerateAllSnapshots();

// What a stored snapshot was rendered under. Locations and monograms are
// plain texts (none when unknown).
class QELFaceSnapshotContext : public KQObject, public KQSecureCoding {
    KQ_CLASS(QELFaceSnapshotContext, KQObject)
public:
    static std::shared_ptr<QELFaceSnapshotContext> init();
    static std::shared_ptr<QELFaceSnapshotContext> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    KQDate date;
    std::string calendar;
    std::optional<std::string> location;
    std::optional<std::string> monogram;
    std::string locale;
    bool uses24hTime = false;
    std::string buildVersion;
    std::string tzVersion;
    bool enhanceTextLegibilityEnabled = false;
    std::string lunarCalendarLocaleID;

    void setDate(KQDate v) { date = v; }
    void setCalendar(std::string v) { calendar = std::move(v); }
    void setLocation(std::optional<std::string> v) { location = std::move(v); }
    void setMonogram(std::optional<std::string> v) { monogram = std::move(v); }
    void setLocale(std::string v) { locale = std::move(v); }
    void setUses24hTime(bool v) { uses24hTime = v; }
    void setBuildVersion(std::string v) { buildVersion = std::move(v); }
    void setTzVersion(std::string v) { tzVersion = std::move(v); }
    void setEnhanceTextLegibilityEnabled(bool v) { enhanceTextLegibilityEnabled = v; }
    void setLunarCalendarLocaleID(std::string v) { lunarCalendarLocaleID = std::move(v); }

    bool localeMatchesContext(const QELFaceSnapshotContext& other) const { return locale == other.locale; }
    bool buildVersionMatchesContext(const QELFaceSnapshotContext& other) const {
        return buildVersion == other.buildVersion;
    }
    // The calendar day of `date` in UTC, which the daily snapshot follows.
    int64_t dayNumber() const;

    bool isEqual(const KQObject& other) const override;
    std::string description() const override;

protected:
    QELFaceSnapshotContext() = default;
};

// The current values the context is made of.
std::string QELCurrentCalendarIdentifier();  // "gregorian"
bool QELLocaleIs24HourMode();                // the face domain's "Uses24HourTime", else the locale's region
std::string QELLunarCalendarLocaleID();      // "zh_CN" for Chinese languages, "" otherwise
std::string QELTimeZoneDataVersion();        // the face domain's "TimeZoneDataVersion", else "unknown"
bool QELEnhanceTextLegibilityEnabled();      // the face domain's "EnhanceTextLegibility"

// Remote complications (type 31) are the complications another app supplies;
// their identifier is "remote:" and the app's client identifier.
inline constexpr uint64_t QELComplicationTypeRemote = 31;
struct QELRemoteComplication {
    static std::shared_ptr<QELComplication> complicationWithClientIdentifier(const std::string& clientIdentifier);
    // The client identifier of a remote complication; none for any other.
    static std::optional<std::string> clientIdentifier(const std::shared_ptr<QELComplication>& complication);
};

// The complications of one watch's apps as the framework sees them: loaded
// once from the phone's complication store, then kept current.
class QELComplicationCollection;
class QELComplicationCollectionObserver {
public:
    virtual ~QELComplicationCollectionObserver() = default;
    virtual void complicationCollectionDidLoad(const std::shared_ptr<QELComplicationCollection>& collection) = 0;
    virtual void complicationCollectionDidUpdateSampleTemplateForClient(
        const std::shared_ptr<QELComplicationCollection>& collection, const std::string& clientIdentifier) = 0;
};

class QELComplicationCollection : public KQObject {
    KQ_CLASS(QELComplicationCollection, KQObject)
public:
    const std::optional<KQUUID>& deviceUUID() const { return deviceUUID_; }
    bool hasLoaded() const;
    bool hasSampleDataForClient(const std::string& clientIdentifier) const;
    // Held weakly; told on the collection's own queue.
    void addObserver(const std::shared_ptr<QELComplicationCollectionObserver>& observer);
    void removeObserver(const std::shared_ptr<QELComplicationCollectionObserver>& observer);

    // What feeds it (the owner of the complication stores): the full set of
    // clients with sample data, then each client whose template changed.
    void _loadWithClients(std::set<std::string> clients);
    void _updateSampleTemplateForClient(const std::string& clientIdentifier);
    void _removeClient(const std::string& clientIdentifier);

protected:
    explicit QELComplicationCollection(std::optional<KQUUID> deviceUUID);

private:
    friend class QELCompanionComplicationCollectionManager;
    std::shared_ptr<QELComplicationCollection> self();
    void tell(std::function<void(QELComplicationCollectionObserver&, const std::shared_ptr<QELComplicationCollection>&)> call);

    std::optional<KQUUID> deviceUUID_;
    KQQueueRef queue_;
    mutable std::mutex mutex_;
    bool loaded_ = false;
    std::set<std::string> clients_;
    KQWeakSet<QELComplicationCollectionObserver> observers_;
};

class QELCompanionComplicationCollectionManager {
public:
    // One collection per watch, made on first request and then fed.
    static std::shared_ptr<QELComplicationCollection> sharedComplicationCollectionForDevice(
        const std::optional<KQUUID>& deviceUUID);
    // Who feeds a new collection; set once by the process that owns the stores.
    using Feeder = std::function<void(const std::shared_ptr<QELComplicationCollection>& collection)>;
    static void setFeeder(Feeder feeder);
};

// The shared rendering context's device (none between batches).
class QELFaceViewRenderingContext {
public:
    static QELFaceViewRenderingContext& sharedRenderingContext();
    void setDevice(std::shared_ptr<ZLVDevice> device);
    std::shared_ptr<ZLVDevice> device() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<ZLVDevice> device_;
};

// Renders a face into a small image with cairo: the style's colour, one mark
// per complication slot, grey for a remote complication whose app has no
// sample data yet (the blank flag). The unadorned option leaves the marks out.
class QELFaceSnapshotter : public KQObject {
    KQ_CLASS(QELFaceSnapshotter, KQObject)
public:
    static std::shared_ptr<QELFaceSnapshotter> init();
    static constexpr uint32_t kWidth = 68, kHeight = 84;
    using Completion = std::function<void(bool blankComplications, QELSnapshotImage image)>;
    // The completion runs on the caller's thread, or on a global queue after
    // the latency when one is set.
    void provideSnapshotOfFace(const std::shared_ptr<QELFace>& face, const KQDictionary& options,
                               Completion completion);
    // The performance hook's view: the face's drawing, unused.
    std::shared_ptr<const KQBitmap> viewControllerForFaceWithOptions(const std::shared_ptr<QELFace>& face,
                                                                     const KQDictionary& options);

    // Test face: every rendering of the process takes this long (virtual
    // time); a face of a style in the failing set gives no image.
    static void setLatencyForTesting(double seconds);
    static void setFailingStylesForTesting(std::set<int64_t> styles);
    // Styles of the faces rendered in this process, in order (unadorned ones as the negative style).
    static std::vector<int64_t> renderedStylesForTesting();

protected:
    QELFaceSnapshotter() = default;
};

// PNG bytes of an image (cairo with libpng); empty on failure.
KQData QELSnapshotImagePNGData(const KQBitmap& image);

// Snapshot images by key in the shared cache folder. Writes and removals run
// on a concurrent queue and report on it; reads are synchronous.
class QELMappedImageCache : public KQObject {
    KQ_CLASS(QELMappedImageCache, KQObject)
public:
    static std::shared_ptr<QELMappedImageCache> initWithDirectory(std::string directory);
    // Keys longer than this are refused (the file name holds the key).
    static constexpr size_t kMaxKeyLength = 120;
    void setImageForKeyWithCompletion(QELSnapshotImage image, const std::string& key,
                                      std::function<void(QELSnapshotImage stored)> completion);
    void removeImageForKeyWithCompletion(const std::string& key, std::function<void()> completion);
    std::vector<std::string> allKeys() const;
    QELSnapshotImage imageForKey(const std::string& key) const;
    // Tells other processes that the key's file changed.
    void _noteExternalChangeForKey(const std::string& key);
    // The file that holds the key; none for a key that cannot name one.
    std::optional<std::string> pathForKey(const std::string& key) const;

    // Test face: each write takes this long (virtual time); the most writes
    // that were in flight at once.
    void setWriteLatencyForTesting(double seconds);
    int maxWritesInFlightForTesting() const;

protected:
    explicit QELMappedImageCache(std::string directory) : directory_(std::move(directory)) {}

private:
    std::string directory_;
    mutable std::mutex mutex_;
    double writeLatency_ = 0;
    int inFlight_ = 0;
    int maxInFlight_ = 0;
};

// The snapshot cache of this root (made on first use).
std::shared_ptr<QELMappedImageCache> QELSnapshotMappedImageCache();

// One measurement of memory use around a piece of work; logs its label and
// the process's resident size when asked.
class QELMemoryPressureInfoInterval {
public:
    explicit QELMemoryPressureInfoInterval(std::string label);
    void logCurrentInterval() const;

private:
    std::string label_;
    uint64_t startResident_;
};
