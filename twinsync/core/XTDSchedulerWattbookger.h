#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/KQObject.h"
#include "twinsync/core/XTDScheduler.h"

// Power-log events of agent 43: "InitialSync" at a session's start and end,
// "InitialSyncActivity" at each activity's start and end. No state.
class XTDSchedulerWattbookger : public KQObject, public XTDSchedulerObserver {
    KQ_CLASS(XTDSchedulerWattbookger, KQObject)

public:
    static constexpr int64_t kPowerLogAgent = 43;

    static std::shared_ptr<XTDSchedulerWattbookger> init();

    void schedulerWillStartSyncSession(const std::shared_ptr<XTDScheduler>& scheduler,
                                       const XTYSyncSessionRef& session) override;
    void schedulerDidUpdateSyncSessionWithUpdate(const std::shared_ptr<XTDScheduler>& scheduler,
                                                 const std::shared_ptr<XTYSyncSessionUpdate>& update) override;

protected:
    XTDSchedulerWattbookger() = default;

private:
    void didStartActivity(const XTYSyncSessionActivity& activity);
    void didFinishActivity(const XTYSyncSessionActivity& activity);
    void didStartSyncSessionWithActivityCountIsResuming(uint64_t count, bool resuming);
    void didFinishSession();
};
