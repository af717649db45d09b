// The lollipop asks for its data source to be brought up to date before it
// reads a column; the date selector row's taps reach its delegate only while
// its controls are on.

#include <gtest/gtest.h>

#include "platform/kits/healthinterface/charts/XJInteractiveChartViews.h"
#include "platform/kits/healthinterface/charts/XJLollipopController.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

std::vector<std::string>* journal = nullptr;

struct Columns : XJAnnotationViewDataSource {
    int64_t numberOfColumns() const override {
        journal->push_back("count");
        return 1;
    }
    std::shared_ptr<UXView> viewForColumnAtIndex(int64_t) override {
        journal->push_back("column");
        return UXView::initWithFrame({0, 0, 40, 20});
    }
};

struct Delegate : XJLollipopDelegate {
    void updateAnnotationDataSourcePointContexts(XJAnnotationViewDataSource&, const std::vector<XJGraphViewPointSelectionContext>&) override {
        journal->push_back("update");
    }
    UXColorRef lollipopFieldColor() override { return UXColor::whiteColor(); }
    UXColorRef lollipopAnnotationColor() override { return UXColor::redColor(); }
    double lollipopExtensionLength() override { return 30; }
};

struct Taps : XJCurrentTimeViewDelegate {
    std::vector<std::string> taps;
    void currentTimeViewDidTapOnDateSelector(XJCurrentTimeView&) override { taps.push_back("selector"); }
    void currentTimeViewDidTapOnPreviousTimeButton(XJCurrentTimeView&) override { taps.push_back("previous"); }
    void currentTimeViewDidTapOnNextTimeButton(XJCurrentTimeView&) override { taps.push_back("next"); }
};

class XJLollipopControllerTest : public KQTestEnvironment {};

TEST_F(XJLollipopControllerTest, TheDataSourceIsUpdatedBeforeAnyColumnIsRead) {
    std::vector<std::string> calls;
    journal = &calls;
    auto parent = UXView::initWithFrame({0, 0, 320, 400});
    auto delegate = std::make_shared<Delegate>();
    auto lollipop = XJLollipopController::initWithAnnotationDataSourceParentViewShowSeparatorsDelegate(std::make_shared<Columns>(), parent,
                                                                                                       true, delegate);
    auto point = XJNumericChartPoint::initWithXValueYValueUserInfo(KQValue(KQDate(1000)), KQValue(2.0), XJInteractiveChartSinglePointData::init());
    const std::vector<XJGraphViewPointSelectionContext> contexts{{nullptr, point, {100, 50}, 0}};
    EXPECT_TRUE(XJLollipopController::pointSelectionContextsHaveUserInfo(contexts));
    EXPECT_FALSE(XJLollipopController::pointSelectionContextsHaveUserInfo({{nullptr, nullptr, {}, 0}}));
    lollipop->updateWithPointContexts(contexts);
    EXPECT_TRUE(calls.empty()) << "hidden: nothing to update";
    lollipop->setVisibleWithRectPointContextsAnimated({12, 40, 296, 36}, contexts, false);
    lollipop->updateWithPointContexts(contexts);
    EXPECT_EQ(calls, (std::vector<std::string>{"update", "count", "column", "update", "count", "column"}));
    EXPECT_EQ(lollipop->firstLollipopDate()->timeIntervalSinceReferenceDate(), 1000);
    EXPECT_EQ(lollipop->lineView()->frame().height(), 30);
    EXPECT_EQ(lollipop->annotationView()->alpha(), 1);
    lollipop->setInvisibleAnimated(false);
    EXPECT_FALSE(lollipop->isVisible());
    EXPECT_FALSE(lollipop->firstLollipopDate());
    journal = nullptr;
}

TEST_F(XJLollipopControllerTest, DateRowTapsReachTheDelegateOnlyWhileTheirControlsAreOn) {
    auto row = XJCurrentTimeView::initWithWideHorizontalMargin(false);
    auto taps = std::make_shared<Taps>();
    row->setDelegate(taps);
    row->setCurrentTimeString("Dec 2025");
    EXPECT_EQ(row->currentTimeButton()->titleForState(UXControlState::Normal), "Dec 2025");
    for (const auto& button : {row->previousTimeButton(), row->currentTimeButton(), row->nextTimeButton()})
        button->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(taps->taps, (std::vector<std::string>{"previous", "selector", "next"}));
    row->nextTimeButton()->setEnabled(false);
    row->nextTimeButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    row->setDisableControls(true);
    row->previousTimeButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(taps->taps.size(), 3u);
    EXPECT_FALSE(row->previousTimeButtonAcceptsTaps());

    auto sized = XJMinimumSizeView::initWithFrame({0, 0, 320, 100});
    sized->setMinimumHeight(420);
    EXPECT_EQ(sized->sizeThatFits({320, 100}).height, 420);
    EXPECT_EQ(sized->sizeThatFits({320, 500}).height, 500);
}

}  // namespace
