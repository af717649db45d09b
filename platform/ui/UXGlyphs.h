#pragma once

// The toolkit's own glyph set: the shapes the platform supplies itself where
// an app names none of its own (a tab bar's system items, a row's chevron and
// check mark, an info or add glyph). Each is drawn once per screen scale with
// cairo, as a template image (rendering mode 2), so whoever shows it tints it.
//
//   "RightChevron" "LeftChevron" "DownChevron" "CheckMark" "Cross" "Plus" "InfoInRing"
//   "Star" "Clock" "PersonInRing" "ThreeDots" "Magnifier" "OpenBook"
//   "DownArrowInRing" "BulletList" "Gear" "Photo" "Watch"
//   "FourSquares" "Heart" "PersonCard" "ThreeRings"
//   "RunningFigure" "Rosette" "TwoPeople" "StackedTrays" "Keypad" "RightArrow"
//   "TapeReels" "UpPointingTriangle" (the compass's north marker)
//   "PauseBars" "MergingArrows" "SplittingArrows" "LeftAndRightArrows" (the car's in-call buttons)
//   "CameraWithTurningArrows" "Sparkles" (the phone's in-call buttons)
//   and the glyphs of the row icons and category tiles (white on their colour):
//   "Bell" "Sun" "Moon" "SpeakerWaves" "Airplane" "RaisedHand" "AntennaWaves"
//   "ChainLink" "Padlock" "SosLetters" "Palette" "NineDots" "OpenArmsFigure"
//   "Calendar" "FourDotsInRing" "CardStack" "PulseLine" "FoldedMap"
//   "SpeechBubble" "EighthNote" "Handset" "HandsetArrowOut" "HandsetLaidDown"
//   "RisingLineChart" "Radio" "SunBehindCloud" "Flower" "Flame"
//   "StandingFigure" "DottedRing" "Leaf" "Lungs" "TextPage" "Microphone"
//   "WatchWaves" "RightPointingTriangle" "SlantedArrowhead"
// Each name says in CamelCase words what the glyph draws, as the apps' own
// resource names do.
//
// An app's bundle names the glyphs it uses for images of its own in
// "Images.plist" (image name to glyph name), as an asset catalogue refers to
// the platform's symbols; the image lookup reads it (UXGraphics.h).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/UXGraphics.h"

// The glyph of that name at the main screen's scale; nullptr for a name outside the set.
UXImageRef UXGlyphNamed(const std::string& name);
// Every name of the set.
const std::vector<std::string>& UXGlyphNames();

typedef struct _cairo cairo_t;
// Draws the glyph of that name in the colour given, fitted into `box` (in the context's units) and
// centred in it, over what the context holds; false for a name outside the set. The artwork of row
// icons and tiles is made of these (platform/tools/icon-artwork).
bool UXGlyphDrawInContext(const std::string& name, cairo_t* cr, GRRect box, double red, double green, double blue,
                          double alpha = 1);

// A tab bar system item's glyph and title (the platform's numbers: 0 more, 1 favorites, 2 featured,
// 3 top rated, 4 recents, 5 contacts, 6 history, 7 bookmarks, 8 search, 9 downloads, 10 most recent,
// 11 most viewed); nullptr and "" for another number.
UXImageRef UXTabBarSystemItemImage(int64_t systemItem);
std::string UXTabBarSystemItemTitle(int64_t systemItem);
