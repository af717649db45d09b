#pragma once

// An internal check of the activity summary provider: its daily summaries
// written to the log line by line, and the merge of hourly move, exercise and
// stand statistics into one summary per hour.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/healthinterface/XJActivitySummaryDataProvider.h"
#include "platform/kits/healthinterface/XJValueRange.h"
#include "platform/stores/health/XJActivityStatisticsQuery.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJObject.h"

class QVProfile;

// Date components together with the calendar they were read in.
struct QVCalendarDateComponents {
    KQDateComponents components;
    std::shared_ptr<KQGregorianCalendar> calendar;
};

class _XJHourlyActivitySummary : public XJActivitySummary {
    KQ_CLASS(_XJHourlyActivitySummary, XJActivitySummary)

public:
    static std::shared_ptr<_XJHourlyActivitySummary> initWithValues(Values values);
    const QVCalendarDateComponents& hourlyDateComponents() const { return hourly_; }
    void setHourlyDateComponents(QVCalendarDateComponents components) { hourly_ = std::move(components); }
    // The hour's components, only in the calendar they were made in.
    std::optional<KQDateComponents> dateComponentsForCalendar(const std::shared_ptr<KQGregorianCalendar>& calendar) const;

protected:
    explicit _XJHourlyActivitySummary(const XJActivitySummary& values) : XJActivitySummary(values) {}

private:
    QVCalendarDateComponents hourly_;
};

// The same calendar: one object, or the same zone and week rules.
bool QVCalendarsEqual(const std::shared_ptr<KQGregorianCalendar>& a, const std::shared_ptr<KQGregorianCalendar>& b);
// A summary's components in the calendar: an hourly summary's own (none in another calendar), else its day at hour 0.
std::optional<KQDateComponents> QVActivitySummaryDateComponentsForCalendar(const XJActivitySummary& summary,
                                                                           const std::shared_ptr<KQGregorianCalendar>& calendar);

class QVActivityQueryTestController : public KQObject, public XJActivitySummaryDataProviderObserver {
    KQ_CLASS(QVActivityQueryTestController, KQObject)

public:
    static std::shared_ptr<QVActivityQueryTestController> initWithProfile(std::shared_ptr<QVProfile> profile);

    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    void setProfile(std::shared_ptr<QVProfile> profile) { profile_ = std::move(profile); }
    const std::shared_ptr<XJActivitySummaryDataProvider>& provider() const { return provider_; }
    void setProvider(std::shared_ptr<XJActivitySummaryDataProvider> provider) { provider_ = std::move(provider); }

    // The first call makes the provider and observes it; every call logs the trial query.
    void runTest();
    void activitySummaryDataProviderDidUpdateActivitySummaries(XJActivitySummaryDataProvider&) override { _logTrialQuery(); }

    void _logTrialQuery();
    void _logDataFromAllTimeScopes();
    void _logDataFromTimeScopeTitle(XJTimeScope timeScope, const std::string& title);
    void _logActivitySummaryCalendar(const XJActivitySummaryRef& summary, const std::shared_ptr<KQGregorianCalendar>& calendar);

    static std::string _quantityValueTitle(const XJQuantityRef& quantity, const std::string& title);
    static std::string _stringForDateComponents(const KQDateComponents& components);
    static std::string _stringForDate(const KQDate& date);
    static KQDate _dateDaysAgo(const std::string& text);

    // One summary per hour of the store's hourly statistics; no summaries when a
    // list is missing. The handler runs on the query's queue.
    using HourlyHandler = std::function<void(std::optional<std::vector<XJActivitySummaryRef>> summaries, KQErrorRef error)>;
    static void _hourlyActivityDataForStartDateEndDateHealthStoreCalendarHandler(const KQDate& start, const KQDate& end,
                                                                                 const std::shared_ptr<XJHealthStore>& healthStore,
                                                                                 std::shared_ptr<KQGregorianCalendar> calendar,
                                                                                 HourlyHandler handler);
    static std::vector<XJActivitySummaryRef> _summariesFromStartDateEndDateCalendarMoveDataExerciseDataStandData(
        const KQDate& start, const KQDate& end, const std::shared_ptr<KQGregorianCalendar>& calendar,
        const XJActivityQuantityInfoArray& move, const XJActivityQuantityInfoArray& exercise, const XJActivityStandHourInfoArray& stand);
    static std::shared_ptr<_XJHourlyActivitySummary> _buildActivitySummaryFromDateCalendarMoveQuantityExerciseQuantityStandQuantity(
        const KQDate& date, const std::shared_ptr<KQGregorianCalendar>& calendar, XJQuantityRef move, XJQuantityRef exercise,
        XJQuantityRef stand);

protected:
    QVActivityQueryTestController() = default;

private:
    void _logSummaries(const std::vector<XJActivitySummaryRef>& summaries, const std::shared_ptr<KQGregorianCalendar>& calendar);

    std::shared_ptr<QVProfile> profile_;
    std::shared_ptr<XJActivitySummaryDataProvider> provider_;
};
