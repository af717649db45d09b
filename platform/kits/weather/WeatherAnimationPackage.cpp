#include "platform/kits/weather/WeatherAnimationPackage.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/fs/KQRoot.h"

std::shared_ptr<KQBundle> WeatherServicesBundle() { return KQBundle::bundleWithPath(KQRoot::resolve(kWeatherServicesBundlePath)); }

namespace {

using Json = nlohmann::json;

double number(const Json& list, size_t index)
{
    return list.is_array() && list.size() > index && list[index].is_number() ? list[index].get<double>() : 0;
}

std::shared_ptr<UXLayer> build(const Json& object, std::map<std::string, std::shared_ptr<UXLayer>>& published, int depth)
{
    auto layer = UXLayer::layer();
    if (!object.is_object() || depth > 64) return layer;
    if (auto it = object.find("bounds"); it != object.end()) layer->setBounds(GRRect(0, 0, number(*it, 0), number(*it, 1)));
    if (auto it = object.find("position"); it != object.end()) layer->setPosition({number(*it, 0), number(*it, 1)});
    if (auto it = object.find("name"); it != object.end() && it->is_string()) {
        layer->setName(it->get<std::string>());
        published.try_emplace(layer->name(), layer);
    }
    if (auto it = object.find("sublayers"); it != object.end() && it->is_array())
        for (const auto& child : *it) layer->addSublayer(build(child, published, depth + 1));
    return layer;
}

KQErrorRef failure(int64_t code, const std::string& reason)
{
    return KQError::make(kWeatherAnimationPackageErrorDomain, code,
                         KQDictionary{{KQValue("reason"), KQValue(reason)}});
}

}  // namespace

std::shared_ptr<WeatherAnimationPackage> WeatherAnimationPackage::packageWithContentsOfFile(const std::string& path,
                                                                                         KQErrorRef* error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error) *error = failure(1, "unreadable");
        return nullptr;
    }
    std::stringstream contents;
    contents << file.rdbuf();
    Json manifest = Json::parse(contents.str(), nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object() || !manifest.contains("root") || !manifest["root"].is_object()) {
        if (error) *error = failure(2, "not a package manifest");
        return nullptr;
    }
    auto package = std::make_shared<WeatherAnimationPackage>();
    package->root_ = build(manifest["root"], package->published_, 0);
    return package;
}

std::shared_ptr<UXLayer> WeatherAnimationPackage::publishedObjectWithName(const std::string& name) const
{
    auto it = published_.find(name);
    return it == published_.end() ? nullptr : it->second;
}
