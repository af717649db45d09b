// The images the workout screens show come from the app's own resources: a
// name the bundle lacks would show the toolkit's crossed placeholder box.

#include <gtest/gtest.h>

#include "fitness/workouts/QYWorkoutDetailExpandingHeaderView.h"
#include "fitness/workouts/QYWorkoutDetailHeartRateChartTableViewCell.h"
#include "fitness/workouts/QYWorkoutsEmptyStateView.h"
#include "fitness/workouts/tests/QYWorkoutDetailFixture.h"
#include "platform/fs/KQBitmapStore.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

class WorkoutImagesTest : public WorkoutDetailFixture {
protected:
    void SetUp() override {
        WorkoutDetailFixture::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        ASSERT_TRUE(installFitnessImages(root(), KQ_FITNESS_TABLES));
    }
};

// Share of the image's pixels with ink, and of its pixels inside its middle third.
struct Ink {
    double all = 0, middle = 0;
};
Ink inkOf(const UXImageRef& image) {
    Ink ink;
    if (!image || !image->bitmap()) return ink;
    const KQBitmap& bitmap = *image->bitmap();
    size_t all = 0, middle = 0, middleCount = 0;
    for (uint32_t y = 0; y < bitmap.height; ++y)
        for (uint32_t x = 0; x < bitmap.width; ++x) {
            const bool inked = bitmap.pixels[(size_t(y) * bitmap.width + x) * 4 + 3] > 128;
            all += inked;
            if (x >= bitmap.width / 3 && x < 2 * bitmap.width / 3 && y >= bitmap.height / 3 && y < 2 * bitmap.height / 3) {
                ++middleCount;
                middle += inked;
            }
        }
    ink.all = double(all) / double(size_t(bitmap.width) * bitmap.height);
    ink.middle = middleCount ? double(middle) / double(middleCount) : 0;
    return ink;
}

TEST_F(WorkoutImagesTest, EveryWorkoutScreenImageIsTheAppsOwnArtwork) {
    struct Case {
        const char* name;
        UXImageRef image;
        GRSize size;
        int64_t renderingMode;  // -1: as the file is
    };
    auto empty = QYWorkoutsEmptyStateView::initWithFrame({0, 0, 375, 600});
    auto header = QYWorkoutDetailExpandingHeaderView::initWithReuseIdentifier("header");
    auto heartRate = QYWorkoutDetailHeartRateChartTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "hr");
    const Case cases[] = {
        {"WorkoutListEmptyStateIcon", empty->iconView()->image(), {80, 80}, -1},
        {"SplitsChevronBlack", header->expandButton()->imageForState(UXControlState::Normal), {15, 10}, 2},
        {"HeartRateNoDataInfoIcon", heartRate->noDataInfoButton()->imageForState(UXControlState::Normal), {22, 22}, -1},
        // The summary draws its arrow from this lookup once a run (and keeps it), so the lookup itself is what is read.
        {"LocationArrow", UXImage::imageNamedInBundleScale("LocationArrow", KQBundle::mainBundle(), 2), {10, 10}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.image);
        EXPECT_FALSE(c.image->isPlaceholder());
        EXPECT_EQ(c.image->size(), c.size);
        EXPECT_EQ(c.image->scale(), 2);
        if (c.renderingMode >= 0) { EXPECT_EQ(c.image->renderingMode(), c.renderingMode); }
        // Something is drawn, and not a box filled edge to edge.
        const Ink ink = inkOf(c.image);
        EXPECT_GT(ink.all, 0.05);
        EXPECT_LT(ink.all, 0.95);
        EXPECT_EQ(log().count("No image named " + std::string(c.name)), 0u);
    }
    // The empty state's icon lies over the gradient: the figure in its middle is cut clear so the gradient shows,
    // the frame round it is the list's black.
    EXPECT_LT(inkOf(empty->iconView()->image()).middle, 0.7);
    EXPECT_EQ(empty->gradientView()->frame().size, (GRSize{80, 80}));
}

}  // namespace
