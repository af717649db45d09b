#pragma once

// A workout's route for the screens that draw it: the readings (locations
// in order, with whether they have been smoothed yet), the route map (the
// path of the locations on a plain background, north up, fitted into the
// rectangle with its proportions kept, a green mark where it starts and a red
// one where it ends; one location is one mark; no map tiles), a view that
// draws it, a generator of map snapshots, and the full-screen route page.
// Main thread. The generator and the page also record what they were asked,
// for the test face.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/stores/health/XJObject.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXView.h"
#include "platform/ui/UXViewController.h"

class XJLocationReadings : public KQObject {
    KQ_CLASS(XJLocationReadings, KQObject)

public:
    // Smoothed as they are made.
    static std::shared_ptr<XJLocationReadings> initWithLocationsWorkout(std::vector<XJRouteLocation> locations, XJWorkoutRef workout);
    // One location, e.g. where a workout without a route took place.
    static std::shared_ptr<XJLocationReadings> initWithLocationWorkout(XJRouteLocation location, XJWorkoutRef workout);

    const std::vector<XJRouteLocation>& locations() const { return locations_; }
    size_t count() const { return locations_.size(); }
    std::optional<XJRouteLocation> firstLocation() const;
    const XJWorkoutRef& workout() const { return workout_; }
    // Readings marked unsmoothed (a screen showing a route still being read) draw as they came.
    bool readingsAreSmoothed() const { return smoothed_; }
    void setReadingsAreSmoothed(bool smoothed) { smoothed_ = smoothed; }

protected:
    XJLocationReadings() = default;

private:
    std::vector<XJRouteLocation> locations_;
    XJWorkoutRef workout_;
    bool smoothed_ = false;
};
using XJLocationReadingsRef = std::shared_ptr<XJLocationReadings>;

// The route map's colours: background, path, start and end marks.
UXColorRef XJRouteMapBackgroundColor();
UXColorRef XJRouteMapPathColor();
UXColorRef XJRouteMapStartColor();
UXColorRef XJRouteMapEndColor();
// Where each location falls in `rect` (the map's projection, in order).
std::vector<GRPoint> XJRouteMapPointsInRect(const std::vector<XJRouteLocation>& locations, GRRect rect);
// Draws the route map of the locations into `rect` of the context.
void XJDrawRouteMap(UXGraphicsContext& context, GRRect rect, const std::vector<XJRouteLocation>& locations, double lineWidth);

class XJRouteMapView : public UXView {
    KQ_CLASS(XJRouteMapView, UXView)

public:
    static std::shared_ptr<XJRouteMapView> initWithFrame(GRRect frame);
    const XJLocationReadingsRef& locationReadings() const { return readings_; }
    void setLocationReadings(XJLocationReadingsRef readings);
    void drawRect(GRRect rect) override;

protected:
    XJRouteMapView() = default;

private:
    XJLocationReadingsRef readings_;
};

class XJRouteMapGenerator : public KQObject {
    KQ_CLASS(XJRouteMapGenerator, KQObject)

public:
    static std::shared_ptr<XJRouteMapGenerator> init();
    const XJLocationReadingsRef& locationReadings() const { return readings_; }
    void setLocationReadings(XJLocationReadingsRef readings) { readings_ = std::move(readings); }
    // The route map of the readings at that size (screen scale), on a later main-queue turn.
    void snapshotWithSizeLineWidthCompletion(GRSize size, double lineWidth, std::function<void(UXImageRef image)> completion);

    struct SnapshotRequest {
        GRSize size;
        double lineWidth = 0;
        size_t locationCount = 0;
    };
    const std::vector<SnapshotRequest>& _snapshotRequests() const { return requests_; }

protected:
    XJRouteMapGenerator() = default;

private:
    XJLocationReadingsRef readings_;
    std::vector<SnapshotRequest> requests_;
};

class XJWorkoutRouteViewController : public UXViewController {
    KQ_CLASS(XJWorkoutRouteViewController, UXViewController)

public:
    static std::shared_ptr<XJWorkoutRouteViewController> initWithLocationReadingsTitleSharingEnabledShareTextExcludedActivityTypes(
        XJLocationReadingsRef readings, std::string title, bool sharingEnabled, std::string shareText,
        std::vector<std::string> excludedActivityTypes);

    const XJLocationReadingsRef& locationReadings() const { return readings_; }
    const std::string& routeTitle() const { return title_; }
    bool sharingEnabled() const { return sharing_; }
    const std::string& shareText() const { return shareText_; }
    const std::vector<std::string>& excludedActivityTypes() const { return excluded_; }

protected:
    XJWorkoutRouteViewController() = default;

private:
    XJLocationReadingsRef readings_;
    std::string title_;
    bool sharing_ = false;
    std::string shareText_;
    std::vector<std::string> excluded_;
};
