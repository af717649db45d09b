#include "platform/tools/icon-artwork/KQArtwork.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string_view>

#include "platform/ui/UXCairoBitmap.h"
#include "platform/ui/UXCairoShapes.h"
#include "platform/ui/UXCarPalette.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXPNGWriter.h"
#include "platform/ui/UXGlyphs.h"

namespace {

struct Colour {
    double r, g, b;
};

Colour colourOf(uint32_t rgb) { return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0}; }

Colour mixed(Colour c, Colour with, double part)
{
    return {c.r + (with.r - c.r) * part, c.g + (with.g - c.g) * part, c.b + (with.b - c.b) * part};
}

double luminance(Colour c)
{
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// The colour darkened until white text on it has a contrast of at least 3 to 1 (luminance 0.3 or less).
Colour readableUnderWhite(Colour c)
{
    for (int step = 0; step < 40 && luminance(c) > 0.3; ++step) c = mixed(c, {0, 0, 0}, 0.06);
    return c;
}

void fill(cairo_t* cr, Colour c)
{
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_fill(cr);
}

void glyph(cairo_t* cr, const std::string& name, GRRect box, Colour c)
{
    UXGlyphDrawInContext(name, cr, box, c.r, c.g, c.b);
}

// The rounded square of a settings icon, lighter at the top, with its glyph.
void drawIcon(cairo_t* cr, double size, Colour background, const std::string& name, Colour ink)
{
    UXCairoAddRoundedRect(cr, 0, 0, size, size, size * UXApplicationIconCornerFraction);
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, 0, size);
    const Colour top = mixed(background, {1, 1, 1}, 0.14);
    cairo_pattern_add_color_stop_rgb(shade, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(shade, 1, background.r, background.g, background.b);
    cairo_set_source(cr, shade);
    cairo_fill(cr);
    cairo_pattern_destroy(shade);
    const double inset = size * 0.19;
    glyph(cr, name, {inset, inset, size - 2 * inset, size - 2 * inset}, ink);
}

// The targeting frame of a camera page: where the code is to be held stays clear, the rest of the screen is
// dimmed, and white corner marks stand round the clear square. The square sits a little below the middle, between
// the page's instructions at the top and its button at the bottom.
void drawTarget(cairo_t* cr, GRSize size, Colour ink)
{
    const double side = std::floor(size.width * 0.72);
    const GRRect target{std::floor((size.width - side) / 2), std::floor(size.height * 0.6 - side / 2), side, side};
    const double radius = side * 0.08;
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, 0, 0, size.width, size.height);
    UXCairoAddRoundedRect(cr, target.x(), target.y(), side, side, radius);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // Each corner: an arc of the square's rounding with its two arms, in round-capped strokes.
    const double arm = side * 0.16, width = 4;
    cairo_set_source_rgb(cr, ink.r, ink.g, ink.b);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    const double l = target.x(), t = target.y(), r = target.maxX(), b = target.maxY();
    // From the end of one arm round the corner's arc (a quarter turn from `angle`) to the end of the other.
    struct Corner {
        GRPoint from, centre;
        double angle;
        GRPoint to;
    };
    for (const Corner& c : {Corner{{l, t + arm}, {l + radius, t + radius}, M_PI, {l + arm, t}},
                            Corner{{r - arm, t}, {r - radius, t + radius}, 1.5 * M_PI, {r, t + arm}},
                            Corner{{r, b - arm}, {r - radius, b - radius}, 0, {r - arm, b}},
                            Corner{{l + arm, b}, {l + radius, b - radius}, 0.5 * M_PI, {l, b - arm}}}) {
        cairo_move_to(cr, c.from.x, c.from.y);
        cairo_arc(cr, c.centre.x, c.centre.y, radius, c.angle, c.angle + 0.5 * M_PI);
        cairo_line_to(cr, c.to.x, c.to.y);
        cairo_stroke(cr);
    }
}

void drawScreenContent(cairo_t* cr, GRRect screen, const std::string& name, Colour colour, Colour ink);

// A setup page's watch: the band behind the case, the crown at its right, and what the page is about on its
// dark screen: the glyph on a disc of its colour, or without a glyph the home screen's cluster of app discs.
void drawScreen(cairo_t* cr, GRSize size, const std::string& name, Colour colour, Colour ink)
{
    const double crown = 6, bodyWidth = size.width - 20, bodyHeight = size.height * 0.74;
    const GRRect body{(size.width - bodyWidth - crown) / 2, (size.height - bodyHeight) / 2, bodyWidth, bodyHeight};
    const double band = bodyWidth * 0.7;
    UXCairoAddRoundedRect(cr, body.midX() - band / 2, 0, band, size.height, band * 0.12);
    fill(cr, colourOf(0x3A3A3C));
    const Colour steel{0.6, 0.6, 0.6};
    UXCairoAddRoundedRect(cr, body.maxX() - 1, body.y() + bodyHeight * 0.3, crown + 1, bodyHeight * 0.16, crown / 2);
    fill(cr, steel);
    UXCairoAddRoundedRect(cr, body.x(), body.y(), bodyWidth, bodyHeight, bodyWidth * 0.24);
    fill(cr, steel);
    const double bezel = 10;
    const GRRect screen{body.x() + bezel, body.y() + bezel, bodyWidth - 2 * bezel, bodyHeight - 2 * bezel};
    UXCairoAddRoundedRect(cr, screen.x(), screen.y(), screen.width(), screen.height(), screen.width() * 0.18);
    fill(cr, {0, 0, 0});
    drawScreenContent(cr, screen, name, colour, ink);
}

// What a watch's screen shows: the glyph on a disc of its colour, or without a glyph the home screen's cluster of app
// discs.
void drawScreenContent(cairo_t* cr, GRRect screen, const std::string& name, Colour colour, Colour ink)
{
    const GRPoint centre{screen.midX(), screen.midY()};
    if (name.empty()) {
        // The home screen: a disc in the middle and two rings of app discs round it, each in its own colour.
        constexpr uint32_t apps[] = {0xFF3B30, 0xFF9500, 0xFFCC00, 0x34C759, 0x5AC8FA, 0x007AFF, 0x5856D6, 0xAF52DE, 0xFF2D55,
                                     0x8E8E93, 0x30B0C7, 0xA2845E, 0x64D2FF, 0xFF6482, 0x32D74B, 0xBF5AF2, 0xFFD60A, 0x0A84FF,
                                     0xFF9F0A};
        const double radius = screen.width() * 0.08, step = radius * 2.5;
        size_t next = 0;
        for (int ring = 0; ring <= 2; ++ring) {
            const int count = ring == 0 ? 1 : 6 * ring;
            for (int i = 0; i < count; ++i) {
                // On a ring of hexagonal cells: the six corners, and between them the cells along each side.
                const int side = ring == 0 ? 0 : i / ring, along = ring == 0 ? 0 : i % ring;
                const double a0 = M_PI / 3 * side, a1 = M_PI / 3 * (side + 1);
                const double x = ring * (std::cos(a0) + (std::cos(a1) - std::cos(a0)) * along / std::max(ring, 1));
                const double y = ring * (std::sin(a0) + (std::sin(a1) - std::sin(a0)) * along / std::max(ring, 1));
                cairo_arc(cr, centre.x + x * step, centre.y + y * step, radius, 0, 2 * M_PI);
                fill(cr, colourOf(apps[next++ % std::size(apps)]));
            }
        }
        return;
    }
    const double disc = screen.width() * 0.62;
    cairo_arc(cr, centre.x, centre.y, disc / 2, 0, 2 * M_PI);
    fill(cr, colour);
    const double side = disc * 0.58;
    glyph(cr, name, {centre.x - side / 2, centre.y - side / 2, side, side}, ink);
}

// Two discs side by side, each with its glyph; focused, they shrink inside the car's teal ring round both, the gap
// between ring and disc a focused call button's (its 42-point disc inside its 49-point halo).
void drawDiscPair(cairo_t* cr, GRSize size, const KQArtwork& artwork, bool focused)
{
    const double half = size.height / 2, radius = half - (focused ? 5 : 2), side = size.height * 0.52;
    const Colour ink = colourOf(artwork.glyphColour);
    for (const bool second : {false, true}) {
        const double x = second ? size.width - half : half;
        cairo_arc(cr, x, half, radius, 0, 2 * M_PI);
        fill(cr, colourOf(second ? artwork.secondColour : artwork.colour));
        glyph(cr, second ? artwork.secondGlyph : artwork.glyph, {x - side / 2, half - side / 2, side, side}, ink);
    }
    if (!focused) return;
    const auto teal = UXCarTealColor();
    cairo_set_source_rgb(cr, teal->red(), teal->green(), teal->blue());
    cairo_set_line_width(cr, 3);
    UXCairoAddRoundedRect(cr, 1.5, 1.5, size.width - 3, size.height - 3, half - 1.5);
    cairo_stroke(cr);
}

// A round button cut into two halves by a clear line down its middle, each half with its glyph about where the
// half's weight lies.
void drawSplitDisc(cairo_t* cr, GRSize size, const KQArtwork& artwork)
{
    const double radius = size.width / 2, gap = std::max(1.5, size.width * 0.025), side = size.width * 0.3;
    const Colour ink = colourOf(artwork.glyphColour);
    for (const bool second : {false, true}) {
        cairo_save(cr);
        cairo_rectangle(cr, second ? radius + gap / 2 : 0, 0, radius - gap / 2, size.height);
        cairo_clip(cr);
        cairo_arc(cr, radius, size.height / 2, radius, 0, 2 * M_PI);
        fill(cr, colourOf(second ? artwork.secondColour : artwork.colour));
        cairo_restore(cr);
        const double x = radius + (second ? 1 : -1) * radius * 0.46;
        glyph(cr, second ? artwork.secondGlyph : artwork.glyph, {x - side / 2, size.height / 2 - side / 2, side, side}, ink);
    }
}

// A page's background: dark from its colour at the top to nearly black at the foot, with large soft glows (the
// brightest behind the logo near the top) that leave the white texts in the middle readable.
void drawBackdrop(cairo_t* cr, GRSize size, Colour top, Colour glow)
{
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, 0, 0, size.height);
    const Colour foot = mixed(top, {0, 0, 0}, 0.8);
    cairo_pattern_add_color_stop_rgb(shade, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(shade, 1, foot.r, foot.g, foot.b);
    cairo_rectangle(cr, 0, 0, size.width, size.height);
    cairo_set_source(cr, shade);
    cairo_fill(cr);
    cairo_pattern_destroy(shade);
    struct Glow {
        double x, y, radius, strength;  // the centre and radius in parts of the width and height
        bool warm;                      // in the glow's colour, else in a light shade of the top's
    };
    const Colour cool = mixed(top, {1, 1, 1}, 0.3);
    for (const Glow& g : {Glow{0.5, 0.13, 0.7, 0.26, true}, Glow{0.08, 0.6, 0.8, 0.22, false}, Glow{0.95, 0.88, 0.9, 0.2, false}}) {
        const double cx = size.width * g.x, cy = size.height * g.y, radius = size.width * g.radius;
        const Colour c = g.warm ? glow : cool;
        cairo_pattern_t* light = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius);
        cairo_pattern_add_color_stop_rgba(light, 0, c.r, c.g, c.b, g.strength);
        cairo_pattern_add_color_stop_rgba(light, 1, c.r, c.g, c.b, 0);
        cairo_rectangle(cr, 0, 0, size.width, size.height);
        cairo_set_source(cr, light);
        cairo_fill(cr);
        cairo_pattern_destroy(light);
    }
}

void draw(cairo_t* cr, const KQArtwork& artwork)
{
    const GRSize size = KQArtworkSize(artwork);
    const Colour colour = colourOf(artwork.colour), ink = colourOf(artwork.glyphColour);
    switch (artwork.kind) {
    case KQArtworkKind::Icon:
        drawIcon(cr, size.width, colour, artwork.glyph, ink);
        break;
    case KQArtworkKind::Tile: {
        // The title stands at the top left: the glyph keeps to the lower right, clear of two lines of it.
        cairo_rectangle(cr, 0, 0, size.width, size.height);
        fill(cr, readableUnderWhite(colour));
        const double side = size.height * 0.42;
        glyph(cr, artwork.glyph, {size.width - side - 14, size.height - side - 12, side, side}, ink);
        break;
    }
    case KQArtworkKind::Poster: {
        const Colour back = readableUnderWhite(colour);
        cairo_rectangle(cr, 0, 0, size.width, size.height);
        fill(cr, back);
        // The middle stays clear: the play button and the spinner stand there.
        const GRPoint centre{size.width * 0.8, size.height * 0.58};
        for (const auto& [radius, part] : {std::pair{0.62, 0.1}, std::pair{0.42, 0.2}}) {
            cairo_arc(cr, centre.x, centre.y, size.height * radius, 0, 2 * M_PI);
            fill(cr, mixed(back, {1, 1, 1}, part));
        }
        const double side = size.height * 0.4;
        glyph(cr, artwork.glyph, {centre.x - side / 2, centre.y - side / 2, side, side}, ink);
        break;
    }
    case KQArtworkKind::ListIcon:
        glyph(cr, artwork.glyph, {1, 1, size.width - 2, size.height - 2}, colour);
        break;
    case KQArtworkKind::Knockout: {
        cairo_rectangle(cr, 0, 0, size.width, size.height);
        fill(cr, colour);
        cairo_push_group(cr);
        glyph(cr, artwork.glyph, {1, 1, size.width - 2, size.height - 2}, {0, 0, 0});
        cairo_pattern_t* shape = cairo_pop_group(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
        cairo_set_source(cr, shape);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_pattern_destroy(shape);
        break;
    }
    case KQArtworkKind::Dot:
        cairo_arc(cr, size.width / 2, size.height / 2, std::min(size.width, size.height) / 2, 0, 2 * M_PI);
        fill(cr, colour);
        break;
    case KQArtworkKind::Target:
        drawTarget(cr, size, ink);
        break;
    case KQArtworkKind::Screen:
        drawScreen(cr, size, artwork.glyph, colour, ink);
        break;
    case KQArtworkKind::WatchFace:
        cairo_rectangle(cr, 0, 0, size.width, size.height);
        fill(cr, {0, 0, 0});
        drawScreenContent(cr, {0, 0, size.width, size.height}, artwork.glyph, colour, ink);
        break;
    case KQArtworkKind::DiscPair:
    case KQArtworkKind::DiscPairFocused:
        drawDiscPair(cr, size, artwork, artwork.kind == KQArtworkKind::DiscPairFocused);
        break;
    case KQArtworkKind::SplitDisc:
        drawSplitDisc(cr, size, artwork);
        break;
    case KQArtworkKind::Backdrop:
        drawBackdrop(cr, size, colour, colourOf(artwork.secondColour));
        break;
    case KQArtworkKind::PlayButton: {
        // The triangle's weight sits left of its box: moved right a little so it looks centred.
        const double side = size.width * 0.42;
        glyph(cr, artwork.glyph, {(size.width - side) / 2 + size.width * 0.03, (size.height - side) / 2, side, side}, colour);
        break;
    }
    }
}

KQBitmap render(const GRSize& size, int scale, const std::function<void(cairo_t*)>& paint)
{
    auto bitmap = UXCairoDrawBitmap(size, scale, paint);
    return bitmap ? *bitmap : KQBitmap{};
}

// A stable hue for a bundle ID, so an app keeps its colour.
Colour colourOfName(const std::string& text)
{
    uint32_t hash = 2166136261u;
    for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
    const double hue = (hash % 360) / 60.0;
    const double x = 1 - std::fabs(std::fmod(hue, 2) - 1);
    Colour c{};
    switch (int(hue)) {
    case 0: c = {1, x, 0}; break;
    case 1: c = {x, 1, 0}; break;
    case 2: c = {0, 1, x}; break;
    case 3: c = {0, x, 1}; break;
    case 4: c = {x, 0, 1}; break;
    default: c = {1, 0, x}; break;
    }
    return readableUnderWhite(mixed(c, {0.5, 0.5, 0.5}, 0.25));
}

// The initial of an app's name in its bundle ID: its last dotted component that is not a kind of app, past the
// watch's own prefix of its built-in apps ("VeskaMail" is Mail).
char initialOf(const std::string& bundleID)
{
    constexpr std::string_view kBuiltInPrefix = "Veska";
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t dot; (dot = bundleID.find('.', start)) != std::string::npos; start = dot + 1) parts.push_back(bundleID.substr(start, dot - start));
    parts.push_back(bundleID.substr(start));
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        if (*part == "watchapp" || *part == "tocksetapp" || part->empty()) continue;
        if (part->size() > kBuiltInPrefix.size() && part->starts_with(kBuiltInPrefix) &&
            std::isupper(static_cast<unsigned char>((*part)[kBuiltInPrefix.size()])))
            return (*part)[kBuiltInPrefix.size()];
        if (std::isalpha(static_cast<unsigned char>(part->front()))) return char(std::toupper(static_cast<unsigned char>(part->front())));
    }
    return '?';
}

KQArtwork make(std::string path, KQArtworkKind kind, std::string glyph, uint32_t colour, std::string appID = {},
               uint32_t glyphColour = 0xFFFFFF)
{
    KQArtwork artwork;
    artwork.path = std::move(path);
    artwork.kind = kind;
    artwork.glyph = std::move(glyph);
    artwork.colour = colour;
    artwork.appID = std::move(appID);
    artwork.glyphColour = glyphColour;
    return artwork;
}

}  // namespace

const std::vector<int>& KQArtworkScales()
{
    static const std::vector<int> scales{2, 3};
    return scales;
}

std::vector<int> KQArtworkScalesOf(const KQArtwork& artwork)
{
    return artwork.scale > 0 ? std::vector<int>{artwork.scale} : KQArtworkScales();
}

std::string KQArtworkFileName(const KQArtwork& artwork, int scale)
{
    return artwork.path + "@" + std::to_string(scale) + "x" + (artwork.kind == KQArtworkKind::Backdrop ? ".jpg" : ".png");
}

GRSize KQArtworkSize(KQArtworkKind kind)
{
    switch (kind) {
    case KQArtworkKind::Icon: return {29, 29};
    case KQArtworkKind::Tile: return {168, 158};
    case KQArtworkKind::Poster: return {336, 189};
    case KQArtworkKind::ListIcon: return {24, 24};
    case KQArtworkKind::Knockout: return {24, 24};
    case KQArtworkKind::Dot: return {8, 8};
    case KQArtworkKind::PlayButton: return {56, 56};
    case KQArtworkKind::Target: return {320, 568};
    case KQArtworkKind::Screen: return {140, 200};
    case KQArtworkKind::WatchFace: return {76, 94};
    case KQArtworkKind::DiscPair:
    case KQArtworkKind::DiscPairFocused: return {100, 50};
    case KQArtworkKind::SplitDisc: return {72, 72};
    case KQArtworkKind::Backdrop: return {375, 667};
    }
    return {};
}

GRSize KQArtworkSize(const KQArtwork& artwork)
{
    return artwork.size.width > 0 ? artwork.size : KQArtworkSize(artwork.kind);
}

KQBitmap KQArtworkDraw(const KQArtwork& artwork, int scale)
{
    return render(KQArtworkSize(artwork), scale, [&](cairo_t* cr) { draw(cr, artwork); });
}

KQBitmap KQArtworkAppIcon(const std::string& bundleID, int scale)
{
    for (const auto& artwork : KQArtworkTable())
        if (!artwork.appID.empty() && artwork.appID == bundleID) return KQArtworkDraw(artwork, scale);
    const GRSize size = KQArtworkSize(KQArtworkKind::Icon);
    return render(size, scale, [&](cairo_t* cr) {
        drawIcon(cr, size.width, colourOfName(bundleID), "", {1, 1, 1});
        // Cairo and fontconfig keep the face for the process: handed back at exit, as the toolkit's pictures do.
        static const bool released = std::atexit(UXReleasePictureCaches) == 0;
        (void)released;
        const char text[2] = {initialOf(bundleID), '\0'};
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, size.height * 0.58);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, text, &extents);
        cairo_move_to(cr, (size.width - extents.width) / 2 - extents.x_bearing, (size.height - extents.height) / 2 - extents.y_bearing);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_show_text(cr, text);
    });
}

const std::vector<KQArtwork>& KQArtworkTable()
{
    using K = KQArtworkKind;
    static const std::vector<KQArtwork> table = [] {
        struct Icon {
            const char* name;
            const char* glyph;
            uint32_t colour;
            const char* appID = "";
            uint32_t ink = 0xFFFFFF;
        };
        std::vector<KQArtwork> rows;
        auto icons = [&rows](const std::string& folder, const std::string& leaf, std::initializer_list<Icon> list) {
            for (const auto& icon : list)
                rows.push_back(make(folder + icon.name + leaf, K::Icon, icon.glyph, icon.colour, icon.appID, icon.ink));
        };
        // The companion app's own rows of the My Watch list (its row file names them under "icon").
        icons("companion/resources/RowIcons/", "",
              {{"General", "Gear", 0x8E8E93},
               {"Notifications", "Bell", 0xFF3B30},
               {"DisplayAndBrightness", "Sun", 0x007AFF},
               {"WakeScreen", "WatchWaves", 0x5AC8FA},
               {"Sounds", "SpeakerWaves", 0xFF2D55},
               {"DoNotDisturb", "Moon", 0x5856D6},
               {"AirplaneMode", "Airplane", 0xFF9500},
               {"Privacy", "RaisedHand", 0x1F4E9C},
               {"Cellular", "AntennaWaves", 0x34C759},
               {"Pairing", "ChainLink", 0x00A79D},
               {"Passcode", "Padlock", 0xAF52DE},
               {"EmergencySOS", "SosLetters", 0xC4161C},
               {"Customization", "Palette", 0xA2845E},
               {"AppLayout", "NineDots", 0x2C2C2E}});
        // The square icons the companion app's code names for rows ("squareIconName", the partner row's icon).
        icons("companion/resources/", "",
              {{"LaurexIcon", "Star", 0xC9A227, "com.orvane.laurex.tocksetapp"},
               {"contacts-v3", "PersonInRing", 0xB08D6A},
               {"contacts-v4", "PersonInRing", 0xA0A0A8, "com.orvane.MobileCardfile"},
               {"clock", "Clock", 0x1C1C1E, "com.orvane.VeskaAlarm"},
               {"reminders", "BulletList", 0xFF9F0A},
               {"health", "Heart", 0xFF2D6F},
               {"podcasts", "Microphone", 0x9B4DCA},
               {"Zizazi-HeartIcon", "PulseLine", 0xE8364A}});
        // Each settings pane's own icon (the row of a pane that has one shows it), and the watch app it stands for.
        icons("settings-panes/", "/Resources/icon",
              {{"AssistSettings", "OpenArmsFigure", 0x1A73E8},
               {"CalmBreathSettings", "Flower", 0x2FB5C8, "com.orvane.CalmBreath"},
               {"CardioraSettings", "PulseLine", 0xE8364A, "com.orvane.HeartRate"},
               {"CareAccessSettings", "StackedTrays", 0xF2557A},
               {"CareAppsSettings", "ThreeRings", 0x000000, "com.orvane.ActivityMonitorApp", 0xFA114F},
               {"CareSettings", "Heart", 0xFF2D6F},
               {"ChatZizaziSettings", "SpeechBubble", 0x28CD41, "com.orvane.Textmoor"},
               {"ComplicationPaneSettings", "FourDotsInRing", 0xF56A00},
               {"DialZizaziSettings", "Handset", 0x4CD964, "com.orvane.VeskaPhone"},
               {"DockPaneSettings", "CardStack", 0x6D6D72},
               {"ExertionSettings", "RunningFigure", 0x5FA000, "com.orvane.ExertionApp"},
               {"TickerZizaziSettings", "RisingLineChart", 0x3A3A3C, "com.orvane.stocks.watchapp"},
               {"VeskaCalendarZizaziSettings", "Calendar", 0xFF453A, "com.orvane.VeskaCalendar"},
               {"VeskaContactsSettings", "PersonInRing", 0xA0A0A8},
               {"VeskaMapsZizaziSettings", "FoldedMap", 0x2FA8DC, "com.orvane.VeskaMaps"},
               {"VeskaMusicZizaziSettings", "EighthNote", 0xFC3C44, "com.orvane.VeskaMusic"},
               {"VeskaPhotosZizaziSettings", "Photo", 0xF2A705, "com.orvane.VeskaPhotos"},
               {"cuplink.settings", "Radio", 0xFFC800, "com.orvane.cuplink", 0x3A3A3C},
               {"skyzizazisettings", "SunBehindCloud", 0x1E88E5, "com.orvane.weather.watchapp"}});
        // The software update's gear (its title cell flattens it to white over the dark row), as large as it stands there.
        rows.push_back(make("companion/resources/gear", K::ListIcon, "Gear", 0xFFFFFF));
        rows.back().size = {40, 40};
        // The heart-rate introduction page's rows: the low and the high rate's heart in the heart-rate red.
        for (const auto& [name, glyph] : {std::pair{"LowHeartIcon", "HeartWithDownArrow"}, std::pair{"HighHeartIcon", "HeartWithUpArrow"}}) {
            rows.push_back(make(std::string("companion/resources/") + name, K::ListIcon, glyph, 0xE8364A));
            rows.back().size = {48, 48};
        }
        // The brightness slider's ends: a small sun and a large one, white as the dark list's texts.
        rows.push_back(make("companion/resources/LessBright", K::ListIcon, "Sun", 0xFFFFFF));
        rows.back().size = {16, 16};
        rows.push_back(make("companion/resources/MoreBright", K::ListIcon, "Sun", 0xFFFFFF));
        rows.back().size = {22, 22};
        // The camera pairing page's targeting frame, one per screen height (the page picks it by its screen's class).
        struct Screen {
            const char* suffix;
            GRSize size;
        };
        for (const Screen& screen : {Screen{"", {320, 568}}, Screen{"-667h", {375, 667}}, Screen{"-736h", {414, 736}},
                                     Screen{"-812h-M71", {375, 812}}, Screen{"-896h", {414, 896}}}) {
            rows.push_back(make(std::string("companion/resources/DeviceAssets/targetOverlay") + screen.suffix, K::Target, "", 0));
            rows.back().size = screen.size;
        }
        // The settings kit's own icon of the internal carrier-settings row: the cellular row's picture, in grey.
        for (const auto& row : std::vector<KQArtwork>(rows))
            if (row.path == "companion/resources/RowIcons/Cellular") {
                KQArtwork carrier = row;
                carrier.path = "platform/settingskit/SettingsKit.library/CarrierSettings";
                carrier.colour = 0x8E8E93;
                rows.push_back(carrier);
            }
        // The setup pages' watches, one per watch generation a page asks for (the opt-in pages add "-v2", "-v3" or
        // "-v4" by the watch's version): what each page is about on the watch's screen.
        struct SetupScreen {
            const char* name;
            const char* glyph;
            uint32_t colour;
            std::initializer_list<const char*> generations;
            uint32_t ink = 0xFFFFFF;
        };
        for (const SetupScreen& screen : {SetupScreen{"Diagnostics", "RisingLineChart", 0x0A84FF, {""}},
                                          SetupScreen{"Location", "FoldedMap", 0x2FA8DC, {""}},
                                          SetupScreen{"Loopra", "", 0, {"", "-v3", "-v4"}},
                                          SetupScreen{"Vokra", "Microphone", 0x5E5CE6, {"", "-v3"}},
                                          SetupScreen{"Passcode", "Padlock", 0xAF52DE, {"", "-v2", "-v4"}},
                                          SetupScreen{"LongPasscode", "Keypad", 0xAF52DE, {"", "-v4"}},
                                          SetupScreen{"Rivora", "ThreeRings", 0x1C1C1E, {""}, 0xFA114F},
                                          SetupScreen{"SOS", "SosLetters", 0xC4161C, {"", "-RTL"}},
                                          SetupScreen{"MagicCode", "ChainLink", 0x00A79D, {""}},
                                          SetupScreen{"Tidora", "AntennaWaves", 0x34C759, {"", "-Compact"}}})
            for (const char* generation : screen.generations)
                rows.push_back(make(std::string("companion/resources/DeviceAssets/Screen-") + screen.name + generation, K::Screen,
                                    screen.glyph, screen.colour, "", screen.ink));
        // The unlock page's watch screen (inside the page's own watch illustration): the padlock the phone opens, the
        // same whether unlocking with the phone is mandatory or not.
        for (const char* name : {"Screen-Unlock", "Screen-Unlock-v2", "Screen-UnlockMandatory"})
            rows.push_back(make(std::string("companion/resources/DeviceAssets/") + name, K::WatchFace, "Padlock", 0x0A84FF));
        // The setup pages' own marks, each as large as its page shows it: the emergency SOS pages' SOS mark and
        // fall-detection mark side by side above the title, the legacy page's arrow pointing from beside the watch
        // at its side button, the partner edition page's logo (the partner row's star), and the move goal's round
        // buttons in the fitness interface kit's bundle (the arrow and the buttons' glyphs are templates their
        // views tint). Then the app rows' marks: a beta app's new-build dot (its badge flattens it to orange), the
        // partner phone app's icon as its row shows it, and the beta-testing app's icon on a watch app's page.
        struct Mark {
            const char* path;
            K kind;
            const char* glyph;
            uint32_t colour;
            double side;
        };
        for (const Mark& mark : {Mark{"companion/resources/SOS", K::Icon, "SosLetters", 0xC4161C, 54},
                                 Mark{"companion/resources/FallDetectIcon-Tessan", K::Icon, "FallingFigure", 0xFF9500, 54},
                                 Mark{"companion/resources/SOSArrow", K::ListIcon, "LeftArrow", 0xFFFFFF, 36},
                                 Mark{"companion/resources/LaurexLarge", K::ListIcon, "Star", 0xC9A227, 72},
                                 Mark{"platform/kits/fitnessinterface/RorovuzUI.library/ActivitySetup-plusglyph", K::ListIcon,
                                      "Plus", 0xFFFFFF, 20},
                                 Mark{"platform/kits/fitnessinterface/RorovuzUI.library/ActivitySetup-minusglyph", K::ListIcon,
                                      "Minus", 0xFFFFFF, 20},
                                 Mark{"companion/resources/IconNewDot", K::Dot, "", 0xFD8208, 8},
                                 Mark{"companion/resources/LaurexPhoneIcon", K::Icon, "Star", 0xC9A227, 55},
                                 Mark{"companion/resources/trialwing-icon", K::Icon, "Sparkles", 0x0A84FF, 29}}) {
            rows.push_back(make(mark.path, mark.kind, mark.glyph, mark.colour));
            rows.back().size = {mark.side, mark.side};
        }
        // The partner edition page's backgrounds, one per screen class at that screen's pixels (the page names each
        // file with its scale): the partner's night blue, the star's gold glowing behind the logo.
        struct Backdrop {
            const char* suffix;
            GRSize size;
            int scale;
        };
        for (const Backdrop& backdrop : {Backdrop{"-568h", {320, 568}, 2}, Backdrop{"-667h", {375, 667}, 2},
                                         Backdrop{"-736h", {414, 736}, 3}, Backdrop{"-812-M71", {375, 812}, 3}}) {
            rows.push_back(make(std::string("companion/resources/LaurexBackground") + backdrop.suffix, K::Backdrop, "", 0x1C2A44));
            rows.back().size = backdrop.size;
            rows.back().scale = backdrop.scale;
            rows.back().secondColour = 0xC9A227;
        }
        // The heart-rate pane's header: the heart on the heart-rate red.
        rows.push_back(make("settings-panes/CardioraSettings/Resources/heart_only", K::Icon, "Heart", 0xE8364A));
        // The health app's play button over a poster (multiplied over its white disc).
        rows.push_back(make("health/resources/play_button", K::PlayButton, "RightPointingTriangle", 0x3A3A3C));
        // The health categories: a tile of the Health Data grid, a list icon and a video poster each, in the
        // category's colour (the health kit's display types name the same colours).
        struct Category {
            const char* key;
            const char* poster;
            const char* glyph;
            uint32_t colour;
        };
        constexpr Category categories[] = {
            {"activity", "ACTIVITY", "Flame", 0xFA5A14},
            {"body_measurements", "BODY_MEASUREMENTS", "StandingFigure", 0xAF52DE},
            {"cycle_tracking", "CYCLE_TRACKING", "DottedRing", 0xFF375F},
            {"heart", "HEART", "Heart", 0xFF2D55},
            {"mindfulness", "MINDFULNESS", "Flower", 0x64D2FF},
            {"nutrition", "NUTRITION", "Leaf", 0x34C759},
            {"results", "RESULTS", "RisingLineChart", 0x30B0C7},
            {"sleep", "SLEEP", "Moon", 0x5E5CE6},
            {"vitals", "VITALS", "PulseLine", 0xFF3B30},
            {"other_data", "OTHER_DATA", "Plus", 0x0A84FF},
            {"health_records", "HEALTH_RECORDS", "TextPage", 0x8E8E93},
        };
        for (const auto& category : categories) {
            const std::string key = category.key;
            rows.push_back(make("health/resources/" + key + "_tile", K::Tile, category.glyph, category.colour));
            rows.push_back(make("health/resources/" + key + "_list_icon", K::ListIcon, category.glyph, category.colour));
            rows.push_back(make(std::string("health/resources/CATEGORY_VIDEO_POSTER_") + category.poster, K::Poster, category.glyph,
                            category.colour));
        }
        rows.push_back(make("health/resources/CATEGORY_VIDEO_POSTER_ONBOARDING", K::Poster, "Heart", 0xFF2D55));
        // The user's own characteristics are on no page of categories: their list icon alone, beside a sources row.
        rows.push_back(make("health/resources/me_list_icon", K::ListIcon, "PersonInRing", 0x8E8E93));
        // The health app's device glyphs beside a source or device (the app tints them flat in its glyph blue):
        // a Bluetooth accessory, a watch, the phone, and the glyph of the phone models the device table names.
        for (const auto& [name, glyph] : {std::pair{"bluetooth_sharing", "BluetoothRune"}, std::pair{"watch", "Watch"},
                                          std::pair{"Telvar", "HandheldPhone"}, std::pair{"Telvar_ModelB", "HandheldPhone"}}) {
            rows.push_back(make(std::string("health/resources/") + name, K::ListIcon, glyph, 0x1C7EFB));
            rows.back().size = {29, 29};
        }
        // The health records' categories beside their rows, in the health kit's clinical colours.
        constexpr Category records[] = {
            {"all_records", "", "TextPage", 0x8E8E93},        {"allergies", "", "Leaf", 0xCC7333},
            {"conditions", "", "BulletList", 0xF28C26},       {"immunizations", "", "CheckMark", 0x1A99B3},
            {"lab_results", "", "RisingLineChart", 0x338CD9}, {"medications", "", "Plus", 0x5957D6},
            {"procedures", "", "RaisedHand", 0x33A673},       {"vitals", "", "PulseLine", 0xE64D5C},
        };
        const std::string kitFolder = "platform/kits/healthinterface/HealthInterface.library";
        for (const auto& record : records)
            rows.push_back(make(kitFolder + "/health_records_" + record.key, K::Icon, record.glyph, record.colour));
        // Their glyphs alone in white, for the category title rows on the category's colour gradient.
        for (const auto& record : records) {
            rows.push_back(make(kitFolder + "/health_records_" + record.key + "_white", K::ListIcon, record.glyph, 0xFFFFFF));
            rows.back().size = {29, 29};
        }
        // The health records' category beside its row of the Health Data list, in the category's grey.
        rows.push_back(make(kitFolder + "/health_records_category", K::ListIcon, "TextPage", 0x8E8E93));
        // The clinical documents' row of the Rivora Records page, beside the categories' icons, in its own blue.
        rows.push_back(make(kitFolder + "/zeroruzata_glyph_documents", K::Icon, "TextPage", 0x007AFF));
        // The health records introduction card's picture: the records' page on the health pink, as large as the card shows it.
        rows.push_back(make("health/resources/health_records_pathmate", K::Icon, "TextPage", 0xFF2D55));
        rows.back().size = {66, 66};
        // The health app's first-run pages: its own icon (the heart on white) and the organ donation registry's mark (a
        // resource of the health interface kit, not of the app).
        rows.push_back(make("health/resources/app_icon_pathmate", K::Icon, "Heart", 0xFFFFFF, "", 0xFF2D55));
        rows.back().size = {60, 60};
        rows.push_back(make("platform/kits/healthinterface/HealthInterface.library/organ_donation_registry_logo", K::Icon, "Heart", 0x34C759));
        rows.back().size = {60, 60};
        // The fitness app's page for a workout without heart-rate readings: the heart in the heart-rate red.
        rows.push_back(make("fitness/resources/HeartRateNoDataIcon", K::ListIcon, "Heart", 0xE8364A));
        rows.back().size = {60, 60};
        // The workouts list's empty state: the running figure cut out of the list's black, laid over the workout
        // colours' gradient so that the figure shows it.
        rows.push_back(make("fitness/resources/WorkoutListEmptyStateIcon", K::Knockout, "RunningFigure", 0x000000));
        rows.back().size = {80, 80};
        // The workout detail's glyphs: the splits, segments and sets headers' chevron, black as its name says (the
        // header tints it white as a template); the arrow before a workout's place in its summary (a template drawn
        // in the text grey); the info button beside a heart-rate chart's no-data message, white as the message.
        struct DetailGlyph {
            const char* name;
            const char* glyph;
            uint32_t colour;
            GRSize size;
        };
        for (const DetailGlyph& detail : {DetailGlyph{"SplitsChevronBlack", "DownChevron", 0x000000, {15, 10}},
                                          DetailGlyph{"LocationArrow", "SlantedArrowhead", 0x8E8E93, {10, 10}},
                                          DetailGlyph{"HeartRateNoDataInfoIcon", "InfoInRing", 0xFFFFFF, {22, 22}}}) {
            rows.push_back(make(std::string("fitness/resources/") + detail.name, K::ListIcon, detail.glyph, detail.colour));
            rows.back().size = detail.size;
        }
        // The sharing tab's inbox button (a template: the bar tints it; its badge stands beside it).
        rows.push_back(make("fitness/resources/ContactsBarButton", K::ListIcon, "PersonInRing", 0xFFFFFF));
        rows.back().size = {25, 25};
        // The phone app's call buttons.
        {
            auto rgb = [](const UXColorRef& c) {
                return uint32_t(std::lround(c->red() * 255)) << 16 | uint32_t(std::lround(c->green() * 255)) << 8 |
                       uint32_t(std::lround(c->blue() * 255));
            };
            const uint32_t white = 0xFFFFFF, red = rgb(UXCarRedColor()), green = rgb(UXCarGreenColor());
            const uint32_t voipBlue = 0x3478F6, holdGrey = 0x8E8E93;  // a VoIP call's answer colour; a held call's
            const std::string folder = "phone/resources/";
            // A glyph alone in its colour, `side` points square.
            struct GlyphAlone {
                const char* name;
                const char* glyph;
                uint32_t colour;
                double side = 30;
            };
            auto glyphsAlone = [&](const std::string& prefix, std::initializer_list<GlyphAlone> list) {
                for (const auto& alone : list) {
                    rows.push_back(make(folder + prefix + alone.name, K::ListIcon, alone.glyph, alone.colour));
                    rows.back().size = {alone.side, alone.side};
                }
            };
            // The car's in-call buttons (named by their button types): each ring's glyph alone, in the colour the
            // button tints it, 30 points inside its 52-point disc (the handsets, thin in their boxes, more; the thin
            // cross and plus less, as heavy as the rest).
            glyphsAlone("dashlo_incall_button_", {
                {"end", "HandsetLaidDown", white, 34},           {"end_voip", "HandsetLaidDown", white, 34},
                {"decline_glyph", "HandsetLaidDown", white, 34}, {"decline_glyph_voip", "HandsetLaidDown", white, 34},
                {"answer_glyph", "Handset", white, 34},          {"answer_glyph_voip", "Handset", white, 34},
                {"mute", "Microphone", white},                   {"keypad", "Keypad", white},
                {"addcall", "Plus", white, 22},                  {"decline", "Cross", white, 22},
                {"merge", "MergingArrows", white},               {"swap", "LeftAndRightArrows", white},
                {"split", "SplittingArrows", white},             {"hold", "PauseBars", white},
                {"decline_message", "SpeechBubble", white},      {"decline_to_voicemail", "TapeReels", red},
            });
            // The combined answer buttons, drawn whole (they have no ring): what becomes of the current call on the
            // left (ended, held, or the held one ended), answering on the right, blue where the incoming call is a
            // VoIP call; "_selected" is the focused and selected look.
            struct Pair {
                const char* name;
                const char* glyph;
                uint32_t colour;
                bool voipAnswer;
                double side = 72;  // a split disc's diameter
            };
            const Pair pairs[] = {
                {"end_and_answer", "HandsetLaidDown", red, false},     {"end_and_answervoip", "HandsetLaidDown", red, true},
                {"endvoip_and_answer", "HandsetLaidDown", red, false}, {"endvoip_and_answervoip", "HandsetLaidDown", red, true},
                {"hold_and_answer", "PauseBars", holdGrey, false},     {"hold_and_answervoip", "PauseBars", holdGrey, true},
                {"end_held_and_answer", "PauseBars", red, false},      {"end_held_and_answervoip", "PauseBars", red, true},
            };
            for (const auto& pair : pairs)
                for (K kind : {K::DiscPair, K::DiscPairFocused}) {
                    rows.push_back(make(folder + "dashlo_incall_button_" + pair.name + (kind == K::DiscPairFocused ? "_selected" : ""),
                                        kind, pair.glyph, pair.colour));
                    rows.back().secondGlyph = "Handset";
                    rows.back().secondColour = pair.voipAnswer ? voipBlue : green;
                }
            // The in-call page's end button of a VoIP call: the end glyph white, as the red button tints it, as
            // large as the ordinary end glyph.
            rows.push_back(make(folder + "end_call_voip", K::ListIcon, "HandsetLaidDown", white));
            rows.back().size = {30, 30};
            // The keypad's call button and the in-call answer and call-back buttons: the handset, white as the
            // buttons draw it, in the 32-point box the keypad lays out.
            for (const char* name : {"phone_dial", "phone_dial_voip"}) {
                rows.push_back(make(folder + name, K::ListIcon, "Handset", white));
                rows.back().size = {32, 32};
            }
            // The car's call-back button (the voicemail player's, 40 points) and its keypad's call button (26).
            rows.push_back(make(folder + "dashlo_voicemail_callback", K::ListIcon, "Handset", white));
            rows.back().size = {40, 40};
            rows.push_back(make(folder + "dashlo-call-button-glyph", K::ListIcon, "Handset", white));
            rows.back().size = {26, 26};
            // The in-call bottom bar's other buttons: each glyph alone in the colour its button paints it (the send to
            // voicemail one red on its white disc), inside the bar's 72-point disc.
            glyphsAlone("", {
                {"cancel", "Cross", white, 24},
                {"in-call-camera-flip", "CameraWithTurningArrows", white, 32},
                {"icon-mute-small", "Microphone", white, 28},
                {"send_to_voicemail", "TapeReels", rgb(UXColor::systemRedColor()), 32},
                {"leave-a-message", "TapeReels", white, 32},
                {"in-call-button-effects", "Sparkles", white, 30},
            });
            // The bar's combined answer buttons, drawn whole as the button's disc (they have a clear background): what
            // becomes of the current call on the left (ended, or the held one ended; held), answering on the right,
            // blue where the incoming call is a VoIP call. The "_large" ones are for the screens whose bar has
            // 82-point buttons, the others 72 points across.
            const uint32_t barRed = rgb(UXColor::systemRedColor()), barGreen = rgb(UXColor::systemGreenColor());
            const Pair splits[] = {
                {"end_accept", "HandsetLaidDown", barRed, false},
                {"end_accept_large", "HandsetLaidDown", barRed, false, 82},
                {"end_accept_voip", "HandsetLaidDown", barRed, true},
                {"end_voip_accept", "HandsetLaidDown", barRed, false},
                {"end_voip_accept_voip", "HandsetLaidDown", barRed, true},
                {"end_hold_accept", "PauseBars", barRed, false},
                {"end_hold_accept_voip", "PauseBars", barRed, true},
                {"hold_accept", "PauseBars", holdGrey, false},
                {"hold_accept_large", "PauseBars", holdGrey, false, 82},
                {"hold_accept_voip", "PauseBars", holdGrey, true},
            };
            for (const auto& split : splits) {
                rows.push_back(make(folder + split.name, K::SplitDisc, split.glyph, split.colour));
                rows.back().size = {split.side, split.side};
                rows.back().secondGlyph = "Handset";
                rows.back().secondColour = split.voipAnswer ? voipBlue : barGreen;
            }
        }
        return rows;
    }();
    return table;
}
