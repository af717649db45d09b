// The chart experiments screen: its one chart row, the heartbeat-sequence
// parser, and the process-wide sample indices and overlay flag.

#include <gtest/gtest.h>

#include "health/Internal/QVChartExperimentsViewController.h"
#include "health/InteractiveCharts/QVInteractiveChartHeartRateViewController.h"
#include "health/tests/QVInteractiveChartTestSupport.h"
#include "platform/kits/healthinterface/charts/XJInteractiveChartViews.h"
#include "platform/ui/UXTabBarController.h"

namespace {

class QVChartExperimentsTest : public QVInteractiveChartTest {
protected:
    void SetUp() override {
        QVInteractiveChartTest::SetUp();
        QVChartExperimentsChartSection::_resetSharedState();
    }
    std::shared_ptr<QVChartExperimentsChartSection> loadedSection() {
        screen = QVChartExperimentsViewController::initWithStyleProfile(UXTableViewStyle::Grouped, profile);
        layOut(*screen, {375, 800});
        return kq::as<QVChartExperimentsChartSection>(screen->tableSections()->at(0));
    }
    std::shared_ptr<QVChartExperimentsViewController> screen;
};

TEST_F(QVChartExperimentsTest, TheScreenHasOneSectionWithTheBodyMassChartRow) {
    auto section = loadedSection();
    ASSERT_TRUE(section);
    EXPECT_EQ(screen->navigationItem()->title(), "Chart Testing");
    EXPECT_EQ(screen->tabBarItem()->tag(), 42);
    EXPECT_EQ(screen->tableView()->contentInset().top, 20);
    EXPECT_EQ(section->titleForHeader(), "Sample Audiograms");
    ASSERT_EQ(section->numberOfRows(), 1u);
    auto cell = kq::as<XJViewTableViewCell>(section->cellForRowTable(0, *screen->tableView()));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "ChartExperimentReuseIdentifier");
    EXPECT_EQ(cell->hostedView(), section->viewControllers[0]->view());
    EXPECT_EQ(cell->selectionStyle(), UXTableViewCellSelectionStyle::None);
    EXPECT_EQ(section->viewControllers[0]->parentViewController(), screen);
}

TEST_F(QVChartExperimentsTest, HeartbeatTextsParseInPairsAndGapsStartSections) {
    using S = QVChartExperimentsChartSection;
    const struct { const char* text; size_t points; size_t sections; } cases[] = {
        {"1.0 60 2.0", 0, 0}, {"", 0, 0}, {"1 60 2 61", 2, 1}, {"!1 60 2 61 !5 62", 3, 2}, {"1 60 2 !61 3 62", 3, 2},
    };
    for (const auto& c : cases) {
        auto data = S::_buildHeartSequenceDataFromString(c.text);
        EXPECT_EQ(data->pointCount(), c.points) << c.text;
        EXPECT_EQ(data->sections().size(), c.sections) << c.text;
    }
    auto gapFirst = S::_buildHeartSequenceDataFromString("!1 60 2 61 !5 62");
    EXPECT_EQ(gapFirst->sections().begin()->first, 1) << "a gap before the first beat puts it in section 1";
    EXPECT_EQ(gapFirst->sections().at(1).size(), 2u);
    auto excerpt = S::_buildHeartSequenceDataFromString(S::sampleTableA()[4]);
    EXPECT_EQ(excerpt->sections().size(), 2u);
    EXPECT_EQ(S::sampleTableB()[8], S::sampleTableB()[0]);
    EXPECT_EQ(S::sampleTableA().size(), 8u);
    EXPECT_EQ(S::sampleTableB().size(), 10u);
    EXPECT_FALSE(S::_localDateFromString("2017-07-15 14:00:00"));
    EXPECT_TRUE(S::_localDateFromString("2017-07-15@14:00:00"));
}

TEST_F(QVChartExperimentsTest, TheTablesWrapAndTwoSectionsShareIndicesAndTheFlag) {
    auto first = loadedSection();
    first->heartbeatSequenceForUpdate = XJHeartbeatSequenceChartViewController::init();
    for (int i = 0; i < 8; ++i) first->updateTachogram(nullptr);
    EXPECT_EQ(QVChartExperimentsChartSection::sampleIndexA(), 0);
    EXPECT_EQ(QVChartExperimentsChartSection::sampleIndexB(), 8);
    ASSERT_EQ(first->heartbeatSequenceForUpdate->sequences().size(), 16u);
    EXPECT_EQ(first->heartbeatSequenceForUpdate->sequences()[0].lineWidth, 5);
    EXPECT_FALSE(first->heartbeatSequenceForUpdate->sequences()[1].annotate);

    first->heartRateController = QVInteractiveChartHeartRateViewController::initWithProfileInitialXValue(profile, {});
    layOut(*first->heartRateController, {375, 400});
    first->updateHeartRate(nullptr);
    EXPECT_TRUE(first->heartRateController->overlayDisplayType()) << "context 3 first";
    auto second = loadedSection();
    second->heartRateController = QVInteractiveChartHeartRateViewController::initWithProfileInitialXValue(profile, {});
    layOut(*second->heartRateController, {375, 400});
    second->updateHeartRate(nullptr);
    EXPECT_FALSE(second->heartRateController->overlayDisplayType()) << "the shared flag sends context 0";
    EXPECT_TRUE(QVChartExperimentsChartSection::overlayFlag());
}

}  // namespace
