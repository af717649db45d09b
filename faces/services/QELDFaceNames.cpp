#include "faces/services/QELDFaceNames.h"

#include <map>

std::optional<std::string> QELDFaceStyleName(int64_t faceStyle) {
    static const std::map<int64_t, std::string> names{
        {1, "Simple"},     {3, "Color"},         {4, "Modular"},          {7, "Time-Lapse"},      {9, "Astronomy"},
        {14, "Tavrek"},    {18, "Numerals"},     {19, "Laurex Analog"},   {22, "Photos"},         {23, "Kaleidoscope"},
        {27, "Breathe"},   {28, "Smoke"},        {29, "Glenmoor Digital"}, {30, "Glenmoor Analog"}, {31, "Metallic"},
        {32, "Fire and Water"},
    };
    auto found = names.find(faceStyle);
    if (found == names.end()) return std::nullopt;
    return found->second;
}
