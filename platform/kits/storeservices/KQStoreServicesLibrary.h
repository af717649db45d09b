#pragma once

// The store library as its clients bind it: each class by name, when first
// used. A class the library does not hold answers nil, and so does every class
// while the library itself is missing. KQStoreServicesTesting.h takes the
// library, or one class of it, away.

#include <cstdint>
#include <string_view>

#include "platform/core/KQObject.h"

// Posted on the default centre when a store request starts or ends its network use.
inline constexpr const char KQStoreNetworkingDidStartNotification[] = "KQStoreNetworkingDidStartNotification";
inline constexpr const char KQStoreNetworkingDidStopNotification[] = "KQStoreNetworkingDidStopNotification";
inline constexpr const char KQStoreLookupRequestClassName[] = "KQStoreLookupRequest";
inline constexpr const char KQStoreLookupItemClassName[] = "KQStoreLookupItem";
inline constexpr const char KQStoreArtworkClassName[] = "KQStoreArtwork";
inline constexpr const char KQStoreProductViewControllerClassName[] = "KQStoreProductViewController";

const KQClass* KQStoreServicesClassNamed(std::string_view name);

inline constexpr const char KQStoreServicesErrorDomain[] = "KQStoreServicesErrorDomain";
enum : int64_t {
    KQStoreServicesErrorInvalidItemIdentifier = 1,
    KQStoreServicesErrorProductNotFound = 2,
    // A client found a class of the library missing.
    KQStoreServicesErrorLibraryUnavailable = 3,
};
