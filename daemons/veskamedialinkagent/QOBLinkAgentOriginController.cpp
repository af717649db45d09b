/*
 * Tracks the now-playing state of one media origin and sends it over the link through its
 * delegate. Notifications start fetches, the answers update cached state on _serialQueue, and a
 * change worth sending schedules an eager update 100 ms later that gathers the current state into
 * one message. The updaters are given _refreshingQueue for their fetches and read the current item
 * through _serialQueue. _playbackQueueMessageQueue guards what has been delivered of the playback
 * queue, so the next message can carry a delta against it. Incoming requests are answered from the
 * same cached state.
 */
#include "daemons/veskamedialinkagent/QOBLinkAgentOriginController.h"

#include <cmath>

#include "daemons/veskamedialinkagent/QOBLinkAgentLog.h"
#include "platform/core/KQDate.h"
#include "platform/dispatch/KQGroup.h"
#include "platform/graphics/GRImage.h"
#include "platform/launch/KQOSTransaction.h"

namespace {

const KQLogHandle& agentLog() { return QOBLog(QOBLogRazorezav); }

// Seconds from the latest change that moved the timer to the eager send, and the leeway the timer
// is given.
constexpr double kEagerDelay = 0.1, kEagerLeeway = 0.01;
constexpr double kArtworkSize = 312;
constexpr double kArtworkQuality = 0.75;
// Both in seconds: how far a reported elapsed time may stray from the projected one, and how long
// updates that differ in time alone may be held back.
constexpr double kDriftLimit = 5, kSilenceLimit = 30;

// Counts bits from the top of each byte, lowest byte first: flag 0 gives 0x80, flag 3 gives 0x10
// and flag 8 gives 0x8000. Setting and clearing both go through here, so they agree on the layout.
// Flags must lie in 0 to 31 to fit the word.
uint32_t flagBit(int flag) { return (0x80u >> (flag % 8)) << (8 * (flag / 8)); }

// Two missing items count as the same, a missing and a present one as different. Otherwise the
// identifier decides, so an item whose metadata or artwork changed still matches its earlier
// state.
bool itemsMatch(const KQNowPlayingContentItemRef& a, const KQNowPlayingContentItemRef& b) {
    if (!a || !b) return !a && !b;
    return a->identifier() == b->identifier();
}

KQQueueRef makeQueue(const std::string& label, KQQoS qos) {
    KQQueueAttributes attributes = KQQueueAttributes::autoreleasing();
    attributes.qos = qos;
    return KQQueue::serial(label, attributes);
}

// Compares the payload's digest with the one passed in and reports the result through matched,
// which may be null. An equal digest drops the payload unless ignore is set: with equal digests,
// ignore false gives nullopt, while ignore true gives the data and sets *matched to true. A caller
// can therefore learn about a match and still have the payload at hand.
std::optional<KQData> gated(KQData data, bool ignore, const std::optional<KQData>& digest, bool* matched) {
    const bool equal = QOBDigestEqual(QOBCreateDigestForData(data), digest);
    if (matched) *matched = equal;
    if (equal && !ignore) return std::nullopt;
    return data;
}

double number(const KQDictionary& info, const char* key) { return info[key].doubleValue(); }

}  // namespace

// Works in two steps because weak_from_this() has no owner to refer to until the shared_ptr
// exists. start() hands weak references to the updaters, the playback queue and the observers, so
// it can't run from the constructor.
std::shared_ptr<QOBLinkAgentOriginController> QOBLinkAgentOriginController::initWithOriginExternalOriginIdentifier(
    QOBOriginRef origin, int64_t externalOriginIdentifier) {
    auto made = std::shared_ptr<QOBLinkAgentOriginController>(
        new QOBLinkAgentOriginController(std::move(origin), externalOriginIdentifier));
    made->start();
    return made;
}

QOBLinkAgentOriginController::QOBLinkAgentOriginController(QOBOriginRef origin, int64_t externalOriginIdentifier)
    : origin_(std::move(origin)), externalOriginIdentifier_(externalOriginIdentifier) {
    KQLogDefault(agentLog(), "[LinkAgent] (%@) Creating origin controller for %@", name(), origin_->description());
    // _serialQueue owns the current item, the now-playing info, the commands and the application
    // fields. _refreshingQueue carries the updaters' fetches. _playbackQueueMessageQueue owns the
    // delivered queue data, the pending send records and the invalidated identifiers. Blocks on
    // _serialQueue wait on the message queue, so a block on the message queue must not wait on
    // _serialQueue in turn.
    _serialQueue = makeQueue("com.orvane.veskamedialinkagent.QOBLinkAgentServer", KQQoS::UserInitiated);
    _refreshingQueue = makeQueue("com.orvane.veskamedialinkagent.QOBLinkAgentServer.appstate", KQQoS::UserInitiated);
    _playbackQueueMessageQueue =
        makeQueue("com.orvane.veskamedialinkagent.QOBLinkAgentServer.playbackQueueMessages", KQQoS::Default);
}

void QOBLinkAgentOriginController::start() {
    std::weak_ptr<QOBLinkAgentOriginController> weak = weak_from_this();
    _playbackQueue = QOBPlaybackQueue::new_();
    // The controller owns the playback queue, so the queue gets a weak reference back; a strong
    // one would keep both alive.
    _playbackQueue->setDelegate(weak);

    // Wraps a refresh method so that a transaction spans the whole fetch, including the wait for
    // the service's answer. The member pointer lets the now-playing and artwork updaters share the
    // wrapper with their own begin and end lines; the application-info updater runs without a
    // transaction.
    auto withTransaction = [weak](const char* beginLine, const char* endLine,
                                  void (QOBLinkAgentOriginController::*refresh)(std::function<void()>)) {
        return [weak, beginLine, endLine, refresh](std::function<void()> completion) {
            auto self = weak.lock();
            // With the controller gone there is nothing to refresh, yet the completion still runs
            // so that the updater isn't left with an update that never finishes.
            if (!self) return completion();
            auto transaction = KQOSTransaction::create("com.orvane.veskamedialinkagent.refresh");
            KQLogDefault(agentLog(), beginLine, self->name());
            // Queue and name are copied out because the answer may arrive after the controller is
            // destroyed, and the end line still needs them.
            auto queue = self->_refreshingQueue;
            const std::string name = self->name();
            ((*self).*refresh)([completion, transaction, queue, endLine, name]() mutable {
                completion();
                // Queued after the completion has run. The block takes its own copy of the
                // transaction, so it stays open at least until the end line is logged.
                queue->async([transaction, endLine, name]() mutable {
                    KQLogDefault(agentLog(), endLine, name);
                    transaction.reset();
                });
            });
        };
    };
    _nowPlayingInfoUpdater = QOBRazorezavUpdater::initWithQueueUpdateBlock(
        _refreshingQueue,
        withTransaction("[LinkAgent] (%@) _refreshCurrentNowPlayingInfoWithCompletion - qipc_transaction_begin",
                        "[LinkAgent] (%@) _refreshCurrentNowPlayingInfoWithCompletion - qipc_transaction_end",
                        &QOBLinkAgentOriginController::_refreshCurrentNowPlayingInfoWithCompletion));
    _applicationInfoUpdater =
        QOBRazorezavUpdater::initWithQueueUpdateBlock(_refreshingQueue, [weak](std::function<void()> completion) {
            if (auto self = weak.lock()) return self->_refreshCurrentNowPlayingApplicationInfoWithCompletion(completion);
            completion();
        });
    _artworkUpdater = QOBRazorezavUpdater::initWithQueueUpdateBlock(
        _refreshingQueue, withTransaction("[LinkAgent] (%@) _refreshArtworkWithCompletion - qipc_transaction_begin",
                                          "[LinkAgent] (%@) _refreshArtworkWithCompletion - qipc_transaction_end",
                                          &QOBLinkAgentOriginController::_refreshArtworkWithCompletion));
    _registerForRazorezavNotifications();
}

// Blocks still in flight hold weak references and will find no controller; the observer tokens and
// a pending eager timer are the registrations that have to be undone here.
QOBLinkAgentOriginController::~QOBLinkAgentOriginController() {
    KQLogDefault(agentLog(), "[LinkAgent] (%@) Destroying origin controller for %@", name(), origin_->description());
    for (auto& token : tokens_) KQNotificationCenter::defaultCenter().removeObserver(token);
    if (_eagerUpdateTimer) _eagerUpdateTimer->cancel();
}

// Observers are added before the first fetches, so a change that arrives while those are in flight
// still triggers a new fetch. Notifications are delivered on _serialQueue, which lets
// _handleNotification read the current item directly.
void QOBLinkAgentOriginController::_registerForRazorezavNotifications() {
    auto service = KQMediaRemote::sharedInstance();
    service->registerForNowPlayingNotificationsOnQueue(_serialQueue);
    service->setWantsSupportedCommandsNotifications(true);
    std::weak_ptr<QOBLinkAgentOriginController> weak = weak_from_this();
    for (const char* name :
         {KQNowPlayingPlaybackQueueChangedNotification, KQNowPlayingContentItemsChangedNotification,
          KQNowPlayingContentItemArtworkChangedNotification, KQNowPlayingSupportedCommandsChangedNotification,
          KQNowPlayingApplicationPlaybackStateChangedNotification, KQNowPlayingApplicationChangedNotification,
          KQNowPlayingApplicationIsPlayingChangedNotification})
        tokens_.push_back(KQNotificationCenter::defaultCenter().addObserverForName(
            name, nullptr, _serialQueue, [weak](const KQNotification& n) {
                if (auto self = weak.lock()) self->_handleNotification(n);
            }));
    _nowPlayingInfoUpdater->executeUpdateBlock();
    _applicationInfoUpdater->executeUpdateBlock();
    _refreshCurrentSupportedCommands();
    _playbackQueue->beginObservingRazorezavPlaybackQueueForOrigin(origin_);
}

void QOBLinkAgentOriginController::_handleNotification(const KQNotification& n) {
    const KQValue origin = n.userInfo[KQNowPlayingOriginUserInfoKey];
    // Keeps one controller from reacting to another origin's changes; a notification without an
    // integer origin can't be placed and is dropped as well.
    if (!origin.isInteger() || origin.intValue() != origin_->uniqueIdentifier()) return;
    std::weak_ptr<QOBLinkAgentOriginController> weak = weak_from_this();
    if (n.name == KQNowPlayingPlaybackQueueChangedNotification) {
        _nowPlayingInfoUpdater->executeUpdateBlock();
    } else if (n.name == KQNowPlayingContentItemsChangedNotification) {
        _performUpdateBlockForSysNotificationWithNameUserInfo(
            [weak](const KQNowPlayingContentItemRef& item) {
                if (auto self = weak.lock()) self->_updateNowPlayingInfoWithContentItem(item);
            },
            n.name, n.userInfo);
    } else if (n.name == KQNowPlayingContentItemArtworkChangedNotification) {
        _performUpdateBlockForSysNotificationWithNameUserInfo(
            [weak](const KQNowPlayingContentItemRef&) {
                // The item passed in serves just as a signal. The picture comes from a separate
                // request through the artwork updater, which states the size it wants.
                if (auto self = weak.lock()) self->_artworkUpdater->executeUpdateBlock();
            },
            n.name, n.userInfo);
    } else if (n.name == KQNowPlayingSupportedCommandsChangedNotification) {
        _refreshCurrentSupportedCommands();
    } else if (n.name == KQNowPlayingApplicationChangedNotification) {
        // A new application brings its own commands, identity and item, so the three caches are
        // fetched anew without waiting for separate notifications.
        _refreshCurrentSupportedCommands();
        _applicationInfoUpdater->executeUpdateBlock();
        _nowPlayingInfoUpdater->executeUpdateBlock();
    } else {
        // Reached by the playback-state and is-playing notifications, the two registered names not
        // matched above. Both are covered by the application info, which includes the playback
        // state.
        _applicationInfoUpdater->executeUpdateBlock();
    }
}

// Runs the block for the current item alone, because the cached info describes no other. With
// current item B and an updated list of A, B and C, the block runs once, with B's fresh state; if
// the service no longer lists B, it doesn't run. Reads the current item directly, so it must be
// called on _serialQueue.
void QOBLinkAgentOriginController::_performUpdateBlockForSysNotificationWithNameUserInfo(
    const std::function<void(const KQNowPlayingContentItemRef&)>& block, const std::string& name, const KQDictionary& userInfo) {
    if (!_nowPlayingContentItemRef) {
        KQLogDefault(agentLog(), "[LinkAgent] (%@) Received %@ without current nowPlayingItem", this->name(), name);
        return;
    }
    const KQArray updated = userInfo[KQNowPlayingUpdatedContentItemsUserInfoKey].arrayValue();
    // The service names changed items by identifier; their state is fetched again.
    for (const auto& identifier : updated) {
        if (!identifier.isString() || identifier.stringValue() != _nowPlayingContentItemRef->identifier()) continue;
        KQNowPlayingContentItemRef item;
        for (const auto& candidate : KQMediaRemote::sharedInstance()->playbackQueueItemsForOrigin(origin_->mediaRemoteOrigin()))
            if (candidate->identifier() == identifier.stringValue()) item = candidate;
        if (item) block(item);
    }
}

// Copies the identifier out on _serialQueue, which owns the item, so the refresh methods don't
// read it while it is being replaced. The call waits for that queue and so belongs in code running
// elsewhere, not in a block already on it. nullopt means there is no current item.
std::optional<std::string> QOBLinkAgentOriginController::_currentItemIdentifierSync() {
    std::optional<std::string> identifier;
    _serialQueue->sync([&] {
        if (_nowPlayingContentItemRef) identifier = _nowPlayingContentItemRef->identifier();
    });
    return identifier;
}

// Fetches the item at offset 0 with metadata and artwork and hands it to
// _updateNowPlayingInfoWithContentItem on _serialQueue. The completion runs on error and with the
// controller gone too, so the updater can close this refresh. After an error the earlier item and
// info stay in place.
void QOBLinkAgentOriginController::_refreshCurrentNowPlayingInfoWithCompletion(std::function<void()> completion) {
    KQLogDefault(agentLog(), "[LinkAgent] (%@) Fetching now playing info", name());
    const KQNowPlayingPlayerPath path{origin_->mediaRemoteOrigin(), std::nullopt};
    const auto current = _currentItemIdentifierSync();
    auto request = KQNowPlayingPlaybackQueueRequest::range(0, 1);
    if (current) request.currentStateIdentifiers = {*current};
    request.includeMetadata = true;
    request.artworkWidth = request.artworkHeight = kArtworkSize;
    std::weak_ptr<QOBLinkAgentOriginController> weak = weak_from_this();
    const std::string originName = name();
    KQMediaRemote::sharedInstance()->requestPlaybackQueueForPlayerPath(
        path, request, _serialQueue, [weak, completion, originName](KQNowPlayingPlaybackQueueRef queue, KQErrorRef error) {
            auto self = weak.lock();
            if (self && error) {
                KQLogError(agentLog(), "[LinkAgent] (%@) Failed to fetch now playing playback queue with error: %@",
                           originName, error->description());
            } else if (self) {
                auto item = queue->contentItemAtOffset(0);
                const auto& client = queue->resolvedPlayerPath.client;
                // The entry must be set before the update below, which merges or copies the item
                // and builds the info dictionary from the result. The client is taken from the
                // resolved path in the answer, since the request leaves it open.
                if (item && client &&
                    client->bundleIdentifier ==
                        KQMediaRemote::sharedInstance()->localDeviceSystemMediaApplicationIdentifier())
                    item->setNowPlayingInfoEntry(KQNowPlayingInfoIsMusicApp, true);
                self->_updateNowPlayingInfoWithContentItem(item);
            }
            completion();
            KQLogDefault(agentLog(), "[LinkAgent] (%@) Finished fetching now playing info.", originName);
        });
}

// Asks for the current item by identifier and not by position, so a queue that moves on in the
// meantime doesn't lead to another item's picture. Without a current item it completes at once.
void QOBLinkAgentOriginController::_refreshArtworkWithCompletion(std::function<void()> completion) {
    const auto current = _currentItemIdentifierSync();
    if (!current) {
        KQLogDefault(agentLog(), "[LinkAgent] (%@) No contentItemIdentifier, not fetching artwork", name());
        return completion();
    }
    KQLogDefault(agentLog(), "[LinkAgent] (%@) Fetching artwork for %@", name(), *current);
    auto request = KQNowPlayingPlaybackQueueRequest::forIdentifiers({*current});
    request.artworkWidth = request.artworkHeight = kArtworkSize;
    std::weak_ptr<QOBLinkAgentOriginController> weak = weak_from_this();
    const std::string originName = name();
    const std::string identifier = *current;
    KQMediaRemote::sharedInstance()->requestPlaybackQueueForPlayerPath(
        {origin_->mediaRemoteOrigin(), std::nullopt}, request, _serialQueue,
        [weak, completion, originName, identifier](KQNowPlayingPlaybackQueueRef queue, KQErrorRef error) {
            auto self = weak.lock();
            if (self && error) {
                KQLogError(agentLog(), "[LinkAgent] (%@) Failed to fetch now playing playback queue with error: %@",
                           originName, error->description());
            } else if (self) {
                auto item = queue->contentItemForIdentifier(identifier);
                // The current item may have changed between request and answer. Without this check
                // a late answer for item A would replace item B as the current one, because the
                // update takes a different identifier for a new item. On a match the fetched item
                // is merged in, and a new artwork digest then leads to an eager update.
                if (item && itemsMatch(item, self->_nowPlayingContentItemRef))
                    self->_updateNowPlayingInfoWithContentItem(item);
                else
                    KQLogDefault(agentLog(), "[LinkAgent] (%@) Skipped updating artwork because item has changed.",
                                 originName);
            }
            completion();
            KQLogDefault(agentLog(), "[LinkAgent] (%@) Finished fetching artwork.", originName);
        });
}

// The one place where the current item is replaced: it stores the item, rebuilds the info
// dictionary and decides whether the change is worth sending. A difference outside the time fields
// passes at once. A pure time difference passes when the position has strayed from what the
// earlier info predicts, or when updates have been held back for too long. Must run on
// _serialQueue, as the assertion demands.
void QOBLinkAgentOriginController::_updateNowPlayingInfoWithContentItem(const KQNowPlayingContentItemRef& newItem) {
    kq::detail::assertOnQueue(_serialQueue, __FILE__, __LINE__);
    KQLogDefault(agentLog(), "[LinkAgent] (%@) Updating now playing content item %@", name(),
                 newItem ? newItem->minimalReadableDescription() : std::string("(null)"));
    if (itemsMatch(newItem, _nowPlayingContentItemRef)) {
        // Both items may be null here, since itemsMatch treats that as equal. In the other branch
        // the new item is copied, so later merges change the controller's own object and not the
        // one the service handed out.
        if (newItem) _nowPlayingContentItemRef->merge(*newItem);
    } else {
        _nowPlayingContentItemRef = newItem ? newItem->copy() : nullptr;
    }
    std::optional<KQDictionary> info;
    if (_nowPlayingContentItemRef) {
        info = _nowPlayingContentItemRef->nowPlayingInfo();
        const auto artwork = _nowPlayingContentItemRef->artworkData();
        if (artwork) info->set(KQNowPlayingInfoArtworkData, *artwork);
        // Taken of the original picture. The entry stands for the artwork in the comparison below
        // and is later sent along with the resized JPEG.
        if (auto digest = QOBCreateDigestForData(artwork)) info->set(QOBAugmentedNowPlayingInfoArtworkDataDigest, *digest);
    }

    bool onlyTimes = false;
    // No current item, no earlier info or a different number of entries counts as a real change,
    // so going from an item to none is passed on and not held back as a time difference.
    if (!info || !_currentNowPlayingInfo || info->count() != _currentNowPlayingInfo->count()) {
        onlyTimes = false;
    } else {
        onlyTimes = true;
        for (const auto& [key, value] : *_currentNowPlayingInfo) {
            const std::string k = key.stringValue();
            // Differences in duration, elapsed time and timestamp are tolerated here. The artwork
            // bytes are skipped because their digest entry is compared in their place, which
            // spares a comparison of whole pictures.
            if (k == KQNowPlayingInfoDuration || k == KQNowPlayingInfoElapsedTime ||
                k == KQNowPlayingInfoTimestamp || k == KQNowPlayingInfoArtworkData)
                continue;
            if (!info->contains(key) || !(info->get(key) == value)) {
                onlyTimes = false;
                break;
            }
        }
    }
    if (onlyTimes) {
        const KQDictionary& current = *_currentNowPlayingInfo;
        const double now = KQDate::now().timeIntervalSinceReferenceDate();
        const double e1 = number(*info, KQNowPlayingInfoElapsedTime);
        const double e0 = number(current, KQNowPlayingInfoElapsedTime);
        // Time since the first update of the present suppressed run was stamped; it stays 0 when
        // nothing has been suppressed since the last update that was let through.
        double age = 0;
        if (_previousIgnoredNowPlayingInfo[KQNowPlayingInfoTimestamp].isDate())
            age = std::fabs(now - _previousIgnoredNowPlayingInfo[KQNowPlayingInfoTimestamp]
                                      .dateValue()
                                      .timeIntervalSinceReferenceDate());
        // Projects the position that the cached info implies by now. With elapsed time 40 stamped
        // 10 seconds ago, rate 1 and duration 200, expected is 50: a new elapsed time of 53 is 3
        // off and is suppressed, while 60 is 10 off and goes out. Rate 0 keeps the projection at
        // 40. The later clamp to the duration stops it from running past the end of the item.
        double expected = 0;
        if (current[KQNowPlayingInfoTimestamp].isDate())
            expected = e0 + std::max(0.0, (now - current[KQNowPlayingInfoTimestamp].dateValue().timeIntervalSinceReferenceDate()) *
                                              number(current, KQNowPlayingInfoPlaybackRate));
        const double duration = number(current, KQNowPlayingInfoDuration);
        // A step backwards goes out even when it is small, because e1 >= e0 fails. The silence
        // limit ends a suppressed run: if its first info was stamped at second 100, an update at
        // 125 may still be held back, while one at 131 is let through.
        if (e1 >= e0 && age <= kSilenceLimit && std::fabs(std::min(expected, duration) - e1) <= kDriftLimit) {
            KQLogDefault(agentLog(), "[LinkAgent] (%@) Suppressing now-playing update with only elapsed time difference",
                         name());
            // The first suppressed info stays as the start of the run, while the cached info moves
            // on with every update. The next projection and the answers to state requests thus
            // work from the newest values.
            if (_previousIgnoredNowPlayingInfo.empty()) _previousIgnoredNowPlayingInfo = *info;
            _currentNowPlayingInfo = info;
            return;
        }
        KQLogDefault(agentLog(), "[LinkAgent] (%@) Allowing now-playing update with only elapsed time difference", name());
    }
    _currentNowPlayingInfo = info;
    // Ends the suppressed run, so the 30 seconds start anew with the next update that is held
    // back.
    _previousIgnoredNowPlayingInfo = {};
    _scheduleEagerUpdate(QOBEagerUpdateNowPlayingInfo);
}

// The answer is stored without a comparison to the previous list, so it schedules an eager update
// even when the commands are the same.
void QOBLinkAgentOriginController::_refreshCurrentSupportedCommands() {
    std::weak_ptr<QOBLinkAgentOriginController> weak = weak_from_this();
    KQMediaRemote::sharedInstance()->getSupportedCommandsForOrigin(origin_->mediaRemoteOrigin(), _serialQueue,
                                                                   [weak](KQArray commands) {
                                                                       auto self = weak.lock();
                                                                       if (!self) return;
                                                                       self->_currentSupportedCommands = commands;
                                                                       self->_scheduleEagerUpdate(
                                                                           QOBEagerUpdateSupportedCommands);
                                                                   });
}

// Joins two independent answers, the playback state and the client, into one eager update. Both
// enter() calls come before notify(), so it waits for both answers even if the first arrives
// early. leave() is called with the controller gone too; otherwise the completion would never run.
void QOBLinkAgentOriginController::_refreshCurrentNowPlayingApplicationInfoWithCompletion(
    std::function<void()> completion) {
    KQLogDefault(agentLog(), "[LinkAgent] (%@) Fetching now playing application info", name());
    auto group = KQGroup::create();
    std::weak_ptr<QOBLinkAgentOriginController> weak = weak_from_this();
    auto service = KQMediaRemote::sharedInstance();
    group->enter();
    service->getApplicationPlaybackStateForOrigin(origin_->mediaRemoteOrigin(), _serialQueue, [weak, group](uint32_t state) {
        if (auto self = weak.lock()) {
            KQLogDefault(agentLog(), "[LinkAgent] (%@) Got new now playing state %@", self->name(),
                         KQMediaRemote::playbackStateDescription(state));
            self->_currentApplicationPlaybackState = state;
        }
        group->leave();
    });
    group->enter();
    service->getNowPlayingClientForOrigin(
        origin_->mediaRemoteOrigin(), _serialQueue, [weak, group](std::optional<KQNowPlayingClient> client) {
            if (auto self = weak.lock()) {
                // No client becomes nullopt, which differs from an earlier identifier and so
                // resets the process ID to 0 and clears the display name. With no client before
                // either, the two nullopt values are equal and those fields are left alone.
                std::optional<std::string> bundle;
                if (client) bundle = client->bundleIdentifier;
                const bool changed = bundle != self->_currentApplicationBundleIdentifier;
                self->_currentApplicationBundleIdentifier = bundle;
                if (changed) {
                    self->_currentApplicationProcessID = client ? client->processIdentifier : 0;
                    self->_currentApplicationLocalizedDisplayName =
                        client ? std::optional<std::string>(client->displayName) : std::nullopt;
                    KQLogDefault(agentLog(), "[LinkAgent] (%@) Got new now playing application %@-%@", self->name(),
                                 bundle.value_or("(null)"),
                                 self->_currentApplicationLocalizedDisplayName.value_or("(null)"));
                }
            }
            group->leave();
        });
    group->notify(_serialQueue, [weak, completion] {
        if (auto self = weak.lock()) self->_scheduleEagerUpdate(QOBEagerUpdateApplicationInfo);
        completion();
    });
}

// With no current item the payload is built from an empty dictionary, so the other side can be
// told that nothing is playing.
std::optional<KQData> QOBLinkAgentOriginController::_currentNowPlayingIgnoringDigestMatchesDigestDigestMatched(
    bool ignore, const std::optional<KQData>& digest, bool* matched) {
    return gated(QOBNowPlayingInfoToProtobuf(_currentNowPlayingInfo.value_or(KQDictionary{})), ignore, digest, matched);
}

std::optional<KQData> QOBLinkAgentOriginController::_currentNowPlayingApplicationInfoIgnoringDigestMatchesDigestDigestMatched(
    bool ignore, const std::optional<KQData>& digest, bool* matched) {
    QOBNowPlayingApplicationInfo info;
    // A missing identifier or name goes out as an empty string, so the payload and its digest can
    // be formed without a now-playing application too.
    info.setCompanionBundleIdentifier(_currentApplicationBundleIdentifier.value_or(""));
    info.setLocalizedDisplayName(_currentApplicationLocalizedDisplayName.value_or(""));
    info.setPlaybackState(_currentApplicationPlaybackState);
    info.setProcessID(_currentApplicationProcessID);
    return gated(info.protobufData(), ignore, digest, matched);
}

std::optional<KQData> QOBLinkAgentOriginController::_currentSupportedCommandsIgnoringDigestMatchesDigestDigestMatches(
    bool ignore, const std::optional<KQData>& digest, bool* matched) {
    return gated(QOBSupportedCommandsToProtobuf(_currentSupportedCommands), ignore, digest, matched);
}

// Gives the complete queue, for a requester whose present copy is known by its digest alone; the
// eager update sends a delta instead.
std::optional<KQData> QOBLinkAgentOriginController::_currentFullPlaybackQueueIgnoringDigestMatchesDigestDigestMatched(
    bool ignore, const std::optional<KQData>& digest, bool* matched) {
    return gated(_playbackQueue->fullPlaybackQueueData(), ignore, digest, matched);
}

// Called from more than one queue, so the flags change through fetch_or and the timer work is
// moved to _serialQueue. A kind already marked returns at once, because the pending fire will read
// the newest state anyway. If one kind arrives at 0 ms and a second at 60 ms, the send moves to
// 160 ms; a repeat of the first at 90 ms changes nothing.
void QOBLinkAgentOriginController::_scheduleEagerUpdate(int flag) {
    const uint32_t bit = flagBit(flag);
    if (_eagerUpdateFlags.fetch_or(bit) & bit) return;
    std::weak_ptr<QOBLinkAgentOriginController> weak = weak_from_this();
    // Each first change of a kind moves the single pending fire to 100 ms from now.
    _serialQueue->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        if (self->_eagerUpdateTimer) self->_eagerUpdateTimer->cancel();
        self->_eagerUpdateTimer =
            KQTimerSource::create(self->_serialQueue, KQClockKind::Uptime, kEagerDelay, 0, kEagerLeeway);
        // The handler refers to its timer weakly, since the timer holds the handler and a strong
        // reference would close a cycle.
        std::weak_ptr<KQTimerSource> timer = self->_eagerUpdateTimer;
        self->_eagerUpdateTimer->setEventHandler([weak, timer] {
            auto me = weak.lock();
            if (auto t = timer.lock()) t->cancel();
            if (me) {
                // A newer change may have put another timer into the member; the comparison keeps
                // a stale handler from dropping that one.
                if (me->_eagerUpdateTimer == timer.lock()) me->_eagerUpdateTimer.reset();
                me->eagerUpdateTimerFired();
            }
        });
        self->_eagerUpdateTimer->resume();
    });
}

void QOBLinkAgentOriginController::eagerUpdateTimerFired() {
    // Cleared before the state is read: a change that comes in while the message is being built
    // sets its bit again and gets a send of its own. Cleared afterwards, such a change could go
    // unsent. Flags 0 to 3 together make up 0xF0.
    for (int flag = 0; flag < 4; ++flag) _eagerUpdateFlags.fetch_and(~flagBit(flag));
    const KQDictionary info = _currentNowPlayingInfo.value_or(KQDictionary{});
    KQLogDefault(agentLog(),
                 "[LinkAgent] (%@) Sending eager state update (now playing: %@, now playing app: %@, commands: %@), "
                 "app: %@, info: %@, %tu total commands.",
                 name(), "YES", "YES", "YES", _currentApplicationBundleIdentifier.value_or("(null)"),
                 KQFormat("%@-%@", info[KQNowPlayingInfoTitle].stringValue(),
                          info[KQNowPlayingInfoArtist].stringValue()),
                 _currentSupportedCommands.count());
    // With ignore true and no digest given, these three payloads go out in full, whichever kind of
    // change started the timer.
    auto nowPlaying = _currentNowPlayingIgnoringDigestMatchesDigestDigestMatched(true, std::nullopt, nullptr);
    auto application = _currentNowPlayingApplicationInfoIgnoringDigestMatchesDigestDigestMatched(true, std::nullopt, nullptr);
    auto commands = _currentSupportedCommandsIgnoringDigestMatchesDigestDigestMatches(true, std::nullopt, nullptr);
    std::optional<KQData> sent;
    std::set<std::string> invalidated;
    // Waits for the message queue in order to copy the delivered data and the invalidated
    // identifiers as they stand together, so the delta can be computed outside that queue. Until a
    // delivery has been confirmed, sent stays nullopt. Copying into a std::set folds repeated
    // identifiers into one.
    _playbackQueueMessageQueue->sync([&] {
        sent = _playbackQueueSentData;
        invalidated.insert(_playbackQueueInvalidatedMetadataIdentifiers.begin(),
                           _playbackQueueInvalidatedMetadataIdentifiers.end());
    });
    auto delta = _playbackQueue->deltaPlaybackQueueDataFromPreviousDataInvalidatedMetadataIdentifiers(sent, invalidated);
    auto message =
        QOBRazorezavSetStateMessage::messageWithNowPlayingInfoApplicationInfoSupportedCommandsPlaybackQueueOriginIdentifier(
            nowPlaying, application, commands, delta, externalOriginIdentifier_);
    std::optional<std::string> identifier;
    if (auto d = delegate()) d->originControllerSendSetStateMessageResultingMessageIdentifier(this, message, &identifier);
    // Without a delta or a message identifier there is nothing a delivery report could confirm, so
    // no record is made. The record keeps the full queue and not the delta, because it becomes the
    // base for the next delta once delivery is confirmed.
    if (delta && identifier) {
        KQData full = _playbackQueue->fullPlaybackQueueData();
        std::weak_ptr<QOBLinkAgentOriginController> weak = weak_from_this();
        _playbackQueueMessageQueue->async([weak, full = std::move(full), id = *identifier] {
            auto self = weak.lock();
            if (!self) return;
            self->_playbackQueuePendingSendRecords[id] = {full, self->_playbackQueueInvalidatedMetadataIdentifiers};
        });
    }
}

// Takes the delivery outcome of a sent message. Success turns the recorded queue into the base for
// later deltas; failure leaves the base and the invalidated identifiers as they were, so the next
// delta covers the undelivered changes again. Either way the record is dropped. An identifier
// without a record, such as that of a message sent without a delta, is ignored.
void QOBLinkAgentOriginController::updatePlaybackQueuePendingRecordsWithIdentifierSuccess(const std::string& identifier,
                                                                                        bool success) {
    std::weak_ptr<QOBLinkAgentOriginController> weak = weak_from_this();
    _playbackQueueMessageQueue->async([weak, identifier, success] {
        auto self = weak.lock();
        if (!self) return;
        auto found = self->_playbackQueuePendingSendRecords.find(identifier);
        if (found == self->_playbackQueuePendingSendRecords.end()) return;
        if (success) {
            KQLogDefault(agentLog(), "[LinkAgent] (%@) Successfully delivered playback queue state", self->name());
            self->_playbackQueueSentData = found->second.queueData;
            for (const auto& id : found->second.invalidatedMetadataIdentifiers) {
                // Looked up first because another confirmed record may already have taken the
                // identifier out. Erasing through the iterator removes a single entry, where
                // erasing by key would remove all equal ones.
                auto one = self->_playbackQueueInvalidatedMetadataIdentifiers.find(id);
                if (one != self->_playbackQueueInvalidatedMetadataIdentifiers.end())
                    self->_playbackQueueInvalidatedMetadataIdentifiers.erase(one);
            }
        }
        self->_playbackQueuePendingSendRecords.erase(found);
    });
}

// Marks the change and no more; the queue's contents are read when the timer fires.
void QOBLinkAgentOriginController::playbackQueueDidChange(QOBPlaybackQueue*) {
    _scheduleEagerUpdate(QOBEagerUpdatePlaybackQueue);
}

// Remembers which items need their metadata sent again, until a delivery that included them is
// confirmed. The update is scheduled from the same block, after the identifiers are in, so the
// fire that follows finds them when it copies the collection. Scheduling merely posts to
// _serialQueue, so the message queue doesn't wait on it.
void QOBLinkAgentOriginController::playbackQueueContentItemsDidChange(QOBPlaybackQueue*,
                                                                       const std::vector<KQNowPlayingContentItemRef>& items) {
    std::vector<std::string> ids;
    for (const auto& item : items) ids.push_back(item->identifier());
    std::weak_ptr<QOBLinkAgentOriginController> weak = weak_from_this();
    _playbackQueueMessageQueue->async([weak, ids] {
        auto self = weak.lock();
        if (!self) return;
        for (const auto& id : ids) self->_playbackQueueInvalidatedMetadataIdentifiers.insert(id);
        self->_scheduleEagerUpdate(QOBEagerUpdatePlaybackQueue);
    });
}

// Replies with the full state unless the four digests in the request match. One difference is
// enough: with m0 to m2 true and m3 false, the message still carries p0 to p3, because ignore is
// true and matching payloads aren't held back. The resulting message identifier is discarded and
// no pending record is made, so this reply doesn't move the base of the playback-queue deltas.
void QOBLinkAgentOriginController::handleRazorezavGetStateMessage(const QOBQLXIncomingMessage& message) {
    std::weak_ptr<QOBLinkAgentOriginController> weak = weak_from_this();
    _serialQueue->async([weak, message] {
        auto self = weak.lock();
        if (!self) return;
        auto request = QOBRazorezavGetStateMessage::initWithProtobufData(message.data);
        if (!request) {
            KQLogError(agentLog(), "[LinkAgent] (%@) Dropping malformed get-state request", self->name());
            return;
        }
        bool m0 = false, m1 = false, m2 = false, m3 = false;
        auto p0 = self->_currentNowPlayingIgnoringDigestMatchesDigestDigestMatched(true, request->nowPlayingInfoDigest, &m0);
        auto p1 = self->_currentNowPlayingApplicationInfoIgnoringDigestMatchesDigestDigestMatched(
            true, request->applicationInfoDigest, &m1);
        auto p2 = self->_currentSupportedCommandsIgnoringDigestMatchesDigestDigestMatches(
            true, request->supportedCommandsDigest, &m2);
        auto p3 =
            self->_currentFullPlaybackQueueIgnoringDigestMatchesDigestDigestMatched(true, request->playbackQueueDigest, &m3);
        if (m0 && m1 && m2 && m3) return;
        auto reply =
            QOBRazorezavSetStateMessage::messageWithNowPlayingInfoApplicationInfoSupportedCommandsPlaybackQueueOriginIdentifier(
                p0, p1, p2, p3, self->externalOriginIdentifier_);
        std::optional<std::string> ignored;
        if (auto d = self->delegate()) d->originControllerSendSetStateMessageResultingMessageIdentifier(self.get(), reply, &ignored);
    });
}

// Re-encodes the first image as JPEG with a pixel limit of 312 and quality 0.75. Empty data comes
// back when the source or destination can't be made or finalizing fails, so a caller can't tell
// these cases apart.
KQData QOBLinkAgentOriginController::watchArtworkFromData(const KQData& artwork) {
    auto destination = GRImageDestination::createWithData("type.jpeg", 1);
    auto source = GRImageSource::createWithData(artwork);
    if (!destination || !source) return {};
    GRImageDestinationOptions options;
    options.maxPixelSize = kArtworkSize;
    options.lossyCompressionQuality = kArtworkQuality;
    destination->addImageFromSource(source, 0, options);
    if (!destination->finalize()) return {};
    return destination->data();
}

// Sends the current artwork, scaled down, together with the digest of the original picture, the
// same value that is kept in the now-playing info. Missing or empty artwork is passed on as it is,
// without resizing, so the request still gets an answer. A failed resize puts empty data in the
// message.
void QOBLinkAgentOriginController::handleRazorezavGetArtworkMessage(const QOBQLXIncomingMessage&) {
    auto transaction = KQOSTransaction::create("com.orvane.veskamedialinkagent.artwork");
    std::weak_ptr<QOBLinkAgentOriginController> weak = weak_from_this();
    _serialQueue->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        const KQDictionary info = self->_currentNowPlayingInfo.value_or(KQDictionary{});
        std::optional<KQData> artwork;
        if (info[KQNowPlayingInfoArtworkData].isData()) artwork = info[KQNowPlayingInfoArtworkData].dataValue();
        std::optional<KQData> digest;
        if (info[QOBAugmentedNowPlayingInfoArtworkDataDigest].isData())
            digest = info[QOBAugmentedNowPlayingInfoArtworkDataDigest].dataValue();
        std::optional<KQData> jpeg = artwork;
        if (artwork && !artwork->empty()) {
            jpeg = watchArtworkFromData(*artwork);
            KQLogDefault(agentLog(), "Resized JPEG from %zd bytes to %zd bytes.", artwork->size(), jpeg->size());
        }
        auto message =
            QOBRazorezavSetArtworkMessage::messageWithJPEGArtworkOriginalDigestOriginIdentifier(jpeg, digest,
                                                                                                self->externalOriginIdentifier_);
        if (auto d = self->delegate())
            d->originControllerSendCurrentNowPlayingArtworkMessageResultingMessageIdentifier(self.get(), message, nullptr);
    });
    // Queued behind the reply block on the same serial queue, so the transaction spans the reply;
    // the captured copy keeps it open after this method returns. It is released in the same way
    // when the controller has gone.
    _serialQueue->async([transaction]() mutable { transaction.reset(); });
}

// Passes a command from the link on to the target application and sends back the outcome. The
// original message is captured through the asynchronous call because the response is sent in reply
// to it.
void QOBLinkAgentOriginController::handleRazorezavCommandRequestMessage(const QOBQLXIncomingMessage& message) {
    std::weak_ptr<QOBLinkAgentOriginController> weak = weak_from_this();
    _serialQueue->async([weak, message] {
        auto self = weak.lock();
        if (!self) return;
        auto request = QOBSendCommandMessage::initWithProtobufData(message.data);
        if (!request) {
            KQLogError(agentLog(), "[LinkAgent] (%@) Dropping malformed command request", self->name());
            return;
        }
        const uint32_t command = request->command;
        const bool launch = command == 0 || command == 2 || command == 122;
        uint32_t applicationOptions = uint32_t(request->options[KQNowPlayingCommandOptionSendOptionsNumber].unsignedValue());
        // Commands 0, 2 and 122 gain the launch option on top of the options in the request, while
        // others keep theirs unchanged: command 1 with options 0 stays at 0.
        if (launch) applicationOptions |= KQNowPlayingApplicationOptionLaunch;
        // A bundle ID in the request wins over the destination in the options, even when it is an
        // empty string.
        const std::string target =
            request->bundleID ? *request->bundleID
                              : request->options[KQNowPlayingCommandOptionDestinationAppIdentifier].stringValue();
        KQLogDefault(agentLog(),
                     "[LinkAgent] (%@) Sending media remote command %d to bundleID %@, launching: %@, options: %@",
                     self->name(), int(command), target, (applicationOptions & 1) ? "YES" : "NO",
                     request->options.description());
        const std::string originName = self->name();
        const int64_t external = self->externalOriginIdentifier_;
        KQMediaRemote::sharedInstance()->sendCommandToApplication(
            command, request->options, self->origin_->mediaRemoteOrigin(), target, applicationOptions, nullptr,
            [weak, message, command, originName, external](int32_t errorCode, const KQArray& statuses) {
                std::string joined;
                std::vector<int64_t> list;
                for (const auto& s : statuses) {
                    if (!joined.empty()) joined += ",";
                    joined += s.stringValue();
                    list.push_back(s.integerValue());
                }
                KQLogDefault(agentLog(),
                             "[LinkAgent] (%@) Replying to media remote command %d with error code %d, "
                             "handlerReturnStatuses: [%@].",
                             originName, int(command), int(errorCode), joined);
                auto result =
                    QOBSendCommandResultMessage::messageWithErrorCodeHandlerReturnStatusesOriginIdentifier(errorCode, list, external);
                // The log line and the result are built from captured values, so the outcome is
                // logged even if the controller has gone meanwhile; sending needs its delegate and
                // is skipped then.
                auto self = weak.lock();
                if (!self) return;
                if (auto d = self->delegate()) d->originControllerSendCommandResponseMessageInReplyTo(self.get(), result, message);
            });
    });
}

// Waits for the message queue, so blocks queued there before the call have taken effect in the
// count. It must not be called from a block on that queue.
size_t QOBLinkAgentOriginController::pendingSendRecordCount() {
    size_t count = 0;
    _playbackQueueMessageQueue->sync([&] { count = _playbackQueuePendingSendRecords.size(); });
    return count;
}

// Gives the queue data of the last confirmed delivery, the base for the next delta, or nullopt
// before the first one. It waits for the message queue in the same way.
std::optional<KQData> QOBLinkAgentOriginController::playbackQueueSentData() {
    std::optional<KQData> data;
    _playbackQueueMessageQueue->sync([&] { data = _playbackQueueSentData; });
    return data;
}
