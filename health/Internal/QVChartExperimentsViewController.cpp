#include "health/Internal/QVChartExperimentsViewController.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "health/Internal/QVActivityQueryTestController.h"
#include "health/Internal/QVChartExperimentsCharts.h"
#include "health/Internal/QVChartExperimentsTachogram.h"
#include "health/Internal/QVStackedSeriesExperiment.h"
#include "health/InteractiveCharts/QVInteractiveChartHeartRateViewController.h"
#include "health/QVProfile.h"
#include "platform/core/KQString.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartViews.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/ui/UXTabBarController.h"

KQ_REGISTER_CLASS(QVChartExperimentsChartSection)
KQ_REGISTER_CLASS(QVChartExperimentsViewController)

namespace {

// A page for a graph controller whose view is the graph itself: the graph
// cannot keep its own axes clear of the bars, so the page lays it out in the
// part the bars leave open.
class QVChartExperimentsGraphPage : public UXViewController {
public:
    static std::shared_ptr<QVChartExperimentsGraphPage> initWithGraphController(std::shared_ptr<UXViewController> graph) {
        std::shared_ptr<QVChartExperimentsGraphPage> page(new QVChartExperimentsGraphPage());
        page->graph_ = std::move(graph);
        return page;
    }
    void viewDidLoad() override {
        UXViewController::viewDidLoad();
        view()->setBackgroundColor(UXColor::whiteColor());
        addChildViewController(graph_);
        view()->addSubview(graph_->view());
        graph_->didMoveToParentViewController(std::static_pointer_cast<UXViewController>(shared_from_this()));
    }
    void viewWillLayoutSubviews() override {
        UXViewController::viewWillLayoutSubviews();
        const GRRect bounds = view()->bounds();
        const UXEdgeInsets safe = view()->safeAreaInsets();
        graph_->view()->setFrame({0, safe.top, bounds.width(), std::max(0.0, bounds.height() - safe.top - safe.bottom)});
    }

private:
    std::shared_ptr<UXViewController> graph_;
};

std::atomic<int64_t> indexA{0};
std::atomic<int64_t> indexB{0};
std::atomic<bool> overlay{true};

}  // namespace

const std::vector<std::string>& QVChartExperimentsChartSection::sampleTableA() {
    static const std::vector<std::string> table = {
        "1.018 110.7 1.728 84.51 2.436 84.75 3.15 84.03 3.87 83.33 4.6 82.19 5.34 81.08 6.09 80 6.86 77.92 7.64 76.92 "
        "8.43 75.95 9.23 75 10.03 75 10.82 75.95 11.6 76.92 12.37 77.92 13.13 78.95 13.88 80 14.62 81.08 15.35 82.19",
        "1.2 96.5 1.83 95.2 2.46 95.2 3.1 93.75 !5.2 60.1 6.18 61.22 7.15 61.86 8.12 61.86 9.1 61.22 10.09 60.61 11.08 60.61 "
        "12.08 60 13.08 60 14.09 59.41 15.1 59.41 16.1 60 17.1 60 18.09 60.61 19.08 60.61 20.06 61.22",
        "0.98 61.2 1.96 61.22 2.95 60.61 3.95 60 4.96 59.41 5.98 58.82 7 58.82 8.02 58.82 9.03 59.41 10.04 59.41 11.04 60 "
        "12.03 60.61 13.02 60.61 14 61.22 14.97 61.86 15.93 62.5 16.88 63.16 17.82 63.83 18.75 64.52 19.67 65.22",
        "1.5 40.1 3 40 4.52 39.47 !9.1 35.2 10.8 35.29 12.5 35.29 !20.2 25.3 22.6 25 25 25 !30.4 70.1 31.26 69.77 32.12 69.77",
        "12.6 55.1 13.72 53.57 14.78 51.55 15.84 56.44 !20.04 58.2 21.31 47.39 22.4 55.05 23.47 56.07 24.55 55.56 25.63 55.56",
        "1.1 120.4 1.6 120 2.1 120 2.6 120 3.1 120 3.59 122.4 4.08 122.4 4.57 122.4 5.06 122.4 5.55 122.4 6.04 122.4 6.53 122.4",
        "2.2 140 2.63 139.5 3.06 139.5 3.49 139.5 3.92 139.5 !40.1 90.3 40.77 89.55 41.44 89.55 !59.2 101.1 59.79 101.7",
        "1.4 72.3 2.23 72.29 3.06 72.29 3.89 72.29 4.72 72.29 5.55 72.29 6.38 72.29 7.21 72.29 8.04 72.29 8.87 72.29",
    };
    return table;
}

const std::vector<std::string>& QVChartExperimentsChartSection::sampleTableB() {
    static const std::vector<std::string> table = [] {
        std::vector<std::string> b = {
            "1.3 88.2 2 85.71 2.71 84.51 3.42 84.51 4.14 83.33 4.87 82.19 5.61 81.08 6.36 80 7.12 78.95 7.89 77.92",
            "1.05 66.7 1.95 66.67 2.85 66.67 3.75 66.67 !10.2 70.4 11.05 70.59 11.9 70.59 12.75 70.59 13.6 70.59 14.45 70.59",
            "0.9 101.3 1.49 101.7 2.08 101.7 2.67 101.7 3.26 101.7 3.85 101.7 4.44 101.7 5.03 101.7 5.62 101.7 6.21 101.7",
            "2.5 45.2 3.83 45.11 5.16 45.11 !15.3 48.2 16.55 48 17.8 48 19.05 48 20.3 48 21.55 48 22.8 48",
            "1.7 130.2 2.16 130.4 2.62 130.4 3.08 130.4 3.54 130.4 4 130.4 4.46 130.4 4.92 130.4 5.38 130.4 5.84 130.4",
            "3.1 59.9 4.1 60 5.1 60 6.1 60 7.1 60 !30.5 62.1 31.47 61.86 32.44 61.86 33.41 61.86 34.38 61.86",
            "1 78.1 1.77 77.92 2.54 77.92 3.31 77.92 4.08 77.92 4.85 77.92 5.62 77.92 6.39 77.92 7.16 77.92 7.93 77.92",
            "4.2 33.3 6 33.33 7.8 33.33 !25.5 36.1 27.16 36.14 28.82 36.14 !50.4 44.2 51.76 44.12 53.12 44.12 54.48 44.12",
        };
        b.push_back(b[0]);
        b.push_back(b[1]);
        return b;
    }();
    return table;
}

int64_t QVChartExperimentsChartSection::sampleIndexA() { return indexA; }
int64_t QVChartExperimentsChartSection::sampleIndexB() { return indexB; }
bool QVChartExperimentsChartSection::overlayFlag() { return overlay; }

void QVChartExperimentsChartSection::_resetSharedState() {
    indexA = 0;
    indexB = 0;
    overlay = true;
}

std::optional<KQDate> QVChartExperimentsChartSection::_localDateFromString(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d@%2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second, &tail) != 6) return std::nullopt;
    KQDateComponents c;
    c.year = year;
    c.month = month;
    c.day = day;
    c.hour = hour;
    c.minute = minute;
    c.second = second;
    return KQGregorianCalendar::currentCalendar()->dateFromComponents(c);
}

XJHeartbeatSequenceChartDataRef QVChartExperimentsChartSection::_buildHeartSequenceDataFromString(const std::string& text) {
    std::vector<std::string> tokens;
    std::istringstream words(text);
    for (std::string token; words >> token;) tokens.push_back(token);
    auto data = XJHeartbeatSequenceChartData::init();
    if (tokens.empty() || tokens.size() % 2 != 0) return data;
    int64_t section = 0;
    for (size_t i = 0; i + 1 < tokens.size(); i += 2) {
        std::string time = tokens[i], rate = tokens[i + 1];
        bool gap = false;
        for (auto* token : {&time, &rate})
            if (!token->empty() && token->front() == '!') {
                token->erase(0, 1);
                gap = true;
            }
        if (gap) ++section;
        data->addSequencePointSection(XJHeartbeatSequencePoint::initWithTimeIntervalBeatsPerMinute(std::atof(time.c_str()), std::atof(rate.c_str())),
                                      section);
    }
    return data;
}

void QVChartExperimentsChartSection::setUpWithTableViewController(const std::shared_ptr<QVTableViewController>& controller) {
    QVTableViewSection::setUpWithTableViewController(controller);
    viewControllers.clear();
    auto profile = controller ? controller->profile() : nullptr;
    healthChartFactory = XJHealthChartFactory::initWithHealthStore(profile ? profile->healthStore() : nullptr);
    const auto start = _localDateFromString("2017-07-15@14:00:00");
    const auto end = _localDateFromString("2017-07-18@08:15:00");
    if (!start || !end) return;
    auto chart = healthChartFactory->chartForTypeIdentifierDateRangeMinimumSize(
        XJQuantityTypeIdentifierBodyMass, XJValueRange::valueRangeWithMinValueMaxValue(KQValue(*start), KQValue(*end)), {1, 400});
    if (!chart) return;
    if (auto owner = delegate()) owner->sectionAddedChildViewController(chart);
    viewControllers.push_back(chart);
}

double QVChartExperimentsChartSection::estimatedHeightForRow(uint64_t row) {
    const double height = row < viewControllers.size() ? viewControllers[row]->view()->frame().size.height : 0;
    return height > 0 ? height : QVTableViewSection::estimatedHeightForRow(row);
}

std::shared_ptr<UXTableViewCell> QVChartExperimentsChartSection::cellForRowTable(uint64_t row, UXTableView&) {
    if (row >= viewControllers.size()) return nullptr;
    auto cell = XJViewTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, kReuseIdentifier);
    cell->setHostedView(viewControllers[row]->view());
    cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
    return cell;
}

void QVChartExperimentsChartSection::updateTachogram(const std::shared_ptr<KQObject>&) {
    const int64_t a = indexA, b = indexB;
    if (heartbeatSequenceForUpdate) {
        heartbeatSequenceForUpdate->addSequenceDataColorLineWidthMarkerRadiusDashStyleAnnotate(
            _buildHeartSequenceDataFromString(sampleTableA()[size_t(a)]), XJHealthKeyColor(), 5, 6, 0, true);
        heartbeatSequenceForUpdate->addSequenceDataColorLineWidthMarkerRadiusDashStyleAnnotate(
            _buildHeartSequenceDataFromString(sampleTableB()[size_t(b)]), XJHealthKeyColor(), 3, 4, 1, false);
    }
    indexA = (a + 1) % 8;
    indexB = (b + 1) % 10;
}

void QVChartExperimentsChartSection::activityQueryTest(const std::shared_ptr<KQObject>&) {
    if (activityQueryTestController) activityQueryTestController->runTest();
}

void QVChartExperimentsChartSection::updateHeartRate(const std::shared_ptr<KQObject>&) {
    const bool show = overlay;
    if (heartRateController) {
        if (show)
            heartRateController->overlayHeartRateContextTimeScopeStartDateEndDateOverlayColor(
                3, XJTimeScopeHour, KQDate(), KQDate(), UXColor::colorWithRedGreenBlueAlpha(0, 0.77, 0.18, 1));
        else
            heartRateController->overlayHeartRateContextTimeScopeStartDateEndDateOverlayColor(0, XJTimeScopeHour, KQDate(), KQDate(),
                                                                                             UXColor::colorWithRedGreenBlueAlpha(0, 0, 0, 1));
    }
    overlay = !show;
}

std::shared_ptr<QVChartExperimentsViewController> QVChartExperimentsViewController::initWithStyleProfile(UXTableViewStyle style,
                                                                                                        std::shared_ptr<QVProfile> profile) {
    auto screen = std::shared_ptr<QVChartExperimentsViewController>(new QVChartExperimentsViewController());
    screen->_initWithStyleProfile(style, std::move(profile));
    screen->setTabBarItem(UXTabBarItem::initWithTabBarSystemItemTag(0, 42));
    screen->navigationItem()->setTitle("Chart Testing");
    return screen;
}

std::shared_ptr<UXViewController> QVChartExperimentsViewController::experimentChartNamedProfile(const std::string& name,
                                                                                              std::shared_ptr<QVProfile> profile) {
    const auto range = [](double low, double high) { return XJValueRange::valueRangeWithMinValueMaxValue(KQValue(low), KQValue(high)); };
    if (name == "QVStackedSeriesExperiment")
        return QVChartExperimentsGraphPage::initWithGraphController(QVStackedSeriesExperiment::initWithProfile(std::move(profile)));
    if (name == "QVChartExperimentsTachogram")
        // Seconds against beats per minute, two irregular beats among regular ones.
        return QVChartExperimentsTachogram::initWithIrregularBeatDataNormalDataVisibleRangeProfile(
            {{4, 118}, {5, 52}}, {{0, 62}, {1, 63}, {2, 61}, {3, 64}, {6, 62}, {7, 60}, {8, 63}}, range(0, 8), std::move(profile));
    if (name == "QVChartExperimentsDoctorAppointments")
        return QVChartExperimentsDoctorAppointments::initWithSpecificationsProfileColor(
            {"5:9|Dr. Amsel", "4:14|Dr. Brandt", "2:10|Dr. Amsel", "0:8|Dr. Corvi"}, std::move(profile), UXColor::systemGreenColor());
    if (name == "QVChartExperimentsMedicationDosage")
        return QVChartExperimentsMedicationDosage::initMedicationNameSpecificationsProfileColor(
            "Sample Medication", {"5:8|5:20|400", "4:8|4:20|200", "2:8|2:20|600", "1:8|1:20|400", "0:7|0:11|300"}, std::move(profile),
            UXColor::systemOrangeColor());
    if (name == "QVChartExperimentsScalarBarChart")
        return QVChartExperimentsScalarBarChart::initWithTitleUnitForYAxisDataAxisRangeVisibleRangeMinimumYAxisRangeColorProfile(
            "Sample Bars", "count", {{1, 3}, {2, 7}, {3, 5}, {4, 9}, {5, 4}, {6, 6}}, range(0, 7), range(0, 7), range(0, 10),
            UXColor::systemBlueColor(), std::move(profile));
    if (name == "QVChartExperimentsGoalLineController") return QVChartExperimentsGoalLineController::initWithProfile(std::move(profile));
    return nullptr;
}

void QVChartExperimentsViewController::viewDidLoad() {
    tableView()->setContentInset({20, 0, 0, 0});
    QVHealthTableViewController::viewDidLoad();
}

std::shared_ptr<QVUserActivityResponder> QVChartExperimentsViewController::applyTransitionActivity(const KQDictionary&) {
    return std::static_pointer_cast<QVChartExperimentsViewController>(shared_from_this());
}
