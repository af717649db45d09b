#pragma once

// How a program's appearance values (UXAppearance.h) reach its views, as on the platform: a view
// takes them as it enters a window, with every view under it (those its kind holds outside the
// tree, such as a table's made rows, and the bars its controller draws), and every view in a
// window takes them again once the values change (on the next main-queue turn, once however many
// changed). For each key its class answers to (UXAppearanceKey), the value is the one
// UXAppearance::valueForKey gives for the view's class inside the classes that enclose it; a key
// set on the view itself keeps its own value. Main thread only.

#include <functional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class UXView;

// Whether the program set any value (most set none, and their views are left alone at once).
bool UXAppearanceHasValues();

// The classes that enclose `view`, outermost first: its superviews (a row's table), each
// controller just outside its root view, and the view's own controller when it is a root view.
std::vector<const KQClass*> UXAppearanceEnclosingClasses(const UXView& view);

// Applies the values to the view and everything under it, found where it stands.
void UXApplyAppearanceToViewTree(UXView& view);
// The same for a view that `enclosing` encloses (outermost first), such as a row a table holds.
void UXApplyAppearanceToViewTreeInside(UXView& view, const std::vector<const KQClass*>& enclosing);
// Every view of every window of the application.
void UXApplyAppearanceToAllWindows();

// The value of `key` for an object of `cls` inside `enclosing`, or nil.
KQValue UXAppearanceValueForKey(const KQClass* cls, const std::vector<const KQClass*>& enclosing, const std::string& key);

// Sets one appearance value on the view, as the values are applied: not when the key was set on the
// view itself, and without counting as set there. False when the view's class takes no such key or
// the value is not of its kind.
bool UXSetAppearanceValueOnView(UXView& view, const std::string& key, const KQValue& value);

namespace kq::detail {
// Told by UXAppearance after a value was set: schedules one pass over the windows.
void appearanceValuesChanged();
}  // namespace kq::detail
