#include "platform/kits/healthinterface/XJWorkoutRouteViews.h"

#include "platform/dispatch/KQQueue.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(XJLocationReadings)
KQ_REGISTER_CLASS(XJRouteMapGenerator)
KQ_REGISTER_CLASS(XJWorkoutRouteViewController)

std::shared_ptr<XJLocationReadings> XJLocationReadings::initWithLocationsWorkout(std::vector<XJRouteLocation> locations,
                                                                                XJWorkoutRef workout) {
    auto readings = std::shared_ptr<XJLocationReadings>(new XJLocationReadings());
    readings->locations_ = std::move(locations);
    readings->workout_ = std::move(workout);
    return readings;
}

std::shared_ptr<XJLocationReadings> XJLocationReadings::initWithLocationWorkout(XJRouteLocation location, XJWorkoutRef workout) {
    return initWithLocationsWorkout({std::move(location)}, std::move(workout));
}

std::optional<XJRouteLocation> XJLocationReadings::firstLocation() const {
    if (locations_.empty()) return std::nullopt;
    return locations_.front();
}

std::shared_ptr<XJRouteMapGenerator> XJRouteMapGenerator::init() {
    return std::shared_ptr<XJRouteMapGenerator>(new XJRouteMapGenerator());
}

void XJRouteMapGenerator::snapshotWithSizeLineWidthCompletion(GRSize size, double lineWidth,
                                                              std::function<void(UXImageRef)> completion) {
    requests_.push_back({size, lineWidth, readings_ ? readings_->count() : 0});
    if (!completion) return;
    KQQueue::main()->async([size, completion = std::move(completion)] { completion(UXImage::imageWithOperations(size, 1, true, {})); });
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
    page->navigationItem()->setTitle(page->title_);
    return page;
}
