#pragma once
// Drawing RGB images into bitmaps (cairo), and moving them in and out of
// BGRA pixel buffers.
#include <cstddef>

#include "platform/graphics/GRImage.h"
#include "platform/graphics/GRPixelBuffer.h"

// A canvasWidth × canvasHeight image, black where nothing is drawn, with
// `image` drawn into the rectangle (x, y, width, height) (y from the top) with
// high-quality interpolation. Nil for an empty canvas.
GRImageRef GRImageCreateByDrawing(const GRImage& image, size_t canvasWidth, size_t canvasHeight, double x, double y,
                                  double width, double height);
// Draws the image over the buffer's stated size (opaque, premultiplied); false
// unless the buffer is BGRA of the image's size.
bool GRImageDrawIntoBGRABuffer(const GRImage& image, GRPixelBuffer& buffer);
// The RGB image of a BGRA buffer.
GRImageRef GRImageCreateFromBGRABuffer(GRPixelBuffer& buffer);
