/*
 * Draws the square share pictures and builds the texts that go with them. Each picture function
 * prepares its assets and sizes first, then passes a drawing closure to drawImage, which opens an
 * image context, runs the closure at once and returns the bitmap, or none without a context. The
 * workout and award pictures place their date through ShareImageDrawDate, which relies on that
 * open context; the rings picture lays out its own date because it measures in points, not pixels.
 */
#include "fitness/shell/FitnessShareImages.h"

#include "fitness/shell/FitnessTextHelpers.h"
#include "platform/core/KQFormat.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQLocalizedDate.h"
#include "platform/kits/achievements/QAUIAchievements.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/fitnessinterface/KVUIRingImageFactory.h"
#include "platform/kits/fitnessinterface/KVUIWorkoutExtensions.h"
#include "platform/kits/healthinterface/XJRingsView.h"
#include "platform/ui/UXActivityTypes.h"
#include "platform/ui/UXScreen.h"

namespace {

constexpr double kPixels = 1200;

// Callers divide by this, so a scale of zero or less is replaced by 1.
double screenScale() {
    double scale = UXScreen::mainScreen()->scale();
    return scale > 0 ? scale : 1;
}

std::string longDate(const KQDate& date) {
    return KQLocalizedStringFromDate(date, KQDateFormatterStyle::Long, KQDateFormatterStyle::None);
}

UXTextAttributes dateAttributes(double size) {
    UXTextAttributes attributes;
    attributes.font = UXFont::systemFontOfSize(size);
    attributes.foregroundColor = UXColor::colorWithRedGreenBlueAlpha(174 / 255.0, 180 / 255.0, 191 / 255.0, 1);
    return attributes;
}

// The image of the context drawn by `draw`; none when the context cannot be made.
template <typename Draw>
UXImageRef drawImage(GRSize size, double scale, Draw&& draw) {
    // Begin and end must stay paired, even when no context results, or a later drawing would land
    // in the wrong context. The true asks for an opaque bitmap, so closures should cover the whole
    // square.
    UXGraphicsBeginImageContextWithOptions(size, true, scale);
    UXImageRef image;
    if (auto* context = UXGraphicsGetCurrentContext()) {
        draw(*context);
        image = UXGraphicsGetImageFromCurrentImageContext();
    }
    UXGraphicsEndImageContext();
    return image;
}

}  // namespace

void ShareImageDrawDate(const KQDate& date, double width, double bottom) {
    auto* context = UXGraphicsGetCurrentContext();
    if (!context) return;
    double scale = screenScale();
    // The 60 and 124 are pixels, divided by the scale to give points. At scale 3 the font is 20
    // points, and with a bottom of 400 the baseline lies at 400 - 41.3, about 358.7; subtracting
    // the ascender turns that into the top of the text.
    auto attributes = dateAttributes(60 / scale);
    auto text = UXAttributedString::initWithString(longDate(date), attributes);
    GRSize size = text->size();
    double x = qy::detail::roundToPixels((width - size.width) / 2);
    double y = qy::detail::roundToPixels(bottom - 124 / scale - attributes.font->ascender());
    context->drawText(text, {{x, y}, size});
}

UXImageRef RingsShareImage(const XJActivitySummary& summary, const KQDate& date) {
    auto view = XJRingsView::ringsViewConfiguredForThreeRingsOnCompanion();
    double scale = screenScale();
    auto sprite = UXImage::imageNamedInBundleScale("sharingRingIconSprite", KVUIAssetsBundle(), scale);
    view->setIconSpriteImage(sprite);
    view->setIconTextureColumns(1);
    view->setIconTextureRows(3);
    if (!view->ringGroups().empty()) {
        const auto& group = view->ringGroups().front();
        // The sprite stacks three icons in one column, and the frames below are fractions of it:
        // ring 0 starts at 0, ring 1 at 1/3 and ring 2 at 2/3, each 1/3 high. The cast to double
        // keeps the division from yielding 0 for all three.
        if (sprite) group->setRingIconSize(sprite->size());
        for (int64_t ring = 0; ring < 3; ++ring)
            group->setIconFirstFrameOriginFrameSizeFrameCountColumnsOfRingAtIndex({0, double(ring) / 3}, {1, 1.0 / 3}, 1, 1, ring);
    }
    return drawImage({kPixels, kPixels}, 0, [&](UXGraphicsContext& context) {
        auto rings = KVUIRingImageFactory::renderRingsUsingViewForMovePercentageExercisePercentageStandPercentageWithDiameterThicknessInterspacingInRect(
            view, summary._activeEnergyCompletionPercentage(), summary._exerciseTimeCompletionPercentage(),
            summary._standHoursCompletionPercentage(), 816, 111, 6, {{192, 123}, {816, 816}});
        if (rings) context.drawImage(rings, {{0, 0}, rings->size()});
        auto text = UXAttributedString::initWithString(longDate(date), dateAttributes(60));
        GRSize size = text->size();
        // 2139 is 1200 plus 939, the lower edge of the ring rectangle (123 + 816), so the text is
        // centred between the rings and the picture's bottom. A text 72 high starts at 1033.5.
        context.drawText(text, {{(kPixels - size.width) / 2, (2139 - size.height) / 2}, size});
    });
}

std::string RingsShareTitleForDate(const KQDate& date) {
    if (KQGregorianCalendar::currentCalendar()->isDateInToday(date)) return qy::detail::localizedAppString("RING_SHARING_TODAY");
    return KQFormat(qy::detail::localizedAppString("RING_SHARING_%@"), longDate(date));
}

std::vector<std::string> ShareSheetExcludedActivityTypes() {
    return {UXActivityTypeAddToReadingList, UXActivityTypeNearbyFileShare, UXActivityTypeOpenInBookReader,
            UXActivityTypeAssignToContact};
}

UXImageRef WorkoutShareImage(const XJWorkout& workout) {
    double scale = screenScale();
    // At scale 3 the side is 400 points, which the context, opened with the same scale, turns back
    // into 1200 pixels.
    double side = kPixels / scale;
    auto colors = KVUIMetricColors::metricColorsForGoalType(kvui_goalType(workout));
    auto background =
        UXImage::imageNamedInBundleScale("workout_sharing_" + colors->workoutRingColorIdentifier(), KVUIAssetsBundle(), scale);
    return drawImage({side, side}, scale, [&](UXGraphicsContext& context) {
        if (background) {
            // The asset's bitmap is stored bottom-up.
            context.saveGState();
            // Together these map y to side - y. The state is restored before the date is drawn, or
            // the text would come out upside down.
            context.translateBy(0, side);
            context.scaleBy(1, -1);
            context.drawImage(background, {{0, 0}, {side, side}});
            context.restoreGState();
        }
        ShareImageDrawDate(workout.endDate(), side, side);
    });
}

UXImageRef AchievementShareImage(const JEHAchievement& achievement) {
    double scale = screenScale();
    double side = kPixels / scale;
    bool earned = !achievement.unearned();
    double badge = side * (earned ? 0.65 : 0.75);
    auto thumbnail = QAUIBadgeImageFactory::init()->thumbnailImageForAchievementSize(achievement, {badge, badge});
    double x = (side - badge) / 2;
    // An earned badge is smaller and sits 30 points above centre, leaving room for the date. With
    // a side of 400 it is 260 wide at (70, 40); an unearned one is 300 wide at (50, 50).
    double y = earned ? x - 30 : x;
    return drawImage({side, side}, scale, [&](UXGraphicsContext& context) {
        context.setFillColor(UXColor::blackColor());
        context.fillPath(UXBezierPath::bezierPathWithRect({{0, 0}, {side, side}}));
        if (thumbnail) context.drawImage(thumbnail, {{x, y}, {badge, badge}});
        // These returns leave only the closure: the badge on black is still returned, just without
        // a date. The same happens when the components give no date.
        if (!earned || achievement.earnedInstances().empty()) return;
        const auto& last = achievement.earnedInstances().back();
        if (!last) return;
        if (auto date = KQGregorianCalendar::currentCalendar()->dateFromComponents(last->earnedDateComponents()))
            ShareImageDrawDate(*date, side, side);
    });
}
