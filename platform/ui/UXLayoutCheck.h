#pragma once

// The layout check of a picture, read from the view tree printed beside it
// (UXViewTree.h), as a person looks at the screen:
//   1. no content (a label with text, an image, a control, a cell, a table's
//      header or footer view, a text view) lies under a navigation bar,
//      toolbar or tab bar of a controller it belongs to (the bar, and what
//      the bar shows in it, such as a palette), unless it lies in a scroll view
//      scrolled there: for a bar at the top, one moved up from where its
//      content rests at its start (rule 9 when that start leaves its content
//      under the bar all the same); for a bar at the bottom, one whose content
//      can still scroll up from under it (short of where it rests at its end);
//   2. every label with text has a height above zero, and its text fits its
//      frame in its font (its width at least what the text needs, unless a
//      line too wide ends in an ellipsis; its height at least its lines');
//   3. no two labels with text overlap where their glyphs can lie (a label's
//      lines less the room above its capitals, so a value set close under
//      its title by their baselines is no overlap);
//   4. every view lies inside the root (the window, or the host's view), but
//      one wholly out of the picture in a scroll view's content (the next
//      page of a paging view), which scrolling brings in (rule 8 when it lies
//      where the scroll view cannot scroll to);
//   5. ink: every label with text, button title and image view with an image
//      leaves ink of its own in the picture: at least UXLayoutCheckInkPixels
//      pixels (fewer where fewer show) that differ from what lay behind it,
//      both as it drew them and in the finished picture, by a contrast ratio of
//      UXLayoutCheckInkContrast (low enough for the platform's placeholder
//      grey on white), or by UXLayoutCheckInkChannelDifference in one colour
//      channel (a strong hue as light as what lies behind it); read from the
//      ink=<pixels> a picture's tree gives, so a tree without one (a session's report) is not checked for it. A label
//      counts where its glyphs can lie (its frame less the room above its
//      capitals), so a row cut there by a scroll view's edge asks for none; a
//      label cut by a scroll view whose text, set leading, centred or
//      trailing, could lie wholly in the stretch out of sight needs no ink.
//      Content over a bar is rule 1's (what the bar shows in it is checked here);
//   6. empty content: no image view with no image to draw (nor an opaque
//      background of its own, a card's fill), no button with
//      neither title, image, background nor glyph (unless it lies over content
//      painted before it, or over an opaque view painted before it of about its
//      own frame: a tap area over what shows), no cell or header whose
//      labels are all empty and which shows nothing else;
//   7. covered pages: the page the window shows now (current=1) is not hidden,
//      nor three quarters or more of it under one opaque view painted after it
//      that is not part of it;
//   8. nothing is laid out of sight: no label's text cut by a view that clips
//      it (a scroll view aside, where scrolling moves content out of sight),
//      no content (a label, an image, a control, a cell) laid out past the
//      window's edge where a row that clips cuts it there, nothing in a scroll
//      view's content where it cannot scroll to;
//   9. no content under a top bar in a scroll view whose content starts under
//      the bar even where it rests (its scrolling does not excuse it);
//  10. no image view draws the crossed placeholder of an image that was not
//      found (placeholder=1); the labelled boxes of what a picture cannot draw
//      (a camera preview, a video, a web page: undrawn=) are accepted;
//  11. the page the window shows now (current=1), laid over three quarters or
//      more of the window, draws something past its own background: at least
//      UXLayoutCheckInkPixels pixels (drawn=, read from a picture's tree);
//  12. a view that shows content (a label with text, an image view with an
//      image, a view that draws content of its own: kind=drawing, a rings
//      view) is not laid out 0 wide (or 0 x 0);
//  13. a table's header or footer view that stands for a title (title=: its
//      section's title, or its own text) shows a label with text of it (with
//      ink, where the tree gives ink) or a text view;
//  14. no text shown (a label's, a button's title, the title a header or
//      footer stands for, a text a view draws itself: an alert's title,
//      message and buttons, a bar's title and items, draws= in a picture's
//      tree) is a key of a string table in place of its text: equal, spaces
//      aside, to one of the keys the check is given (UXLayoutCheckKeysOfTables);
//  15. no control (a button, a field, a bar's item or back button) that shows
//      in part is laid out past the window's edge, unless a scroll view around
//      it can still scroll the rest in from that edge (where it is named, its
//      title is not named again);
//  16. every editable field (field=1) has a title: a label with text in its
//      row (a cell), or beside it or just over it (no farther than its own
//      height) where it lies in no row, a section title ending right over its
//      row (a drawn one or a header view's text), the placeholder it shows
//      while empty (hint=), or, for a field in no row, a keypad on its page
//      whose keys type it (a button of each digit: a dialled number); a
//      search bar's field (field=search) is titled by its magnifying glass;
//  17. no page is titled the same as its back button (the navigation bar's
//      title and back button, letter case aside).
// A label whose text is spaces alone counts as no text.
// A view counts only where it shows: not hidden, not faded out (alpha below
// 0.01 through its superviews), not cut away by a view that clips, not
// wholly under an opaque view painted after it; only its part inside what
// clips it counts. Sizes are compared with half a point to spare.
// Findings name the tree's line, the view (class, text, frame) and the rule;
// where a view breaks rule 1 or 4, the views inside it are not named again.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/GRGeometry.h"

// Rule 5's bounds: the contrast ratio (the relative-luminance ratio, 1 for no difference) a pixel's change
// needs to count as ink, and the pixels a view needs.
inline constexpr double UXLayoutCheckInkContrast = 1.25;
// Or a channel's difference (of 255) that makes a strong colour stand out by its hue alone.
inline constexpr int UXLayoutCheckInkChannelDifference = 128;
inline constexpr int UXLayoutCheckInkPixels = 3;

struct UXLayoutFinding {
    int rule = 0;
    int line = 0;  // from 1, in the tree text
    std::string view;
    std::string detail;
};

// Every finding of every tree in `treeText` (a tree starts at each line without indent), in tree order;
// rule 14 finds a text equal to one of `keys`.
std::vector<UXLayoutFinding> UXCheckLayoutOfTree(const std::string& treeText, const std::set<std::string>& keys = {});

// Rule 14's keys, from every entry (key, English text) of the string tables the program ships: each key
// that reads as no text. Left out, so a text is never taken for a key: a key that some table's English
// text equals, letter case aside ("OK" of "OK", "CANCEL" of "Cancel", which a view that draws its title
// in capitals shows), and a key of one plain word ("Sounds", "other"), which a name or a value can be.
std::set<std::string> UXLayoutCheckKeysOfTables(const std::vector<std::pair<std::string, std::string>>& entries);

// What a cover of `frame` with corners of `radius` paints for certain: its frame in from each edge to where
// the corners' arcs cross the diagonals (1 - 1/sqrt(2) of the radius), never past its centre.
GRRect UXLayoutCheckCoverPaintedWhole(GRRect frame, double radius);

// "line <n>: <view>: rule <r> (<what>): <detail>".
std::string UXLayoutFindingText(const UXLayoutFinding& finding);
