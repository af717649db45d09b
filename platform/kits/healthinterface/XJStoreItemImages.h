#pragma once

// The image addresses of a store item's lookup dictionary
// (KQStoreLookup.h): the best one for a width is the narrowest image at
// least that wide, else the widest; circular images for watch icons,
// square ones otherwise. None without a fitting image.

#include <optional>
#include <string>

#include "platform/core/KQValue.h"

std::optional<std::string> xj_bestImageURLForWidth(const KQDictionary& lookupDictionary, double width);
std::optional<std::string> xj_bestCircularImageURLForWidth(const KQDictionary& lookupDictionary, double width);
