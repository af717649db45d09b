/*
 * Plays the part of the now-playing service from one in-memory state behind a single mutex, so
 * callers get answers without a real media application. The state fills once from a property list,
 * on the first access that needs it, and the testing class changes it afterwards. Queries copy
 * what they need under the lock, release it, and hand the completion to the caller's queue or to a
 * private serial one. Playback queue requests can also be made to fail or be held back until a
 * test releases them. Routes, cloud availability and network observers read the same state, and
 * their setters announce a change after the lock is dropped.
 */
#include "platform/media/KQMediaRemote.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQRoot.h"
#include "platform/graphics/GRImage.h"
#include "platform/media/KQMediaRemoteTesting.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/plist/KQPlist.h"

namespace {

// Stored artwork larger than the request's size goes as a JPEG that fits it;
// artwork that fits, or that does not decode, goes as it is.
KQData artworkFitting(const KQData& artwork, const KQNowPlayingPlaybackQueueRequest& request) {
    // One side length stands for both dimensions. A 300 × 200 request gives 300, so a 1200 × 800
    // picture is scaled until its longer side is 300, while a 300 × 300 picture is returned
    // untouched.
    const double side = std::max(request.artworkWidth, request.artworkHeight);
    auto source = GRImageSource::createWithData(artwork);
    if (!source || side <= 0 || double(std::max(source->pixelWidth(), source->pixelHeight())) <= side) return artwork;
    auto destination = GRImageDestination::createWithData("type.jpeg", 1);
    GRImageDestinationOptions options;
    options.maxPixelSize = side;
    destination->addImageFromSource(source, 0, options);
    // When encoding fails the caller still gets the stored bytes, which are then larger than it
    // asked for.
    return destination->finalize() ? destination->data() : artwork;
}


constexpr const char* kFixturePath = "/etc/media-remote.plist";
constexpr const char* kDefaultSystemMediaApplication = "com.orvane.Music";

// What one origin is playing. A default-made entry means nothing is playing: no items, no client,
// state 0 and no commands.
struct OriginState {
    std::vector<KQNowPlayingContentItemRef> items;
    std::optional<KQNowPlayingClient> client;
    uint32_t playbackState = 0;
    KQArray commands;
};

// A finished answer waiting for release. The queue may be null, in which case the service queue is
// chosen at delivery.
struct HeldRequest {
    KQQueueRef queue;
    std::function<void()> answer;
};

// Everything the test reset returns to its defaults.
struct SharedState {
    bool loaded = false;
    std::vector<KQNowPlayingOrigin> origins;
    // Empty means that no origin was marked active, and activeOrigin() then falls back to the
    // local one.
    std::optional<int32_t> active;
    // Keyed by the origin's unique identifier. Lookups use operator[], so asking about an
    // identifier without state adds a default entry instead of failing.
    std::map<int32_t, OriginState> state;
    std::string systemApp = kDefaultSystemMediaApplication;
    bool failNext = false;
    bool hold = false;
    // Kept in order of arrival, which is also the order of release.
    std::deque<HeldRequest> held;
    std::vector<KQNowPlayingPlaybackQueueRequest> requests;
    int32_t commandError = 0;
    KQArray commandStatuses;
    std::vector<KQNowPlayingSentCommand> sent;
    std::vector<std::shared_ptr<KQNowPlayingRoute>> routes;
    std::vector<int64_t> modeChanges;
    bool canShowCloud = true;
    KQStoreNetworkType networkType = KQStoreNetworkType::WiFi;
    bool cellularStreaming = false;
    bool observingReachability = false;
};

// The mutex sits outside SharedState so that a reset can assign the whole base part while the
// mutex stays in place and locked. A new field belongs in SharedState if a reset should clear it.
struct Shared : SharedState {
    std::mutex mutex;
};

// Made on first use and never deleted, so it stays valid for code that runs during static
// destruction. The static's initialiser runs once, which also registers the reset hook just once.
Shared& shared() {
    static Shared* s = [] {
        auto* made = new Shared();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            // Assigning a fresh base also clears the loaded flag, so the next access that loads
            // reads the fixture again. Requests still held are dropped without being answered.
            static_cast<SharedState&>(*made) = SharedState{};
        });
        return made;
    }();
    return *s;
}

// Stands in wherever no local origin is listed, so callers of localOrigin() get a usable value in
// every case.
KQNowPlayingOrigin defaultLocalOrigin() {
    KQNowPlayingOrigin local;
    local.uniqueIdentifier = 1;
    local.displayName = "Phone";
    local.isLocal = true;
    return local;
}

// A fixture written by an earlier layout spells the now-playing keys with another
// prefix; each is read under its current name, found by the name's own words.
KQDictionary nowPlayingInfoFromFixture(const KQDictionary& info) {
    constexpr std::string_view words = "NowPlayingInfo";
    KQDictionary answer;
    for (const auto& [key, value] : info) {
        const std::string name = key.stringValue();
        const size_t at = name.find(words);
        // Text before the words is replaced, so "ABCNowPlayingInfoTitle" (found at 3) and
        // "NowPlayingInfoTitle" (found at 0) both become "KQNowPlayingInfoTitle". A name with the
        // words at 2, such as "KQNowPlayingInfoTitle", and a name without them keep their
        // spelling.
        answer.set(at != std::string::npos && at != 2 ? "KQ" + name.substr(at) : name, value);
    }
    return answer;
}

// With the lock held: reads the fixture once, unless the test face set state.
void loadLocked(Shared& s) {
    if (s.loaded) return;
    // Set before reading, so a fixture that yields nothing is not tried again until a reset.
    s.loaded = true;
    const KQDictionary fixture = KQPlist::read(KQRoot::resolve(kFixturePath)).dictionaryValue();
    for (const auto& entry : fixture["Origins"].arrayValue()) {
        const KQDictionary o = entry.dictionaryValue();
        KQNowPlayingOrigin origin;
        origin.uniqueIdentifier = o["UniqueIdentifier"].intValue();
        origin.displayName = o["DisplayName"].stringValue();
        origin.isLocal = o["Local"].boolValue();
        origin.deviceInfo = o["DeviceInfo"].dictionaryValue();
        // If several entries are marked active, the last one wins.
        if (o["Active"].boolValue()) s.active = origin.uniqueIdentifier;
        s.origins.push_back(origin);
    }
    // A fixture listing just a remote origin 7 ends up as 1 (the default local one) followed by 7.
    if (std::none_of(s.origins.begin(), s.origins.end(), [](const KQNowPlayingOrigin& o) { return o.isLocal; }))
        s.origins.insert(s.origins.begin(), defaultLocalOrigin());
    // Local origins move to the front and the rest keep their order: remote 7, local 3, remote 8
    // becomes 3, 7, 8.
    std::stable_partition(s.origins.begin(), s.origins.end(), [](const KQNowPlayingOrigin& o) { return o.isLocal; });
    for (const auto& [key, value] : fixture["NowPlaying"].dictionaryValue()) {
        const KQDictionary n = value.dictionaryValue();
        // The dictionary key is the origin's identifier read as an integer. It need not match a
        // listed origin, because the state is stored either way.
        OriginState& state = s.state[int32_t(key.integerValue())];
        for (const auto& item : n["Items"].arrayValue()) {
            const KQDictionary i = item.dictionaryValue();
            std::optional<KQData> artwork;
            // Anything other than data counts as no artwork, which differs from artwork that is
            // present but empty.
            if (i["Artwork"].isData()) artwork = i["Artwork"].dataValue();
            state.items.push_back(KQNowPlayingContentItem::create(i["Identifier"].stringValue(), nowPlayingInfoFromFixture(i["Info"].dictionaryValue()),
                                                          std::move(artwork)));
        }
        // Without a client dictionary the optional stays empty, so "no client" can be told from a
        // client with blank fields.
        if (n["Client"].isDictionary()) {
            const KQDictionary c = n["Client"].dictionaryValue();
            state.client = KQNowPlayingClient{c["BundleIdentifier"].stringValue(), c["DisplayName"].stringValue(),
                                                c["ProcessIdentifier"].intValue()};
        }
        state.playbackState = uint32_t(n["PlaybackState"].unsignedValue());
        state.commands = n["SupportedCommands"].arrayValue();
    }
}

// Locks, loads if needed and returns the state. The lock goes into the caller's variable so that
// it lasts as long as the reference is used. Pass an empty lock: one that already holds this mutex
// would make the call block on itself.
Shared& loaded(std::unique_lock<std::mutex>& lock) {
    Shared& s = shared();
    lock = std::unique_lock(s.mutex);
    loadLocked(s);
    return s;
}

// Being serial, it starts answers in the order they were queued.
KQQueueRef serviceQueue() {
    static KQQueueRef queue = KQQueue::serial("com.kq.mediaremote");
    return queue;
}

// The block is queued rather than called here. Callers release the state's mutex first.
void deliver(KQQueueRef queue, std::function<void()> block) {
    (queue ? queue : serviceQueue())->async(std::move(block));
}

}  // namespace

KQNowPlayingContentItemRef KQNowPlayingContentItem::create(std::string identifier, KQDictionary info, std::optional<KQData> artwork) {
    return std::make_shared<KQNowPlayingContentItem>(std::move(identifier), std::move(info), std::move(artwork));
}

// Artwork is replaced only when the other item has some, so merging an item fetched without
// artwork does not erase what is already here.
void KQNowPlayingContentItem::merge(const KQNowPlayingContentItem& other) {
    info_.addEntries(other.info_);
    if (other.artwork_) artwork_ = other.artwork_;
}

std::string KQNowPlayingContentItem::minimalReadableDescription() const {
    return KQFormat("<%s> %s - %s", identifier_.c_str(), info_[KQNowPlayingInfoTitle].stringValue().c_str(),
                    info_[KQNowPlayingInfoArtist].stringValue().c_str());
}

// Gives the first match if identifiers repeat, and null if there is none.
KQNowPlayingContentItemRef KQNowPlayingPlaybackQueue::contentItemForIdentifier(const std::string& identifier) const {
    for (const auto& item : items)
        if (item->identifier() == identifier) return item;
    return nullptr;
}

KQMediaRemote::KQMediaRemote() = default;

std::shared_ptr<KQMediaRemote> KQMediaRemote::sharedInstance() {
    return KQShared<KQMediaRemote>::get([] { return std::shared_ptr<KQMediaRemote>(new KQMediaRemote()); });
}

std::vector<KQNowPlayingOrigin> KQMediaRemote::origins() {
    std::unique_lock<std::mutex> lock;
    return loaded(lock).origins;
}

KQNowPlayingOrigin KQMediaRemote::localOrigin() {
    std::unique_lock<std::mutex> lock;
    for (const auto& o : loaded(lock).origins)
        if (o.isLocal) return o;
    // Reached when setOrigins() supplied a list without a local origin, since that path does not
    // add one as loading does.
    return defaultLocalOrigin();
}

// With an active identifier set, only that origin will do, and the result is empty if it is not
// listed. With none set, the first local origin is the answer.
std::optional<KQNowPlayingOrigin> KQMediaRemote::activeOrigin() {
    std::unique_lock<std::mutex> lock;
    Shared& s = loaded(lock);
    for (const auto& o : s.origins)
        if (s.active ? o.uniqueIdentifier == *s.active : o.isLocal) return o;
    return std::nullopt;
}

// Neither registration nor this wish is recorded: post() on the testing class sends its
// notifications regardless of them.
void KQMediaRemote::registerForNowPlayingNotificationsOnQueue(const KQQueueRef&) {}
void KQMediaRemote::setWantsSupportedCommandsNotifications(bool) {}

// The whole answer is built here, under the lock. A held request therefore reports the state at
// the time it was made, not at the time it is released.
void KQMediaRemote::requestPlaybackQueueForPlayerPath(const KQNowPlayingPlayerPath& path,
                                                      const KQNowPlayingPlaybackQueueRequest& request, KQQueueRef queue,
                                                      QueueCompletion completion) {
    std::unique_lock<std::mutex> lock;
    Shared& s = loaded(lock);
    // Logged before any check, so tests also see requests that fail.
    s.requests.push_back(request);
    KQErrorRef error;
    auto answer = std::make_shared<KQNowPlayingPlaybackQueue>();
    const bool known = std::any_of(s.origins.begin(), s.origins.end(),
                                   [&](const KQNowPlayingOrigin& o) { return o == path.origin; });
    // The planned failure is used up by one request and is tested first, so it hides an unknown
    // origin on that request.
    if (s.failNext) {
        s.failNext = false;
        error = KQError::errorWithDomain(KQNowPlayingErrorDomain, KQNowPlayingErrorRequestFailed, {});
    } else if (!known) {
        error = KQError::errorWithDomain(KQNowPlayingErrorDomain, KQNowPlayingErrorNoSuchOrigin, {});
    } else {
        // A listed origin without stored state succeeds with an empty queue and no client.
        const OriginState& state = s.state[path.origin.uniqueIdentifier];
        answer->resolvedPlayerPath = {path.origin, state.client};
        auto copyOf = [&](const KQNowPlayingContentItemRef& item) {
            // Work on a copy, because the metadata and artwork are trimmed to suit this request
            // and the stored item must keep both for later ones.
            auto c = item->copy();
            if (!request.includeMetadata) c->setNowPlayingInfo({});
            // A width of zero or less means no artwork is wanted, whatever the height.
            if (request.artworkWidth <= 0) c->setArtworkData(std::nullopt);
            else if (c->artworkData()) c->setArtworkData(artworkFitting(*c->artworkData(), request));
            return c;
        };
        // By identifier, the answer follows the order of the request, not of the queue. An unknown
        // identifier is skipped without an error, and one asked for twice is returned twice.
        if (request.byIdentifiers) {
            for (const auto& id : request.identifiers)
                for (const auto& item : state.items)
                    if (item->identifier() == id) answer->items.push_back(copyOf(item));
        } else {
            // The range is cut off at the end of the queue. With 4 items, location 2 and length 5
            // give the items at 2 and 3, and location 4 gives an empty answer.
            for (size_t i = request.location; i < state.items.size() && i < request.location + request.length; ++i)
                answer->items.push_back(copyOf(state.items[i]));
        }
    }
    auto run = [completion = std::move(completion), answer, error] {
        // On an error the completion gets a null queue, never an empty one, so the two outcomes
        // can be told apart.
        completion(error ? nullptr : KQNowPlayingPlaybackQueueRef(answer), error);
    };
    if (s.hold) {
        s.held.push_back({queue, run});
        return;
    }
    lock.unlock();
    deliver(queue, run);
}

// A direct look at the queue: items keep their metadata but lose their artwork. It is not logged
// as a request and ignores planned failures and holding.
std::vector<KQNowPlayingContentItemRef> KQMediaRemote::playbackQueueItemsForOrigin(const KQNowPlayingOrigin& origin) {
    std::unique_lock<std::mutex> lock;
    Shared& s = loaded(lock);
    std::vector<KQNowPlayingContentItemRef> out;
    for (const auto& item : s.state[origin.uniqueIdentifier].items) {
        auto c = item->copy();
        c->setArtworkData(std::nullopt);
        out.push_back(c);
    }
    return out;
}

std::string KQMediaRemote::localDeviceSystemMediaApplicationIdentifier() {
    std::unique_lock<std::mutex> lock;
    return loaded(lock).systemApp;
}

// This getter and the next two do not check the origin. An unknown one yields the defaults: no
// commands, state 0 or no client.
void KQMediaRemote::getSupportedCommandsForOrigin(const KQNowPlayingOrigin& origin, KQQueueRef queue,
                                                  std::function<void(KQArray)> done) {
    std::unique_lock<std::mutex> lock;
    KQArray commands = loaded(lock).state[origin.uniqueIdentifier].commands;
    lock.unlock();
    deliver(queue, [done = std::move(done), commands] { done(commands); });
}

void KQMediaRemote::getApplicationPlaybackStateForOrigin(const KQNowPlayingOrigin& origin, KQQueueRef queue,
                                                         std::function<void(uint32_t)> done) {
    std::unique_lock<std::mutex> lock;
    const uint32_t state = loaded(lock).state[origin.uniqueIdentifier].playbackState;
    lock.unlock();
    deliver(queue, [done = std::move(done), state] { done(state); });
}

void KQMediaRemote::getNowPlayingClientForOrigin(const KQNowPlayingOrigin& origin, KQQueueRef queue,
                                                 std::function<void(std::optional<KQNowPlayingClient>)> done) {
    std::unique_lock<std::mutex> lock;
    auto client = loaded(lock).state[origin.uniqueIdentifier].client;
    lock.unlock();
    deliver(queue, [done = std::move(done), client] { done(client); });
}

// State 0, the default for an origin with nothing set, reads "Unknown (0)".
std::string KQMediaRemote::playbackStateDescription(uint32_t state) {
    switch (state) {
        case 1: return "Playing";
        case 2: return "Paused";
        case 3: return "Stopped";
        case 4: return "Interrupted";
        default: return KQFormat("Unknown (%u)", state);
    }
}

// The command is only logged for sentCommands(). It changes no playback state, and the reply is
// whatever setCommandResult() last set, copied at the time of sending.
void KQMediaRemote::sendCommandToApplication(uint32_t command, const KQDictionary& options, const KQNowPlayingOrigin& origin,
                                             const std::string& applicationIdentifier, uint32_t applicationOptions,
                                             KQQueueRef replyQueue, CommandCompletion completion) {
    std::unique_lock<std::mutex> lock;
    Shared& s = loaded(lock);
    s.sent.push_back({command, options, origin.uniqueIdentifier, applicationIdentifier, applicationOptions});
    const int32_t error = s.commandError;
    const KQArray statuses = s.commandStatuses;
    lock.unlock();
    deliver(replyQueue, [completion = std::move(completion), error, statuses] { completion(error, statuses); });
}

// Test face.

void KQMediaRemoteTesting::setOrigins(std::vector<KQNowPlayingOrigin> origins, std::optional<int32_t> activeOrigin) {
    // Marking the state as loaded without reading the fixture keeps it out of a test that starts
    // here. If it was read earlier, the per-origin state from it remains and just the origin list
    // and the active origin are replaced. The list is stored as given, without sorting.
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    s.loaded = true;
    s.origins = std::move(origins);
    s.active = activeOrigin;
}

// Loads before running the body, because a later load would append the fixture's items to a queue
// set here and overwrite its playback state. It declares names in the enclosing scope, so use it
// once per scope. The lock lasts until that scope ends, and a returned value is copied out before
// then.
#define KQ_NOW_PLAYING_TEST_SET(body)            \
    Shared& s = shared();              \
    std::lock_guard lock(s.mutex);     \
    loadLocked(s);                     \
    body;

void KQMediaRemoteTesting::setQueue(int32_t origin, std::vector<KQNowPlayingContentItemRef> items) {
    KQ_NOW_PLAYING_TEST_SET(s.state[origin].items = std::move(items))
}
void KQMediaRemoteTesting::setClient(int32_t origin, std::optional<KQNowPlayingClient> client) {
    KQ_NOW_PLAYING_TEST_SET(s.state[origin].client = std::move(client))
}
void KQMediaRemoteTesting::setPlaybackState(int32_t origin, uint32_t state) {
    KQ_NOW_PLAYING_TEST_SET(s.state[origin].playbackState = state)
}
void KQMediaRemoteTesting::setSupportedCommands(int32_t origin, KQArray commands) {
    KQ_NOW_PLAYING_TEST_SET(s.state[origin].commands = std::move(commands))
}
void KQMediaRemoteTesting::setSystemMediaApplicationIdentifier(std::string identifier) {
    KQ_NOW_PLAYING_TEST_SET(s.systemApp = std::move(identifier))
}
void KQMediaRemoteTesting::failNextPlaybackQueueRequest() { KQ_NOW_PLAYING_TEST_SET(s.failNext = true) }
// Turning this off affects new requests only. Those already held wait for
// releaseHeldPlaybackQueueRequests().
void KQMediaRemoteTesting::setHoldsPlaybackQueueRequests(bool hold) { KQ_NOW_PLAYING_TEST_SET(s.hold = hold) }
size_t KQMediaRemoteTesting::releaseHeldPlaybackQueueRequests() {
    std::deque<HeldRequest> held;
    {
        // The inner braces end the lock before anything is delivered. Swapping empties the shared
        // list, so no request is answered twice.
        KQ_NOW_PLAYING_TEST_SET(held.swap(s.held))
    }
    for (auto& h : held) deliver(h.queue, h.answer);
    return held.size();
}
std::vector<KQNowPlayingPlaybackQueueRequest> KQMediaRemoteTesting::playbackQueueRequests() {
    KQ_NOW_PLAYING_TEST_SET(return s.requests)
}
void KQMediaRemoteTesting::setCommandResult(int32_t errorCode, KQArray statuses) {
    KQ_NOW_PLAYING_TEST_SET(s.commandError = errorCode; s.commandStatuses = std::move(statuses))
}
std::vector<KQNowPlayingSentCommand> KQMediaRemoteTesting::sentCommands() { KQ_NOW_PLAYING_TEST_SET(return s.sent) }

void KQMediaRemoteTesting::post(const std::string& name, int32_t origin, std::vector<std::string> updatedItems) {
    KQDictionary details{{KQNowPlayingOriginUserInfoKey, int64_t(origin)}};
    // With no updated items the key is left out altogether, so observers see no empty list.
    if (!updatedItems.empty()) {
        KQArray ids;
        for (auto& id : updatedItems) ids.add(id);
        details.set(KQNowPlayingUpdatedContentItemsUserInfoKey, ids);
    }
    KQNotificationCenter::defaultCenter().postNotificationName(name, nullptr, details);
}

// Routes, cloud availability and network observers share the test state.

bool KQNowPlayingEndpointConnection::isConnected() const {
    std::lock_guard lock(mutex_);
    return connected_;
}
bool KQNowPlayingEndpointConnection::isInvalidated() const {
    std::lock_guard lock(mutex_);
    return invalidated_;
}
// Every call counts as an attempt, and a planned error is used up by the next one. The connection
// becomes connected when the completion is about to run, not when this is called, so it stays
// unconnected while held. An error leaves the connected flag as it was.
void KQNowPlayingEndpointConnection::connectWithCompletion(std::function<void(KQErrorRef)> completion) {
    KQErrorRef error;
    std::function<void()> deliver;
    {
        std::lock_guard lock(mutex_);
        ++attempts_;
        error = nextError_;
        nextError_.reset();
        auto finish = [this, error, completion = std::move(completion)] {
            {
                // This takes the same mutex as the call that created it, so it has to run after
                // that lock is gone. The lock also ends before the completion, which may then
                // query the connection.
                std::lock_guard inner(mutex_);
                if (!error) connected_ = true;
            }
            completion(error);
        };
        if (hold_) {
            held_ = std::move(finish);
            return;
        }
        deliver = std::move(finish);
    }
    KQQueue::global()->async(std::move(deliver));
}
void KQNowPlayingEndpointConnection::setHoldsCompletion(bool hold) {
    std::function<void()> release;
    {
        std::lock_guard lock(mutex_);
        hold_ = hold;
        if (!hold) release = std::move(held_);
        // A moved-from function has no specified content, so it is cleared explicitly to keep a
        // later release from running it again.
        held_ = nullptr;
    }
    if (release) KQQueue::global()->async(std::move(release));
}
void KQNowPlayingEndpointConnection::setConnected(bool v) {
    std::lock_guard lock(mutex_);
    connected_ = v;
}
void KQNowPlayingEndpointConnection::setInvalidated(bool v) {
    std::lock_guard lock(mutex_);
    invalidated_ = v;
}
void KQNowPlayingEndpointConnection::setNextConnectError(KQErrorRef error) {
    std::lock_guard lock(mutex_);
    nextError_ = std::move(error);
}
int KQNowPlayingEndpointConnection::connectAttempts() const {
    std::lock_guard lock(mutex_);
    return attempts_;
}

namespace {
std::mutex& controllersMutex() {
    static std::mutex m;
    return m;
}
// Plain pointers, so the list does not keep controllers alive. Each one is added when made and
// removes itself when destroyed, both under controllersMutex().
std::vector<KQMediaRouteController*>& controllers() {
    static std::vector<KQMediaRouteController*> list;
    return list;
}
}  // namespace

std::shared_ptr<KQMediaRouteController> KQMediaRouteController::initWithName(std::string name) {
    auto made = std::shared_ptr<KQMediaRouteController>(new KQMediaRouteController(std::move(name)));
    std::lock_guard lock(controllersMutex());
    controllers().push_back(made.get());
    return made;
}
KQMediaRouteController::~KQMediaRouteController() {
    std::lock_guard lock(controllersMutex());
    std::erase(controllers(), this);
}
void KQMediaRouteController::setDelegate(std::weak_ptr<KQMediaRouteControllerDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}
int64_t KQMediaRouteController::discoveryMode() const {
    std::lock_guard lock(mutex_);
    return mode_;
}
void KQMediaRouteController::setDiscoveryMode(int64_t mode) {
    {
        std::lock_guard lock(mutex_);
        mode_ = mode;
    }
    // The controller's own lock has ended before the shared one is taken, so the two are never
    // held together here. Modes from all controllers land in one log, even when a mode repeats.
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    s.modeChanges.push_back(mode);
}
// The routes are common to all controllers, whatever their discovery mode. They are not part of
// the fixture, so nothing needs loading first.
std::vector<std::shared_ptr<KQNowPlayingRoute>> KQMediaRouteController::availableRoutes() const {
    Shared& s = shared();
    std::lock_guard lock(s.mutex);
    return s.routes;
}
// Collects under the locks and calls after them, so a delegate may query its controller or create
// another without blocking on a mutex held here. The lock order is the list first, then the
// controller.
void KQMediaRouteController::_routesChanged() {
    std::vector<std::pair<KQMediaRouteController*, std::shared_ptr<KQMediaRouteControllerDelegate>>> told;
    {
        std::lock_guard lock(controllersMutex());
        for (auto* c : controllers()) {
            std::lock_guard inner(c->mutex_);
            // The strong reference keeps the delegate alive until it has been told. Controllers
            // whose delegate is unset or gone are passed over.
            if (auto d = c->delegate_.lock()) told.emplace_back(c, d);
        }
    }
    for (auto& [controller, delegate] : told) delegate->routingControllerAvailableRoutesDidChange(controller);
}

void KQMediaRemoteTesting::setAvailableRoutes(std::vector<std::shared_ptr<KQNowPlayingRoute>> routes) {
    {
        Shared& s = shared();
        std::lock_guard lock(s.mutex);
        s.routes = std::move(routes);
    }
    // Called after the shared lock ends, because delegates are likely to ask for
    // availableRoutes(), which takes it.
    KQMediaRouteController::_routesChanged();
}
std::vector<int64_t> KQMediaRemoteTesting::discoveryModeChanges() { KQ_NOW_PLAYING_TEST_SET(return s.modeChanges) }

std::shared_ptr<KQCloudAvailabilityController> KQCloudAvailabilityController::sharedController() {
    return KQShared<KQCloudAvailabilityController>::get(
        [] { return std::shared_ptr<KQCloudAvailabilityController>(new KQCloudAvailabilityController()); });
}
// The answer comes from the shared state rather than from this object, so a test reset changes it
// too.
bool KQCloudAvailabilityController::canShowCloudTracks() const { KQ_NOW_PLAYING_TEST_SET(return s.canShowCloud) }
void KQCloudAvailabilityController::beginObservingNetworkReachability() { KQ_NOW_PLAYING_TEST_SET(s.observingReachability = true) }
bool KQCloudAvailabilityController::isObservingNetworkReachability() const {
    KQ_NOW_PLAYING_TEST_SET(return s.observingReachability)
}

std::shared_ptr<KQStoreNetworkObserver> KQStoreNetworkObserver::sharedInstance() {
    return KQShared<KQStoreNetworkObserver>::get(
        [] { return std::shared_ptr<KQStoreNetworkObserver>(new KQStoreNetworkObserver()); });
}
KQStoreNetworkType KQStoreNetworkObserver::networkType() const { KQ_NOW_PLAYING_TEST_SET(return s.networkType) }

std::shared_ptr<KQMediaPlayerNetworkObserver> KQMediaPlayerNetworkObserver::sharedNetworkObserver() {
    return KQShared<KQMediaPlayerNetworkObserver>::get(
        [] { return std::shared_ptr<KQMediaPlayerNetworkObserver>(new KQMediaPlayerNetworkObserver()); });
}
bool KQMediaPlayerNetworkObserver::isMusicCellularStreamingAllowed() const { KQ_NOW_PLAYING_TEST_SET(return s.cellularStreaming) }

// The braces release the lock before posting, so an observer can read the new value at once. The
// notification goes out even if the value did not change.
void KQMediaRemoteTesting::setCanShowCloudTracks(bool can) {
    { KQ_NOW_PLAYING_TEST_SET(s.canShowCloud = can) }
    KQNotificationCenter::defaultCenter().postNotificationName(KQCloudAvailabilityCanShowCloudTracksDidChangeNotification);
}
void KQMediaRemoteTesting::setNetworkType(KQStoreNetworkType type) {
    { KQ_NOW_PLAYING_TEST_SET(s.networkType = type) }
    // The shared observer is passed as the sender, so listeners that filter on that object receive
    // it.
    KQNotificationCenter::defaultCenter().postNotificationName(KQStoreNetworkTypeChangedNotification,
                                                               KQStoreNetworkObserver::sharedInstance().get());
}
void KQMediaRemoteTesting::setMusicCellularStreamingAllowed(bool allowed) {
    { KQ_NOW_PLAYING_TEST_SET(s.cellularStreaming = allowed) }
    KQNotificationCenter::defaultCenter().postNotificationName(
        KQMusicCellularStreamingAllowedChangedNotification, KQMediaPlayerNetworkObserver::sharedNetworkObserver().get());
}
