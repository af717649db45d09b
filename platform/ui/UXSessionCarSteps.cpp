// Session steps of a car attached to the phone:
//   {"step": "carScreen", "connect": true, "interactionModels": 1, "touchLevel": 1}: attaches a car
//     screen of 800 x 480 points with those capabilities ("connect": false detaches it);
//   {"step": "carButton", "page": 11, "usage": 32, "down": true}: one key event of the car's
//     telephony device (page 11) or keyboard (page 7); without "down" a press and a release.
// The car's limited-interface state is the media layer's step "carLimitedUI".

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQSessionSteps.h"
#include "platform/core/KQShared.h"
#include "platform/device/KQHIDEventSystemClient.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ui/UXScreenTesting.h"

namespace {

using StepError = std::optional<std::string>;

struct SessionCar {
    // Null means no car is attached. Both branches of carScreen test this pointer, so it must
    // change together with the screen's connection.
    std::shared_ptr<UXScreen> screen;
};
// Steps run as separate calls, so the screen attached by one step has to be kept here for a later
// step to detach.
SessionCar& sessionCar() {
    return *KQShared<SessionCar>::get([] { return std::make_shared<SessionCar>(); });
}

// An absent argument and a wrong type both give nullopt, and only the latter sets the error.
// Callers must therefore check the error before they read nullopt as "not given".
std::optional<bool> flag(const KQDictionary& arguments, const char* name, StepError& error) {
    KQValue value = arguments.get(KQValue(name));
    if (value.isNil()) return std::nullopt;
    if (!value.isBool()) {
        error = std::string("\"") + name + "\" must be true or false";
        return std::nullopt;
    }
    return value.boolValue();
}

std::optional<int64_t> whole(const KQDictionary& arguments, const char* name, std::optional<double> fallback, StepError& error) {
    auto value = KQSessionSteps::number(arguments, name, fallback, error);
    if (error || !value) return std::nullopt;
    // 1.5 fails because its floor is 1, and a NaN fails because it never equals itself.
    if (*value < 0 || std::floor(*value) != *value) {
        error = std::string("\"") + name + "\" must be a whole number from 0";
        return std::nullopt;
    }
    return int64_t(*value);
}

StepError carScreen(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"connect", "interactionModels", "touchLevel"})) return unknown;
    StepError error;
    auto connect = flag(arguments, "connect", error);
    auto models = whole(arguments, "interactionModels", 1, error);
    auto touch = whole(arguments, "touchLevel", 1, error);
    // This check comes before the one for a missing "connect", as a value of the wrong type also
    // leaves it empty and would be reported as missing.
    if (error) return error;
    if (!connect) return std::string("\"connect\" is missing");
    auto& car = sessionCar();
    if (*connect) {
        // A second attach would overwrite the only pointer kept here to the first screen, which
        // disconnecting needs.
        if (car.screen) return std::string("a car screen is attached already");
        car.screen = UXScreenTesting::connectScreen(UXUserInterfaceIdiomCarScreen, {800, 480}, *models, *touch);
    } else {
        if (!car.screen) return std::string("no car screen is attached");
        UXScreenTesting::disconnectScreen(car.screen);
        // Clearing the pointer after the disconnect lets a later step attach a car again.
        car.screen.reset();
    }
    return std::nullopt;
}

StepError carButton(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"page", "usage", "down"})) return unknown;
    StepError error;
    auto page = whole(arguments, "page", 11, error);
    auto usage = whole(arguments, "usage", std::nullopt, error);
    auto down = flag(arguments, "down", error);
    if (error) return error;
    // Page 7 comes from the keyboard, and every other page is sent as the telephony device, so
    // page 12 still goes out with device page 11.
    const int64_t devicePage = *page == 7 ? 7 : 11;
    // Without "down" both conditions hold and the press goes before the release; true sends just
    // this line's event, false just the next one's.
    if (!down || *down) KQHIDEventSystemTesting::injectKeyboardEvent(*page, *usage, true, devicePage, 1);
    if (!down || !*down) KQHIDEventSystemTesting::injectKeyboardEvent(*page, *usage, false, devicePage, 1);
    return std::nullopt;
}

// The initializer runs the lambda during static initialization, which registers both steps without
// a call from elsewhere.
const bool kRegistered = [] {
    KQSessionSteps::registerStep("carScreen", "attaches a car screen with those capabilities (\"connect\": false detaches it)", carScreen);
    KQSessionSteps::registerStep("carButton", "one key event of the car's telephony device or keyboard (\"page\", \"usage\", \"down\")", carButton);
    return true;
}();

}  // namespace
