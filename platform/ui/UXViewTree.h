#pragma once

// The view tree a session report and every picture show: one view a line,
// indented by depth, in the order a picture paints them (subviews, then the
// views a kind shows outside its tree, such as a table's visible rows, its
// header and footer views, then the bars a controller draws over its root
// view with the views shown in them).
//
//   <class> frame=(x, y, w, h) alpha=<a> hidden=<0|1>[ text="…"][ page=<n>/<count>]
//           [ font=<points> textSize=(w, h)[ truncates=1]][ kind=<kind>][ clips=1][ covers=1[ radius=<r>]]
//           [ offset=(x, y) content=(w, h) inset=(top, left, bottom, right) adjusted=(top, left, bottom, right)
//             from=(x, y) to=(x, y)]
//           [ controller=<class>[ current=1[ drawn=<pixels>]]][ empty=1][ placeholder=1][ undrawn="…"]
//           [ content=none][ title="…"][ ink=<pixels>][ draws="…"]...
//   bar:<navigation|toolbar|tab> frame=(x, y, w, h) alpha=1 hidden=0
//   text:<role> frame=(x, y, w, h) alpha=1 hidden=0[ text="…" font=<points> textSize=(w, h)[ truncates=1]][ kind=control]
//
// Frames are in the coordinates of the tree's root (a window, or a host's
// view). A label with text gives its font's size and the size its text needs
// at its width, as drawn (shrunk to fit where it shrinks); truncates=1 when a
// line too wide for it ends in an ellipsis. kind names what a person reads as
// content: image (an image view showing an image), control, cell (a table or
// collection cell), header (a table's header or footer view), text (a text
// view), scroll (a scroll view, table or collection, with its content offset,
// content size, content inset, that inset with the bars' share added, and the
// offsets its content rests between). clips=1: what lies inside is cut at its
// bounds; covers=1: it paints an opaque rectangle over its bounds, its
// corners rounded by radius where one is given. A bar's
// frame is the background it draws in its controller's root view; the views
// shown in it (a palette, a title view, bar buttons' views, the tab bar
// itself) are listed under it, not among the root view's subviews. Numbers
// are in shortest round-trip form.
//
// controller= names the controller whose root view the view is; current=1
// marks the page the window shows now: from the window's root controller, up
// its presentations (an alert stays over the page it dims), then down into
// a controller's view laid last over most of the page's view without being
// its child (a page slid over another), the top of a navigation stack, the
// selected tab, or the last child whose view fills most of its parent's. An image view is kind=image with or without
// an image; empty=1 when it has none to draw, placeholder=1 when it shows the
// placeholder of an image that was not found (the log names it). content=none: a button with no title, image,
// background or glyph of its own. drawn= (a picture's tree): the pixels the current page's view and what
// lies in it drew over what lay behind it, past its own background. placeholder=1 undrawn="…" marks a
// view whose layer shows content a picture cannot draw (a camera preview, a video, a web page) as the
// labelled crossed box. kind=drawing: a view that draws content of its own (a rings view). title=: the
// title a table's section header or footer view stands for (UXView::_pictureTitle), which it should show.
// draws= (a picture's tree, once per text): a text the view draws itself rather than through a label of
// its own (an alert's title, message and buttons, a segment's title), as drawn. A text a view draws as
// a label or a button of its own has a text: line of its own instead, under the view (a table's section
// titles: role header or footer, where no view of the section's stands; a title a grouped table draws
// in capitals is given as the table gives it) or under its bar (the navigation
// bar's title, its back button and its items, a toolbar's items: roles title, back and item, the last two
// kind=control; an item that shows an image or a glyph gives no text), with the rectangle it is drawn in.
// field=1: a text field a person can edit (enabled, taking touches), field=search a search bar's (which
// its bar's magnifying glass titles); hint="…" the placeholder it shows while it has no text.

#include <map>
#include <string>
#include <vector>

class UXView;

// What a picture measured of the views it drew: each label with text, image view and button title's
// ink, in pixels (UXLayoutCheck.h, rule 5).
struct UXPictureInk {
    std::map<const UXView*, int> pixels;
    // The current page's view, and what it and its content drew over what lay behind it.
    const UXView* page = nullptr;
    int pageDrawn = 0;
    // The texts each view drew itself, in the order drawn (draws=).
    std::map<const UXView*, std::vector<std::string>> texts;
};

// The controller's view the window shows now (current=1 above); none when the root is no window.
UXView* UXViewTreeCurrentPageView(UXView& root);

// With `ink` (a picture's tree) each such view also gives ink=<pixels>.
std::string UXViewTreeText(UXView& root, const UXPictureInk* ink = nullptr);

// The file beside a picture that holds its tree: "<picture without .png>.tree.txt".
std::string UXViewTreePathForPicture(const std::string& picturePath);
