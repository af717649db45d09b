// The workouts list row: its height from the texts alone, its frames left
// to right and mirrored, the glyph over the goal ring, unit changes and reuse.

#include "fitness/workouts/tests/QYWorkoutDetailFixture.h"

#include <cmath>

#include "fitness/workout-model/QYWorkoutDisplayContext.h"
#include "fitness/workouts/QYWorkoutsListTableViewCell.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/healthinterface/XJHealthInterfaceTesting.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJSource.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXTextLayout.h"
#include "platform/ui/UXTextWrapping.h"

namespace {

// Fixture for the list row: a formatting manager over the base's manager and store, and one cell
// on a 375-point screen. The workouts are built by hand, so each test chooses the brand, source
// and device that decide the type text, the icon and the glyph. show() takes the row through
// filling, sizing and layout, and the tests then read its frames and images.
class WorkoutsListRowTest : public WorkoutDetailFixture {
protected:
    void SetUp() override {
        WorkoutDetailFixture::SetUp();
        UXScreenTesting::configureMainScreen({375, 667}, 2);
        formatting = QYWorkoutFormattingManager::initWithTrevanelFormattingManagerHealthStore(manager, store);
        cell = QYWorkoutsListTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default,
                                                                         QYWorkoutsListTableViewCell::kReuseIdentifier);
    }
    void TearDown() override {
        // Put back here so that a test that stops early does not leave the whole application
        // mirrored.
        UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::LeftToRight);
        WorkoutDetailFixture::TearDown();
    }
    // A 30-minute run with no quantities. The brand goes into the metadata only when one is given,
    // as a workout without the key is a case of its own. With a brand, the row shows that name as
    // its type text.
    static XJWorkoutRef workout(std::optional<std::string> brand, XJSourceRef source = nullptr, XJDeviceRef device = nullptr) {
        KQDictionary metadata;
        if (brand) metadata.set(XJMetadataKeyWorkoutBrandName, *brand);
        return XJWorkout::workoutWithActivityTypeStartDateEndDate(37, KQDate(kStart), KQDate(kStart + 1800), {}, {},
                                                                  {std::move(device), std::move(metadata), std::move(source), std::nullopt});
    }
    // The watch flag is set apart because the initialiser does not take it. It is independent of
    // the bundle identifier, which lets a test pair a watch with another maker's app.
    static XJSourceRef source(const std::string& bundle, bool watch) {
        auto made = XJSource::initWithNameBundleIdentifierIsApplication("App", bundle, true);
        made->_setOrvaneWatch(watch);
        return made;
    }
    // Asks the class, not the cell, so a height is available before any row exists.
    double heightOf(const XJWorkoutRef& shown) {
        return QYWorkoutsListTableViewCell::preferredHeightForWorkoutFormattingManager(*shown, *formatting);
    }
    // Fills the row, gives it the height preferred for the same workout and lays it out. The
    // direct layoutSubviews call makes placement run even if layoutIfNeeded finds nothing pending.
    void show(const XJWorkoutRef& shown, bool last) {
        cell->setWorkoutUseFullWidthSeparatorFormattingManager(shown, last, formatting);
        cell->setFrame({0, 0, 375, heightOf(shown)});
        cell->layoutIfNeeded();
        cell->layoutSubviews();
    }
    // Takes the font at the first character, so the type text must not be empty and must carry a
    // font.
    double typeLineHeight(const XJWorkoutRef& shown) const {
        return formatting->formattedTypeForWorkoutContext(*shown, QYWorkoutListDisplayContext)->attributesAtIndex(0).font->lineHeight();
    }

    std::shared_ptr<QYWorkoutFormattingManager> formatting;
    std::shared_ptr<QYWorkoutsListTableViewCell> cell;
};

// Works out the wrapped line count on its own and compares the resulting height, then feeds in
// texts without a usable line height.
TEST_F(WorkoutsListRowTest, HeightGrowsOneTypeLineHeightPerWrappedLineAndNeverTurnsNaN) {
    auto plain = workout(std::nullopt);
    EXPECT_EQ(heightOf(plain), QYWorkoutsListTableViewCell::kBaseHeight);
    // Two lines beside the date, one where the date's room is forgotten.
    auto brand = workout("Stridemaker Interval Hill Sprints");
    double line = typeLineHeight(brand);
    // The type text wraps in what the 375-point screen leaves beside the icon column (85), the chevron and its
    // margin (15), the gap (6) and the date.
    auto brandDate = formatting->formattedDateForWorkoutContext(*brand, QYWorkoutListDisplayContext);
    // Measured at a width of 1000, far more than a date needs, so the result is its natural width
    // on one line.
    const double dateWidth = UXMeasureWrappedText(*brandDate, 1000).size.width;
    // Without the chevron and the date, 375 - 85 - 15 - 6 = 269 points are left. Their two widths
    // are taken from the real image and text, so the check holds for other fonts and artwork.
    const double room = 375 - 85 - QYWorkoutsListTableViewCell::_chevronImage()->size().width - 15 - 6 - dateWidth;
    auto type = formatting->formattedTypeForWorkoutContext(*brand, QYWorkoutListDisplayContext);
    const auto font = type->attributesAtIndex(0).font;
    const size_t lines = UXBreakTextIntoLines(type->string(), font, room).size();
    // With a single line the added height would be zero and the comparison below would prove
    // nothing.
    ASSERT_GE(lines, 2u);
    ASSERT_NE(UXBreakTextIntoLines(type->string(), font, room + dateWidth).size(), lines) << "the fixture tells the date's room apart";
    // The base height already holds one line, so two lines add one line height and three add two.
    EXPECT_DOUBLE_EQ(heightOf(brand), QYWorkoutsListTableViewCell::kBaseHeight + double(lines - 1) * line);

    auto date = formatting->formattedDateForWorkoutContext(*brand, QYWorkoutListDisplayContext);
    auto noFont = UXAttributedString::initWithString("Run");
    auto zeroSized = UXAttributedString::initWithString("Run", UXTextAttributes::withFont(UXFont::systemFontOfSize(0)));
    // None of these texts gives a line height to count lines with: no font, a font of size zero,
    // no characters. Zero divided by zero would be NaN, which equals nothing, so the comparison
    // would catch it. The row must fall back to its base height.
    for (const auto& type : {noFont, zeroSized, UXAttributedString::initWithString("")}) {
        double height = QYWorkoutsListTableViewCell::_preferredHeightForTypeStringDateString(type, date);
        EXPECT_EQ(height, QYWorkoutsListTableViewCell::kBaseHeight) << type->string();
    }
}

// Checks the same relations with a short and a very long type text, each as an ordinary and as a
// last row, so no frame may depend on the text fitting on one line.
TEST_F(WorkoutsListRowTest, FramesPlaceTheColumnGoalDateChevronAndSeparator) {
    for (bool last : {false, true}) {
        for (auto brand : {std::optional<std::string>{}, std::optional<std::string>{"Stridemaker Interval Hill Programme With A Very Long Name"}}) {
            SCOPED_TRACE(::testing::Message() << "last " << last << " brand " << brand.value_or("-"));
            show(workout(brand), last);
            GRRect type = cell->workoutSummaryLabel()->frame(), goal = cell->workoutGoalLabel()->frame();
            GRRect date = cell->dateLabel()->frame(), chevron = cell->chevronImageView()->frame();
            EXPECT_DOUBLE_EQ(type.x(), 85);
            EXPECT_EQ(goal.x(), 85);
            // The goal label starts 6 points above the type label's bottom edge: the two frames
            // overlap to bring the texts closer.
            EXPECT_DOUBLE_EQ(goal.y(), type.maxY() - 6);
            // The date shares the baseline of the type text's first line, not its top, because the
            // fonts may differ. Half a point is one pixel at 2x.
            EXPECT_NEAR(date.y() + cell->dateLabel()->firstBaseline(), type.y() + cell->_summaryFirstBaseline(), 0.5);
            // The chevron is centred on the date and not on the row, so it stays beside the first
            // line when the type text wraps.
            EXPECT_DOUBLE_EQ(chevron.y() + chevron.height() / 2, date.y() + date.height() / 2);
            EXPECT_EQ(chevron.maxX(), 375 - 15);
            // The chevron ends at 360, and the date ends 6 points before it starts.
            EXPECT_EQ(date.maxX(), chevron.x() - 6);
            EXPECT_LE(type.maxX(), date.x()) << "the type text stops before the date";
            // More than one and a half line heights means that the text really wrapped, so the
            // long brand does its job in this case.
            if (brand) { EXPECT_GT(type.height(), typeLineHeight(workout(brand)) * 1.5); }
            GRRect separator = cell->separatorView()->frame();
            EXPECT_EQ(separator.x(), last ? 0 : 15);
            EXPECT_EQ(separator.maxX(), 375);
            EXPECT_DOUBLE_EQ(separator.maxY(), cell->bounds().height());
            // A square of 48 centred in the content view: its top is half the height less 24. It
            // spans 15 to 63, clear of the text column at 85.
            EXPECT_EQ(cell->imageView()->frame(), GRRect(15, cell->contentView()->frame().height() / 2 - 24, 48, 48));
        }
    }
}

// Reads the recorded drawing operations instead of the view's frame, which is square whatever the
// image's shape.
TEST_F(WorkoutsListRowTest, ANonSquareIconKeepsItsShapeInsideTheSquare) {
    show(workout(std::nullopt, source("org.example.run", false)), false);
    auto icon = cell->imageView();
    // Swapped in after layout, so only the drawing changes. A 96 by 48 image scales by one half to
    // 48 by 24, and centring leaves (48 - 24) / 2 = 12 above and below.
    icon->setImage(UXImage::imageWithOperations({96, 48}, 1, false, {}));
    icon->displayIfNeeded();
    ASSERT_TRUE(icon->contents());
    const auto& ops = icon->contents()->operations();
    auto drawn = std::find_if(ops.begin(), ops.end(), [](const auto& op) { return op.kind == UXDrawOperation::Kind::DrawImage; });
    // Stops before the end iterator would be read below.
    ASSERT_NE(drawn, ops.end());
    EXPECT_EQ(drawn->rect, GRRect(0, 12, 48, 24)) << "fitted, not stretched";
}

// Takes the left-to-right frames as the reference and expects their mirror images: a frame at x
// with width w moves to 375 - x - w. The type text that began at 85 therefore ends at 290.
TEST_F(WorkoutsListRowTest, RightToLeftMirrorsTheFramesAndFlipsTheChevron) {
    auto shown = workout(std::nullopt);
    show(shown, false);
    // Copies, not references, so they keep the old values when the row is laid out again.
    GRRect type = cell->workoutSummaryLabel()->frame(), date = cell->dateLabel()->frame();
    GRRect separator = cell->separatorView()->frame(), icon = cell->imageView()->frame();
    UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::RightToLeft);
    show(shown, false);
    EXPECT_EQ(cell->workoutSummaryLabel()->frame(), UXRectMirroredInWidth(type, 375));
    EXPECT_EQ(cell->workoutSummaryLabel()->frame().maxX(), 375 - 85);
    EXPECT_EQ(cell->dateLabel()->frame(), UXRectMirroredInWidth(date, 375));
    EXPECT_EQ(cell->separatorView()->frame(), UXRectMirroredInWidth(separator, 375));
    EXPECT_EQ(cell->imageView()->frame(), UXRectMirroredInWidth(icon, 375));
    EXPECT_EQ(cell->chevronImageView()->transform(), GRAffineTransform::scale(-1, 1));
    EXPECT_EQ(cell->workoutIconImageView()->center(), cell->imageView()->center());
}

// One cell runs through all the cases without prepareForReuse. The first shows the glyph, so each
// later row must take it away by itself.
TEST_F(WorkoutsListRowTest, TheGlyphShowsOnlyForAFirstPartyWatchWorkout) {
    struct Case {
        const char* name;
        XJSourceRef source;
        bool glyph;
        XJDeviceRef device = nullptr;
    };
    // The vendor icon is registered under the maker's name that the device carries. The other
    // cases have no device, so the registration does not touch them.
    const auto gym = XJDevice::initWithProperties({.name = "Belt", .manufacturer = "Stridemaker", .localIdentifier = XJDeviceConnectedGymIdentifier});
    XJHealthInterfaceTesting::setConnectedGymIcon("Stridemaker", UXImage::imageWithOperations({20, 20}, 1, false, {}));
    const Case cases[] = {
        {"first party on the watch", source("com.orvane.workout", true), true},
        {"first party on the phone", source("com.orvane.health", false), false},
        {"another maker's watch app", source("org.example.run", true), false},
        {"no source", nullptr, false},
        // The vendor's icon stands alone, even for the maker's own watch app.
        {"connected gym with a vendor icon", source("com.orvane.workout", true), false, gym},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show(workout(std::nullopt, c.source, c.device), false);
        EXPECT_EQ(bool(cell->workoutIconImageView()->image()), c.glyph);
        if (c.glyph) {
            EXPECT_EQ(cell->workoutIconImageView()->image()->renderingMode(), 2);
            EXPECT_TRUE(sameColor(cell->workoutIconImageView()->tintColor(), KVUIMetricColors::metricColorsForGoalType(0)->nonGradientTextColor()));
            EXPECT_EQ(cell->workoutIconImageView()->center(), cell->imageView()->center());
        }
    }
}

// Covers the two ways a shown row changes without a new workout.
TEST_F(WorkoutsListRowTest, AUnitChangeRefillsTheRowAndReuseClearsOnlyTheIcon) {
    show(workout("Stridemaker", source("com.orvane.workout", true)), false);
    // The icon is checked once the pending work has run.
    runUntilIdle();
    ASSERT_TRUE(cell->imageView()->image()) << "the ring arrives at once";
    // The refilled texts would equal the old ones, so the labels are spoiled first. Only a real
    // refill can remove "stale".
    cell->dateLabel()->setText("stale");
    cell->workoutSummaryLabel()->setText("stale");
    KQNotificationCenter::defaultCenter().postNotificationName(kKVUIFitnessUnitPreferencesDidChangeNotification);
    runUntilIdle();
    EXPECT_NE(cell->dateLabel()->text(), "stale");
    EXPECT_EQ(cell->workoutSummaryLabel()->text(), "Stridemaker");

    // The ring's image goes, while the glyph and the texts stay from the last workout. The next
    // fill has to replace them all, including removing the glyph when the new workout has none.
    cell->prepareForReuse();
    EXPECT_FALSE(cell->imageView()->image());
    EXPECT_TRUE(cell->workoutIconImageView()->image());
    EXPECT_EQ(cell->workoutSummaryLabel()->text(), "Stridemaker");
}

}  // namespace
