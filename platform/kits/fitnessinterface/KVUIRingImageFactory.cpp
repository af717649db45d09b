/*
 * Builds ring images as lists of filled circles and logs what each factory call was asked for.
 * Percentages do not change the drawing; they live in the log entry, next to the view, the
 * measures and the finished image. The log is one process-wide list behind one mutex, which the
 * recording, reading and resetting functions all take. The workout gradient image uses the same
 * circle helper but leaves no entry.
 */
#include "platform/kits/fitnessinterface/KVUIRingImageFactory.h"

#include <algorithm>

#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/ui/UXScreen.h"

namespace {

// Made on first use, so it exists before the first lock whatever order other statics are
// initialised in.
std::mutex& rendersMutex() {
    static std::mutex mutex;
    return mutex;
}
std::vector<KVUIRingImageFactory::Render>& renders() {
    static std::vector<KVUIRingImageFactory::Render> list;
    return list;
}

void record(KVUIRingImageFactory::Render render) {
    std::lock_guard lock(rendersMutex());
    renders().push_back(std::move(render));
}

double screenScale() { return UXScreen::mainScreen()->scale(); }

// The ring's track as a circle of its diameter; the filled part is data of the render.
UXDrawOperation ringOperation(GRRect rect, const UXColorRef& color) {
    UXDrawOperation operation;
    operation.kind = UXDrawOperation::Kind::FillPath;
    // Half the width as corner radius makes a circle only of a square, so callers must pass equal
    // sides.
    operation.path = UXBezierPath::bezierPathWithRoundedRectCornerRadius(rect, rect.size.width / 2);
    operation.color = color;
    operation.colorWasChosen = true;
    return operation;
}

}  // namespace

UXImageRef KVUIRingImageFactory::renderSingleRingUsingViewForPercentageWithDiameterThicknessTopColorBottomColor(
    const XJRingsViewRef& view, double percentage, double diameter, double thickness, const UXColorRef& topColor,
    const UXColorRef& bottomColor) {
    // A negative diameter draws at size 0, while the log entry keeps the diameter as passed.
    double side = std::max(diameter, 0.0);
    // The circle takes the top colour alone; the bottom colour is kept in the log entry.
    auto image = UXImage::imageWithOperations({side, side}, screenScale(), false, {ringOperation({{0, 0}, {side, side}}, topColor)});
    Render render;
    render.view = view;
    render.percentages = {percentage};
    render.diameter = diameter;
    render.thickness = thickness;
    render.rect = {{0, 0}, {side, side}};
    render.topColor = topColor;
    render.bottomColor = bottomColor;
    render.image = image;
    record(render);
    return image;
}

UXImageRef KVUIRingImageFactory::renderRingsUsingViewForMovePercentageExercisePercentageStandPercentageWithDiameterThicknessInterspacingInRect(
    const XJRingsViewRef& view, double move, double exercise, double stand, double diameter, double thickness, double interspacing,
    GRRect rect) {
    std::vector<UXDrawOperation> operations;
    const UXColorRef colors[] = {KVUIMetricColors::energyColors()->gradientLightColor(), KVUIMetricColors::briskColors()->gradientLightColor(),
                                 KVUIMetricColors::sedentaryColors()->gradientLightColor()};
    // Rings go from the outside in: move, exercise, stand. The circles are filled, so a smaller
    // one has to come after the larger one to stay visible.
    for (int ring = 0; ring < 3; ++ring) {
        // Each ring moves in by one thickness and one gap. With diameter 100, thickness 10 and
        // interspacing 2, the insets are 0, 12 and 24 and the sides 100, 76 and 52.
        double inset = ring * (thickness + interspacing);
        // When the insets use up the diameter, the ring keeps its operation with side 0 instead of
        // a negative size.
        double side = std::max(diameter - 2 * inset, 0.0);
        operations.push_back(ringOperation({{rect.origin.x + inset, rect.origin.y + inset}, {side, side}}, colors[ring]));
    }
    // The rings are placed at the rect's origin, so the image must include that offset: a 100 by
    // 100 rect at (5, 5) needs 105 by 105.
    GRSize size{rect.origin.x + rect.size.width, rect.origin.y + rect.size.height};
    auto image = UXImage::imageWithOperations(size, screenScale(), false, std::move(operations));
    Render render;
    render.view = view;
    render.percentages = {move, exercise, stand};
    render.diameter = diameter;
    render.thickness = thickness;
    render.interspacing = interspacing;
    render.rect = rect;
    render.image = image;
    record(render);
    return image;
}

std::vector<KVUIRingImageFactory::Render> KVUIRingImageFactory::recordedRenders() {
    std::lock_guard lock(rendersMutex());
    // Returns a copy made under the lock, so a caller can walk it while other renders are being
    // added.
    return renders();
}

void KVUIRingImageFactory::resetRecordedRenders() {
    std::lock_guard lock(rendersMutex());
    renders().clear();
}

UXImageRef KVUICircularWorkoutGradientImage(double diameter) {
    double side = std::max(diameter, 0.0);
    return UXImage::imageWithOperations({side, side}, screenScale(), false,
                                        {ringOperation({{0, 0}, {side, side}}, KVUIMetricColors::keyColors()->gradientDarkColor())});
}
