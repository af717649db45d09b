/*
 * Finds an app's icon by trying slower and slower sources until one has it: the memory cache, the
 * platform, a file on disk, and a store download. A fetch checks memory on the caller's thread,
 * then moves to a global queue, because the platform step may block. If that gives nothing, the
 * request goes to one serial lookup queue, which reads the files, keeps the list of waiting
 * requests and starts downloads. Download results return to that queue to be stored before the
 * waiting requests are answered. Images found on the way back are put in memory, and the caller is
 * answered on the main queue.
 */
#include "fitness/workout-model/QYIconCache.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/core/KQCache.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/fs/KQBitmapFile.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/appregistry/KQWatchAppRegistry.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/kits/healthinterface/XJStoreItemImages.h"
#include "platform/kits/icons/KQApplicationIcons.h"
#include "platform/kits/icons/VeskaIconFerry.h"
#include "platform/kits/storeservices/KQStoreLookup.h"
#include "platform/log/KQLog.h"
#include "platform/plist/KQPlist.h"
#include "platform/security/KQCrypto.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJSingletonDispatchQueue.h"
#include "platform/stores/health/XJSource.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(QYIconParameters)
KQ_REGISTER_CLASS(QYWatchIconParameters)
KQ_REGISTER_CLASS(QYPhoneIconParameters)

namespace {

constexpr double kTimeToLive = 1296000;  // 15 days
// Applied to each of the two watch steps separately, so a watch request can take about 40 seconds
// before it turns to the store.
constexpr double kPlatformWaitSeconds = 20;

template <class T>
std::shared_ptr<T> make() {
    // The parameter classes have protected constructors, which make_shared cannot call. A derived
    // struct can, and the pointer to it converts back to T.
    struct Made : T {};
    return std::make_shared<Made>();
}

struct MemoryCache {
    KQCache<std::string, UXImageRef> images{10};
    // Keeps the icons when the app goes to the background, so they need not be fetched again on
    // return.
    MemoryCache() { images.setEvictsObjectsWhenApplicationEntersBackground(false); }
};

std::shared_ptr<MemoryCache> memoryCache() {
    return KQShared<MemoryCache>::get([] { return std::make_shared<MemoryCache>(); });
}

// Touched only on the lookup queue.
struct StoreState {
    KQQueueRef queue = KQQueue::serial(XJSingletonDispatchQueueName("QYIconCacheStoreLookup", "icon_queue"));
    // Completions by cache ID. A key exists from the moment a download starts until
    // finishDownload() takes it out, so its presence means a download is running.
    std::map<std::string, std::vector<QYIconCompletion>> pending;
    bool folderMade = false;
};

std::shared_ptr<StoreState> storeState() {
    return KQShared<StoreState>::get([] { return std::make_shared<StoreState>(); });
}

double mainScreenScale() { return UXScreen::mainScreen()->scale(); }

void answerOnMain(const QYIconCompletion& completion, UXImageRef image) {
    KQQueue::main()->async([completion, image] { completion(image, nullptr); });
}

// The memory step shared by both kinds; the platform-then-store step runs on `queue`.
template <class Parameters>
void fetchIcon(std::shared_ptr<Parameters> parameters, bool watch, KQQoS qos, QYIconCompletion completion,
               void (*platformThenStore)(const std::shared_ptr<Parameters>&, QYIconCompletion)) {
    if (!completion || !parameters) return;
    // Must come before the cache ID is built, because the ID contains this flag. It is written
    // into the caller's own object, so that object carries the kind of its latest fetch.
    parameters->setNeedsWatchIcon(watch);
    const std::string cacheID = QYIconCacheIDForParameters(*parameters);
    // A hit ends the request here without looking at the icon's age; the 15-day limit is checked
    // only when the lookup queue reads the file.
    if (auto image = memoryCache()->images.objectForKey(cacheID)) {
        KQLogInfo(XJLogActivity(), "Source icon for cacheID: %@ is available in-memory.", cacheID);
        completion(image, nullptr);
        return;
    }
    KQQueue::global(qos)->async([parameters, cacheID, completion, platformThenStore] {
        // This wrapper can run twice for one request: first with an outdated file's image, then
        // with the download's result. Callers must accept a second answer, which may have no
        // image. The error is dropped here, so a failure reaches them only as a missing image.
        platformThenStore(parameters, [cacheID, completion](UXImageRef image, KQErrorRef) {
            if (image) {
                // Only real images are stored, so a failed refresh leaves the older icon in memory
                // and a missing icon is looked for again next time.
                memoryCache()->images.setObjectForKey(image, cacheID);
                KQLogInfo(XJLogActivity(), "Source icon for cacheID: %@ is available.", cacheID);
            } else {
                KQLogInfo(XJLogActivity(), "Source icon for cacheID: %@ not available.", cacheID);
            }
            answerOnMain(completion, image);
        });
    });
}

UXImageRef cutToCircle(const UXImageRef& image) {
    // Half the shorter side rounds a square icon into its inscribed circle.
    return UXImage::imageScaledToSizeScale(image, image->size(), mainScreenScale(), 0.5);
}

// A missing or unreadable list counts as empty. Icon files then have no date and are treated as
// outdated: still shown, but downloaded again.
KQDictionary readTimeToLiveList() {
    const KQValue list = KQPlist::read(QYIconCacheStoreLookup::cacheFolder() + "IconTTL.plist");
    return list.isDictionary() ? list.dictionaryValue() : KQDictionary{};
}

// On the lookup queue: store the icon, then answer everyone waiting for it, in order.
void finishDownload(const std::string& cacheID, UXImageRef image, KQErrorRef error) {
    auto state = storeState();
    const std::string folder = QYIconCacheStoreLookup::cacheFolder();
    if (image && !error) {
        if (!state->folderMade) {
            state->folderMade = true;
            KQErrorRef made;
            if (!KQFileManager::defaultManager()->createDirectoryAtPath(folder, false, {}, &made) && made)
                KQLogError(XJLogActivity(), "Failed to create (%@) dir: %@", folder, made);
        }
        if (auto bitmap = image->bitmap()) {
            const std::string path = QYIconCacheStoreLookup::iconFilePathForCacheID(cacheID);
            // The file is written in the background so that the lookup queue is free for other
            // requests. Until it is there, a new request finds no file and relies on a download,
            // whatever the list says.
            KQQueue::global(KQQoS::Background)->async([bitmap, path] { KQBitmapWriteToFile(*bitmap, path, 0); });
        }
        // The whole list is read, changed and written back. Running on the serial queue keeps two
        // finishing downloads from overwriting each other's entry.
        KQDictionary list = readTimeToLiveList();
        list.set(cacheID, KQDate::now());
        KQPlist::write(KQValue(list), folder + "IconTTL.plist");
    }
    // Answered whether or not the download gave an image, so nobody waits for good
    // and the next request downloads again.
    std::vector<QYIconCompletion> waiting;
    if (auto found = state->pending.find(cacheID); found != state->pending.end()) {
        waiting = std::move(found->second);
        // Removed before the answers go out, so a request that arrives later starts its own lookup
        // instead of joining a list that was already handled.
        state->pending.erase(found);
    }
    // One block answers the whole group, which keeps the request order on the main queue.
    KQQueue::main()->async([waiting = std::move(waiting), image, error] {
        for (const auto& completion : waiting) completion(image, error);
    });
}

void download(const std::shared_ptr<QYIconParameters>& parameters, const std::string& cacheID) {
    auto request = KQStoreLookupRequest::init();
    request->setKeyProfile(KQStoreLookupKeyProfileCompact);
    request->setBundleIdentifiers({parameters->bundleID()});
    request->setPersonalizationStyle(2);
    request->setValueForRequestParameter("2", KQStoreLookupParameterProtocolVersion);
    // Width, kind and bundle ID are copied now, so the callbacks do not depend on the parameters
    // object, whose setters may be called meanwhile.
    const bool watch = parameters->needsWatchIcon();
    const double width = parameters->preferredBazaroIconWidth();
    const std::string bundleID = parameters->bundleID();
    // Each way out of the callbacks below has to call this. Without it the pending key would stay,
    // and later requests for the same icon would join a download that never ends. It returns to
    // the lookup queue because finishDownload() works on that queue's state.
    auto finish = [cacheID](UXImageRef image, KQErrorRef error) {
        storeState()->queue->async([cacheID, image, error] { finishDownload(cacheID, image, error); });
    };
    request->startWithLookupBlock([bundleID, watch, width, finish](std::shared_ptr<KQStoreLookupResponse> response, KQErrorRef error) {
        if (error) {
            KQLogError(XJLogActivity(), "Fetching icon for bundleID:%@ failed with error %@", bundleID, error);
            return finish(nullptr, error);
        }
        std::optional<std::string> url;
        // Only the first item is considered, as the request names a single bundle ID. An empty
        // response leaves the URL unset and ends as no image without an error.
        if (response && !response->allItems().empty()) {
            const KQDictionary& item = response->allItems().front()->lookupDictionary();
            url = watch ? xj_bestCircularImageURLForWidth(item, width) : xj_bestImageURLForWidth(item, width);
        }
        if (!url) {
            KQLogInfo(XJLogActivity(), "Could not find URL for appicon");
            return finish(nullptr, nullptr);
        }
        KQLogInfo(XJLogActivity(), "Fetching appIcon from store for URL: %@", *url);
        const std::string address = *url;
        XJAppImageManager::sharedImageManager()->loadAppImageAtURLCompletionHandler(
            address, [address, watch, finish](std::shared_ptr<const UXImage> loaded, bool success, KQErrorRef loadError) {
                // Moves the work off the image manager's callback thread, since cutting the circle
                // redraws the image.
                KQQueue::global(KQQoS::Default)->async([address, watch, finish, loaded, success, loadError] {
                    UXImageRef image;
                    if (loaded && success && !loadError) {
                        KQLogInfo(XJLogActivity(), "Fetched icon from store for URL: %@", address);
                        image = std::const_pointer_cast<UXImage>(loaded);
                        // Cut before it is stored, so the file and the memory cache hold the round
                        // icon and a later read needs no further drawing.
                        if (watch) image = cutToCircle(image);
                    } else {
                        KQLogInfo(XJLogActivity(), "Could not fetch icon from store for URL: %@ because of error: %@", address, loadError);
                    }
                    finish(image, loadError);
                });
            });
    });
}

}  // namespace

std::shared_ptr<QYIconParameters> QYIconParameters::init() { return make<QYIconParameters>(); }
std::shared_ptr<QYWatchIconParameters> QYWatchIconParameters::init() { return make<QYWatchIconParameters>(); }
std::shared_ptr<QYPhoneIconParameters> QYPhoneIconParameters::init() { return make<QYPhoneIconParameters>(); }

// Kind and width are part of the ID because they lead to different images: for "com.example.run"
// at width 80, the watch icon gets "com.example.run_watch_80.00" and the phone icon
// "com.example.run_phone_80.00". Widths that agree after rounding to two decimals share an entry.
std::string QYIconCacheIDForParameters(const QYIconParameters& parameters) {
    return KQFormat("%@_%@_%.2f", parameters.bundleID(), std::string(parameters.needsWatchIcon() ? "watch" : "phone"),
                    parameters.preferredBazaroIconWidth());
}

void QYIconCache::fetchWatchIconWithParametersCompletion(std::shared_ptr<QYWatchIconParameters> parameters, QYIconCompletion completion) {
    fetchIcon<QYWatchIconParameters>(std::move(parameters), true, KQQoS::UserInitiated, std::move(completion),
                                     &QYIconCache::_fetchRoundIconWithParametersCompletion);
}

void QYIconCache::fetchPhoneIconWithParametersCompletion(std::shared_ptr<QYPhoneIconParameters> parameters, QYIconCompletion completion) {
    fetchIcon<QYPhoneIconParameters>(std::move(parameters), false, KQQoS::UserInteractive, std::move(completion),
                                     &QYIconCache::_fetchChicletWithParametersCompletion);
}

void QYIconCache::_fetchRoundIconWithParametersCompletion(const std::shared_ptr<QYWatchIconParameters>& parameters,
                                                          QYIconCompletion completion) {
    _fetchIconFromZUKWithParametersCompletion(parameters, [parameters, completion](UXImageRef image) {
        if (image) {
            KQLogInfo(XJLogActivity(), "Round icon for bundleID: %@ is available from ZUK.", parameters->bundleID());
            return completion(image, nullptr);
        }
        KQLogInfo(XJLogActivity(), "Round icon for bundleID: %@ not available from ZUK. Trying store.", parameters->bundleID());
        QYIconCacheStoreLookup::fetchIconWithQYIconParametersWithCompletion(parameters, completion);
    });
}

void QYIconCache::_fetchChicletWithParametersCompletion(const std::shared_ptr<QYPhoneIconParameters>& parameters,
                                                        QYIconCompletion completion) {
    _fetchIconFromKestraneWithParametersCompletion(parameters, [parameters, completion](UXImageRef image) {
        if (image) {
            KQLogInfo(XJLogActivity(), "Chiclet icon for bundleID: %@ is available from Kestrane.", parameters->bundleID());
            return completion(image, nullptr);
        }
        KQLogInfo(XJLogActivity(), "Chiclet icon for bundleID: %@ is not available from Kestrane. Trying store.", parameters->bundleID());
        QYIconCacheStoreLookup::fetchIconWithQYIconParametersWithCompletion(parameters, completion);
    });
}

void QYIconCache::_fetchIconFromZUKWithParametersCompletion(const std::shared_ptr<QYWatchIconParameters>& parameters,
                                                            std::function<void(UXImageRef)> completion) {
    // Shared with the callback rather than kept on the stack, because the callback may arrive
    // after the wait has timed out and this method has returned. The mutex covers a late write
    // that meets the read below.
    struct Answer {
        std::mutex mutex;
        std::optional<std::string> watchBundleID;
    };
    auto answer = std::make_shared<Answer>();
    auto signal = KQSemaphore::create(0);
    KQWatchAppRegistryDeviceConnection::sharedDeviceConnection()->fetchWatchAppBundleIDForCompanionAppBundleIDCompletion(
        parameters->bundleID(), [answer, signal](std::optional<std::string> watchBundleID, KQErrorRef) {
            {
                std::lock_guard lock(answer->mutex);
                answer->watchBundleID = std::move(watchBundleID);
            }
            signal->signal();
        });
    // The result of the wait is not needed: after a timeout the identifier is still unset, which
    // is handled like an app without a watch counterpart and leads to the store.
    signal->wait(kPlatformWaitSeconds);
    std::optional<std::string> watchBundleID;
    {
        std::lock_guard lock(answer->mutex);
        watchBundleID = answer->watchBundleID;
    }
    if (!watchBundleID || watchBundleID->empty()) return completion(nullptr);
    // A scale of 3 takes the 3x variant; 2 and anything lower take the 2x variant.
    const int64_t variant = mainScreenScale() > 2.0 ? parameters->iconVariant3x() : parameters->iconVariant2x();
    VeskaIconFerry::sharedInstance()->getIconForBundleIDIconVariantBlockTimeout(
        *watchBundleID, variant, [completion](UXImageRef icon) { completion(icon); }, kPlatformWaitSeconds);
}

void QYIconCache::_fetchIconFromKestraneWithParametersCompletion(const std::shared_ptr<QYPhoneIconParameters>& parameters,
                                                                 std::function<void(UXImageRef)> completion) {
    UXImageRef image;
    // Capturing by reference works because sync() returns only after the block has run, so image
    // is set before it is passed on. The calling thread must not be the main one, which would wait
    // for itself.
    KQQueue::main()->sync([&] {
        const bool installed = KQApplicationProxyForCompanionIdentifier(parameters->bundleID()).has_value();
        auto source = XJSource::initWithNameBundleIdentifierIsApplication("", parameters->bundleID(), true);
        // An app that is neither installed nor first-party gets no platform image, so the caller
        // goes on to the store.
        if (installed || source->_hasFirstPartyBundleID())
            image = _applicationIconImageForBundleIdentifierFormatScale(parameters->bundleID(), parameters->appIconFormat(),
                                                                        mainScreenScale());
    });
    // Runs on the calling thread, not on the main queue; fetchIcon() makes the final move to main.
    completion(image);
}

std::string QYIconCacheStoreLookup::cacheFolder() {
    // Asked each time: the caches directory lies under the state root, which a test changes.
    return KQFormat("%@/FitnessWorkoutIconCache/", KQUserCachesDirectory());
}

std::string QYIconCacheStoreLookup::iconFilePathForCacheID(const std::string& cacheID) {
    const KQData digest = KQCrypto::digest(KQDigestAlgorithm::SHA256, reinterpret_cast<const uint8_t*>(cacheID.data()), cacheID.size());
    static const char hex[] = "0123456789abcdef";
    std::string name;
    // Two hex digits per byte, high half first: 0xA7 becomes "a7". The 32-byte digest gives a
    // 64-character name with no characters that mean something in a path.
    for (uint8_t byte : digest) {
        name += hex[byte >> 4];
        name += hex[byte & 15];
    }
    return KQFormat("%@%@.iconbitmap", cacheFolder(), name);
}

void QYIconCacheStoreLookup::fetchIconWithQYIconParametersWithCompletion(std::shared_ptr<QYIconParameters> parameters,
                                                                         QYIconCompletion completion) {
    if (!completion || !parameters) return;
    auto state = storeState();
    // Reading the file, checking for a running download and registering a new one happen in one
    // block on the serial queue, so two requests for the same icon cannot both start a download.
    state->queue->async([parameters, completion, state] {
        const std::string cacheID = QYIconCacheIDForParameters(*parameters);
        auto bitmap = KQBitmapReadFromFile(iconFilePathForCacheID(cacheID), 0);
        if (bitmap) {
            // Even an outdated icon is shown at once. If it is too old, the same completion also
            // waits for the download and is called again.
            answerOnMain(completion, UXImage::imageWithBitmap(bitmap));
            const KQValue date = readTimeToLiveList().get(cacheID);
            // Fresh means strictly less than 15 days: at 1,295,999 seconds the request ends here,
            // at 1,296,000 it goes on to download. An icon without a date in the list goes on as
            // well.
            if (date.isDate() && KQDate::now().timeIntervalSinceDate(date.dateValue()) < kTimeToLive) return;
        }
        if (auto found = state->pending.find(cacheID); found != state->pending.end()) {
            found->second.push_back(completion);
            return;
        }
        // Registered before the download starts, because finishDownload() answers only the
        // completions it finds under this key.
        state->pending[cacheID] = {completion};
        download(parameters, cacheID);
    });
}

// Forgetting the folder makes the next stored download create it again, which is needed once a
// test has moved the caches directory. Icon files and waiting requests are left as they are.
void QYIconCacheTesting::reset() {
    memoryCache()->images.removeAllObjects();
    storeState()->folderMade = false;
}
