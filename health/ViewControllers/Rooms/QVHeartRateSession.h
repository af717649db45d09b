#pragma once

// Workouts and breathe sessions of an interval with the heart-rate range
// measured during each, and the list that shows them and opens a session's
// fixed-range heart-rate chart. Breathe sessions count only heart rates
// from the maker's own watches. Query results are applied on the main queue.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/stores/health/XJQuery.h"

class QVProfile;
class QVFixedChartViewController;

inline constexpr int64_t QVHeartRateSessionTypeWorkout = 0;
inline constexpr int64_t QVHeartRateSessionTypeBreathe = 1;

class QVHeartRateSession : public KQObject {
    KQ_CLASS(QVHeartRateSession, KQObject)

public:
    static std::shared_ptr<QVHeartRateSession> initWithSampleSessionType(XJSampleRef sample, int64_t sessionType);
    // Beats per minute; with neither the text stays as it is, with one that one shows alone.
    void setHeartRateRangeMinMax(const XJQuantityRef& minimum, const XJQuantityRef& maximum);

    std::string dateString() const;
    std::string sessionDetail() const;
    std::string fixedChartTitle() const;
    int64_t contextType() const { return sessionType_ == QVHeartRateSessionTypeWorkout ? 3 : 4; }
    UXColorRef overlayColor() const;
    std::optional<std::vector<UXColorRef>> annotationColors() const;

    int64_t sessionType() const { return sessionType_; }
    void setSessionType(int64_t type) { sessionType_ = type; }
    const XJSampleRef& sample() const { return sample_; }
    void setSample(XJSampleRef sample) { sample_ = std::move(sample); }
    const std::string& heartRateRange() const { return heartRateRange_; }
    void setHeartRateRange(std::string range) { heartRateRange_ = std::move(range); }

protected:
    QVHeartRateSession() = default;

private:
    int64_t sessionType_ = 0;
    XJSampleRef sample_;
    std::string heartRateRange_;
};
using QVHeartRateSessionRef = std::shared_ptr<QVHeartRateSession>;

class QVHeartRateSessionListViewController : public XJTableViewController {
    KQ_CLASS(QVHeartRateSessionListViewController, XJTableViewController)

public:
    static constexpr const char* kCellIdentifier = "CellIdentifier";

    // Starts the session query at once.
    static std::shared_ptr<QVHeartRateSessionListViewController> initWithSessionTypeDateIntervalProfile(
        int64_t sessionType, KQDate start, KQDate end, std::shared_ptr<QVProfile> profile);
    // Stops the queries still running.
    ~QVHeartRateSessionListViewController() override;
    void stopActiveQueries();

    XJSampleTypeRef _sampleType() const;
    KQPredicate _queryPredicateForDateInterval(const KQDate& start, const KQDate& end) const;

    // Rows size themselves: each holds two lines of text.
    void viewDidLoad() override;
    int64_t numberOfSectionsInTableView(UXTableView&) override { return 1; }
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t) override { return int64_t(sessions_.size()); }
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView&, int64_t) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::shared_ptr<QVFixedChartViewController> _pushControllerForSession(const QVHeartRateSessionRef& session);

    int64_t sessionType() const { return sessionType_; }
    const std::vector<QVHeartRateSessionRef>& sessions() const { return sessions_; }
    const std::vector<XJQueryRef>& activeDataQueries() const { return activeDataQueries_; }
    const KQDate& startDate() const { return start_; }
    const KQDate& endDate() const { return end_; }
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }

protected:
    QVHeartRateSessionListViewController() = default;

private:
    void _startSessionQuery();
    void _startHeartRateRangeQueries();
    void _startHeartRateRangeQueryForSessionIndex(const QVHeartRateSessionRef& session, int64_t index);
    void _forgetQuery(const XJQueryRef& query);
    void _logQueryError(const char* kind, const KQErrorRef& error) const;

    int64_t sessionType_ = 0;
    std::vector<QVHeartRateSessionRef> sessions_;
    std::vector<XJQueryRef> activeDataQueries_;
    KQDate start_, end_;
    std::shared_ptr<QVProfile> profile_;
    bool closed_ = false;
};
