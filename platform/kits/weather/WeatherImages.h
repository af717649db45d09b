#pragma once

// The weather services' image aids: the weather gray, an image cache filled
// by a maker block on first request, source-in recolouring (only the
// image's opaque pixels take the colour), and the data provider's
// attribution link, opened only as https. Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "platform/core/KQURL.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXGraphics.h"

// The secondary gray of weather controls (white at 0.6).
UXColorRef WeatherGrayColor();

class WeatherImageCache {
public:
    static WeatherImageCache& sharedCache();
    // The cached image of `name`, made by `maker` the first time (nothing is kept when it makes none).
    UXImageRef imageNamedWithMaker(const std::string& name, const std::function<UXImageRef()>& maker);
    void removeAllImages();
    size_t _count() const;
};

// The image filled with `color` where it has pixels (source-in); an image without pixels gives nullptr.
UXImageRef WeatherImageRecoloredSourceIn(const UXImageRef& image, const UXColorRef& color);

// The provider's attribution page for a traffic parameter ("widget").
KQURL WeatherAttributionURLForTrafficParameter(const std::string& parameter);
// Hands the link to the application's opener when it is https; false (and nothing opened) otherwise.
bool WeatherOpenAttributionURL(const KQURL& url);
