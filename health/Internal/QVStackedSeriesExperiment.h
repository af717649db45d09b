#pragma once

// A bare date graph of five sine-wave line series in three stacks, each
// series drawing two reference lines of its own, all y axes side by side;
// with the standard experiment y axis, the experiments' line style and a
// one-series graph view delegate.

#include <memory>
#include <vector>

#include "platform/kits/healthinterface/charts/XJChartStyles.h"
#include "platform/kits/healthinterface/charts/XJChartSeriesPointMarkerMaker.h"
#include "platform/ui/UXColorWithAlpha.h"
#include "platform/kits/healthinterface/charts/XJGraphSeries.h"
#include "platform/kits/healthinterface/charts/XJGraphView.h"
#include "platform/kits/healthinterface/charts/XJGraphViewController.h"

class QVProfile;

// A new numeric axis that does not fit its data: grey labels and line, a white fill, grid lines.
XJNumericAxisRef QVChartExperimentStandardYAxis();
// The colour at another alpha; a point marker of the colour, radius and style.
// The experiments' line series styles for series colour c, selection colour s and width w.
void QVChartExperimentApplyLineStyle(XJLineSeries& series, const UXColorRef& c, const UXColorRef& s, double width, bool endCap,
                                     bool axisAnnotation);

class QVTestingLineSeries : public XJLineSeries {
    KQ_CLASS(QVTestingLineSeries, XJLineSeries)

public:
    static std::shared_ptr<QVTestingLineSeries> init();
    double referenceLineOffset() const { return referenceLineOffset_; }
    void setReferenceLineOffset(double offset) { referenceLineOffset_ = offset; }
    // The line, then a horizontal and a vertical reference line the offset in from the top and left edges, with ticks.
    void drawWithBlockCoordinatesVisibleBarCountPointTransformContextAxisRect(
        const std::vector<XJGraphSeriesCoordinate>& coordinates, int64_t visibleBarCount,
        const XJGraphViewXAxisTransform& pointTransform, UXGraphicsContext& context, GRRect axisRect) const override;

protected:
    QVTestingLineSeries() = default;

private:
    double referenceLineOffset_ = 10.0;
};

class XJScalarGraphSeriesDelegate : public KQObject, public XJGraphViewDelegate {
    KQ_CLASS(XJScalarGraphSeriesDelegate, KQObject)

public:
    static std::shared_ptr<XJScalarGraphSeriesDelegate> initWithGraphSeries(XJGraphSeriesRef series);
    const XJGraphSeriesRef& graphSeries() const { return series_; }
    int64_t stackCountForGraphView(XJGraphView&) override { return 1; }
    std::vector<XJGraphSeriesRef> graphViewGraphSeriesForZoomStackOffset(XJGraphView&, XJTimeScope, int64_t) override { return {series_}; }
    UXColorRef seriesSelectionLineColorForGraphView(XJGraphView&) const;

protected:
    XJScalarGraphSeriesDelegate() = default;

private:
    XJGraphSeriesRef series_;
};

class QVStackedSeriesExperiment : public XJDateGraphViewController, public XJGraphViewDelegate {
    KQ_CLASS(QVStackedSeriesExperiment, XJDateGraphViewController)

public:
    using Stacks = std::vector<std::vector<XJGraphSeriesRef>>;
    static std::shared_ptr<QVStackedSeriesExperiment> initWithProfile(std::shared_ptr<QVProfile> profile);
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const Stacks& series() const { return series_; }
    void setSeries(Stacks series) { series_ = std::move(series); }
    GRSize minimumSize() const { return minimumSize_; }

    void _buildSeries();
    static std::shared_ptr<QVTestingLineSeries> testSeriesColorHourOffsetYAxisAnnotateLastValue(int64_t referenceOffset, UXColorRef color,
                                                                                               double hourOffset, XJNumericAxisRef yAxis,
                                                                                               bool annotateLastValue);
    void _alignYAxes();
    void viewDidLoad() override;

    int64_t stackCountForGraphView(XJGraphView&) override { return int64_t(series_.size()); }
    std::vector<XJGraphSeriesRef> graphViewGraphSeriesForZoomStackOffset(XJGraphView&, XJTimeScope, int64_t offset) override;
    UXColorRef seriesSelectionLineColorForGraphView(XJGraphView&) const;

protected:
    QVStackedSeriesExperiment() = default;

private:
    std::shared_ptr<QVProfile> profile_;
    Stacks series_;
    GRSize minimumSize_{};
};
