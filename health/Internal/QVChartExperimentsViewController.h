#pragma once

// The internal "Chart Testing" screen: one section hosting experiment charts
// as rows (a body-mass chart over a fixed three-day range), with hooks that
// feed sample heartbeat sequences to a tachogram and toggle the heart-rate
// chart's overlay. The sample indices and the overlay flag are process-wide:
// every section shares them. No screen of the app opens it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/QVUserActivityManager.h"
#include "health/ViewControllers/QVTableViewController.h"
#include "platform/kits/healthinterface/charts/XJHeartbeatSequenceChart.h"

class QVInteractiveChartHeartRateViewController;
class QVActivityQueryTestController;

class QVChartExperimentsChartSection : public QVTableViewSection {
    KQ_CLASS(QVChartExperimentsChartSection, QVTableViewSection)

public:
    static constexpr const char* kReuseIdentifier = "ChartExperimentReuseIdentifier";
    static const std::vector<std::string>& sampleTableA();
    static const std::vector<std::string>& sampleTableB();
    // The process-wide indices and flag; for tests, put back to their start.
    static int64_t sampleIndexA();
    static int64_t sampleIndexB();
    static bool overlayFlag();
    static void _resetSharedState();

    std::optional<std::string> titleForHeader() override { return "Sample Audiograms"; }
    void setUpWithTableViewController(const std::shared_ptr<QVTableViewController>& controller) override;
    uint64_t numberOfRows() override { return viewControllers.size(); }
    // A row is as tall as its chart's view, which the factory sizes to the chart's minimum
    // (the screen lays rows out at their estimated heights).
    double estimatedHeightForRow(uint64_t row) override;
    std::shared_ptr<UXTableViewCell> cellForRowTable(uint64_t row, UXTableView& table) override;

    void updateTachogram(const std::shared_ptr<KQObject>& sender);
    void updateHeartRate(const std::shared_ptr<KQObject>& sender);
    // Runs the activity query test when one was set from outside.
    void activityQueryTest(const std::shared_ptr<KQObject>& sender);

    // A date formatter's "yyyy-MM-dd@HH:mm:ss" in the local zone; none for another text.
    static std::optional<KQDate> _localDateFromString(const std::string& text);
    // Whitespace-separated (time, rate) pairs; "!" before either starts a new section. Odd or no tokens: empty.
    static XJHeartbeatSequenceChartDataRef _buildHeartSequenceDataFromString(const std::string& text);

    std::vector<std::shared_ptr<UXViewController>> viewControllers;
    std::shared_ptr<XJHealthChartFactory> healthChartFactory;
    std::shared_ptr<XJHeartbeatSequenceChartViewController> heartbeatSequenceForUpdate;
    std::shared_ptr<QVInteractiveChartHeartRateViewController> heartRateController;
    std::shared_ptr<QVActivityQueryTestController> activityQueryTestController;

protected:
    QVChartExperimentsChartSection() = default;
};

class QVChartExperimentsViewController : public QVHealthTableViewController, public QVUserActivityResponder {
    KQ_CLASS(QVChartExperimentsViewController, QVHealthTableViewController)

public:
    static std::shared_ptr<QVChartExperimentsViewController> initWithStyleProfile(UXTableViewStyle style, std::shared_ptr<QVProfile> profile);
    // One experiment chart on its sample data, by class name; none for another name.
    static std::shared_ptr<UXViewController> experimentChartNamedProfile(const std::string& name, std::shared_ptr<QVProfile> profile);
    std::vector<const KQClass*> tableViewSectionClasses() const override { return {QVChartExperimentsChartSection::kqClass()}; }
    void viewDidLoad() override;
    void applyChangeActivity(const KQDictionary&) override {}
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary&) override;

protected:
    QVChartExperimentsViewController() = default;
};
