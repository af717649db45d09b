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
//   "recording.tape"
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

// A tab bar system item's glyph and title (the platform's numbers: 0 more, 1 favorites, 2 featured,
// 3 top rated, 4 recents, 5 contacts, 6 history, 7 bookmarks, 8 search, 9 downloads, 10 most recent,
// 11 most viewed); nullptr and "" for another number.
UXImageRef UXTabBarSystemItemImage(int64_t systemItem);
std::string UXTabBarSystemItemTitle(int64_t systemItem);
