#pragma once

// The workout glyphs: one image per activity type and style (style 2: the
// small glyph drawn over a ring), made once and shared. The artwork is a
// drawing record of its size, like the kit's other images.

#include <cstdint>

#include "platform/ui/UXGraphics.h"

UXImageRef KVUIStaticWorkoutIconImage(int64_t activityType, int64_t style);
