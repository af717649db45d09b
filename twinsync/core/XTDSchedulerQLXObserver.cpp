/*
 * Brackets each sync session with start and end notices to the device link and measures what was
 * delivered during an initial one. The start callback stores a statistics snapshot; the clear
 * callback requests a second, and the difference per known channel goes to aggregate counters,
 * after which the snapshot is dropped. Other session types only exchange notices, and those block
 * the calling thread until answered or timed out. Snapshot and completion flag are touched only in
 * work run on the serial queue, so callbacks queue their changes instead of making them directly.
 */
#include "twinsync/core/XTDSchedulerQLXObserver.h"

#include "platform/devicelink/QLXLocalPairing.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/log/KQLog.h"

namespace {

// Runs a reunion notice and waits for its answer, at most the time-out.
void waitForNotice(const char* name,
                   void (*notice)(const QLXServiceList&, QLXLocalPairingCompletion, KQQueueRef)) {
    // The completion holds its own reference to the semaphore, so an answer that comes after the
    // time-out still signals a live object.
    auto done = KQSemaphore::create(0);
    // The answer goes to a global queue because this thread is blocked below; delivered to the
    // caller's own serial queue, it could not run until the wait had timed out. The error it
    // carries is ignored.
    notice(std::nullopt, [done](KQErrorRef) { done->signal(); }, KQQueue::global(KQQoS::Utility));
    if (!done->wait(XTDSchedulerQLXObserver::kReunionNoticeTimeout))
        KQLogError(XTYDaemonLogFacility(), "%{public}s did not answer in time", name);
    // Logged after a time-out too, so this line marks the end of the wait, not an answer.
    KQLogDefault(XTYDaemonLogFacility(), "%{public}s", name);
}

}  // namespace

XTDSchedulerQLXObserver::XTDSchedulerQLXObserver(XTDDeliveryStatisticsRequest request)
    : request_(std::move(request)) {
    KQQueueAttributes attributes;
    attributes.qos = KQQoS::UserInitiated;
    queue_ = KQQueue::serial("com.orvane.twinsyncd.qlxobserver", attributes);
}

std::shared_ptr<XTDSchedulerQLXObserver> XTDSchedulerQLXObserver::init() {
    return initWithStatisticsRequest(XTDDefaultDeliveryStatisticsRequest());
}

std::shared_ptr<XTDSchedulerQLXObserver> XTDSchedulerQLXObserver::initWithStatisticsRequest(
    XTDDeliveryStatisticsRequest request) {
    // Uses new because the constructor is protected and out of reach of make_shared.
    return std::shared_ptr<XTDSchedulerQLXObserver>(new XTDSchedulerQLXObserver(std::move(request)));
}

std::shared_ptr<XTDSchedulerQLXObserver> XTDSchedulerQLXObserver::self() {
    return std::static_pointer_cast<XTDSchedulerQLXObserver>(shared_from_this());
}

void XTDSchedulerQLXObserver::schedulerWillStartSyncSession(const std::shared_ptr<XTDScheduler>&,
                                                            const XTYSyncSessionRef& session) {
    auto s = self();
    // A null session takes the else branch and is handled as an initial one, here and in the clear
    // callback.
    if (session && session->syncSessionType() != XTYSyncSessionType::Initial) {
        waitForNotice("QLXLocalPairingReunionSyncStartedForServices", &QLXLocalPairingReunionSyncStartedForServices);
    } else {
        QLXInitialLocalSyncStartedForServices(std::nullopt);
        KQLogDefault(XTYDaemonLogFacility(), "QLXInitialLocalSyncStartedForServices");
        KQLogDefault(XTYDaemonLogFacility(), "Requesting QLX stats for sync start");
        request_(
            [s](KQDictionary statistics) {
                KQLogDefault(XTYDaemonLogFacility(), "Received QLX stats for sync start");
                s->startingStatistics_ = std::move(statistics);
            },
            queue_);
    }
    queue_->async([s] { s->syncComplete_ = false; });
}

void XTDSchedulerQLXObserver::schedulerDidClearSyncSessionWithBlock(const std::shared_ptr<XTDScheduler>&,
                                                                    const XTYSyncSessionRef& session,
                                                                    std::function<void()> block) {
    auto s = self();
    if (session && session->syncSessionType() != XTYSyncSessionType::Initial) {
        waitForNotice("QLXLocalPairingReunionSyncCompletedForServices",
                      &QLXLocalPairingReunionSyncCompletedForServices);
        // The block runs only after the notice was answered or timed out, and on the observer's
        // queue, not the caller's. It may be empty, and calling an empty std::function throws,
        // hence the check.
        queue_->async([s, block = std::move(block)] {
            s->syncComplete_ = true;
            if (block) block();
        });
        return;
    }
    // Queued ahead of the final request below; the serial queue keeps that order, so the flag is
    // already set when the request tests it.
    queue_->async([s] { s->syncComplete_ = true; });
    QLXInitialLocalSyncCompletedForServices(std::nullopt);
    KQLogDefault(XTYDaemonLogFacility(), "QLXInitialLocalSyncCompletedForServices");
    // The lambda is mutable so that the block can be moved out of its capture; in a const one
    // std::move would copy it.
    queue_->async([s, block = std::move(block)]() mutable { s->_requestFinalStatisticsIfPossibleWithBlock(std::move(block)); });
}

void XTDSchedulerQLXObserver::_requestFinalStatisticsIfPossibleWithBlock(std::function<void()> block) {
    // Without a start snapshot there is nothing to compare with, so the block runs at once and no
    // counters are written. On the other path it waits until the final statistics have arrived and
    // been logged.
    if (!syncComplete_ || !startingStatistics_) {
        if (block) block();
        return;
    }
    KQLogDefault(XTYDaemonLogFacility(), "Requesting QLX stats for sync finish");
    auto s = self();
    request_(
        [s, block = std::move(block)](KQDictionary statistics) {
            KQLogDefault(XTYDaemonLogFacility(), "Received QLX stats for sync finish");
            s->_diffWithStatistics(statistics);
            if (block) block();
        },
        queue_);
}

void XTDSchedulerQLXObserver::_diffWithStatistics(const KQDictionary& finalStatistics) {
    // Checked again because the snapshot may have been used up between the request and its answer:
    // of two overlapping final requests, only the first to be answered is counted.
    if (!startingStatistics_) return;
    for (const auto& channel : XTDQLXServiceStatisticsCollection::knownChannelNames()) {
        auto start = XTDQLXServiceStatisticsCollection::statisticsCollectionWithChannelNameStatisticsDictionary(
            channel, startingStatistics_->get(channel));
        auto end = XTDQLXServiceStatisticsCollection::statisticsCollectionWithChannelNameStatisticsDictionary(
            channel, finalStatistics.get(channel));
        _logStatisticsCollectionDiff(*end->statisticsCollectionByDiffingStatisticsCollection(start.get()));
    }
    // Dropping the snapshot keeps a later end from being measured against the start of this
    // session.
    startingStatistics_.reset();
}

void XTDSchedulerQLXObserver::_logStatisticsCollectionDiff(const XTDQLXServiceStatisticsCollection& collection) {
    KQLogDefault(XTYDaemonLogFacility(), "Log statistics %@", collection.description());
    collection.enumerateServiceStatisticsWithBlock([&](const XTDQLXServiceStatistics::Ref& statistics, bool*) {
        _logStatisticsChannelName(*statistics, collection.channelName());
    });
}

std::string XTDSchedulerQLXObserver::riluKeyForStatisticsChannelName(const XTDQLXServiceStatistics& statistics,
                                                                    const std::string& channelName) {
    return "twinsync." + channelName + "." + statistics.serviceName();
}

void XTDSchedulerQLXObserver::_logStatisticsChannelName(const XTDQLXServiceStatistics& statistics,
                                                        const std::string& channelName) {
    std::string key = riluKeyForStatisticsChannelName(statistics, channelName);
    XTDAddAggregateValue(statistics.deliveredBytes(), key + ".deliveredBytes", true);
    XTDAddAggregateValue(statistics.deliveredMessageCount(), key + ".deliveredMessagesCount", true);
}
