// The section header: preferred size and baseline scaled with the body
// text, padding, and the key line.

#include <gtest/gtest.h>

#include "fitness/awards/QYAchievementsSectionHeaderView.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXScreen.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class SectionHeaderViewTest : public KQTestEnvironment {};

// The header is in no window, so the test calls for layout itself before reading frames.
TEST_F(SectionHeaderViewTest, SizeAndBaselineFollowTheTextSize) {
    auto header = QYAchievementsSectionHeaderView::initWithFrame({0, 0, 375, 50});
    header->configureWithSectionName("Activity");
    header->setLeadingPadding(16);
    header->layoutSubviews();
    // Fetches the font on each call. A font kept from the start would still carry the old text
    // size after the change below.
    auto body = [] { return UXFont::preferredFontForTextStyle(UXFontTextStyleBody); };
    EXPECT_EQ(QYAchievementsSectionHeaderView::preferredSize(), (GRSize{UXScreen::mainScreen()->bounds().width(), body()->_scaledValueForValue(50)}));
    // The label's top plus its own first baseline gives the baseline within the header, which
    // should sit at 30 scaled points.
    EXPECT_DOUBLE_EQ(header->label()->frame().y() + header->label()->firstBaseline(), body()->_scaledValueForValue(30));
    EXPECT_EQ(header->label()->frame().x(), 16);
    // The padding shifts the key line without shortening it. It is one pixel thick, which is 0.5
    // points at scale 2.
    EXPECT_EQ(header->keyLineView()->frame(), (GRRect{16, 0, 375, 1.0 / UXScreen::mainScreen()->scale()}));

    double before = header->labelBaselineOffset();
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityExtraLarge);
    runUntilIdle();
    EXPECT_GT(header->labelBaselineOffset(), before);
    EXPECT_DOUBLE_EQ(header->labelBaselineOffset(), body()->_scaledValueForValue(30));
    EXPECT_GT(QYAchievementsSectionHeaderView::preferredSize().height, 50);

    header->setHidesKeyLine(true);
    EXPECT_TRUE(header->keyLineView()->isHidden());
}

}  // namespace
