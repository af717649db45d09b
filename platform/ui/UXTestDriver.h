#pragma once

// Drives the toolkit as a person and the system would: launch, background
// and foreground, rotation, touches and typing, and the layout and display
// passes that a run-loop turn of a real screen would make. Tests and the
// session player use it; everything runs on the main thread.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXView.h"

class UXTableView;
class UXSwitch;
class UXSlider;
class UXTextField;
class UXBarButtonItem;
class UXAlertController;
struct UXIndexPath;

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
    // Several fingers tap once together at one point: the nearest tap recogniser (from the hit view
    // up to the window) that needs that many fingers recognises it. One finger is `tap`. Whether one did.
    static bool tapWithTouches(GRPoint windowPoint, int64_t touches);
    static bool isTouchDown();
    // Two fingers around a window point: the pinch recognisers of the view hit
    // there and of its ancestors hear Began at the first scale, Changed for
    // each later one (one report every UXPinchGestureRecognizer::kReportInterval),
    // then Ended, or Cancelled when `cancel`. Dropped while the application
    // ignores interaction events. False when no recogniser heard it.
    static bool pinch(GRPoint windowPoint, const std::vector<double>& scales, bool cancel = false);

    // A keyboard: one insertText per character (UTF-8 sequence) to the key
    // input receiver (UXResponder.h). False when there is none.
    static bool typeText(const std::string& text);
    static bool deleteBackward();

    // Tables and controls, as a finger would use them (each goes through the
    // table's delegate and data source, or the control's actions). False when
    // the row, action or item is not there or refuses.
    static bool selectRow(UXTableView& table, UXIndexPath path);
    // Deletes a row as a person does: outside editing a swipe and a tap on the first destructive button
    // it uncovers; while editing a tap on the row's delete control, then on the delete button.
    static bool swipeDelete(UXTableView& table, UXIndexPath path);
    // A tap on a row's edit control while the table edits (UXTableView::_tapEditControl).
    static bool tapEditControl(UXTableView& table, UXIndexPath path);
    // A tap on a row's detail button (UXTableView::_tapAccessoryButton): false when the row shows none.
    static bool tapAccessoryButton(UXTableView& table, UXIndexPath path);
    // Drops the row at `proposed`; the delegate may retarget it.
    static bool dragRow(UXTableView& table, UXIndexPath from, UXIndexPath proposed);
    static void toggleSwitch(UXSwitch& control);
    // The thumb moves to `value` while tracking; release ends the drag.
    static void dragSlider(UXSlider& slider, double value);
    static void releaseSlider(UXSlider& slider);
    static void typeIntoTextField(UXTextField& field, const std::string& text);
    static bool tapBarButton(UXBarButtonItem& item);
    static bool tapAlertAction(UXAlertController& alert, const std::string& title);

    static void layout(UXView& view);
    // Lays out every view of the tree again, as a frame after a change that reaches them all (a
    // rotation, a new text size) does.
    static void relayoutWholeTree(UXView& view);
    // Layout, then draws every view of the tree that needs it.
    static void display(UXView& view);
};
