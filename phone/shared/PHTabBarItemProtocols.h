#pragma once

// What a phone screen adopts to choose the item its tab shows.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/UXTabBarController.h"

// A controller that gives its tab an item with a title and images.
class PHTabBarItemProtocol {
public:
    virtual ~PHTabBarItemProtocol() = default;
    virtual UXImageRef tabBarItemImage() const = 0;
    virtual UXImageRef tabBarItemSelectedImage() const = 0;
    virtual std::string tabBarItemTitle() const = 0;
};

// A controller that gives its tab one of the toolkit's own items.
class PHTabBarSystemItemProtocol {
public:
    virtual ~PHTabBarSystemItemProtocol() = default;
    virtual int64_t tabBarSystemItemTag() const = 0;
    virtual int64_t tabBarSystemItem() const = 0;
    virtual std::optional<std::string> tabBarSystemItemTitle() const { return std::nullopt; }
};

// The item of the first protocol `controller` adopts; none when it adopts neither.
template <class T>
std::shared_ptr<UXTabBarItem> PHTabBarItemForController(const T* controller)
{
    if (auto* item = dynamic_cast<const PHTabBarItemProtocol*>(controller))
        return UXTabBarItem::initWithTitleImageSelectedImage(item->tabBarItemTitle(), item->tabBarItemImage(),
                                                             item->tabBarItemSelectedImage());
    if (auto* system = dynamic_cast<const PHTabBarSystemItemProtocol*>(controller)) {
        auto tabItem = UXTabBarItem::initWithTabBarSystemItemTag(system->tabBarSystemItem(), system->tabBarSystemItemTag());
        if (auto title = system->tabBarSystemItemTitle(); title && !title->empty()) tabItem->setInternalTitle(*title);
        return tabItem;
    }
    return nullptr;
}
