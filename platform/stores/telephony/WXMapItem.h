#pragma once

// A business the telephony service matches to a number, for the maps
// place card. There is no business directory here: a lookup finds only what
// the test face put in. The completion runs on the main queue.

#include <functional>
#include <memory>
#include <string>

#include "platform/core/KQObject.h"

class WXMapItem : public KQObject {
    KQ_CLASS(WXMapItem, KQObject)

public:
    static std::shared_ptr<WXMapItem> initWithName(std::string name);
    const std::string& name() const { return name_; }

protected:
    WXMapItem() = default;

private:
    std::string name_;
};

void WXMapItemForDestinationID(const std::string& destinationID, std::function<void(std::shared_ptr<WXMapItem>)> completion);

struct WXMapItemTesting {
    // The business a later lookup of the number finds; none removes it.
    static void setMapItem(const std::string& destinationID, std::shared_ptr<WXMapItem> item);
};
