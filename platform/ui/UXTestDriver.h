#pragma once

// Drives the toolkit as a person and the system would: launch, background
// and foreground, rotation, touches and typing, and the layout and display
// passes that a run-loop turn of a real screen would make. Tests and the
// session player use it; everything runs on the main thread.

#include <memory>
#include <string>

#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXView.h"

class UXTestDriver {
public:
    // How long the rotation's size transition animates.
    static constexpr double kRotationDuration = 0.4;

    // Sets the delegate, finishes launching and becomes active; the result of
    // the delegate's launch operation.
    static bool launch(const std::shared_ptr<UXApplicationDelegate>& delegate, const KQDictionary& options = {});
    static void enterBackground();
    // Back to the foreground and active.
    static void enterForeground();

    // Turns the device. Landscape orientations turn the screen's bounds and
    // every window of the application; face up and face down keep them.
    // When the interface turns, each window's root view controller gets a
    // size transition (even when the size stays, as between the two landscape
    // orientations); its completions run on the next main-queue turn.
    // Posts UXDeviceOrientationDidChangeNotification.
    static void rotate(UXDeviceOrientation orientation);

    // One finger on the key window, at window points. A touch goes to the
    // view hit when it went down; the caller keeps to down, moves, then up
    // or cancel (anything else is a programming error).
    static void touchDown(GRPoint windowPoint);
    static void touchMove(GRPoint windowPoint);
    static void touchUp(GRPoint windowPoint);
    static void touchCancel();
    static void tap(GRPoint windowPoint);
    static bool isTouchDown();

    // A keyboard: one insertText per character (UTF-8 sequence) to the key
    // input receiver (UXResponder.h). False when there is none.
    static bool typeText(const std::string& text);
    static bool deleteBackward();

    static void layout(UXView& view);
    // Layout, then draws every view of the tree that needs it.
    static void display(UXView& view);
};
