/*
 * Turns the service's flat list of calls into filtered, folded rows and keeps them with an unread
 * count behind a mutex. Reads return the stored snapshot at once. Commands do not touch the rows:
 * they queue a change to the service's own list, and rebuild() later derives new rows from it and
 * posts the notifications.
 */
#include "platform/stores/telephony/WXCallHistoryController.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "platform/core/KQShared.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/telephony/WXTelephonyService.h"

KQ_REGISTER_CLASS(WXCallHistoryController)

struct WXCallHistoryController::State {
    std::mutex mutex;
    // Starts as an empty array so that recentCalls() never returns null.
    QYRecentCallArray calls = std::make_shared<const std::vector<QYRecentCallRef>>();
    uint64_t unread = 0;
};

namespace {

// Numbers days from the reference date: second 86399 is still day 0 and second 86400 starts day 1.
int64_t utcDay(KQDate date) {
    // Seconds since 2001-01-01 00:00 UTC, a day boundary.
    double seconds = date.timeIntervalSinceReferenceDate();
    return static_cast<int64_t>(seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400);
}

WXHandleRef handleOf(const QYRecentCall& call) {
    if (call.callerId().empty()) return nullptr;
    // A record without a handle type gets one inferred from the caller id, so it can be compared
    // with a record that has one.
    WXHandleType type = call.handleType() == WXHandleType::Unknown
                            ? WXHandle::inferredTypeForDestinationID(call.callerId())
                            : call.handleType();
    return WXHandle::initWithTypeValue(type, call.callerId());
}

// Maps the call to exactly one option bit and tests it. With options 5 (Ocutel audio 1 and
// telephony 4), an Ocutel video call has bit 2 and is left out, since 5 & 2 is 0. A telephony call
// passes whatever its media type.
bool passes(const QYRecentCall& call, uint64_t options) {
    uint64_t kind = WXCallHistoryControllerOptionsOtherProviderCalls;
    if (call.serviceProvider() == kQYServiceProviderTelephony)
        kind = WXCallHistoryControllerOptionsTelephonyCalls;
    else if (call.serviceProvider() == kQYServiceProviderOcutel)
        kind = call.mediaType() == QYMediaType::Video ? WXCallHistoryControllerOptionsOcutelVideoCalls
                                                      : WXCallHistoryControllerOptionsOcutelAudioCalls;
    return options & kind;
}

}  // namespace

std::shared_ptr<WXCallHistoryController> WXCallHistoryController::initWithCoalescingStrategyOptions(
    WXCallHistoryCoalescingStrategy strategy, uint64_t options) {
    auto controller = std::shared_ptr<WXCallHistoryController>(new WXCallHistoryController());
    controller->strategy_ = strategy;
    controller->options_ = options;
    // Must exist before the controller is added to the service's list, because rebuild() and the
    // getters use it without a null check.
    controller->state_ = std::make_shared<State>();
    auto& service = WXTelephonyService::shared();
    {
        std::lock_guard<std::mutex> lock(service.mutex);
        service.controllers.push_back(controller);
    }
    // The first contents come without notifications.
    auto calls = service.snapshotCalls();
    std::vector<QYRecentCallRef> rows;
    uint64_t unread = 0;
    for (const auto& c : calls) {
        if (!passes(*c, options)) continue;
        if (!c->read()) ++unread;
        // Only the last row is a candidate for folding, so calls from A, B and A again stay three
        // rows.
        if (rows.empty() || !controller->coalesceCallWithCall(*rows.back(), *c)) rows.push_back(c);
    }
    controller->state_->calls = std::make_shared<const std::vector<QYRecentCallRef>>(std::move(rows));
    controller->state_->unread = unread;
    return controller;
}

std::shared_ptr<WXCallHistoryController> WXCallHistoryController::sharedController() {
    return KQShared<WXCallHistoryController>::get([] {
        return initWithCoalescingStrategyOptions(WXCallHistoryCoalescingStrategy::Collapsing,
                                                 WXCallHistoryControllerOptionsAllCalls);
    });
}

WXCallHistoryController::~WXCallHistoryController() = default;

// Hands out a shared pointer to a constant array. A later rebuild installs a new array, so one
// already handed out keeps its rows.
QYRecentCallArray WXCallHistoryController::recentCalls() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->calls;
}

uint64_t WXCallHistoryController::unreadCallCount() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->unread;
}

void WXCallHistoryController::rebuild(bool forceUnread) {
    auto calls = WXTelephonyService::shared().snapshotCalls();
    std::vector<QYRecentCallRef> rows;
    uint64_t unread = 0;
    for (const auto& c : calls) {
        if (!passes(*c, options_.load())) continue;
        // Counted per call, before folding, while the call still carries its own flag. A row
        // standing for three unread calls adds three.
        if (!c->read()) ++unread;
        if (rows.empty() || !coalesceCallWithCall(*rows.back(), *c)) rows.push_back(c);
    }
    bool unreadChanged;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->calls = std::make_shared<const std::vector<QYRecentCallRef>>(std::move(rows));
        // Compared before the old count is overwritten on the next line.
        unreadChanged = state_->unread != unread;
        state_->unread = unread;
    }
    std::weak_ptr<WXCallHistoryController> weak = std::static_pointer_cast<WXCallHistoryController>(shared_from_this());
    // Posted from a block on the main queue, outside the state lock, so observers can call
    // recentCalls() directly. The weak reference lets a controller released in the meantime go
    // without notifying.
    KQQueue::main()->async([weak, post = unreadChanged || forceUnread] {
        auto self = weak.lock();
        if (!self) return;
        auto& center = KQNotificationCenter::defaultCenter();
        center.postNotification(KQNotification{WXCallHistoryControllerRecentCallsDidChangeNotification, self.get(), self, {}});
        if (post)
            center.postNotification(
                KQNotification{WXCallHistoryControllerUnreadCallCountDidChangeNotification, self.get(), self, {}});
    });
}

bool WXCallHistoryController::canCoalesceCallWithCall(const QYRecentCall& preceding,
                                                      const QYRecentCall& succeeding) const {
    if (strategy_ != WXCallHistoryCoalescingStrategy::Collapsing) return false;
    // Only the missed bit is compared, so calls whose other status bits differ can still share a
    // row.
    bool missedA = preceding.callStatus() & kQYCallStatusMissed, missedB = succeeding.callStatus() & kQYCallStatusMissed;
    return WXHandlesEqual(handleOf(preceding), handleOf(succeeding)) &&
           preceding.serviceProvider() == succeeding.serviceProvider() &&
           preceding.mediaType() == succeeding.mediaType() && missedA == missedB &&
           utcDay(preceding.date()) == utcDay(succeeding.date());
}

bool WXCallHistoryController::coalesceCallWithCall(QYRecentCall& preceding, const QYRecentCall& succeeding) const {
    if (!canCoalesceCallWithCall(preceding, succeeding)) return false;
    std::vector<KQDictionary> occurrences = preceding.callOccurrences();
    // A row that has not been folded yet may have no list, so its own occurrence goes in first;
    // otherwise the newest call would be missing. Folding B and then C into A gives A, B, C.
    if (occurrences.empty()) occurrences.push_back(preceding.occurrence());
    std::vector<KQDictionary> more = succeeding.callOccurrences();
    if (more.empty()) more.push_back(succeeding.occurrence());
    occurrences.insert(occurrences.end(), more.begin(), more.end());
    preceding.setCallOccurrences(std::move(occurrences));
    // The flag only ever moves to unread here, so a read call folded in does not hide an older
    // unread one.
    if (!succeeding.read()) preceding.setRead(false);
    return true;
}

namespace {

// The unique ids of a row's calls.
std::set<std::string> idsOf(const QYRecentCall& row) {
    std::set<std::string> ids{row.uniqueId()};
    for (const auto& o : row.callOccurrences())
        if (auto id = o.get(kQYCallOccurrenceUniqueIdKey); id.isString()) ids.insert(id.stringValue());
    return ids;
}

// Returns before the change is made, so recentCalls() read straight after a command may still show
// the old rows.
void later(std::function<void(std::vector<QYRecentCallRef>&)> change) {
    auto& service = WXTelephonyService::shared();
    service.queue()->async([change = std::move(change)] { WXTelephonyService::shared().changeCalls(change, false); });
}

}  // namespace

void WXCallHistoryController::deleteRecentCalls(const std::vector<QYRecentCallRef>& calls) {
    // The ids are gathered now, not on the queue, so the deletion covers the calls these rows
    // stood for when the command was given. Null entries are skipped.
    std::set<std::string> ids;
    for (const auto& c : calls)
        if (c) ids.merge(idsOf(*c));
    later([ids](std::vector<QYRecentCallRef>& all) {
        std::erase_if(all, [&](const QYRecentCallRef& c) { return ids.count(c->uniqueId()) > 0; });
    });
}

void WXCallHistoryController::deleteAllRecentCalls() {
    // Read at the time of the command, so a setOptions() that follows does not alter what is
    // deleted. Calls the options hide are kept.
    uint64_t options = options_.load();
    later([options](std::vector<QYRecentCallRef>& all) {
        std::erase_if(all, [&](const QYRecentCallRef& c) { return passes(*c, options); });
    });
}

void WXCallHistoryController::markRecentCallsAsRead() {
    later([](std::vector<QYRecentCallRef>& all) {
        // Marks every call in the store, including those this controller's options leave out.
        for (auto& c : all) c->setRead(true);
    });
}

void WXCallHistoryController::markRecentAudioCallsAsRead() {
    later([](std::vector<QYRecentCallRef>& all) {
        for (auto& c : all)
            if (c->mediaType() == QYMediaType::Audio) c->setRead(true);
    });
}
