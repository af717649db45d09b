/*
 * Lays the unpairing page out in a 375 by 667 view and checks where its labels and activity
 * indicator land. One test walks three screen classes against a table of expected numbers; the
 * other lays one page out twice, before and after its header text grows. Both call
 * viewDidLayoutSubviews by hand before they read a frame. The screen class lives outside any page,
 * so the fixture clears it after each test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "companion/setup/ZEBUnpairingViewController.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXFont.h"

namespace {

class ZEBUnpairingViewControllerTests : public KQTestEnvironment {
protected:
    void TearDown() override {
        // Without this the last class set by the first test, TallPlus, would still be in force for
        // a test that sets none.
        XKTSetScreenClass(std::nullopt);
        KQTestEnvironment::TearDown();
    }
};

TEST_F(ZEBUnpairingViewControllerTests, MarginsFontsAndBaselinesFollowTheScreenClass) {
    struct Case {
        XKTScreenClass screen;
        // headerGap runs from the title's last baseline to the header's first, indicatorGap from
        // the header's last baseline to the indicator's top edge, and activityGap from the
        // indicator's bottom edge to the activity label's first baseline.
        double margin, activityFont, headerGap, indicatorGap, activityGap;
    } cases[] = {
        {XKTScreenClass::Compact, 16, 15, 26, 133.5, 20},
        {XKTScreenClass::Regular, 43.5, 16, 29, 143.5, 20},
        {XKTScreenClass::TallPlus, 44, 16, 30, 137, 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.screen));
        // Set before init so that construction and layout both see the same class.
        XKTSetScreenClass(c.screen);
        auto page = ZEBUnpairingViewController::init();
        page->view()->setFrame({0, 0, 375, 667});
        page->viewDidLayoutSubviews();
        EXPECT_TRUE(page->activityIndicator()->isAnimating());
        EXPECT_EQ(page->activityLabel()->font()->pointSize(), c.activityFont);
        EXPECT_EQ(page->headerLabel()->font()->pointSize(), 18);
        EXPECT_EQ(page->headerLabel()->numberOfLines(), 0);

        // Centred; its width is its text's (the toolkit's labels do not wrap words).
        auto header = page->headerLabel();
        EXPECT_NEAR(header->frame().midX(), 187.5, 0.5);
        const double titleBaseline = page->titleLabel()->frame().y() + page->titleLabel()->lastLineBaseline();
        EXPECT_NEAR(header->frame().y() + header->firstBaseline(), titleBaseline + c.headerGap, 0.5);
        const double headerLast = header->frame().y() + header->lastLineBaseline();
        EXPECT_NEAR(page->activityIndicator()->frame().y(), headerLast + c.indicatorGap, 0.5);
        auto activity = page->activityLabel();
        EXPECT_TRUE(activity->textColor()->isEqual(*UXColor::systemGrayColor()));
        EXPECT_NEAR(activity->frame().y() + activity->firstBaseline(), page->activityIndicator()->frame().maxY() + c.activityGap, 0.5);
        // Doubling turns half points into whole numbers: 133.5 gives 267 and passes, while 133.25
        // gives 266.5, which rounds to 267 and fails.
        for (double v : {header->frame().x(), header->frame().y(), activity->frame().y()})
            EXPECT_DOUBLE_EQ(v * 2, std::round(v * 2)) << "whole pixels at scale 2";
    }
}

TEST_F(ZEBUnpairingViewControllerTests, ADetailOfSeveralLinesPushesTheIndicatorDown) {
    auto page = ZEBUnpairingViewController::init();
    page->view()->setFrame({0, 0, 375, 667});
    page->viewDidLayoutSubviews();
    const double before = page->activityIndicator()->frame().y();
    page->headerLabel()->setText(std::string("Your watch is being unpaired.\nKeep it close.\nThis takes a while."));
    page->viewDidLayoutSubviews();
    // The two line breaks force three lines at any width, and the margin of 10 is far more than
    // rounding could add.
    EXPECT_GT(page->activityIndicator()->frame().y(), before + 10);
}

}  // namespace
