// The maps library: where map items and their placemarks are made. The
// location module opens it by path and calls its one entry.

#include "platform/location/KQMapSearch.h"

namespace {

class Placemark : public KQMapPlacemark {
public:
    Placemark(KQMapItemFields fields, std::shared_ptr<KQLocation> location)
        : KQMapPlacemark(std::move(fields), std::move(location)) {}
};

class Item : public KQMapItem {
public:
    Item(std::string name, std::shared_ptr<KQMapPlacemark> placemark)
        : KQMapItem(std::move(name), std::move(placemark)) {}
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void kq_maps_make_map_item(const KQMapItemFields& fields,
                                                                             std::shared_ptr<KQMapItem>& out)
{
    // An item knows where it is, with no accuracy of its own.
    auto location = KQLocation::initWithCoordinate(fields.coordinate, 0, 0, -1, KQDate());
    auto placemark = std::make_shared<Placemark>(fields, std::move(location));
    out = std::make_shared<Item>(fields.name, std::move(placemark));
}
