#pragma once

// Drives the toolkit from tests as a person and the system would: launch,
// background and foreground, rotation, and the layout and display passes
// that a run-loop turn of a real screen would make. Test targets only.

#include <memory>

#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXView.h"

class UXTestDriver {
public:
    // Sets the delegate, finishes launching and becomes active; the result of
    // the delegate's launch operation.
    static bool launch(const std::shared_ptr<UXApplicationDelegate>& delegate, const KQDictionary& options = {});
    static void enterBackground();
    // Back to the foreground and active.
    static void enterForeground();

    // Turns the device. Landscape orientations turn the screen's bounds and
    // every window of the application; face up and face down keep them.
    // Posts UXDeviceOrientationDidChangeNotification.
    static void rotate(UXDeviceOrientation orientation);

    static void layout(UXView& view);
    // Layout, then draws every view of the tree that needs it.
    static void display(UXView& view);
};
