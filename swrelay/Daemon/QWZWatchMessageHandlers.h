#pragma once
// The handlers of the watch update daemon's messages, and the companion
// app's software-update badge.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "swrelay/Common/QWZMessageEndpoint.h"

class QWZZizaziServer;
class QWZTaskSerializer;
class QWZDocumentationFetcher;

inline constexpr const char* QWZCompanionAppBundleIdentifier = "com.orvane.Zizazi";
inline constexpr const char* QWZCompanionDomain = "com.orvane.Zizazi";
inline constexpr const char* QWZBadgedForSoftwareUpdateKey = "kBadgedForSoftwareUpdateKey";
inline constexpr const char* QWZBadgeUpdateNotification = "com.orvane.Zizazi.badgeUpdate";
inline constexpr const char* QWZDisableAvailabilityAlertsKey = "SWDisableAvailabilityAlerts";

// What the handlers work with; every field is set.
struct QWZRelayContext {
    std::shared_ptr<QWZMessageEndpointProtocol> endpoint;
    std::shared_ptr<QWZZizaziServer> server;
    std::shared_ptr<QWZTaskSerializer> serializer;
    std::shared_ptr<QWZDocumentationFetcher> fetcher;
};

// Every handler but "DisplayTerms", in the order start-up registers them.
// The handlers hold the context weakly (the endpoint keeps them).
void QWZRegisterWatchMessageHandlers(const std::shared_ptr<const QWZRelayContext>& relay);
// "DisplayTerms", registered once the listener exists.
void QWZRegisterDisplayTermsHandler(const std::shared_ptr<const QWZRelayContext>& relay);

// Sets (count > 0) or clears the badge: the icon, the active watch's synced
// key, and the system-wide notification.
void QWZBadgeCompanionApp(int64_t count);
