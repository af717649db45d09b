#pragma once
// Test face of the image classes (test targets only).

#include <vector>

#include "platform/graphics/GRImage.h"

struct GRImageTesting {
    // The options of every image added to a destination since the test began, in order.
    static std::vector<GRImageDestinationOptions> addedImageOptions();
};
