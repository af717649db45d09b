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

// The shared image manager's store images and default icon, for code that
// cannot take the view-controller header (it brings the table toolkit).
#include <functional>
#include <memory>

#include "platform/core/KQError.h"

class UXImage;
std::shared_ptr<const UXImage> XJAppImageManagerDefaultAppIcon();
void XJAppImageManagerLoadAppImageAtURL(const std::string& url,
                                        std::function<void(std::shared_ptr<const UXImage> image, bool success, KQErrorRef error)> completion);
