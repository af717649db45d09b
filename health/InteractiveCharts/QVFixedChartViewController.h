#pragma once

// A pushed page with one sample's chart above the sample's metadata: a
// chart row and the metadata rows in a grouped table. Rows never highlight
// or select. The chart controller's view is hosted without making the
// controller a child.

#include <memory>
#include <string>

#include "health/QVUserActivityManager.h"
#include "platform/kits/healthinterface/XJDataMetadataDetailSection.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/ui/UXTableViewHighlighting.h"

class QVInteractiveChartViewController;
class QVProfile;

class QVFixedChartViewController : public XJTableViewController, public UXTableViewHighlightDelegate, public QVUserActivityResponder {
    KQ_CLASS(QVFixedChartViewController, XJTableViewController)

public:
    static constexpr const char* kChartReuseIdentifier = "FixedChartReuseIdentifier";

    static std::shared_ptr<QVFixedChartViewController> initWithInteractiveChartViewControllerSessionSampleProfileTitle(
        std::shared_ptr<QVInteractiveChartViewController> chartController, XJSampleRef sample, const std::shared_ptr<QVProfile>& profile,
        std::string title);

    const std::shared_ptr<QVInteractiveChartViewController>& chartController() const { return chartController_; }
    const XJDataMetadataDetailSectionRef& metadataSection() const { return metadataSection_; }
    std::shared_ptr<UXTableViewCell> cellForChart();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    int64_t numberOfSectionsInTableView(UXTableView&) override { return 2; }
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<UXIndexPath> tableViewWillSelectRowAtIndexPath(UXTableView&, UXIndexPath) override { return std::nullopt; }
    bool tableViewShouldHighlightRowAtIndexPath(UXTableView&, UXIndexPath) override { return false; }
    std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView&, int64_t) override { return 0.5; }
    // The chart row sizes itself; the metadata rows are standard rows, as tall as the table's rows.
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

    void applyChangeActivity(const KQDictionary&) override {}
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary&) override;

protected:
    QVFixedChartViewController() = default;

private:
    std::shared_ptr<QVInteractiveChartViewController> chartController_;
    XJDataMetadataDetailSectionRef metadataSection_;
};
