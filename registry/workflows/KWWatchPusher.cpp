/*
 * Keeps one context per advertised name and tells its two states apart by the timer: with one, a
 * read is pending; without one, the name is taken as answered. A wait is answered at once, joins a
 * pending context, or asks the base class to read the device and starts the timer. The base class
 * comes back through the overrides, and readResult hands the outcome to everyone queued under the
 * name. The context map has no lock, so calls have to stay on the engine queue.
 */
#include "registry/workflows/KWWatchPusher.h"

#include "registry/bluetooth/KWFactory.h"
#include "registry/bluetooth/VXAdvertisingPayload.h"
#include "registry/devicelink/VXLogHandles.h"

namespace {

const KQData kPush{'p', 'u', 's', 'h'};

void invalidateTimer(KWWatchPusherProtobufContext& context) {
    // The field is emptied before the timer is stopped; later waits read an empty field as already
    // answered.
    if (auto timer = std::exchange(context.timer, nullptr)) timer->invalidate();
}

}  // namespace

KWWatchPusher::KWWatchPusher()
    : KWBulkCharacteristicReaderWriter(KQUUID::initWithUUIDString(KWWatchPusherWriteCharacteristicUUIDString),
                                       KQUUID::initWithUUIDString(KWWatchPusherReadCharacteristicUUIDString),
                                       kTimeout) {}

std::shared_ptr<KWWatchPusher> KWWatchPusher::init() {
    auto pusher = std::shared_ptr<KWWatchPusher>(new KWWatchPusher());
    pusher->start();
    return pusher;
}

bool KWWatchPusher::deviceSupportsTethraingWithAdvertisedName(const std::string& name) {
    return VXAdvertisingPairingVersion(name) > 1;
}

std::optional<KQData> KWWatchPusher::writeDataForAdvertisedName(const std::string& name, const KQUUID&) {
    if (!deviceSupportsTethraingWithAdvertisedName(name)) return std::nullopt;
    return kPush;
}

bool KWWatchPusher::shouldAttemptReadFromAdvertisedName(const std::string& name, const KQUUID&) {
    return deviceSupportsTethraingWithAdvertisedName(name);
}

void KWWatchPusher::readResult(const std::optional<KQData>& data, const std::string& name, const KQUUID&) {
    // Contexts are keyed by name, so a result without a name can't be matched to its waiters.
    if (name.empty()) return;
    if (data)
        notifyClientsOfMetadata(VXPBWatchPairingExtendedMetadata::initWithData(*data), name);
    else
        notifyClientsOfFailure(name);
}

void KWWatchPusher::answerWaiters(KWWatchPusherProtobufContext& context, bool success,
                                  const std::shared_ptr<VXPBWatchPairingExtendedMetadata>& metadata) {
    // Taking the list out first means each waiter is answered once: a second call finds nullopt
    // and returns.
    auto waiters = std::exchange(context.completions, std::nullopt);
    if (!waiters) return;
    KWFactory::queue()->async([waiters = std::move(*waiters), success, metadata] {
        for (const auto& completion : waiters) completion(success, metadata);
    });
}

void KWWatchPusher::notifyClientsOfMetadata(const std::shared_ptr<VXPBWatchPairingExtendedMetadata>& metadata,
                                            const std::string& name) {
    // The lookup makes an entry even when nobody has asked, so metadata from a watch that merely
    // came near is kept for a later wait.
    auto& context = contexts_[name];
    if (!context) context = std::make_shared<KWWatchPusherProtobufContext>();
    context->metadata = metadata;
    invalidateTimer(*context);
    answerWaiters(*context, true, metadata);
}

void KWWatchPusher::notifyClientsOfFailure(const std::string& name) {
    auto it = contexts_.find(name);
    if (it == contexts_.end()) return;
    auto context = it->second;
    invalidateTimer(*context);
    answerWaiters(*context, false, nullptr);
    // A failure is not cached: with the entry gone, the next wait starts a new read.
    contexts_.erase(it);
}

void KWWatchPusher::waitTimeout(const std::string& name) {
    KQLogDefault(VXLogClient(), "KWWatchPusher[%p]: Push timer timed out for device %@", static_cast<const void*>(this),
                 name);
    notifyClientsOfFailure(name);
}

void KWWatchPusher::invalidate() {
    for (const auto& [name, context] : contexts_) {
        invalidateTimer(*context);
        answerWaiters(*context, false, nullptr);
    }
    KWBulkCharacteristicReaderWriter::invalidate();
}

void KWWatchPusher::waitForWatchPairingExtendedMetadataForAdvertisedName(const std::string& name,
                                                                         KWWatchPusherCompletion completion) {
    // The pusher's address is held for the log line only, so a queued answer neither keeps the
    // pusher alive nor touches it once it is gone. An empty completion is still logged, then
    // skipped.
    KWWatchPusherCompletion wrapped = [pusher = static_cast<const void*>(this), name,
                                       completion = std::move(completion)](
                                          bool success, const std::shared_ptr<VXPBWatchPairingExtendedMetadata>& metadata) {
        KQLogDefault(VXLogClient(), "KWWatchPusher[%p]: answering for %@: success %@ metadata %@", pusher, name,
                     success ? "YES" : "NO", metadata ? metadata->description() : std::string("(none)"));
        if (!completion) return;
        KWFactory::queue()->async([completion, success, metadata] { completion(success, metadata); });
    };
    auto answerNow = [&](bool success, std::shared_ptr<VXPBWatchPairingExtendedMetadata> metadata) {
        KWFactory::queue()->async([wrapped, success, metadata] { wrapped(success, metadata); });
    };

    auto existing = contexts_.find(name);
    if (existing != contexts_.end() && !existing->second->timer) {
        answerNow(true, existing->second->metadata);
        return;
    }
    if (invalidated()) {
        answerNow(false, nullptr);
        return;
    }
    // A watch that can't be asked counts as success with null metadata, which callers must tell
    // apart from a failed read.
    if (!deviceSupportsTethraingWithAdvertisedName(name)) {
        answerNow(true, nullptr);
        return;
    }
    // Joining a pending read does not restart its timer: a wait that comes 5 s in has about 4 s
    // left of the 9.
    if (existing != contexts_.end()) {
        auto& waiters = existing->second->completions;
        if (!waiters) waiters.emplace();
        waiters->push_back(std::move(wrapped));
        return;
    }
    readDiscoveredDevice(name);
    auto context = std::make_shared<KWWatchPusherProtobufContext>();
    context->completions.emplace();
    context->completions->push_back(std::move(wrapped));
    // The pusher owns the context and the context owns the timer, so a strong capture here would
    // form a cycle for as long as the timer is held.
    context->timer = KQPersistentTimer::initWithTimeInterval(
        kTimeout, KWWatchPusherTimerPrefix + name, [weak = kq::weakSelf(this), name](const KQPersistentTimerRef&) {
            if (auto self = weak.lock()) self->waitTimeout(name);
        });
    context->timer->setMinimumEarlyFireProportion(1.0);
    context->timer->scheduleInQueue(KWFactory::queue());
    contexts_[name] = context;
}
