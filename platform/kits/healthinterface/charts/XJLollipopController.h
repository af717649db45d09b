#pragma once

// Point selection on a chart: the lollipop (a line down from the touched
// points with an annotation on top) and the data sources that fill the
// annotation's columns. The controller asks its delegate to bring the data
// source up to date with the touched points before it reads any column, so
// a column never shows the previous selection. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/charts/XJGraphView.h"
#include "platform/kits/healthinterface/charts/XJSelectedRangeData.h"
#include "platform/stores/health/XJInspectableValue.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

// The user info of a context's point as a list: empty without one.
std::vector<std::shared_ptr<KQObject>> XJPointSelectionContextUserInfo(const XJGraphViewPointSelectionContext& context);

// A record value with its reference range (the health store's inspectable value).
using XJValueInRangeRef = XJInspectableValueInRangeRef;

// The point of a health-record chart: one record value and its range.
class XJInteractiveChartMedicalRecordData : public KQObject, public XJGraphSeriesChartData {
    KQ_CLASS(XJInteractiveChartMedicalRecordData, KQObject)

public:
    static std::shared_ptr<XJInteractiveChartMedicalRecordData> initWithValueInRange(XJValueInRangeRef valueInRange);
    const XJValueInRangeRef& valueInRange() const { return valueInRange_; }

protected:
    XJInteractiveChartMedicalRecordData() = default;

private:
    XJValueInRangeRef valueInRange_;
};

// The columns of the lollipop's annotation.
class XJAnnotationViewDataSource {
public:
    virtual ~XJAnnotationViewDataSource() = default;
    virtual int64_t numberOfColumns() const = 0;
    virtual std::shared_ptr<UXView> viewForColumnAtIndex(int64_t index) = 0;
};
using XJAnnotationViewDataSourceRef = std::shared_ptr<XJAnnotationViewDataSource>;

// The standard annotation: one column per value of the selection, made by the
// selected-range formatter, in the metric colours when given (else the series'
// display category colour is the caller's business), and a date column (the
// days or hours of a point over a span, else its date and time). A selected range of points gets one value column summing them up
// (XJSelectedRangeDataForValues, its label naming the kind in words) and a
// column of the span's first and last dates.
class XJInteractiveChartAnnotationViewDataSource : public KQObject, public XJAnnotationViewDataSource {
    KQ_CLASS(XJInteractiveChartAnnotationViewDataSource, KQObject)

public:
    static std::shared_ptr<XJInteractiveChartAnnotationViewDataSource> initWithSelectedRangeFormatterMetricColors(
        std::shared_ptr<XJSelectedRangeFormatter> formatter, std::optional<std::vector<UXColorRef>> metricColors);

    const std::shared_ptr<XJSelectedRangeFormatter>& selectedRangeFormatter() const { return formatter_; }
    const std::optional<std::vector<UXColorRef>>& metricColors() const { return metricColors_; }
    // Takes the context's point: one value column per y value, then its date.
    void updateWithSelectionContextDisplayTypeTimeScope(const XJGraphViewPointSelectionContext& context,
                                                        const XJDisplayTypeRef& displayType, XJTimeScope timeScope);
    const XJDisplayTypeRef& displayType() const { return displayType_; }
    int64_t updateCount() const { return updateCount_; }

    int64_t numberOfColumns() const override { return int64_t(columns_.size()); }
    std::shared_ptr<UXView> viewForColumnAtIndex(int64_t index) override;

protected:
    XJInteractiveChartAnnotationViewDataSource() = default;

private:
    void _updateWithRange(const XJGraphViewPointSelectionContext& context, XJTimeScope timeScope);
    std::shared_ptr<XJSelectedRangeFormatter> formatter_;
    std::optional<std::vector<UXColorRef>> metricColors_;
    XJDisplayTypeRef displayType_;
    std::vector<std::shared_ptr<UXLabel>> columns_;
    int64_t updateCount_ = 0;
};

class XJLollipopController;

class XJLollipopDelegate {
public:
    virtual ~XJLollipopDelegate() = default;
    virtual void updateAnnotationDataSourcePointContexts(XJAnnotationViewDataSource& dataSource,
                                                         const std::vector<XJGraphViewPointSelectionContext>& contexts) = 0;
    virtual UXColorRef lollipopFieldColor() = 0;
    virtual UXColorRef lollipopAnnotationColor() = 0;
    virtual double lollipopExtensionLength() = 0;
    // Optional: none leaves the annotation as wide as its columns.
    virtual std::optional<double> lollipopExtensionWidth() { return std::nullopt; }
    // Optional: the x, in the parent's coordinates, the annotation ends at the latest (where the chart writes
    // its axis labels); none lets it reach the parent's trailing edge.
    virtual std::optional<double> lollipopTrailingLimit() { return std::nullopt; }
};

class XJLollipopController : public KQObject {
    KQ_CLASS(XJLollipopController, KQObject)

public:
    static std::shared_ptr<XJLollipopController> initWithAnnotationDataSourceParentViewShowSeparatorsDelegate(
        XJAnnotationViewDataSourceRef dataSource, const std::shared_ptr<UXView>& parentView, bool showSeparators,
        const std::shared_ptr<XJLollipopDelegate>& delegate);

    // Whether any context's point carries user info.
    static bool pointSelectionContextsHaveUserInfo(const std::vector<XJGraphViewPointSelectionContext>& contexts);

    bool isVisible() const { return visible_; }
    // Shows the annotation above `rect` (in the parent's coordinates) for the contexts,
    // centred over the first point as far as the parent's width lets it.
    void setVisibleWithRectPointContextsAnimated(GRRect rect, const std::vector<XJGraphViewPointSelectionContext>& contexts,
                                                 bool animated);
    void updateWithPointContexts(const std::vector<XJGraphViewPointSelectionContext>& contexts);
    void setInvisibleAnimated(bool animated);
    // The date of the first shown point; none while hidden or for a point without a date.
    std::optional<KQDate> firstLollipopDate() const;

    const XJAnnotationViewDataSourceRef& annotationDataSource() const { return dataSource_; }
    bool showsSeparators() const { return showSeparators_; }
    // The annotation: one subview per column, filled when shown or updated.
    const std::shared_ptr<UXView>& annotationView() const { return annotationView_; }
    // The line from the annotation down to the points.
    const std::shared_ptr<UXView>& lineView() const { return lineView_; }

protected:
    XJLollipopController() = default;

private:
    void _reloadWithContexts(const std::vector<XJGraphViewPointSelectionContext>& contexts);

    XJAnnotationViewDataSourceRef dataSource_;
    std::weak_ptr<UXView> parent_;
    std::weak_ptr<XJLollipopDelegate> delegate_;
    bool showSeparators_ = true;
    bool visible_ = false;
    std::vector<XJGraphViewPointSelectionContext> contexts_;
    std::shared_ptr<UXView> annotationView_;
    std::shared_ptr<UXView> lineView_;
};
using XJLollipopControllerRef = std::shared_ptr<XJLollipopController>;
