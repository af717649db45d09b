/*
 * Builds a two-section table page around a chart controller that is handed in ready made. The
 * factory sets the title, the controller and the metadata section before the table asks for rows;
 * after that the table callbacks route by section number, 0 to the chart cell and 1 to the
 * metadata section. The chart row returns no height of its own, so it depends on viewDidLoad
 * having turned on automatic row heights.
 */
#include "health/InteractiveCharts/QVFixedChartViewController.h"

#include "health/InteractiveCharts/QVChartHosts.h"
#include "health/InteractiveCharts/QVInteractiveChartViewController.h"
#include "health/QVProfile.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartViews.h"

KQ_REGISTER_CLASS(QVFixedChartViewController)

std::shared_ptr<QVFixedChartViewController> QVFixedChartViewController::initWithInteractiveChartViewControllerSessionSampleProfileTitle(
    std::shared_ptr<QVInteractiveChartViewController> chartController, XJSampleRef sample, const std::shared_ptr<QVProfile>& profile,
    std::string title) {
    auto page = std::shared_ptr<QVFixedChartViewController>(new QVFixedChartViewController());
    page->_initWithStyle(UXTableViewStyle::Grouped);
    page->navigationItem()->setTitle(std::move(title));
    // The page shares ownership of the controller, which keeps it alive while its view sits in a
    // cell.
    page->chartController_ = std::move(chartController);
    // A null profile is accepted: the section is then built with null display type and unit
    // controllers.
    page->metadataSection_ = XJDataMetadataDetailSection::initWithSampleDisplayTypeControllerUnitController(
        std::move(sample), profile ? profile->displayTypeController() : nullptr, profile ? profile->unitController() : nullptr);
    return page;
}

void QVFixedChartViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    auto& table = tableView();
    table->metrics().automaticRowHeight = true;
    table->metrics().estimatedRowHeight = 300;
    // A near-zero header removes the grouped table's default top gap.
    table->setTableHeaderView(UXView::initWithFrame({0, 0, table->bounds().size.width, 0.01}));
}

void QVFixedChartViewController::viewDidAppear(bool animated) {
    XJTableViewController::viewDidAppear(animated);
    // Section 0, row 0 is the chart row; it is laid out again on every appearance, not just the
    // first.
    QVLayOutChartRow(*tableView(), UXIndexPath::indexPathForRowInSection(0, 0));
}

int64_t QVFixedChartViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    return section == 1 ? metadataSection_->numberOfRowsInSection() : 1;
}

std::optional<double> QVFixedChartViewController::tableViewHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (path.section == 1) return table.metrics().rowHeight;
    return std::nullopt;
}

std::shared_ptr<UXTableViewCell> QVFixedChartViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (path.section == 0) return cellForChart();
    if (path.section == 1) return metadataSection_->cellForIndexTableView(path.row, table);
    return nullptr;
}

std::shared_ptr<UXTableViewCell> QVFixedChartViewController::cellForChart() {
    // An empty reuse queue and a cell of another type both end in a null cast, and so in a new
    // cell. The chart view is set on either path, so a reused cell also shows this page's chart.
    auto cell = std::dynamic_pointer_cast<XJViewTableViewCell>(tableView()->dequeueReusableCellWithIdentifier(kChartReuseIdentifier));
    if (!cell) cell = XJViewTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, kChartReuseIdentifier);
    cell->setHostedView(chartController_->view());
    return cell;
}

std::shared_ptr<QVUserActivityResponder> QVFixedChartViewController::applyTransitionActivity(const KQDictionary&) {
    // The activity's contents are ignored: the page answers as its own responder.
    return std::static_pointer_cast<QVFixedChartViewController>(shared_from_this());
}
