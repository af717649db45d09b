#pragma once

// Test face of location services: the authorization and its answers,
// fixes, headings, failures and geocoder answers, all on the virtual clock.

#include <memory>
#include <optional>
#include <vector>

#include "platform/location/KQLocation.h"

namespace KQLocationTesting {

// Changes the status and tells every manager with a delegate.
void setAuthorizationStatus(KQAuthorizationStatus status);
// What the user answers to the next when-in-use request (AuthorizedWhenInUse at first; nullopt: no answer).
void setAuthorizationRequestAnswer(std::optional<KQAuthorizationStatus> answer);
int authorizationRequestCount();
void setLocationServicesEnabled(bool enabled);
void setHeadingAvailable(bool available);

// A fix at the virtual clock's now, to every manager updating its location
// (when authorised and services are on).
void deliverLocation(double latitude, double longitude, double altitude = 0, double horizontalAccuracy = 5,
                     double verticalAccuracy = 3);
void deliverLocation(const std::shared_ptr<KQLocation>& location);
// A heading to every manager updating its heading (when heading is available).
void deliverHeading(double magneticHeading, double trueHeading, double accuracy = 5);
// A failure to every manager updating its location.
void deliverError(const KQErrorRef& error);
// Asks every manager's delegate whether the calibration prompt may show; how many said yes.
int askHeadingCalibration();

// Geocoder answers: each request takes the next scripted answer, after its
// delay in virtual seconds; without one it fails with GeocodeFoundNoResult.
struct GeocodeAnswer {
    std::vector<KQPlacemark::Parts> placemarks;
    KQErrorRef error;
    double delay = 0;
};
void addGeocodeAnswer(GeocodeAnswer answer);
// The locations asked about so far.
std::vector<std::shared_ptr<KQLocation>> geocodeRequests();

// Back to: heading available, not determined, answers when-in-use (the switch and the bundles'
// authorisations are the fresh state root's: on, none decided).
void reset();

}  // namespace KQLocationTesting

namespace KQLocationTesting {
void setAuthorizationStatusForBundleIdentifier(const std::string& bundleIdentifier, KQAuthorizationStatus status);
// When-in-use requests made by managers acting for that bundle.
int bundleAuthorizationRequests(const std::string& bundleIdentifier);
// Reasons of the in-use assertions not yet invalidated, in order.
std::vector<std::string> liveInUseAssertions();
}  // namespace KQLocationTesting

namespace KQLocationTesting {
// What the next one-time location requests get, in order, on the next
// main-queue turn: a fix or a failure. Unscripted, a request waits for
// deliverLocation or deliverError.
struct LocationRequestAnswer {
    std::shared_ptr<KQLocation> location;
    KQErrorRef error;
};
void addLocationRequestAnswer(LocationRequestAnswer answer);
int locationRequestCount();
}  // namespace KQLocationTesting
