// The detail's summary row: heights, the brand line, the vendor icon, the
// first-party glyph and goal, the swim line and its gap, and the place line.

#include "fitness/workouts/tests/QYWorkoutDetailFixture.h"

#include "fitness/workout-model/QYWorkoutFormattingManager.h"
#include "fitness/workouts/QYWorkoutDetailSummaryTableViewCell.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/fitnessinterface/KVUIWorkoutExtensions.h"
#include "platform/kits/healthinterface/XJHealthInterfaceTesting.h"
#include "platform/location/KQLocationTesting.h"
#include "platform/stores/health/XJSource.h"
#include "platform/stores/health/XJWorkoutMetadata.h"
#include "platform/ui/UXLayoutFitting.h"

namespace {

// Configures the detail's summary row with workouts that differ in type, metadata, source and
// device, and checks which labels and images appear. SetUp makes the formatter, one cell and a
// watch source; a test builds a workout, hands it to the cell with the formatter and usually
// drains the main queue, because the ring and the place line arrive later. Stroke distances and a
// location can follow in separate calls that refine the configured row. Expected texts come
// largely from the same formatter, so those checks are about which text the row picks and not its
// wording.
class SummaryCellTest : public WorkoutDetailFixture {
protected:
    void SetUp() override {
        WorkoutDetailFixture::SetUp();
        formatting = QYWorkoutFormattingManager::initWithTrevanelFormattingManagerHealthStore(manager, store);
        cell = QYWorkoutDetailSummaryTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "summary");
        ownWatch = XJSource::initWithNameBundleIdentifierIsApplication("Watch", "com.orvane.health.watch", false);
        // Marks the source as a first-party watch. The goal line and glyph checks depend on it:
        // the same goal metadata from another app's source shows neither.
        ownWatch->_setOrvaneWatch(true);
    }
    // The workout always lasts half an hour from kStart and carries no totals. Type, metadata,
    // source and device decide what the row shows, and the height test passes no source at all.
    XJWorkoutRef workout(int64_t type, KQDictionary metadata, XJSourceRef source, XJDeviceRef device = nullptr) const {
        return XJWorkout::workoutWithActivityTypeStartDateEndDate(type, KQDate(kStart), KQDate(kStart + 1800), {}, {},
                                                                  {std::move(device), std::move(metadata), std::move(source), std::nullopt});
    }
    // Being arranged is not the same as being visible: a hidden view can still be in the stack.
    // This looks for the view in the stack's list, which is how a brand line that was left out is
    // told from one that is merely hidden.
    bool arranged(const std::shared_ptr<UXView>& view) const {
        const auto& views = cell->summaryContainer()->arrangedSubviews();
        return std::find(views.begin(), views.end(), view) != views.end();
    }
    static KQPlacemark::Parts place(std::optional<std::string> locality, std::optional<std::string> name) {
        KQPlacemark::Parts parts;
        parts.locality = std::move(locality);
        parts.name = std::move(name);
        return parts;
    }
    // Adds the weather coordinates to the metadata, which is enough for the row to find a location
    // and start geocoding during configuration.
    static KQDictionary placed(KQDictionary metadata = {}) {
        metadata.set(_XJPrivateMetadataKeyWorkoutWeatherLocationCoordinatesLatitude, 48.85);
        metadata.set(_XJPrivateMetadataKeyWorkoutWeatherLocationCoordinatesLongitude, 2.35);
        return metadata;
    }

    std::shared_ptr<QYWorkoutFormattingManager> formatting;
    std::shared_ptr<QYWorkoutDetailSummaryTableViewCell> cell;
    std::shared_ptr<XJSource> ownWatch;
};

TEST_F(SummaryCellTest, EstimatedHeightsAndTheTextGap) {
    // Type 46 gets the tall estimate without any goal, while type 37 needs a goal type in its
    // metadata to reach 184 and otherwise stays at 128.
    EXPECT_EQ(QYWorkoutDetailSummaryTableViewCell::preferredHeightForWorkout(*workout(46, {}, nullptr)), 184);
    EXPECT_EQ(QYWorkoutDetailSummaryTableViewCell::preferredHeightForWorkout(*workout(37, {{_XJPrivateMetadataKeyWorkoutGoalType, 2}}, nullptr)), 184);
    EXPECT_EQ(QYWorkoutDetailSummaryTableViewCell::preferredHeightForWorkout(*workout(37, {}, nullptr)), 128);
    auto spacer = cell->spacer2();
    EXPECT_EQ(spacer->intrinsicContentSize(), (GRSize{0, 10}));
    // Required priority in both directions on the vertical axis keeps the gap at 10 points, so the
    // equal-spacing stack can neither stretch nor squeeze it.
    EXPECT_EQ(spacer->contentHuggingPriorityForAxis(1), 1000);
    EXPECT_EQ(spacer->contentCompressionResistancePriorityForAxis(1), 1000);
    EXPECT_EQ(cell->summaryContainer()->distribution(), UXStackViewDistribution::EqualSpacing);
    EXPECT_EQ(cell->summaryContainer()->arrangedSubviews().size(), 8u);
    // The count is taken before calling _constrainViews() again. A second run that added its
    // constraints once more would leave duplicates in the layout.
    const size_t made = cell->addedConstraints().size();
    cell->_constrainViews();
    EXPECT_EQ(cell->addedConstraints().size(), made) << "made once";
}

TEST_F(SummaryCellTest, FirstPartyWatchWorkoutShowsTheGoalColouredGlyphAndNoBrand) {
    auto run = workout(37, {{_XJPrivateMetadataKeyWorkoutGoalType, 2}}, ownWatch);
    cell->summaryConfigureWithWorkoutFormattingManager(run, formatting);
    // The ring image is delivered on the main queue, so its check below would fail without this
    // drain.
    runUntilIdle();
    const std::string context = QYWorkoutDetailDisplayContext;
    EXPECT_TRUE(cell->workoutTypeLabel()->attributedText()->isEqual(*formatting->formattedTypeForWorkoutContext(*run, context)));
    EXPECT_TRUE(cell->timeRangeLabel()->attributedText()->isEqual(*formatting->formattedTimeRangeForWorkoutContext(*run, context)));
    EXPECT_TRUE(cell->completionLabel()->attributedText()->isEqual(*formatting->formattedGoalForWorkoutContext(*run, context)));
    EXPECT_FALSE(arranged(cell->brandLabel())) << "no brand line and no gap for it";
    EXPECT_NE(cell->ringImageView()->image(), nullptr) << "the ring arrives on the main queue";
    EXPECT_FALSE(cell->workoutTypeIconImageView()->isHidden());
    EXPECT_TRUE(cell->iconImageView()->isHidden());
    ASSERT_NE(cell->workoutTypeIconImageView()->image(), nullptr);
    // The glyph gets its colour from the view's tint, so the image's rendering mode and the tint
    // are checked together: either one alone would not prove the goal colour.
    EXPECT_EQ(cell->workoutTypeIconImageView()->image()->renderingMode(), 2);
    EXPECT_TRUE(sameColor(cell->workoutTypeIconImageView()->tintColor(), KVUIMetricColors::metricColorsForGoalType(2)->nonGradientTextColor()));
    EXPECT_TRUE(cell->swimmingDistanceByStrokeStyleLabel()->isHidden());
    // The spacer goes with the swim line; left visible, it would add an empty 10-point gap to
    // workouts without strokes.
    EXPECT_TRUE(cell->spacer2()->isHidden());
    EXPECT_TRUE(cell->locationLabel()->text().value_or("").empty()) << "no place without a location";
    // Laid out at its fitting height, the ring stands whole at the leading edge with the glyph in its middle.
    cell->setFrame({0, 0, 375, 44});
    // The 44-point height is provisional. The width of 375 is what matters here, because the
    // fitting height is measured at that width and then applied to both the cell and its content
    // view.
    cell->contentView()->setFrame({0, 0, 375, 44});
    const double fitting = UXCompressedFittingHeight(*cell->contentView()).value_or(0);
    // The ring is 85 high with 14 above and below, so 113 is the least height; taller text may
    // push it further.
    EXPECT_GE(fitting, 85 + 2 * 14) << "at least as tall as the ring and its insets";
    cell->setFrame({0, 0, 375, fitting});
    cell->contentView()->setFrame({0, 0, 375, fitting});
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->ringImageView()->frame(), (GRRect{10, 14, 85, 85}));
    // The middle of the ring: 10 + 85 / 2 = 52.5 across and 14 + 85 / 2 = 56.5 down.
    EXPECT_EQ(cell->workoutTypeIconImageView()->center(), (GRPoint{52.5, 56.5}));
    EXPECT_GT(cell->workoutTypeIconImageView()->frame().width(), 0);

    // Another app's phone workout: its icon, type and time range, no glyph and no goal line.
    auto other = QYWorkoutDetailSummaryTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "summary");
    auto app = XJSource::initWithNameBundleIdentifierIsApplication("Runner", "com.example.runner", true);
    // Carries the same goal metadata as the watch workout, so the missing goal line and glyph can
    // only be due to the source and not to a missing goal.
    auto foreign = workout(37, {{_XJPrivateMetadataKeyWorkoutGoalType, 2}}, app);
    other->summaryConfigureWithWorkoutFormattingManager(foreign, formatting);
    // These are checks that something never arrives, so the row is given time to finish its
    // pending work first.
    runUntilQuiet(60);
    EXPECT_EQ(other->workoutTypeIconImageView()->image(), nullptr);
    EXPECT_EQ(other->completionLabel()->attributedText(), nullptr);
    EXPECT_TRUE(other->workoutTypeLabel()->attributedText()->isEqual(*formatting->formattedTypeForWorkoutContext(*foreign, context)));
}

TEST_F(SummaryCellTest, GymVendorIconTakesTheRingsPlaceWithTheBrandAndNoGoal) {
    auto device = XJDevice::initWithProperties({.name = "Belt", .manufacturer = "Stridemaker", .localIdentifier = XJDeviceConnectedGymIdentifier});
    auto vendor = UXImage::imageWithOperations({20, 20}, 1, false, {});
    // The icon is registered under the manufacturer's name before the cell is configured, so that
    // the lookup during configuration finds it.
    XJHealthInterfaceTesting::setConnectedGymIcon("Stridemaker", vendor);
    auto treadmill = workout(37, {{XJMetadataKeyWorkoutBrandName, "Stridemaker"}}, ownWatch, device);
    // Confirms that the device and metadata really make a connected gym workout; otherwise the
    // checks below would test the ordinary row.
    ASSERT_TRUE(kvui_isConnectedGymWorkout(*treadmill));
    cell->summaryConfigureWithWorkoutFormattingManager(treadmill, formatting);
    runUntilIdle();
    EXPECT_TRUE(cell->ringImageView()->isHidden());
    EXPECT_TRUE(cell->workoutTypeIconImageView()->isHidden());
    EXPECT_FALSE(cell->iconImageView()->isHidden());
    ASSERT_NE(cell->iconImageView()->image(), nullptr);
    // The registered image is 20 wide, so a width of 60 shows that the row scaled it up instead of
    // using it as supplied.
    EXPECT_EQ(cell->iconImageView()->image()->size().width, 60) << "the vendor's icon at the detail's gym icon width";
    EXPECT_TRUE(cell->completionLabel()->isHidden());
    ASSERT_TRUE(arranged(cell->brandLabel()));
    // The brand line is inserted at the second place in the stack and not appended after the other
    // lines.
    EXPECT_EQ(cell->summaryContainer()->arrangedSubviews()[1], cell->brandLabel());
    EXPECT_EQ(cell->brandLabel()->text(), "Stridemaker");
}

TEST_F(SummaryCellTest, SwimLineShowsOnceItHasTextAndNewDistancesReconfigureWhileTheManagerLives) {
    auto swim = workout(46, {{XJMetadataKeySwimmingLocationType, 1}}, ownWatch);
    cell->summaryConfigureWithWorkoutFormattingManager(swim, formatting);
    // An empty map is a valid call. It yields no text, so the line and its spacer stay hidden.
    cell->setSwimDistanceByStrokeStyle({});
    EXPECT_TRUE(cell->swimmingDistanceByStrokeStyleLabel()->isHidden()) << "an empty stroke text hides the line";
    EXPECT_TRUE(cell->spacer2()->isHidden());

    const std::map<int64_t, XJQuantityRef> distances{{2, XJQuantity::quantityWithUnitDoubleValue(XJUnit::meterUnit(), 100)}};
    cell->setSwimDistanceByStrokeStyle(distances);
    EXPECT_TRUE(cell->shouldShowSubtypeLabel());
    EXPECT_FALSE(cell->swimmingDistanceByStrokeStyleLabel()->isHidden());
    EXPECT_FALSE(cell->spacer2()->isHidden());
    // The expected text is built with the pool flag set to true, matching the swimming location
    // type of 1 in the workout's metadata.
    EXPECT_TRUE(cell->swimmingDistanceByStrokeStyleLabel()->attributedText()->isEqual(
        *formatting->formattedDistanceByStrokeStyleIsPoolSwimContext(distances, true, QYWorkoutDetailDisplayContext)));
    // Showing the line goes one way: once a text has been shown, clearing the distances leaves the
    // label visible.
    cell->setSwimDistanceByStrokeStyle({});
    EXPECT_FALSE(cell->swimmingDistanceByStrokeStyleLabel()->isHidden()) << "never hidden again";

    // With the manager gone the distances are only stored.
    auto other = QYWorkoutDetailSummaryTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "summary");
    {
        // This block holds the only strong reference to the formatter outside the cell. When it
        // ends the formatter must be gone, which works only if the cell does not keep it alive.
        auto shortLived = QYWorkoutFormattingManager::initWithTrevanelFormattingManagerHealthStore(manager, store);
        other->summaryConfigureWithWorkoutFormattingManager(swim, shortLived);
    }
    // The distances are kept, but no text can be made from them without a formatter, so the swim
    // line stays off.
    other->setSwimDistanceByStrokeStyle(distances);
    EXPECT_TRUE(other->swimDistanceByStrokeStyle().has_value());
    EXPECT_FALSE(other->shouldShowSubtypeLabel());
}

TEST_F(SummaryCellTest, PlaceLineIsASpaceUntilGeocodedThenTheArrowWithLocalityElseName) {
    struct Case {
        const char* name;
        // No placemark at all means the geocoder answers with an empty list. That differs from a
        // placemark whose locality and name are both missing.
        std::optional<KQPlacemark::Parts> placemark;
        std::string text;  // after the arrow
    };
    const std::vector<Case> cases = {
        {"locality", place("Paris", "Parc Monceau"), " Paris"},
        {"name only", place(std::nullopt, "Parc Monceau"), " Parc Monceau"},
        {"neither", place(std::nullopt, std::nullopt), ""},
        {"no placemark", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Queues the answer for the geocoding that configuration starts. It has a delay of 1, so
        // the row can be checked in its waiting state before the clock is advanced.
        KQLocationTesting::addGeocodeAnswer({c.placemark ? std::vector<KQPlacemark::Parts>{*c.placemark} : std::vector<KQPlacemark::Parts>{},
                                             nullptr, 1});
        auto row = QYWorkoutDetailSummaryTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "summary");
        row->summaryConfigureWithWorkoutFormattingManager(workout(37, placed(), ownWatch), formatting);
        EXPECT_EQ(row->locationLabel()->text(), " ");
        ASSERT_NE(row->location(), nullptr);

        // The data source's later route coordinate, with its completion.
        KQLocationTesting::addGeocodeAnswer({c.placemark ? std::vector<KQPlacemark::Parts>{*c.placemark} : std::vector<KQPlacemark::Parts>{},
                                             nullptr, 1});
        int completions = 0;
        // Starts a second geocoding for the same location, which needs its own queued answer, this
        // time with a completion to count.
        row->setLocationCompletion(row->location(), [&] { ++completions; });
        advance(1);
        runUntilIdle();
        auto text = row->locationLabel()->attributedText();
        if (!c.placemark) {
            // Without a placemark the waiting space stays and the completion is not called, so a
            // caller cannot count on hearing back. The remaining checks need a place text and are
            // skipped.
            EXPECT_EQ(row->locationLabel()->text(), " ");
            EXPECT_EQ(completions, 0);
            continue;
        }
        EXPECT_EQ(completions, 1);
        ASSERT_NE(text, nullptr);
        // With a locality the text is the arrow and " Paris"; with neither locality nor name it is
        // the arrow alone, without a trailing space, and the completion still runs.
        EXPECT_EQ(text->string(), std::string(UXAttachmentCharacter) + c.text);
        const auto first = text->attributesAtIndex(0);
        EXPECT_EQ(first.attachmentImage, QYWorkoutDetailSummaryTableViewCell::_locationArrowImage());
        EXPECT_EQ(first.attachmentBounds, (GRRect{0, 0, 10, 10}));
        // The colour is checked on every run, so the arrow and the place name have to be the same
        // grey.
        for (const auto& run : text->runs()) EXPECT_TRUE(sameColor(run.attributes.foregroundColor, KVUISystemGrayColor()));
    }
    int called = 0;
    // A null location ends the call early. Draining the queue before the check rules out a
    // completion that was merely postponed.
    cell->setLocationCompletion(nullptr, [&] { ++called; });
    runUntilIdle();
    EXPECT_EQ(called, 0) << "no location: nothing, not even the completion";
}

}  // namespace
