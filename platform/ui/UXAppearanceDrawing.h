#pragma once

// The strokes the toolkit's own view kinds draw their looks with, for a
// picture of their window (UXView::_drawAppearanceInContext): text in a
// rectangle, rounded boxes, circles, chevrons, an image by content mode, and
// the labelled box of what cannot be drawn. Each records into the context it
// is given. Internal to the interface module.

#include <string>

#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXView.h"

namespace kq::detail {

// The colour controls take: the view's tint, else its nearest ancestor's, else the system blue.
UXColorRef effectiveTintColor(const UXView& view);
// A colour at a fraction of its alpha.
UXColorRef withAlpha(const UXColorRef& color, double alpha);
// A translucent bar's tint over what its blur leaves of the content under it: a soft trace.
inline constexpr double kTranslucentBarOpacity = 0.94;
// A bar's or a blur view's backdrop in `rect`: what lies under it blurred (text there keeps no more
// than a soft shape), then the flat tint over it; an opaque tint simply covers it.
void fillBackdrop(UXGraphicsContext& context, GRRect rect, const UXColorRef& tint);

// Text centred vertically in `rect`, aligned in it, cut by `lineBreakMode` (at its end, in an ellipsis,
// unless told otherwise) when wider.
void drawTextInRect(UXGraphicsContext& context, const std::string& text, const UXFontRef& font, const UXColorRef& color, GRRect rect,
                    UXTextAlignment alignment = UXTextAlignment::Left,
                    UXLineBreakMode lineBreakMode = UXLineBreakMode::ByTruncatingTail);
// Styled text wrapped at the rectangle's width (the layout manager's breaks,
// in the first run's font), from its top, each run in its own style; lines
// below the rectangle are left out.
void drawWrappedTextInRect(UXGraphicsContext& context, const UXAttributedStringRef& text, GRRect rect);
// How many lines drawWrappedTextInRect sets `text` in at `width`, however tall the area.
size_t wrappedLineCount(const UXAttributedStringRef& text, double width);
void fillRoundedRect(UXGraphicsContext& context, GRRect rect, double radius, const UXColorRef& color);
void strokeRoundedRect(UXGraphicsContext& context, GRRect rect, double radius, const UXColorRef& color, double width);
void fillCircle(UXGraphicsContext& context, GRPoint center, double radius, const UXColorRef& color);
void strokeCircle(UXGraphicsContext& context, GRPoint center, double radius, const UXColorRef& color, double width);
void strokeLine(UXGraphicsContext& context, GRPoint from, GRPoint to, const UXColorRef& color, double width);
// An arc of a circle, angles in radians clockwise from the right, as straight pieces a few degrees long.
void strokeArc(UXGraphicsContext& context, GRPoint center, double radius, double from, double to, const UXColorRef& color, double width);
// A chevron in `box`: pointing right (a disclosure) or left (back).
void drawChevron(UXGraphicsContext& context, GRRect box, bool left, const UXColorRef& color, double width);
void drawCheckmark(UXGraphicsContext& context, GRRect box, const UXColorRef& color, double width);
// Where an image of `size` lies in `bounds` by a view's content mode.
GRRect contentModeRect(GRSize size, GRRect bounds, UXViewContentMode mode);
// The image in `rect`; a template image (rendering mode 2) in `tint`.
void drawImage(UXGraphicsContext& context, const UXImageRef& image, GRRect rect, const UXColorRef& tint);
// What the toolkit cannot draw (a video frame, a map tile): a grey box of the
// bounds, crossed, with what it stands for written in its middle.
void drawPlaceholderBox(UXGraphicsContext& context, GRRect bounds, const std::string& label);

}  // namespace kq::detail
