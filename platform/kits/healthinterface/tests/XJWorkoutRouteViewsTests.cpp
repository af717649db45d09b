// The route map: where locations fall (north up, proportions kept, fitted),
// what it draws (background, path, start and end marks), the generator's
// snapshot, and the route page that reads a stored route for it.

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJWorkoutRouteTableViewController.h"
#include "platform/kits/healthinterface/XJWorkoutRouteViews.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXLabel.h"

namespace {

// Times are seconds after one fixed base date; locations made without `seconds` share the same
// timestamp.
XJRouteLocation at(double latitude, double longitude, double seconds = 0) {
    return {latitude, longitude, 0, KQDate(7.3e8 + seconds)};
}

// A null colour matches nothing, not even another null. Channels may differ by less than 1e-6, and
// alpha is not compared.
bool sameColor(const UXColorRef& a, const UXColorRef& b) {
    return a && b && std::abs(a->red() - b->red()) < 1e-6 && std::abs(a->green() - b->green()) < 1e-6 && std::abs(a->blue() - b->blue()) < 1e-6;
}

// The fills and strokes recorded, by colour.
struct Drawn {
    int background = 0, paths = 0, starts = 0, ends = 0;
    size_t pathElements = 0;
};
// Kind and colour together identify a part of the map: the background is a FillPath, the marks are
// FillShape and the route is a StrokeShape. Other operations are passed over. With several
// strokes, `pathElements` would hold the count of the last.
Drawn drawn(const std::vector<UXDrawOperation>& operations) {
    Drawn d;
    for (const auto& op : operations) {
        if (op.kind == UXDrawOperation::Kind::FillPath && sameColor(op.color, XJRouteMapBackgroundColor())) ++d.background;
        if (op.kind == UXDrawOperation::Kind::StrokeShape && sameColor(op.color, XJRouteMapPathColor())) {
            ++d.paths;
            d.pathElements = op.shape.elements().size();
        }
        if (op.kind == UXDrawOperation::Kind::FillShape && sameColor(op.color, XJRouteMapStartColor())) ++d.starts;
        if (op.kind == UXDrawOperation::Kind::FillShape && sameColor(op.color, XJRouteMapEndColor())) ++d.ends;
    }
    return d;
}

// Returns the recorded operations instead of pixels, so the tests can count what was drawn.
std::vector<UXDrawOperation> draw(const std::vector<XJRouteLocation>& locations) {
    UXGraphicsContext context({200, 100}, true, 1);
    XJDrawRouteMap(context, {0, 0, 200, 100}, locations, 3);
    return context.operations();
}

class XJWorkoutRouteViewsTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        installLibraryBundles();
    }
};

// Readings are smoothed as they are made: a fix between others is drawn toward its neighbours, the ends
// stay where the route began and ended.
TEST(XJLocationReadingsTest, ReadingsFromLocationsAreSmoothedKeepingTheirEnds) {
    auto readings = XJLocationReadings::initWithLocationsWorkout({at(50, 10), at(50.004, 10.002, 1), at(50, 10.004, 2)}, nullptr);
    EXPECT_TRUE(readings->readingsAreSmoothed());
    ASSERT_EQ(readings->count(), 3u);
    EXPECT_EQ(readings->locations()[0].latitude, 50);
    // Worked through: 50 / 4 + 50.004 / 2 + 50 / 4 = 50.002. The middle longitude already lies
    // halfway between its neighbours, so smoothing leaves it at 10.002.
    EXPECT_NEAR(readings->locations()[1].latitude, 50.002, 1e-9) << "a quarter of each neighbour, half of itself";
    EXPECT_NEAR(readings->locations()[1].longitude, 10.002, 1e-9);
    // Only the position is smoothed; the reading keeps its own time.
    EXPECT_EQ(readings->locations()[1].timestamp, KQDate(7.3e8 + 1));
    EXPECT_EQ(readings->locations()[2].longitude, 10.004);
    // A single location has no neighbours to be drawn toward, yet its readings still count as
    // smoothed.
    EXPECT_TRUE(XJLocationReadings::initWithLocationWorkout(at(50, 10), nullptr)->readingsAreSmoothed());
}

TEST_F(XJWorkoutRouteViewsTest, LocationsFallNorthUpEastRightFittedWithTheirProportionsKept) {
    // A square at the equator (a degree is as long both ways) in a wide rectangle: it stays square, centred.
    const auto points = XJRouteMapPointsInRect({at(0, 0), at(0, 1), at(1, 1), at(1, 0)}, {0, 0, 200, 100});
    ASSERT_EQ(points.size(), 4u);
    // An eighth of the shorter side, 100, would be 12.5, less than the 24 the marks need, so 24 is
    // used: y runs from 24 to 76, and the square is 52 tall.
    EXPECT_DOUBLE_EQ(points[0].y, 76) << "south at the bottom, inside the margin the marks need";
    EXPECT_DOUBLE_EQ(points[2].y, 24) << "north at the top";
    // The tolerance is needed because longitude is scaled by the cosine of the mean latitude, 0.5
    // degrees, which makes the square about 0.002 narrower than 52.
    EXPECT_NEAR(points[1].x - points[0].x, 52, 0.01) << "as wide as it is tall";
    // A larger map keeps an eighth of its shorter side clear.
    const auto large = XJRouteMapPointsInRect({at(0, 0), at(1, 1)}, {0, 0, 375, 320});
    // Here the eighth wins: 320 / 8 = 40, so y runs from 40 to 320 - 40 = 280.
    EXPECT_DOUBLE_EQ(large[1].y, 40);
    EXPECT_DOUBLE_EQ(large[0].y, 280);
    EXPECT_NEAR((points[0].x + points[1].x) / 2, 100, 1e-9) << "centred";
    // Far north a degree of longitude is shorter: near 60 degrees, half as long (the scale is taken at
    // the locations' mean latitude, 60.17 here).
    const auto north = XJRouteMapPointsInRect({at(60, 0), at(60, 1), at(60.5, 0)}, {0, 0, 200, 100});
    // One degree of longitude is set against half a degree of latitude, hence the factor 2: 2 *
    // cos(60.17 degrees) is about 0.995. The heights are subtracted south minus north because y
    // grows downward.
    EXPECT_NEAR((north[1].x - north[0].x) / (north[0].y - north[2].y), 2 * std::cos((60 + 60 + 60.5) / 3 * M_PI / 180), 1e-6);
    const auto one = XJRouteMapPointsInRect({at(52, 13)}, {10, 20, 200, 100});
    // One location has no extent to derive a scale from, so it goes to the centre. The rectangle's
    // origin counts: 10 + 200 / 2 = 110 and 20 + 100 / 2 = 70.
    EXPECT_EQ(one, (std::vector<GRPoint>{{110, 70}})) << "one location in the middle";
}

TEST_F(XJWorkoutRouteViewsTest, TheMapDrawsItsPathOnThePlainBackgroundWithAStartAndAnEndMark) {
    struct Case {
        std::vector<XJRouteLocation> locations;
        int paths, starts, ends;
        size_t elements;
    };
    // Three locations give one stroke of three elements, one for each location, and both marks. A
    // single location gets only the start mark, with no path and no end mark. An empty route
    // leaves just the background.
    for (const auto& c : {Case{{at(0, 0), at(0, 1), at(1, 1)}, 1, 1, 1, 3}, Case{{at(52, 13)}, 0, 1, 0, 0}, Case{{}, 0, 0, 0, 0}}) {
        // Names the failing case by its number of locations: 3, 1 or 0.
        SCOPED_TRACE(c.locations.size());
        const auto d = drawn(draw(c.locations));
        EXPECT_EQ(d.background, 1);
        EXPECT_EQ(d.paths, c.paths);
        EXPECT_EQ(d.pathElements, c.elements);
        EXPECT_EQ(d.starts, c.starts);
        EXPECT_EQ(d.ends, c.ends);
    }
}

TEST_F(XJWorkoutRouteViewsTest, TheGeneratorsSnapshotIsTheMapOfItsReadingsDeliveredOnALaterMainQueueTurn) {
    auto generator = XJRouteMapGenerator::init();
    generator->setLocationReadings(XJLocationReadings::initWithLocationsWorkout({at(0, 0), at(1, 1)}, nullptr));
    UXImageRef image;
    // The completion writes to the local `image` by reference, so it has to run before the test
    // returns; the idle run below sees to that.
    generator->snapshotWithSizeLineWidthCompletion({150, 90}, 4, [&](UXImageRef made) {
        EXPECT_TRUE(KQQueue::main()->isCurrent());
        image = std::move(made);
    });
    EXPECT_FALSE(image) << "not before the next turn";
    runUntilIdle();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (GRSize{150, 90}));
    // The snapshot keeps its drawing operations, so it can be checked with the same counts as a
    // map drawn directly.
    const auto d = drawn(image->operations());
    EXPECT_EQ(d.paths, 1);
    EXPECT_EQ(d.starts, 1);
    EXPECT_EQ(d.ends, 1);
    // The generator records each request with the number of locations it had to draw, here the two
    // set above.
    ASSERT_EQ(generator->_snapshotRequests().size(), 1u);
    EXPECT_EQ(generator->_snapshotRequests()[0].locationCount, 2u);
}

TEST_F(XJWorkoutRouteViewsTest, TheRoutePageReadsTheStoredRouteIntoItsMapAndListsItsTimes) {
    auto store = XJHealthStore::init();
    auto workout = XJWorkout::workoutWithActivityTypeStartDateEndDate(37, KQDate(7.3e8), KQDate(7.3e8 + 600), {}, {});
    std::vector<XJRouteLocation> locations;
    // One fix a second, heading north-east; the last, at 249 s, lies within the 600 s workout.
    for (int i = 0; i < 250; ++i) locations.push_back(at(52 + i * 1e-4, 13 + i * 2e-4, i));
    auto route = XJWorkoutRoute::workoutRouteWithLocations(locations);
    // The workout goes into the store before the route is attached to it. No completion is passed,
    // so the idle run is what waits for the route to be saved.
    XJHealthStoreTesting::addObjects({workout});
    store->addSamplesToWorkoutCompletion({route}, workout, nullptr);
    runUntilIdle();
    auto page = XJWorkoutRouteTableViewController::initWithWorkoutRouteHealthStoreDelegate(route, store, {});
    page->loadViewIfNeeded();
    // The route is read asynchronously; without this run the readings might not be there to check.
    runUntilIdle();
    EXPECT_EQ(page->navigationItem()->title(), "Workout Route");
    ASSERT_TRUE(page->locationReadings());
    EXPECT_EQ(page->locationReadings()->count(), 250u) << "every batch of the route";
    auto& table = *page->tableView();
    EXPECT_EQ(page->tableViewHeightForRowAtIndexPath(table, {0, 0}), XJWorkoutRouteTableViewController::kMapHeight);
    auto mapCell = page->tableViewCellForRowAtIndexPath(table, {0, 0});
    ASSERT_EQ(mapCell->contentView()->subviews().size(), 1u);
    // The map view is the only subview of the cell's content view, and it must hold the same
    // readings object as the page, not a second one read separately.
    auto map = std::dynamic_pointer_cast<XJRouteMapView>(mapCell->contentView()->subviews()[0]);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->locationReadings(), page->locationReadings());
    // Section 0 holds the map and section 1 the two times, start before end.
    ASSERT_EQ(page->tableViewNumberOfRowsInSection(table, 1), 2);
    EXPECT_EQ(page->tableViewHeightForRowAtIndexPath(table, {1, 0}), XJTableViewDefaultRowHeight) << "the times show below the map";
    EXPECT_EQ(page->tableViewCellForRowAtIndexPath(table, {1, 0})->textLabel()->text(), "Start");
    EXPECT_EQ(page->tableViewCellForRowAtIndexPath(table, {1, 1})->textLabel()->text(), "End");
}

}  // namespace
