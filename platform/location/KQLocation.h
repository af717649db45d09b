#pragma once

// Location services: positions, headings and place names, with a location
// manager that tells its delegate on the main queue. Nothing measures
// anything here: fixes, headings, authorization answers and geocoder
// answers come from the test face (KQLocationTesting.h) or a session's steps.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"

struct KQLocationCoordinate2D {
    double latitude = 0;
    double longitude = 0;
    friend bool operator==(const KQLocationCoordinate2D&, const KQLocationCoordinate2D&) = default;
};

// One fix. An accuracy below 0 means that value is unknown.
class KQLocation : public KQObject {
    KQ_CLASS(KQLocation, KQObject)

public:
    static std::shared_ptr<KQLocation> initWithCoordinate(KQLocationCoordinate2D coordinate, double altitude,
                                                          double horizontalAccuracy, double verticalAccuracy,
                                                          KQDate timestamp);
    KQLocationCoordinate2D coordinate() const { return coordinate_; }
    double altitude() const { return altitude_; }
    double horizontalAccuracy() const { return horizontalAccuracy_; }
    double verticalAccuracy() const { return verticalAccuracy_; }
    KQDate timestamp() const { return timestamp_; }
    // Great-circle distance in metres (mean earth radius 6371 km).
    double distanceFromLocation(const KQLocation& other) const;
    std::string description() const override;

protected:
    KQLocation() = default;

private:
    KQLocationCoordinate2D coordinate_;
    double altitude_ = 0;
    double horizontalAccuracy_ = -1;
    double verticalAccuracy_ = -1;
    KQDate timestamp_;
};

// Headings in degrees from north, 0 up to 360; a true heading below 0 is unknown.
class KQHeading : public KQObject {
    KQ_CLASS(KQHeading, KQObject)

public:
    static std::shared_ptr<KQHeading> initWithHeadings(double magneticHeading, double trueHeading,
                                                       double headingAccuracy, KQDate timestamp);
    double magneticHeading() const { return magneticHeading_; }
    double trueHeading() const { return trueHeading_; }
    double headingAccuracy() const { return headingAccuracy_; }
    KQDate timestamp() const { return timestamp_; }
    // "magneticHeading 12.3 trueHeading 14.0 accuracy 5.0"
    std::string description() const override;

protected:
    KQHeading() = default;

private:
    double magneticHeading_ = 0, trueHeading_ = -1, headingAccuracy_ = -1;
    KQDate timestamp_;
};

// A reverse-geocoding answer; every part may be missing.
class KQPlacemark : public KQObject {
    KQ_CLASS(KQPlacemark, KQObject)

public:
    struct Parts {
        std::optional<std::string> locality, administrativeArea, country, ISOcountryCode;
        std::optional<std::string> name = std::nullopt;
    };
    static std::shared_ptr<KQPlacemark> initWithParts(Parts parts);
    const std::optional<std::string>& locality() const { return parts_.locality; }
    const std::optional<std::string>& administrativeArea() const { return parts_.administrativeArea; }
    const std::optional<std::string>& country() const { return parts_.country; }
    const std::optional<std::string>& ISOcountryCode() const { return parts_.ISOcountryCode; }
    // The place's own name (a park, a building), when it has one.
    const std::optional<std::string>& name() const { return parts_.name; }

protected:
    KQPlacemark() = default;

private:
    Parts parts_;
};

// The phone's location settings (domain and keys ours).
inline constexpr const char KQLocationPreferencesDomain[] = "com.orvane.locationd";
inline constexpr const char KQLocationServicesEnabledKey[] = "LocationServicesEnabled";
inline constexpr const char KQLocationBundleAuthorizationsKey[] = "BundleAuthorizations";

enum class KQAuthorizationStatus : int32_t {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    AuthorizedAlways = 3,
    AuthorizedWhenInUse = 4,
};

inline constexpr double KQLocationAccuracyBest = -1;
inline constexpr double KQLocationAccuracyKilometer = 1000;
inline constexpr double KQLocationAccuracyThreeKilometers = 3000;

// Errors of the location domain.
inline constexpr const char* KQLocationErrorDomain = "KQLocationErrorDomain";
enum class KQLocationError : int64_t { LocationUnknown = 0, Denied = 1, Network = 2, GeocodeFoundNoResult = 8 };

class KQLocationManager;

// Every operation is optional; all run on the main queue.
class KQLocationManagerDelegate {
public:
    virtual ~KQLocationManagerDelegate() = default;
    virtual void locationManagerDidUpdateToLocationFromLocation(KQLocationManager& manager,
                                                                const std::shared_ptr<KQLocation>& newLocation,
                                                                const std::shared_ptr<KQLocation>& oldLocation)
    {
        (void)manager, (void)newLocation, (void)oldLocation;
    }
    virtual void locationManagerDidUpdateHeading(KQLocationManager& manager, const std::shared_ptr<KQHeading>& heading)
    {
        (void)manager, (void)heading;
    }
    virtual void locationManagerDidFailWithError(KQLocationManager& manager, const KQErrorRef& error)
    {
        (void)manager, (void)error;
    }
    virtual void locationManagerDidChangeAuthorizationStatus(KQLocationManager& manager, KQAuthorizationStatus status)
    {
        (void)manager, (void)status;
    }
    // Whether the system may show its heading-calibration prompt.
    virtual bool locationManagerShouldDisplayHeadingCalibration(KQLocationManager& manager)
    {
        (void)manager;
        return false;
    }
};

// Made and used on the main queue.
class KQLocationManager : public KQObject {
    KQ_CLASS(KQLocationManager, KQObject)

public:
    static std::shared_ptr<KQLocationManager> init();
    ~KQLocationManager() override;

    // The process's authorization, and whether location services are on at all.
    static KQAuthorizationStatus authorizationStatus();
    static bool locationServicesEnabled();
    static bool headingAvailable();
    // The phone-wide switch, as setup and the settings set it. It and the
    // bundles' authorisations are kept where every process reads them: the
    // preferences domain KQLocationPreferencesDomain, "LocationServicesEnabled"
    // (absent: on) and "BundleAuthorizations" ({bundle: status}).
    static void setLocationServicesEnabled(bool enabled);
    // Authorisation of a location bundle by its path (the identity the
    // service authorises it under): NotDetermined until decided.
    static KQAuthorizationStatus authorizationStatusForBundle(const std::string& bundlePath);
    static void setAuthorizationStatusByTypeForBundle(KQAuthorizationStatus status, const std::string& bundlePath);

    // Held weakly. Setting one tells it the authorization once, on the next main-queue turn.
    std::shared_ptr<KQLocationManagerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KQLocationManagerDelegate>& delegate);

    // Asks the user while the status is not determined and no question is
    // on screen; the answer (the test face's) arrives as an authorization change.
    void requestWhenInUseAuthorization();

    // Desired accuracy in metres (KQLocationAccuracy... constants); best by default.
    void setDesiredAccuracy(double metres);
    double desiredAccuracy() const;
    // One fix, or one failure, to the delegate, then the request ends
    // (KQLocationTesting.h scripts the answer or delivers it).
    void requestLocation();
    bool isRequestingLocation() const;
    void _answerLocationRequest(const std::shared_ptr<KQLocation>& location, const KQErrorRef& error);

    // Fixes reach the delegate only while updating and authorised.
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdatingLocation() const { return updatingLocation_; }
    void startUpdatingHeading();
    void stopUpdatingHeading();
    bool isUpdatingHeading() const { return updatingHeading_; }

    // The last fix and heading delivered to this manager.
    std::shared_ptr<KQLocation> location() const { return location_; }
    std::shared_ptr<KQHeading> heading() const { return heading_; }

    // The test face's delivery (KQLocationTesting.h).
    void _deliverLocation(const std::shared_ptr<KQLocation>& location);
    void _deliverHeading(const std::shared_ptr<KQHeading>& heading);
    void _deliverError(const KQErrorRef& error);
    void _deliverAuthorization(KQAuthorizationStatus status);
    // Asks the delegate whether the calibration prompt may show.
    bool _askHeadingCalibration();
    // Told of every when-in-use request this manager makes.
    void _setRequestObserver(std::function<void()> observer) { requestObserver_ = std::move(observer); }

protected:
    KQLocationManager() = default;

private:
    std::weak_ptr<KQLocationManagerDelegate> delegate_;
    std::function<void()> requestObserver_;
    bool updatingLocation_ = false;
    bool updatingHeading_ = false;
    std::shared_ptr<KQLocation> location_;
    std::shared_ptr<KQHeading> heading_;
};

// Reverse geocoding. The completion runs once, on a queue that is not the
// main queue, with placemarks or an error.
class KQGeocoder : public KQObject {
    KQ_CLASS(KQGeocoder, KQObject)

public:
    using Completion =
        std::function<void(const std::vector<std::shared_ptr<KQPlacemark>>& placemarks, const KQErrorRef& error)>;
    static std::shared_ptr<KQGeocoder> init();
    void reverseGeocodeLocationCompletionHandler(const std::shared_ptr<KQLocation>& location, Completion completion);

protected:
    KQGeocoder() = default;
};

// Location authorization of another bundle (a framework acting for the app)
// and the in-use assertions that keep a bundle's use of location alive.
KQAuthorizationStatus KQLocationAuthorizationStatusForBundleIdentifier(const std::string& bundleIdentifier);
// A manager acting for that bundle: its when-in-use request is counted
// against the bundle (KQLocationTesting::bundleAuthorizationRequests).
std::shared_ptr<KQLocationManager> KQLocationManagerForBundleIdentifier(const std::string& bundleIdentifier);

class KQLocationInUseAssertion : public KQObject {
    KQ_CLASS(KQLocationInUseAssertion, KQObject)

public:
    static std::shared_ptr<KQLocationInUseAssertion> newAssertionForBundleIdentifierWithReason(std::string bundleIdentifier,
                                                                                              std::string reason);
    ~KQLocationInUseAssertion() override;
    void invalidate();
    bool isValid() const { return valid_; }
    const std::string& reason() const { return reason_; }

protected:
    KQLocationInUseAssertion() = default;

private:
    std::string bundle_, reason_;
    bool valid_ = true;
};
