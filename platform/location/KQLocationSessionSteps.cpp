// Session steps that play the location services' side:
//   {"step": "authorization", "status": 4}        0 to 4 (KQAuthorizationStatus)
//   {"step": "location", "latitude": 51.5, "longitude": -0.12, "altitude": 20,
//    "horizontalAccuracy": 5, "verticalAccuracy": 3}   a fix now (the last three optional)
//   {"step": "heading", "magnetic": 90, "true": 92}    "true" optional (-1: unknown)
//   {"step": "placemark", "locality": "London", "administrativeArea": "England",
//    "country": "United Kingdom", "countryCode": "GB"}   the next geocoder answer (parts optional)

#include <cmath>

#include "platform/core/KQSessionSteps.h"
#include "platform/location/KQLocationTesting.h"

namespace {

using StepError = std::optional<std::string>;

// Like the other steps here, returns nullopt on success and otherwise the message to report.
// Unknown arguments are refused before any value is read, so a misspelt name changes nothing.
StepError authorization(const KQDictionary& arguments)
{
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"status"})) return unknown;
    StepError error;
    auto status = KQSessionSteps::number(arguments, "status", std::nullopt, error);
    if (error) return error;
    // The check comes before the cast because converting an out-of-range double to an integer is
    // undefined. 2.5 fails since its floor is 2, while 4.0 passes and becomes 4.
    if (*status != std::floor(*status) || *status < 0 || *status > 4)
        return std::string("\"status\" must be a whole number from 0 to 4");
    KQLocationTesting::setAuthorizationStatus(static_cast<KQAuthorizationStatus>(static_cast<int32_t>(*status)));
    return std::nullopt;
}

StepError location(const KQDictionary& arguments)
{
    if (auto unknown = KQSessionSteps::unknownArgument(
            arguments, {"latitude", "longitude", "altitude", "horizontalAccuracy", "verticalAccuracy"}))
        return unknown;
    // One error variable serves all five reads and is tested once after them, so no value may be
    // dereferenced before that test. The fallbacks 0, 5 and 3 match the defaults of
    // deliverLocation and should stay equal to them.
    StepError error;
    auto latitude = KQSessionSteps::number(arguments, "latitude", std::nullopt, error);
    auto longitude = KQSessionSteps::number(arguments, "longitude", std::nullopt, error);
    auto altitude = KQSessionSteps::number(arguments, "altitude", 0, error);
    auto horizontal = KQSessionSteps::number(arguments, "horizontalAccuracy", 5, error);
    auto vertical = KQSessionSteps::number(arguments, "verticalAccuracy", 3, error);
    if (error) return error;
    // The limits themselves are accepted: latitude 90 passes and 90.5 is refused.
    if (std::fabs(*latitude) > 90 || std::fabs(*longitude) > 180)
        return std::string("the coordinate lies outside -90...90, -180...180");
    KQLocationTesting::deliverLocation(*latitude, *longitude, *altitude, *horizontal, *vertical);
    // The step succeeds even when no manager was there to take the fix.
    return std::nullopt;
}

StepError heading(const KQDictionary& arguments)
{
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"magnetic", "true"})) return unknown;
    StepError error;
    auto magnetic = KQSessionSteps::number(arguments, "magnetic", std::nullopt, error);
    auto trueHeading = KQSessionSteps::number(arguments, "true", -1, error);
    if (error) return error;
    // The heading's accuracy is not an argument of the step, so deliverHeading's default of 5
    // applies.
    KQLocationTesting::deliverHeading(*magnetic, *trueHeading);
    return std::nullopt;
}

StepError placemark(const KQDictionary& arguments)
{
    if (auto unknown =
            KQSessionSteps::unknownArgument(arguments, {"locality", "administrativeArea", "country", "countryCode"}))
        return unknown;
    StepError error;
    KQPlacemark::Parts parts;
    parts.locality = KQSessionSteps::string(arguments, "locality", error);
    parts.administrativeArea = KQSessionSteps::string(arguments, "administrativeArea", error);
    parts.country = KQSessionSteps::string(arguments, "country", error);
    parts.ISOcountryCode = KQSessionSteps::string(arguments, "countryCode", error);
    if (error) return error;
    // One placemark, no error and no delay. A step without any part still queues an answer with
    // one placemark, which differs from having no answer, where the geocoder fails. Two such steps
    // serve the next two requests in order.
    KQLocationTesting::addGeocodeAnswer({{parts}, nullptr, 0});
    return std::nullopt;
}

// The constant exists for its initialiser, which registers the steps during static initialisation.
// registerStep must therefore work before main begins, and this object must be linked in even
// though nothing refers to it by name.
const bool kLocationStepsRegistered = [] {
    KQSessionSteps::registerStep("authorization", "the location authorization \"status\" (0 to 4)", authorization);
    KQSessionSteps::registerStep("location", "a location fix now (\"latitude\", \"longitude\", accuracy optional)", location);
    KQSessionSteps::registerStep("heading", "a compass heading (\"magnetic\", \"true\" optional)", heading);
    KQSessionSteps::registerStep("placemark", "the geocoder's next answer (\"locality\", \"country\", ...)", placemark);
    return true;
}();

}  // namespace
