/*
 * Carries calendar changes both ways for a sync session. Outgoing, batches from changeSupplier
 * pass through the waiting_ queue to the session's enqueue block, which may refuse them until a
 * later call. Incoming, changes are sorted by kind and handed to the controller, with the store
 * saved whenever memory growth reaches a limit and again at the end. A census taken before the
 * first outgoing batch can follow the last one, if the calendar did not change meanwhile.
 */
#include "calendar-sync/ZAVSyncBundle/ZAVSyncSession.h"

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvelopeLog.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEventStore.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVStatusReporter.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVSyncObjects.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVValidationWrapper.h"
#include "calendar-sync/ZAVSyncBundle/ZAVProgressLiar.h"
#include "calendar-sync/ZAVSyncBundle/ZAVResultsPipe.h"
#include "platform/core/KQAutoreleasePool.h"
#include "platform/kits/companionsync/ZWDefines.h"
#include "platform/log/KQLog.h"
#include "platform/prefs/KQPreferences.h"
#include "sync-support/JYWPerf.h"

KQ_REGISTER_CLASS(ZAVSyncSession)

namespace {

const KQLogHandle& phoneLog() { return kq::detail::calendarEnvelopeLog(); }

// Growth in dirty memory since the sample; a missing sample reads as 0, that is, no growth.
int64_t dirtySince(const std::shared_ptr<JYWPerf>& sample)
{
    auto now = JYWPerf::init();
    if (!now || !sample) return 0;
    return now->nowMinusPrevious(*sample)->dirtyMemoryValue();
}

}  // namespace

std::shared_ptr<ZAVSyncSession> ZAVSyncSession::initWithController(std::weak_ptr<ZAVSyncControlling> controller)
{
    auto session = std::shared_ptr<ZAVSyncSession>(new ZAVSyncSession());
    // Weak, because the controller holds its session strongly and the two would otherwise keep
    // each other alive.
    session->controller_ = std::move(controller);
    session->transmissionLogger_ = KQTransmissionLogger::createWithTag(ZAVTransmissionLoggerTag);
    return session;
}

ZAVSyncSession::~ZAVSyncSession() = default;

bool ZAVSyncSession::syncDisabled()
{
    return KQPreferences::sharedInstance()->boolForKey(ZAVDatebookSyncPreferencesDomain, "internal_disableSync");
}

// Removes a change only after the block accepts it, so order is kept and nothing is lost on
// refusal. With A, B, C queued and B refused, A is gone and the next call starts at B. An empty
// queue returns true.
bool ZAVSyncSession::offer(const ZWEnqueueBlock& enqueue)
{
    while (!waiting_.empty()) {
        if (!enqueue(waiting_.front())) return false;
        waiting_.pop_front();
    }
    return true;
}

int32_t ZAVSyncSession::syncSessionEnqueueChangesError(const ZWSessionRef& session, const ZWEnqueueBlock& enqueue,
                                                       KQErrorRef* error)
{
    (void)session, (void)error;
    // The census must precede the first batch to serve as the baseline for the comparison at the
    // end.
    if (isFirst_) {
        isFirst_ = false;
        if (ZAVValidationWrapper::validationEnabled()) preSyncCensus_ = ZAVValidationWrapper::validationWrapperForRightNow();
    }
    // The session's window was full: what it refused goes first, and nothing new until it is taken.
    if (!offer(enqueue)) return ZWEnqueueChangesResultMore;
    // Reached when the tail was refused earlier and has now been taken; the supplier is not asked
    // again.
    if (sentLast_) return ZWEnqueueChangesResultDone;

    // Without a supplier there is neither batch nor error, so the session goes straight to its
    // last step.
    auto batch = changeSupplier ? changeSupplier->waitForBatch() : std::nullopt;
    KQErrorRef pipeError = changeSupplier ? changeSupplier->error() : nullptr;
    int32_t result;
    if (batch && !pipeError) {
        for (const auto& value : *batch)
            if (auto change = std::dynamic_pointer_cast<ZWChange>(value.objectValue())) waiting_.push_back(change);
        result = ZWEnqueueChangesResultMore;
    } else {
        KQLogDefault(phoneLog(), "Enqueued last change, pipe error: %{public}@", pipeError ? KQValue(pipeError) : KQValue());
        // Only a clean end sends the census, and only if a second count over the same span equals
        // the first; otherwise the events sent may not match it.
        if (!pipeError && preSyncCensus_) {
            auto after = ZAVValidationWrapper::validationWrapperForSameSpan(*preSyncCensus_);
            if (after && after->isEqual(*preSyncCensus_)) {
                KQLogDefault(phoneLog(), "Enqueing validation message.");
                waiting_.push_back(after);
            } else {
                KQLogDefault(phoneLog(), "Not enqueuing validation message as the population shifted during sync.");
            }
        }
        // Set before the offer below. If the census is then refused, this call returns More, and
        // the next one delivers it from waiting_ and returns Done.
        sentLast_ = true;
        result = ZWEnqueueChangesResultDone;
    }
    if (transmissionLogger_) transmissionLogger_->logInfo("Sending events");
    // Done only once the session took everything.
    if (!offer(enqueue)) return ZWEnqueueChangesResultMore;
    return result;
}

void ZAVSyncSession::syncSessionApplyChangesCompletion(const ZWSessionRef& session,
                                                       const std::vector<ZWChangeRef>& changes, ZWCompletion completion)
{
    // Receiving changes first also uses up the first-call step, so no baseline census is taken
    // afterwards.
    isFirst_ = false;
    KQLogDefault(phoneLog(), "Applying changes");
    auto controller = controller_.lock();
    if (syncDisabled()) {
        KQLogDefault(phoneLog(), "Sync disabled. Dropping changes on floor.");
    } else if (controller && controller->eventStore()) {
        KQAutoreleasePool pool;
        auto eventStore = controller->eventStore();
        auto store = eventStore->freshEventStore();
        auto chunkSample = JYWPerf::init();
        KQLogDefault(phoneLog(), "Chunk perf data: %{public}@ #perf", chunkSample ? KQValue(chunkSample) : KQValue());
        std::vector<ZWChangeRef> pending;
        pending.reserve(ZAVIncomingICSBatch);
        for (const auto& change : changes) {
            // Drained on each pass, so one change's temporaries do not pile up across a long
            // batch.
            KQAutoreleasePool inner;
            auto sample = JYWPerf::init();
            auto object = std::dynamic_pointer_cast<KQObject>(change);
            // Tested before the type, so a deletion of any kind of object takes this path.
            if (change && change->changeType() == 3) {
                controller->deleteZWObjectStore(change, store);
            } else if (kq::as<ZAVSourceWrapper>(object) || kq::as<ZAVCalendarWrapper>(object)) {
                // Applied at once and singly, ahead of any events still waiting in pending.
                controller->createOrUpdateZWObjectStoreSession({change}, store, session);
            } else if (kq::as<ZAVICSWrapper>(object)) {
                // Events are grouped to save controller calls. With a batch size of 10, say, 23
                // events would go as 10, 10 and, after the loop, 3.
                pending.push_back(change);
                if (pending.size() == ZAVIncomingICSBatch) {
                    controller->createOrUpdateZWObjectStoreSession(pending, store, session);
                    pending.clear();
                }
            } else if (auto census = kq::as<ZAVValidationWrapper>(object)) {
                // Kept aside rather than written to the store; a later census replaces it.
                validationObject = census;
            }
            KQLogDefault(phoneLog(), "Memory consumed by change: %lld #perf", static_cast<long long>(dirtySince(sample)));
            // Measured from the last save, not from this change, so many small changes add up to
            // the limit. The sample is renewed after saving so that the next chunk counts from
            // zero.
            if (dirtySince(chunkSample) >= ZAVIncomingDirtyMemoryLimit) {
                KQLogDefault(phoneLog(), "Dirty memory limit hit, saving.");
                eventStore->saveEventStore(store);
                chunkSample = JYWPerf::init();
            }
        }
        // The remainder must reach the store before the final save.
        if (!pending.empty()) controller->createOrUpdateZWObjectStoreSession(pending, store, session);
        eventStore->saveEventStore(store);
    }
    KQLogDefault(phoneLog(), "Calling sync session completion.");
    // Runs on every path, also when sync is disabled or the controller is gone, so the session is
    // not left waiting for an answer.
    completion(true, nullptr);
}

bool ZAVSyncSession::syncSessionResetDataStoreWithError(const ZWSessionRef& session, KQErrorRef* error)
{
    (void)session, (void)error;
    // When disabled, the reset is acknowledged but the local items stay.
    if (syncDisabled()) {
        KQLogDefault(phoneLog(), "Sync disabled. Ignoring reset request.");
        return true;
    }
    if (auto controller = controller_.lock()) controller->removeAllItems();
    return true;
}

void ZAVSyncSession::syncSessionDidEndWithError(const ZWSessionRef& session, const KQErrorRef& error)
{
    (void)session;
    // Only a lost collision passes false to the progress object; a clean end or any other error
    // passes true.
    const bool lostCollision = error && error->domain() == ZWErrorDomain && error->code() == ZAVLostCollisionErrorCode;
    if (progressLiar) progressLiar->doneForRealNotifyingTwinSync(!lostCollision);
    // Released so that a repeated end callback does not finish it twice.
    progressLiar.reset();
}
