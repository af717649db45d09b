#pragma once

// The view tree a session report and every picture show: one view a line,
// indented by depth, in the order a picture paints them (subviews, then the
// views a kind shows outside its tree, such as a table's visible rows, its
// header and footer views, then the bars a controller draws over its root
// view with the views shown in them).
//
//   <class> frame=(x, y, w, h) alpha=<a> hidden=<0|1>[ text="…"][ page=<n>/<count>]
//           [ font=<points> textSize=(w, h)[ truncates=1]][ kind=<kind>][ clips=1][ covers=1[ radius=<r>]]
//           [ offset=(x, y) content=(w, h) inset=(top, left, bottom, right) from=(x, y) to=(x, y)]
//   bar:<navigation|toolbar|tab> frame=(x, y, w, h) alpha=1 hidden=0
//
// Frames are in the coordinates of the tree's root (a window, or a host's
// view). A label with text gives its font's size and the size its text needs
// at its width, as drawn (shrunk to fit where it shrinks); truncates=1 when a
// line too wide for it ends in an ellipsis. kind names what a person reads as
// content: image (an image view showing an image), control, cell (a table or
// collection cell), header (a table's header or footer view), text (a text
// view), scroll (a scroll view, table or collection, with its content offset,
// content size, content inset and the offsets its content rests between). clips=1: what lies inside is cut at its
// bounds; covers=1: it paints an opaque rectangle over its bounds, its
// corners rounded by radius where one is given. A bar's
// frame is the background it draws in its controller's root view; the views
// shown in it (a palette, a title view, bar buttons' views, the tab bar
// itself) are listed under it, not among the root view's subviews. Numbers
// are in shortest round-trip form.

#include <string>

class UXView;

std::string UXViewTreeText(UXView& root);

// The file beside a picture that holds its tree: "<picture without .png>.tree.txt".
std::string UXViewTreePathForPicture(const std::string& picturePath);
