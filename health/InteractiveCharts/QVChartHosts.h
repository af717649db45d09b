#pragma once

// Where interactive charts are put: above the context strip of a room, in a
// table row of the detail pages, and the chart of health-record values with
// its record annotation and taller date row.

#include <memory>
#include <string>

#include "health/InteractiveCharts/QVInteractiveChartViewController.h"
#include "health/Models/Data/QVDashboardCellValueSources.h"
#include "health/Views/Clinical/QVReferenceRangeView.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartViews.h"

// The toolkit's table keeps its cells out of the view tree and lays a row out
// only when the row is read, so a chart in a row would wait for its width (and
// with it its visible range and data) until then: a page lays its chart row
// out once the page is on screen. A row already on screen is left alone.
void QVLayOutChartRow(UXTableView& table, const UXIndexPath& path);

// The cells a display-type page puts in its chart row.
class QVDisplayTypeDetailViewControllerChartCellType {
public:
    virtual ~QVDisplayTypeDetailViewControllerChartCellType() = default;
    virtual void setPrimaryValueSourceSecondaryValueSourceChartSource(const std::shared_ptr<QVDashboardCellPrimaryValueSource>& primary,
                                                                      const std::shared_ptr<QVDashboardCellSecondaryValueSource>& secondary,
                                                                      const std::shared_ptr<QVDashboardCellChartSource>& chart) = 0;
    virtual void setTimeScope(int64_t timeScope) = 0;
    virtual uint64_t displayMode() const = 0;
    virtual void setDisplayMode(uint64_t mode) = 0;
    virtual uint64_t marginMode() const = 0;
    virtual void setMarginMode(uint64_t mode) = 0;
};

// A chart stacked above the display-type context strip, pinned to the page's edges.
class QVContextChartViewController : public XJViewController {
    KQ_CLASS(QVContextChartViewController, XJViewController)

public:
    static std::shared_ptr<QVContextChartViewController> initWithInteractiveChartViewController(
        std::shared_ptr<QVInteractiveChartViewController> chart);
    const std::shared_ptr<QVInteractiveChartViewController>& interactiveChartViewController() const { return chart_; }
    const std::shared_ptr<XJDisplayTypeContextView>& contextView() const { return contextView_; }
    double preferredHeight() const;
    void viewDidLoad() override;

protected:
    QVContextChartViewController() = default;

private:
    std::shared_ptr<QVInteractiveChartViewController> chart_;
    std::shared_ptr<XJDisplayTypeContextView> contextView_;
};

// Hosts a chart's view in a table row; it only stores its modes.
class QVInteractiveChartTableViewCell : public XJViewTableViewCell, public QVDisplayTypeDetailViewControllerChartCellType {
    KQ_CLASS(QVInteractiveChartTableViewCell, XJViewTableViewCell)

public:
    static std::shared_ptr<QVInteractiveChartTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                         std::string reuseIdentifier);
    static std::string defaultReuseIdentifier() { return "QVInteractiveChartTableViewCell"; }

    void setPrimaryValueSourceSecondaryValueSourceChartSource(const std::shared_ptr<QVDashboardCellPrimaryValueSource>&,
                                                              const std::shared_ptr<QVDashboardCellSecondaryValueSource>&,
                                                              const std::shared_ptr<QVDashboardCellChartSource>&) override {}
    void setTimeScope(int64_t) override {}
    uint64_t displayMode() const override { return displayMode_; }
    void setDisplayMode(uint64_t mode) override { displayMode_ = mode; }
    uint64_t marginMode() const override { return marginMode_; }
    void setMarginMode(uint64_t mode) override { marginMode_ = mode; }

protected:
    QVInteractiveChartTableViewCell() = default;

private:
    uint64_t displayMode_ = 0;
    uint64_t marginMode_ = 0;
};

// The chart of health-record values.
class QVInteractiveChartMedicalRecordController : public QVInteractiveChartViewController {
    KQ_CLASS(QVInteractiveChartMedicalRecordController, QVInteractiveChartViewController)

public:
    static std::shared_ptr<QVInteractiveChartMedicalRecordController> initWithDisplayTypesProfileInitialXValueOptions(
        std::vector<XJDisplayTypeRef> displayTypes, std::shared_ptr<QVProfile> profile, KQValue initialXValue,
        QVInteractiveChartOptions options);

    // Made on first read, then kept.
    const std::shared_ptr<QVMedicalRecordAnnotationViewDataSource>& annotationViewDataSource();
    void setAnnotationViewDataSource(std::shared_ptr<QVMedicalRecordAnnotationViewDataSource> source) {
        annotationViewDataSource_ = std::move(source);
    }

    double dateSelectorHeight() const override { return 50; }
    XJAnnotationViewDataSourceRef makeAnnotationDataSource() override { return annotationViewDataSource(); }
    void updateSelectionAnnotationDataSourceForContextDisplayTypeTimeScope(const XJGraphViewPointSelectionContext& context,
                                                                           const XJDisplayTypeRef& displayType,
                                                                           XJTimeScope timeScope) override;
    UXColorRef _colorForDisplayType(const XJDisplayTypeRef& displayType) const override;

protected:
    QVInteractiveChartMedicalRecordController() = default;

private:
    std::shared_ptr<QVMedicalRecordAnnotationViewDataSource> annotationViewDataSource_;
};
