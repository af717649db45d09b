// Session steps of the weather app:
//   {"step": "weather", "locationID": "2643743", "temperature": 12.5, "conditionCode": 30, "isDay": true}
//       the provider's next answers for that place (all but the identifier optional)
//   {"step": "weatherError", "locationID": "2643743"}   the provider fails that place
//   {"step": "fetch"}   the system asks for a background fetch; its result is logged
// (authorization and locations come from the location services' steps, reachability from the network's.)

#include "platform/core/KQSessionSteps.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/kits/weather/WeatherKitTesting.h"
#include "platform/ui/UXApplication.h"
#include "weather/shell/Application.h"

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
    WeatherKitTesting::setAnswer(*identifier, {*temperature, static_cast<int64_t>(*condition), day.isNil() || day.boolValue()});
    return std::nullopt;
}

StepError weatherError(const KQDictionary& arguments)
{
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"locationID"})) return unknown;
    StepError error;
    auto identifier = KQSessionSteps::string(arguments, "locationID", error);
    if (error) return error;
    if (!identifier || identifier->empty()) return std::string("\"locationID\" must be a non-empty string");
    WeatherKitTesting::setError(*identifier, KQError::make(kWeatherErrorDomain, 1));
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

}  // namespace

void WeatherRegisterSessionSteps()
{
    KQSessionSteps::registerStep("weather", weather);
    KQSessionSteps::registerStep("weatherError", weatherError);
    KQSessionSteps::registerStep("fetch", fetch);
}
