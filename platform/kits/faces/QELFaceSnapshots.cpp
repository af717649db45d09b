/*
 * Renders watch faces into small bitmaps, stores them as files by key and supplies the facts that
 * decide whether a stored one still holds. A face derives the key from its own content and
 * compares the context stored with a snapshot against the current one. The snapshotter draws the
 * face with cairo, asks the watch's complication collection which remote complications have sample
 * data, and hands the image and a blank flag to a completion. The mapped cache writes, removes and
 * lists the files, while telling other processes of a change is a separate call. Collections,
 * caches and test settings are shared between callers under mutexes, which are released before
 * observers and completions run.
 */
#include "platform/kits/faces/QELFaceSnapshots.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>

#include "platform/core/KQShared.h"
#include "platform/fs/KQBitmapFile.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/notify/KQKelpra.h"
#include "platform/plist/KQJSON.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/security/KQCrypto.h"

KQ_REGISTER_SECURE_CODING(QELFaceSnapshotContext)
KQ_REGISTER_CLASS(QELFaceSnapshotter)

const char* const QELSnapshotUIOnlyKey = "QELSnapshotUIOnlyKey";
const char* const QELSnapshotUnadornedContentKey = "QELSnapshotUnadornedContentKey";
const char* const ZLVClearCacheRequestNotification = "ZLVClearCacheRequestNotification";
const char* const QELSnapshotCacheChangedKelpraNotification = "com.orvane.veskatimekit.snapshots-changed";

namespace {

// The one style for which wantsUnadornedSnapshot answers true, so the one that asks for a second
// image under the "-unadorned" key.
constexpr int64_t kPhotosFaceStyle = 22;

bool faceSwitch(const char* key) { return KQPreferences::sharedInstance()->boolForKey(QELFacePreferencesDomain, key); }

// Turns a cache file's hex stem back into its key: "6b31" gives 6*16+11 = 107 'k' and 3*16+1 = 49
// '1', so "k1". Odd lengths, capital digits and other characters give none. Empty text gives an
// empty string, not none, which allKeys filters out itself.
std::optional<std::string> unhex(std::string_view text) {
    if (text.size() % 2) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < text.size(); i += 2) {
        auto nibble = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            return -1;
        };
        int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

}  // namespace

std::string QELCacheDirectory() { return KQUserCachesDirectory() + "/com.orvane.veskatimekit"; }

bool QELDebugDisableSnapshotting() { return faceSwitch("DebugDisableSnapshotting"); }
bool QELDebugWriteSnapshotsToDiskAsPNGs() { return faceSwitch("DebugWriteSnapshotsToDiskAsPNGs"); }
bool QELDebugRegenerateAllSnapshots() { return faceSwitch("DebugRegenerateAllSnapshots"); }

// ---- context ----------------------------------------------------------------------------------

std::shared_ptr<QELFaceSnapshotContext> QELFaceSnapshotContext::init() {
    return std::shared_ptr<QELFaceSnapshotContext>(new QELFaceSnapshotContext());
}

// The key names and value kinds here must stay in step with encodeWithCoder, or contexts stored
// earlier lose fields when read back. A field and its key can differ: enhanceTextLegibilityEnabled
// is stored as "enhanceTextLegibility".
std::shared_ptr<QELFaceSnapshotContext> QELFaceSnapshotContext::initWithCoder(KQCoder& coder) {
    auto context = init();
    auto text = [&](const char* key) { return coder.decodeObjectOfClassForKey(KQValueClasses::string(), key); };
    context->date = KQDate(coder.decodeDoubleForKey("date"));
    context->calendar = text("calendar").stringValue();
    // Location and monogram stay unset unless a string is present, so "unknown" survives a round
    // trip as none and doesn't turn into empty text, which would compare as different in the
    // staleness check.
    if (auto v = text("location"); v.isString()) context->location = v.stringValue();
    if (auto v = text("monogram"); v.isString()) context->monogram = v.stringValue();
    context->locale = text("locale").stringValue();
    context->uses24hTime = coder.decodeBoolForKey("uses24hTime");
    context->buildVersion = text("buildVersion").stringValue();
    context->tzVersion = text("tzVersion").stringValue();
    context->enhanceTextLegibilityEnabled = coder.decodeBoolForKey("enhanceTextLegibility");
    context->lunarCalendarLocaleID = text("lunarCalendarLocaleID").stringValue();
    return context;
}

void QELFaceSnapshotContext::encodeWithCoder(KQCoder& coder) const {
    coder.encodeDoubleForKey(date.timeIntervalSinceReferenceDate(), "date");
    coder.encodeObjectForKey(calendar, "calendar");
    if (location) coder.encodeObjectForKey(*location, "location");
    if (monogram) coder.encodeObjectForKey(*monogram, "monogram");
    coder.encodeObjectForKey(locale, "locale");
    coder.encodeBoolForKey(uses24hTime, "uses24hTime");
    coder.encodeObjectForKey(buildVersion, "buildVersion");
    coder.encodeObjectForKey(tzVersion, "tzVersion");
    coder.encodeBoolForKey(enhanceTextLegibilityEnabled, "enhanceTextLegibility");
    coder.encodeObjectForKey(lunarCalendarLocaleID, "lunarCalendarLocaleID");
}

// Counts whole days since 1970 by truncation: 172799 s is still day 1 and 172800 s is day 2. The
// staleness check compares these numbers, so two moments on one UTC day count as the same.
int64_t QELFaceSnapshotContext::dayNumber() const {
    const double seconds = date.timeIntervalSince1970();
    return static_cast<int64_t>(seconds >= 0 ? seconds / 86400 : seconds / 86400 - 1);
}

// Stricter than the staleness check: the exact date must match here, not just the day. Contexts
// made an hour apart on one day are unequal, yet neither is stale relative to the other.
bool QELFaceSnapshotContext::isEqual(const KQObject& other) const {
    auto* o = kq::as<QELFaceSnapshotContext>(&other);
    return o && o->date == date && o->calendar == calendar && o->location == location && o->monogram == monogram &&
           o->locale == locale && o->uses24hTime == uses24hTime && o->buildVersion == buildVersion &&
           o->tzVersion == tzVersion && o->enhanceTextLegibilityEnabled == enhanceTextLegibilityEnabled &&
           o->lunarCalendarLocaleID == lunarCalendarLocaleID;
}

std::string QELFaceSnapshotContext::description() const {
    return "<QELFaceSnapshotContext day " + std::to_string(dayNumber()) + " " + locale + " " + buildVersion + ">";
}

std::string QELCurrentCalendarIdentifier() { return "gregorian"; }

// The stored setting wins only when it exists and is a boolean; a value of another type falls
// through to the region. There, five countries give 12-hour time, and any other code, an empty one
// included, gives 24-hour time.
bool QELLocaleIs24HourMode() {
    bool exists = false;
    KQValue set = KQPreferences::sharedInstance()->valueForKey(QELFacePreferencesDomain, "Uses24HourTime", &exists);
    if (exists && set.isBool()) return set.boolValue();
    const std::string country = KQLocale::currentLocale()->countryCode();
    return !(country == "US" || country == "CA" || country == "AU" || country == "IN" || country == "PH");
}

std::string QELLunarCalendarLocaleID() {
    return KQLocale::currentLocale()->languageCode() == "zh" ? "zh_CN" : "";
}

// The fallback is an ordinary value for comparison: a snapshot stored under "unknown" becomes
// stale as soon as a real version is set.
std::string QELTimeZoneDataVersion() {
    return KQPreferences::sharedInstance()->stringForKey(QELFacePreferencesDomain, "TimeZoneDataVersion").value_or("unknown");
}

bool QELEnhanceTextLegibilityEnabled() { return faceSwitch("EnhanceTextLegibility"); }

// ---- the face's snapshot facts ----------------------------------------------------------------

std::string QELFace::dailySnapshotKey() const {
    // The key is a digest of the face's JSON, a '|' and its resource folder, so a change in either
    // leads to a new key and the old file is no longer found under it. If the JSON can't be made,
    // only the folder and the style distinguish faces.
    KQData text = KQJSON::dataWithValue(JSONObjectRepresentation()).value_or(KQData{});
    text.push_back('|');
    const std::string folder = resourceDirectory_.value_or("");
    text.insert(text.end(), folder.begin(), folder.end());
    KQData digest = KQCrypto::digest(KQDigestAlgorithm::SHA256, text);
    // Half of the 32 digest bytes are kept, which makes 32 hex digits. A style 22 key is then 8 +
    // 32 = 40 characters, or 50 with "-unadorned", well inside the cache's kMaxKeyLength.
    digest.resize(16);
    return "face-" + std::to_string(faceStyle_) + "-" + KQDataHexString(digest);
}

std::string QELFace::unadornedSnapshotKey() const { return dailySnapshotKey() + "-unadorned"; }

bool QELFace::wantsUnadornedSnapshot() const { return faceStyle_ == kPhotosFaceStyle; }

// One differing field is enough to make the stored snapshot stale. A field added to the context
// has to be added here too, as well as to isEqual and the coder methods, or a change in it won't
// cause a new rendering.
bool QELFace::snapshotContextIsStaleRelativeToContext(const QELFaceSnapshotContext& stored,
                                                      const QELFaceSnapshotContext& current) const {
    return stored.dayNumber() != current.dayNumber() || stored.calendar != current.calendar ||
           stored.location != current.location || stored.monogram != current.monogram ||
           !stored.localeMatchesContext(current) || stored.uses24hTime != current.uses24hTime ||
           !stored.buildVersionMatchesContext(current) || stored.tzVersion != current.tzVersion ||
           stored.enhanceTextLegibilityEnabled != current.enhanceTextLegibilityEnabled ||
           stored.lunarCalendarLocaleID != current.lunarCalendarLocaleID;
}

// The device isn't compared, so equal faces made for two watches are equivalent. Once the styles
// match, both configurations are dereferenced and must be present.
bool QELFace::isEquivalentToFace(const QELFace& other) const {
    return other.faceStyle_ == faceStyle_ && other.configuration_->isEqual(*configuration_) &&
           other.resourceDirectory_ == resourceDirectory_;
}

// ---- remote complications ---------------------------------------------------------------------

std::shared_ptr<QELComplication> QELRemoteComplication::complicationWithClientIdentifier(
    const std::string& clientIdentifier) {
    return QELComplication::complicationWithIdentifier("remote:" + clientIdentifier);
}

// Undoes complicationWithClientIdentifier: "remote:abc" gives "abc". Null is accepted, so render
// can pass the result of an empty slot straight in, and a tombstone gives none whatever its
// identifier says.
std::optional<std::string> QELRemoteComplication::clientIdentifier(const std::shared_ptr<QELComplication>& complication) {
    if (!complication || kq::as<QELComplicationTombstone>(complication.get())) return std::nullopt;
    const std::string& id = complication->identifier();
    // Searching backwards from position 0 tests for the prefix alone. The prefix is 7 characters
    // long, so an identifier of exactly that size names no client.
    if (id.rfind("remote:", 0) != 0 || id.size() == 7) return std::nullopt;
    return id.substr(7);
}

// ---- complication collection ------------------------------------------------------------------

QELComplicationCollection::QELComplicationCollection(std::optional<KQUUID> deviceUUID)
    : deviceUUID_(deviceUUID), queue_(KQQueue::serial("com.orvane.veskatimekit.complicationcollection")) {}

// Works only once a shared_ptr owns the collection, so nothing that calls it, tell included, may
// run from the constructor.
std::shared_ptr<QELComplicationCollection> QELComplicationCollection::self() {
    return std::static_pointer_cast<QELComplicationCollection>(shared_from_this());
}

bool QELComplicationCollection::hasLoaded() const {
    std::lock_guard lock(mutex_);
    return loaded_;
}

bool QELComplicationCollection::hasSampleDataForClient(const std::string& clientIdentifier) const {
    std::lock_guard lock(mutex_);
    return clients_.count(clientIdentifier) > 0;
}

void QELComplicationCollection::addObserver(const std::shared_ptr<QELComplicationCollectionObserver>& observer) {
    std::lock_guard lock(mutex_);
    observers_.add(observer);
}

void QELComplicationCollection::removeObserver(const std::shared_ptr<QELComplicationCollectionObserver>& observer) {
    std::lock_guard lock(mutex_);
    observers_.remove(observer);
}

// Takes mutex_ itself, and that mutex isn't recursive, so callers must have released it. The
// observers are copied under the lock and called later on the serial queue, which keeps
// announcements in the order they were queued. Each queued call holds its observer and the
// collection alive, and an observer removed after the copy still receives that call.
void QELComplicationCollection::tell(
    std::function<void(QELComplicationCollectionObserver&, const std::shared_ptr<QELComplicationCollection>&)> call) {
    std::vector<std::shared_ptr<QELComplicationCollectionObserver>> observers;
    {
        std::lock_guard lock(mutex_);
        observers = observers_.allObjects();
    }
    auto me = self();
    for (const auto& observer : observers) queue_->async([observer, me, call] { call(*observer, me); });
}

// Replaces the whole set rather than adding to it, so a client left out of a later load loses its
// sample data flag.
void QELComplicationCollection::_loadWithClients(std::set<std::string> clients) {
    {
        std::lock_guard lock(mutex_);
        clients_ = std::move(clients);
        loaded_ = true;
    }
    // The new state is in place before anyone is told, so an observer that asks hasLoaded from its
    // callback gets true.
    tell([](QELComplicationCollectionObserver& o, const auto& c) { o.complicationCollectionDidLoad(c); });
}

// Observers are told even when the client was already known, since its template may have changed.
// The collection isn't marked as loaded by this.
void QELComplicationCollection::_updateSampleTemplateForClient(const std::string& clientIdentifier) {
    {
        std::lock_guard lock(mutex_);
        clients_.insert(clientIdentifier);
    }
    tell([clientIdentifier](QELComplicationCollectionObserver& o, const auto& c) {
        o.complicationCollectionDidUpdateSampleTemplateForClient(c, clientIdentifier);
    });
}

// Silent, unlike the two methods above: observers hear nothing and see the change only when they
// next ask.
void QELComplicationCollection::_removeClient(const std::string& clientIdentifier) {
    std::lock_guard lock(mutex_);
    clients_.erase(clientIdentifier);
}

namespace {
struct CollectionManager {
    std::mutex mutex;
    // No UUID is a key of its own, so requests without a watch share one collection.
    std::map<std::optional<KQUUID>, std::shared_ptr<QELComplicationCollection>> collections;
    QELCompanionComplicationCollectionManager::Feeder feeder;
};
std::shared_ptr<CollectionManager> collectionManager() {
    return KQShared<CollectionManager>::get([] { return std::make_shared<CollectionManager>(); });
}
}  // namespace

std::shared_ptr<QELComplicationCollection> QELCompanionComplicationCollectionManager::sharedComplicationCollectionForDevice(
    const std::optional<KQUUID>& deviceUUID) {
    auto manager = collectionManager();
    std::shared_ptr<QELComplicationCollection> collection;
    Feeder feeder;
    {
        std::lock_guard lock(manager->mutex);
        // The slot is looked up and filled under one lock, so two threads asking for the same
        // watch can't create two collections.
        auto& slot = manager->collections[deviceUUID];
        if (slot) return slot;
        slot = std::shared_ptr<QELComplicationCollection>(new QELComplicationCollection(deviceUUID));
        collection = slot;
        feeder = manager->feeder;
    }
    // Called after the lock is released, so a feeder may call back into this manager without
    // deadlock. Another thread can therefore obtain the collection before it is fed; hasLoaded
    // tells the difference.
    if (feeder) feeder(collection);
    return collection;
}

// Reaches only collections created from now on. One that was requested earlier isn't fed again, so
// the feeder has to be set before the first request.
void QELCompanionComplicationCollectionManager::setFeeder(Feeder feeder) {
    auto manager = collectionManager();
    std::lock_guard lock(manager->mutex);
    manager->feeder = std::move(feeder);
}

// ---- rendering context ------------------------------------------------------------------------

QELFaceViewRenderingContext& QELFaceViewRenderingContext::sharedRenderingContext() {
    static QELFaceViewRenderingContext context;
    return context;
}

void QELFaceViewRenderingContext::setDevice(std::shared_ptr<ZLVDevice> device) {
    std::lock_guard lock(mutex_);
    device_ = std::move(device);
}

// Returns an owning pointer, so the device stays alive for the caller even if setDevice replaces
// it meanwhile.
std::shared_ptr<ZLVDevice> QELFaceViewRenderingContext::device() const {
    std::lock_guard lock(mutex_);
    return device_;
}

// ---- snapshotter ------------------------------------------------------------------------------

namespace {

// Shared by the snapshotters rather than held in each, so a test can set it without reaching the
// instance that does the rendering.
struct SnapshotterTesting {
    std::mutex mutex;
    double latency = 0;
    std::set<int64_t> failingStyles;
    std::vector<int64_t> rendered;
};
std::shared_ptr<SnapshotterTesting> snapshotterTesting() {
    return KQShared<SnapshotterTesting>::get([] { return std::make_shared<SnapshotterTesting>(); });
}

// A null image means that nothing was rendered; blank then stays false and says nothing about the
// complications.
struct Rendering {
    QELSnapshotImage image;
    bool blank = false;
};

// The style picks the hue; marks sit in a column, one per slot.
Rendering render(const std::shared_ptr<QELFace>& face, bool unadorned, const std::shared_ptr<QELComplicationCollection>& collection) {
    Rendering out;
    const int w = QELFaceSnapshotter::kWidth, h = QELFaceSnapshotter::kHeight;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // cairo reports failure through an error surface, not a null pointer, and that surface still
    // has to be destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return out;
    }
    cairo_t* cr = cairo_create(surface);
    // Multiplying by 37 spreads neighbouring styles over the range. Style 22 gives 814 % 256 = 46,
    // a hue of 0.18, so red is about 0.24 and blue about 0.76.
    const double hue = static_cast<double>((face->faceStyle() * 37) % 256) / 255.0;
    cairo_set_source_rgb(cr, 0.1 + 0.8 * hue, 0.3, 0.9 - 0.8 * hue);
    cairo_paint(cr);
    if (!unadorned) {
        int row = 0;
        face->enumerateComplicationSlotsWithBlock([&](const std::string& slot, bool&) {
            auto complication = face->complicationForSlot(slot);
            bool blank = false;
            // Only remote complications can be blank: they are when there is no collection or it
            // has no sample data for the client. Local complications and empty slots get a white
            // mark.
            if (auto client = QELRemoteComplication::clientIdentifier(complication))
                blank = !collection || !collection->hasSampleDataForClient(*client);
            // Accumulates over the slots, so a single blank complication flags the whole image.
            out.blank = out.blank || blank;
            if (blank)
                cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
            else
                cairo_set_source_rgb(cr, 1, 1, 1);
            // Centres lie 12 pixels apart from y = 10, so rows 0 to 5 (y = 10 to 70) fit into the
            // height of 84. A seventh mark at y = 82 is cut off by the lower edge, and later ones
            // fall outside the image.
            cairo_arc(cr, w / 2.0, 10 + 12.0 * row, 4, 0, 6.2832);
            cairo_fill(cr);
            ++row;
        });
    }
    cairo_destroy(cr);
    // Pending drawing has to reach memory before the pixels are read directly.
    cairo_surface_flush(surface);
    auto bitmap = std::make_shared<KQBitmap>();
    bitmap->width = static_cast<uint32_t>(w);
    bitmap->height = static_cast<uint32_t>(h);
    bitmap->opaque = true;
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    bitmap->pixels.resize(static_cast<size_t>(w) * h * 4);
    // Copied row by row because cairo's stride may be wider than the 68 * 4 = 272 bytes of a row,
    // while the bitmap is packed without padding. The data belongs to the surface, so this must
    // come before it is destroyed.
    for (int y = 0; y < h; ++y) std::memcpy(bitmap->pixels.data() + static_cast<size_t>(y) * w * 4, data + y * stride, w * 4);
    cairo_surface_destroy(surface);
    out.image = bitmap;
    return out;
}

}  // namespace

std::shared_ptr<QELFaceSnapshotter> QELFaceSnapshotter::init() {
    return std::shared_ptr<QELFaceSnapshotter>(new QELFaceSnapshotter());
}

// The completion is called in each case; a null face or a failing style gives a null image with
// blank false. Without a latency it runs before this method returns, so the caller mustn't hold a
// lock that the completion needs.
void QELFaceSnapshotter::provideSnapshotOfFace(const std::shared_ptr<QELFace>& face, const KQDictionary& options,
                                               Completion completion) {
    auto testing = snapshotterTesting();
    double latency = 0;
    bool fails = false;
    {
        std::lock_guard lock(testing->mutex);
        latency = testing->latency;
        fails = face && testing->failingStyles.count(face->faceStyle());
        KQValue flag = options.get(QELSnapshotUnadornedContentKey);
        // Recorded as a request, before drawing, so failing styles appear in the list too. An
        // unadorned style 22 is noted as -22.
        if (face) testing->rendered.push_back(flag.isBool() && flag.boolValue() ? -face->faceStyle() : face->faceStyle());
    }
    Rendering rendering;
    if (face && !fails) {
        KQValue unadorned = options.get(QELSnapshotUnadornedContentKey);
        // A face made for no particular watch shows the active watch's complications.
        std::optional<KQUUID> watch = face->device() ? face->device()->vxDeviceUUID() : std::nullopt;
        if (!watch) watch = ZLVDeviceUUIDForVXDevice(VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice());
        // The first request for a watch creates its collection and runs the feeder right here, on
        // the calling thread.
        auto collection = QELCompanionComplicationCollectionManager::sharedComplicationCollectionForDevice(watch);
        rendering = render(face, unadorned.isBool() && unadorned.boolValue(), collection);
    }
    if (latency <= 0) {
        completion(rendering.blank, rendering.image);
        return;
    }
    // The image was drawn before the wait, so it shows the face and the sample data as they were
    // at the request, not at delivery.
    KQQueue::global()->after(latency, [completion = std::move(completion), rendering] {
        completion(rendering.blank, rendering.image);
    });
}

std::shared_ptr<const KQBitmap> QELFaceSnapshotter::viewControllerForFaceWithOptions(const std::shared_ptr<QELFace>& face,
                                                                                     const KQDictionary&) {
    if (!face) return nullptr;
    // Without a collection, each remote complication is drawn grey; the blank flag is dropped.
    return render(face, false, nullptr).image;
}

void QELFaceSnapshotter::setLatencyForTesting(double seconds) {
    auto testing = snapshotterTesting();
    std::lock_guard lock(testing->mutex);
    testing->latency = seconds;
}

void QELFaceSnapshotter::setFailingStylesForTesting(std::set<int64_t> styles) {
    auto testing = snapshotterTesting();
    std::lock_guard lock(testing->mutex);
    testing->failingStyles = std::move(styles);
}

std::vector<int64_t> QELFaceSnapshotter::renderedStylesForTesting() {
    auto testing = snapshotterTesting();
    std::lock_guard lock(testing->mutex);
    return testing->rendered;
}

KQData QELSnapshotImagePNGData(const KQBitmap& image) {
    KQData out;
    // Requires packed pixels, 4 bytes each without row padding, because the copy below reads width
    // * 4 bytes for each row.
    if (image.width == 0 || image.height == 0 || image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4)
        return out;
    // cairo accepts only a stride that suits the format, so the rows are copied into a buffer laid
    // out its way. The surface uses that buffer without copying it, so the buffer must outlive the
    // surface.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(image.width));
    std::vector<unsigned char> buffer(static_cast<size_t>(stride) * image.height);
    for (uint32_t y = 0; y < image.height; ++y)
        std::memcpy(buffer.data() + static_cast<size_t>(y) * stride, image.pixels.data() + static_cast<size_t>(y) * image.width * 4,
                    image.width * 4);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(buffer.data(), CAIRO_FORMAT_ARGB32,
                                                                   static_cast<int>(image.width),
                                                                   static_cast<int>(image.height), stride);
    // Captures nothing, as cairo takes a plain function pointer; the output arrives through the
    // closure argument.
    auto write = [](void* closure, const unsigned char* data, unsigned int length) {
        auto* sink = static_cast<KQData*>(closure);
        sink->insert(sink->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    };
    // A failed write may already have delivered some bytes, so they are dropped and the caller
    // sees either a complete PNG or nothing.
    if (cairo_surface_write_to_png_stream(surface, write, &out) != CAIRO_STATUS_SUCCESS) out.clear();
    cairo_surface_destroy(surface);
    return out;
}

// ---- mapped image cache -----------------------------------------------------------------------

std::shared_ptr<QELMappedImageCache> QELMappedImageCache::initWithDirectory(std::string directory) {
    return std::shared_ptr<QELMappedImageCache>(new QELMappedImageCache(std::move(directory)));
}

// Hex lets a key hold bytes that a file name can't: "a/b" becomes "612f62.kqbm". It also doubles
// the length, so the longest key gives 240 + 5 = 245 characters, under the usual limit of 255 for
// a name.
std::optional<std::string> QELMappedImageCache::pathForKey(const std::string& key) const {
    if (key.empty() || key.size() > kMaxKeyLength) return std::nullopt;
    return directory_ + "/" + KQDataHexString(KQDataWithString(key)) + ".kqbm";
}

// The completion receives the image only if the file was written; a null image, a refused key or a
// failed write gives null. Writes run concurrently, so two calls for one key may finish in either
// order; start the second from the first one's completion if the order matters.
void QELMappedImageCache::setImageForKeyWithCompletion(QELSnapshotImage image, const std::string& key,
                                                       std::function<void(QELSnapshotImage stored)> completion) {
    auto me = std::static_pointer_cast<QELMappedImageCache>(shared_from_this());
    double latency = 0;
    {
        std::lock_guard lock(mutex_);
        latency = writeLatency_;
        // Counted from the request, not from the start of the write, so time spent waiting out the
        // latency is part of being in flight.
        maxInFlight_ = std::max(maxInFlight_, ++inFlight_);
    }
    auto write = [me, image, key, completion = std::move(completion)] {
        QELSnapshotImage stored;
        auto path = me->pathForKey(key);
        KQFileManager::defaultManager()->createDirectoryAtPath(me->directory_, true, {});
        if (image && path && KQBitmapWriteToFile(*image, *path)) stored = image;
        {
            // The count falls before the completion runs, so a write started from there isn't
            // counted as overlapping this one. The lock is released by then too, which lets the
            // completion call the cache again.
            std::lock_guard lock(me->mutex_);
            --me->inFlight_;
        }
        if (completion) completion(stored);
    };
    if (latency > 0)
        KQQueue::global()->after(latency, std::move(write));
    else
        KQQueue::global()->async(std::move(write));
}

// The completion means that the attempt is over, not that a file was removed: a refused key
// reports in the same way, and the result of the removal is ignored.
void QELMappedImageCache::removeImageForKeyWithCompletion(const std::string& key, std::function<void()> completion) {
    auto me = std::static_pointer_cast<QELMappedImageCache>(shared_from_this());
    KQQueue::global()->async([me, key, completion = std::move(completion)] {
        if (auto path = me->pathForKey(key)) KQFileManager::defaultManager()->removeItemAtPath(*path);
        if (completion) completion();
    });
}

std::vector<std::string> QELMappedImageCache::allKeys() const {
    std::vector<std::string> keys;
    auto names = KQFileManager::defaultManager()->contentsOfDirectoryAtPath(directory_);
    if (!names) return keys;
    for (const auto& name : *names) {
        // At least one character must precede the 5 of ".kqbm", which also keeps the subtraction
        // from going below zero.
        if (name.size() < 6 || name.compare(name.size() - 5, 5, ".kqbm") != 0) continue;
        // Foreign files whose stem isn't valid hex are skipped, so the list holds only names that
        // decode to a key.
        if (auto key = unhex(std::string_view(name).substr(0, name.size() - 5)); key && !key->empty())
            keys.push_back(*key);
    }
    return keys;
}

QELSnapshotImage QELMappedImageCache::imageForKey(const std::string& key) const {
    auto path = pathForKey(key);
    return path ? KQBitmapReadFromFile(*path) : nullptr;
}

// Neither storing nor removing calls this, so whoever changes a file posts it, best from the
// completion, when the change is on disk.
void QELMappedImageCache::_noteExternalChangeForKey(const std::string&) {
    KQKelpra::post(QELSnapshotCacheChangedKelpraNotification);
}

// Read when a write is requested, so writes already waiting keep their old latency.
void QELMappedImageCache::setWriteLatencyForTesting(double seconds) {
    std::lock_guard lock(mutex_);
    writeLatency_ = seconds;
}

int QELMappedImageCache::maxWritesInFlightForTesting() const {
    std::lock_guard lock(mutex_);
    return maxInFlight_;
}

std::shared_ptr<QELMappedImageCache> QELSnapshotMappedImageCache() {
    // One per root: tests point the root elsewhere between cases.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<QELMappedImageCache>> caches;
    std::lock_guard lock(mutex);
    // Worked out on each call, so a changed root selects another entry. Calls under the same root
    // share one instance, and with it the latency and the in-flight counts.
    const std::string directory = QELCacheDirectory() + "/Snapshots";
    auto& cache = caches[directory];
    if (!cache) cache = QELMappedImageCache::initWithDirectory(directory);
    return cache;
}

// ---- memory measurement -----------------------------------------------------------------------

namespace {
// The second field of statm is the resident size in pages, taken here as 4096 bytes each: 2560
// pages give 10485760 bytes. If the file can't be read, the result is 0.
uint64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * 4096;
}
}  // namespace

QELMemoryPressureInfoInterval::QELMemoryPressureInfoInterval(std::string label)
    : label_(std::move(label)), startResident_(residentBytes()) {}

void QELMemoryPressureInfoInterval::logCurrentInterval() const {
    const uint64_t now = residentBytes();
    // The unsigned difference wraps when memory has shrunk, and the signed cast turns it back into
    // a negative number: from 8192 to 4096 bytes it logs -4096.
    KQLogDefault(QELLoggingObjectForDomain(4), "memory interval %@: resident %llu bytes (%lld since start)", label_,
                 static_cast<unsigned long long>(now), static_cast<long long>(now - startResident_));
}
