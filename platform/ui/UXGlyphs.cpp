/*
 * Keeps a table of small named icons drawn by cairo code and hands them out in two forms: as
 * cached black images at the main screen's scale, or painted straight into a caller's cairo
 * context in any colour. Both ways look the name up in the one static table and call the entry's
 * draw function with the entry's own size in points, so a drawing never needs to know the final
 * scale. The small helpers at the top add paths or paint them with whatever width, operator and
 * colour the context holds at that moment, which makes the order of calls inside a glyph matter.
 * The image path goes through a map guarded by a mutex; the direct path draws into a group and
 * uses it as a mask. The tab bar functions at the end map an item number to a glyph and a title
 * through a second table.
 */
#include "platform/ui/UXGlyphs.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/ui/UXCairoBitmap.h"
#include "platform/ui/UXCairoShapes.h"
#include "platform/ui/UXScreen.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// One entry of the table. Its draw function must set what it needs (width, operator) and put the
// operator back to OVER before painting anything that should show.
struct Glyph {
    // The lookup key, compared by content. It is a plain pointer, so it must point to text that
    // lives as long as the table, as string literals do.
    const char* name;
    // The natural size in points. It sets the size of the cached image, is passed to draw as w and
    // h, and is the base for the fit when a glyph is drawn into a box.
    GRSize size;
    // Draws in black, in points, on a cairo context scaled to the screen.
    std::function<void(cairo_t*, double w, double h)> draw;
};

// Sets round caps and joins along with the width, so a line reaches half its width past its end
// points. The settings stay in the context until changed; fills in between don't reset them.
void strokeWidth(cairo_t* cr, double width)
{
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

// Lines through points given in parts of the glyph's width and height, stroked.
void strokeLines(cairo_t* cr, double w, double h, std::initializer_list<std::initializer_list<GRPoint>> lines)
{
    // Starting every inner list with a move keeps the lines apart: {{a, b}, {c, d}} gives two
    // strokes with no line from b to c. The width, caps and operator are those the caller left
    // set.
    for (const auto& line : lines) {
        bool first = true;
        for (const GRPoint& p : line) {
            (first ? cairo_move_to : cairo_line_to)(cr, p.x * w, p.y * h);
            first = false;
        }
    }
    // One stroke paints all the lines and empties the path. Anything the caller had left unpainted
    // in the path is stroked with them.
    cairo_stroke(cr);
}

// A closed shape through points given in parts of the glyph's width and height, filled.
void fillPolygon(cairo_t* cr, double w, double h, std::initializer_list<GRPoint> corners)
{
    // The first corner moves the pen and the later ones draw to it, as in strokeLines, but here
    // all the points form one outline. With an empty list there is nothing to close or fill, so
    // nothing is painted.
    bool first = true;
    for (const GRPoint& p : corners) {
        (first ? cairo_move_to : cairo_line_to)(cr, p.x * w, p.y * h);
        first = false;
    }
    cairo_close_path(cr);
    cairo_fill(cr);
}

// Adds a full circle to the path without painting it, so callers can collect several and paint
// them with one fill or stroke.
void circle(cairo_t* cr, double x, double y, double r)
{
    // cairo_arc draws a line from the current point to the arc's start. Starting a new sub-path
    // drops that point; without it, neighbouring circles would be joined by stray lines.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
}

// A filled disc filling the glyph with a stroke of `width` cut out of it (the cut shows what lies beneath).
void discWithCutOut(cairo_t* cr, double w, double h, double width, const std::function<void()>& cut)
{
    // The radius comes from the width alone, so the glyph should be square. Half a point is left
    // at the rim: a width of 22 gives a radius of 10.5.
    circle(cr, w / 2, h / 2, w / 2 - 0.5);
    cairo_fill(cr);
    // With CLEAR, painting removes what is already there, whatever the source colour. The disc
    // therefore has to be filled before this line.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    strokeWidth(cr, width);
    // The callback must paint its own path, since nothing here strokes it afterwards. Its width
    // and round caps are already set, and it runs before this function returns, so capturing
    // locals by reference works.
    cut();
    // The operator is context state and would otherwise turn whatever the glyph paints next into
    // another cut.
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

// An ellipse of radii (rx, ry) about (x, y), turned by `angle` radians, as a path of its own.
void ellipse(cairo_t* cr, double x, double y, double rx, double ry, double angle = 0)
{
    // The transform is undone before the caller paints, while the path stays, because cairo does
    // not keep the path in its saved state. A stroke of the ellipse therefore has an even width
    // instead of one stretched by rx and ry. Both radii must be non-zero, as cairo rejects a scale
    // of zero and puts the context in error.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // The turn comes between the move and the scale, so the unit circle is first stretched and
    // then tilted. In the other order it would be skewed.
    if (angle != 0) cairo_rotate(cr, angle);
    cairo_scale(cr, rx, ry);
    circle(cr, 0, 0, 1);
    cairo_restore(cr);
}

// A filled heart in the box (x, y, w, h).
void heart(cairo_t* cr, double x, double y, double w, double h)
{
    // Maps parts of the box to context coordinates: in a box at x = 0 that is 20 wide, px = 0.5
    // gives 10.
    auto at = [&](double px, double py) { return GRPoint{x + px * w, y + py * h}; };
    // The bottom tip. The last curve in the table ends on the same parts (0.5, 0.9), so the
    // outline meets itself.
    const GRPoint start = at(0.5, 0.9);
    cairo_move_to(cr, start.x, start.y);
    // Each row holds two control points and an end point, and starts where the row before ended:
    // tip, top of the left lobe, the dip at (0.5, 0.3), top of the right lobe, tip. The right half
    // mirrors the left with x turned into 1 - x, for example 0.27 and 0.73, so change points in
    // pairs to keep the heart even.
    const GRPoint curves[][3] = {{at(0.05, 0.55), at(0.0, 0.2), at(0.27, 0.15)},
                                 {at(0.4, 0.13), at(0.48, 0.22), at(0.5, 0.3)},
                                 {at(0.52, 0.22), at(0.6, 0.13), at(0.73, 0.15)},
                                 {at(1.0, 0.2), at(0.95, 0.55), at(0.5, 0.9)}};
    for (const auto& c : curves) cairo_curve_to(cr, c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// A handset: a thick bow of the circle (cx, cy, r) from `from` to `to` (radians), with an ear and a mouth
// piece (`piece`, about its own centre line) turned along the bow at `ends`.
void handset(cairo_t* cr, GRPoint centre, double r, double from, double to, double width, std::initializer_list<double> ends,
             GRRect piece, double corner)
{
    // The bow is stroked on its own first; the end pieces are then added to an empty path and
    // filled together.
    strokeWidth(cr, width);
    cairo_new_sub_path(cr);
    cairo_arc(cr, centre.x, centre.y, r, from, to);
    cairo_stroke(cr);
    // After the move and turn, the local x axis points away from the circle's centre and the local
    // y axis runs along the bow. A piece with x from -0.14 w to 0.06 w thus lies mostly on the
    // inner side, where an ear piece belongs.
    for (double angle : ends) {
        cairo_save(cr);
        cairo_translate(cr, centre.x + r * std::cos(angle), centre.y + r * std::sin(angle));
        cairo_rotate(cr, angle);
        UXCairoAddRoundedRect(cr, piece.x(), piece.y(), piece.width(), piece.height(), corner);
        // Takes back the move and turn so the next angle starts from the caller's coordinates. The
        // rounded rectangle stays in the path for the single fill after the loop.
        cairo_restore(cr);
    }
    cairo_fill(cr);
}

// Returns the one table that lookups and the name list share. Entries are found by walking it, and
// the walks keep the last match, so a repeated name would hide the earlier entry and show up twice
// in UXGlyphNames.
const std::vector<Glyph>& glyphs()
{
    // Built on the first call, once even if several threads arrive together, and constant from
    // then on, so pointers and references to its entries stay valid. The draw functions capture
    // nothing and keep all their state in the context they are given.
    static const std::vector<Glyph> set = {
        {"RightChevron", {8, 13},
         [](cairo_t* cr, double w, double h) {
             // The points lie 1.5 in from the edges because the round caps take 1 of that, half
             // the stroke width. This leaves half a point free, so the smoothed edge isn't cut off
             // by the bitmap.
             strokeWidth(cr, 2);
             cairo_move_to(cr, 1.5, 1.5);
             cairo_line_to(cr, w - 1.5, h / 2);
             cairo_line_to(cr, 1.5, h - 1.5);
             cairo_stroke(cr);
         }},
        {"LeftChevron", {8, 13},
         [](cairo_t* cr, double w, double h) {
             // The mirror image of the right chevron, with the same size, width and insets, so the
             // pair matches.
             strokeWidth(cr, 2);
             cairo_move_to(cr, w - 1.5, 1.5);
             cairo_line_to(cr, 1.5, h / 2);
             cairo_line_to(cr, w - 1.5, h - 1.5);
             cairo_stroke(cr);
         }},
        // A collapsed list's chevron (a header turns it over when the list opens).
        {"DownChevron", {13, 8},
         [](cairo_t* cr, double w, double h) {
             // In the 13 by 8 box the points are (1.5, 1.5), (6.5, 6.5) and (11.5, 1.5), so both
             // arms run at 45 degrees.
             strokeWidth(cr, 2);
             cairo_move_to(cr, 1.5, 1.5);
             cairo_line_to(cr, w / 2, h - 1.5);
             cairo_line_to(cr, w - 1.5, 1.5);
             cairo_stroke(cr);
         }},
        {"CheckMark", {14, 12},
         [](cairo_t* cr, double w, double h) {
             // The parts work out to (1.5, 6.6), (5.32, 10.5) and (12.5, 1.5) in the 14 by 12 box:
             // a short arm down and a long one up.
             strokeWidth(cr, 2);
             cairo_move_to(cr, 1.5, h * 0.55);
             cairo_line_to(cr, w * 0.38, h - 1.5);
             cairo_line_to(cr, w - 1.5, 1.5);
             cairo_stroke(cr);
         }},
        {"Cross", {14, 14},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 2);
             strokeLines(cr, w, h, {{{0.15, 0.15}, {0.85, 0.85}}, {{0.85, 0.15}, {0.15, 0.85}}});
         }},
        {"Plus", {16, 16},
         [](cairo_t* cr, double w, double h) {
             // The bars run from 1.6 to 14.4 in the 16 point box, and the round caps take them to
             // 0.6 and 15.4.
             strokeWidth(cr, 2);
             strokeLines(cr, w, h, {{{0.5, 0.1}, {0.5, 0.9}}, {{0.1, 0.5}, {0.9, 0.5}}});
         }},
        {"Minus", {16, 16},
         [](cairo_t* cr, double w, double h) {
             // Uses the same box, width and span as the horizontal bar of the plus, so the two
             // match when shown side by side.
             strokeWidth(cr, 2);
             strokeLines(cr, w, h, {{{0.1, 0.5}, {0.9, 0.5}}});
         }},
        // The two ends of a speed slider: fast and slow, as side-on silhouettes facing right.
        {"Hare", {28, 20},
         [](cairo_t* cr, double w, double h) {
             ellipse(cr, w * 0.42, h * 0.66, w * 0.3, h * 0.26);
             cairo_fill(cr);
             circle(cr, w * 0.76, h * 0.5, h * 0.17);
             cairo_fill(cr);
             // One number both shifts and tilts the ears. The first stands at 0.74 w turned by
             // 0.35 radians, the second at 0.83 w turned by 0.35 + 0.27 = 0.62, so the ears spread
             // apart at the tips. A positive turn leans the top to the right, since y points down.
             for (double lean : {0.0, 0.09}) {
                 ellipse(cr, w * (0.74 + lean), h * 0.22, w * 0.05, h * 0.22, 0.35 + lean * 3);
                 cairo_fill(cr);
             }
             circle(cr, w * 0.1, h * 0.58, h * 0.1);
             cairo_fill(cr);
             for (double x : {0.22, 0.58}) {
                 cairo_rectangle(cr, w * x, h * 0.78, w * 0.12, h * 0.2);
                 cairo_fill(cr);
             }
         }},
        {"Tortoise", {28, 20},
         [](cairo_t* cr, double w, double h) {
             cairo_move_to(cr, w * 0.12, h * 0.72);
             // Both control points sit at 0.12 h, but the curve only goes three quarters of the
             // way towards them: its top is at 0.25 * 0.72 + 0.75 * 0.12 = 0.27 h. Closing the
             // path gives the shell its flat base.
             cairo_curve_to(cr, w * 0.14, h * 0.12, w * 0.76, h * 0.12, w * 0.78, h * 0.72);
             cairo_close_path(cr);
             cairo_fill(cr);
             circle(cr, w * 0.88, h * 0.6, h * 0.13);
             cairo_fill(cr);
             for (double x : {0.18, 0.34, 0.52, 0.66}) {
                 cairo_rectangle(cr, w * x, h * 0.74, w * 0.09, h * 0.22);
                 cairo_fill(cr);
             }
         }},
        // A choice's two states: chosen is a disc with the check cut out of it, not chosen its empty ring.
        {"CheckMarkInDisc", {22, 22},
         [](cairo_t* cr, double w, double h) {
             // The three points are stroked by the callback itself, as discWithCutOut expects.
             discWithCutOut(cr, w, h, 2, [&] {
                 cairo_move_to(cr, w * 0.28, h * 0.52);
                 cairo_line_to(cr, w * 0.44, h * 0.68);
                 cairo_line_to(cr, w * 0.72, h * 0.34);
                 cairo_stroke(cr);
             });
         }},
        {"CrossInDisc", {19, 19},
         [](cairo_t* cr, double w, double h) {
             // strokeLines already ends with a stroke, so the callback needs no stroke of its own.
             discWithCutOut(cr, w, h, 1.8, [&] {
                 strokeLines(cr, w, h, {{{0.33, 0.33}, {0.67, 0.67}}, {{0.67, 0.33}, {0.33, 0.67}}});
             });
         }},
        {"Ring", {22, 22},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 1.5);
             // The radius is 10 and half the stroke adds 0.75, so the outer edge is at 10.75,
             // close to the 10.5 of the filled disc of the same size. The two states can then
             // replace each other with hardly a change in size.
             circle(cr, w / 2, h / 2, w / 2 - 1);
             cairo_stroke(cr);
         }},
        {"InfoInRing", {22, 22},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 1.5);
             circle(cr, w / 2, h / 2, w / 2 - 1);
             cairo_stroke(cr);
             circle(cr, w / 2, h * 0.3, 1.3);
             cairo_fill(cr);
             // The stem is wider than the ring. Its round cap starts at 0.45 * 22 - 1 = 8.9 and
             // the dot ends at 6.6 + 1.3 = 7.9, which leaves one point between them.
             strokeWidth(cr, 2);
             cairo_move_to(cr, w / 2, h * 0.45);
             cairo_line_to(cr, w / 2, h * 0.74);
             cairo_stroke(cr);
         }},
        {"Star", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // The centre lies a little below the middle because a five-pointed star reaches the
             // full radius upwards but only about 0.81 of it downwards. With a radius of 13.16
             // about y = 15.12 it spans roughly 2 to 25.8, nearly even margins in 28.
             const double cx = w / 2, cy = h * 0.54, outer = w * 0.47, inner = outer * 0.42;
             for (int i = 0; i < 10; ++i) {
                 // Ten corners, 36 degrees apart, beginning straight up at -90. Even ones lie on
                 // the outer radius and odd ones on the inner, so changing the start angle turns
                 // the star.
                 const double angle = -kPi / 2 + i * kPi / 5;
                 const double r = i % 2 ? inner : outer;
                 (i ? cairo_line_to : cairo_move_to)(cr, cx + r * std::cos(angle), cy + r * std::sin(angle));
             }
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"Clock", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 1.8);
             circle(cr, w / 2, h / 2, w / 2 - 1.5);
             cairo_stroke(cr);
             // Both hands are one line through the centre, which gives them a round join where
             // they meet.
             strokeLines(cr, w, h, {{{0.5, 0.22}, {0.5, 0.5}, {0.7, 0.62}}});
         }},
        {"PersonInRing", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 1.8);
             circle(cr, w / 2, h / 2, w / 2 - 1.5);
             cairo_stroke(cr);
             circle(cr, w / 2, h * 0.38, w * 0.16);
             cairo_fill(cr);
             cairo_new_sub_path(cr);
             // Angles grow clockwise on screen since y points down, so an arc from pi to 2 pi is
             // the upper half of a circle: the shoulders. Closing it gives a flat base whose
             // corners lie about 13.1 from the middle, on the ring's stroke (11.6 to 13.4), so
             // they don't stick out.
             cairo_arc(cr, w / 2, h * 0.86, w * 0.3, kPi, 2 * kPi);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"ThreeDots", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // The dots are separate sub-paths, so one fill paints all three.
             for (double x : {0.2, 0.5, 0.8}) circle(cr, w * x, h / 2, 2.6);
             cairo_fill(cr);
         }},
        {"Magnifier", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 2.2);
             circle(cr, w * 0.42, h * 0.42, w * 0.28);
             cairo_stroke(cr);
             // The handle begins at 0.63, just beyond the lens's centre line, which crosses the
             // diagonal at about 0.42 + 0.28 * 0.707 = 0.618. The lens's own stroke covers the
             // joint.
             strokeLines(cr, w, h, {{{0.63, 0.63}, {0.9, 0.9}}});
         }},
        {"OpenBook", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 1.8);
             cairo_move_to(cr, w / 2, h * 0.25);
             cairo_curve_to(cr, w * 0.35, h * 0.15, w * 0.15, h * 0.18, w * 0.06, h * 0.22);
             cairo_line_to(cr, w * 0.06, h * 0.84);
             cairo_curve_to(cr, w * 0.15, h * 0.8, w * 0.35, h * 0.78, w / 2, h * 0.88);
             cairo_curve_to(cr, w * 0.65, h * 0.78, w * 0.85, h * 0.8, w * 0.94, h * 0.84);
             cairo_line_to(cr, w * 0.94, h * 0.22);
             cairo_curve_to(cr, w * 0.85, h * 0.18, w * 0.65, h * 0.15, w / 2, h * 0.25);
             // The outline has just returned to the top of the spine, so this line goes on from
             // there down the middle, and one stroke draws cover and spine together.
             cairo_line_to(cr, w / 2, h * 0.88);
             cairo_stroke(cr);
         }},
        {"DownArrowInRing", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 1.8);
             circle(cr, w / 2, h / 2, w / 2 - 1.5);
             cairo_stroke(cr);
             // The shaft and the head share the point (0.5, 0.72). Move both if the tip moves.
             strokeLines(cr, w, h, {{{0.5, 0.24}, {0.5, 0.72}}, {{0.32, 0.54}, {0.5, 0.72}, {0.68, 0.54}}});
         }},
        {"BulletList", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // The dots use the same three heights as the lines below and are filled before the
             // stroke, so they stay solid.
             for (double y : {0.25, 0.5, 0.75}) circle(cr, w * 0.12, h * y, 2);
             cairo_fill(cr);
             strokeWidth(cr, 2);
             strokeLines(cr, w, h, {{{0.3, 0.25}, {0.92, 0.25}}, {{0.3, 0.5}, {0.92, 0.5}}, {{0.3, 0.75}, {0.92, 0.75}}});
         }},
        {"Gear", {28, 28},
         [](cairo_t* cr, double w, double h) {
             const double cx = w / 2, cy = h / 2;
             // Sixteen corners, 22.5 degrees apart, alternate between 0.47 w and 0.36 w and make
             // eight teeth.
             for (int i = 0; i < 16; ++i) {
                 const double angle = i * kPi / 8;
                 const double r = i % 2 ? w * 0.36 : w * 0.47;
                 (i ? cairo_line_to : cairo_move_to)(cr, cx + r * std::cos(angle), cy + r * std::sin(angle));
             }
             cairo_close_path(cr);
             circle(cr, cx, cy, w * 0.17);
             // The hole is a second sub-path running the same way round as the teeth, so cairo's
             // default winding rule would fill it. Under even-odd a point inside both outlines
             // counts as outside. The rule stays set in the context, which does no harm here
             // because this is the glyph's last fill.
             cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
             cairo_fill(cr);
         }},
        {"Photo", {28, 22},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 1.6);
             // The frame is 1 in from the edge and half its stroke is 0.8, so it stays 0.2 inside
             // the bitmap.
             UXCairoAddRoundedRect(cr, 1, 1, w - 2, h - 2, 3);
             cairo_stroke(cr);
             circle(cr, w * 0.32, h * 0.34, 2.4);
             cairo_fill(cr);
             cairo_move_to(cr, 3, h - 3);
             cairo_line_to(cr, w * 0.42, h * 0.5);
             cairo_line_to(cr, w * 0.62, h * 0.7);
             cairo_line_to(cr, w * 0.76, h * 0.56);
             cairo_line_to(cr, w - 3, h - 3);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"Watch", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 1.8);
             cairo_rectangle(cr, w * 0.32, 1, w * 0.36, h - 2);
             cairo_fill(cr);
             UXCairoAddRoundedRect(cr, w * 0.2, h * 0.2, w * 0.6, h * 0.6, 5);
             cairo_fill(cr);
             // The strap and case have to be filled before this, as the face is cut through both
             // of them.
             cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
             UXCairoAddRoundedRect(cr, w * 0.27, h * 0.27, w * 0.46, h * 0.46, 3.5);
             cairo_fill(cr);
             // Back to painting before the crown is added at the right; under CLEAR it would leave
             // no mark.
             cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
             cairo_rectangle(cr, w * 0.8, h * 0.4, w * 0.06, h * 0.12);
             cairo_fill(cr);
         }},
        // A phone seen from the front: its body, the screen cleared out of it, a speaker slit above.
        {"HandheldPhone", {28, 28},
         [](cairo_t* cr, double w, double h) {
             UXCairoAddRoundedRect(cr, w * 0.28, h * 0.06, w * 0.44, h * 0.88, 4);
             cairo_fill(cr);
             // Stays in force for the screen, the speaker slit and the round button below it, so
             // all three are holes in the body.
             cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
             UXCairoAddRoundedRect(cr, w * 0.33, h * 0.18, w * 0.34, h * 0.64, 1.5);
             cairo_fill(cr);
             strokeWidth(cr, 1.2);
             strokeLines(cr, w, h, {{{0.45, 0.12}, {0.55, 0.12}}});
             circle(cr, w / 2, h * 0.88, w * 0.035);
             cairo_fill(cr);
             cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
         }},
        // The short-range radio's rune: a stem with two arrow-heads folded back on its right.
        {"BluetoothRune", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 2.2);
             // The whole rune is one line of six points that crosses itself, which keeps the stem
             // and both folds connected with round joins.
             strokeLines(cr, w, h, {{{0.3, 0.3}, {0.7, 0.68}, {0.5, 0.88}, {0.5, 0.12}, {0.7, 0.32}, {0.3, 0.7}}});
         }},
        {"FourSquares", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // The squares cover 0.08 to 0.46 and 0.54 to 0.92 in both directions, which leaves a
             // gap of 0.08 * 28 = 2.24 points between them.
             for (double x : {0.08, 0.54})
                 for (double y : {0.08, 0.54}) UXCairoAddRoundedRect(cr, w * x, h * y, w * 0.38, h * 0.38, 3);
             cairo_fill(cr);
         }},
        {"Heart", {28, 28}, [](cairo_t* cr, double w, double h) { heart(cr, 0, 0, w, h); }},
        // The heart-rate warnings: the heart with an arrow beside it saying which way the rate is off.
        {"HeartWithDownArrow", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // The heart's box ends at 0.72 * 28 = 20.16 and the arrow head begins at 0.76 * 28
             // less half its stroke, 20.18, so the two never touch. A wider heart or a thicker
             // arrow would close that gap.
             heart(cr, 0, h * 0.1, w * 0.72, h * 0.8);
             strokeWidth(cr, 2.2);
             strokeLines(cr, w, h, {{{0.87, 0.2}, {0.87, 0.8}}, {{0.76, 0.66}, {0.87, 0.8}, {0.98, 0.66}}});
         }},
        {"HeartWithUpArrow", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // The same heart box as in the down arrow glyph, so only the arrow changes when one
             // replaces the other.
             heart(cr, 0, h * 0.1, w * 0.72, h * 0.8);
             strokeWidth(cr, 2.2);
             strokeLines(cr, w, h, {{{0.87, 0.8}, {0.87, 0.2}}, {{0.76, 0.34}, {0.87, 0.2}, {0.98, 0.34}}});
         }},
        {"PersonCard", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 1.8);
             UXCairoAddRoundedRect(cr, 1.5, h * 0.18, w - 3, h * 0.64, 3);
             cairo_stroke(cr);
             circle(cr, w * 0.3, h * 0.42, w * 0.08);
             cairo_fill(cr);
             cairo_new_sub_path(cr);
             cairo_arc(cr, w * 0.3, h * 0.7, w * 0.14, kPi, 2 * kPi);
             cairo_close_path(cr);
             cairo_fill(cr);
             // These lines still use the 1.8 width set for the card's frame, as the fills in
             // between leave it alone.
             strokeLines(cr, w, h, {{{0.52, 0.4}, {0.82, 0.4}}, {{0.52, 0.55}, {0.82, 0.55}}});
         }},
        {"ThreeRings", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 2.2);
             // The radii are 0.14 w = 3.92 points apart, which leaves 1.72 points clear between
             // strokes of 2.2. Each ring is stroked on its own, so the path is empty again for the
             // next.
             for (double r : {0.44, 0.3, 0.16}) {
                 circle(cr, w / 2, h / 2, w * r);
                 cairo_stroke(cr);
             }
         }},
        {"RunningFigure", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 2.4);
             circle(cr, w * 0.6, h * 0.14, w * 0.1);
             cairo_fill(cr);
             // Four lines: the body, the two arms as one line through the shoulders, and the two
             // legs. The body and both legs share the hip at (0.44, 0.56), which has to move in
             // all three.
             strokeLines(cr, w, h,
                         {{{0.53, 0.3}, {0.44, 0.56}},
                          {{0.28, 0.4}, {0.5, 0.33}, {0.72, 0.46}},
                          {{0.44, 0.56}, {0.63, 0.72}, {0.57, 0.93}},
                          {{0.44, 0.56}, {0.31, 0.76}, {0.13, 0.8}}});
         }},
        {"Rosette", {28, 28},
         [](cairo_t* cr, double w, double h) {
             cairo_move_to(cr, w * 0.34, h * 0.5);
             cairo_line_to(cr, w * 0.24, h * 0.95);
             cairo_line_to(cr, w * 0.4, h * 0.86);
             cairo_line_to(cr, w * 0.5, h * 0.98);
             cairo_line_to(cr, w * 0.6, h * 0.86);
             cairo_line_to(cr, w * 0.76, h * 0.95);
             cairo_line_to(cr, w * 0.66, h * 0.5);
             cairo_close_path(cr);
             cairo_fill(cr);
             // Painted over the ribbon's upper edge at 0.5 h, which lies well inside the disc; the
             // disc reaches down to 0.38 + 0.32 = 0.7.
             circle(cr, w / 2, h * 0.38, w * 0.32);
             cairo_fill(cr);
         }},
        {"TwoPeople", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // The pairs are a place across and a scale, not a radius. The person at 0.66 is drawn
             // at nine tenths, so it looks further back; both are the same solid colour and merge
             // where their shoulders overlap.
             for (const auto& [x, r] : {std::pair{0.66, 0.9}, std::pair{0.36, 1.0}}) {
                 circle(cr, w * x, h * 0.3, w * 0.13 * r);
                 cairo_fill(cr);
                 cairo_new_sub_path(cr);
                 cairo_arc(cr, w * x, h * 0.86, w * 0.27 * r, kPi, 2 * kPi);
                 cairo_close_path(cr);
                 cairo_fill(cr);
             }
         }},
        {"StackedTrays", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 1.8);
             for (double y : {0.2, 0.45, 0.7}) {
                 UXCairoAddRoundedRect(cr, w * 0.1, h * y, w * 0.8, h * 0.18, 2.5);
                 cairo_stroke(cr);
             }
         }},
        {"Keypad", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // Three rows of three, then a single dot below the middle column, all filled
             // together.
             for (double y : {0.12, 0.37, 0.62})
                 for (double x : {0.2, 0.5, 0.8}) circle(cr, w * x, h * y, w * 0.085);
             circle(cr, w * 0.5, h * 0.88, w * 0.085);
             cairo_fill(cr);
         }},
        {"RightArrow", {20, 20},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 2.6);
             strokeLines(cr, w, h, {{{0.12, 0.5}, {0.86, 0.5}}, {{0.55, 0.2}, {0.86, 0.5}, {0.55, 0.8}}});
         }},
        {"LeftArrow", {20, 20},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 2.6);
             // The right arrow with every x turned into 1 - x: 0.12 becomes 0.88 and 0.86 becomes
             // 0.14.
             strokeLines(cr, w, h, {{{0.88, 0.5}, {0.14, 0.5}}, {{0.45, 0.2}, {0.14, 0.5}, {0.45, 0.8}}});
         }},
        {"TapeReels", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 2.2);
             circle(cr, w * 0.25, h / 2, w * 0.17);
             circle(cr, w * 0.75, h / 2, w * 0.17);
             cairo_stroke(cr);
             // At 0.67 the line touches the bottom of both reels, whose centres are at 0.5 with a
             // radius of 0.17 in this square box.
             strokeLines(cr, w, h, {{{0.25, 0.67}, {0.75, 0.67}}});
         }},
        // The car screen's in-call buttons' own glyphs (hold, merging, splitting and swapping calls).
        {"PauseBars", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // The bars cover 0.24 to 0.42 and 0.58 to 0.76, so the pair is centred in the box.
             UXCairoAddRoundedRect(cr, w * 0.24, h * 0.14, w * 0.18, h * 0.72, w * 0.06);
             UXCairoAddRoundedRect(cr, w * 0.58, h * 0.14, w * 0.18, h * 0.72, w * 0.06);
             cairo_fill(cr);
         }},
        {"MergingArrows", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // Two paths from the lower corners meet and go on up as one.
             strokeWidth(cr, 2.4);
             strokeLines(cr, w, h,
                         {{{0.18, 0.92}, {0.18, 0.78}, {0.5, 0.5}, {0.82, 0.78}, {0.82, 0.92}},
                          {{0.5, 0.5}, {0.5, 0.1}},
                          {{0.3, 0.3}, {0.5, 0.1}, {0.7, 0.3}}});
         }},
        {"SplittingArrows", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // One path from below parts into two, each on to an upper corner.
             strokeWidth(cr, 2.4);
             strokeLines(cr, w, h,
                         {{{0.5, 0.92}, {0.5, 0.56}},
                          {{0.18, 0.14}, {0.5, 0.56}, {0.82, 0.14}},
                          {{0.18, 0.38}, {0.18, 0.14}, {0.42, 0.14}},
                          {{0.58, 0.14}, {0.82, 0.14}, {0.82, 0.38}}});
         }},
        {"LeftAndRightArrows", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // One arrow to the right above one to the left.
             strokeWidth(cr, 2.4);
             strokeLines(cr, w, h,
                         {{{0.1, 0.3}, {0.86, 0.3}},
                          {{0.68, 0.12}, {0.86, 0.3}, {0.68, 0.48}},
                          {{0.9, 0.7}, {0.14, 0.7}},
                          {{0.32, 0.52}, {0.14, 0.7}, {0.32, 0.88}}});
         }},
        // The phone's in-call buttons' own glyphs (turning the camera round, a video call's effects).
        {"CameraWithTurningArrows", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // The body and the hump above it overlap between 0.26 h and 0.34 h. Both come from
             // the same helper and so run the same way round, which lets the default winding rule
             // fill them as one shape.
             UXCairoAddRoundedRect(cr, w * 0.04, h * 0.26, w * 0.92, h * 0.62, w * 0.12);
             UXCairoAddRoundedRect(cr, w * 0.34, h * 0.14, w * 0.32, h * 0.2, w * 0.06);
             cairo_fill(cr);
             // Cut out of the body: two bows round its middle, each ending in an arrowhead along its way.
             cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
             // The height 0.57 is the middle of the body, 0.26 + 0.62 / 2, and not of the whole
             // glyph, which also holds the hump.
             const double cx = w / 2, cy = h * 0.57, r = w * 0.2, head = w * 0.09;
             strokeWidth(cr, 1.8);
             // The starts are half a turn apart, so the second arrow is the first turned by 180
             // degrees. Each bow covers 0.72 pi, about 130 degrees, and leaves about 50 for the
             // arrowhead before the next bow begins.
             for (const double start : {kPi * 1.1, kPi * 0.1}) {
                 const double end = start + kPi * 0.72;
                 cairo_new_sub_path(cr);
                 cairo_arc(cr, cx, cy, r, start, end);
                 cairo_stroke(cr);
                 // At the bow's end: forward along its turn, and out and in across it.
                 const double px = cx + r * std::cos(end), py = cy + r * std::sin(end);
                 // (tx, ty) is the unit direction in which the arc was travelling at its end, and
                 // (nx, ny) points straight out from the centre. Reversing the arc would mean
                 // changing the sign of the first pair.
                 const double tx = -std::sin(end), ty = std::cos(end), nx = std::cos(end), ny = std::sin(end);
                 // The tip lies one head length ahead of the bow's end (2.52 points here). The two
                 // back corners lie as far out and in, and 0.3 of that length behind, so the head
                 // overlaps the bow and leaves no seam.
                 cairo_move_to(cr, px + tx * head, py + ty * head);
                 cairo_line_to(cr, px + nx * head - tx * head * 0.3, py + ny * head - ty * head * 0.3);
                 cairo_line_to(cr, px - nx * head - tx * head * 0.3, py - ny * head - ty * head * 0.3);
                 cairo_close_path(cr);
                 cairo_fill(cr);
             }
             cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
         }},
        {"Sparkles", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // A large four-pointed star low at the left, a small one high at the right.
             auto star = [cr](double cx, double cy, double r) {
                 // Both control points of each side sit at the same spot near the centre, which
                 // pulls the side inwards and makes the points thin. A larger share than 0.16
                 // gives a fatter star.
                 const double pinch = r * 0.16;
                 cairo_move_to(cr, cx, cy - r);
                 cairo_curve_to(cr, cx + pinch, cy - pinch, cx + pinch, cy - pinch, cx + r, cy);
                 cairo_curve_to(cr, cx + pinch, cy + pinch, cx + pinch, cy + pinch, cx, cy + r);
                 cairo_curve_to(cr, cx - pinch, cy + pinch, cx - pinch, cy + pinch, cx - r, cy);
                 cairo_curve_to(cr, cx - pinch, cy - pinch, cx - pinch, cy - pinch, cx, cy - r);
                 cairo_close_path(cr);
             };
             // The star function adds only a path, so the two stars are filled together.
             star(w * 0.4, h * 0.6, w * 0.38);
             star(w * 0.78, h * 0.22, w * 0.2);
             cairo_fill(cr);
         }},
        // The glyphs of the settings rows' and health categories' artwork (drawn white on their colour).
        {"Bell", {28, 28},
         [](cairo_t* cr, double w, double h) {
             cairo_move_to(cr, w * 0.5, h * 0.1);
             cairo_curve_to(cr, w * 0.3, h * 0.1, w * 0.22, h * 0.27, w * 0.22, h * 0.45);
             cairo_line_to(cr, w * 0.22, h * 0.62);
             cairo_line_to(cr, w * 0.1, h * 0.76);
             cairo_line_to(cr, w * 0.9, h * 0.76);
             cairo_line_to(cr, w * 0.78, h * 0.62);
             cairo_line_to(cr, w * 0.78, h * 0.45);
             cairo_curve_to(cr, w * 0.78, h * 0.27, w * 0.7, h * 0.1, w * 0.5, h * 0.1);
             cairo_close_path(cr);
             // The clapper's top is at 0.85 - 0.09 = 0.76, exactly on the bell's lower edge, so it
             // hangs from it.
             circle(cr, w * 0.5, h * 0.85, w * 0.09);
             cairo_fill(cr);
         }},
        {"Sun", {28, 28},
         [](cairo_t* cr, double w, double h) {
             circle(cr, w / 2, h / 2, w * 0.2);
             cairo_fill(cr);
             strokeWidth(cr, 2.2);
             // Eight rays, 45 degrees apart. With round caps they reach from about 7.6 to 13.4
             // points from the centre, clear of the disc (radius 5.6) and inside the 14 point half
             // width.
             for (int i = 0; i < 8; ++i) {
                 const double angle = i * kPi / 4;
                 cairo_move_to(cr, w / 2 + w * 0.31 * std::cos(angle), h / 2 + h * 0.31 * std::sin(angle));
                 cairo_line_to(cr, w / 2 + w * 0.44 * std::cos(angle), h / 2 + h * 0.44 * std::sin(angle));
             }
             cairo_stroke(cr);
         }},
        {"Moon", {28, 28},
         [](cairo_t* cr, double w, double h) {
             circle(cr, w * 0.46, h * 0.54, w * 0.38);
             cairo_fill(cr);
             // The crescent is what remains of the first disc after a second one, further up and
             // to the right, has been removed from it.
             cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
             circle(cr, w * 0.7, h * 0.34, w * 0.32);
             cairo_fill(cr);
             cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
         }},
        {"SpeakerWaves", {28, 28},
         [](cairo_t* cr, double w, double h) {
             cairo_move_to(cr, w * 0.08, h * 0.37);
             cairo_line_to(cr, w * 0.26, h * 0.37);
             cairo_line_to(cr, w * 0.5, h * 0.16);
             cairo_line_to(cr, w * 0.5, h * 0.84);
             cairo_line_to(cr, w * 0.26, h * 0.63);
             cairo_line_to(cr, w * 0.08, h * 0.63);
             cairo_close_path(cr);
             cairo_fill(cr);
             strokeWidth(cr, 2);
             for (double r : {0.17, 0.32}) {
                 // Without a new sub-path the second wave would be joined to the end of the first
                 // by a line.
                 cairo_new_sub_path(cr);
                 cairo_arc(cr, w * 0.54, h / 2, w * r, -kPi / 3.2, kPi / 3.2);
             }
             cairo_stroke(cr);
         }},
        {"Airplane", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // Nose up and to the right.
             cairo_translate(cr, w / 2, h / 2);
             // Together with the moves before and after it, this turns the drawing about the
             // glyph's middle, not its corner. The plane below is laid out pointing straight up;
             // with y down, a positive 45 degrees swings the nose to the right. The turn applies
             // to everything drawn after it in this glyph.
             cairo_rotate(cr, kPi / 4);
             cairo_translate(cr, -w / 2, -h / 2);
             UXCairoAddRoundedRect(cr, w * 0.44, h * 0.04, w * 0.12, h * 0.88, w * 0.06);
             cairo_move_to(cr, w * 0.5, h * 0.34);
             cairo_line_to(cr, w * 0.94, h * 0.58);
             cairo_line_to(cr, w * 0.94, h * 0.66);
             cairo_line_to(cr, w * 0.5, h * 0.56);
             cairo_line_to(cr, w * 0.06, h * 0.66);
             cairo_line_to(cr, w * 0.06, h * 0.58);
             cairo_close_path(cr);
             cairo_move_to(cr, w * 0.5, h * 0.76);
             cairo_line_to(cr, w * 0.72, h * 0.88);
             cairo_line_to(cr, w * 0.72, h * 0.94);
             cairo_line_to(cr, w * 0.5, h * 0.89);
             cairo_line_to(cr, w * 0.28, h * 0.94);
             cairo_line_to(cr, w * 0.28, h * 0.88);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"RaisedHand", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 3.2);
             // The fingers end between 0.48 h and 0.52 h, inside the palm that starts at 0.44 h,
             // so the palm painted next hides their lower ends. The thumb starts on the palm's
             // left edge.
             strokeLines(cr, w, h,
                         {{{0.33, 0.5}, {0.33, 0.2}}, {{0.46, 0.48}, {0.46, 0.12}}, {{0.59, 0.48}, {0.59, 0.15}},
                          {{0.72, 0.52}, {0.72, 0.26}}, {{0.27, 0.7}, {0.14, 0.5}}});
             UXCairoAddRoundedRect(cr, w * 0.27, h * 0.44, w * 0.51, h * 0.48, w * 0.17);
             cairo_fill(cr);
         }},
        {"AntennaWaves", {28, 28},
         [](cairo_t* cr, double w, double h) {
             circle(cr, w / 2, h * 0.4, w * 0.08);
             cairo_fill(cr);
             strokeWidth(cr, 2.2);
             strokeLines(cr, w, h, {{{0.5, 0.42}, {0.5, 0.92}}});
             for (double r : {0.2, 0.34})
                 for (double middle : {0.0, kPi}) {
                     cairo_new_sub_path(cr);
                     cairo_arc(cr, w / 2, h * 0.4, w * r, middle - kPi / 4, middle + kPi / 4);
                 }
             cairo_stroke(cr);
         }},
        {"ChainLink", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // The origin stays at the glyph's middle from here on, which is why the links have
             // negative coordinates.
             cairo_translate(cr, w / 2, h / 2);
             cairo_rotate(cr, -kPi / 4);
             strokeWidth(cr, 2.6);
             // The links run from -0.44 to 0.06 and from -0.06 to 0.44, so they overlap by 0.12 w
             // about the middle. The corner radius is half the height, which rounds their ends
             // fully.
             UXCairoAddRoundedRect(cr, -w * 0.44, -h * 0.12, w * 0.5, h * 0.24, h * 0.12);
             UXCairoAddRoundedRect(cr, -w * 0.06, -h * 0.12, w * 0.5, h * 0.24, h * 0.12);
             cairo_stroke(cr);
         }},
        {"Padlock", {28, 28},
         [](cairo_t* cr, double w, double h) {
             UXCairoAddRoundedRect(cr, w * 0.2, h * 0.45, w * 0.6, h * 0.46, 3);
             cairo_fill(cr);
             strokeWidth(cr, 2.6);
             cairo_move_to(cr, w * 0.32, h * 0.47);
             cairo_line_to(cr, w * 0.32, h * 0.3);
             // The arc starts at 0.5 - 0.18 = 0.32 w and ends at 0.68 w, the places of the two
             // legs, so the shackle is one unbroken line. The legs end at 0.47 h, a little below
             // the body's top at 0.45 h. Change the radius and both legs together.
             cairo_arc(cr, w / 2, h * 0.3, w * 0.18, kPi, 2 * kPi);
             cairo_line_to(cr, w * 0.68, h * 0.47);
             cairo_stroke(cr);
         }},
        {"SosLetters", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // Drawn letters, so the glyph needs no font.
             const double top = h * 0.3, height = h * 0.4, width = w * 0.26;
             strokeWidth(cr, 2.2);
             // The same S is drawn twice. With a width of 0.26 w the letters cover 0.04 to 0.30
             // and 0.70 to 0.96; the O between them covers 0.37 to 0.63, so both gaps are 0.07 w.
             for (double left : {w * 0.04, w * 0.7}) {
                 cairo_move_to(cr, left + width * 0.95, top + height * 0.15);
                 cairo_curve_to(cr, left + width * 0.8, top - height * 0.05, left + width * 0.05, top - height * 0.02,
                                left + width * 0.05, top + height * 0.25);
                 cairo_curve_to(cr, left + width * 0.05, top + height * 0.5, left + width * 0.95, top + height * 0.45,
                                left + width * 0.95, top + height * 0.75);
                 cairo_curve_to(cr, left + width * 0.95, top + height * 1.02, left + width * 0.2, top + height * 1.05,
                                left + width * 0.05, top + height * 0.85);
             }
             cairo_stroke(cr);
             ellipse(cr, w / 2, top + height / 2, width / 2, height / 2);
             cairo_stroke(cr);
         }},
        {"Palette", {28, 28},
         [](cairo_t* cr, double w, double h) {
             circle(cr, w / 2, h / 2, w * 0.43);
             cairo_fill(cr);
             cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
             // The four small wells and the larger thumb hole are collected as separate circles
             // and cut out of the disc with one fill.
             for (const auto& [x, y] : {std::pair{0.3, 0.38}, std::pair{0.48, 0.24}, std::pair{0.68, 0.32}, std::pair{0.3, 0.6}})
                 circle(cr, w * x, h * y, w * 0.075);
             circle(cr, w * 0.66, h * 0.68, w * 0.11);
             cairo_fill(cr);
             cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
         }},
        {"NineDots", {28, 28},
         [](cairo_t* cr, double w, double h) {
             for (double y : {0.2, 0.5, 0.8})
                 for (double x : {0.2, 0.5, 0.8}) circle(cr, w * x, h * y, w * 0.11);
             cairo_fill(cr);
         }},
        {"OpenArmsFigure", {28, 28},
         [](cairo_t* cr, double w, double h) {
             circle(cr, w / 2, h * 0.15, w * 0.1);
             cairo_fill(cr);
             strokeWidth(cr, 2.6);
             // The arms are one line across; the trunk and both legs share the hip at (0.5, 0.6).
             strokeLines(cr, w, h,
                         {{{0.12, 0.34}, {0.88, 0.34}}, {{0.5, 0.34}, {0.5, 0.6}}, {{0.5, 0.6}, {0.34, 0.92}}, {{0.5, 0.6}, {0.66, 0.92}}});
         }},
        {"Calendar", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 2);
             UXCairoAddRoundedRect(cr, w * 0.1, h * 0.18, w * 0.8, h * 0.72, 3);
             cairo_stroke(cr);
             // Fills the top of the frame as a header band. The two binding marks stroked next
             // start above the frame and run down into it.
             cairo_rectangle(cr, w * 0.1, h * 0.18, w * 0.8, h * 0.16);
             cairo_fill(cr);
             strokeLines(cr, w, h, {{{0.32, 0.08}, {0.32, 0.24}}, {{0.68, 0.08}, {0.68, 0.24}}});
             for (double y : {0.53, 0.73})
                 for (double x : {0.3, 0.5, 0.7}) circle(cr, w * x, h * y, w * 0.055);
             cairo_fill(cr);
         }},
        {"FourDotsInRing", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 2);
             circle(cr, w / 2, h / 2, w * 0.43);
             cairo_stroke(cr);
             for (const auto& [x, y] : {std::pair{0.34, 0.34}, std::pair{0.66, 0.34}, std::pair{0.34, 0.66}, std::pair{0.66, 0.66}})
                 circle(cr, w * x, h * y, w * 0.1);
             cairo_fill(cr);
         }},
        {"CardStack", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // The cards get narrower and thinner towards the top, with equal gaps of 0.04 h
             // between them: 0.20 to 0.24 and 0.34 to 0.38.
             UXCairoAddRoundedRect(cr, w * 0.1, h * 0.38, w * 0.8, h * 0.52, 3);
             UXCairoAddRoundedRect(cr, w * 0.18, h * 0.24, w * 0.64, h * 0.1, 1.5);
             UXCairoAddRoundedRect(cr, w * 0.27, h * 0.12, w * 0.46, h * 0.08, 1.5);
             cairo_fill(cr);
         }},
        {"PulseLine", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 2.4);
             strokeLines(cr, w, h,
                         {{{0.04, 0.55}, {0.28, 0.55}, {0.36, 0.34}, {0.46, 0.82}, {0.56, 0.18}, {0.64, 0.62}, {0.7, 0.55},
                           {0.96, 0.55}}});
         }},
        {"FoldedMap", {28, 28},
         [](cairo_t* cr, double w, double h) {
             cairo_move_to(cr, w * 0.06, h * 0.22);
             cairo_line_to(cr, w * 0.36, h * 0.12);
             cairo_line_to(cr, w * 0.64, h * 0.22);
             cairo_line_to(cr, w * 0.94, h * 0.12);
             cairo_line_to(cr, w * 0.94, h * 0.78);
             cairo_line_to(cr, w * 0.64, h * 0.88);
             cairo_line_to(cr, w * 0.36, h * 0.78);
             cairo_line_to(cr, w * 0.06, h * 0.88);
             cairo_close_path(cr);
             cairo_fill(cr);
             cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
             // Only the width is set, so the caps stay as the context had them, flat by cairo's
             // default. The cuts then end where their points say, near the map's edges.
             cairo_set_line_width(cr, 1.4);
             strokeLines(cr, w, h, {{{0.36, 0.14}, {0.36, 0.78}}, {{0.64, 0.22}, {0.64, 0.86}}});
             cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
         }},
        {"SpeechBubble", {28, 28},
         [](cairo_t* cr, double w, double h) {
             ellipse(cr, w / 2, h * 0.45, w * 0.44, h * 0.35);
             cairo_fill(cr);
             // The tail overlaps the bubble and is filled separately, so the direction of its
             // outline can't affect the result.
             cairo_move_to(cr, w * 0.2, h * 0.62);
             cairo_line_to(cr, w * 0.1, h * 0.9);
             cairo_line_to(cr, w * 0.42, h * 0.76);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"EighthNote", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // A negative turn lifts the right end, since y points down, and tilts the note's head
             // towards its stem.
             ellipse(cr, w * 0.36, h * 0.76, w * 0.16, h * 0.12, -0.4);
             cairo_fill(cr);
             strokeWidth(cr, 2.4);
             cairo_move_to(cr, w * 0.5, h * 0.74);
             cairo_line_to(cr, w * 0.5, h * 0.12);
             cairo_curve_to(cr, w * 0.62, h * 0.22, w * 0.82, h * 0.26, w * 0.78, h * 0.46);
             cairo_stroke(cr);
         }},
        {"Handset", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // A handset: a thick bow with an ear and a mouth piece at its ends.
             handset(cr, {w * 0.78, h * 0.22}, w * 0.56, kPi * 0.56, kPi * 0.94, w * 0.17, {kPi * 0.54, kPi * 0.96},
                     {-w * 0.14, -h * 0.13, w * 0.2, h * 0.26}, w * 0.07);
         }},
        {"HandsetArrowOut", {14, 14},
         [](cairo_t* cr, double w, double h) {
             // A small handset with an arrow leaving it to the upper right: a call made.
             handset(cr, {w * 0.62, h * 0.38}, w * 0.46, kPi * 0.56, kPi * 0.94, w * 0.16, {kPi * 0.54, kPi * 0.96},
                     {-w * 0.12, -h * 0.11, w * 0.17, h * 0.22}, w * 0.06);
             // The width is a part of w here because this glyph is only 14 points wide: w * 0.1
             // gives 1.4.
             strokeWidth(cr, w * 0.1);
             strokeLines(cr, w, h, {{{0.58, 0.42}, {0.92, 0.08}}, {{0.62, 0.08}, {0.92, 0.08}, {0.92, 0.38}}});
         }},
        {"HandsetLaidDown", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // The handset laid down, as on an end-call button: the bow arched over its two pieces.
             handset(cr, {w * 0.5, h * 0.93}, w * 0.54, kPi * 1.27, kPi * 1.73, w * 0.16, {kPi * 1.23, kPi * 1.77},
                     {-w * 0.06, -h * 0.12, w * 0.2, h * 0.24}, w * 0.07);
         }},
        {"RisingLineChart", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 1.8);
             strokeLines(cr, w, h, {{{0.1, 0.1}, {0.1, 0.9}, {0.92, 0.9}}});
             // The chart line is thicker than the axes so that it stands out from them.
             strokeWidth(cr, 2.4);
             strokeLines(cr, w, h, {{{0.2, 0.72}, {0.4, 0.5}, {0.56, 0.62}, {0.88, 0.24}}});
         }},
        {"Radio", {28, 28},
         [](cairo_t* cr, double w, double h) {
             UXCairoAddRoundedRect(cr, w * 0.26, h * 0.3, w * 0.48, h * 0.64, 4);
             cairo_fill(cr);
             strokeWidth(cr, 2.4);
             strokeLines(cr, w, h, {{{0.36, 0.3}, {0.36, 0.06}}});
             cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
             // The round caps set for the antenna still apply and lengthen each slot by 0.8 points
             // at both ends. The slots stay inside the body, which starts at 7.28 while they start
             // at 9.56.
             cairo_set_line_width(cr, 1.6);
             strokeLines(cr, w, h, {{{0.37, 0.48}, {0.63, 0.48}}, {{0.37, 0.6}, {0.63, 0.6}}, {{0.37, 0.72}, {0.63, 0.72}}});
             cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
         }},
        {"SunBehindCloud", {28, 28},
         [](cairo_t* cr, double w, double h) {
             circle(cr, w * 0.64, h * 0.36, w * 0.17);
             cairo_fill(cr);
             strokeWidth(cr, 1.8);
             for (int i = 0; i < 8; ++i) {
                 const double angle = i * kPi / 4;
                 cairo_move_to(cr, w * 0.64 + w * 0.24 * std::cos(angle), h * 0.36 + h * 0.24 * std::sin(angle));
                 cairo_line_to(cr, w * 0.64 + w * 0.31 * std::cos(angle), h * 0.36 + h * 0.31 * std::sin(angle));
             }
             cairo_stroke(cr);
             // Adds the cloud's outline without painting it. It is needed twice, because the
             // stroke that clears around it also uses up the path.
             auto cloud = [&] {
                 circle(cr, w * 0.3, h * 0.66, w * 0.16);
                 circle(cr, w * 0.48, h * 0.56, w * 0.2);
                 circle(cr, w * 0.68, h * 0.68, w * 0.14);
                 UXCairoAddRoundedRect(cr, w * 0.14, h * 0.62, w * 0.68, h * 0.2, h * 0.1);
             };
             cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
             cloud();
             // A cleared stroke of 3 removes 1.5 points on either side of every outline. The fill
             // that follows covers the inner part again, so what remains is a 1.5 point gap
             // between the cloud and the sun behind it.
             cairo_set_line_width(cr, 3);
             cairo_stroke(cr);
             cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
             cloud();
             cairo_fill(cr);
         }},
        {"Flower", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 1.8);
             for (int i = 0; i < 6; ++i) {
                 const double angle = i * kPi / 3;
                 // The circles' radius (0.2 w) is slightly more than their distance from the
                 // middle (0.19 w), so all six pass just beyond it and their lines cross there.
                 circle(cr, w / 2 + w * 0.19 * std::cos(angle), h / 2 + h * 0.19 * std::sin(angle), w * 0.2);
             }
             cairo_stroke(cr);
         }},
        {"Flame", {28, 28},
         [](cairo_t* cr, double w, double h) {
             cairo_move_to(cr, w * 0.5, h * 0.06);
             cairo_curve_to(cr, w * 0.62, h * 0.3, w * 0.84, h * 0.42, w * 0.84, h * 0.62);
             cairo_curve_to(cr, w * 0.84, h * 0.82, w * 0.68, h * 0.94, w * 0.5, h * 0.94);
             cairo_curve_to(cr, w * 0.32, h * 0.94, w * 0.16, h * 0.82, w * 0.16, h * 0.62);
             cairo_curve_to(cr, w * 0.16, h * 0.46, w * 0.26, h * 0.36, w * 0.33, h * 0.27);
             // The curve before this ends on the small tongue's tip at (0.33, 0.27); this one
             // drops into the notch at (0.46, 0.48), and the next climbs back to the main tip.
             cairo_curve_to(cr, w * 0.35, h * 0.38, w * 0.4, h * 0.45, w * 0.46, h * 0.48);
             cairo_curve_to(cr, w * 0.46, h * 0.34, w * 0.43, h * 0.2, w * 0.5, h * 0.06);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"StandingFigure", {28, 28},
         [](cairo_t* cr, double w, double h) {
             circle(cr, w / 2, h * 0.13, w * 0.1);
             UXCairoAddRoundedRect(cr, w * 0.37, h * 0.27, w * 0.26, h * 0.36, w * 0.08);
             cairo_fill(cr);
             strokeWidth(cr, 2.4);
             strokeLines(cr, w, h, {{{0.33, 0.31}, {0.26, 0.58}}, {{0.67, 0.31}, {0.74, 0.58}}});
             strokeWidth(cr, 2.8);
             strokeLines(cr, w, h, {{{0.44, 0.6}, {0.44, 0.92}}, {{0.56, 0.6}, {0.56, 0.92}}});
         }},
        // Fall detection: a figure toppling backwards, its arms thrown up.
        {"FallingFigure", {28, 28},
         [](cairo_t* cr, double w, double h) {
             circle(cr, w * 0.76, h * 0.2, w * 0.1);
             cairo_fill(cr);
             strokeWidth(cr, 3.2);
             strokeLines(cr, w, h, {{{0.66, 0.34}, {0.42, 0.6}}});
             strokeWidth(cr, 2.4);
             // The body, arms and legs need separate strokes because each has its own width; a
             // stroke uses one width for its whole path.
             strokeLines(cr, w, h, {{{0.6, 0.4}, {0.86, 0.5}}, {{0.58, 0.42}, {0.5, 0.14}}});
             strokeWidth(cr, 2.8);
             strokeLines(cr, w, h, {{{0.42, 0.6}, {0.12, 0.64}}, {{0.42, 0.6}, {0.3, 0.9}}});
         }},
        {"DottedRing", {28, 28},
         [](cairo_t* cr, double w, double h) {
             for (int i = 0; i < 12; ++i) {
                 const double angle = -kPi / 2 + i * kPi / 6;
                 // The first of the twelve dots, straight up at -90 degrees, is nearly twice as
                 // large as the others, which follow clockwise 30 degrees apart.
                 circle(cr, w / 2 + w * 0.38 * std::cos(angle), h / 2 + h * 0.38 * std::sin(angle), w * (i ? 0.055 : 0.1));
             }
             cairo_fill(cr);
         }},
        {"Leaf", {28, 28},
         [](cairo_t* cr, double w, double h) {
             cairo_move_to(cr, w * 0.14, h * 0.86);
             cairo_curve_to(cr, w * 0.08, h * 0.4, w * 0.4, h * 0.1, w * 0.9, h * 0.1);
             cairo_curve_to(cr, w * 0.92, h * 0.6, w * 0.6, h * 0.92, w * 0.14, h * 0.86);
             cairo_close_path(cr);
             cairo_fill(cr);
             cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
             cairo_set_line_width(cr, 1.5);
             // The vein is cut along the leaf's long axis and stops short of both ends, so the two
             // halves stay joined.
             strokeLines(cr, w, h, {{{0.2, 0.8}, {0.72, 0.28}}});
             cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
         }},
        {"Lungs", {28, 28},
         [](cairo_t* cr, double w, double h) {
             for (double side : {-1.0, 1.0}) {
                 // Gives the left lung's position for side -1 and its mirror image for side 1: a
                 // part of 0.44 becomes 0.5 - 0.06 = 0.44 and 0.5 + 0.06 = 0.56. The halves don't
                 // overlap, so one fill serves for both even though they run in opposite
                 // directions.
                 auto x = [&](double part) { return w * (0.5 + side * (0.5 - part)); };
                 cairo_move_to(cr, x(0.44), h * 0.34);
                 cairo_curve_to(cr, x(0.3), h * 0.22, x(0.08), h * 0.5, x(0.08), h * 0.78);
                 cairo_curve_to(cr, x(0.08), h * 0.92, x(0.3), h * 0.92, x(0.44), h * 0.84);
                 cairo_close_path(cr);
             }
             cairo_fill(cr);
             strokeWidth(cr, 2.4);
             strokeLines(cr, w, h, {{{0.5, 0.06}, {0.5, 0.4}}, {{0.38, 0.5}, {0.5, 0.4}, {0.62, 0.5}}});
         }},
        {"TextPage", {28, 28},
         [](cairo_t* cr, double w, double h) {
             UXCairoAddRoundedRect(cr, w * 0.18, h * 0.06, w * 0.64, h * 0.88, 3);
             cairo_fill(cr);
             cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
             cairo_set_line_width(cr, 1.8);
             // The last line of text stops at 0.56 instead of 0.7, like the end of a paragraph.
             strokeLines(cr, w, h, {{{0.3, 0.26}, {0.7, 0.26}}, {{0.3, 0.42}, {0.7, 0.42}}, {{0.3, 0.58}, {0.7, 0.58}}, {{0.3, 0.74}, {0.56, 0.74}}});
             cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
         }},
        {"Microphone", {28, 28},
         [](cairo_t* cr, double w, double h) {
             UXCairoAddRoundedRect(cr, w * 0.36, h * 0.06, w * 0.28, h * 0.52, w * 0.14);
             cairo_fill(cr);
             strokeWidth(cr, 2);
             cairo_new_sub_path(cr);
             // From 0 to pi is the lower half of the circle with y down. Its lowest point is at
             // 0.42 + 0.26 = 0.68, exactly where the stand begins.
             cairo_arc(cr, w / 2, h * 0.42, w * 0.26, 0, kPi);
             cairo_stroke(cr);
             strokeLines(cr, w, h, {{{0.5, 0.68}, {0.5, 0.9}}, {{0.34, 0.9}, {0.66, 0.9}}});
         }},
        {"WatchWaves", {28, 28},
         [](cairo_t* cr, double w, double h) {
             cairo_rectangle(cr, w * 0.38, h * 0.1, w * 0.24, h * 0.8);
             UXCairoAddRoundedRect(cr, w * 0.3, h * 0.28, w * 0.4, h * 0.44, 4);
             cairo_fill(cr);
             cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
             UXCairoAddRoundedRect(cr, w * 0.36, h * 0.34, w * 0.28, h * 0.32, 2.5);
             cairo_fill(cr);
             cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
             strokeWidth(cr, 2);
             for (double r : {0.3, 0.44})
                 for (double middle : {0.0, kPi}) {
                     cairo_new_sub_path(cr);
                     cairo_arc(cr, w / 2, h / 2, w * r, middle - kPi / 6, middle + kPi / 6);
                 }
             cairo_stroke(cr);
         }},
        {"UpPointingTriangle", {14, 12},
         [](cairo_t* cr, double w, double h) {
             cairo_move_to(cr, w / 2, 0);
             cairo_line_to(cr, w, h);
             cairo_line_to(cr, 0, h);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        // An arrowhead pointing up and to the right with a notch at its tail, the mark of a place on a map.
        {"SlantedArrowhead", {14, 14},
         [](cairo_t* cr, double w, double h) { fillPolygon(cr, w, h, {{0.96, 0.04}, {0.56, 0.96}, {0.46, 0.54}, {0.04, 0.44}}); }},
        {"RightPointingTriangle", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 2);
             cairo_move_to(cr, w * 0.24, h * 0.12);
             cairo_line_to(cr, w * 0.24, h * 0.88);
             cairo_line_to(cr, w * 0.88, h * 0.5);
             cairo_close_path(cr);
             // Keeps the path so that the same outline can be stroked next. That stroke rounds the
             // corners and makes the triangle one point larger all round.
             cairo_fill_preserve(cr);
             cairo_stroke(cr);
         }},
    };
    return set;
}

// Draws one glyph in opaque black at the given scale and wraps it as an image whose size remains
// in points. Returns null when no bitmap could be made. It takes no lock; UXGlyphNamed calls it
// while holding the cache's mutex.
UXImageRef render(const Glyph& glyph, double scale)
{
    auto bitmap = UXCairoDrawBitmap(glyph.size, scale, [&glyph](cairo_t* cr) {
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        glyph.draw(cr, glyph.size.width, glyph.size.height);
    });
    if (!bitmap) return nullptr;
    return UXImage::imageWithRenderingMode(UXImage::imageWithBitmap(bitmap, {}, glyph.size), 2);
}

// The images drawn so far. The mutex guards the map and must be held for as long as a reference
// into it is in use.
struct Drawn {
    std::mutex mutex;
    // The key includes the scale, so a changed screen scale gives a newly drawn image instead of a
    // stretched old one. Nothing here removes entries, so the map grows with the number of name
    // and scale pairs asked for.
    std::map<std::pair<std::string, double>, UXImageRef> images;
};

}  // namespace

// Returns the glyph's image for the main screen, drawing it on first use and sharing it
// afterwards. An unknown name gives null.
UXImageRef UXGlyphNamed(const std::string& name)
{
    const Glyph* found = nullptr;
    for (const auto& glyph : glyphs())
        if (name == glyph.name) found = &glyph;
    // Checked before the cache is touched, so unknown names leave no entries behind.
    if (!found) return nullptr;
    const double scale = UXScreen::mainScreen()->scale();
    const auto drawn = KQShared<Drawn>::get([] { return std::make_shared<Drawn>(); });
    // Held through the drawing as well, so two threads asking for the same new glyph don't both
    // draw it. Others wait meanwhile, and the returned copy is made before the lock is released.
    std::lock_guard lock(drawn->mutex);
    auto& image = drawn->images[{name, scale}];
    // A failed drawing leaves the entry null and is tried again on the next call. A scale of zero
    // or less is drawn at 1, though it is still filed under the value the screen reported.
    if (!image) image = render(*found, scale > 0 ? scale : 1);
    return image;
}

// Paints the glyph in the given colour, as large as fits the box without distortion and centred in
// it. Returns false, with the context untouched, for an unknown name, a null context or an empty
// box. It uses no cache and takes no lock, so the context must not be in use elsewhere.
bool UXGlyphDrawInContext(const std::string& name, cairo_t* cr, GRRect box, double red, double green, double blue,
                          double alpha)
{
    const Glyph* found = nullptr;
    for (const auto& glyph : glyphs())
        if (name == glyph.name) found = &glyph;
    if (!found || !cr || box.isEmpty()) return false;
    // The smaller ratio wins, so the whole glyph fits. An 8 by 13 chevron in a 56 by 28 box gets
    // min(7, 2.15) = 2.15 and is drawn about 17.2 by 28.
    const double fit = std::min(box.width() / found->size.width, box.height() / found->size.height);
    cairo_save(cr);
    // Drawn apart first: a glyph may clear parts of itself, never what lies under it. The group is as large as the
    // clip, so it is held to the box (a point more for the smoothed edge).
    cairo_rectangle(cr, box.minX() - 1, box.minY() - 1, box.width() + 2, box.height() + 2);
    cairo_clip(cr);
    cairo_push_group(cr);
    // Half the fitted size is taken from the box's middle. For that chevron in a box at the
    // origin, this puts the left edge at 28 - 8.6 = 19.4 and the top at 0.
    cairo_translate(cr, box.midX() - found->size.width * fit / 2, box.midY() - found->size.height * fit / 2);
    cairo_scale(cr, fit, fit);
    // The colour doesn't matter here, as the mask uses the group's alpha alone; what counts is
    // that the source is opaque.
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    found->draw(cr, found->size.width, found->size.height);
    // Ending the group also restores the state saved when it was pushed, so the fit above and any
    // operator, fill rule or turn left by the glyph are gone. The pattern still lines up with the
    // box.
    cairo_pattern_t* shape = cairo_pop_group(cr);
    cairo_set_source_rgba(cr, red, green, blue, alpha);
    // Lays the colour through the finished shape once, so a translucent colour stays even where
    // the glyph's own strokes overlap.
    cairo_mask(cr, shape);
    // cairo_pop_group hands its caller a reference, which has to be released here.
    cairo_pattern_destroy(shape);
    cairo_restore(cr);
    return true;
}

// The names in table order, copied once on first use. The reference stays valid for the life of
// the program, until static objects are destroyed.
const std::vector<std::string>& UXGlyphNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& glyph : glyphs()) out.push_back(glyph.name);
        return out;
    }();
    return names;
}

namespace {
// What a tab bar item shows. The glyph must match a name in the glyph table exactly, or the item's
// image is null while its title still works.
struct SystemItem {
    const char* glyph;
    const char* title;
};
// The place in this list is the item number: 0 is "More", 4 is "Recents" and 11 is "Most Viewed".
// Inserting or reordering rows changes what existing numbers mean. Items may share a glyph, as the
// three with "Star" do.
constexpr SystemItem kSystemItems[] = {
    {"ThreeDots", "More"},    {"Star", "Favorites"},             {"Star", "Featured"},     {"Star", "Top Rated"},
    {"Clock", "Recents"},     {"PersonInRing", "Contacts"},      {"Clock", "History"},     {"OpenBook", "Bookmarks"},
    {"Magnifier", "Search"},  {"DownArrowInRing", "Downloads"},  {"Clock", "Most Recent"}, {"BulletList", "Most Viewed"},
};
}  // namespace

// Numbers outside the table give null, the same answer as for an unknown glyph name.
UXImageRef UXTabBarSystemItemImage(int64_t systemItem)
{
    // The size is cast to a signed type so that both comparisons are signed. The check has to come
    // before the indexing below.
    if (systemItem < 0 || systemItem >= int64_t(std::size(kSystemItems))) return nullptr;
    return UXGlyphNamed(kSystemItems[systemItem].glyph);
}

// Uses the same table and range check as the image, so a number's picture and title stay together.
// Outside the range it returns an empty string. The titles are the fixed English texts above.
std::string UXTabBarSystemItemTitle(int64_t systemItem)
{
    if (systemItem < 0 || systemItem >= int64_t(std::size(kSystemItems))) return {};
    return kSystemItems[systemItem].title;
}
