/*
 * Drives tables, controls, bar buttons and alerts through their own entry points, without a touch
 * or hit test. Table, bar button and alert calls pass back what those report, while switch, slider
 * and text field calls change the control and then send its events themselves.
 */
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXTableViewRowAction.h"
#include "platform/ui/UXTestDriver.h"

bool UXTestDriver::selectRow(UXTableView& table, UXIndexPath path) { return table._selectRow(path); }

bool UXTestDriver::swipeDelete(UXTableView& table, UXIndexPath path) {
    // The confirmation is tapped only if the edit control accepted its tap.
    if (table.isEditing()) return table._tapEditControl(path) && table._tapDeleteConfirmationButton(path);
    auto actions = table._swipeTrailingActionsForRow(path);
    // The first destructive action runs before the swipe closes. If the swipe uncovered only other
    // actions, it is still closed and the result is false.
    for (const auto& action : actions)
        if (action->style() == UXTableViewRowActionStyle::Destructive) {
            action->_perform(path);
            table._endSwipeOnRow(path);
            return true;
        }
    if (!actions.empty()) table._endSwipeOnRow(path);
    return false;
}

bool UXTestDriver::tapEditControl(UXTableView& table, UXIndexPath path) { return table._tapEditControl(path); }

bool UXTestDriver::tapAccessoryButton(UXTableView& table, UXIndexPath path) { return table._tapAccessoryButton(path); }

bool UXTestDriver::dragRow(UXTableView& table, UXIndexPath from, UXIndexPath proposed) {
    return table._moveRow(from, proposed);
}

void UXTestDriver::toggleSwitch(UXSwitch& control) {
    // A disabled switch neither changes nor sends an event.
    if (!control.isEnabled()) return;
    control.setOnAnimated(!control.isOn(), true);
    control.sendActionsForControlEvents(UXControlEvents::ValueChanged);
}

void UXTestDriver::dragSlider(UXSlider& slider, double value) {
    if (!slider.isEnabled()) return;
    slider._setTracking(true);
    slider.setValueAnimated(value, false);
    // A slider that is not continuous stays silent here and reports its value on release.
    if (slider.isContinuous()) slider.sendActionsForControlEvents(UXControlEvents::ValueChanged);
}

void UXTestDriver::releaseSlider(UXSlider& slider) {
    if (!slider.isTracking()) return;
    // Tracking ends before the event, so a handler reading isTracking() finds the drag over.
    slider._setTracking(false);
    slider.sendActionsForControlEvents(UXControlEvents::ValueChanged);
}

void UXTestDriver::typeIntoTextField(UXTextField& field, const std::string& text) {
    if (!field.isEnabled()) return;
    // As the keyboard types: at the end, through the field's editing call, which posts the change.
    field.setSelectedRange({field.text().size(), 0});
    field.insertText(text);
    field.sendActionsForControlEvents(UXControlEvents::EditingChanged);
}

bool UXTestDriver::tapBarButton(UXBarButtonItem& item) { return item._tap(); }

bool UXTestDriver::tapAlertAction(UXAlertController& alert, const std::string& title) {
    return alert._tapActionTitled(title);
}
