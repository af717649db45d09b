/*
 * Draws a fixed set of named icons with cairo and serves them as images, also by tab bar item
 * number. A request looks the name up in the glyph table, takes the main screen's scale and
 * returns the cached image for that pair, or has render() draw it into a bitmap first. Glyphs are
 * described in points and the context is scaled, so one description serves every scale. The cache
 * is shared and guarded by a mutex, while the tables are built once and then only read. The tab
 * bar functions map a number to a glyph name and a title through a second table.
 */
#include "platform/ui/UXSystemImages.h"

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/fs/KQBitmapStore.h"
#include "platform/ui/UXScreen.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// One icon: its lookup name, its size in points and the code that draws it. draw receives that
// same size as w and h, so shapes can be given as fractions of it.
struct Glyph {
    const char* name;
    GRSize size;
    // Draws in black, in points, on a cairo context scaled to the screen.
    std::function<void(cairo_t*, double w, double h)> draw;
};

// The width is in points. Round caps reach half the width past each end, so a 2-point line that
// ends 1.5 points from the edge still clears it by half a point.
void strokeWidth(cairo_t* cr, double width)
{
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

// Lines through points given in parts of the glyph's width and height, stroked.
void strokeLines(cairo_t* cr, double w, double h, std::initializer_list<std::initializer_list<GRPoint>> lines)
{
    for (const auto& line : lines) {
        // Each line opens with a move, which keeps it apart from the one before, although all of
        // them share the single stroke at the end.
        bool first = true;
        for (const GRPoint& p : line) {
            (first ? cairo_move_to : cairo_line_to)(cr, p.x * w, p.y * h);
            first = false;
        }
    }
    cairo_stroke(cr);
}

// Only adds to the path; the caller strokes or fills, so several circles can be painted in one go.
// Without the new sub-path cairo would draw a line from the current point to the start of the arc.
void circle(cairo_t* cr, double x, double y, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
}

// Goes clockwise on screen from the top right corner, since y grows downwards and -kPi / 2
// therefore points up. cairo_arc joins each corner to the previous one with a straight line, which
// gives the right, bottom and left sides; closing the path adds the top.
void roundedBox(cairo_t* cr, double x, double y, double w, double h, double r)
{
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// Built on first use and never changed, so pointers to its entries stay valid. The order here is
// also the order of UXSystemImageNames.
const std::vector<Glyph>& glyphs()
{
    static const std::vector<Glyph> set = {
        {"chevron.right", {8, 13},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 2);
             // With a size of 8 by 13 the points are (1.5, 1.5), (6.5, 6.5) and (1.5, 11.5), so
             // both arms run at 45 degrees.
             cairo_move_to(cr, 1.5, 1.5);
             cairo_line_to(cr, w - 1.5, h / 2);
             cairo_line_to(cr, 1.5, h - 1.5);
             cairo_stroke(cr);
         }},
        {"chevron.left", {8, 13},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 2);
             cairo_move_to(cr, w - 1.5, 1.5);
             cairo_line_to(cr, 1.5, h / 2);
             cairo_line_to(cr, w - 1.5, h - 1.5);
             cairo_stroke(cr);
         }},
        {"checkmark", {14, 12},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 2);
             cairo_move_to(cr, 1.5, h * 0.55);
             cairo_line_to(cr, w * 0.38, h - 1.5);
             cairo_line_to(cr, w - 1.5, 1.5);
             cairo_stroke(cr);
         }},
        {"xmark", {14, 14},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 2);
             strokeLines(cr, w, h, {{{0.15, 0.15}, {0.85, 0.85}}, {{0.85, 0.15}, {0.15, 0.85}}});
         }},
        {"plus", {16, 16},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 2);
             strokeLines(cr, w, h, {{{0.5, 0.1}, {0.5, 0.9}}, {{0.1, 0.5}, {0.9, 0.5}}});
         }},
        {"info.circle", {22, 22},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 1.5);
             // The radius is 10 and the stroke adds 0.75 outside it, which stays within the 11
             // points available on each side.
             circle(cr, w / 2, h / 2, w / 2 - 1);
             cairo_stroke(cr);
             circle(cr, w / 2, h * 0.3, 1.3);
             cairo_fill(cr);
             strokeWidth(cr, 2);
             cairo_move_to(cr, w / 2, h * 0.45);
             cairo_line_to(cr, w / 2, h * 0.74);
             cairo_stroke(cr);
         }},
        {"star", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // The star reaches its full outer radius above the centre but only about 0.81 of it
             // below, so a centre at 0.54 of the height leaves similar margins: about 2 points on
             // top and 2.2 at the bottom.
             const double cx = w / 2, cy = h * 0.54, outer = w * 0.47, inner = outer * 0.42;
             for (int i = 0; i < 10; ++i) {
                 // Ten corners 36 degrees apart, starting straight up; even ones lie on the outer
                 // radius and odd ones on the inner.
                 const double angle = -kPi / 2 + i * kPi / 5;
                 const double r = i % 2 ? inner : outer;
                 (i ? cairo_line_to : cairo_move_to)(cr, cx + r * std::cos(angle), cy + r * std::sin(angle));
             }
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"clock", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 1.8);
             circle(cr, w / 2, h / 2, w / 2 - 1.5);
             cairo_stroke(cr);
             // Both hands are one line that bends at the centre.
             strokeLines(cr, w, h, {{{0.5, 0.22}, {0.5, 0.5}, {0.7, 0.62}}});
         }},
        {"person.crop.circle", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 1.8);
             circle(cr, w / 2, h / 2, w / 2 - 1.5);
             cairo_stroke(cr);
             circle(cr, w / 2, h * 0.38, w * 0.16);
             cairo_fill(cr);
             cairo_new_sub_path(cr);
             // From kPi to 2 * kPi the arc passes over the top, so closing it gives a half disc
             // with its flat side down, used as shoulders.
             cairo_arc(cr, w / 2, h * 0.86, w * 0.3, kPi, 2 * kPi);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"ellipsis", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // The dots gather in one path and are filled together.
             for (double x : {0.2, 0.5, 0.8}) circle(cr, w * x, h / 2, 2.6);
             cairo_fill(cr);
         }},
        {"magnifyingglass", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 2.2);
             circle(cr, w * 0.42, h * 0.42, w * 0.28);
             cairo_stroke(cr);
             // The handle starts at 17.64 points on both axes, while the lens's centre line
             // crosses that diagonal at about 17.3, so the two strokes overlap without a gap.
             strokeLines(cr, w, h, {{{0.63, 0.63}, {0.9, 0.9}}});
         }},
        {"book", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 1.8);
             // The path runs from the top of the spine around the left page to its foot, then
             // around the right page back to the top. The last line goes down the spine and
             // divides the pages.
             cairo_move_to(cr, w / 2, h * 0.25);
             cairo_curve_to(cr, w * 0.35, h * 0.15, w * 0.15, h * 0.18, w * 0.06, h * 0.22);
             cairo_line_to(cr, w * 0.06, h * 0.84);
             cairo_curve_to(cr, w * 0.15, h * 0.8, w * 0.35, h * 0.78, w / 2, h * 0.88);
             cairo_curve_to(cr, w * 0.65, h * 0.78, w * 0.85, h * 0.8, w * 0.94, h * 0.84);
             cairo_line_to(cr, w * 0.94, h * 0.22);
             cairo_curve_to(cr, w * 0.85, h * 0.18, w * 0.65, h * 0.15, w / 2, h * 0.25);
             cairo_line_to(cr, w / 2, h * 0.88);
             cairo_stroke(cr);
         }},
        {"arrow.down.circle", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 1.8);
             circle(cr, w / 2, h / 2, w / 2 - 1.5);
             cairo_stroke(cr);
             strokeLines(cr, w, h, {{{0.5, 0.24}, {0.5, 0.72}}, {{0.32, 0.54}, {0.5, 0.72}, {0.68, 0.54}}});
         }},
        {"list.bullet", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // The dots use the same three heights as the lines below, so a change to one set
             // needs the other changed too.
             for (double y : {0.25, 0.5, 0.75}) circle(cr, w * 0.12, h * y, 2);
             cairo_fill(cr);
             strokeWidth(cr, 2);
             strokeLines(cr, w, h, {{{0.3, 0.25}, {0.92, 0.25}}, {{0.3, 0.5}, {0.92, 0.5}}, {{0.3, 0.75}, {0.92, 0.75}}});
         }},
        {"gearshape", {28, 28},
         [](cairo_t* cr, double w, double h) {
             const double cx = w / 2, cy = h / 2;
             // Sixteen corners alternate between two radii and form eight teeth.
             for (int i = 0; i < 16; ++i) {
                 const double angle = i * kPi / 8;
                 const double r = i % 2 ? w * 0.36 : w * 0.47;
                 (i ? cairo_line_to : cairo_move_to)(cr, cx + r * std::cos(angle), cy + r * std::sin(angle));
             }
             cairo_close_path(cr);
             circle(cr, cx, cy, w * 0.17);
             // The hub lies in the same path as the teeth and runs in the same direction, so
             // cairo's default winding rule would fill it. Even-odd leaves it as a hole.
             cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
             cairo_fill(cr);
         }},
        {"photo", {28, 22},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 1.6);
             roundedBox(cr, 1, 1, w - 2, h - 2, 3);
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
        {"watch", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 1.8);
             cairo_rectangle(cr, w * 0.32, 1, w * 0.36, h - 2);
             cairo_fill(cr);
             roundedBox(cr, w * 0.2, h * 0.2, w * 0.6, h * 0.6, 5);
             cairo_fill(cr);
             // CLEAR erases to transparent, which cuts the face out of both the case and the strap
             // beneath it and leaves a rim of about 2 points. OVER has to be restored before the
             // crown is drawn, or that would erase as well.
             cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
             roundedBox(cr, w * 0.27, h * 0.27, w * 0.46, h * 0.46, 3.5);
             cairo_fill(cr);
             cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
             cairo_rectangle(cr, w * 0.8, h * 0.4, w * 0.06, h * 0.12);
             cairo_fill(cr);
         }},
        {"square.grid.2x2", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // Boxes of 0.38 at 0.08 and 0.54 leave 0.08 at both edges and between them.
             for (double x : {0.08, 0.54})
                 for (double y : {0.08, 0.54}) roundedBox(cr, w * x, h * y, w * 0.38, h * 0.38, 3);
             cairo_fill(cr);
         }},
        {"heart.fill", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // Starts at the bottom tip, climbs the left lobe to the dip at the top centre and
             // returns down the right one. The x values mirror around 0.5, such as 0.27 and 0.73,
             // so edits have to be made in pairs.
             cairo_move_to(cr, w / 2, h * 0.9);
             cairo_curve_to(cr, w * 0.05, h * 0.55, w * 0.0, h * 0.2, w * 0.27, h * 0.15);
             cairo_curve_to(cr, w * 0.4, h * 0.13, w * 0.48, h * 0.22, w / 2, h * 0.3);
             cairo_curve_to(cr, w * 0.52, h * 0.22, w * 0.6, h * 0.13, w * 0.73, h * 0.15);
             cairo_curve_to(cr, w * 1.0, h * 0.2, w * 0.95, h * 0.55, w / 2, h * 0.9);
             cairo_close_path(cr);
             cairo_fill(cr);
         }},
        {"person.text.rectangle", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 1.8);
             roundedBox(cr, 1.5, h * 0.18, w - 3, h * 0.64, 3);
             cairo_stroke(cr);
             circle(cr, w * 0.3, h * 0.42, w * 0.08);
             cairo_fill(cr);
             cairo_new_sub_path(cr);
             cairo_arc(cr, w * 0.3, h * 0.7, w * 0.14, kPi, 2 * kPi);
             cairo_close_path(cr);
             cairo_fill(cr);
             strokeLines(cr, w, h, {{{0.52, 0.4}, {0.82, 0.4}}, {{0.52, 0.55}, {0.82, 0.55}}});
         }},
        {"circle.rings", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 2.2);
             for (double r : {0.44, 0.3, 0.16}) {
                 circle(cr, w / 2, h / 2, w * r);
                 cairo_stroke(cr);
             }
         }},
        {"figure.run", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 2.4);
             circle(cr, w * 0.6, h * 0.14, w * 0.1);
             cairo_fill(cr);
             // Both legs start at (0.44, 0.56), the lower end of the torso, so the strokes meet
             // there.
             strokeLines(cr, w, h,
                         {{{0.53, 0.3}, {0.44, 0.56}},
                          {{0.28, 0.4}, {0.5, 0.33}, {0.72, 0.46}},
                          {{0.44, 0.56}, {0.63, 0.72}, {0.57, 0.93}},
                          {{0.44, 0.56}, {0.31, 0.76}, {0.13, 0.8}}});
         }},
        {"rosette", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // The ribbon's upper corners lie inside the disc that is filled afterwards, so no
             // edge shows where they join.
             cairo_move_to(cr, w * 0.34, h * 0.5);
             cairo_line_to(cr, w * 0.24, h * 0.95);
             cairo_line_to(cr, w * 0.4, h * 0.86);
             cairo_line_to(cr, w * 0.5, h * 0.98);
             cairo_line_to(cr, w * 0.6, h * 0.86);
             cairo_line_to(cr, w * 0.76, h * 0.95);
             cairo_line_to(cr, w * 0.66, h * 0.5);
             cairo_close_path(cr);
             cairo_fill(cr);
             circle(cr, w / 2, h * 0.38, w * 0.32);
             cairo_fill(cr);
         }},
        {"person.2", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // r scales one figure: the right one is drawn at 0.9 and the left at full size. Both
             // are black, so where the shoulders overlap they merge into one shape.
             for (const auto& [x, r] : {std::pair{0.66, 0.9}, std::pair{0.36, 1.0}}) {
                 circle(cr, w * x, h * 0.3, w * 0.13 * r);
                 cairo_fill(cr);
                 cairo_new_sub_path(cr);
                 cairo_arc(cr, w * x, h * 0.86, w * 0.27 * r, kPi, 2 * kPi);
                 cairo_close_path(cr);
                 cairo_fill(cr);
             }
         }},
        {"tray.stack", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 1.8);
             for (double y : {0.2, 0.45, 0.7}) {
                 roundedBox(cr, w * 0.1, h * y, w * 0.8, h * 0.18, 2.5);
                 cairo_stroke(cr);
             }
         }},
        {"keypad", {28, 28},
         [](cairo_t* cr, double w, double h) {
             // Three rows of three, with a tenth dot centred below them.
             for (double y : {0.12, 0.37, 0.62})
                 for (double x : {0.2, 0.5, 0.8}) circle(cr, w * x, h * y, w * 0.085);
             circle(cr, w * 0.5, h * 0.88, w * 0.085);
             cairo_fill(cr);
         }},
        {"arrow.right", {20, 20},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 2.6);
             strokeLines(cr, w, h, {{{0.12, 0.5}, {0.86, 0.5}}, {{0.55, 0.2}, {0.86, 0.5}, {0.55, 0.8}}});
         }},
        {"recording.tape", {28, 28},
         [](cairo_t* cr, double w, double h) {
             strokeWidth(cr, 2.2);
             circle(cr, w * 0.25, h / 2, w * 0.17);
             circle(cr, w * 0.75, h / 2, w * 0.17);
             cairo_stroke(cr);
             // The line's height, 0.67, is the reels' centre at 0.5 plus their radius of 0.17, so
             // it touches the bottom of both. This relies on the glyph being square.
             strokeLines(cr, w, h, {{{0.25, 0.67}, {0.75, 0.67}}});
         }},
    };
    return set;
}

UXImageRef render(const Glyph& glyph, double scale)
{
    // Rounded to whole pixels and kept to at least one: 8 by 13 points at scale 1.5 gives 12 by
    // 20.
    const int width = std::max(1, int(std::lround(glyph.size.width * scale)));
    const int height = std::max(1, int(std::lround(glyph.size.height * scale)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    // From here on the glyph draws in points and cairo converts to pixels.
    cairo_scale(cr, scale, scale);
    // ARGB32 pixels are premultiplied, so black leaves the colour channels at zero and the shape
    // lives in alpha alone.
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    glyph.draw(cr, glyph.size.width, glyph.size.height);
    cairo_destroy(cr);
    // Cairo requires a flush before the pixel memory is read directly.
    cairo_surface_flush(surface);
    auto bitmap = std::make_shared<KQBitmap>();
    bitmap->width = uint32_t(width);
    bitmap->height = uint32_t(height);
    bitmap->scale = scale;
    bitmap->pixels.resize(size_t(width) * size_t(height) * 4);
    // Cairo picks its own row length, which may include padding, while the bitmap's rows are
    // packed. Copying row by row allows for the difference; 84 pixels take 336 bytes in the
    // bitmap.
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    for (int y = 0; y < height; ++y)
        std::memcpy(bitmap->pixels.data() + size_t(y) * size_t(width) * 4, pixels + size_t(y) * size_t(stride), size_t(width) * 4);
    // pixels points into the surface's own memory, so the surface may go only after the copy.
    cairo_surface_destroy(surface);
    return UXImage::imageWithRenderingMode(UXImage::imageWithBitmap(bitmap, {}, glyph.size), 2);
}

// The cache of finished images, keyed by glyph name and screen scale, so a change of scale draws a
// new image and leaves the old one in place. The mutex has to be held for any access to the map.
struct Drawn {
    std::mutex mutex;
    std::map<std::pair<std::string, double>, UXImageRef> images;
};

}  // namespace

UXImageRef UXSystemImageNamed(const std::string& name)
{
    const Glyph* found = nullptr;
    for (const auto& glyph : glyphs())
        if (name == glyph.name) found = &glyph;
    if (!found) return nullptr;
    const double scale = UXScreen::mainScreen()->scale();
    const auto drawn = KQShared<Drawn>::get([] { return std::make_shared<Drawn>(); });
    // Held during drawing too, so two threads that want the same image draw it once. render() must
    // therefore never call back into this function.
    std::lock_guard lock(drawn->mutex);
    // A reference into the map, so the assignment below fills the cache. A new key starts out
    // null, which is what triggers the drawing.
    auto& image = drawn->images[{name, scale}];
    if (!image) image = render(*found, scale > 0 ? scale : 1);
    return image;
}

const std::vector<std::string>& UXSystemImageNames()
{
    // Collected once from the glyph table, so a glyph added there appears here without further
    // work.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& glyph : glyphs()) out.push_back(glyph.name);
        return out;
    }();
    return names;
}

namespace {
struct SystemItem {
    const char* glyph;
    const char* title;
};
// The position in this table is the item number: 0 is More with the ellipsis and 4 is Recents with
// the clock. Inserting a row shifts all later numbers. Each glyph has to match a name in glyphs(),
// or the lookup returns null.
constexpr SystemItem kSystemItems[] = {
    {"ellipsis", "More"},         {"star", "Favorites"},          {"star", "Featured"},       {"star", "Top Rated"},
    {"clock", "Recents"},         {"person.crop.circle", "Contacts"}, {"clock", "History"},  {"book", "Bookmarks"},
    {"magnifyingglass", "Search"}, {"arrow.down.circle", "Downloads"}, {"clock", "Most Recent"}, {"list.bullet", "Most Viewed"},
};
}  // namespace

UXImageRef UXTabBarSystemItemImage(int64_t systemItem)
{
    // The table has twelve rows, so 0 to 11 pass; -1 and 12 give null instead of reading outside
    // it.
    if (systemItem < 0 || systemItem >= int64_t(std::size(kSystemItems))) return nullptr;
    return UXSystemImageNamed(kSystemItems[systemItem].glyph);
}

std::string UXTabBarSystemItemTitle(int64_t systemItem)
{
    // The same bounds as for the image, so a number has either both an image and a title or
    // neither.
    if (systemItem < 0 || systemItem >= int64_t(std::size(kSystemItems))) return {};
    return kSystemItems[systemItem].title;
}
