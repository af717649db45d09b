// The session step of the attached car's limited interface:
//   {"step": "carLimitedUI", "limited": true, "elements": ["MDExternalDeviceLimitedUIElementSoftPhoneKeypad"]}
// attaches a car device when none is there, else changes its state (the change is posted).

#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQSessionSteps.h"
#include "platform/media/MDExternalDevice.h"

namespace {

std::optional<std::string> carLimitedUI(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"limited", "elements"})) return unknown;
    KQValue limited = arguments.get(KQValue("limited"));
    if (!limited.isBool()) return std::string("\"limited\" must be true or false");
    std::vector<std::string> elements;
    KQValue list = arguments.get(KQValue("elements"));
    if (!list.isNil()) {
        if (!list.isArray()) return std::string("\"elements\" must be a list of texts");
        for (size_t i = 0; i < list.arrayValue().count(); ++i) {
            KQValue element = list.arrayValue().get(i);
            if (!element.isString()) return std::string("\"elements\" must be a list of texts");
            elements.push_back(element.stringValue());
        }
    }
    if (auto device = MDExternalDevice::currentDashloExternalDevice())
        MDExternalDeviceTesting::setLimitedUI(device, limited.boolValue(), std::move(elements));
    else
        MDExternalDeviceTesting::connect(limited.boolValue(), std::move(elements));
    return std::nullopt;
}

const bool kRegistered = [] {
    KQSessionSteps::registerStep("carLimitedUI", carLimitedUI);
    return true;
}();

}  // namespace
