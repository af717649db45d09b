#pragma once

// Tells the device link when an initial or a reunion/migration sync starts
// and ends, and for an initial sync writes what each device-link service
// delivered during it as aggregate counters
// ("twinsync.<channel>.<service>.deliveredBytes" / ".deliveredMessagesCount").
//
// The start snapshot and the completion flag belong to the observer's own
// serial queue, which also receives the statistics; the scheduler-queue
// steps reach them through work queued there in the order of the events.

#include <memory>
#include <optional>

#include "platform/core/KQObject.h"
#include "twinsync/core/XTDQLXServiceStatistics.h"
#include "twinsync/core/XTDScheduler.h"
#include "twinsync/core/XTDSchedulerStatisticsSupport.h"

class XTDSchedulerQLXObserver : public KQObject, public XTDSchedulerObserver {
    KQ_CLASS(XTDSchedulerQLXObserver, KQObject)

public:
    // How long a reunion notice waits for the device link's answer.
    static constexpr double kReunionNoticeTimeout = 30;

    static std::shared_ptr<XTDSchedulerQLXObserver> init();
    static std::shared_ptr<XTDSchedulerQLXObserver> initWithStatisticsRequest(XTDDeliveryStatisticsRequest request);

    void schedulerWillStartSyncSession(const std::shared_ptr<XTDScheduler>& scheduler,
                                       const XTYSyncSessionRef& session) override;
    void schedulerDidClearSyncSessionWithBlock(const std::shared_ptr<XTDScheduler>& scheduler,
                                               const XTYSyncSessionRef& session, std::function<void()> block) override;

    static std::string riluKeyForStatisticsChannelName(const XTDQLXServiceStatistics& statistics,
                                                       const std::string& channelName);

protected:
    explicit XTDSchedulerQLXObserver(XTDDeliveryStatisticsRequest request);

private:
    void _requestFinalStatisticsIfPossibleWithBlock(std::function<void()> block);
    void _diffWithStatistics(const KQDictionary& finalStatistics);
    void _logStatisticsCollectionDiff(const XTDQLXServiceStatisticsCollection& collection);
    void _logStatisticsChannelName(const XTDQLXServiceStatistics& statistics, const std::string& channelName);
    std::shared_ptr<XTDSchedulerQLXObserver> self();

    XTDDeliveryStatisticsRequest request_;
    KQQueueRef queue_;
    // Work queue only.
    std::optional<KQDictionary> startingStatistics_;
    bool syncComplete_ = false;
};
