// The share pictures of rings, workouts and awards (as drawing records),
// their titles and the destinations every share sheet leaves out.

#include <gtest/gtest.h>

#include "fitness/shell/FitnessShareImages.h"
#include "fitness/shell/FitnessTextHelpers.h"
#include "fitness/tests/FitnessTestBundle.h"
#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQLocalizedDate.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/fitnessinterface/KVUIRingImageFactory.h"
#include "platform/kits/fitnessinterface/KVUITesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/stores/health/XJWorkoutMetadata.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXActivityTypes.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

// A 1 x 1 PNG picture: every asset of the fixture.
const KQData kPixel = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
                       0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
                       0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x64, 0x60, 0xf8, 0x5f, 0x0f, 0x00, 0x02, 0x87, 0x01, 0x80,
                       0xeb, 0x47, 0xba, 0x92, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Renders the share pictures and checks the drawing operations they record instead of comparing
// pixels. Set-up installs a bundle with the two title strings and three tiny asset pictures, and
// fixes the main screen's size and scale. A test then calls a picture function, filters the
// operations of the returned image by kind, and checks their rectangles, transforms, text and
// fonts. The rings test also reads the render recorder, which is shared state and is emptied
// before each test. Tests that depend on another scale set it before rendering.
class ShareImagesTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        auto files = KQFileManager::defaultManager();
        // A failed assertion in SetUp makes gtest skip the test body, so no picture is drawn
        // against a half-installed bundle.
        ASSERT_TRUE(installFitnessTestBundle(root(), {{"Localizable", KQDictionary{{"RING_SHARING_TODAY", "My rings today"}, {"RING_SHARING_%@", "My rings on %@"}}}}));
        std::string assets = root() + KVUIAssetsBundlePath;
        ASSERT_TRUE(files->createDirectoryAtPath(assets, true, {}));
        for (const char* name : {"sharingRingIconSprite", "workout_sharing_distance", "workout_sharing_key"})
            ASSERT_TRUE(files->writeData(kPixel, assets + "/" + name + ".png"));
        // The recorder is static. Without the reset, renders from an earlier test would break the
        // check for exactly one render.
        KVUIRingImageFactory::resetRecordedRenders();
    }
    void TearDown() override {
        // The main bundle is process-wide, so it is cleared before the base class takes down the
        // environment it was installed in.
        KQBundle::setMainBundle(nullptr);
        KQTestEnvironment::TearDown();
    }

    // Copies the matching operations in the order they were drawn, so index 0 is the first one
    // drawn.
    static std::vector<UXDrawOperation> ofKind(const UXImageRef& image, UXDrawOperation::Kind kind) {
        std::vector<UXDrawOperation> out;
        for (const auto& operation : image->operations())
            if (operation.kind == kind) out.push_back(operation);
        return out;
    }
    // Expected dates go through the localized formatter too, so the tests do not depend on one
    // locale's spelling.
    static std::string longDate(const KQDate& date) {
        return KQLocalizedStringFromDate(date, KQDateFormatterStyle::Long, KQDateFormatterStyle::None);
    }
};

TEST_F(ShareImagesTest, RingsPictureIs1200PointsWithTheRingsSquareAndTheDateBelow) {
    auto q = [](const char* unit, double value) { return XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString(unit), value); };
    XJActivitySummary::Values values;
    values.activeEnergyBurned = q("kcal", 300), values.activeEnergyBurnedGoal = q("kcal", 600);
    values.orvaneExerciseTime = q("min", 45), values.orvaneExerciseTimeGoal = q("min", 30);
    values.orvaneStandHours = q("count", 3);  // no stand goal
    auto summary = XJActivitySummary::activitySummaryWithValues(values);
    KQDate date = KQDate::now();
    auto image = RingsShareImage(*summary, date);
    ASSERT_TRUE(image);
    // The size is fixed in points here: at scale 2 the picture is 2400 pixels wide. The workout
    // and award pictures instead hold the pixel width at 1200.
    EXPECT_EQ(image->size(), (GRSize{1200, 1200}));
    EXPECT_EQ(image->scale(), 2);
    EXPECT_TRUE(image->isOpaque());

    auto renders = KVUIRingImageFactory::recordedRenders();
    ASSERT_EQ(renders.size(), 1u);
    // 300 of 600 gives 0.5, and 45 of 30 gives 1.5, which is not capped at a full ring. Stand
    // hours have no goal, so that ring is 0 instead of a division by a missing value.
    EXPECT_EQ(renders[0].percentages, (std::vector<double>{0.5, 1.5, 0}));
    EXPECT_EQ(renders[0].diameter, 816);
    EXPECT_EQ(renders[0].thickness, 111);
    EXPECT_EQ(renders[0].interspacing, 6);
    // Centred across the picture, as 192 + 816 + 192 = 1200. Down the picture the square ends at
    // 123 + 816 = 939, leaving room for the date.
    EXPECT_EQ(renders[0].rect, (GRRect{{192, 123}, {816, 816}}));
    const auto& view = renders[0].view;
    ASSERT_TRUE(view->iconSpriteImage());
    EXPECT_EQ(view->iconTextureColumns(), 1);
    EXPECT_EQ(view->iconTextureRows(), 3);
    const auto& group = view->ringGroups().at(0);
    EXPECT_EQ(group->ringIconSize(), view->iconSpriteImage()->size());
    ASSERT_EQ(group->iconFrames().size(), 3u);
    // Icon frames are fractions of the sprite, not points. With one column and three rows, the
    // third icon starts two thirds down and is one third high.
    EXPECT_EQ(group->iconFrames()[2].origin, (GRPoint{0, 2.0 / 3}));
    EXPECT_EQ(group->iconFrames()[2].frameSize, (GRSize{1, 1.0 / 3}));

    auto texts = ofKind(image, UXDrawOperation::Kind::DrawText);
    ASSERT_EQ(texts.size(), 1u);
    // The picture of today prints the long date; only the title says today.
    EXPECT_EQ(texts[0].text->string(), longDate(date));
    // The text's middle lies halfway between the bottom of the rings square and that of the
    // picture: (939 + 1200) / 2 = 1069.5.
    EXPECT_EQ(texts[0].rect.origin.y + texts[0].rect.size.height / 2, 1069.5);
    // Twice the left edge plus the width equals 1200 only when the left and right margins are
    // equal.
    EXPECT_EQ(texts[0].rect.origin.x * 2 + texts[0].rect.size.width, 1200);
    EXPECT_EQ(texts[0].text->attributesAtIndex(0).font->pointSize(), 60);
}

TEST_F(ShareImagesTest, TitlesAndExcludedDestinations) {
    KQDate now = KQDate::now();
    EXPECT_EQ(RingsShareTitleForDate(now), "My rings today");
    KQDate earlier = now.dateByAddingTimeInterval(-3 * 86400);
    EXPECT_EQ(RingsShareTitleForDate(earlier), "My rings on " + longDate(earlier));
    // The comparison is of whole vectors, so the order of the types matters as well as the set.
    EXPECT_EQ(ShareSheetExcludedActivityTypes(),
              (std::vector<std::string>{UXActivityTypeAddToReadingList, UXActivityTypeNearbyFileShare, UXActivityTypeOpenInBookReader,
                                        UXActivityTypeAssignToContact}));
}

TEST_F(ShareImagesTest, WorkoutPictureIs1200PixelsOnEveryScale) {
    // The workout ends half an hour after its start. The picture prints the end date, which
    // matters when a workout runs past midnight.
    KQDate start = KQDate::now().dateByAddingTimeInterval(-7200);
    auto distanceGoal = XJWorkout::workoutWithActivityTypeStartDateEndDate(37, start, start.dateByAddingTimeInterval(1800), {}, {},
                                                                           {nullptr, {{_XJPrivateMetadataKeyWorkoutGoalType, 1}}, nullptr,
                                                                            std::nullopt});
    for (double scale : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(scale);
        UXScreenTesting::configureMainScreen({375, 667}, scale);
        auto image = WorkoutShareImage(*distanceGoal);
        ASSERT_TRUE(image);
        // The point size shrinks as the scale grows: 1200, 600 and 400 points at scales 1, 2 and
        // 3, each giving 1200 pixels.
        EXPECT_EQ(image->size().width * image->scale(), 1200);
        EXPECT_EQ(image->size().height * image->scale(), 1200);
        auto pictures = ofKind(image, UXDrawOperation::Kind::DrawImage);
        ASSERT_EQ(pictures.size(), 1u);
        // Drawn upright: flipped about the square's middle.
        EXPECT_EQ(pictures[0].transform.d, -1);
        // With d = -1 and ty equal to the height, y becomes height - y. At scale 2, 0 maps to 600
        // and 600 to 0, so the picture stays inside the square.
        EXPECT_EQ(pictures[0].transform.ty, 1200 / scale);
        auto texts = ofKind(image, UXDrawOperation::Kind::DrawText);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text->string(), longDate(distanceGoal->endDate()));
        auto font = texts[0].text->attributesAtIndex(0).font;
        EXPECT_EQ(font->pointSize(), 60 / scale);
        // The baseline sits 124 pixels above the bottom edge. At scale 2 that is 600 - 62 = 538
        // points; subtracting the ascender gives the top of the text, which is then rounded to
        // whole pixels.
        EXPECT_EQ(texts[0].rect.origin.y, qy::detail::roundToPixels(1200 / scale - 124 / scale - font->ascender()));
    }
}

TEST_F(ShareImagesTest, AwardPictureSizesItsBadgeByEarning) {
    auto award = JEHAchievement::initWithTemplate(JEHTemplate::initWithUniqueName("Marathon"));
    UXScreenTesting::configureMainScreen({375, 667}, 3);
    auto unearned = AchievementShareImage(*award);
    ASSERT_TRUE(unearned);
    EXPECT_EQ(unearned->size().width * unearned->scale(), 1200);
    ASSERT_EQ(ofKind(unearned, UXDrawOperation::Kind::FillPath).size(), 1u);
    auto badge = ofKind(unearned, UXDrawOperation::Kind::DrawImage);
    ASSERT_EQ(badge.size(), 1u);
    // At scale 3 the picture is 400 points wide, so 50 + 300 + 50 centres the badge both ways. An
    // unearned award has no date to make room for.
    EXPECT_EQ(badge[0].rect, (GRRect{{50, 50}, {300, 300}}));
    EXPECT_TRUE(ofKind(unearned, UXDrawOperation::Kind::DrawText).empty());

    auto instance = JEHEarnedInstance::init();
    KQDateComponents day;
    day.year = 2026, day.month = 3, day.day = 14;
    instance->setEarnedDateComponents(day);
    // The first instance carries no date. The picture must still print the day of the dated one.
    award->setEarnedInstances({JEHEarnedInstance::init(), instance});
    auto earned = AchievementShareImage(*award);
    badge = ofKind(earned, UXDrawOperation::Kind::DrawImage);
    ASSERT_EQ(badge.size(), 1u);
    // The earned badge is smaller and higher: still centred across (70 + 260 + 70 = 400), but
    // ending at 300, which leaves 100 points below it for the date.
    EXPECT_EQ(badge[0].rect, (GRRect{{70, 40}, {260, 260}}));
    auto texts = ofKind(earned, UXDrawOperation::Kind::DrawText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text->string(), longDate(*KQGregorianCalendar::currentCalendar()->dateFromComponents(day)));
}

}  // namespace
