#pragma once

// Test face of the main screen. Configure before the code under test first
// reads the screen: values read once stay as read.

#include "platform/ui/UXScreen.h"

class UXScreenTesting {
public:
    // `portraitSize` in points; the shorter side becomes the width.
    static void configureMainScreen(GRSize portraitSize, double scale);
    // The app's main scene takes this part of the screen (side by side with another app).
    static void setMainSceneFrame(GRRect frame);
    // Attaches a screen of `idiom` (3 a car screen) with its capabilities and
    // posts UXScreenDidConnectNotification for it on the calling thread.
    static std::shared_ptr<UXScreen> connectScreen(int64_t idiom, GRSize size, int64_t interactionModels,
                                                   int64_t touchLevel);
    // Detaches it and posts UXScreenDidDisconnectNotification.
    static void disconnectScreen(const std::shared_ptr<UXScreen>& screen);
};
