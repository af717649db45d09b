/*
 * Tests the health choice page: when it runs, what its two buttons report to the flow, and how its
 * header is laid out. The move-goal lookup is replaced by a scripted answer, and the fixture's
 * engine and log record what the page did. Every test starts with a watch that has the Rivora
 * capability.
 */
#include <gtest/gtest.h>

#include "companion/optins/ZEBHealthChoiceViewController.h"
#include "companion/optins/ZEBHealthHeaderView.h"
#include "companion/optins/tests/ZEBOptinTestFixture.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQClassTesting.h"
#include "platform/kits/fitnessinterface/KVUIMoveGoal.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/ui/UXScreen.h"

namespace {

// Stands in for the health details page the accept button names.
class HealthDetailsStandIn : public UXViewController, public XKTPathmateController {
    KQ_CLASS(HealthDetailsStandIn, UXViewController)
};

}  // namespace

KQ_REGISTER_CLASS(HealthDetailsStandIn)

namespace {

using KVUIMoveGoalTesting::Answer;

// Gives the watch the capability the page requires, so a test that needs the opposite has to
// remove it itself.
class ZEBHealthChoiceTests : public ZEBOptinTest {
protected:
    void SetUp() override {
        ZEBOptinTest::SetUp();
        registry->setCapabilities(watch, {ZEBCapabilityRivora});
        // Lets the capability change take effect before the test body runs.
        runUntilIdle();
    }
};

// Only a definite "no goal" lets the page run. An existing goal, an error and a timeout all keep
// it away, and the last two must also leave a message in the log.
TEST_F(ZEBHealthChoiceTests, RunsOnlyWhenTheLookupSaysInTimeThatThereIsNoMoveGoal) {
    struct Case {
        const char* name;
        Answer answer;
        bool runs;
        const char* fault;
    };
    for (const Case& c : std::vector<Case>{{"no goal", Answer::NoGoal, true, nullptr},
                                           {"a goal", Answer::HasGoal, false, nullptr},
                                           {"an error", Answer::Error, false, "Existing move goal lookup failed with error "},
                                           {"no answer", Answer::Held, false, "Existing move goal lookup timed out"}}) {
        SCOPED_TRACE(c.name);
        KVUIMoveGoalTesting::setAnswer(c.answer);
        EXPECT_EQ(ZEBHealthChoiceViewController::controllerNeedsToRun(), c.runs);
        if (c.fault) { EXPECT_TRUE(log().contains(c.fault)); }
    }
    // Exactly one lookup is still pending, the one from the "no answer" case.
    EXPECT_EQ(KVUIMoveGoalTesting::answerHeld(false), 1);
    runUntilIdle();  // the late answer finds the lookup's state still there, and changes nothing
    registry->setCapabilities(watch, {});
    runUntilIdle();
    // The count is taken before the call, and the scripted answer is the one that would let the
    // page run. A false result with an unchanged count therefore shows that the capability check
    // came first.
    const int asked = KVUIMoveGoalTesting::lookups();
    KVUIMoveGoalTesting::setAnswer(Answer::NoGoal);
    EXPECT_FALSE(ZEBHealthChoiceViewController::controllerNeedsToRun());
    EXPECT_EQ(KVUIMoveGoalTesting::lookups(), asked) << "no health capability: no lookup";
}

TEST_F(ZEBHealthChoiceTests, AcceptNamesTheDetailsPageAndSkipFollowsTheFlowMap) {
    // While this object lives, the class name that the accept button looks up resolves to the
    // test's own page class.
    KQClassTesting::ScopedClassName details{"ZEBHealthStatsViewController", HealthDetailsStandIn::kqClass()};
    auto page = show<ZEBHealthChoiceViewController>();
    EXPECT_EQ(page->style(), 82u);
    EXPECT_FALSE(page->alternateChoiceButton());
    EXPECT_EQ(page->imageResource(), ZEBDeviceAssetPath("Screen-Rivora"));
    page->suggestedChoiceButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    // The page has no alternate button, so skipping is done through the learn-more button.
    page->learnMoreButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    // Accepting passes the next page's class to the engine, while skipping reports done without
    // one and leaves the next step to the flow.
    EXPECT_EQ(engine->calls, (std::vector<std::string>{"done HealthDetailsStandIn", "done"}));
    EXPECT_TRUE(log().contains("Started Rivora Setup"));
    EXPECT_TRUE(log().contains("Skipped Rivora Setup"));
}

TEST_F(ZEBHealthChoiceTests, TheHeaderLaysItsTextsOutOnTheScreenWidth) {
    // The screen class is forced only while the header is built and measured, then cleared so that
    // other tests do not inherit it.
    XKTSetScreenClass(XKTScreenClass::Regular);
    auto header = ZEBHealthHeaderView::initWithFrame({});
    header->titleLabel()->setText("Set Up Activity");
    header->detailLabel()->setText("Your goals come from these details.");
    // Measuring also places the labels: the frames checked below are read without any separate
    // layout call.
    const GRSize size = header->sizeThatFits({UXScreen::mainScreen()->bounds().size.width, 0});
    XKTSetScreenClass(std::nullopt);
    const double width = UXScreen::mainScreen()->bounds().size.width;
    const GRRect title = header->titleLabel()->frame();
    EXPECT_EQ(title.origin, (GRPoint{45, 20}));
    // The texts keep 45 points free on each side, so a 375-point screen leaves 285.
    EXPECT_EQ(title.size.width, width - 90);
    EXPECT_GT(title.size.height, 0);
    const GRRect detail = header->detailLabel()->frame();
    EXPECT_EQ(detail.origin, (GRPoint{45, title.maxY() + 10}));
    EXPECT_EQ(detail.size.width, width - 90);
    // The header ends 32 points below the detail text.
    EXPECT_EQ(size.height, detail.maxY() + 12 + 20);
    EXPECT_EQ(header->titleLabel()->font()->pointSize(), 27);
    EXPECT_EQ(header->detailLabel()->numberOfLines(), 0);
}

}  // namespace
