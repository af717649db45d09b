#pragma once

// Pixel-grid rounding, offscreen drawing and the module constants that
// several parts of the interface share. The saved-state keys come with the
// model, which reads and writes them.

#include <cstdint>
#include <functional>

#include "calculator/engine/CalculatorModel.h"
#include "platform/ui/GRGeometry.h"
#include "platform/ui/UXGraphics.h"

inline constexpr const char* kCopyResultShortcutItemType = "com.orvane.calculator.copy-result";
inline constexpr int64_t kDefaultMaximumResultDigits = 38;

// The main screen's scale, read from the screen on first use and never again.
GRFloat screenScale();

// floor(x * scale) / scale and ceil(x * scale) / scale, with no further rounding.
GRFloat floorToScreenScale(GRFloat x);
GRFloat ceilToScreenScale(GRFloat x);

// Draws into a fresh offscreen image of `size` at the screen's scale and
// returns the image; nullptr (and `drawActions` is not called) when no
// context could be made, as for a size without area.
UXImageRef drawInGraphicsContextWithSizeOpaqueDrawActions(GRSize size, bool opaque,
                                                          const std::function<void(UXGraphicsContext&)>& drawActions);
