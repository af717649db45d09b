#pragma once

// Animation packages of the weather services: a resource of the weather
// kit's bundle, found by name and extension, that loads into a root layer and
// publishes layers by name. A package is a JSON manifest:
//
//   {"root": {"name": "Root", "bounds": [w, h], "position": [x, y],
//             "sublayers": [{"name": "Text_Effect_Layer", "bounds": [w, h], ...}, ...]}}
//
// "bounds" and "position" are optional (zero); a layer with a "name" is
// published under it (the first of a name wins). Nothing animates here.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/fs/KQBundle.h"
#include "platform/ui/UXLayer.h"

// The extension of package files.
inline constexpr const char* kWeatherAnimationPackageExtension = "wxpkg";
// The weather kit's bundle folder under the state root: its packages and string tables.
inline constexpr const char* kWeatherServicesBundlePath = "/System/Share/PrivateLibraries/VeskaWeather.library";
inline constexpr const char* kWeatherAnimationPackageErrorDomain = "WeatherAnimationPackageErrorDomain";

std::shared_ptr<KQBundle> WeatherServicesBundle();

class WeatherAnimationPackage {
public:
    // The package at `path`, or nullptr with `error` set (unreadable, not JSON, no root object).
    static std::shared_ptr<WeatherAnimationPackage> packageWithContentsOfFile(const std::string& path,
                                                                             KQErrorRef* error);
    const std::shared_ptr<UXLayer>& rootLayer() const { return root_; }
    std::shared_ptr<UXLayer> publishedObjectWithName(const std::string& name) const;

private:
    std::shared_ptr<UXLayer> root_;
    std::map<std::string, std::shared_ptr<UXLayer>> published_;
};
