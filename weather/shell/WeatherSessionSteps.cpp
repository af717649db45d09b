// Session steps of the weather app:
//   {"step": "weather", "locationID": "2643743", "temperature": 12.5, "conditionCode": 30, "isDay": true}
//       the provider's next answers for that place (all but the identifier optional)
//   {"step": "weatherError", "locationID": "2643743"}   the provider fails that place
//   {"step": "fetch"}   the system asks for a background fetch; its result is logged
//   {"step": "longPress", "x": 180, "y": 300, "toX": 180, "toY": 600, "hold": 0.6}
//       a finger held still for `hold` seconds (0.6 by default), then, with a destination, dragged there in
//       moves of at most 10 points a frame, and lifted
//   {"step": "pinch", "x": 180, "y": 300, "scales": [0.9, 0.4], "cancel": false}
//       two fingers around the point: one report per scale, then lifted (or cancelled)
//   {"step": "preview", "x": 180, "y": 300, "then": "commit"}
//       a firm press that shows a preview, then a firmer one ("commit") or a lift ("dismiss")
//   {"step": "pickCity", "row": 0}   the user picks a row of the shown city picker
//   {"step": "mapsSearch", "globalSearch": false}   the maps country configuration: without global
//       search the picker searches the offline city database
// Points are key-window points. (Authorization and locations come from the location services' steps,
// reachability from the network's.)

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/KQSessionSteps.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/kits/weather/WeatherServicesTesting.h"
#include "platform/location/KQMapSearchTesting.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFrameAnimation.h"
#include "platform/ui/UXPreviewing.h"
#include "platform/ui/UXTestDriver.h"
#include "weather/shell/Application.h"
#include "weather/shell/YBCityPickerPresentation.h"

namespace {

using StepError = std::optional<std::string>;

StepError weather(const KQDictionary& arguments)
{
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"locationID", "temperature", "conditionCode", "isDay"}))
        return unknown;
    StepError error;
    auto identifier = KQSessionSteps::string(arguments, "locationID", error);
    auto temperature = KQSessionSteps::number(arguments, "temperature", 20, error);
    auto condition = KQSessionSteps::number(arguments, "conditionCode", 30, error);
    KQValue day = arguments.get(KQValue("isDay"));
    if (error) return error;
    if (!identifier || identifier->empty()) return std::string("\"locationID\" must be a non-empty string");
    if (!day.isNil() && !day.isBool()) return std::string("\"isDay\" must be true or false");
    WeatherServicesTesting::setAnswer(*identifier, {*temperature, static_cast<int64_t>(*condition), day.isNil() || day.boolValue()});
    return std::nullopt;
}

StepError weatherError(const KQDictionary& arguments)
{
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"locationID"})) return unknown;
    StepError error;
    auto identifier = KQSessionSteps::string(arguments, "locationID", error);
    if (error) return error;
    if (!identifier || identifier->empty()) return std::string("\"locationID\" must be a non-empty string");
    WeatherServicesTesting::setError(*identifier, KQError::make(kWeatherErrorDomain, 1));
    return std::nullopt;
}

StepError fetch(const KQDictionary& arguments)
{
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {})) return unknown;
    auto result = std::make_shared<std::optional<int64_t>>();
    UXApplication::sharedApplication()->_performFetch([result](int64_t value) { *result = value; });
    // The provider answers on later turns of the main queue.
    for (int turn = 0; turn < 1000 && !result->has_value(); ++turn) KQRunLoop::main().runFor(0);
    if (!result->has_value()) return std::string("the fetch did not complete");
    KQLogDefault(YBLogForCategory(0), "Background fetch result %lld", static_cast<long long>(**result));
    return std::nullopt;
}

std::string shortest(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A key-window point from two numbers of the step.
std::optional<GRPoint> windowPoint(const KQDictionary& arguments, const char* xName, const char* yName, StepError& error)
{
    auto x = KQSessionSteps::number(arguments, xName, std::nullopt, error);
    auto y = KQSessionSteps::number(arguments, yName, std::nullopt, error);
    if (error) return std::nullopt;
    auto window = UXApplication::sharedApplication()->keyWindow();
    if (!window) {
        error = "there is no key window";
        return std::nullopt;
    }
    const GRRect bounds = window->bounds();
    if (*x < 0 || *y < 0 || *x >= bounds.width() || *y >= bounds.height()) {
        error = "the point (" + shortest(*x) + ", " + shortest(*y) + ") lies outside the window";
        return std::nullopt;
    }
    return GRPoint{*x, *y};
}

StepError longPress(const KQDictionary& arguments)
{
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"x", "y", "toX", "toY", "hold"})) return unknown;
    if (UXTestDriver::isTouchDown()) return std::string("a touch is already down");
    StepError error;
    auto from = windowPoint(arguments, "x", "y", error);
    auto hold = KQSessionSteps::number(arguments, "hold", 0.6, error);
    const bool drags = arguments.contains(KQValue("toX")) || arguments.contains(KQValue("toY"));
    auto to = drags ? windowPoint(arguments, "toX", "toY", error) : from;
    if (error) return error;
    if (*hold < 0 || *hold > 10) return std::string("\"hold\" must lie between 0 and 10");
    UXTestDriver::touchDown(*from);
    KQRunLoop::main().runFor(*hold);
    if (drags) {
        constexpr double kStep = 10;
        const double dx = to->x - from->x, dy = to->y - from->y;
        const int moves = std::max(1, int(std::ceil(std::hypot(dx, dy) / kStep)));
        for (int i = 1; i <= moves; ++i) {
            UXTestDriver::touchMove({from->x + dx * i / moves, from->y + dy * i / moves});
            KQRunLoop::main().runFor(UXAnimator::kFrameInterval);
        }
    }
    UXTestDriver::touchUp(*to);
    return std::nullopt;
}

StepError pinch(const KQDictionary& arguments)
{
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"x", "y", "scales", "cancel"})) return unknown;
    if (UXTestDriver::isTouchDown()) return std::string("a touch is already down");
    StepError error;
    auto at = windowPoint(arguments, "x", "y", error);
    if (error) return error;
    KQValue list = arguments.get(KQValue("scales")), cancel = arguments.get(KQValue("cancel"));
    if (!list.isArray() || list.arrayValue().empty()) return std::string("\"scales\" must be a non-empty list of numbers");
    std::vector<double> scales;
    for (const auto& value : list.arrayValue()) {
        const auto scale = value.finiteNumberValue();
        if (!scale || *scale < 0) return std::string("\"scales\" must hold numbers of at least 0");
        scales.push_back(*scale);
    }
    if (!cancel.isNil() && !cancel.isBool()) return std::string("\"cancel\" must be true or false");
    if (!UXTestDriver::pinch(*at, scales, cancel.isBool() && cancel.boolValue()))
        return "nothing at (" + shortest(at->x) + ", " + shortest(at->y) + ") heard the pinch";
    return std::nullopt;
}

StepError preview(const KQDictionary& arguments)
{
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"x", "y", "then"})) return unknown;
    if (UXTestDriver::isTouchDown()) return std::string("a touch is already down");
    StepError error;
    auto at = windowPoint(arguments, "x", "y", error);
    auto then = KQSessionSteps::string(arguments, "then", error);
    if (error) return error;
    if (!then || (*then != "commit" && *then != "dismiss")) return std::string("\"then\" must be \"commit\" or \"dismiss\"");
    GRPoint location;
    auto context = UXPreviewingContext::_contextAtWindowPoint(*at, &location);
    if (!context || !context->_pressAtLocation(location))
        return "no preview at (" + shortest(at->x) + ", " + shortest(at->y) + ")";
    if (*then == "commit") context->_commit();
    else context->_dismiss();
    return std::nullopt;
}


StepError mapsSearch(const KQDictionary& arguments)
{
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"globalSearch"})) return unknown;
    KQValue global = arguments.get(KQValue("globalSearch"));
    if (!global.isBool()) return std::string("\"globalSearch\" must be true or false");
    KQMapSearchTesting::setCountryConfiguration(KQMapsSupportsGlobalSearchInWeatherKey, global.boolValue());
    return std::nullopt;
}

}  // namespace

void WeatherRegisterSessionSteps()
{
    KQSessionSteps::registerStep("mapsSearch", "sets the maps country configuration (\"globalSearch\")", mapsSearch);
    YBRegisterCityPickerSessionSteps();
    KQSessionSteps::registerStep("weather", "the provider's next answer for \"locationID\" (temperature, condition, day)", weather);
    KQSessionSteps::registerStep("weatherError", "the provider fails \"locationID\"", weatherError);
    KQSessionSteps::registerStep("fetch", "the system asks for a background fetch", fetch);
    KQSessionSteps::registerStep("longPress", "a finger held at \"x\", \"y\" for \"hold\" seconds, then dragged to \"toX\", \"toY\"", longPress);
    KQSessionSteps::registerStep("pinch", "two fingers pinch around \"x\", \"y\" through \"scales\", one report each", pinch);
    KQSessionSteps::registerStep("preview", "a firm press at \"x\", \"y\" that shows a preview, then \"commit\" or \"dismiss\"", preview);
}
