#pragma once

// Experiment charts on made-up data: doctor appointments as marks on one
// line, medication doses as a filled line, bars over a numeric x axis, and
// two line series whose y axes are shown side by side (goal lines). Each
// builds its display types and series once and leaves the rest to the
// interactive chart. No screen of the app opens them.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/InteractiveCharts/QVInteractiveChartViewController.h"
#include "health/Internal/QVChartExperimentsData.h"
#include "platform/kits/healthinterface/XJValueRange.h"
#include "platform/kits/healthinterface/charts/XJGraphSeries.h"
#include "platform/kits/healthinterface/charts/XJHorizontalSingleLineSeries.h"

// Those on a numeric axis have no dates to choose among or to sum over, so they also leave out the time
// scopes and the current value, which would read their numbers as dates.
inline constexpr QVInteractiveChartOptions kDatedExperimentOptions = 0;
inline constexpr QVInteractiveChartOptions kScalarExperimentOptions =
    QVInteractiveChartOptionNoDateAxis | QVInteractiveChartOptionNoTimeScopeControl | QVInteractiveChartOptionNoCurrentValue;

// The loaded primary graph's axis range and both visible ranges; nothing before the view loads.
void QVChartExperimentApplyRequestedRanges(QVInteractiveChartViewController& chart, const XJValueRangeRef& axisRange,
                                           const XJValueRangeRef& visibleRange);
// The numeric-axis experiments' sources hold every block from the start and
// their scalar graph never scales itself, so no arriving data ever scales
// their y axes: after the chart's own layout this lays out the graph and
// scales it while a shown series has no y range yet.
void QVChartExperimentScaleOnceLaidOut(QVInteractiveChartViewController& chart);

class QVChartExperimentsDoctorAppointments : public QVInteractiveChartViewController {
    KQ_CLASS(QVChartExperimentsDoctorAppointments, QVInteractiveChartViewController)

public:
    static std::shared_ptr<QVChartExperimentsDoctorAppointments> initWithAppointmentsProfileColor(
        const std::vector<QVChartExperimentsDoctorAppointment>& appointments, std::shared_ptr<QVProfile> profile, UXColorRef color);
    // "relative date|doctor's name" each; parts past the second are ignored.
    static std::shared_ptr<QVChartExperimentsDoctorAppointments> initWithSpecificationsProfileColor(
        const std::vector<std::string>& entries, std::shared_ptr<QVProfile> profile, UXColorRef color);
    static std::vector<QVChartExperimentsDoctorAppointment> _parseSpecifications(const std::vector<std::string>& entries);
    void setColor(UXColorRef color);
    const std::shared_ptr<XJHorizontalSingleLineSeries>& appointmentSeries() const { return appointmentSeries_; }

protected:
    QVChartExperimentsDoctorAppointments() = default;

private:
    std::shared_ptr<XJHorizontalSingleLineSeries> appointmentSeries_;
};

class QVChartExperimentsMedicationDosage : public QVInteractiveChartViewController {
    KQ_CLASS(QVChartExperimentsMedicationDosage, QVInteractiveChartViewController)

public:
    static std::shared_ptr<QVChartExperimentsMedicationDosage> initMedicationNameDosagesProfileColor(
        std::string medicationName, const std::vector<QVChartExperimentsDosage>& dosages, std::shared_ptr<QVProfile> profile,
        const UXColorRef& color);
    // "start|end|milligrams" each, the dates relative; a dose that is not a number gives a dosage without one.
    static std::shared_ptr<QVChartExperimentsMedicationDosage> initMedicationNameSpecificationsProfileColor(
        std::string medicationName, const std::vector<std::string>& entries, std::shared_ptr<QVProfile> profile,
        const UXColorRef& color);
    static std::vector<QVChartExperimentsDosage> _parseDoseSpecifications(const std::vector<std::string>& entries);
    // Kept for callers; the series keeps the colour it was made with.
    const UXColorRef& color() const { return color_; }
    void setColor(UXColorRef color) { color_ = std::move(color); }

protected:
    QVChartExperimentsMedicationDosage() = default;

private:
    UXColorRef color_;
};

class QVChartExperimentsScalarBarChart : public QVInteractiveChartViewController {
    KQ_CLASS(QVChartExperimentsScalarBarChart, QVInteractiveChartViewController)

public:
    // Without a minimum y range the bars keep the series' default scaling rule.
    static std::shared_ptr<QVChartExperimentsScalarBarChart> initWithTitleUnitForYAxisDataAxisRangeVisibleRangeMinimumYAxisRangeColorProfile(
        std::string title, const std::string& unitForYAxis, const std::vector<GRPoint>& data, XJValueRangeRef axisRange,
        XJValueRangeRef visibleRange, XJValueRangeRef minimumYAxisRange, const UXColorRef& color, std::shared_ptr<QVProfile> profile);
    static std::shared_ptr<XJBarSeries> _buildSeriesWithColorMinimumYAxisRange(const UXColorRef& color, const XJValueRangeRef& minimumYAxisRange);
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    const XJValueRangeRef& requestedAxisRange() const { return requestedAxisRange_; }
    const XJValueRangeRef& requestedVisibleRange() const { return requestedVisibleRange_; }

protected:
    QVChartExperimentsScalarBarChart() = default;

private:
    XJValueRangeRef requestedAxisRange_, requestedVisibleRange_;
};

// One goal-line type: a flat-ended line series in the experiments' line style
// over the line data text, on the given axis.
XJDisplayTypeRef QVChartExperimentLineDisplayType(std::string name, const UXColorRef& color, const std::string& lineData,
                                                  XJNumericAxisRef yAxis);

class QVChartExperimentsGoalLineController : public QVInteractiveChartViewController, public QVInteractiveChartViewObserver {
    KQ_CLASS(QVChartExperimentsGoalLineController, QVInteractiveChartViewController)

public:
    static constexpr const char* kFirstLineData = "15|38.5,4|35.6,3|32.8,2|51.7,1|48.6,0:5|44.1";
    static constexpr const char* kSecondLineData = "24|10.5,4:4|12.3,3:8|8.5,2:13|7.1,1:2|7.2,0:8|7.3";
    static std::shared_ptr<QVChartExperimentsGoalLineController> initWithProfile(std::shared_ptr<QVProfile> profile);
    // The y axes of the types' series at the scope, shown side by side at the offset.
    void configureDisplayTypesTimeScopeStackOffset(const std::vector<XJDisplayTypeRef>& displayTypes, XJTimeScope timeScope,
                                                   int64_t stackOffset) override;

protected:
    QVChartExperimentsGoalLineController() = default;
};
