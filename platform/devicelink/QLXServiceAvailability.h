#pragma once

// Which device-link services can be used right now, per listener: a
// process registers a listener identifier for a service and asks its
// availability (1 available, 0 not). Changes post
// QLXServiceAvailabilityDidChangeNotification on the default centre, on the
// main queue, with the service name under QLXServiceAvailabilityServiceKey.
// Services are available unless the test face says otherwise; a listener
// that is not registered for a service sees it as not available.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/core/KQObject.h"

inline constexpr const char QLXServiceNameCalling[] = "com.orvane.devicelink.calling";
inline constexpr const char QLXServiceNameOcutel[] = "com.orvane.devicelink.ocutel";
inline constexpr const char QLXServiceAvailabilityDidChangeNotification[] = "QLXServiceAvailabilityDidChangeNotification";
inline constexpr const char QLXServiceAvailabilityServiceKey[] = "QLXServiceAvailabilityServiceKey";

class QLXServiceAvailabilityController : public KQObject {
    KQ_CLASS(QLXServiceAvailabilityController, KQObject)

public:
    static std::shared_ptr<QLXServiceAvailabilityController> sharedInstance();

    void addListenerIDForService(const std::string& listenerID, const std::string& service);
    void removeListenerIDForService(const std::string& listenerID, const std::string& service);
    int64_t availabilityForListenerIDForService(const std::string& listenerID, const std::string& service) const;
    // The listeners registered for a service, sorted.
    std::set<std::string> listenersForService(const std::string& service) const;

protected:
    QLXServiceAvailabilityController() = default;

private:
    friend struct QLXServiceAvailabilityTesting;
    mutable std::mutex mutex_;
    std::map<std::string, std::set<std::string>> listeners_;
    std::map<std::string, int64_t> unavailable_;
};

struct QLXServiceAvailabilityTesting {
    // Sets the service's availability and, when it changed, posts the notification.
    static void setAvailability(const std::string& service, int64_t availability);
};
