// The Today page views: the no-content view's cloud-restore states and the
// text-size metrics of it and of the section header.

#include <gtest/gtest.h>

#include "health/ViewControllers/Today/QVTodayPageViews.h"
#include "health/Utilities/QVUtilities.h"
#include "health/Views/UXView+QVLayoutMargins.h"
#include "platform/stores/health/XJCloudSyncWait.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXTableAppearance.h"

namespace {

// The preferred text size belongs to the shared application object, so a test that changes it
// would pass its size on to the tests after it. gtest builds a new fixture for each test, so the
// store below is not shared between them.
class QVTodayPageViewsTest : public KQTestEnvironment {
protected:
    // Goes back to Large, the size the fixed distances are tested at, and does so before the base
    // class tears down. TearDown also runs after a failed ASSERT, so a test that stops halfway
    // still restores the size.
    void TearDown() override {
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryLarge);
        KQTestEnvironment::TearDown();
    }
    static void setSize(const char* category) { UXApplication::sharedApplication()->_setPreferredContentSizeCategory(category); }
    std::shared_ptr<XJHealthStore> store = XJHealthStore::init();
};

TEST_F(QVTodayPageViewsTest, TheNoContentViewShowsOneRestoreBarUntilTheStoreIsDone) {
    // With the waits held, the test decides when progress arrives and when the wait ends. Each
    // step is followed by runUntilIdle, so the view is read after its callbacks have run.
    XJHealthStoreTesting::setHoldsCloudSyncWaits(true);
    auto view = QVTodayDayNoContentView::initWithFrameHealthStore({}, store);
    runUntilIdle();
    // Fatal because the reports and the finish below need an open wait to reach the view.
    ASSERT_EQ(XJHealthStoreTesting::openCloudSyncWaitCount(), 1u) << "waits from creation";
    EXPECT_FALSE(view->progressView());
    EXPECT_EQ(view->titleLabel()->text(), QVLocalizedString("TODAY_NO_CONTENT_TITLE"));
    EXPECT_FALSE(view->explanationLabel()->isHidden());

    auto first = KQProgress::progressWithTotalUnitCount(10);
    XJHealthStoreTesting::reportCloudSyncProgress(first);
    runUntilIdle();
    auto bar = view->progressView();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->observedProgress(), first);
    EXPECT_EQ(bar->superview().get(), view->contentView().get());
    EXPECT_EQ(view->titleLabel()->text(), QVLocalizedString("TODAY_RESTORING_FROM_CLOUD_TITLE"));
    EXPECT_TRUE(view->explanationLabel()->isHidden());

    auto second = KQProgress::progressWithTotalUnitCount(20);
    XJHealthStoreTesting::reportCloudSyncProgress(second);
    runUntilIdle();
    EXPECT_EQ(view->progressView(), bar) << "a later report rebinds the same bar";
    EXPECT_EQ(bar->observedProgress(), second);

    XJHealthStoreTesting::finishCloudSyncWaits(XJCloudSyncWaitStatusFailed);
    runUntilIdle();
    EXPECT_FALSE(view->shouldcheckCloudStatus());
    EXPECT_FALSE(view->progressView());
    // The local bar still holds the object after the view has dropped it, so the test can see that
    // it left the view tree and was not merely forgotten by progressView.
    EXPECT_FALSE(bar->superview());
    EXPECT_EQ(view->titleLabel()->text(), QVLocalizedString("TODAY_NO_CONTENT_TITLE")) << "the end whatever the status";
    EXPECT_FALSE(view->explanationLabel()->isHidden());

    // A report after the end changes nothing.
    view->beginListeningForCloudStatusUpdates();
    XJHealthStoreTesting::reportCloudSyncProgress(first);
    runUntilIdle();
    // The count of 0 shows that asking to listen again opened no new wait once
    // shouldcheckCloudStatus had turned false.
    EXPECT_EQ(XJHealthStoreTesting::openCloudSyncWaitCount(), 0u);
    EXPECT_FALSE(view->progressView());
}

TEST_F(QVTodayPageViewsTest, AccessibilitySizesTakeTheirDistancesFromTheFont) {
    auto view = QVTodayDayNoContentView::initWithFrameHealthStore({}, store);
    auto header = QVTodayDaySectionHeaderView::initWithReuseIdentifier("SectionHeader");
    // At Large the distances are plain constants. The header's top edge lies 27 above the label's
    // baseline, hence the minus sign, and its bottom edge 10 below.
    EXPECT_EQ(view->distanceBetweenBaselinesConstraint()->constant(), 28);
    EXPECT_EQ(header->contentViewTopAnchorToBaselineConstraint()->constant(), -27);
    EXPECT_EQ(header->contentViewBottomAnchorToBaselineConstraint()->constant(), 10);
    EXPECT_EQ(UXLabelHyphenationFactor(*header->titleLabel()), 0.45);

    // The callback receives the old category and the views compare it with the application's
    // present one. The new size must therefore be set before traitCollectionDidChange is called.
    const UXTraitCollection previous{.preferredContentSizeCategory = UXContentSizeCategoryLarge};
    setSize(UXContentSizeCategoryAccessibilityExtraLarge);
    view->traitCollectionDidChange(previous);
    // The view's distance is read after an explicit updateConstraints, while the header's
    // constants are expected to be new as soon as its trait callback returns.
    view->updateConstraints();
    header->traitCollectionDidChange(previous);

    const auto titleFont = view->titleLabel()->font();
    EXPECT_GT(titleFont->pointSize(), 28) << "the title font follows the size";
    EXPECT_DOUBLE_EQ(view->distanceBetweenBaselinesConstraint()->constant(), QVFontBodyLeading(*titleFont));
    const auto headerFont = header->titleLabel()->font();
    // Compares the font objects themselves, so a header that built its own equal font would fail
    // here.
    EXPECT_EQ(headerFont, QVTodayDaySectionHeaderView::_fontForLabel()) << "one font for every header";
    EXPECT_DOUBLE_EQ(header->contentViewTopAnchorToBaselineConstraint()->constant(), -QVFontBodyLeading(*headerFont));
    EXPECT_DOUBLE_EQ(header->contentViewBottomAnchorToBaselineConstraint()->constant(),
                     QVFontBodyLeading(*headerFont) - headerFont->descender());
    EXPECT_TRUE(header->contentViewTopAnchorToBaselineConstraint()->isActive());

    // The same category again is no change.
    const double kept = header->contentViewTopAnchorToBaselineConstraint()->constant();
    // The application is back at Large but the header still has its accessibility distances.
    // Passing Large as the previous category makes old and new equal, so the header must keep
    // them; the later call passes the accessibility category, the two differ, and the constant
    // returns to -27.
    setSize(UXContentSizeCategoryLarge);
    header->traitCollectionDidChange(UXTraitCollection{.preferredContentSizeCategory = UXContentSizeCategoryLarge});
    EXPECT_EQ(header->contentViewTopAnchorToBaselineConstraint()->constant(), kept);
    header->traitCollectionDidChange(UXTraitCollection{.preferredContentSizeCategory = UXContentSizeCategoryAccessibilityExtraLarge});
    EXPECT_EQ(header->contentViewTopAnchorToBaselineConstraint()->constant(), -27);
}

TEST_F(QVTodayPageViewsTest, AHeaderIsAsTallAsItsBaselinesAndKeepsTheScreenMargins) {
    auto header = QVTodayDaySectionHeaderView::initWithReuseIdentifier("SectionHeader");
    header->setTitle(std::string("Heart"));
    const double margin = qv_defaultDirectionalLayoutMargins().leading;
    ASSERT_GT(margin, 8) << "the screen's margins, not a view's own";
    // The table asks a header without a height of its own what fits.
    const double height = header->sizeThatFits({375, 0}).height;
    // At 375 points the short title fits on one line, so the height is 27 + 10 = 37, the same two
    // distances the constraints hold at Large.
    EXPECT_DOUBLE_EQ(height, 27 + 10) << "one line: 27 above its baseline, 10 below";
    // The label has its final frame only after the header has a width and a layout pass has run.
    header->setFrame({{0, 0}, {375, height}});
    header->layoutIfNeeded();
    const auto label = header->titleLabel()->frame();
    EXPECT_DOUBLE_EQ(label.x(), margin);
    EXPECT_DOUBLE_EQ(label.maxX(), 375 - margin);

    header->setTitle(std::string("A heading long enough to take a second line in a narrow table"));
    // The width passed in decides the wrapping, not the 375 point frame set above: at 120 points
    // the long title needs more than one line and must exceed 37.
    EXPECT_GT(header->sizeThatFits({120, 0}).height, height) << "each further line adds its height";
}

}  // namespace
