#pragma once

// The fitness interface's ring images: one ring filled to a fraction, or the
// three activity rings, drawn with a rings view as template. Images are
// records (a ring path per ring in its colour), and every render is kept
// for tests with what it was asked.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/kits/healthinterface/XJRingsView.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXGraphics.h"

class KVUIRingImageFactory {
public:
    static UXImageRef renderSingleRingUsingViewForPercentageWithDiameterThicknessTopColorBottomColor(
        const XJRingsViewRef& view, double percentage, double diameter, double thickness, const UXColorRef& topColor,
        const UXColorRef& bottomColor);
    // The three rings into `rect` of an image of the rect's far corner in size.
    static UXImageRef renderRingsUsingViewForMovePercentageExercisePercentageStandPercentageWithDiameterThicknessInterspacingInRect(
        const XJRingsViewRef& view, double move, double exercise, double stand, double diameter, double thickness,
        double interspacing, GRRect rect);

    struct Render {
        XJRingsViewRef view;
        std::vector<double> percentages;
        double diameter = 0, thickness = 0, interspacing = 0;
        GRRect rect;
        UXColorRef topColor, bottomColor;
        UXImageRef image;
    };
    static std::vector<Render> recordedRenders();
    static void resetRecordedRenders();
};

// A filled circle of the open goal's gradient, `diameter` points across.
UXImageRef KVUICircularWorkoutGradientImage(double diameter);
