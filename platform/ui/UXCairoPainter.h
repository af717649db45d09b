#pragma once

// The one cairo painter of drawing records (UXGraphics.h), shared by the
// window pictures (UXPNGWriter.h) and the PDF context (UXPDFContext.h). Text
// is set in the picture face (UXFontFace.h) at the record's font size: in the
// natural placement each line at the face's own advances, which the layout
// measured by; in the fixed-metrics
// placement the text is wrapped as the layout manager wraps it
// (UXTextLayout.h) and each line scaled to the width the fixed metrics gave
// it, so what was laid out and what is drawn never disagree. Internal to the
// interface module.

#include <cairo.h>

#include "platform/ui/UXFont.h"
#include "platform/ui/UXGraphics.h"

namespace kq::detail {

enum class CairoTextPlacement { Natural, FixedMetrics };

// The picture face (UXFontFace.h) at the font's size and weight.
void selectCairoFont(cairo_t* cr, const UXFontRef& font);
void setCairoColor(cairo_t* cr, UXColorRef color, double alpha);
// `corners` (UXRectCorner bits, as a layer's masked corners) are the ones the radius rounds; the rest stay square.
void cairoRoundedRect(cairo_t* cr, GRRect rect, double radius, uint64_t corners = UXRectCornerAllCorners);
void cairoAddPath(cairo_t* cr, const UXGraphicsPath& path);
// Whether a record (or an image it draws) combines with what is beneath by a blend mode other than normal.
bool recordBlends(const std::vector<UXDrawOperation>& operations);
void paintOperations(cairo_t* cr, const std::vector<UXDrawOperation>& operations, double alpha,
                     CairoTextPlacement placement = CairoTextPlacement::Natural);
void paintRecord(cairo_t* cr, const UXImage& image, double alpha,
                 CairoTextPlacement placement = CairoTextPlacement::Natural);

// The graphics context stack of UXGraphics.cpp: contexts that are not image contexts (a PDF page) go on it too.
void pushGraphicsContext(std::unique_ptr<UXGraphicsContext> context);
std::unique_ptr<UXGraphicsContext> popGraphicsContext();

}  // namespace kq::detail
