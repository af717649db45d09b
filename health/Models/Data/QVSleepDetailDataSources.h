#pragma once

// What fills the sleep detail view, one member per sleep figure over one
// analysis: the summary (the room's), duration, consistency, efficiency and
// interruptions. Each reads the analysis's first night and its primary
// period and only formats what they hold. Main thread only.

#include <memory>

#include "health/Models/Data/QVSleepDetailView.h"
#include "platform/kits/healthinterface/XJSleepAnalysis.h"

// Seconds above this count as a duration.
inline constexpr double QVSleepDurationEpsilon = 2.220446049250313e-16;

class QVSleepDetailDataSource : public KQObject, public QVChartDetailViewDataSource {
    KQ_CLASS(QVSleepDetailDataSource, KQObject)

public:
    const XJSleepAnalysisRef& sleepAnalysis() const { return sleepAnalysis_; }
    const XJSleepDayRef& sleepDay() const { return sleepDay_; }
    const XJSleepPeriodRef& sleepPeriod() const { return sleepPeriod_; }
    // Two rows of one column; the others hold nothing.
    int64_t numberOfRows() const override { return 2; }
    int64_t numberOfColumnsForRow(int64_t row) const override { return row == 0 || row == 1 ? 1 : 0; }

    // The members' factories: the analysis, its first night and that night's period.
    void _initWithSleepAnalysis(const XJSleepAnalysisRef& analysis);

protected:
    QVSleepDetailDataSource() = default;

private:
    XJSleepAnalysisRef sleepAnalysis_;
    XJSleepDayRef sleepDay_;
    XJSleepPeriodRef sleepPeriod_;
};

#define QV_SLEEP_DETAIL_SOURCE(Class)                                                          \
    class Class : public QVSleepDetailDataSource {                                            \
        KQ_CLASS(Class, QVSleepDetailDataSource)                                              \
                                                                                              \
    public:                                                                                   \
        static std::shared_ptr<Class> initWithSleepAnalysis(const XJSleepAnalysisRef& analysis); \
        QVSleepDetailSectionRef mainSection() const override;                                 \
        QVSleepDetailSectionRef detailSectionForRowColumn(int64_t row, int64_t column) const override;

QV_SLEEP_DETAIL_SOURCE(QVSleepDetailViewSummaryDataSource)
    // No nights: nothing is stored and the sections show their blank form.
    bool isBlank() const { return isBlank_; }

protected:
    QVSleepDetailViewSummaryDataSource() = default;

private:
    bool isBlank_ = false;
};

QV_SLEEP_DETAIL_SOURCE(QVSleepDetailViewConsistencyDataSource)
protected:
    QVSleepDetailViewConsistencyDataSource() = default;
};

QV_SLEEP_DETAIL_SOURCE(QVSleepDetailViewEfficiencyDataSource)
protected:
    QVSleepDetailViewEfficiencyDataSource() = default;
};

QV_SLEEP_DETAIL_SOURCE(QVSleepDetailViewInterruptionsDataSource)
protected:
    QVSleepDetailViewInterruptionsDataSource() = default;
};

// Rows by whether the period has time asleep and time in bed.
QV_SLEEP_DETAIL_SOURCE(QVSleepDetailViewDurationDataSource)
    int64_t numberOfRows() const override;
    int64_t numberOfColumnsForRow(int64_t row) const override;

protected:
    QVSleepDetailViewDurationDataSource() = default;

private:
    bool _hasAsleep() const;
    bool _hasInBed() const;
    QVSleepDetailSectionRef _fromTo(int64_t column) const;
};
#undef QV_SLEEP_DETAIL_SOURCE
