#pragma once

// The latest summary of every data type with samples on one calendar day,
// live: the results handler hears every such type once (the blood pressure
// pair as its two codes), then the update handler hears only the summaries
// that changed, until the query is stopped. A failed look-up answers an error
// with whatever summaries were found (possibly none). Handlers run on the
// query's own serial queue.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/healthinterface/_XJSummary.h"
#include "platform/stores/health/XJHealthStore.h"

class _XJLatestSummariesQuery : public KQObject {
    KQ_CLASS(_XJLatestSummariesQuery, KQObject)

public:
    using Handler = std::function<void(const std::shared_ptr<_XJLatestSummariesQuery>& query,
                                       std::optional<std::vector<XJSummaryRef>> summaries, KQErrorRef error)>;
    // A nil calendar is the current one.
    static std::shared_ptr<_XJLatestSummariesQuery> initWithDateCalendarResultsHandler(KQDate date,
                                                                                      std::shared_ptr<KQGregorianCalendar> calendar,
                                                                                      Handler handler);
    void setUpdateHandler(Handler handler);

    // Runs once; a stopped query never answers again.
    void executeOnHealthStore(const std::shared_ptr<XJHealthStore>& store);
    void stop();
    bool isRunning() const;
    bool isStopped() const;
    const KQDate& date() const { return date_; }

    ~_XJLatestSummariesQuery() override;

protected:
    _XJLatestSummariesQuery() = default;

private:
    friend struct _XJLatestSummariesQueryDriver;
    void _deliver(std::optional<std::vector<XJSummaryRef>> summaries, KQErrorRef error, bool update);
    void _lookUp(const XJObjectTypeRef& type, std::function<void(XJSummaryRef, KQErrorRef)> done);

    KQDate date_;
    std::shared_ptr<KQGregorianCalendar> calendar_;
    Handler handler_, update_;
    KQQueueRef queue_;
    std::weak_ptr<XJHealthStore> store_;
    std::vector<uint64_t> observers_;
    std::map<int64_t, XJSummaryRef> lastDelivered_;
    bool started_ = false, stopped_ = false;
    mutable std::mutex mutex_;
};

namespace _XJLatestSummariesQueryTesting {
// On: started queries look nothing up and answer only what `deliver` hands
// them. Off by default and at every test reset.
void setScriptedOnly(bool scripted);
// Every query started and not stopped, oldest first.
std::vector<std::shared_ptr<_XJLatestSummariesQuery>> runningQueries();
// Hands a scripted answer to the query's results or update handler, on its queue.
void deliver(const std::shared_ptr<_XJLatestSummariesQuery>& query, std::optional<std::vector<XJSummaryRef>> summaries,
             KQErrorRef error, bool update);
}  // namespace _XJLatestSummariesQueryTesting
