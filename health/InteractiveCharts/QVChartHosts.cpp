/*
 * Builds the views and controllers that host interactive charts, and forces layout of a chart row
 * that its table has not yet put on screen. The context controller stacks a chart over a strip,
 * and its height sum and its constraints both rely on the chart's minimum height. The
 * medical-record chart hands out one annotation source, which selection changes then write into,
 * so the annotation shown and the one updated are the same object.
 */
#include "health/InteractiveCharts/QVChartHosts.h"

KQ_REGISTER_CLASS(QVContextChartViewController)
KQ_REGISTER_CLASS(QVInteractiveChartTableViewCell)
KQ_REGISTER_CLASS(QVInteractiveChartMedicalRecordController)

void QVLayOutChartRow(UXTableView& table, const UXIndexPath& path) {
    // The section is checked before the row because the row count is asked for that section: with
    // 2 sections, section 2 returns before numberOfRowsInSection runs.
    if (path.section < 0 || path.section >= table.numberOfSections() || path.row < 0 || path.row >= table.numberOfRowsInSection(path.section))
        return;
    auto cell = table.cellForRowAtIndexPath(path);
    if (!cell || cell->superview()) return;
    // The frame must come first, since the layout pass below sizes the cell's content from it.
    cell->setFrame(table.rectForRowAtIndexPath(path));
    cell->layoutIfNeeded();
}

std::shared_ptr<QVContextChartViewController> QVContextChartViewController::initWithInteractiveChartViewController(
    std::shared_ptr<QVInteractiveChartViewController> chart) {
    // The constructor is protected, so make_shared could not reach it.
    auto controller = std::shared_ptr<QVContextChartViewController>(new QVContextChartViewController());
    controller->chart_ = std::move(chart);
    // Made here rather than in viewDidLoad, so preferredHeight can be asked before the view loads.
    controller->contextView_ = XJDisplayTypeContextView::init();
    return controller;
}

// A missing chart counts as 0. With a chart minimum of 220 and a strip of 60 this gives 280, and
// at that height the constraints in viewDidLoad leave the strip exactly 60.
double QVContextChartViewController::preferredHeight() const {
    return (chart_ ? chart_->minimumHeightForChart() : 0) + contextView_->preferredHeight();
}

void QVContextChartViewController::viewDidLoad() {
    XJViewController::viewDidLoad();
    auto page = view();
    auto chartView = chart_->view();
    // Both views have to be in the page before the constraints are activated, because these need a
    // common ancestor.
    page->addSubview(chartView);
    page->addSubview(contextView_);
    addChildViewController(chart_);
    chart_->didMoveToParentViewController(std::static_pointer_cast<UXViewController>(shared_from_this()));
    // Otherwise constraints derived from the autoresizing masks would conflict with the ones
    // below.
    chartView->setTranslatesAutoresizingMaskIntoConstraints(false);
    contextView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    UXLayoutConstraint::activateConstraints({
        chartView->leadingAnchor().constraintEqualToAnchor(page->leadingAnchor()),
        chartView->trailingAnchor().constraintEqualToAnchor(page->trailingAnchor()),
        chartView->topAnchor().constraintEqualToAnchor(page->topAnchor()),
        contextView_->leadingAnchor().constraintEqualToAnchor(page->leadingAnchor()),
        contextView_->trailingAnchor().constraintEqualToAnchor(page->trailingAnchor()),
        contextView_->bottomAnchor().constraintEqualToAnchor(page->bottomAnchor()),
        chartView->bottomAnchor().constraintEqualToAnchor(contextView_->topAnchor()),
        // Without it the strip and the chart share the row's height in no settled way and the chart keeps its load-time height.
        chartView->heightAnchor().constraintEqualToConstant(chart_->minimumHeightForChart()),
    });
}

std::shared_ptr<QVInteractiveChartTableViewCell> QVInteractiveChartTableViewCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle style, std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QVInteractiveChartTableViewCell>(new QVInteractiveChartTableViewCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    return cell;
}

std::shared_ptr<QVInteractiveChartMedicalRecordController> QVInteractiveChartMedicalRecordController::initWithDisplayTypesProfileInitialXValueOptions(
    std::vector<XJDisplayTypeRef> displayTypes, std::shared_ptr<QVProfile> profile, KQValue initialXValue,
    QVInteractiveChartOptions options) {
    auto chart = std::shared_ptr<QVInteractiveChartMedicalRecordController>(new QVInteractiveChartMedicalRecordController());
    // The braces wrap the list as a single stack, so [a, b] is passed on as [[a, b]].
    chart->_initWithStackedDisplayTypesProfileInitialXValueOptions({std::move(displayTypes)}, std::move(profile), std::move(initialXValue),
                                                                   options);
    return chart;
}

const std::shared_ptr<QVMedicalRecordAnnotationViewDataSource>& QVInteractiveChartMedicalRecordController::annotationViewDataSource() {
    // Setting a null source therefore means a fresh one is made on the next read.
    if (!annotationViewDataSource_) annotationViewDataSource_ = QVMedicalRecordAnnotationViewDataSource::init();
    return annotationViewDataSource_;
}

void QVInteractiveChartMedicalRecordController::updateSelectionAnnotationDataSourceForContextDisplayTypeTimeScope(
    const XJGraphViewPointSelectionContext& context, const XJDisplayTypeRef&, XJTimeScope) {
    const auto info = XJPointSelectionContextUserInfo(context);
    // With nothing selected the annotation keeps its last value, as it does when the first entry
    // is not a medical record; later entries are not looked at.
    if (info.empty()) return;
    if (auto record = kq::as<XJInteractiveChartMedicalRecordData>(info.front()))
        annotationViewDataSource()->setValueInRange(record->valueInRange());
}

UXColorRef QVInteractiveChartMedicalRecordController::_colorForDisplayType(const XJDisplayTypeRef& displayType) const {
    // Callers must accept a null colour, returned when the display type or the profile's category
    // controller is absent.
    if (!displayType || !profile()->displayCategoryController()) return nullptr;
    return displayType->colorWithDisplayCategoryController(*profile()->displayCategoryController());
}
