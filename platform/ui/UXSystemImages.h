#pragma once

// The toolkit's own glyph set: the shapes the platform supplies itself where
// an app names none of its own (a tab bar's system items, a row's chevron and
// check mark, an info or add glyph). Each is drawn once per screen scale with
// cairo, as a template image (rendering mode 2), so whoever shows it tints it.
//
//   "chevron.right" "chevron.left" "checkmark" "xmark" "plus" "info.circle"
//   "star" "clock" "person.crop.circle" "ellipsis" "magnifyingglass" "book"
//   "arrow.down.circle" "list.bullet" "gearshape" "photo" "watch"
//   "square.grid.2x2" "heart.fill" "person.text.rectangle" "circle.rings"
//   "figure.run" "rosette" "person.2" "tray.stack" "keypad" "arrow.right"
//   "recording.tape" "triangle.fill" (the compass's north marker)
//   and the glyphs of the row icons and category tiles (white on their colour):
//   "bell.fill" "sun.max.fill" "moon.fill" "speaker.wave.2.fill" "airplane"
//   "hand.raised.fill" "antenna.radiowaves.left.and.right" "link" "lock.fill"
//   "sos" "paintpalette.fill" "circle.grid.3x3.fill" "figure.arms.open"
//   "calendar" "gauge" "rectangle.stack.fill" "waveform.path.ecg" "map.fill"
//   "message.fill" "music.note" "phone.fill" "phone.down.fill" "phone.arrow.up.right" "chart.line.uptrend" "radio"
//   "cloud.sun.fill" "flower" "flame.fill" "figure.stand" "circle.dotted"
//   "leaf.fill" "lungs.fill" "doc.text.fill" "mic.fill" "watch.radiowaves"
//   "play.fill"
//
// An app's bundle names the glyphs it uses for images of its own in
// "Images.plist" (image name to glyph name), as an asset catalogue refers to
// the platform's symbols; the image lookup reads it (UXGraphics.h).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/UXGraphics.h"

// The glyph of that name at the main screen's scale; nullptr for a name outside the set.
UXImageRef UXSystemImageNamed(const std::string& name);
// Every name of the set, in the order above.
const std::vector<std::string>& UXSystemImageNames();

typedef struct _cairo cairo_t;
// Draws the glyph of that name in the colour given, fitted into `box` (in the context's units) and
// centred in it, over what the context holds; false for a name outside the set. The artwork of row
// icons and tiles is made of these (platform/tools/icon-artwork).
bool UXSystemImageDrawInContext(const std::string& name, cairo_t* cr, GRRect box, double red, double green, double blue,
                                double alpha = 1);

// A tab bar system item's glyph and title (the platform's numbers: 0 more, 1 favorites, 2 featured,
// 3 top rated, 4 recents, 5 contacts, 6 history, 7 bookmarks, 8 search, 9 downloads, 10 most recent,
// 11 most viewed); nullptr and "" for another number.
UXImageRef UXTabBarSystemItemImage(int64_t systemItem);
std::string UXTabBarSystemItemTitle(int64_t systemItem);
