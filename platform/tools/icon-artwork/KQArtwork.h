#pragma once

// The artwork the tree ships for the settings rows, the settings panes, the
// health categories and their posters, the setup pages and the phone's call buttons, made of the toolkit's glyph set
// (platform/ui/UXGlyphs.h): one table of what each picture shows and
// where it lies. The generator (icon-artwork) writes the files from it and
// checks the committed ones against it; the watch simulator draws the watch's
// own app icons with it.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fs/KQBitmapStore.h"
#include "platform/ui/GRGeometry.h"

enum class KQArtworkKind {
    Icon,        // a settings icon: a rounded square in its colour with the glyph in white, 29 points
    Tile,        // a category tile: its colour, darkened until white text reads on it, the glyph at the lower right
    Poster,      // a category video poster, 16:9 exactly (336 × 189), the same colours, the glyph to the right
                 // (the middle is the play button's)
    ListIcon,    // the glyph alone in its colour, 24 points
    Dot,         // a disc in its colour filling the picture, 8 points (a badge a view tints)
    Knockout,    // its colour filling the picture with the glyph cut out clear, 24 points: laid over a view on a page of
                 // that colour, the glyph's shape shows the view beneath (the toolkit has no mask views)
    PlayButton,  // the play glyph in dark grey on nothing, 56 points (multiplied over a white disc)
    Target,      // a camera page's targeting frame over a whole screen: the surround dimmed, white corners round a
                 // clear square (its size the screen's)
    Screen,      // a setup page's watch, 140 × 200: its case and band seen from the front, on its screen the glyph white
                 // on a disc of its colour, or with no glyph the watch's home of app discs
    WatchFace,   // what a watch illustration shows on its screen, 76 × 94 (twice the screen): black, the glyph white on
                 // a disc of its colour (the illustration draws the case round it)
    DiscPair,    // two call buttons' discs side by side, 100 × 50: the first in its colour with its glyph, the second
                 // in secondColour with secondGlyph, both glyphs in glyphColour (the car's combined answer buttons)
    DiscPairFocused,  // the same pair inside the car's teal focus ring, its discs smaller, as a focused ring draws its disc
    SplitDisc,   // a round call button split down its middle, as wide as the button (its size): the left half in its
                 // colour with its glyph, the right half in secondColour with secondGlyph, both glyphs in glyphColour
                 // (the phone's combined answer buttons)
    Backdrop,    // a page's full-screen background (its size a screen's): a dark gradient from its colour at the top,
                 // soft glows of secondColour over it; opaque, written as a JPEG (the page reads a "jpg" resource)
};

struct KQArtwork {
    // Under the source tree, without the "@<scale>x.png" (a Backdrop's "@<scale>x.jpg") every file of it ends in.
    std::string path;
    KQArtworkKind kind = KQArtworkKind::Icon;
    std::string glyph;
    uint32_t colour = 0;  // 0xRRGGBB
    // The watch app this icon also stands for (the watch's own icon of it), when there is one.
    std::string appID;
    uint32_t glyphColour = 0xFFFFFF;
    // The picture's size in points where it is not its kind's (a Target's screen, a larger glyph).
    GRSize size{};
    // A DiscPair's second disc, a SplitDisc's right half.
    std::string secondGlyph;
    uint32_t secondColour = 0;
    // The one scale it is written at (a picture of one screen's pixels); 0: every scale of KQArtworkScales.
    int scale = 0;
};

// Every picture, in a fixed order.
const std::vector<KQArtwork>& KQArtworkTable();
// Each picture is written at these scales: the ones the image lookups ask for.
const std::vector<int>& KQArtworkScales();
// The scales one picture is written at: its own, else every one above.
std::vector<int> KQArtworkScalesOf(const KQArtwork& artwork);
// Its file under the source tree at `scale`: "<path>@<scale>x.png", a Backdrop's ".jpg".
std::string KQArtworkFileName(const KQArtwork& artwork, int scale);
GRSize KQArtworkSize(KQArtworkKind kind);
// The size of one picture: its own, else its kind's.
GRSize KQArtworkSize(const KQArtwork& artwork);
// The picture at `scale` pixels a point, in cairo's premultiplied ARGB32 order.
KQBitmap KQArtworkDraw(const KQArtwork& artwork, int scale);
// The watch's icon of an app (an Icon): the artwork that stands for it, else the app's own colour
// (from its bundle ID) with the initial of its name.
KQBitmap KQArtworkAppIcon(const std::string& bundleID, int scale);
