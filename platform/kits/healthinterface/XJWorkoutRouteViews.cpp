/*
 * Turns a workout's recorded locations into a picture. Readings are smoothed once when made, and
 * each draw projects them afresh into the target rectangle, so nothing about the layout is cached.
 * The view and the snapshot generator share one drawing function and differ in where its context
 * comes from: the view uses the current one, the generator opens an image context on a later
 * main-queue turn. The route page draws nothing here; it keeps its arguments and sets the
 * navigation title.
 */
#include "platform/kits/healthinterface/XJWorkoutRouteViews.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/dispatch/KQQueue.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(XJLocationReadings)
KQ_REGISTER_CLASS(XJRouteMapView)
KQ_REGISTER_CLASS(XJRouteMapGenerator)
KQ_REGISTER_CLASS(XJWorkoutRouteViewController)

std::shared_ptr<XJLocationReadings> XJLocationReadings::initWithLocationsWorkout(std::vector<XJRouteLocation> locations,
                                                                                XJWorkoutRef workout) {
    auto readings = std::shared_ptr<XJLocationReadings>(new XJLocationReadings());
    // Each fix between the ends is drawn toward its neighbours (weights 1, 2, 1), so a satellite's jitter
    // does not zigzag the path; the ends stay where the workout started and ended.
    std::vector<XJRouteLocation> smoothed = locations;
    // Neighbours are read from the untouched `locations`, so one smoothed fix never feeds the
    // next: latitudes 10, 14, 10 give (10 + 28 + 10) / 4 = 12 in the middle. Writing the bound as
    // `i + 1 < size` keeps an empty list from wrapping the unsigned size; with fewer than three
    // fixes nothing changes.
    for (size_t i = 1; i + 1 < locations.size(); ++i) {
        smoothed[i].latitude = (locations[i - 1].latitude + 2 * locations[i].latitude + locations[i + 1].latitude) / 4;
        smoothed[i].longitude = (locations[i - 1].longitude + 2 * locations[i].longitude + locations[i + 1].longitude) / 4;
    }
    readings->locations_ = std::move(smoothed);
    readings->workout_ = std::move(workout);
    readings->smoothed_ = true;
    return readings;
}

std::shared_ptr<XJLocationReadings> XJLocationReadings::initWithLocationWorkout(XJRouteLocation location, XJWorkoutRef workout) {
    // With a single fix the smoothing loop does not run, so the location is kept exactly and the
    // readings still count as smoothed.
    return initWithLocationsWorkout({std::move(location)}, std::move(workout));
}

std::optional<XJRouteLocation> XJLocationReadings::firstLocation() const {
    // `front()` on an empty vector is undefined, so a route without locations answers nullopt.
    if (locations_.empty()) return std::nullopt;
    return locations_.front();
}

UXColorRef XJRouteMapBackgroundColor() { return UXColor::colorWithRedGreenBlueAlpha(0.93, 0.94, 0.90, 1); }
UXColorRef XJRouteMapPathColor() { return UXColor::colorWithRedGreenBlueAlpha(0.0, 0.48, 1.0, 1); }
UXColorRef XJRouteMapStartColor() { return UXColor::colorWithRedGreenBlueAlpha(0.20, 0.78, 0.35, 1); }
UXColorRef XJRouteMapEndColor() { return UXColor::colorWithRedGreenBlueAlpha(0.92, 0.22, 0.20, 1); }

namespace {
// Radius of the coloured disc; the white ring round it reaches 2 further.
constexpr double kMarkRadius = 6;
// The route keeps clear of the map's edges by an eighth of its shorter side, and never by less than its start
// and end marks need to show whole with room round them.
double mapMargin(GRRect rect) { return std::max(24.0, std::min(rect.width(), rect.height()) / 8); }
}  // namespace

std::vector<GRPoint> XJRouteMapPointsInRect(const std::vector<XJRouteLocation>& locations, GRRect rect) {
    std::vector<GRPoint> points;
    if (locations.empty()) return points;
    // East-west distances shrink with the latitude; a plain projection at the route's mean latitude.
    double meanLatitude = 0;
    for (const auto& l : locations) meanLatitude += l.latitude;
    meanLatitude /= double(locations.size());
    // At a mean latitude of 60 degrees the cosine is 0.5, so a degree of longitude is drawn half
    // as long as a degree of latitude.
    const double shrink = std::cos(meanLatitude * std::numbers::pi / 180);
    // Start values lie far outside any number of degrees, so the first location replaces all four.
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const auto& l : locations) {
        minX = std::min(minX, l.longitude * shrink), maxX = std::max(maxX, l.longitude * shrink);
        minY = std::min(minY, l.latitude), maxY = std::max(maxY, l.latitude);
    }
    // A 400 by 200 rectangle gets a margin of 200 / 8 = 25, leaving 350 by 150; a 100 by 100 one
    // gets the minimum of 24. The floor of 1 on width and height keeps a tiny rectangle from
    // turning the scale negative and mirroring the route.
    const double margin = mapMargin(rect);
    const double width = std::max(rect.width() - 2 * margin, 1.0), height = std::max(rect.height() - 2 * margin, 1.0);
    const double spanX = maxX - minX, spanY = maxY - minY;
    // The tighter axis sets one scale for both, which keeps the proportions: spans of 0.02 by 0.01
    // in 350 by 150 give 17500 and 15000, so 15000 is used. An axis without extent gets a huge
    // value and leaves the choice to the other; with no extent at all the scale is 0 and each
    // point lands in the centre.
    const double scale = spanX <= 0 && spanY <= 0 ? 0 : std::min(spanX > 0 ? width / spanX : 1e18, spanY > 0 ? height / spanY : 1e18);
    const double centreX = rect.x() + rect.width() / 2, centreY = rect.y() + rect.height() / 2;
    // Latitude grows northward but y grows downward, so the vertical offset is subtracted.
    for (const auto& l : locations)
        points.push_back({centreX + (l.longitude * shrink - (minX + maxX) / 2) * scale, centreY - (l.latitude - (minY + maxY) / 2) * scale});
    return points;
}

void XJDrawRouteMap(UXGraphicsContext& context, GRRect rect, const std::vector<XJRouteLocation>& locations, double lineWidth) {
    // Paired with the restore at the end, so the caller's colours, line width and cap survive the
    // drawing.
    context.saveGState();
    context.setFillColor(XJRouteMapBackgroundColor());
    context.fillPath(UXBezierPath::bezierPathWithRect(rect));
    const auto points = XJRouteMapPointsInRect(locations, rect);
    if (points.size() > 1) {
        UXGraphicsPath path;
        path.moveToPoint(points.front());
        for (size_t i = 1; i < points.size(); ++i) path.addLineToPoint(points[i]);
        context.setStrokeColor(XJRouteMapPathColor());
        // A width of zero or less falls back to 3.
        context.setLineWidth(lineWidth > 0 ? lineWidth : 3);
        context.setLineCap(UXLineCap::Round);
        context.beginPath();
        context.addPath(path);
        context.strokePath();
    }
    auto mark = [&](GRPoint at, const UXColorRef& color) {
        UXGraphicsPath ring, disc;
        const GRRect outer{at.x - kMarkRadius - 2, at.y - kMarkRadius - 2, 2 * kMarkRadius + 4, 2 * kMarkRadius + 4};
        const GRRect inner{at.x - kMarkRadius, at.y - kMarkRadius, 2 * kMarkRadius, 2 * kMarkRadius};
        // Corner radii of half the side turn each square into a circle, and `~0u` sets every
        // corner bit. The ring is 16 across and the disc 12, which leaves a white rim of 2.
        ring.addRoundedRectByRoundingCornersCornerRadii(outer, ~0u, {outer.width() / 2, outer.height() / 2});
        disc.addRoundedRectByRoundingCornersCornerRadii(inner, ~0u, {kMarkRadius, kMarkRadius});
        context.setFillColor(UXColor::whiteColor());
        context.beginPath();
        context.addPath(ring);
        context.fillCurrentPath();
        context.setFillColor(color);
        context.beginPath();
        context.addPath(disc);
        context.fillCurrentPath();
    };
    if (!points.empty()) {
        // The end mark goes down first, so on a route that returns to its beginning the start mark
        // stays on top.
        if (points.size() > 1) mark(points.back(), XJRouteMapEndColor());
        mark(points.front(), XJRouteMapStartColor());
    }
    context.restoreGState();
}

std::shared_ptr<XJRouteMapView> XJRouteMapView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<XJRouteMapView>(new XJRouteMapView());
    view->_initWithFrame(frame);
    return view;
}

void XJRouteMapView::setLocationReadings(XJLocationReadingsRef readings) {
    readings_ = std::move(readings);
    setNeedsDisplay();
}

// The dirty rectangle is ignored: the route is fitted to the full bounds, and fitting it to a part
// would move it.
void XJRouteMapView::drawRect(GRRect) {
    if (auto* context = UXGraphicsGetCurrentContext())
        XJDrawRouteMap(*context, bounds(), readings_ ? readings_->locations() : std::vector<XJRouteLocation>{}, 3);
}

std::shared_ptr<XJRouteMapGenerator> XJRouteMapGenerator::init() {
    return std::shared_ptr<XJRouteMapGenerator>(new XJRouteMapGenerator());
}

void XJRouteMapGenerator::snapshotWithSizeLineWidthCompletion(GRSize size, double lineWidth,
                                                              std::function<void(UXImageRef)> completion) {
    // Recorded before the completion is checked, so a request without one is listed too.
    requests_.push_back({size, lineWidth, readings_ ? readings_->count() : 0});
    if (!completion) return;
    // The locations are copied now, so readings set before the later turn do not alter this
    // snapshot. The block does not capture the generator, which may be gone by then.
    auto locations = readings_ ? readings_->locations() : std::vector<XJRouteLocation>{};
    KQQueue::main()->async([size, lineWidth, locations = std::move(locations), completion = std::move(completion)] {
        UXGraphicsBeginImageContextWithOptions(size, true, 0);
        UXImageRef image;
        if (auto* context = UXGraphicsGetCurrentContext()) {
            XJDrawRouteMap(*context, {0, 0, size.width, size.height}, locations, lineWidth);
            image = UXGraphicsGetImageFromCurrentImageContext();
        }
        // Ends the image context even when no current context was found; the completion then
        // receives a null image.
        UXGraphicsEndImageContext();
        completion(image);
    });
}

std::shared_ptr<XJWorkoutRouteViewController>
XJWorkoutRouteViewController::initWithLocationReadingsTitleSharingEnabledShareTextExcludedActivityTypes(
    XJLocationReadingsRef readings, std::string title, bool sharingEnabled, std::string shareText,
    std::vector<std::string> excludedActivityTypes) {
    auto page = std::shared_ptr<XJWorkoutRouteViewController>(new XJWorkoutRouteViewController());
    page->readings_ = std::move(readings);
    page->title_ = std::move(title);
    page->sharing_ = sharingEnabled;
    page->shareText_ = std::move(shareText);
    page->excluded_ = std::move(excludedActivityTypes);
    // Reads the stored title, because the `title` argument has already been moved from.
    page->navigationItem()->setTitle(page->title_);
    return page;
}
